#pragma once
// The month calendar's rules (TCalendarJw), free of widgets: which date each cell holds, the day names of the
// heading, the Year/Month/Day setters and the cell sizes.
//
// The grid has seven columns (the week starting on StartOfWeek) and seven rows: the heading row 0 and six rows of
// dates that always cover the month, the cells before and after it holding dates of the neighbouring months.

#include "controls/core/UGeneral.h"
#include "platform/rtl/DateTime.h"

#include <QSize>
#include <QString>
#include <optional>

enum TDayStyleJw { jwSingleLetter, jwShortName, jwLongName };

// Cells before day 1 in the first date row.
int AdelantoMes(TDateTime aFecha, TDayOfWeekJw aInicio);
// The date of cell (col, row), row >= 1, of aFecha's month.
TDateTime FechaDeCelda(TDateTime aFecha, TDayOfWeekJw aInicio, int aCol, int aRow);
// The cell of aFecha in its own month.
void CeldaDeFecha(TDateTime aFecha, TDayOfWeekJw aInicio, int& aCol, int& aRow);
// The heading of column aCol: the day name of (StartOfWeek + col) mod 7 in the style.
QString NombreDiaColumna(int aCol, TDayOfWeekJw aInicio, TDayStyleJw aEstilo,
                         const TFormatSettings& fs = FormatSettings());

// The Year (1), Month (2) and Day (3) setters: any year is taken; a month outside 1..12 and a day outside the
// current month's days are ignored (nothing); the day is clamped to the resulting month.
std::optional<TDateTime> CambiarParteFecha(TDateTime aFecha, int aParte, int aValor);

// The cell sizes for a client area of aAncho x aAlto (the window's frame already taken off): the heading row
// height, the height of each date row and the width of each column; the last column and the last row take what the
// division leaves.
struct TMedidasCalendario {
    int AltoEncabezado = 0;
    int AltoFila = 0;
    int AnchoColumna = 0;
    int ExtraUltimaColumna = 0;
    int ExtraUltimaFila = 0;
};
// aAltoFuenteEncabezado is the heading font's pixel height; aLineas 1 with grid lines, else 0.
int AltoEncabezado(bool aConEncabezado, int aAltoFuenteEncabezado, int aLineas);
TMedidasCalendario MedidasCalendario(int aAncho, int aAlto, int aAltoEncabezado, int aLineas);
// With jwoIntegralSize: the window size snapped to whole cells, aMarco being the frame (window less client).
QSize TamanoIntegral(QSize aTamano, QSize aMarco, int aAltoEncabezado, int aLineas);
