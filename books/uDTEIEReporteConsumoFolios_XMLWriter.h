#pragma once
// The receipt folio-consumption report and the daily sales summary as the authority's ConsumoFolios document: a
// cover with the days reported and the sending sequence, then one Resumen per segment summary with its type's totals
// and the ranges of used and annulled folios taken from the detail lines. The folio range elements are the only
// place of the document with line breaks: CR LF after each Inicial and each Final. Text assembly, value rules and
// write path (150 save attempts) are those of the sales writer.

#include "books/uDTEIECV_XMLWriter.h"

#include <QList>
#include <QPair>

// A range of folios, first and last.
using TRangoFolios = QPair<double, double>;

// The ranges of used (EstaAnulado false) and annulled folios of a document type, over the book's detail lines in
// list order: a folio that does not follow the previous one of its run starts a new range.
void CalcularRangos(const TDTEIELibroVentas& Libro, qint32 TpoDoc, QList<TRangoFolios>& Utilizados,
                    QList<TRangoFolios>& Anulados);

class TDTEIEReporteConsumoFolios_XMLWriter : public TDTEIELibroVentas_XMLWriter {
public:
    explicit TDTEIEReporteConsumoFolios_XMLWriter(TDTEIEReporteConsumoFolios* Reporte);

    QString LibroVenta() override;
    QString SectionEnvioLibro() override;
    // Stores "RCOF" + Value.
    void SetIDEnvioLibro(const QString& Value) override;
    // The totals of one document type.
    virtual QString GetTotalesResumen(const TDTEIEV_ResumenSegmento& Resumen);

protected:
    QString SectionCaratulaReporte();
    QString GetRangos(qint32 TpoDoc);

    TDTEIEReporteConsumoFolios* FReporte;
};

// The daily sales summary: the same document with the VAT rate of each type.
class TDTEIEResumenVentasDiarias_XMLWriter : public TDTEIEReporteConsumoFolios_XMLWriter {
public:
    using TDTEIEReporteConsumoFolios_XMLWriter::TDTEIEReporteConsumoFolios_XMLWriter;
    QString GetTotalesResumen(const TDTEIEV_ResumenSegmento& Resumen) override;
};
