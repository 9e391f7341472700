#include "controls/core/uWizardReglas.h"

#include <cstdlib>

QList<QRect> DisposicionBarra(const QList<TControlBarra>& aControles, const QRect& aCliente)
{
    QList<QRect> r;
    const int arriba = aCliente.top() + 13;
    const int alto = aCliente.height() - 13 - 12;
    int derecha = aCliente.left() + aCliente.width() - 8;
    for (const TControlBarra& c : aControles) {
        if (!c.Visible) {
            r << QRect();
            continue;
        }
        if (c.Tag == 4) {
            r << QRect(aCliente.left() + 8, arriba, c.Ancho, alto);
            continue;
        }
        r << QRect(derecha - c.Ancho, arriba, c.Ancho, alto);
        derecha -= c.Ancho + c.Tag;
    }
    return r;
}

QString TextoPaso(int aPaso, int aTotal)
{
    if (aPaso == 1)
        return QStringLiteral("Comienzo");
    if (aPaso == aTotal)
        return QStringLiteral("Finalizar");
    return QStringLiteral("Paso %1").arg(aPaso);
}

int AlturaPaso(int aPaso, int aAltoFuente) { return std::abs(aAltoFuente) * (aPaso - 1) + 15 * aPaso + 5; }
