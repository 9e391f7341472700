/*
 * Checks the date helpers: named periods turned into a first and last date, steps of whole months
 * and years, parsing and printing in a fixed format, elapsed time, and numbers typed with either
 * decimal separator. Some period functions read the current time, so those tests fix the clock
 * first; others receive their reference date as an argument. The clock and the format settings are
 * process-wide, and the fixture restores both after each test. Where a call may leave its output
 * arguments untouched, the tests fill them beforehand with a value that no case expects as a real
 * date.
 */
#include "foundation/UShareFechasJW.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Without an hour the result is midnight. Seconds and milliseconds are zero, so limits can be
// compared exactly.
TDateTime D(int y, int m, int d, int h = 0, int n = 0) { return EncodeDateTime(y, m, d, h, n, 0, 0); }

// Dates shown as text so that a failing case reads as a date, not as a serial number.
std::string Txt(TDateTime v) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), v).toStdString(); }

class FechasTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFormatSettings(); }
    void TearDown() override
    {
        // The fixed clock would otherwise stay in force for whatever test runs next.
        ResetClock();
        ResetFormatSettings();
    }
    static void FixNow(TDateTime now)
    {
        // The time is captured by value, because the clock function is called after FixNow has
        // returned.
        SetClock([now] { return now; });
    }
};

// Marks an output nobody wrote. An unknown period name must leave both limits as they were, and
// the tests see that by finding this value still there.
constexpr TDateTime Sentinel = -12345;

}  // namespace

