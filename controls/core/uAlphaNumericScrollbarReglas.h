#pragma once
// The letter bar's measures and the letter under the finger, free of widgets.

#include <QChar>

// The measures scaled to the screen: vertical v * height / 768, horizontal h * width / 1024.
struct TMedidasLetras {
    int Separacion = 0;       // between two letters (vertical 20)
    int FuenteResaltada = 0;  // the chosen letter's height (vertical 32)
    int FuenteNormal = 0;     // the other letters' height (vertical 24)
    int Ancho = 0;            // of the bar (horizontal 70)
    int MargenSuperior = 0;   // above the first letter (vertical 10)
};
int EscalaVertical(int v, int aAltoPantalla);
int EscalaHorizontal(int h, int aAnchoPantalla);
TMedidasLetras MedidasLetras(int aAnchoPantalla, int aAltoPantalla);

// The letter at a height of the bar: "A" for the first Separacion pixels, then one letter per Separacion; below
// "Z" it stays "Z" (and above the bar, "A").
QChar LetraEn(int y, int aSeparacion);
