#pragma once
// The wizard's rules without widgets: the button bar's layout and the list of steps.

#include <QList>
#include <QRect>
#include <QString>

// One control of the button bar, in the order it is placed (from the right end towards the left).
struct TControlBarra {
    int Id = 0;
    int Tag = 0;  // the gap left of the control; 4 marks the help button, which goes to the left edge
    int Ancho = 0;
    bool Visible = true;
};

// The places of the bar's visible controls (in the order given; hidden ones get an empty rectangle). The free area
// is the client area less 13 at the top, 8 at the right and 12 at the bottom; each control takes the area's full
// height at its right end, and the area then ends Tag pixels left of it, except the help button, which goes 8 from
// the left edge and does not reduce the area.
QList<QRect> DisposicionBarra(const QList<TControlBarra>& aControles, const QRect& aCliente);

// The text of step aPaso (from 1) of aTotal: "Comienzo", "Paso n", "Finalizar" for the last.
QString TextoPaso(int aPaso, int aTotal);
// The top of step aPaso's row in the list of steps, for a font of that height.
int AlturaPaso(int aPaso, int aAltoFuente);