TEST_F(FechasTest, NamedPeriodsRelativeToNow)
{
    // The current time, then the two limits expected for it. Both limits belong to the period.
    struct Case {
        const char* periodo;
        TDateTime now;
        TDateTime desde, hasta;
    };
    // Calendar periods start and end at midnight, and half-months split after the 15th. Weeks run
    // from Sunday to Saturday: 10 March 2021 is a Wednesday, so its week is 7 to 13 March. The
    // previous-days periods end the day before now: 7 days back from the 10th is 3 to 9 March.
    // Several rows cross a year end, such as the quarter before February 2021, which is October to
    // December 2020.
    const std::vector<Case> cases = {
        {"Hoy", D(2021, 3, 10, 9, 30), D(2021, 3, 10), D(2021, 3, 10)},
        {"Ayer", D(2021, 3, 1, 9, 30), D(2021, 2, 28), D(2021, 2, 28)},
        {"Mañana", D(2021, 12, 31, 9, 30), D(2022, 1, 1), D(2022, 1, 1)},
        {"mañana", D(2021, 3, 10, 9, 30), D(2021, 3, 11), D(2021, 3, 11)},
        {"MAÑANA", D(2021, 3, 10, 9, 30), Sentinel, Sentinel},  // capital Ñ is not upper-cased, so no key matches
        {"Ultimo día del mes", D(2024, 2, 10, 9, 30), D(2024, 2, 29), D(2024, 2, 29)},
        {"último día del mes", D(2021, 4, 10), D(2021, 4, 30), D(2021, 4, 30)},
        {"Primer día del mes", D(2021, 4, 10, 9, 30), D(2021, 4, 1), D(2021, 4, 1)},
        {"1ra. Quincena", D(2021, 4, 20), D(2021, 4, 1), D(2021, 4, 15)},
        {"2da. Quincena", D(2021, 4, 2), D(2021, 4, 16), D(2021, 4, 30)},
        {"Mes Actual", D(2021, 2, 14, 23, 59), D(2021, 2, 1), D(2021, 2, 28)},
        {"Mes Anterior", D(2021, 1, 15), D(2020, 12, 1), D(2020, 12, 31)},
        {"Mes Próximo", D(2021, 12, 15), D(2022, 1, 1), D(2022, 1, 31)},
        {"Bimestre Actual", D(2021, 4, 30), D(2021, 3, 1), D(2021, 4, 30)},
        {"Bimestre Próximo", D(2020, 11, 20), D(2021, 1, 1), D(2021, 2, 28)},
        {"Bimestre Anterior", D(2021, 1, 10), D(2020, 11, 1), D(2020, 12, 31)},
        {"Trimestre Actual", D(2021, 9, 30), D(2021, 7, 1), D(2021, 9, 30)},
        {"Trimestre Anterior", D(2021, 5, 15), D(2021, 1, 1), D(2021, 3, 31)},
        {"Trimestre Próximo", D(2021, 5, 15), D(2021, 7, 1), D(2021, 9, 30)},
        {"Trimestre Anterior", D(2021, 2, 10), D(2020, 10, 1), D(2020, 12, 31)},
        {"Trimestre Próximo", D(2021, 11, 10), D(2022, 1, 1), D(2022, 3, 31)},
        {"Semestre Actual", D(2021, 6, 30), D(2021, 1, 1), D(2021, 6, 30)},
        {"Semestre Anterior", D(2021, 3, 1), D(2020, 7, 1), D(2020, 12, 31)},
        {"Semestre Próximo", D(2021, 8, 10), D(2022, 1, 1), D(2022, 6, 30)},
        {"Quincena Anterior", D(2021, 3, 10), D(2021, 2, 16), D(2021, 2, 28)},
        {"Quincena Anterior", D(2021, 3, 20), D(2021, 3, 1), D(2021, 3, 15)},
        {"Quincena Anterior", D(2021, 1, 15), D(2020, 12, 16), D(2020, 12, 31)},
        {"Quincena Actual", D(2021, 3, 15), D(2021, 3, 1), D(2021, 3, 15)},
        {"Quincena Actual", D(2021, 3, 16), D(2021, 3, 16), D(2021, 3, 31)},
        {"Quincena Próxima", D(2021, 12, 20), D(2022, 1, 1), D(2022, 1, 15)},
        {"Quincena Próxima", D(2021, 2, 10), D(2021, 2, 16), D(2021, 2, 28)},
        // Periods made by adding days keep the time of day.
        {"30 Días Siguientes", D(2021, 3, 10, 9, 30), D(2021, 3, 11, 9, 30), D(2021, 4, 10, 9, 30)},
        {"Semana Actual", D(2021, 3, 10, 9, 30), D(2021, 3, 7, 9, 30), D(2021, 3, 13, 9, 30)},
        {"Semana Actual", D(2021, 3, 7, 9, 30), D(2021, 3, 7, 9, 30), D(2021, 3, 13, 9, 30)},
        {"Semana Anterior", D(2021, 3, 10, 9, 30), D(2021, 2, 28, 9, 30), D(2021, 3, 6, 9, 30)},
        {"Semana Próxima", D(2021, 3, 13, 9, 30), D(2021, 3, 14, 9, 30), D(2021, 3, 20, 9, 30)},
        {"7 días previos", D(2021, 3, 10, 9, 30), D(2021, 3, 3, 9, 30), D(2021, 3, 9, 9, 30)},
        {"15 Días Previos", D(2021, 3, 10, 9, 30), D(2021, 2, 23, 9, 30), D(2021, 3, 9, 9, 30)},
        {"30 días previos", D(2021, 3, 10, 9, 30), D(2021, 2, 8, 9, 30), D(2021, 3, 9, 9, 30)},
        {"1ra. Quincena mes anterior", D(2021, 1, 20), D(2020, 12, 1), D(2020, 12, 15)},
        {"2da. Quincena mes anterior", D(2024, 3, 10), D(2024, 2, 16), D(2024, 2, 29)},
        {"1er. Semestre", D(2021, 9, 1), D(2021, 1, 1), D(2021, 6, 30)},
        {"2do. Semestre", D(2021, 3, 1), D(2021, 7, 1), D(2021, 12, 31)},
        {"Año actual", D(2021, 3, 1, 9, 30), D(2021, 1, 1), D(2021, 12, 31)},
        {"Año anterior", D(2021, 3, 1), D(2020, 1, 1), D(2020, 12, 31)},
        {"Período desconocido", D(2021, 3, 1), Sentinel, Sentinel},
        {"", D(2021, 3, 1), Sentinel, Sentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.periodo << " @ " << Txt(c.now));
        // Has to come before GetLimites, since this overload takes its reference from the clock.
        FixNow(c.now);
        // Filled again for each case, so that limits from the case before cannot pass for new
        // ones.
        TDateTime desde = Sentinel, hasta = Sentinel;
        TPeriodos::GetLimites(QString::fromUtf8(c.periodo), desde, hasta);
        // The text comparison gives a readable failure but stops at minutes. The exact comparison
        // below also catches a smaller difference.
        EXPECT_EQ(Txt(desde), Txt(c.desde));
        EXPECT_EQ(Txt(hasta), Txt(c.hasta));
        EXPECT_EQ(desde, c.desde);
        EXPECT_EQ(hasta, c.hasta);
    }
}

