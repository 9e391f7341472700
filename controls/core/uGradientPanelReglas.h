#pragma once
// The gradient panel's bands (TGradientPanel), free of widgets.

#include <vector>

struct TRGB {
    int R = 0;
    int G = 0;
    int B = 0;
    bool operator==(const TRGB&) const = default;
};

struct TBanda {
    int Desde = 0;  // offset along the gradient
    int Largo = 0;  // pixels along the gradient
    TRGB Color;
    bool operator==(const TBanda&) const = default;
};

// The leading strip left in the panel's own colour: none at 100 %, otherwise Largo * Percent / 100 pixels and at
// least one.
int FranjaGradiente(int Largo, int Percent);

// The bands that cover a gradient Largo pixels long from Color1 to Color2 (nothing when the colours are equal or
// the length is not positive). Band h of n gets, per channel, Color1's channel + ((difference * 100 / n) * h) / 100,
// so band 0 is Color1 and band n is Color2.
std::vector<TBanda> BandasGradiente(int Largo, TRGB Color1, TRGB Color2);
