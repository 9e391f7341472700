#pragma once
// A summary of the dispatch-guide book (segment or period): annulled folios and guides, sale guides and their
// amount, and the guides by transfer kind. The summary owns its transfer totals (insertion order).

#include "books/uListaLibros.h"
#include "dte/model/uDTE_Types.h"

class TDTEIEGD_Resumen {
public:
    double TotFolAnulado = 0;   // folios annulled before the guide was issued
    double TotGuiaAnulada = 0;  // guides annulled after issue
    double TotGuiaVenta = 0;    // sale guides not annulled
    double TotMntGuiaVta = 0;   // their amount
    double TotMntModificado = 0;

    TDTEIEGD_TotTraslado* AddTotTraslado() { return FTotTraslado.Add(); }
    int AddTotTraslado(std::unique_ptr<TDTEIEGD_TotTraslado> Item) { return FTotTraslado.Add(std::move(Item)); }
    int RemoveTotTraslado(const TDTEIEGD_TotTraslado* Item) { return FTotTraslado.Remove(Item); }
    const TListaLibro<TDTEIEGD_TotTraslado>& TotTraslado() const { return FTotTraslado; }
    // The first item of the transfer kind, or nullptr.
    TDTEIEGD_TotTraslado* GetTotTrasladoByTpoTraslado(qint32 TpoTraslado) const;

private:
    TListaLibro<TDTEIEGD_TotTraslado> FTotTraslado;
};