TEST_F(FechasTest, EveryPickerNameIsAKnownPeriod)
{
    const QStringList lista = TPeriodos::GetListaPeriodos();
    // Stops the test if the size is wrong, so first() and last() are not called on an empty list.
    ASSERT_EQ(lista.size(), 31);
    EXPECT_EQ(lista.first(), QStringLiteral("Hoy"));
    EXPECT_EQ(lista.last(), QStringLiteral("Año anterior"));
    for (const QString& nombre : lista) {
        SCOPED_TRACE(nombre.toStdString());
        TDateTime desde = Sentinel, hasta = Sentinel;
        // Returns whether the name is known. The reference time is an argument, so the clock need
        // not be fixed here.
        EXPECT_TRUE(TPeriodos::LimitesDePeriodo(nombre, D(2021, 3, 10, 9, 30), desde, hasta));
        // Equal limits are allowed, because periods of one day start and end on the same date.
        EXPECT_LE(desde, hasta);
    }
}

TEST_F(FechasTest, NamedPeriodsRelativeToAReference)
{
    // This overload works from a date passed in and knows a different set of names. It accepts
    // "Mensual" and "Anual", has no "Ayer", and compares case, so "Mes actual" is known and "Mes
    // Actual" is not.
    struct Case {
        const char* periodo;
        TDateTime desde, hasta;
    };
    // A Friday in the second half of the month and of the year. The next week therefore starts on
    // Sunday the 22nd, and the next half-month falls in September.
    const TDateTime ref = D(2021, 8, 20, 9, 30);
    const std::vector<Case> cases = {
        {"Hoy", D(2021, 8, 20), D(2021, 8, 20)},
        {"Mañana", D(2021, 8, 21), D(2021, 8, 21)},
        {"Mes actual", D(2021, 8, 1), D(2021, 8, 31)},
        {"Mensual", D(2021, 8, 1), D(2021, 8, 31)},
        {"Semestral", D(2021, 7, 1), D(2021, 12, 31)},
        {"Anual", D(2021, 1, 1), D(2021, 12, 31)},
        {"Quincenal", D(2021, 8, 16), D(2021, 8, 31)},
        {"Quincena Próxima", D(2021, 9, 1), D(2021, 9, 15)},
        {"Semana Próxima", D(2021, 8, 22, 9, 30), D(2021, 8, 28, 9, 30)},
        {"30 Días Siguientes", D(2021, 8, 21, 9, 30), D(2021, 9, 20, 9, 30)},
        // Exact names only.
        {"Mes Actual", Sentinel, Sentinel},
        {"mensual", Sentinel, Sentinel},
        {"Ayer", Sentinel, Sentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodo);
        TDateTime desde = Sentinel, hasta = Sentinel;
        TPeriodos::GetLimites(QString::fromUtf8(c.periodo), ref, desde, hasta);
        EXPECT_EQ(Txt(desde), Txt(c.desde));
        EXPECT_EQ(Txt(hasta), Txt(c.hasta));
    }
}

