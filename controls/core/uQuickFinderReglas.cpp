/*
 * Finds searched text in grid cells, derives field names and titles from display entries, and
 * computes the rectangle of the results panel. Matching goes through TextoComparable on both
 * sides, and Coincidencias repeats PosicionCoincidencia over what is left of the cell to collect
 * the ranges.
 */
#include "controls/core/uQuickFinderReglas.h"

#include <algorithm>

QString TextoComparable(const QString& aTexto)
{
    // The two strings run in parallel: the character at index i is replaced by the one at the same
    // index in planas.
    static const QString acentos = QStringLiteral("áéíóúüÁÉÍÓÚÜ");
    static const QString planas = QStringLiteral("aeiouuAEIOUU");
    QString s = aTexto;
    for (QChar& c : s) {
        const qsizetype i = acentos.indexOf(c);
        if (i >= 0)
            c = planas.at(i);
        // Runs after the accent step so that "Á" becomes "A" and then "a". Each character is
        // replaced by exactly one, so positions found in the result are valid in the original
        // text.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return s;
}

int PosicionCoincidencia(const QString& aBuscado, const QString& aCelda)
{
    if (aBuscado.isEmpty())
        return 0;
    return int(TextoComparable(aCelda).indexOf(TextoComparable(aBuscado), 0, Qt::CaseSensitive)) + 1;
}

QList<QPair<int, int>> Coincidencias(const QString& aBuscado, const QString& aCelda)
{
    QList<QPair<int, int>> r;
    const int n = int(aBuscado.size());
    if (n == 0)
        return r;
    int desde = 0;
    QString resto = aCelda;
    for (int p = PosicionCoincidencia(aBuscado, resto); p > 0; p = PosicionCoincidencia(aBuscado, resto)) {
        r.append({desde + p - 1, n});
        // Cuts the cell after the match, and desde keeps the offset of the cut. "an" in "Banana"
        // gives (1, 2), leaves "ana" with desde 3, then gives (3, 2).
        resto.remove(0, p + n - 1);
        desde += p + n - 1;
    }
    return r;
}

QString CampoDeEntrada(const QString& aEntrada)
{
    const qsizetype igual = aEntrada.indexOf(u'=');
    return (igual < 0 ? aEntrada : aEntrada.left(igual)).trimmed();
}

bool EntradaConEtiqueta(const QString& aEntrada) { return aEntrada.contains(u'='); }

QString EtiquetaFormateada(const QString& aEntrada)
{
    const qsizetype igual = aEntrada.indexOf(u'=');
    QString s = igual < 0 ? aEntrada : aEntrada.mid(igual + 1);
    // An entry such as "NAME=" has an empty label and gives an empty title, not the field name.
    if (s.isEmpty())
        return s;
    s = s.left(1).toUpper() + s.mid(1).toLower();
    s.replace(u'_', u' ');
    return s;
}

bool CampoVisible(const QString& aCampo, const QStringList& aDisplayFields)
{
    return std::any_of(aDisplayFields.begin(), aDisplayFields.end(),
                       [&](const QString& e) { return CampoDeEntrada(e).compare(aCampo, Qt::CaseInsensitive) == 0; });
}

QRect UbicacionPanelResultados(const TDatosPanelResultados& d)
{
    const int base = d.Y + d.EditTop + d.EditAlto;
    int top = base + 1;
    int alto = 0;
    switch (d.Tipo) {
    case qftMenuFinder:
        top = base + 17;
        alto = d.FondoDueno - top - 21;
        break;
    case qftMainFinder:
        top = base + 5;
        alto = d.FondoDueno - top - 21;
        break;
    case qftSecondaryFinder:
    case qftMenuVorpFinder:
        top = base + 1;
        alto = d.FondoDueno - top - 1;
        break;
    }
    int izquierda = 0;
    int ancho = 0;
    if (d.Tipo == qftMenuFinder || d.Tipo == qftMainFinder) {
        // Wide enough for the grid and both borders, but at most three quarters of the owner. With
        // an owner of 1000, X 700, border 1 and grid 500, it is max(302, 502) = 502, under the
        // limit of 750.
        ancho = std::min(std::max(d.AnchoDueno - d.X + 2, 2 * d.BordePanel + d.AnchoGrilla), d.AnchoDueno * 3 / 4);
        izquierda = d.AnchoDueno - ancho - (d.Tipo == qftMenuFinder ? 1 : 0);
    } else if (d.Tipo == qftMenuVorpFinder || d.Posicion == qfpRight) {
        izquierda = d.X - 2;
        ancho = std::min(d.AnchoGrilla, d.AnchoDueno - izquierda);
    } else {
        // Unless a case sets izquierda, the panel starts at the owner's left edge.
        switch (d.Posicion) {
        case qfpLeft:
            ancho = d.X + d.AnchoFinder - 3;
            break;
        case qfpCenterLeft:
            ancho = 2 * d.AnchoFinder + d.X;
            break;
        case qfpCenterRight:
            izquierda = d.X - d.AnchoFinder;
            ancho = d.AnchoDueno - izquierda;
            break;
        default:
            ancho = std::max(2 * d.AnchoFinder, d.X + d.AnchoFinder);
            break;
        }
    }
    return QRect(izquierda, top, ancho, alto);
}
