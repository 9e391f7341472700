/*
 * Turns dates into day-first text and back, moves dates by whole months, and resolves period names
 * such as "Mes Anterior" into a from/to pair. A period name is upper-cased or translated into a
 * key, and AplicarClave looks that key up in a table of rules and runs the rule on a reference
 * moment. GetTextoPorLimites goes the other way by computing the limits of candidate names and
 * comparing them. The counts of whole months and years are built on repeated GoMonth and GoYear
 * steps. Nothing is remembered between calls except constant tables built on first use.
 */
#include "foundation/UShareFechasJW.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Decimal separator of the thread's locale: the program always runs with ".".
constexpr QChar LocaleDecimalSeparator = u'.';

// Midnight of day `d` of month m of year y (y, m already normalised).
TDateTime Dia(int y, int m, int d) { return EncodeDate(y, m, d); }

TDateTime UltimoDia(int y, int m) { return EncodeDate(y, m, DaysInAMonth(y, m)); }

// Year and month moved by `offset` months.
void MoverMes(int& y, int& m, int offset)
{
    // Months are counted from zero so that division and remainder undo each other across a year's
    // end. January 2024 moved by -1 gives 2024 * 12 + 0 - 1 = 24287, which splits into year 2023
    // and remainder 11, that is December. The split holds only while n is not negative, because
    // C++ division truncates toward zero.
    const int n = y * 12 + (m - 1) + offset;
    y = n / 12;
    m = n % 12 + 1;
}

// Block of N months (N = 2, 3 or 6) holding R, or the one before (delta -1) or after (delta +1); blocks wrap years.
void Bloque(TDateTime R, int N, int delta, TDateTime& Desde, TDateTime& Hasta)
{
    int y = YearOf(R);
    // The month is rounded up to its 1-based block: with N = 3, May gives (5 + 2) / 3 = 2, the
    // block from April to June.
    int b = (MonthOf(R) + N - 1) / N;
    const int bloques = 12 / N;
    b += delta;
    // Only one year is stepped over, so delta must stay between -1 and 1. In February with N = 3,
    // b goes from 1 to 0 and becomes block 4 of the previous year.
    if (b < 1) {
        b = bloques;
        --y;
    } else if (b > bloques) {
        b = 1;
        ++y;
    }
    Desde = Dia(y, (b - 1) * N + 1, 1);
    // The last month is the first plus N - 1: block 2 of three months starts at month 4 and ends
    // at month 6.
    Hasta = UltimoDia(y, (b - 1) * N + N);
}

using TRegla = std::function<void(TDateTime R, TDateTime& Desde, TDateTime& Hasta)>;

// Pairs a key with the rule that computes its limits. A rule assigns both limits and may raise
// EConvertError when a date falls outside the calendar, which AplicarClave turns into a plain
// false.
struct TPeriodoNombrado {
    QString Clave;
    TRegla Regla;
};

// The one-day periods set both limits to the same midnight. Hasta is therefore the start of the
// last day and not its end, so a comparison against moments with a time of day has to allow for
// the rest of that day.
void Hoy(TDateTime R, TDateTime& D, TDateTime& H) { D = H = DateOf(R); }
void Ayer(TDateTime R, TDateTime& D, TDateTime& H) { D = H = DateOf(R - 1); }
void Manana(TDateTime R, TDateTime& D, TDateTime& H) { D = H = DateOf(R) + 1; }
void UltimoDiaDelMes(TDateTime R, TDateTime& D, TDateTime& H) { D = H = UltimoDia(YearOf(R), MonthOf(R)); }
void PrimerDiaDelMes(TDateTime R, TDateTime& D, TDateTime& H) { D = H = Dia(YearOf(R), MonthOf(R), 1); }

void PrimeraQuincena(TDateTime R, TDateTime& D, TDateTime& H)
{
    D = Dia(YearOf(R), MonthOf(R), 1);
    H = Dia(YearOf(R), MonthOf(R), 15);
}

// The second half runs from the 16th to the month's real end, so it lasts from 13 days (a 28-day
// February) to 16.
void SegundaQuincena(TDateTime R, TDateTime& D, TDateTime& H)
{
    D = Dia(YearOf(R), MonthOf(R), 16);
    H = UltimoDia(YearOf(R), MonthOf(R));
}

