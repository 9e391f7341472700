#pragma once
// The touch screens' palette. Colours are written as the system stores them, $BBGGRR (blue in the high byte), and
// turned into QColor by ColorTactil.

#include <QColor>

constexpr unsigned clTactilFondo = 0x4B4B4B;      // list background
constexpr unsigned clTactilSeleccion = 0x5296FE;  // checked record, focus frames
constexpr unsigned clTactilBorde = 0x666666;      // card border
constexpr unsigned clTactilContenido = 0x333333;  // card content
constexpr unsigned clTactilGris = 0x808080;       // clGray: a function button that keeps its look
constexpr unsigned clTactilGrisBoton = 0x757575;  // ... and the colour it gets

inline QColor ColorTactil(unsigned aColor)
{
    return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF));
}

// The touch screens' font: "Segoe UI" where it exists, the system's sans-serif otherwise.
inline constexpr const char* FuenteTactil = "Segoe UI";
