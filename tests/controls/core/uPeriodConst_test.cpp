// The named periods and TPeriod.

#include "controls/core/UCWPeriodReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "controls/core/uPeriodConst.h"

#include <gtest/gtest.h>

// Checks the date ranges that named periods give, the lookup between periods and their names, and
// the TPeriod object that holds a reference, a period and two dates. The range cases pass the
// reference day explicitly. The TPeriod test fixes the clock instead, because a Null reference
// takes today from it, and then runs one object through a sequence of changes in which each step
// starts from the state the last one left.
TEST(ControlesPeriodos, Rangos)
{
    struct Caso {
        TFunctionPeriod Periodo;
        TDateTime R;
        // Matters for the week rows: 1 March 2026 is a Sunday, so it closes the week of 23
        // February when weeks start on Monday and opens the week up to 7 March when they start on
        // Sunday.
        TDayOfWeekJw Inicio;
        // Both ends belong to the range, so yesterday has two equal dates.
        TDateTime Desde, Hasta;
    };
    const auto F = [](int y, int m, int d) { return EncodeDate(y, m, d); };
    // The rows favour the edges: leap Februaries, year changes and the split of a month after day
    // 15. From 3 January 2026 the previous fortnight is 16 to 31 December 2025. The 30 previous
    // days include the reference itself: 2 to 31 March.
    const Caso casos[] = {
        {fpMesActual, F(2024, 2, 15), jwLunes, F(2024, 2, 1), F(2024, 2, 29)},
        {fpMesAnterior, F(2024, 2, 15), jwLunes, F(2024, 1, 1), F(2024, 1, 31)},
        {fpMesAnterior, F(2026, 1, 10), jwLunes, F(2025, 12, 1), F(2025, 12, 31)},
        {fpMesProximo, F(2025, 12, 31), jwLunes, F(2026, 1, 1), F(2026, 1, 31)},
        {fpTrimestreAnterior, F(2026, 1, 10), jwLunes, F(2025, 10, 1), F(2025, 12, 31)},
        {fpTrimestreProximo, F(2026, 11, 10), jwLunes, F(2027, 1, 1), F(2027, 3, 31)},
        {fpBimestreActual, F(2026, 1, 10), jwLunes, F(2026, 1, 1), F(2026, 2, 28)},
        {fpBimestreAnterior, F(2024, 4, 1), jwLunes, F(2024, 1, 1), F(2024, 2, 29)},
        {fpSemestreActual, F(2026, 7, 1), jwLunes, F(2026, 7, 1), F(2026, 12, 31)},
        {fpSemestreAnterior, F(2026, 3, 1), jwLunes, F(2025, 7, 1), F(2025, 12, 31)},
        {fpQuincenaAnterior, F(2026, 3, 16), jwLunes, F(2026, 3, 1), F(2026, 3, 15)},
        {fpQuincenaAnterior, F(2026, 1, 3), jwLunes, F(2025, 12, 16), F(2025, 12, 31)},
        {fpQuincenaActual, F(2024, 2, 20), jwLunes, F(2024, 2, 16), F(2024, 2, 29)},
        {fpQuincenaProxima, F(2025, 12, 20), jwLunes, F(2026, 1, 1), F(2026, 1, 15)},
        {fpSemanaActual, F(2026, 3, 1), jwLunes, F(2026, 2, 23), F(2026, 3, 1)},
        {fpSemanaActual, F(2026, 3, 1), jwDomingo, F(2026, 3, 1), F(2026, 3, 7)},
        {fpSemanaAnterior, F(2026, 3, 4), jwLunes, F(2026, 2, 23), F(2026, 3, 1)},
        {fpSemanaProxima, F(2026, 3, 4), jwLunes, F(2026, 3, 9), F(2026, 3, 15)},
        {fp30DiasPrevios, F(2026, 3, 31), jwLunes, F(2026, 3, 2), F(2026, 3, 31)},
        {fp7DiasSiguientes, F(2025, 12, 28), jwLunes, F(2025, 12, 28), F(2026, 1, 3)},
        {fpAnioAnterior, F(2026, 6, 1), jwLunes, F(2025, 1, 1), F(2025, 12, 31)},
        {fpAyer, F(2026, 3, 1), jwLunes, F(2026, 2, 28), F(2026, 2, 28)},
        {fpManiana, F(2024, 2, 28), jwLunes, F(2024, 2, 29), F(2024, 2, 29)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RangoPeriodo(c.Periodo, c.R, c.Inicio), (TRangoFechas{c.Desde, c.Hasta}))
            << NameOfPeriod(c.Periodo).toStdString() << " " << DateToStr(c.R).toStdString();
}

TEST(ControlesPeriodos, Nombres)
{
    EXPECT_EQ(NameOfPeriod(fpDefUser), QStringLiteral("Definido por el usuario"));
    EXPECT_EQ(NameOfPeriod(fpManiana), QStringLiteral("Mañana"));
    // A value outside the enumeration gives an empty name rather than an error.
    EXPECT_EQ(NameOfPeriod(TFunctionPeriod(99)), QString());
    EXPECT_EQ(PeriodOfName(QStringLiteral("Quincena próxima")), fpQuincenaProxima);
    // The lookup is case-sensitive, and an unknown name yields an empty optional.
    EXPECT_FALSE(PeriodOfName(QStringLiteral("quincena próxima")).has_value());
    // The list does not follow the order in which the set was written.
    EXPECT_EQ(
        NombresPeriodos({fpMesActual, fpDefUser, fpHoy}),
        (QStringList{QStringLiteral("Definido por el usuario"), QStringLiteral("Hoy"), QStringLiteral("Mes actual")}));
    // The full count, to be updated whenever a period is added or removed.
    EXPECT_EQ(NombresPeriodos(TFunctionPeriodSet::Todos()).size(), 31);
}

TEST(ControlesPeriodos, TPeriod)
{
    // The clock is shared by the whole process. The 9:00 must not show up in the reference, which
    // is a date alone.
    SetClock([] { return EncodeDateTime(2026, 3, 16, 9, 0, 0, 0); });
    int avisos = 0;
    // A Null reference counts as today.
    TPeriod p(Variant::Null(), fpMesActual);
    EXPECT_EQ(p.Reference(), Variant::FromDateTime(EncodeDate(2026, 3, 16)));
    EXPECT_EQ(p.DateFrom(), Variant::FromDateTime(EncodeDate(2026, 3, 1)));
    EXPECT_EQ(p.DateTo(), Variant::FromDateTime(EncodeDate(2026, 3, 31)));
    EXPECT_EQ(p.StartOfWeek(), jwLunes);
    // Attached after construction, so the counter covers only the changes made from here on.
    p.Control = [&](TPeriod&) { ++avisos; };

    // A from date makes a one-day range of the user's own.
    p.SetDateFrom(Variant::FromDateTime(EncodeDate(2026, 3, 10)));
    EXPECT_EQ(p.PeriodType(), fpDefUser);
    EXPECT_EQ(p.PeriodName(), QStringLiteral("Definido por el usuario"));
    EXPECT_EQ(p.DateTo(), Variant::FromDateTime(EncodeDate(2026, 3, 10)));
    // An earlier to date is refused and changes nothing.
    try {
        p.SetDateTo(Variant::FromDateTime(EncodeDate(2026, 3, 9)));
        // Reached only if the setter did not throw. The explicit try is needed to look at the code
        // and message.
        FAIL();
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.ErrorCode, 1250);
        EXPECT_EQ(e.Message(), QStringLiteral("El rango (10/03/2026 - 09/03/2026) es inválido."));
    }
    EXPECT_EQ(p.DateTo(), Variant::FromDateTime(EncodeDate(2026, 3, 10)));
    p.SetDateTo(Variant::FromDateTime(EncodeDate(2026, 3, 20)));
    // One notice for the from date and one for the accepted to date; the refused one gave none.
    EXPECT_EQ(avisos, 2);

    // Choosing a named period discards the user's dates and calculates from the reference, still
    // 16 March, which gives 1 to 15 March.
    p.SetPeriodType(fpQuincenaAnterior);
    EXPECT_EQ(p.DateFrom(), Variant::FromDateTime(EncodeDate(2026, 3, 1)));
    EXPECT_EQ(p.DateTo(), Variant::FromDateTime(EncodeDate(2026, 3, 15)));
    // The period is kept and its dates are recalculated: 3 January leads back to 16 December 2025.
    p.SetReference(Variant::FromDateTime(EncodeDate(2026, 1, 3)));
    EXPECT_EQ(p.DateFrom(), Variant::FromDateTime(EncodeDate(2025, 12, 16)));
    p.SetReference(Variant::Null());
    EXPECT_EQ(p.Reference(), Variant::FromDateTime(EncodeDate(2026, 3, 16)));
    // Three more notices: the period and the two references.
    EXPECT_EQ(avisos, 5);
    // Gives the real clock back to the tests that run afterwards.
    ResetClock();
}