// Only the year and month of R are moved and the limits are rebuilt from them, so a reference on
// the 31st causes no trouble when the target month is shorter.
void MesRelativo(TDateTime R, int offset, TDateTime& D, TDateTime& H)
{
    int y = YearOf(R), m = MonthOf(R);
    MoverMes(y, m, offset);
    D = Dia(y, m, 1);
    H = UltimoDia(y, m);
}

// Steps back one half month. From 10 March 2024 it gives 16 to 29 February, through MoverMes so
// that January reaches December of the year before; from 20 March it gives 1 to 15 March.
void QuincenaAnterior(TDateTime R, TDateTime& D, TDateTime& H)
{
    if (DayOf(R) < 16) {
        int y = YearOf(R), m = MonthOf(R);
        MoverMes(y, m, -1);
        D = Dia(y, m, 16);
        H = UltimoDia(y, m);
    } else {
        PrimeraQuincena(R, D, H);
    }
}

void QuincenaActual(TDateTime R, TDateTime& D, TDateTime& H)
{
    if (DayOf(R) > 15)
        SegundaQuincena(R, D, H);
    else
        PrimeraQuincena(R, D, H);
}

// Mirror of QuincenaAnterior: 10 December gives 16 to 31 December, while 20 December 2024 moves on
// to 1 to 15 January 2025.
void QuincenaProxima(TDateTime R, TDateTime& D, TDateTime& H)
{
    if (DayOf(R) > 15) {
        int y = YearOf(R), m = MonthOf(R);
        MoverMes(y, m, 1);
        D = Dia(y, m, 1);
        H = Dia(y, m, 15);
    } else {
        SegundaQuincena(R, D, H);
    }
}

// Weeks run Sunday to Saturday and keep R's time of day.
void Semana(TDateTime R, int offset, TDateTime& D, TDateTime& H)
{
    // DayOfWeek counts from 1 on Sunday, so a Wednesday (4) gives R + 1 - 4, three days back. The
    // offset then shifts by whole weeks.
    D = R + 1 - DayOfWeek(R) + 7 * offset;
    H = D + 6;
}

void QuincenaMesAnterior(TDateTime R, bool primera, TDateTime& D, TDateTime& H)
{
    int y = YearOf(R), m = MonthOf(R);
    MoverMes(y, m, -1);
    if (primera) {
        D = Dia(y, m, 1);
        H = Dia(y, m, 15);
    } else {
        D = Dia(y, m, 16);
        H = UltimoDia(y, m);
    }
}

void Anio(TDateTime R, int offset, TDateTime& D, TDateTime& H)
{
    const int y = YearOf(R) + offset;
    D = Dia(y, 1, 1);
    H = Dia(y, 12, 31);
}

// The caller picks the half, always within R's own year. The "SEMESTRE ACTUAL" key differs in that
// Bloque derives the half from R's month.
void Semestre(TDateTime R, bool primero, TDateTime& D, TDateTime& H)
{
    const int y = YearOf(R);
    D = primero ? Dia(y, 1, 1) : Dia(y, 7, 1);
    H = primero ? Dia(y, 6, 30) : Dia(y, 12, 31);
}

