#pragma once
// The rows of a reconciliation's result, in the order they were created, with the searches by type and folio,
// type, folio and RUT, or type, folio, RUT and code. First match in list order, through a hash index on type and
// folio.

#include "registry/Qx.DTE.Classes.ComprobanteChileList.h"
#include "registry/Qx.DTE.Classes.ComprobanteChileResultadoComparacionItem.h"

#include <memory>
#include <vector>

class TComprobanteChileResultadoComparacionList {
public:
    TComprobanteChileResultadoComparacionList() = default;
    TComprobanteChileResultadoComparacionList(const TComprobanteChileResultadoComparacionList&) = delete;
    TComprobanteChileResultadoComparacionList& operator=(const TComprobanteChileResultadoComparacionList&) = delete;

    TComprobanteChileResultadoComparacionItem* AddComprobanteChileResultadoComparacion();
    int BuscarPorTipoYFolio(int pTDocDTE, qint64 pFolio) const;
    int BuscarPorTipoFolioYRut(int pTDocDTE, qint64 pFolio, const QString& pRut) const;
    int BuscarPorTipoFolioRutYCodigo(int pTDocDTE, qint64 pFolio, const QString& pRut, const QString& pCodigo) const;
    TComprobanteChileResultadoComparacionItem* GetComprobanteChileResultadoComparacionItem(int pIndex) const;
    int Count() const { return int(FItems.size()); }
    // Removes every row (with its lines).
    void Clear();

private:
    std::vector<std::unique_ptr<TComprobanteChileResultadoComparacionItem>> FItems;
    std::unique_ptr<TIndiceTipoFolio> FIndice = std::make_unique<TIndiceTipoFolio>();
};
