/*
 * Turns document states into text and keeps the owning list's search index in step when a
 * document's type or folio changes.
 */
#include "registry/Qx.DTE.Classes.ComprobanteChileItem.h"

#include "registry/Qx.DTE.Classes.ComprobanteChileList.h"

QString TextoEstado(TEnumEstados AEstado)
{
    switch (AEstado) {
    case eRegistro:
    case eResumenVenta:
        return QStringLiteral("Aceptado");
    case ePendiente:
        return QStringLiteral("Pendiente");
    case eReclamado:
        return QStringLiteral("Reclamado");
    case eNoIncluir:
        return QStringLiteral("No Incluir");
    case eSinAsignar:
        return QStringLiteral("Sin asignar");
    case eRechazado:
        return QStringLiteral("Rechazado");
    }
    return QString();
}

void TComprobanteChileItem::SetTDocDTE(int v)
{
    // The move must come before the assignment because it needs the old key. Setting type 33 and
    // then folio 120 on a new document moves it from (0, 0) to (33, 0) and then to (33, 120).
    if (FIndice)
        FIndice->Mover({FTDocDTE, FFolio}, {v, FFolio}, FIndex);
    FTDocDTE = v;
}

void TComprobanteChileItem::SetFolio(qint64 v)
{
    if (FIndice)
        FIndice->Mover({FTDocDTE, FFolio}, {FTDocDTE, v}, FIndex);
    FFolio = v;
}
