/*
 * Serves colours by row and finds rows by colour, all from one constant array. The two searches
 * scan the stored values from the first row on: one wants equality, the other the smallest numeric
 * difference. Row numbers are positions in the array, so moving an entry changes what a kept row
 * number means.
 */
#include "controls/core/CombosJWReglas.h"

namespace {

// The entries must stay as many as CantidadColores: with fewer, the rows left over would have a
// null name.
const TColorJw Tabla[CantidadColores] = {
    {"Negro", 0x000000},
    {"Rojo Oscuro", 0x000080},
    {"Rojo", 0x0000FF},
    {"Fucsia", 0xFF00FF},
    {"Rosa Claro", 0xCC99FF},
    {"Marrón", 0x003399},
    {"Anaranjado", 0x0066FF},
    {"Anaranjado Claro", 0x0099FF},
    {"Oro", 0x00CCFF},
    {"Canela", 0x99CCFF},
    {"Verde Oliva", 0x003333},
    {"Amarillo Oscuro", 0x008080},
    {"Verde Lima", 0x00CC99},
    {"Amarillo", 0x00FFFF},
    {"Amarillo Claro", 0x99FFFF},
    {"Verde Oscuro", 0x003300},
    {"Verde", 0x008000},
    {"Verde Mar", 0x669933},
    {"Verde Vivo", 0x00FF00},
    {"Verde Claro", 0xCCFFCC},
    {"Verde Azulado Oscuro", 0x663300},
    {"Verde Azulado", 0x808000},
    {"Agua Marina", 0xCCCC33},
    {"Turquesa", 0xFFFF00},
    {"Turquesa Claro", 0xFFFFCC},
    {"Azul Oscuro", 0x800000},
    {"Azul", 0xFF0000},
    {"Azul Claro", 0xFF6633},
    {"Azul Cielo", 0xFFCC00},
    {"Azul Pálido", 0xFFCC99},
    {"Añil", 0x993333},
    {"Azul Grisáceo", 0x996666},
    {"Violeta", 0x800080},
    {"Ciruela", 0x663399},
    {"Lavanda", 0xFF99CC},
    {"Gris - 80%", 0x333333},
    {"Gris - 50%", 0x808080},
    {"Gris - 40%", 0x969696},
    {"Gris - 25%", 0xC0C0C0},
    {"Blanco", 0xFFFFFF},
    {"Salmon 80 Pastel", 0xADACD6},
    {"Salmon 60 Pastel", 0xCBB3DB},
    {"Gris Pastel", 0xD4D3D5},
    {"Plateado Pastel", 0xE7CFD1},
    {"Azul Pastel", 0xC38A8B},
    {"Azul Metal Pastel", 0xC5A784},
    {"Celeste 50 Pastel", 0xDAD5C0},
    {"Celeste Pastel", 0xF0DED7},
    {"Verde azulado 80 Pastel", 0xA39C71},
    {"Verde azulado 50 Pastel", 0xBABC92},
    {"Verde azulado 20 Pastel", 0xBBCC99},
    {"Verde guerra Pastel", 0x768F6D},
    {"Verde lima 80 Pastel", 0xA1D1B4},
    {"Verde lima 40 Pastel", 0xA0BFA4},
    {"Verde lima 20 Pastel", 0xA7D5C8},
    {"Verde agua Pastel", 0xD6F1E8},
    {"Amarillo 50 Pastel", 0xA9EAE8},
    {"Amarillo 20 Pastel", 0xD3F7F7},
    {"Mostaza 60 Pastel", 0x9AD5DE},
    {"Mostaza 30 Pastel", 0xC0DCDD},
    {"Marrón Pastel", 0xB6D0DC},
    {"Chocolate Pastel", 0xA4A7C3},
    {"Chocolate 80 Pastel", 0x9DB5D3},
    {"Chocolate 20 Pastel", 0xC8E7F6},
    {"Piel Pastel", 0xC2CDEB},
    {"Rosa 80 Pastel", 0xB4B5EF},
    {"Rosa 20 Pastel", 0xEEE1F9},
    {"Ninguno", clNone},
};

}  // namespace

// Clamps the row: -5 gives row 0 and 100 gives row 67. A -1 from FilaDeColor must therefore be
// tested first, or it reads as "Negro".
const TColorJw& ColorDeTabla(int aFila) { return Tabla[qBound(0, aFila, CantidadColores - 1)]; }

QString NombreColor(int aFila) { return QString::fromUtf8(ColorDeTabla(aFila).Nombre); }

// Measures whole numbers, not channels, so the high byte (blue) weighs most: 0x000100 (256) lies 1
// away from "Rojo" (255) and 256 away from "Negro", and snaps to "Rojo".
int FilaColorCercano(qint64 aValor)
{
    int mejor = 0;
    for (int i = 1; i < CantidadColores; ++i)
        if (qAbs(Tabla[i].Valor - aValor) < qAbs(Tabla[mejor].Valor - aValor))
            mejor = i;
    return mejor;
}

int FilaDeColor(qint64 aValor)
{
    for (int i = 0; i < CantidadColores; ++i)
        if (Tabla[i].Valor == aValor)
            return i;
    return -1;
}
