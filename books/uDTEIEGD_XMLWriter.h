#pragma once
// The dispatch-guide book as the authority's LibroGuia document. Which parts it carries depends on the kind of
// sending: the segment summary for PARCIAL and AJUSTE, the period summary for TOTAL, FINAL and AJUSTE, the detail
// lines for every kind but FINAL. Text assembly, value rules and write path are those of uDTEIECV_XMLWriter.h, with
// one save attempt.

#include "books/uDTEIECV_XMLWriter.h"
#include "books/uDTELibroGuiaDespacho.h"

class TDTELibroGuiaDespacho_XMLWriter {
public:
    // The book is borrowed and must outlive the writer.
    explicit TDTELibroGuiaDespacho_XMLWriter(TDTELibroGuiaDespacho* Libro);
    virtual ~TDTELibroGuiaDespacho_XMLWriter();
    TDTELibroGuiaDespacho_XMLWriter(const TDTELibroGuiaDespacho_XMLWriter&) = delete;
    TDTELibroGuiaDespacho_XMLWriter& operator=(const TDTELibroGuiaDespacho_XMLWriter&) = delete;

    QString LibroGuiaDespacho();
    QString SectionEnvioLibro();
    void WriteXMLToFile(const QString& aFileName);

    const QString& NodeToSign() const { return FNodeToSign; }
    void SetNodeToSign(const QString& Value) { FNodeToSign = Value; }
    const QString& IDEnvioLibro() const { return FIDEnvioLibro; }
    // Stores "LGD" + Value.
    void SetIDEnvioLibro(const QString& Value) { FIDEnvioLibro = QStringLiteral("LGD") + Value; }

    TSignMethod OnSign;
    TGrabarArchivo Grabar = GrabarArchivoLibro;

private:
    QString SectionCaratula();
    QString SectionResumen(const QString& Tag, const TDTEIEGD_Resumen& Resumen);
    QString SectionDetalle(const TDTEIEGD_Detalle& Detalle);

    TDTELibroGuiaDespacho* FLibro;
    TXMLAttributes FAttributes;
    QString FNodeToSign = QStringLiteral("EnvioLibro");
    QString FIDEnvioLibro = QStringLiteral("FEGD");
};
