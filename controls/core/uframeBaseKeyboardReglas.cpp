#include "controls/core/uframeBaseKeyboardReglas.h"

#include <QtGlobal>

#include <algorithm>

TButtonData DatosTecla(int aLeft, int aWidth, int aAnchoDiseno)
{
    TButtonData d;
    d.Left = aLeft;
    d.Width = aWidth;
    d.ContainerWidth = aAnchoDiseno;
    if (aAnchoDiseno != 0) {
        d.ProportionLeft = double(aLeft) / aAnchoDiseno;
        d.ProportionWidth = double(aWidth) / aAnchoDiseno;
    }
    return d;
}

TPosicionTecla PosicionTecla(const TButtonData& aDatos, int aAncho)
{
    // Whole-number arithmetic gives the floor of the proportion exactly (the design width gives the design places).
    if (aDatos.ContainerWidth <= 0)
        return {};
    const qint64 w = aAncho;
    return {int(w * aDatos.Left / aDatos.ContainerWidth), int(w * aDatos.Width / aDatos.ContainerWidth)};
}

int AnchoProporcional(double aProporcion, int aAnchoContenedor) { return qRound(aProporcion * aAnchoContenedor); }

int AnchoTeclado(int aAnchoDiseno, int aPedido) { return std::max(aAnchoDiseno, aPedido); }
