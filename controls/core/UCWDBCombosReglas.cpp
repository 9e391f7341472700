/*
 * Turns a key into search text, finds the row for that text in a numeric list and places the
 * drop-down list. The functions share no state; the search text passes from one to the next
 * through the caller.
 */
#include "controls/core/UCWDBCombosReglas.h"

#include <QPoint>
#include <QSize>

QString TextoBusquedaLookup(const QString& aTexto, int SelStart, int SelLength, QChar aTecla, bool& aVaciar)
{
    aVaciar = false;
    const ushort k = aTecla.unicode();
    // The last character goes wherever the caret is; qMax covers an empty text.
    if (k == 8)
        return aTexto.left(qMax(0, int(aTexto.size()) - 1));
    if (k == 22 || k == 13)
        return aTexto;
    if (k == 27) {
        aVaciar = true;
        return QString();
    }
    if (k >= 32 && k <= 255) {
        QString texto = aTexto;
        if (SelLength > 0)
            texto.remove(qBound(0, SelStart, int(texto.size())), SelLength);
        // A text of 31 characters still grows to 32; the next character gives an empty search.
        return texto.size() < 32 ? texto + aTecla : QString();
    }
    return QString();
}

std::optional<int> BusquedaNumericaLookup(const QList<qint64>& aValores, const QString& aBusqueda)
{
    QString s = aBusqueda;
    const int pasadas = int(aBusqueda.size());
    // One pass per length, from the full text down to one character, so an empty search makes no
    // pass. Over 120, 45, 451 the search "459" fails, is cut to "45" and returns row 1.
    for (int pasada = 0; pasada < pasadas && !s.isEmpty(); ++pasada) {
        for (int i = 0; i < aValores.size(); ++i)
            if (QString::number(aValores[i]).left(s.size()).compare(s, Qt::CaseInsensitive) == 0)
                return i;
        if (s.size() >= 2)
            s.chop(1);
    }
    return std::nullopt;
}

QPoint UbicacionListaLookup(const QRect& aControl, const QSize& aLista, TDropdownPosition aPosicion,
                            TDropDownAlign aAlineacion, const QRect& aUsable, const QRect& aAreaTrabajo)
{
    const QPoint p = aControl.topLeft();
    int y = p.y() + aControl.height();
    // The vertical test uses aUsable, while the horizontal one below uses aAreaTrabajo.
    if (aPosicion == dpUp || y + aLista.height() > aUsable.bottom() + 1)
        y = p.y() - aLista.height();
    int x = p.x();
    // A list of 200 under a control of 120 moves 80 left for daRight and 40 for daCenter.
    if (aAlineacion == daRight)
        x -= aLista.width() - aControl.width();
    else if (aAlineacion == daCenter)
        x -= (aLista.width() - aControl.width()) / 2;
    if (aAreaTrabajo.left() == 0) {
        if (x + aLista.width() > aAreaTrabajo.right() + 1)
            x = qMax(0, aAreaTrabajo.right() + 1 - aLista.width() - 1);
    } else if (x < aAreaTrabajo.left()) {
        x = aAreaTrabajo.left() + 1;
    }
    return {x, y};
}
