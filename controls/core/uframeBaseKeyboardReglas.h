#pragma once
// The touch keyboards' proportional widening, free of widgets.

// The design geometry of one key, recorded the first time the keyboard is widened.
struct TButtonData {
    int Left = 0;
    int Width = 0;
    int ContainerWidth = 0;
    double ProportionLeft = 0;
    double ProportionWidth = 0;
};
TButtonData DatosTecla(int aLeft, int aWidth, int aAnchoDiseno);

// The key's left and width on a keyboard aAncho wide: the design proportions, rounded down.
struct TPosicionTecla {
    int Left = 0;
    int Width = 0;
    bool operator==(const TPosicionTecla&) const = default;
};
TPosicionTecla PosicionTecla(const TButtonData& aDatos, int aAncho);

// The width a keyboard asks of its container: the proportion of the container's width, rounded.
int AnchoProporcional(double aProporcion, int aAnchoContenedor);
// The keyboard's width: the asked width, never below the design width.
int AnchoTeclado(int aAnchoDiseno, int aPedido);
