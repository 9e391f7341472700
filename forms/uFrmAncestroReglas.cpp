// The base form's rules.

#include "forms/uFrmAncestroReglas.h"

#include "foundation/UDulanException.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

TDecisionEscape DecidirEscape(bool aPuedeCerrarConEscape, bool aPermiteEscape, const TControlEscape& aControl)
{
    TDecisionEscape d;
    const bool editModificado = aControl.Edit && aControl.Modificado && !aControl.Memo;
    d.Cerrar = aPuedeCerrarConEscape && aPermiteEscape && !editModificado && !aControl.EnEdicionPropia;
    d.LimpiarModificado = aControl.Edit && aControl.Modificado;
    d.Vaciar = d.LimpiarModificado && !aControl.Memo;
    return d;
}

TDestinoResultados DestinoResultados(int aLineas)
{
    if (aLineas <= 0)
        return TDestinoResultados::Nada;
    return aLineas == 1 ? TDestinoResultados::Mensaje : TDestinoResultados::Ventana;
}

QString TextoShortcutAccion(const QString& aCaption, const QString& aAtajo)
{
    if (aAtajo.isEmpty())
        return {};
    QString caption = aCaption;
    caption.remove(QLatin1Char('&'));
    return caption + QStringLiteral(" (") + aAtajo + QStringLiteral(") - ");
}

QString UnirTextosAtajos(const QStringList& aPartes)
{
    QString texto = aPartes.join(QString());
    if (texto.endsWith(QLatin1String(" - ")))
        texto.chop(3);
    return texto;
}

QString TextoShortcuts(QList<TShortcutOrden> aPartes, const QString& aTextoBase)
{
    aPartes.removeIf([](const TShortcutOrden& p) { return p.Orden == 0; });
    if (aPartes.isEmpty())
        return aTextoBase;
    std::stable_sort(aPartes.begin(), aPartes.end(),
                     [](const TShortcutOrden& a, const TShortcutOrden& b) { return a.Orden < b.Orden; });
    QStringList textos;
    for (const auto& p : aPartes)
        textos << p.Texto;
    return UnirTextosAtajos(textos);
}

bool CierraAlMostrar(const std::exception& E)
{
    // The database layer raises EOleException (the provider's errors) and EDatabaseError (the datasets').
    return dynamic_cast<const EDatabaseError*>(&E) != nullptr || dynamic_cast<const EOleException*>(&E) != nullptr;
}

QString MensajeErrorAlMostrar(const std::exception& E)
{
    QString texto;
    TranslateExc(E, texto);
    return texto + QStringLiteral(" No se pudo realizar la acción solicitada.");
}
