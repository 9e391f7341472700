/*
 * Keeps the rows in creation order, with a hash index from type and folio to row positions beside
 * them. The searches ask the index for the positions of a pair and compare RUT and code only among
 * those. The list owns both rows and index, and each row carries a bare pointer to that index, so
 * no row may outlive the list.
 */
#include "registry/Qx.DTE.Classes.ComprobanteChileResultadoComparacionList.h"

TComprobanteChileResultadoComparacionItem*
TComprobanteChileResultadoComparacionList::AddComprobanteChileResultadoComparacion()
{
    auto item = std::make_unique<TComprobanteChileResultadoComparacionItem>();
    // The index stores positions, so a row's FIndex has to equal its place in FItems: the first
    // row gets 0, the third 2.
    item->FIndex = int(FItems.size());
    item->FIndice = FIndice.get();
    FIndice->Agregar({item->FTdocDTE, item->FFolio}, item->FIndex);
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

int TComprobanteChileResultadoComparacionList::BuscarPorTipoYFolio(int pTDocDTE, qint64 pFolio) const
{
    const std::vector<int>* p = FIndice->Posiciones({pTDocDTE, pFolio});
    return p ? p->front() : -1;
}

int TComprobanteChileResultadoComparacionList::BuscarPorTipoFolioYRut(int pTDocDTE, qint64 pFolio,
                                                                      const QString& pRut) const
{
    if (const std::vector<int>* p = FIndice->Posiciones({pTDocDTE, pFolio}))
        for (int i : *p)
            if (FItems[size_t(i)]->Rut() == pRut)
                return i;
    return -1;
}

int TComprobanteChileResultadoComparacionList::BuscarPorTipoFolioRutYCodigo(int pTDocDTE, qint64 pFolio,
                                                                            const QString& pRut,
                                                                            const QString& pCodigo) const
{
    if (const std::vector<int>* p = FIndice->Posiciones({pTDocDTE, pFolio}))
        for (int i : *p)
            if (FItems[size_t(i)]->Rut() == pRut && FItems[size_t(i)]->Codigo() == pCodigo)
                return i;
    return -1;
}

TComprobanteChileResultadoComparacionItem*
TComprobanteChileResultadoComparacionList::GetComprobanteChileResultadoComparacionItem(int pIndex) const
{
    if (pIndex < 0 || pIndex >= Count())
        return nullptr;
    return FItems[size_t(pIndex)].get();
}

void TComprobanteChileResultadoComparacionList::Clear()
{
    // Both go together: positions left in the index would point past the end of the emptied list.
    // Row pointers returned earlier are invalid from here on.
    FItems.clear();
    FIndice->Clear();
}
