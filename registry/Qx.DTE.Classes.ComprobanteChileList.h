#pragma once
// The documents of one side of a reconciliation, in the order they were added, with the searches by type and folio
// (sales) or type, folio and RUT (purchases). Every search gives the first match in list order; a hash index on
// type and folio, kept current as documents are added and changed, makes it independent of the list's length.

#include "registry/Qx.DTE.Classes.ComprobanteChileItem.h"

#include <QHash>

#include <memory>
#include <vector>

// Type and folio of a document.
struct TClaveTipoFolio {
    int Tipo = 0;
    qint64 Folio = 0;
    bool operator==(const TClaveTipoFolio&) const = default;
};
size_t qHash(const TClaveTipoFolio& AClave, size_t ASemilla = 0);

// Positions of a list's elements by type and folio, each key's positions in ascending order.
class TIndiceTipoFolio {
public:
    void Agregar(const TClaveTipoFolio& AClave, int APosicion);
    void Mover(const TClaveTipoFolio& ADe, const TClaveTipoFolio& AA, int APosicion);
    // The positions with that key, ascending (nullptr when none).
    const std::vector<int>* Posiciones(const TClaveTipoFolio& AClave) const;
    void Clear() { FPosiciones.clear(); }

private:
    QHash<TClaveTipoFolio, std::vector<int>> FPosiciones;
};

class TComprobanteChileList {
public:
    TComprobanteChileList() = default;
    TComprobanteChileList(const TComprobanteChileList&) = delete;
    TComprobanteChileList& operator=(const TComprobanteChileList&) = delete;

    // Appends a new empty document and returns it.
    TComprobanteChileItem* AddComprobanteChile();
    // Index of the first document with that type and folio (all 64 bits), or -1.
    int BuscarPorTipoYFolio(int pTDocDTE, qint64 pFolio) const;
    // Index of the first document with that type, folio and RUT (exact text), or -1.
    int BuscarPorTipoFolioYRut(int pTDocDTE, qint64 pFolio, const QString& pRut) const;
    // The document at pIndex; nullptr when pIndex is not a position of the list.
    TComprobanteChileItem* GetComprobanteChileItem(int pIndex) const;
    int Count() const { return int(FItems.size()); }
    void Clear();

private:
    std::vector<std::unique_ptr<TComprobanteChileItem>> FItems;
    // Held apart so that its address stays put for the items.
    std::unique_ptr<TIndiceTipoFolio> FIndice = std::make_unique<TIndiceTipoFolio>();
};