TEST_F(FechasTest, TextoPorLimitesFindsTheFirstMatchingName)
{
    // The names in the list are worked out from the current time, so the limits built below must
    // use the same moment.
    FixNow(D(2021, 3, 10, 9, 30));
    const QStringList lista = TPeriodos::GetListaPeriodos();
    TDateTime desde = 0, hasta = 0;
    // Month limits fall at midnight, so the date alone is enough as a reference.
    TPeriodos::MesActual(Date(), desde, hasta);
    EXPECT_EQ(TPeriodos::GetTextoPorLimites(lista, desde, hasta), QStringLiteral("Mes Actual"));
    // Week limits keep the time of day. They are built from Now(), as limits at midnight would not
    // equal those of the name.
    TPeriodos::SemanaActual(Now(), desde, hasta);
    EXPECT_EQ(TPeriodos::GetTextoPorLimites(lista, desde, hasta), QStringLiteral("Semana Actual"));
    // No name in the list covers exactly 2 to 5 March, and the answer is then an empty string.
    EXPECT_EQ(TPeriodos::GetTextoPorLimites(lista, D(2021, 3, 2), D(2021, 3, 5)), QString());
    // An unknown name in the list never matches, whatever the limits.
    EXPECT_EQ(TPeriodos::GetTextoPorLimites({QStringLiteral("Otro")}, 0, 0), QString());
}

