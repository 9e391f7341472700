#pragma once
// The sales and purchase books in memory, as a generator fills them and a writer turns them into XML: a cover, the
// segment and period summaries (one per document type) and the detail lines. A book owns all of them; the lists keep
// insertion order and the look-ups answer the first summary of the type, or nullptr.
//
// The receipts book and the sworn statements are sales or purchase books; the folio-consumption report and the
// daily sales summary are TDTEIEReporteConsumoFolios, whose only cover is a report cover.

#include "books/uDTEIECV_Detalle.h"
#include "books/uDTEIECV_ResumenPeriodo.h"
#include "books/uDTEIECV_ResumenSegmento.h"
#include "books/uDTEIE_Caratula.h"
#include "books/uListaLibros.h"

#include "platform/rtl/DateTime.h"

#include <memory>

class TDTEIELibroVentas {
public:
    TDTEIELibroVentas();
    virtual ~TDTEIELibroVentas();
    TDTEIELibroVentas(const TDTEIELibroVentas&) = delete;
    TDTEIELibroVentas& operator=(const TDTEIELibroVentas&) = delete;

    TDTELibroVenta_Caratula* Caratula() const { return FCaratula.get(); }

    TDTEIEV_ResumenSegmento* AddResumenSegmento() { return FResumenSegmento.Add(); }
    int AddResumenSegmento(std::unique_ptr<TDTEIEV_ResumenSegmento> Item)
    {
        return FResumenSegmento.Add(std::move(Item));
    }
    int RemoveResumenSegmento(const TDTEIEV_ResumenSegmento* Item) { return FResumenSegmento.Remove(Item); }
    const TListaLibro<TDTEIEV_ResumenSegmento>& ResumenSegmento() const { return FResumenSegmento; }
    TDTEIEV_ResumenSegmento* GetResumenSegmentoByTpoDoc(qint32 TpoDoc) const;

    TDTEIEV_ResumenPeriodo* AddResumenPeriodo() { return FResumenPeriodo.Add(); }
    int AddResumenPeriodo(std::unique_ptr<TDTEIEV_ResumenPeriodo> Item) { return FResumenPeriodo.Add(std::move(Item)); }
    int RemoveResumenPeriodo(const TDTEIEV_ResumenPeriodo* Item) { return FResumenPeriodo.Remove(Item); }
    const TListaLibro<TDTEIEV_ResumenPeriodo>& ResumenPeriodo() const { return FResumenPeriodo; }
    TDTEIEV_ResumenPeriodo* GetResumenPeriodoByTpoDoc(qint32 TpoDoc) const;

    TDTEIEV_Detalle* AddDetalle() { return FDetalle.Add(); }
    int AddDetalle(std::unique_ptr<TDTEIEV_Detalle> Item) { return FDetalle.Add(std::move(Item)); }
    int RemoveDetalle(const TDTEIEV_Detalle* Item) { return FDetalle.Remove(Item); }
    const TListaLibro<TDTEIEV_Detalle>& Detalle() const { return FDetalle; }
    // The last detail line; nullptr when there is none.
    TDTEIEV_Detalle* GetUltimoDetalle() const { return FDetalle.Items(FDetalle.Count() - 1); }
    // Discards every detail line; new lines can be added afterwards.
    void RemoveAllDetalle() { FDetalle.Clear(); }

    // Never set: the writers stamp the time of writing.
    TDateTime TmstFirma() const { return FTmstFirma; }

protected:
    // For a descendant that brings its own kind of cover.
    explicit TDTEIELibroVentas(std::unique_ptr<TDTELibroVenta_Caratula> Caratula);

private:
    std::unique_ptr<TDTELibroVenta_Caratula> FCaratula;
    TListaLibro<TDTEIEV_ResumenSegmento> FResumenSegmento;
    TListaLibro<TDTEIEV_ResumenPeriodo> FResumenPeriodo;
    TListaLibro<TDTEIEV_Detalle> FDetalle;
    TDateTime FTmstFirma = 0;
};

class TDTEIELibroCompras {
public:
    TDTEIELibroCompras();
    ~TDTEIELibroCompras();
    TDTEIELibroCompras(const TDTEIELibroCompras&) = delete;
    TDTEIELibroCompras& operator=(const TDTEIELibroCompras&) = delete;

    TDTELibroCompra_Caratula* Caratula() const { return FCaratula.get(); }

    TDTEIEC_ResumenSegmento* AddResumenSegmento() { return FResumenSegmento.Add(); }
    int AddResumenSegmento(std::unique_ptr<TDTEIEC_ResumenSegmento> Item)
    {
        return FResumenSegmento.Add(std::move(Item));
    }
    int RemoveResumenSegmento(const TDTEIEC_ResumenSegmento* Item) { return FResumenSegmento.Remove(Item); }
    const TListaLibro<TDTEIEC_ResumenSegmento>& ResumenSegmento() const { return FResumenSegmento; }
    TDTEIEC_ResumenSegmento* GetResumenSegmentoByTpoDoc(qint32 TpoDoc) const;

    TDTEIEC_ResumenPeriodo* AddResumenPeriodo() { return FResumenPeriodo.Add(); }
    int AddResumenPeriodo(std::unique_ptr<TDTEIEC_ResumenPeriodo> Item) { return FResumenPeriodo.Add(std::move(Item)); }
    int RemoveResumenPeriodo(const TDTEIEC_ResumenPeriodo* Item) { return FResumenPeriodo.Remove(Item); }
    const TListaLibro<TDTEIEC_ResumenPeriodo>& ResumenPeriodo() const { return FResumenPeriodo; }
    TDTEIEC_ResumenPeriodo* GetResumenPeriodoByTpoDoc(qint32 TpoDoc) const;

    TDTEIEC_Detalle* AddDetalle() { return FDetalle.Add(); }
    int AddDetalle(std::unique_ptr<TDTEIEC_Detalle> Item) { return FDetalle.Add(std::move(Item)); }
    int RemoveDetalle(const TDTEIEC_Detalle* Item) { return FDetalle.Remove(Item); }
    const TListaLibro<TDTEIEC_Detalle>& Detalle() const { return FDetalle; }

    TDateTime TmstFirma() const { return FTmstFirma; }

private:
    std::unique_ptr<TDTELibroCompra_Caratula> FCaratula;
    TListaLibro<TDTEIEC_ResumenSegmento> FResumenSegmento;
    TListaLibro<TDTEIEC_ResumenPeriodo> FResumenPeriodo;
    TListaLibro<TDTEIEC_Detalle> FDetalle;
    TDateTime FTmstFirma = 0;
};

// The folio-consumption report and the daily sales summary: a sales book whose one cover is a report cover.
class TDTEIEReporteConsumoFolios : public TDTEIELibroVentas {
public:
    TDTEIEReporteConsumoFolios();

    TDTEReporteConsumoFolios_Caratula* Caratula() const;
};
