#pragma once
// The colour combo's table: 68 named colours in a fixed order, each a stored colour value 0xBBGGRR (the last,
// "Ninguno", the no-colour value), and the snapping of any value to the nearest row.

#include <QString>
#include <QtGlobal>

struct TColorJw {
    const char* Nombre;  // UTF-8
    qint64 Valor;        // 0xBBGGRR
};

inline constexpr int CantidadColores = 68;
inline constexpr qint64 clNone = 0x1FFFFFFF;

const TColorJw& ColorDeTabla(int aFila);
QString NombreColor(int aFila);
// The row whose value is nearest (smallest absolute difference; the lower row wins ties).
int FilaColorCercano(qint64 aValor);
// The row that holds exactly the value, or -1.
int FilaDeColor(qint64 aValor);