TEST_F(FechasTest, GoMonthLowersTheDayAndStopsAtTheCalendar)
{
    // A day the target month lacks is lowered to its last day: 31 January plus 1 gives 28
    // February, or the 29th in 2024. A step that leaves the calendar gives 0. From January 2021,
    // 2021 * 12 months back is January of year 0, which is already outside.
    struct Case {
        TDateTime fecha;
        int offset;
        TDateTime esperado;
    };
    const std::vector<Case> cases = {
        {D(2021, 1, 31), 1, D(2021, 2, 28)},
        {D(2024, 1, 31), 1, D(2024, 2, 29)},
        {D(2021, 3, 31), -1, D(2021, 2, 28)},
        {D(2021, 12, 15), 1, D(2022, 1, 15)},
        {D(2021, 1, 15), -1, D(2020, 12, 15)},
        {D(2021, 3, 10, 9, 30), 0, D(2021, 3, 10)},  // the result is a date at midnight
        {D(2021, 1, 15), -(2021 * 12 + 1), 0},       // below January of year 0
        {D(2021, 1, 15), -(2021 * 12), 0},           // January of year 0 is no date either
        {D(9999, 12, 1), 1, 0},
        {D(1899, 12, 30), -1, D(1899, 11, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Txt(c.fecha) << " + " << c.offset);
        // Zero is also the serial number of 30 December 1899, so a result of 0 cannot be told from
        // that date by its value.
        EXPECT_EQ(Txt(TPeriodos::GoMonth(c.fecha, c.offset)), Txt(c.esperado));
    }
    // Years follow the same rule as months: 29 February becomes the 28th in 2025 and stays the
    // 29th in 2020.
    EXPECT_EQ(TPeriodos::GoYear(D(2024, 2, 29), 1), D(2025, 2, 28));
    EXPECT_EQ(TPeriodos::GoYear(D(2024, 2, 29), -4), D(2020, 2, 29));
}

TEST_F(FechasTest, WholeMonthsAndYearsElapsed)
{
    // A month counts once its step from the start date has been reached. From 31 January, 30 March
    // gives 1, because the second step falls on 31 March. Time of day is ignored, and an end
    // before the start gives 0. In these cases the years are the months divided by 12 without the
    // remainder: 47 months are 3 years.
    struct Case {
        TDateTime desde, hasta;
        int meses, anios;
    };
    // In the last row the twelfth step would fall in year 10000, so the count has to end at 11.
    const std::vector<Case> cases = {
        {D(2021, 1, 31), D(2021, 2, 28), 1, 0},
        {D(2021, 3, 1), D(2021, 2, 28), 0, 0},
        {D(2021, 1, 31), D(2021, 3, 30), 1, 0},  // the day of the steps does not drift after February
        {D(2021, 1, 31), D(2021, 3, 31), 2, 0},
        {D(2021, 1, 31), D(2021, 1, 31), 0, 0},
        {D(2021, 1, 10, 9, 0), D(2021, 2, 10, 8, 0), 1, 0},
        {D(2021, 5, 10), D(2023, 5, 9), 23, 1},
        {D(2024, 2, 29), D(2025, 2, 28), 12, 1},
        {D(2024, 2, 29), D(2028, 2, 28), 47, 3},  // 29 Feb 2028 is still ahead
        {D(2024, 2, 29), D(2028, 2, 29), 48, 4},
        {D(9999, 1, 1), D(9999, 12, 31), 11, 0},  // ends at the calendar's last year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Txt(c.desde) << " .. " << Txt(c.hasta));
        EXPECT_EQ(TPeriodos::MesesEnterosTranscurridos(c.desde, c.hasta), c.meses);
        EXPECT_EQ(TPeriodos::AniosEnterosTranscurridos(c.desde, c.hasta), c.anios);
    }
}

TEST_F(FechasTest, PeriodoMM_YYYY)
{
    // The one error text this parser reports, compared whole, including the quotes.
    const QString invalido = QStringLiteral("Período inválido (ingrese \"mm/aaaa\")");
    // The two overloads differ on 03/1899: the plain one returns the date, and the one with an
    // error argument refuses it and gives 0.
    struct Case {
        const char* texto;
        TDateTime sinError;  // the overload without error
        TDateTime conError;  // the overload with error
        // True when the error text is expected. A month out of range, such as 13, sets it; text of
        // the wrong shape, such as "03-2021" or "003/2021", gives 0 with no error text.
        bool mensaje;
    };
    const std::vector<Case> cases = {
        {"3/2021", D(2021, 3, 1), D(2021, 3, 1), false},
        {"03/2021", D(2021, 3, 1), D(2021, 3, 1), false},
        {"12/9999", D(9999, 12, 1), D(9999, 12, 1), false},
        {"03-2021", 0, 0, false},
        {"13/2021", 0, 0, true},
        {"00/2021", 0, 0, true},
        {"03/1899", D(1899, 3, 1), 0, true},
        {"ab/2021", 0, 0, false},
        {"03/20x1", 0, 0, false},
        {"", 0, 0, false},
        {"003/2021", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texto);
        const QString texto = QString::fromUtf8(c.texto);
        EXPECT_EQ(TPeriodos::PeriodoMM_YYYYaDateTime(texto), c.sinError);
        // The old text must be gone after the call, even when there is nothing to report, so
        // callers can test the error for emptiness.
        QString error = QStringLiteral("anterior");
        EXPECT_EQ(TPeriodos::PeriodoMM_YYYYaDateTime(texto, error), c.conError);
        EXPECT_EQ(error, c.mensaje ? invalido : QString());
    }
}

TEST_F(FechasTest, MonthDaysAndSemesters)
{
    // Argument order differs between helpers: DaysOfMonth takes year and month, while the first
    // and last day functions below take month and year.
    EXPECT_EQ(TPeriodos::DaysOfMonth(2024, 2), 29);
    EXPECT_EQ(TPeriodos::DaysOfMonth(2021, 12), 31);
    EXPECT_EQ(TPeriodos::DaysOfMonth(D(2023, 2, 14)), 28);
    // The time of day is dropped, so the result is midnight on the 1st.
    EXPECT_EQ(TPeriodos::PrimerDiaDelMes(D(2021, 3, 10, 9, 30)), D(2021, 3, 1));
    EXPECT_EQ(TPeriodos::UltimoDiaDelMes(D(2021, 12, 10, 9, 30)), D(2021, 12, 31));
    EXPECT_EQ(TPeriodos::UltimoDiaDelMes(2, 2024), D(2024, 2, 29));
    EXPECT_EQ(TPeriodos::PrimerDiaDelMes(4, 2021), D(2021, 4, 1));
    EXPECT_EQ(TPeriodos::PrimerDiaDelAnio(D(2021, 8, 5)), D(2021, 1, 1));
    EXPECT_EQ(TPeriodos::UltimoDiaDelAnio(D(2021, 8, 5)), D(2021, 12, 31));
    // A month outside 1 to 12 raises an exception here, unlike GoMonth, which gives 0 when it
    // leaves the calendar.
    EXPECT_THROW(TPeriodos::PrimerDiaDelMes(13, 2021), EConvertError);

    TDateTime desde = 0, hasta = 0;
    // Late on 30 June still belongs to the first half of the year, and 1 July opens the second.
    TPeriodos::Semestre(D(2021, 6, 30, 23, 0), desde, hasta);
    EXPECT_EQ(Txt(desde) + Txt(hasta), Txt(D(2021, 1, 1)) + Txt(D(2021, 6, 30)));
    TPeriodos::Semestre(D(2021, 7, 1), desde, hasta);
    EXPECT_EQ(Txt(desde) + Txt(hasta), Txt(D(2021, 7, 1)) + Txt(D(2021, 12, 31)));
    // The last day of the year must stay in the fourth quarter and not run into the next year.
    TPeriodos::TrimestreActual(D(2021, 12, 31), desde, hasta);
    EXPECT_EQ(Txt(desde) + Txt(hasta), Txt(D(2021, 10, 1)) + Txt(D(2021, 12, 31)));
    TPeriodos::QuincenaActual(D(2021, 2, 20), desde, hasta);
    EXPECT_EQ(Txt(desde) + Txt(hasta), Txt(D(2021, 2, 16)) + Txt(D(2021, 2, 28)));
}

TEST_F(FechasTest, FixedFormatTextDoesNotTouchTheProgramSettings)
{
    // The settings are made to clash with the fixed format on purpose. Read with month first,
    // 05/03 would be 3 May, and the point would not fit the colons in the time.
    FormatSettings().ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    FormatSettings().TimeSeparator = u'.';
    const TDateTime v = EncodeDateTime(2021, 3, 5, 14, 7, 9, 0);

    EXPECT_EQ(TFechas::StrToDate(QStringLiteral("05/03/2021")), D(2021, 3, 5));
    EXPECT_EQ(TFechas::StrToDateTime(QStringLiteral("05/03/2021 14:07:09")), v);
    // Parsing must leave the settings as the program had them.
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(FormatSettings().TimeSeparator, QChar(u'.'));

    try {
        TFechas::StrToDateTime(QStringLiteral("31/02/2021 10:00"));
        // Reached only if the impossible date was accepted.
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the whole input, time included, although only the day is wrong.
        EXPECT_EQ(e.Message(), QStringLiteral("'31/02/2021 10:00' no es una fecha y hora válida"));
    }
    EXPECT_THROW(TFechas::StrToDate(QStringLiteral("hoy")), EConvertError);
    // Checked again because both failed calls left through an exception, and the settings must
    // hold on that path too.
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("MM/dd/yyyy"));

    // The printing functions are checked under the default settings, so the changes made above are
    // undone first.
    ResetFormatSettings();
    EXPECT_EQ(TFechas::DateToStr(v), QStringLiteral("05/03/2021"));
    EXPECT_EQ(TFechas::DateTimeToStr(v), QStringLiteral("05/03/2021 14:07:09"));
}

