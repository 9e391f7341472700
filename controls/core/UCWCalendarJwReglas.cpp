/*
 * Converts between dates and grid cells and divides the client area among the cells. AdelantoMes
 * is the base of both conversions, so FechaDeCelda and CeldaDeFecha stay inverse to each other
 * only while they share it. AltoEncabezado supplies the heading height that the two size functions
 * take.
 */
#include "controls/core/UCWCalendarJwReglas.h"

int AdelantoMes(TDateTime aFecha, TDayOfWeekJw aInicio)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(aFecha, y, m, d);
    const TDateTime primero = EncodeDate(y, m, 1);
    // DayOfWeek counts from 1 and the start day from 0; the + 6 joins both scales. A first day of
    // 4 with start 1 gives 9 % 7 = 2 leading cells.
    return ((DayOfWeek(primero) - int(aInicio) + 6) % 7 + 7) % 7;
}

TDateTime FechaDeCelda(TDateTime aFecha, TDayOfWeekJw aInicio, int aCol, int aRow)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(aFecha, y, m, d);
    return EncodeDate(y, m, 1) + aCol + (aRow - 1) * 7 - AdelantoMes(aFecha, aInicio);
}

void CeldaDeFecha(TDateTime aFecha, TDayOfWeekJw aInicio, int& aCol, int& aRow)
{
    // The 6 is a heading row of 7 cells less 1, as days count from 1: with 2 leading cells, day 1
    // gives 9, which is column 2, row 1.
    const int indice = AdelantoMes(aFecha, aInicio) + DayOf(aFecha) + 6;
    aCol = indice % 7;
    aRow = indice / 7;
}

QString NombreDiaColumna(int aCol, TDayOfWeekJw aInicio, TDayStyleJw aEstilo, const TFormatSettings& fs)
{
    const int dia = (int(aInicio) + aCol) % 7;
    switch (aEstilo) {
    case jwLongName:
        return fs.LongDayNames.value(dia);
    case jwSingleLetter:
        return fs.ShortDayNames.value(dia).left(1);
    case jwShortName:
        break;
    }
    return fs.ShortDayNames.value(dia);
}

std::optional<TDateTime> CambiarParteFecha(TDateTime aFecha, int aParte, int aValor)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(aFecha, y, m, d);
    switch (aParte) {
    case 1:
        y = aValor;
        break;
    case 2:
        if (aValor < 1 || aValor > 12)
            return std::nullopt;
        m = aValor;
        break;
    case 3:
        if (aValor < 1 || aValor > DaysInAMonth(y, m))
            return std::nullopt;
        d = aValor;
        break;
    default:
        return std::nullopt;
    }
    TDateTime r = 0;
    // The clamp lets a month or year change keep a late day: 31 January set to month 4 becomes 30
    // April. A year that cannot be encoded gives nothing.
    if (!TryEncodeDate(y, m, qMin(d, DaysInAMonth(y, m)), r))
        return std::nullopt;
    return r;
}

int AltoEncabezado(bool aConEncabezado, int aAltoFuenteEncabezado, int aLineas)
{
    // Rounded 130 % of the font height: 13 gives 17. Without a heading, -aLineas cancels one of
    // the six lines MedidasCalendario subtracts, since six rows have five lines between them.
    return aConEncabezado ? (aAltoFuenteEncabezado * 130 + 50) / 100 : -aLineas;
}

TMedidasCalendario MedidasCalendario(int aAncho, int aAlto, int aAltoEncabezado, int aLineas)
{
    TMedidasCalendario r;
    r.AltoEncabezado = aAltoEncabezado;
    r.AltoFila = qMax(0, (aAlto - aAltoEncabezado - 6 * aLineas) / 6);
    r.AnchoColumna = qMax(0, (aAncho - 6 * aLineas) / 7);
    // Same remainder as (aAncho - 6 x aLineas) % 7: width 200 with lines gives columns of 27 and 5
    // left over, and 7 x 27 + 6 + 5 = 200.
    r.ExtraUltimaColumna = qMax(0, (aLineas + aAncho) % 7);
    r.ExtraUltimaFila = qMax(0, (aAlto - aAltoEncabezado) % 6);
    return r;
}

QSize TamanoIntegral(QSize aTamano, QSize aMarco, int aAltoEncabezado, int aLineas)
{
    // Seven columns have six lines, so one line is added before the division and taken off after
    // it. Frame 4, width 204 and lines of 1 give 4 + 196 - 1 = 199.
    const int ancho = aMarco.width() + ((aLineas + aTamano.width() - aMarco.width()) / 7) * 7 - aLineas;
    const int alto =
        aMarco.height() + ((aTamano.height() - aMarco.height() - aAltoEncabezado) / 6) * 6 + aAltoEncabezado;
    return {ancho, alto};
}
