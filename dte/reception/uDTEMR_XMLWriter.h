#pragma once
// The response message (RespuestaDTE) as text, and the file that is mailed to the supplier.
//
// The text has no declaration and no line breaks; elements whose value comes out empty are left out (see
// uDTE_XMLHelpers.h). The totals (MntTotal) are always written, zero included: the schema requires them.

#include "dte/reception/uDTEMensajeRespuesta.h"
#include "dte/xml/uDTE_XMLHelpers.h"

#include <QString>

class TDTEMR_XMLWriter {
public:
    // The message is borrowed and must outlive the writer.
    explicit TDTEMR_XMLWriter(TDTEMensajeRespuesta* DTEMensajeRespuesta);
    TDTEMR_XMLWriter(const TDTEMR_XMLWriter&) = delete;
    TDTEMR_XMLWriter& operator=(const TDTEMR_XMLWriter&) = delete;

    // Signs the written file when assigned.
    TSignMethod OnSign;

    const QString& NodeToSign() const { return FNodeToSign; }
    void SetNodeToSign(const QString& Value) { FNodeToSign = Value; }
    const QString& IDResultado() const { return FIDResultado; }
    void SetIDResultado(const QString& Value) { FIDResultado = Value; }

    TDTEMensajeRespuesta* DTEMensajeRespuesta() const { return FDTEMensajeRespuesta; }
    TXMLAttributes& Attributes() { return FAttributes; }

    // The whole document, built on every read.
    QString RespuestaDTE();
    // The Resultado element alone.
    QString SectionResultado();

    // Without OnSign: the document as ISO-8859-1 text. With OnSign: the text goes to a temporary sibling
    // (GetUniqueFileName), the callback writes the signed document to aFileName and the temporary file is deleted;
    // when the callback fails an exception carries its message and the temporary file stays. EInOutError when a
    // file cannot be written.
    void WriteXMLToFile(const QString& aFileName);

private:
    QString SectionCaratula();
    QString SectionRecepcionEnvio(const TDTEMR_RecepEnvio& r);
    QString SectionRecepcionDTE(const TDTEMR_RecepcionDTE& r);
    QString SectionResultadoDTE(const TDTEMR_ResultadoDTE& r);

    TDTEMensajeRespuesta* FDTEMensajeRespuesta;
    TXMLAttributes FAttributes;
    QString FNodeToSign = QStringLiteral("Resultado");
    QString FIDResultado = QStringLiteral("FEMR");
};

// Writes bytes to a file, replacing it; EInOutError with the reason when it cannot. With `Nuevo` the file must not
// exist yet (a temporary name).
void EscribirArchivoXML(const QString& aFileName, const QByteArray& Bytes, bool Nuevo = false);
// Signs through a temporary file: Bytes go to a new sibling of aFileName (GetUniqueFileName), OnSign writes the
// signed document to aFileName, and the temporary file is removed on every path, a refused signature included
// (which raises its text).
void FirmarPorArchivoTemporal(const TSignMethod& OnSign, const QString& aFileName, const QByteArray& Bytes,
                              const QString& Nodo);
// Reads a whole file; EInOutError with the reason when it cannot.
QByteArray LeerArchivoXML(const QString& aFileName);