TEST_F(FechasTest, MonthNamesAndTicks)
{
    EXPECT_EQ(TFechas::MonthtoStr(1), QStringLiteral("Enero"));
    EXPECT_EQ(TFechas::MonthtoStr(9), QStringLiteral("Septiembre"));
    EXPECT_EQ(TFechas::MonthtoStr(12), QStringLiteral("Diciembre"));
    // A month outside 1 to 12 gives an empty string and no exception.
    EXPECT_EQ(TFechas::MonthtoStr(0), QString());
    EXPECT_EQ(TFechas::MonthtoStr(13), QString());
    // Counts the milliseconds since midnight and ignores the date: 1 h, 2 min, 3 s and 4 ms are
    // 3600000 + 120000 + 3000 + 4 = 3723004.
    EXPECT_EQ(TFechas::GetTickinKSeconds(D(2021, 3, 5) + EncodeTime(1, 2, 3, 4)), 3723004);
    // The last millisecond of a day, one less than 24 * 3600000.
    EXPECT_EQ(TFechas::GetTickinKSeconds(EncodeTime(23, 59, 59, 999)), 86399999);
}

TEST_F(FechasTest, ElapsedDaysHoursMinutes)
{
    // The parts add up to the whole span: one minute short of two days is 1 day, 23 hours and 59
    // minutes. When the end comes first, each part carries the sign, so 26 hours back is -1 day
    // and -2 hours.
    struct Case {
        TDateTime desde, hasta;
        int dias, hs, min;
    };
    const std::vector<Case> cases = {
        {D(2021, 3, 5, 10, 0), D(2021, 3, 5, 10, 30), 0, 0, 30},
        {D(2021, 3, 1, 8, 0), D(2021, 3, 3, 7, 59), 1, 23, 59},
        {D(2021, 3, 1, 8, 0), D(2021, 3, 1, 8, 0), 0, 0, 0},
        {D(2021, 3, 2, 10, 0), D(2021, 3, 1, 8, 0), -1, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Txt(c.desde) << " .. " << Txt(c.hasta));
        // Starting values that no case expects, so an output left unwritten shows up.
        int dias = -99, hs = -99, min = -99;
        TFechas::DiasHsMinTranscurridos(c.desde, c.hasta, dias, hs, min);
        EXPECT_EQ(dias, c.dias);
        EXPECT_EQ(hs, c.hs);
        EXPECT_EQ(min, c.min);
    }
    // Every whole minute of a day comes out exactly (the raw fraction loses one in about half of them).
    const TDateTime base = D(2021, 3, 10);
    // Runs through all 1440 minutes, because an error in the day fraction would show only at some
    // of them.
    for (int m = 0; m < 24 * 60; ++m) {
        int dias, hs, min;
        TFechas::DiasHsMinTranscurridos(base, base + EncodeTime(m / 60, m % 60, 0, 0), dias, hs, min);
        // Hours and minutes are joined again, so one comparison covers both. The loop stops at the
        // first wrong minute.
        ASSERT_EQ(hs * 60 + min, m) << "minute " << m;
    }
}

TEST_F(FechasTest, PanelNumbersAcceptEitherDecimalSeparator)
{
    // The number read and the normalised text are separate results. Text that is not a number
    // reads as 0, so 0 alone does not tell bad input from a real zero.
    struct Case {
        const char* texto;
        double valor;
        const char* normalizado;
    };
    // Commas become points only where the text has no point yet: "1,5" turns into "1.5", but
    // "1.234,5" stays as it is and reads as 0. Spaces around a number do not stop it being read,
    // and the normalised text keeps them.
    const std::vector<Case> cases = {
        {"1,5", 1.5, "1.5"},
        {"1.5", 1.5, "1.5"},
        {"-2,25", -2.25, "-2.25"},
        {"1.234,5", 0, "1.234,5"},
        {"1,234,5", 0, "1.234.5"},
        {"abc", 0, "abc"},
        {"", 0, ""},
        {" 7 ", 7, " 7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texto);
        EXPECT_DOUBLE_EQ(TFechas::StrToFloatCPanel(QString::fromUtf8(c.texto)), c.valor);
        EXPECT_EQ(TFechas::StrToFloatCPPanelStr(QString::fromUtf8(c.texto)), QString::fromUtf8(c.normalizado));
    }
}