// Keys of the first GetLimites, compared with the name upper-cased by ASCII rules, in this order.
const std::vector<TPeriodoNombrado>& PeriodosNombrados()
{
    // The accented letters stay in lower case because ASCII upper-casing leaves them alone: "Año
    // actual" becomes "AñO ACTUAL". A new key written with a capital accented letter would not be
    // found from a name typed in lower case. The table is a function-local static, so it is built
    // at the first call and the returned reference stays valid.
    static const std::vector<TPeriodoNombrado> tabla = {
        {QStringLiteral("HOY"), Hoy},
        {QStringLiteral("AYER"), Ayer},
        {QStringLiteral("MAñANA"), Manana},
        {QStringLiteral("úLTIMO DíA DEL MES"), UltimoDiaDelMes},
        {QStringLiteral("ULTIMO DíA DEL MES"), UltimoDiaDelMes},
        {QStringLiteral("PRIMER DíA DEL MES"), PrimerDiaDelMes},
        {QStringLiteral("1RA. QUINCENA"), PrimeraQuincena},
        {QStringLiteral("2DA. QUINCENA"), SegundaQuincena},
        {QStringLiteral("MES ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { MesRelativo(R, 0, D, H); }},
        {QStringLiteral("MES ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { MesRelativo(R, -1, D, H); }},
        {QStringLiteral("MES PRóXIMO"), [](TDateTime R, TDateTime& D, TDateTime& H) { MesRelativo(R, 1, D, H); }},
        {QStringLiteral("BIMESTRE ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 2, 0, D, H); }},
        {QStringLiteral("BIMESTRE ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 2, -1, D, H); }},
        {QStringLiteral("BIMESTRE PRóXIMO"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 2, 1, D, H); }},
        {QStringLiteral("TRIMESTRE ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 3, 0, D, H); }},
        {QStringLiteral("TRIMESTRE ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 3, -1, D, H); }},
        {QStringLiteral("TRIMESTRE PRóXIMO"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 3, 1, D, H); }},
        {QStringLiteral("SEMESTRE ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 6, 0, D, H); }},
        {QStringLiteral("SEMESTRE ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 6, -1, D, H); }},
        {QStringLiteral("SEMESTRE PRóXIMO"), [](TDateTime R, TDateTime& D, TDateTime& H) { Bloque(R, 6, 1, D, H); }},
        {QStringLiteral("30 DíAS SIGUIENTES"),
         [](TDateTime R, TDateTime& D, TDateTime& H) {
             D = R + 1;
             H = R + 31;
         }},
        {QStringLiteral("QUINCENA ANTERIOR"), QuincenaAnterior},
        {QStringLiteral("QUINCENA ACTUAL"), QuincenaActual},
        {QStringLiteral("QUINCENA PRóXIMA"), QuincenaProxima},
        {QStringLiteral("SEMANA ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { Semana(R, 0, D, H); }},
        {QStringLiteral("SEMANA ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { Semana(R, -1, D, H); }},
        {QStringLiteral("SEMANA PRóXIMA"), [](TDateTime R, TDateTime& D, TDateTime& H) { Semana(R, 1, D, H); }},
        {QStringLiteral("1RA. QUINCENA MES ANTERIOR"),
         [](TDateTime R, TDateTime& D, TDateTime& H) { QuincenaMesAnterior(R, true, D, H); }},
        {QStringLiteral("2DA. QUINCENA MES ANTERIOR"),
         [](TDateTime R, TDateTime& D, TDateTime& H) { QuincenaMesAnterior(R, false, D, H); }},
        {QStringLiteral("1ER. SEMESTRE"), [](TDateTime R, TDateTime& D, TDateTime& H) { Semestre(R, true, D, H); }},
        {QStringLiteral("2DO. SEMESTRE"), [](TDateTime R, TDateTime& D, TDateTime& H) { Semestre(R, false, D, H); }},
        {QStringLiteral("AñO ACTUAL"), [](TDateTime R, TDateTime& D, TDateTime& H) { Anio(R, 0, D, H); }},
        {QStringLiteral("AñO ANTERIOR"), [](TDateTime R, TDateTime& D, TDateTime& H) { Anio(R, -1, D, H); }},
        {QStringLiteral("7 DíAS PREVIOS"),
         [](TDateTime R, TDateTime& D, TDateTime& H) {
             // Both limits keep R's time of day, unlike the periods built with Dia. The reference
             // day itself is left out: from the 20th, the limits fall on the 13th and the 19th,
             // seven dates in all.
             D = R - 7;
             H = R - 1;
         }},
        {QStringLiteral("15 DíAS PREVIOS"),
         [](TDateTime R, TDateTime& D, TDateTime& H) {
             D = R - 15;
             H = R - 1;
         }},
        {QStringLiteral("30 DíAS PREVIOS"),
         [](TDateTime R, TDateTime& D, TDateTime& H) {
             D = R - 30;
             H = R - 1;
         }},
    };
    return tabla;
}

// Exact names of the second GetLimites and the key of the first table each one computes.
const std::vector<std::pair<QString, QString>>& PeriodosPorReferencia()
{
    // Names are compared with their exact case and accents. Several may share one key: "Mensual"
    // and "Mes actual" both lead to "MES ACTUAL". The second column must match a key of
    // PeriodosNombrados letter by letter, since a mismatch would leave the caller's limits
    // unchanged without any error.
    static const std::vector<std::pair<QString, QString>> tabla = {
        {QStringLiteral("Hoy"), QStringLiteral("HOY")},
        {QStringLiteral("Mañana"), QStringLiteral("MAñANA")},
        {QStringLiteral("Ultimo día del mes"), QStringLiteral("ULTIMO DíA DEL MES")},
        {QStringLiteral("Primer día del mes"), QStringLiteral("PRIMER DíA DEL MES")},
        {QStringLiteral("1ra. Quincena"), QStringLiteral("1RA. QUINCENA")},
        {QStringLiteral("2da. Quincena"), QStringLiteral("2DA. QUINCENA")},
        {QStringLiteral("Mes actual"), QStringLiteral("MES ACTUAL")},
        {QStringLiteral("Mensual"), QStringLiteral("MES ACTUAL")},
        {QStringLiteral("Semestral"), QStringLiteral("SEMESTRE ACTUAL")},
        {QStringLiteral("Anual"), QStringLiteral("AñO ACTUAL")},
        {QStringLiteral("Quincenal"), QStringLiteral("QUINCENA ACTUAL")},
        {QStringLiteral("30 Días Siguientes"), QStringLiteral("30 DíAS SIGUIENTES")},
        {QStringLiteral("Mes próximo"), QStringLiteral("MES PRóXIMO")},
        {QStringLiteral("Quincena Próxima"), QStringLiteral("QUINCENA PRóXIMA")},
        {QStringLiteral("Semana Próxima"), QStringLiteral("SEMANA PRóXIMA")},
    };
    return tabla;
}

bool AplicarClave(const QString& clave, TDateTime R, TDateTime& Desde, TDateTime& Hasta)
{
    for (const TPeriodoNombrado& p : PeriodosNombrados()) {
        if (p.Clave == clave) {
            // The rule works on copies, so one that sets the first limit and then raises on the
            // second cannot leave the caller with half a period. The caller's values change only
            // when both limits are known.
            TDateTime d = Desde, h = Hasta;
            try {
                p.Regla(R, d, h);
            } catch (const EConvertError&) {
                // A period beyond the calendar's range has no limits.
                return false;
            }
            Desde = d;
            Hasta = h;
            return true;
        }
    }
    return false;
}

// The text with its decimal separator ("." when it holds one, else ",") replaced by the locale's.
QString NormalizarSeparador(const QString& Str)
{
    // A point takes precedence: "1,5" becomes "1.5", while a text holding both signs, such as
    // "1.234,5", counts as already using the point and comes back unchanged.
    const QChar separador = Str.contains(u'.') ? QChar(u'.') : QChar(u',');
    if (separador == LocaleDecimalSeparator)
        return Str;
    QString r = Str;
    r.replace(separador, LocaleDecimalSeparator);
    return r;
}

}  // namespace

// --- TFechas --------------------------------------------------------------------------------------------------------

QString TFechas::DateToStr(TDateTime Date) { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date); }

QString TFechas::DateTimeToStr(TDateTime DateTime)
{
    // In these patterns "nn" stands for minutes, since "mm" is the month.
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DateTime);
}

TDateTime TFechas::StrToDate(const QString& aDate)
{
    // The settings are copied, so the change of format stays within this call and does not reach
    // the rest of the program.
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The leading :: is needed: without it the name would find this class's own one-argument
    // StrToDate instead of the library function.
    return ::StrToDate(aDate, fs);
}

TDateTime TFechas::StrToDateTime(const QString& aDate)
{
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    return ::StrToDateTime(aDate, fs);
}

QString TFechas::MonthtoStr(int NumMonth)
{
    static const QStringList meses = {
        QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
        QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
        QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    // The range is checked before the access because QStringList::at requires a valid index; month
    // 1 is at index 0.
    return NumMonth >= 1 && NumMonth <= 12 ? meses.at(NumMonth - 1) : QString();
}

// The result is in milliseconds, whatever the name suggests: 01:02:03.004 gives 3600000 + 120000 +
// 3000 + 4 = 3723004. The largest value, 86399999, fits an int.
int TFechas::GetTickinKSeconds(TDateTime Fecha)
{
    int h, n, s, ms;
    DecodeTime(Fecha, h, n, s, ms);
    return ms + s * 1000 + n * 60000 + h * 3600000;
}

void TFechas::DiasHsMinTranscurridos(TDateTime FechaDesde, TDateTime FechasHasta, int& Dias, int& Hs, int& Min)
{
    // The difference is taken to the millisecond first: computed on the raw fraction, 30 minutes between two
    // encoded times often came out as 29.
    const double d = FechasHasta - FechaDesde;
    // llround has no defined result for a NaN or an infinity. The limit of 1e9 days also keeps the
    // product within 64 bits and the day count within an int; beyond it all three results are 0.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) {
        Dias = Hs = Min = 0;
        return;
    }
    // Division and remainder truncate toward zero, so reversed dates give results that are
    // negative or zero: -1.5 days is -129600000 ms, which splits into -1 day, -12 hours and 0
    // minutes.
    const qint64 ms = std::llround(d * double(MSecsPerDay));
    Dias = int(ms / MSecsPerDay);
    const qint64 resto = ms % MSecsPerDay;
    Hs = int(resto / 3600000);
    Min = int(resto % 3600000 / 60000);
}

// A text that cannot be read and a typed zero both give 0, so a caller that must tell them apart
// has to check the text itself.
double TFechas::StrToFloatCPanel(const QString& Str)
{
    double v = 0;
    if (!TryStrToFloat(NormalizarSeparador(Str), v, FormatSettings()))
        return 0;
    return v;
}

// Only the separator is touched; the text is not checked to be a number.
QString TFechas::StrToFloatCPPanelStr(const QString& Str) { return NormalizarSeparador(Str); }

// --- TPeriodos ------------------------------------------------------------------------------------------------------

TDateTime TPeriodos::PrimerDiaDelMes(int Mes, int Anio) { return EncodeDate(Anio, Mes, 1); }

TDateTime TPeriodos::PrimerDiaDelMes(TDateTime FechaRef)
{
    return PrimerDiaDelMes(MonthOf(FechaRef), YearOf(FechaRef));
}

// The parameters come as month, year here, but DaysOfMonth takes year, month. All are int, so the
// compiler would not notice a swap.
TDateTime TPeriodos::UltimoDiaDelMes(int Mes, int Anio) { return EncodeDate(Anio, Mes, DaysOfMonth(Anio, Mes)); }

TDateTime TPeriodos::UltimoDiaDelMes(TDateTime FechaRef)
{
    return UltimoDiaDelMes(MonthOf(FechaRef), YearOf(FechaRef));
}

TDateTime TPeriodos::PrimerDiaDelAnio(TDateTime Date) { return EncodeDate(YearOf(Date), 1, 1); }

TDateTime TPeriodos::UltimoDiaDelAnio(TDateTime Date) { return EncodeDate(YearOf(Date), 12, 31); }

int TPeriodos::DaysOfMonth(TDateTime fech) { return DaysOfMonth(YearOf(fech), MonthOf(fech)); }

int TPeriodos::DaysOfMonth(int y, int m) { return DaysInAMonth(y, m); }

// This and the next three wrappers ignore AplicarClave's answer: if the period falls outside the
// calendar, Desde and Hasta keep the values they came with. The key must be spelled exactly as in
// the table.
void TPeriodos::MesActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta)
{
    AplicarClave(QStringLiteral("MES ACTUAL"), fecharef, Desde, Hasta);
}

void TPeriodos::QuincenaActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta)
{
    AplicarClave(QStringLiteral("QUINCENA ACTUAL"), fecharef, Desde, Hasta);
}

// The limits carry the time of day of fecharef, unlike those of the month, the fortnight and the
// quarter, which fall at midnight.
void TPeriodos::SemanaActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta)
{
    AplicarClave(QStringLiteral("SEMANA ACTUAL"), fecharef, Desde, Hasta);
}

void TPeriodos::TrimestreActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta)
{
    AplicarClave(QStringLiteral("TRIMESTRE ACTUAL"), fecharef, Desde, Hasta);
}

// Calls the file's own rule directly, with :: because this method hides its name. AplicarClave is
// not involved, so an EConvertError would reach the caller.
void TPeriodos::Semestre(TDateTime Fecha, TDateTime& FechaInicioSemestre, TDateTime& FechaFinSemestre)
{
    ::Semestre(Fecha, MonthOf(Fecha) <= 6, FechaInicioSemestre, FechaFinSemestre);
}

// Works on a zero-based month count, as MoverMes does, but checks the range itself and answers 0
// rather than raising. For 31 January 2024 and Offset 1, n is 24289, giving year 2024, remainder 1
// and month 2; February has 29 days, so the result is 29 February.
TDateTime TPeriodos::GoMonth(TDateTime Date, int Offset)
{
    int y, m, d;
    DecodeDate(Date, y, m, d);
    if (y == 0)
        return 0;
    // Widened to 64 bits before the multiplication, so even an extreme Offset cannot overflow the
    // sum.
    const qint64 n = qint64(y) * 12 + m - 1 + Offset;
    // A negative count would give a negative remainder, and with it a month below 1.
    if (n < 0)
        return 0;
    const qint64 anio = n / 12;
    // Year 0 and years past 9999 are not dates: no day of such a month exists.
    if (anio < 1 || anio > 9999)
        return 0;
    const int mes = int(n % 12) + 1;
    const int dias = DaysInAMonth(int(anio), mes);
    return EncodeDate(int(anio), mes, d > dias ? dias : d);
}

// Going through months brings the same lowering of the day: 29 February 2024 plus one year is 28
// February 2025.
TDateTime TPeriodos::GoYear(TDateTime Date, int Offset) { return GoMonth(Date, Offset * 12); }

namespace {

// Count of steps k >= 1 for which the k-th step from Desde is not after Hasta. Each step is taken from Desde itself,
// so a short month on the way does not lower the day of the following ones.
int PasosEnteros(TDateTime Desde, TDateTime Hasta, const std::function<TDateTime(TDateTime, int)>& paso)
{
    // Without the finite check a NaN or infinite date would enter the loop, where comparisons with
    // NaN are false and could never end it.
    if (!std::isfinite(Desde) || !std::isfinite(Hasta) || Hasta < Desde)
        return 0;
    int k = 0;
    // The steps fall at midnight, so the starting point is cut to its date too. Desde's time of
    // day therefore does not count: from 15 January 18:00 to 15 February 08:00 is one whole month.
    TDateTime anterior = DateOf(Desde);
    for (;;) {
        // From 31 January to 30 March 2024 the steps are 29 February and 31 March, so the count is
        // 1. Chained steps would reach 29 March and count 2.
        const TDateTime siguiente = paso(Desde, k + 1);
        // The calendar's end (GoMonth answers 0 there) also stops the count.
        if (siguiente <= anterior || siguiente > Hasta)
            return k;
        anterior = siguiente;
        ++k;
    }
}

}  // namespace

int TPeriodos::MesesEnterosTranscurridos(TDateTime Fecha_Desde, TDateTime Fecha_Hasta)
{
    return PasosEnteros(Fecha_Desde, Fecha_Hasta, [](TDateTime d, int k) { return GoMonth(d, k); });
}

int TPeriodos::AniosEnterosTranscurridos(TDateTime Fecha_Desde, TDateTime Fecha_Hasta)
{
    return PasosEnteros(Fecha_Desde, Fecha_Hasta, [](TDateTime d, int k) { return GoYear(d, k); });
}

TDateTime TPeriodos::PeriodoMM_YYYYaDateTime(const QString& MM_YYYY)
{
    // A one-digit month is padded so that the slash lands at index 2: "3/2024" becomes "03/2024".
    // Another six-character text such as "12/202" becomes "012/202" and fails the check that
    // follows.
    const QString t = MM_YYYY.size() == 6 ? QStringLiteral("0") + MM_YYYY : MM_YYYY;
    if (t.size() != 7 || t.at(2) != u'/')
        return 0;
    try {
        // Letters in either part, or a month such as 13, raise EConvertError, which becomes 0
        // below.
        return EncodeDate(StrToInt(t.mid(3, 4)), StrToInt(t.mid(0, 2)), 1);
    } catch (const EConvertError&) {
        return 0;
    }
}

// Stricter than the other overload, as years before 1900 are refused. The message is set only when
// both parts are numbers but out of range, as in "13/2024"; a text of another shape gives 0 with
// an empty error, so a caller must look at the result as well.
TDateTime TPeriodos::PeriodoMM_YYYYaDateTime(const QString& MM_YYYY, QString& error)
{
    error.clear();
    const QString t = MM_YYYY.size() == 6 ? QStringLiteral("0") + MM_YYYY : MM_YYYY;
    if (t.size() != 7 || t.at(2) != u'/')
        return 0;
    try {
        const int mes = StrToInt(t.mid(0, 2));
        const int anio = StrToInt(t.mid(3, 4));
        if (mes < 1 || mes > 12 || anio < 1900) {
            error = QStringLiteral("Período inválido (ingrese \"mm/aaaa\")");
            return 0;
        }
        return EncodeDate(anio, mes, 1);
    } catch (const EConvertError&) {
        return 0;
    }
}

// Case does not matter for unaccented letters. False also comes back for a known name whose limits
// fall outside the calendar, and in both cases Desde and Hasta are left alone.
bool TPeriodos::LimitesDePeriodo(const QString& Periodo, TDateTime R, TDateTime& Desde, TDateTime& Hasta)
{
    return AplicarClave(UpperCase(Periodo), R, Desde, Hasta);
}

void TPeriodos::GetLimites(const QString& Periodo, TDateTime& Desde, TDateTime& Hasta)
{
    LimitesDePeriodo(Periodo, Now(), Desde, Hasta);
}

// Unlike the other overload, it requires the exact case and knows fewer names: "Ayer", for
// example, is not among them and changes nothing.
void TPeriodos::GetLimites(const QString& Periodo, TDateTime FechaRef, TDateTime& Desde, TDateTime& Hasta)
{
    for (const auto& [nombre, clave] : PeriodosPorReferencia()) {
        if (nombre == Periodo) {
            AplicarClave(clave, FechaRef, Desde, Hasta);
            return;
        }
    }
}

QStringList TPeriodos::GetListaPeriodos()
{
    // Upper-cased, these names are all keys of PeriodosNombrados, and a name added here needs its
    // key there. The table accepts more than is listed, such as "AYER" and the "PREVIOS" periods.
    return {QStringLiteral("Hoy"),
            QStringLiteral("Mañana"),
            QStringLiteral("Ultimo día del mes"),
            QStringLiteral("Primer día del mes"),
            QStringLiteral("1ra. Quincena"),
            QStringLiteral("2da. Quincena"),
            QStringLiteral("Mes Actual"),
            QStringLiteral("Mes Anterior"),
            QStringLiteral("Mes Próximo"),
            QStringLiteral("Bimestre Actual"),
            QStringLiteral("Bimestre Anterior"),
            QStringLiteral("Bimestre Próximo"),
            QStringLiteral("Trimestre Actual"),
            QStringLiteral("Trimestre Anterior"),
            QStringLiteral("Trimestre Próximo"),
            QStringLiteral("Semestre Actual"),
            QStringLiteral("Semestre Anterior"),
            QStringLiteral("Semestre Próximo"),
            QStringLiteral("30 Días Siguientes"),
            QStringLiteral("Quincena Anterior"),
            QStringLiteral("Quincena Actual"),
            QStringLiteral("Quincena Próxima"),
            QStringLiteral("Semana Anterior"),
            QStringLiteral("Semana Actual"),
            QStringLiteral("Semana Próxima"),
            QStringLiteral("1ra. Quincena mes anterior"),
            QStringLiteral("2da. Quincena mes anterior"),
            QStringLiteral("1er. Semestre"),
            QStringLiteral("2do. Semestre"),
            QStringLiteral("Año actual"),
            QStringLiteral("Año anterior")};
}

QString TPeriodos::GetTextoPorLimites(const QStringList& items, TDateTime Desde, TDateTime Hasta)
{
    // One reference moment for the whole list, so that every name is judged against the same "now".
    const TDateTime R = Now();
    for (const QString& nombre : items) {
        // The zeros are never compared: LimitesDePeriodo must succeed first, and then it has set
        // both. When several names share the same limits the earlier one wins; on the first of a
        // month, "Hoy" and "Primer día del mes" both match.
        TDateTime d = 0, h = 0;
        if (LimitesDePeriodo(nombre, R, d, h) && d == Desde && h == Hasta)
            return nombre;
    }
    return QString();
}
