#pragma once
// The dispatch-guide book in memory: a cover, one segment summary, one period summary and the detail lines. The
// book creates and owns them all.

#include "books/uDTEIEGD_Detalle.h"
#include "books/uDTEIEGD_Resumen.h"
#include "books/uDTEIE_Caratula.h"
#include "books/uListaLibros.h"

#include <memory>

class TDTELibroGuiaDespacho {
public:
    TDTELibroGuiaDespacho();
    ~TDTELibroGuiaDespacho();
    TDTELibroGuiaDespacho(const TDTELibroGuiaDespacho&) = delete;
    TDTELibroGuiaDespacho& operator=(const TDTELibroGuiaDespacho&) = delete;

    TDTELibroGuiaDespacho_Caratula* Caratula() const { return FCaratula.get(); }
    TDTEIEGD_Resumen* ResumenSegmento() const { return FResumenSegmento.get(); }
    TDTEIEGD_Resumen* ResumenPeriodo() const { return FResumenPeriodo.get(); }

    TDTEIEGD_Detalle* AddDetalle() { return FDetalle.Add(); }
    int AddDetalle(std::unique_ptr<TDTEIEGD_Detalle> Item) { return FDetalle.Add(std::move(Item)); }
    int RemoveDetalle(const TDTEIEGD_Detalle* Item) { return FDetalle.Remove(Item); }
    const TListaLibro<TDTEIEGD_Detalle>& Detalle() const { return FDetalle; }

    // Never set: the writer stamps the time of writing.
    TDateTime TmstFirma() const { return FTmstFirma; }

private:
    std::unique_ptr<TDTELibroGuiaDespacho_Caratula> FCaratula;
    std::unique_ptr<TDTEIEGD_Resumen> FResumenSegmento;
    std::unique_ptr<TDTEIEGD_Resumen> FResumenPeriodo;
    TListaLibro<TDTEIEGD_Detalle> FDetalle;
    TDateTime FTmstFirma = 0;
};
