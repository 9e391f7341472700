// The month calendar's and the calendar popup's rules.

#include "controls/core/UCWCalenPopJwReglas.h"
#include "controls/core/UCWCalendarJwReglas.h"

#include <gtest/gtest.h>

TEST(ControlesCalendario, CeldasDeMarzo2026)
{
    const TDateTime marzo = EncodeDate(2026, 3, 18);
    // 1 March 2026 is a Sunday: with the week starting on Sunday it opens the first date row.
    EXPECT_EQ(FechaDeCelda(marzo, jwDomingo, 0, 1), EncodeDate(2026, 3, 1));
    // Rows count from 1 and columns from 0, so cell (6, 6) lies 5 * 7 + 6 = 41 days after the
    // first one: 1 March plus 41 is 11 April.
    EXPECT_EQ(FechaDeCelda(marzo, jwDomingo, 6, 6), EncodeDate(2026, 4, 11));
    // With Monday first, Sunday 1 March falls in the last column, so the row has to open six days
    // earlier, in February.
    EXPECT_EQ(FechaDeCelda(marzo, jwLunes, 0, 1), EncodeDate(2026, 2, 23));
    EXPECT_EQ(FechaDeCelda(marzo, jwLunes, 6, 1), EncodeDate(2026, 3, 1));
    int c = 0, r = 0;
    CeldaDeFecha(marzo, jwDomingo, c, r);
    // The 18th is 17 days after the opening cell: 17 / 7 gives 2 full rows, so row 3, and the
    // remainder 3 is the column.
    EXPECT_EQ(QPoint(c, r), QPoint(3, 3));
    CeldaDeFecha(EncodeDate(2026, 3, 1), jwLunes, c, r);
    EXPECT_EQ(QPoint(c, r), QPoint(6, 1));
    // Every cell and its date agree, for every start of the week.
    for (int inicio = 0; inicio < 7; ++inicio)
        for (int d = 1; d <= 31; ++d) {
            CeldaDeFecha(EncodeDate(2026, 3, d), TDayOfWeekJw(inicio), c, r);
            EXPECT_EQ(FechaDeCelda(marzo, TDayOfWeekJw(inicio), c, r), EncodeDate(2026, 3, d));
        }
    // The column is an offset from the start of the week, not a weekday: column 0 is Monday here,
    // while column 3 counted from Sunday is Wednesday.
    EXPECT_EQ(NombreDiaColumna(0, jwLunes, jwShortName), QStringLiteral("lun"));
    EXPECT_EQ(NombreDiaColumna(6, jwLunes, jwLongName), QStringLiteral("domingo"));
    EXPECT_EQ(NombreDiaColumna(3, jwDomingo, jwSingleLetter), QStringLiteral("m"));
}

TEST(ControlesCalendario, PartesDeLaFecha)
{
    const TDateTime enero31 = EncodeDate(2024, 1, 31);
    // Parts are numbered 1 year, 2 month, 3 day. A new month or year pulls the day back to the
    // last one that exists, so the 31st becomes 29 February in leap year 2024.
    EXPECT_EQ(CambiarParteFecha(enero31, 2, 2), EncodeDate(2024, 2, 29));
    EXPECT_EQ(CambiarParteFecha(EncodeDate(2024, 2, 29), 1, 2025), EncodeDate(2025, 2, 28));
    // A day the month lacks gives an empty result instead of being pulled back; months 13 and 0 do
    // the same.
    EXPECT_FALSE(CambiarParteFecha(EncodeDate(2026, 4, 10), 3, 31).has_value());
    EXPECT_FALSE(CambiarParteFecha(enero31, 2, 13).has_value());
    EXPECT_FALSE(CambiarParteFecha(enero31, 2, 0).has_value());
    EXPECT_EQ(CambiarParteFecha(EncodeDate(2026, 4, 10), 3, 30), EncodeDate(2026, 4, 30));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 2, 29), 12), EncodeDate(2025, 2, 28));
}

