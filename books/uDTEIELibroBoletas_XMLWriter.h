#pragma once
// The electronic receipts book as the authority's LibroBoleta document, from a sales book. Cover without
// TipoOperacion; the summaries are computed from the book's detail lines by service kind (TotalesServicio); the
// detail lines carry the receipt's service kind and ticket count. Text assembly, value rules and write path are
// those of the sales writer (uDTEIECV_XMLWriter.h), including its 150 save attempts.
//
// The document follows the published LibroBOLETA schema where it differs from the sales layout: a receipt's
// Detalle has no OtrosImp (the other taxes still count in the service totals through ImporteOtrosImp), and a
// segment summary is written in the receipts' own TotalesSegmento form (type, annulled, totals by service kind).

#include "books/uDTEIECV_XMLWriter.h"

#include <optional>

// The totals of one service kind and document type over a book's detail lines, in list order.
struct TTotalesServicio {
    int Cantidad = 0;  // lines taken
    double MntExe = 0;
    double OtrosImp = 0;  // sum of ImporteOtrosImp
    double MntTotal = 0;
    double Tasa = 0;        // the first rate that is not 0
    TDateTime Devengo = 0;  // FchDoc of the last line taken
    double Neto = 0;        // rounded; 0 without a rate
    double IVA = 0;         // rounded; 0 without a rate
};

// Lines with IndServicio = Servicio and TpoDoc = TpoDoc; no value when there is none.
std::optional<TTotalesServicio> CalcularTotalesServicio(const TDTEIELibroVentas& Libro, qint32 Servicio, qint32 TpoDoc);
// The sum of the whole part of TotTicketBoleta over the lines of service kind 4, whatever their type.
double CantidadTickets(const TDTEIELibroVentas& Libro);

class TDTEIELibroBoletas_XMLWriter : public TDTEIELibroVentas_XMLWriter {
public:
    using TDTEIELibroVentas_XMLWriter::TDTEIELibroVentas_XMLWriter;

    QString LibroVenta() override;
    QString SectionEnvioLibro() override;
    QString GetDetalle(const TDTEIEV_Detalle& Detalle) override;
    QString GetTotalesPeriodo(const TDTEIEV_ResumenPeriodo& Resumen) override;

protected:
    QString SectionCaratulaBoletas();
    QString GetTotalesSegmentoBoletas(const TDTEIEV_ResumenSegmento& Resumen);
};
