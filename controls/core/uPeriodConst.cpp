/*
 * Turns a named period and a reference date into a first and a last day, and converts between
 * periods and their Spanish names. RangoPeriodo drops the time of day and then either adds days
 * directly or hands over to a helper for weeks, fortnights, months, blocks of months or years. The
 * helpers take a shift of -1, 0 or 1 for previous, current and next. Names, sets and ranges share
 * the numbering of TFunctionPeriod.
 */
#include "controls/core/uPeriodConst.h"

namespace {

// Indexed by TFunctionPeriod, so an entry added or moved here needs the same change in the enum.
// PeriodOfName compares against these texts, so rewording one makes names saved with the old text
// unknown.
const char* const Nombres[CantidadPeriodos] = {
    "Definido por el usuario",
    "7 días previos",
    "7 días siguientes",
    "15 días previos",
    "15 días siguientes",
    "30 días previos",
    "30 días siguientes",
    "Año actual",
    "Año anterior",
    "Año próximo",
    "Ayer",
    "Bimestre actual",
    "Bimestre anterior",
    "Bimestre próximo",
    "Hoy",
    "Mañana",
    "Mes actual",
    "Mes anterior",
    "Mes próximo",
    "Quincena actual",
    "Quincena anterior",
    "Quincena próxima",
    "Semana actual",
    "Semana anterior",
    "Semana próxima",
    "Semestre actual",
    "Semestre anterior",
    "Semestre próximo",
    "Trimestre actual",
    "Trimestre anterior",
    "Trimestre próximo",
};

TDateTime Ultimo(int y, int m) { return EncodeDate(y, m, DaysInAMonth(y, m)); }

// A block of aLargo months (2, 3 or 6) containing R, moved aDelta blocks.
TRangoFechas Bloque(TDateTime R, int aLargo, int aDelta)
{
    int y = YearOf(R);
    // Blocks count from 1 within the year: May in blocks of 3 is (5 + 2) / 3 = 2, and a delta of 1
    // gives 3, July to September.
    int bloque = (MonthOf(R) + aLargo - 1) / aLargo + aDelta;
    const int bloques = 12 / aLargo;
    // Leaving the year lands on the nearest block of the neighbouring one, which is right only for
    // shifts of a single block: January to March moved by -1 becomes block 4 of the year before.
    if (bloque < 1) {
        bloque = bloques;
        --y;
    } else if (bloque > bloques) {
        bloque = 1;
        ++y;
    }
    return {EncodeDate(y, aLargo * bloque - aLargo + 1, 1), Ultimo(y, aLargo * bloque)};
}

TRangoFechas Quincena(TDateTime R, int aDelta)
{
    int y = YearOf(R), m = MonthOf(R);
    // Half 0 is days 1 to 15 and half 1 the rest of the month. As with the blocks, the carry below
    // handles one step: 10 January moved by -1 gives 16 to 31 December of the previous year.
    int q = (DayOf(R) <= 15 ? 0 : 1) + aDelta;
    if (q < 0) {
        q = 1;
        if (--m < 1) {
            m = 12;
            --y;
        }
    } else if (q > 1) {
        q = 0;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return q == 0 ? TRangoFechas{EncodeDate(y, m, 1), EncodeDate(y, m, 15)}
                  : TRangoFechas{EncodeDate(y, m, 16), Ultimo(y, m)};
}

TRangoFechas Semana(TDateTime R, TDayOfWeekJw aInicio, int aDelta)
{
    const int dia = DayOfWeek(R);
    // c is the position of R in its week, from 1 to 7, so R - c + 1 is the first day. With dia 4
    // and aInicio 1, c is 3 and the week starts two days before R; with dia 1 and aInicio 1, c is
    // 0 + 7 and it starts six days before.
    int c = dia - int(aInicio);
    if (int(aInicio) >= dia)
        c += 7;
    const TDateTime desde = R - c + 1 + 7 * aDelta;
    return {desde, desde + 6};
}

TRangoFechas Mes(TDateTime R, int aDelta)
{
    // Moves from day 1 because every month has it; 31 March moved by -1 gives 1 February, with the
    // month's length worked out afterwards.
    const TDateTime primero = IncMonth(EncodeDate(YearOf(R), MonthOf(R), 1), aDelta);
    return {primero, Ultimo(YearOf(primero), MonthOf(primero))};
}

TRangoFechas Anio(TDateTime R, int aDelta)
{
    const int y = YearOf(R) + aDelta;
    return {EncodeDate(y, 1, 1), EncodeDate(y, 12, 31)};
}

}  // namespace

TFunctionPeriodSet TFunctionPeriodSet::Todos()
{
    TFunctionPeriodSet s;
    for (int i = 0; i < CantidadPeriodos; ++i)
        s.Incluir(TFunctionPeriod(i));
    return s;
}

QString NameOfPeriod(TFunctionPeriod aPeriodo)
{
    // The range check protects the array when a number from elsewhere was cast to the enum.
    return aPeriodo >= 0 && aPeriodo < CantidadPeriodos ? QString::fromUtf8(Nombres[aPeriodo]) : QString();
}

std::optional<TFunctionPeriod> PeriodOfName(const QString& aNombre)
{
    // Case, accents and blanks all count in the comparison.
    for (int i = 0; i < CantidadPeriodos; ++i)
        if (aNombre == QString::fromUtf8(Nombres[i]))
            return TFunctionPeriod(i);
    return std::nullopt;
}

QStringList NombresPeriodos(const TFunctionPeriodSet& aSet)
{
    QStringList r;
    for (int i = 0; i < CantidadPeriodos; ++i)
        if (aSet.Contiene(TFunctionPeriod(i)))
            r << QString::fromUtf8(Nombres[i]);
    return r;
}

TRangoFechas RangoPeriodo(TFunctionPeriod aPeriodo, TDateTime aReferencia, TDayOfWeekJw aInicio)
{
    // Both ends are whole days; Hasta is the last day itself at midnight, not the end of that day.
    const TDateTime R = DateOf(aReferencia);
    switch (aPeriodo) {
    case fpDefUser:
    case fpHoy:
        return {R, R};
    case fp7DiasPrevios:
        // The reference day counts as one of the days, so seven days back is R - 6, and likewise
        // 14 and 29 below.
        return {R - 6, R};
    case fp7DiasSiguientes:
        return {R, R + 6};
    case fp15DiasPrevios:
        return {R - 14, R};
    case fp15DiasSiguientes:
        return {R, R + 14};
    case fp30DiasPrevios:
        return {R - 29, R};
    case fp30DiasSiguientes:
        return {R, R + 29};
    case fpAnioActual:
        return Anio(R, 0);
    case fpAnioAnterior:
        return Anio(R, -1);
    case fpAnioProximo:
        return Anio(R, 1);
    case fpAyer:
        return {R - 1, R - 1};
    case fpManiana:
        return {R + 1, R + 1};
    case fpBimestreActual:
        return Bloque(R, 2, 0);
    case fpBimestreAnterior:
        return Bloque(R, 2, -1);
    case fpBimestreProximo:
        return Bloque(R, 2, 1);
    case fpTrimestreActual:
        return Bloque(R, 3, 0);
    case fpTrimestreAnterior:
        return Bloque(R, 3, -1);
    case fpTrimestreProximo:
        return Bloque(R, 3, 1);
    case fpSemestreActual:
        return Bloque(R, 6, 0);
    case fpSemestreAnterior:
        return Bloque(R, 6, -1);
    case fpSemestreProximo:
        return Bloque(R, 6, 1);
    case fpMesActual:
        return Mes(R, 0);
    case fpMesAnterior:
        return Mes(R, -1);
    case fpMesProximo:
        return Mes(R, 1);
    case fpQuincenaActual:
        return Quincena(R, 0);
    case fpQuincenaAnterior:
        return Quincena(R, -1);
    case fpQuincenaProxima:
        return Quincena(R, 1);
    case fpSemanaActual:
        return Semana(R, aInicio, 0);
    case fpSemanaAnterior:
        return Semana(R, aInicio, -1);
    case fpSemanaProxima:
        return Semana(R, aInicio, 1);
    }
    // Reached only by a value outside the enum, which is treated as the single reference day.
    return {R, R};
}
