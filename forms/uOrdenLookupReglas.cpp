// The lookup combos' ordering popup rules.

#include "forms/uOrdenLookupReglas.h"

QStringList SepararCampos(const QString& aListFieldName)
{
    QStringList campos;
    for (const QString& c : aListFieldName.split(QLatin1Char(';')))
        if (!c.trimmed().isEmpty())
            campos << c.trimmed();
    return campos;
}

QStringList ItemsOrdenLookup(const QString& aTabla, const QStringList& aCampos, const QList<TFilaOrden>& aOrden,
                             int aTamanoFuente)
{
    QStringList items;
    if (aCampos.size() < 2)
        return items;
    for (const QString& campo : aCampos)
        for (const TFilaOrden& fila : aOrden)
            if (fila.Archivo.toUpper() == aTabla.toUpper() && fila.Campo.trimmed().toUpper() == campo.toUpper()) {
                items << fila.Descripcio;
                break;
            }
    if (aTamanoFuente > 11) {
        QStringList separados;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                separados << QStringLiteral("-");
            separados << items[i];
        }
        items = separados;
    }
    return items;
}

QString ClaveOrdenLookup(const QString& aCombo, const QString& aFrame)
{
    return aFrame.isEmpty() ? aCombo : aFrame + QLatin1Char('.') + aCombo;
}

int ItemDelOrdenGuardado(const QStringList& aCaptions, const QString& aGuardado)
{
    // The text is saved without "&", so a caption is compared without it too (else a caption holding "&" could
    // never be chosen again).
    for (qsizetype i = 0; i < aCaptions.size(); ++i)
        if (aCaptions[i] != QLatin1String("-") &&
            QString(aCaptions[i]).remove(QLatin1Char('&')).compare(aGuardado, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TextoOrdenAGuardar(const QStringList& aCaptions, int aMarcado)
{
    if (aMarcado < 0 || aMarcado >= aCaptions.size())
        return {};
    QString texto = aCaptions[aMarcado];
    return texto.remove(QLatin1Char('&'));
}
