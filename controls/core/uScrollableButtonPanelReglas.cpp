/*
 * Works out where the buttons of a scrolling row go and how far the row slides on each tick.
 * DisponerFila first decides on the arrows, since that choice selects the container width behind
 * the strip's width and the button positions. PasoDeslizamiento keeps no state: the caller passes
 * back the increment and left it received.
 */
#include "controls/core/uScrollableButtonPanelReglas.h"

#include <algorithm>

TDisposicionFila DisponerFila(const std::vector<TBotonFila>& aBotones, int aAnchoBoton, bool aEstirar,
                              bool aOcultarFlechas, int aAnchoPanel, int aAnchoContenedorSinFlechas,
                              int aAnchoContenedorConFlechas)
{
    TDisposicionFila d;
    const int n = int(std::count_if(aBotones.begin(), aBotones.end(), [](const TBotonFila& b) { return b.Visible; }));
    const int total = n * (aAnchoBoton + 10);
    d.Flechas = !(aOcultarFlechas && total < aAnchoPanel);
    const int contenedor = d.Flechas ? aAnchoContenedorConFlechas : aAnchoContenedorSinFlechas;
    d.AnchoTira = std::max(contenedor, total);
    d.AnchoBoton = aAnchoBoton;
    if (aEstirar && total < d.AnchoTira && n > 0)
        d.AnchoBoton = (d.AnchoTira - n) / n;
    d.Izquierda.assign(aBotones.size(), -1);
    int a = 0;
    // The counter advances only for placed buttons, so hidden ones leave no gap.
    for (size_t i = 0; i < aBotones.size(); ++i)
        if (!aBotones[i].Derecha && aBotones[i].Visible)
            d.Izquierda[i] = (a++) * (d.AnchoBoton + 10);
    int b = 0;
    // Walks backwards so the last button added sits at the right edge: strip 300 and width 50 give
    // 250, then 190.
    for (size_t i = aBotones.size(); i-- > 0;)
        if (aBotones[i].Derecha && aBotones[i].Visible)
            d.Izquierda[i] = d.AnchoTira - (++b) * (d.AnchoBoton + 10) + 10;
    return d;
}

TPasoDeslizamiento PasoDeslizamiento(int aIncremento, int aIzquierda, bool aHaciaIzquierda, int aAnchoContenedor,
                                     int aAnchoTira)
{
    TPasoDeslizamiento p;
    p.Incremento = aIncremento + (aHaciaIzquierda ? -1 : 1);
    // A strip narrower than its container gives 0, which keeps the lower bound of std::clamp from
    // exceeding the upper.
    const int minimo = std::min(0, aAnchoContenedor - aAnchoTira);
    p.Izquierda = std::clamp(aIzquierda + p.Incremento, minimo, 0);
    p.Parar = p.Izquierda == minimo || p.Izquierda == 0;
    return p;
}
