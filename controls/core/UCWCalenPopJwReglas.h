#pragma once
// The calendar popup's rules (TCalendarPopupJw, TfrmDateTimeDlg), free of widgets: the moves of the navigation
// buttons within FirstYear..LastYear and which of them are enabled, the month grid (4 columns x 3 rows), the
// dialog's place against the edit control and the screen, and the clock's geometry.

#include "platform/rtl/DateTime.h"

#include <QPoint>
#include <QRect>
#include <QString>

enum class TNavegacion { AnioAnterior, MesAnterior, MesSiguiente, AnioSiguiente };

// The date after a navigation button, the day clamped to the month; the same date when the move would leave
// FirstYear..LastYear.
TDateTime Navegar(TDateTime aFecha, TNavegacion aMovimiento, int aFirstYear, int aLastYear);

struct TBotonesNavegacion {
    bool AnioAnterior = true;
    bool MesAnterior = true;
    bool MesSiguiente = true;
    bool AnioSiguiente = true;
    bool operator==(const TBotonesNavegacion&) const = default;
};
// Which buttons may move from the month of aFecha: no year back in FirstYear and no month back in its January; the
// mirror image at LastYear and its December.
TBotonesNavegacion BotonesNavegacion(TDateTime aFecha, int aFirstYear, int aLastYear);

// The month grid: "Ene".."Dic", month = row x 4 + column + 1.
QString NombreMesGrilla(int aMes);
QPoint PosMonthInGrid(int M);  // x the column, y the row
int MesDeGrilla(int aCol, int aRow);

// The dialog's rectangle: 162 (250 large) high; 175 (244) wide with the calendar plus 109 (140) with the clock,
// 7 more for a clock alone; under the control's rectangle aR, moved left to fit the work area's right edge and
// above the control when it would pass the bottom.
QRect UbicacionDialogo(const QRect& aR, bool aCalendario, bool aReloj, bool aGrande, const QRect& aAreaTrabajo);

// The clock face in a paint box of aAncho x aAlto: the centre, the radius of the hands and the width of the marks.
struct TGeometriaReloj {
    QPoint Centro;
    int Radio = 0;
    int AnchoMarca = 0;
};
TGeometriaReloj GeometriaReloj(int aAncho, int aAlto);
// The angles of the hands in degrees clockwise from twelve o'clock.
struct TAngulosReloj {
    double Segundos = 0;
    double Minutos = 0;
    double Horas = 0;
};
TAngulosReloj AngulosReloj(TDateTime aHora);