TEST(ControlesCalendario, Medidas)
{
    EXPECT_EQ(AltoEncabezado(true, 13, 1), 17);
    EXPECT_EQ(AltoEncabezado(false, 13, 1), -1);
    // Six 1 px lines separate the seven columns: (177 - 6) / 7 = 24, and the 3 px left over go to
    // the last column. Downwards, 125 less 17 of heading and 6 of lines is 102, exactly six rows
    // of 17.
    const TMedidasCalendario m = MedidasCalendario(177, 125, 17, 1);
    EXPECT_EQ(m.AnchoColumna, 24);
    EXPECT_EQ(m.AltoFila, 17);
    EXPECT_EQ(m.ExtraUltimaColumna, 3);
    EXPECT_EQ(m.ExtraUltimaFila, 0);
    // Whole cells: 7 columns and 6 date rows under the heading.
    EXPECT_EQ(TamanoIntegral(QSize(180, 130), QSize(2, 2), 17, 1), QSize(176, 127));
}

TEST(ControlesCalendarioPopup, NavegacionEnLosLimites)
{
    struct Caso {
        TDateTime Fecha;
        TBotonesNavegacion Botones;
    };
    // The flags run previous year, previous month, next month, next year. February 2017 can go
    // back a month but not a year, which would land in 2016, below the lower limit.
    const Caso casos[] = {
        {EncodeDate(2017, 1, 10), {false, false, true, true}}, {EncodeDate(2017, 2, 10), {false, true, true, true}},
        {EncodeDate(2018, 1, 10), {true, true, true, true}},   {EncodeDate(2030, 12, 1), {true, true, false, false}},
        {EncodeDate(2030, 11, 1), {true, true, true, false}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(BotonesNavegacion(c.Fecha, 2017, 2030), c.Botones) << DateToStr(c.Fecha).toStdString();
    const TDateTime enero = EncodeDate(2017, 1, 31);
    // A move past a limit returns the date it was given, so the caller gets a valid date even for
    // a disabled button.
    EXPECT_EQ(Navegar(enero, TNavegacion::MesAnterior, 2017, 2030), enero);
    EXPECT_EQ(Navegar(enero, TNavegacion::AnioAnterior, 2017, 2030), enero);
    EXPECT_EQ(Navegar(enero, TNavegacion::MesSiguiente, 2017, 2030), EncodeDate(2017, 2, 28));
    EXPECT_EQ(Navegar(EncodeDate(2018, 1, 5), TNavegacion::MesAnterior, 2017, 2030), EncodeDate(2017, 12, 5));
    EXPECT_EQ(Navegar(EncodeDate(2030, 12, 5), TNavegacion::MesSiguiente, 2017, 2030), EncodeDate(2030, 12, 5));
    EXPECT_EQ(Navegar(EncodeDate(2029, 2, 5), TNavegacion::AnioSiguiente, 2017, 2030), EncodeDate(2030, 2, 5));
}

TEST(ControlesCalendarioPopup, GrillaYUbicacion)
{
    for (int m = 1; m <= 12; ++m) {
        const QPoint p = PosMonthInGrid(m);
        EXPECT_EQ(MesDeGrilla(p.x(), p.y()), m);
    }
    EXPECT_EQ(PosMonthInGrid(8), QPoint(3, 1));
    EXPECT_EQ(NombreMesGrilla(8), QStringLiteral("Ago"));
    const QRect pantalla(0, 0, 1024, 768);
    // Under the control; against the right edge; above the control near the bottom.
    EXPECT_EQ(UbicacionDialogo(QRect(100, 100, 80, 21), true, false, true, pantalla), QRect(101, 121, 244, 250));
    // A width of 284 would pass the right edge, so x becomes 1024 - 284 = 740. In the next case
    // 721 + 162 passes the bottom, so y becomes 700 - 162 = 538.
    EXPECT_EQ(UbicacionDialogo(QRect(900, 100, 80, 21), true, true, false, pantalla), QRect(740, 121, 284, 162));
    EXPECT_EQ(UbicacionDialogo(QRect(100, 700, 80, 21), false, true, false, pantalla), QRect(101, 538, 116, 162));
    const TGeometriaReloj g = GeometriaReloj(88, 81);
    EXPECT_EQ(g.Centro, QPoint(44, 40));
    EXPECT_EQ(g.AnchoMarca, 6);
    EXPECT_EQ(g.Radio, 32);
    // The hour hand moves with the minutes on a 12-hour dial: 3.5 * 30 = 105. The minute hand
    // ignores the 10 seconds, which would otherwise put it at 181.
    const TAngulosReloj a = AngulosReloj(EncodeTime(15, 30, 10, 0));
    EXPECT_DOUBLE_EQ(a.Horas, 105);
    EXPECT_DOUBLE_EQ(a.Minutos, 180);
    EXPECT_DOUBLE_EQ(a.Segundos, 60);
}
