/*
 * Keeps a result row's index entry in step with its type and folio, and creates its list of lines
 * on demand.
 */
#include "registry/Qx.DTE.Classes.ComprobanteChileResultadoComparacionItem.h"

#include "registry/Qx.DTE.Classes.ComprobanteChileList.h"

void TComprobanteChileResultadoComparacionItem::SetTDocDTE(int v)
{
    // Re-filed before the assignment, while the fields still hold the old key.
    if (FIndice)
        FIndice->Mover({FTdocDTE, FFolio}, {v, FFolio}, FIndex);
    FTdocDTE = v;
}

void TComprobanteChileResultadoComparacionItem::SetFolio(qint64 v)
{
    if (FIndice)
        FIndice->Mover({FTdocDTE, FFolio}, {FTdocDTE, v}, FIndex);
    FFolio = v;
}

QStringList& TComprobanteChileResultadoComparacionItem::Diferencias()
{
    if (!FDiferencias)
        FDiferencias = std::make_unique<QStringList>();
    return *FDiferencias;
}
