#include "controls/core/uAlphaNumericScrollbarReglas.h"

#include <algorithm>

int EscalaVertical(int v, int aAltoPantalla) { return v * aAltoPantalla / 768; }

int EscalaHorizontal(int h, int aAnchoPantalla) { return h * aAnchoPantalla / 1024; }

TMedidasLetras MedidasLetras(int aAnchoPantalla, int aAltoPantalla)
{
    TMedidasLetras m;
    m.Separacion = EscalaVertical(20, aAltoPantalla);
    m.FuenteResaltada = EscalaVertical(32, aAltoPantalla);
    m.FuenteNormal = EscalaVertical(24, aAltoPantalla);
    m.Ancho = EscalaHorizontal(70, aAnchoPantalla);
    m.MargenSuperior = EscalaVertical(10, aAltoPantalla);
    return m;
}

QChar LetraEn(int y, int aSeparacion)
{
    const int n = aSeparacion > 0 ? y / aSeparacion : 0;
    return QChar(char16_t(u'A' + std::clamp(n, 0, 25)));
}
