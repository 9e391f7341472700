#pragma once
// The function bar's layout and slide, free of widgets.

#include <vector>

struct TBotonFila {
    bool Derecha = false;  // in the right group
    bool Visible = true;
};

struct TDisposicionFila {
    bool Flechas = false;        // the arrows are shown
    int AnchoTira = 0;           // of the strip that carries the buttons
    int AnchoBoton = 0;          // of every button
    std::vector<int> Izquierda;  // each button's left on the strip, in adding order (hidden ones keep -1)
};

// Lays out the row: aAnchoPanel is the panel's width, aAnchoContenedor the window between the arrows (with the
// arrows shown or not, as the caller last had them: aAnchoContenedorSinFlechas and aAnchoContenedorConFlechas).
// Buttons are spaced 10 pixels apart; the left group from the strip's left edge in adding order, the right group
// flush with its right edge. Stretched buttons are placed by their stretched width.
TDisposicionFila DisponerFila(const std::vector<TBotonFila>& aBotones, int aAnchoBoton, bool aEstirar,
                              bool aOcultarFlechas, int aAnchoPanel, int aAnchoContenedorSinFlechas,
                              int aAnchoContenedorConFlechas);

// One tick of the slide: the speed grows by one pixel towards the held arrow (the strip moves left while "»" is
// held); the new left is kept between (container width - strip width) and 0. aParar: a bound was reached.
struct TPasoDeslizamiento {
    int Incremento = 0;
    int Izquierda = 0;
    bool Parar = false;
};
TPasoDeslizamiento PasoDeslizamiento(int aIncremento, int aIzquierda, bool aHaciaIzquierda, int aAnchoContenedor,
                                     int aAnchoTira);
