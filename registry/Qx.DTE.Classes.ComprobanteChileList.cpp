/*
 * Stores documents in insertion order and finds them through an index from type and folio to list
 * positions. New documents enter the index under their initial zero key, and their setters call
 * Mover to re-file them.
 */
#include "registry/Qx.DTE.Classes.ComprobanteChileList.h"

#include <algorithm>

size_t qHash(const TClaveTipoFolio& AClave, size_t ASemilla) { return qHashMulti(ASemilla, AClave.Tipo, AClave.Folio); }

void TIndiceTipoFolio::Agregar(const TClaveTipoFolio& AClave, int APosicion)
{
    std::vector<int>& v = FPosiciones[AClave];
    // Inserting in sorted place keeps the first match first: 3 added to {0, 2, 5} gives {0, 2, 3,
    // 5}.
    v.insert(std::upper_bound(v.begin(), v.end(), APosicion), APosicion);
}

void TIndiceTipoFolio::Mover(const TClaveTipoFolio& ADe, const TClaveTipoFolio& AA, int APosicion)
{
    if (ADe == AA)
        return;
    auto it = FPosiciones.find(ADe);
    if (it != FPosiciones.end()) {
        // A new element is usually the last one of its key: look from the back.
        std::vector<int>& v = it.value();
        auto p = std::find(v.rbegin(), v.rend(), APosicion);
        // A reverse iterator's base is one element further on, hence the step: for 7 in {4, 7, 9},
        // p.base() is at 9 and next(p).base() at 7.
        if (p != v.rend())
            v.erase(std::next(p).base());
        // Empty keys are removed so that a vector given by Posiciones has at least one element,
        // which BuscarPorTipoYFolio relies on when it calls front().
        if (v.empty())
            FPosiciones.erase(it);
    }
    Agregar(AA, APosicion);
}

const std::vector<int>* TIndiceTipoFolio::Posiciones(const TClaveTipoFolio& AClave) const
{
    auto it = FPosiciones.constFind(AClave);
    return it == FPosiciones.cend() ? nullptr : &it.value();
}

TComprobanteChileItem* TComprobanteChileList::AddComprobanteChile()
{
    auto item = std::make_unique<TComprobanteChileItem>();
    item->FIndex = int(FItems.size());
    item->FIndice = FIndice.get();
    FIndice->Agregar({item->FTDocDTE, item->FFolio}, item->FIndex);
    FItems.push_back(std::move(item));
    // The pointer survives later additions, since the vector moves only the owning pointers, but
    // not Clear.
    return FItems.back().get();
}

int TComprobanteChileList::BuscarPorTipoYFolio(int pTDocDTE, qint64 pFolio) const
{
    const std::vector<int>* p = FIndice->Posiciones({pTDocDTE, pFolio});
    return p ? p->front() : -1;
}

int TComprobanteChileList::BuscarPorTipoFolioYRut(int pTDocDTE, qint64 pFolio, const QString& pRut) const
{
    if (const std::vector<int>* p = FIndice->Posiciones({pTDocDTE, pFolio}))
        for (int i : *p)
            if (FItems[size_t(i)]->Rut() == pRut)
                return i;
    return -1;
}

TComprobanteChileItem* TComprobanteChileList::GetComprobanteChileItem(int pIndex) const
{
    if (pIndex < 0 || pIndex >= Count())
        return nullptr;
    return FItems[size_t(pIndex)].get();
}

void TComprobanteChileList::Clear()
{
    FItems.clear();
    FIndice->Clear();
}
