/*
 * Plain functions that keep no state work out the calendar popup's moves, positions and angles.
 * Navegar makes a move and BotonesNavegacion tells beforehand whether it is possible. For dates
 * inside the year limits the two agree, so a changed limit in one needs the same change in the
 * other.
 */
#include "controls/core/UCWCalenPopJwReglas.h"

TDateTime Navegar(TDateTime aFecha, TNavegacion aMovimiento, int aFirstYear, int aLastYear)
{
    const int y = YearOf(aFecha), m = MonthOf(aFecha);
    switch (aMovimiento) {
    case TNavegacion::AnioAnterior:
        return y <= aFirstYear ? aFecha : IncMonth(aFecha, -12);
    // Stepping by months lets the day clamp: 29 February 2024 goes back to 28 February 2023.
    case TNavegacion::AnioSiguiente:
        return y >= aLastYear ? aFecha : IncMonth(aFecha, 12);
    case TNavegacion::MesAnterior:
        return y < aFirstYear || (y == aFirstYear && m == 1) ? aFecha : IncMonth(aFecha, -1);
    case TNavegacion::MesSiguiente:
        return y > aLastYear || (y == aLastYear && m == 12) ? aFecha : IncMonth(aFecha, 1);
    }
    return aFecha;
}

TBotonesNavegacion BotonesNavegacion(TDateTime aFecha, int aFirstYear, int aLastYear)
{
    const int y = YearOf(aFecha), m = MonthOf(aFecha);
    TBotonesNavegacion b;
    b.AnioAnterior = y > aFirstYear;
    b.MesAnterior = !(y <= aFirstYear && m == 1);
    b.AnioSiguiente = y < aLastYear;
    b.MesSiguiente = !(y >= aLastYear && m == 12);
    return b;
}

QString NombreMesGrilla(int aMes)
{
    static const char* const nombres[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                          "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    return aMes >= 1 && aMes <= 12 ? QString::fromLatin1(nombres[aMes - 1]) : QString();
}

// Inverse of MesDeGrilla for 1..12: month 6 gives column 1, row 1, and 1 x 4 + 1 + 1 is 6 again.
QPoint PosMonthInGrid(int M) { return {(M - 1) % 4, (M - 1) / 4}; }

int MesDeGrilla(int aCol, int aRow) { return aRow * 4 + aCol + 1; }

QRect UbicacionDialogo(const QRect& aR, bool aCalendario, bool aReloj, bool aGrande, const QRect& aAreaTrabajo)
{
    const int alto = aGrande ? 250 : 162;
    int ancho = aCalendario ? (aGrande ? 244 : 175) : 0;
    if (aReloj)
        ancho += aGrande ? 140 : 109;
    if (aReloj && !aCalendario)
        ancho += 7;
    int izquierda = aR.left() + 1, arriba = aR.bottom() + 1;
    // QRect::right() is the last pixel inside, hence the + 1: with right() at 1919, a dialog 175
    // wide at 1800 moves to 1745.
    if (izquierda + ancho > aAreaTrabajo.right() + 1)
        izquierda = aAreaTrabajo.right() + 1 - ancho;
    if (arriba + alto > aAreaTrabajo.bottom() + 1)
        arriba = aR.top() - alto;
    return {izquierda, arriba, ancho, alto};
}

TGeometriaReloj GeometriaReloj(int aAncho, int aAlto)
{
    TGeometriaReloj g;
    g.Centro = QPoint(aAncho / 2, aAlto / 2);
    g.Radio = qMin(aAncho / 2, aAlto / 2);
    // Taken from the full radius, before the hands are shortened: a 120 x 120 box gives radius 60,
    // marks of 7 and hands of 51.
    g.AnchoMarca = g.Radio < 48 ? 6 : g.Radio / 8;
    g.Radio -= g.AnchoMarca + 2;
    return g;
}

TAngulosReloj AngulosReloj(TDateTime aHora)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(aHora, h, n, s, ms);
    // The hour hand moves on with the minutes: 15:30 gives 3 x 30 + 15 = 105 degrees.
    return {s * 6.0, n * 6.0, (h % 12) * 30.0 + n * 0.5};
}
