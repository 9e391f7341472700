/*
 * Splits a colour gradient into solid bands that a panel can paint one by one. The widest channel
 * difference sets how many bands there are; the other channels move in proportion.
 */
#include "controls/core/uGradientPanelReglas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int FranjaGradiente(int Largo, int Percent)
{
    if (Percent == 100)
        return 0;
    // The division truncates, so 50 pixels at 1 % would give 0; the floor keeps one pixel.
    return std::max(1, Largo * Percent / 100);
}

std::vector<TBanda> BandasGradiente(int Largo, TRGB Color1, TRGB Color2)
{
    std::vector<TBanda> bandas;
    if (Color1 == Color2 || Largo <= 0)
        return bandas;
    const int dR = (Color2.R - Color1.R) * 100, dG = (Color2.G - Color1.G) * 100, dB = (Color2.B - Color1.B) * 100;
    const int pasos = std::max({std::abs(dR), std::abs(dG), std::abs(dB)});
    // Length 10 and a widest difference of 3 give ceil(3.33) = 4, so bands of 4, 4 and 2 pixels.
    const int tamano = pasos < Largo * 100 ? int(std::ceil(Largo / (pasos / 100.0))) : 1;
    const int n = Largo / tamano;
    // The differences are scaled by 100, the start is Color1's own channel: band 0 is Color1, band n Color2.
    auto canal = [n](int inicio, int diferencia, int h) {
        return ((inicio + (diferencia / n) * h / 100) % 256 + 256) % 256;
    };
    for (int h = 0; h <= n; ++h) {
        const int largo = h < n ? tamano : Largo - n * tamano;
        if (largo <= 0)
            break;
        bandas.push_back({h * tamano, largo, {canal(Color1.R, dR, h), canal(Color1.G, dG, h), canal(Color1.B, dB, h)}});
    }
    return bandas;
}
