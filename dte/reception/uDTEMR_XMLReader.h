#pragma once
// Reader of a customer's answer file into the response-message model: a RespuestaDTE (envelope receipts, their
// per-document receipts and the commercial results) or an EnvioRecibos (each goods receipt becomes an envelope
// entry in state 4; it is named after the file that was mailed, so that the analysis sees it as a goods receipt of
// that file's document, only when its TipoDoc, Folio and RUTEmisor are the ones of the document being answered).
//
// The file comes from the internet: it is read whole only up to the received-XML cap, parsed without a document
// type declaration, entities or network, and a numeric element whose text is not a number raises EConvertError (a
// document's total, MntTotal, must be whole pesos of at most 18 digits; the reason names the document).

#include "dte/reception/uDTEMensajeRespuesta.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The document whose answers are being read: the one mailed as the file named when reading.
struct TDTEMR_DocumentoRespondido {
    int TipoDTE = 0;    // DTE type code
    qint64 Folio = 0;   // the document's number
    QString RutEmisor;  // the issuer's RUT (leading zeros, blanks and case do not count)
};

// True when a goods receipt's TipoDoc, Folio and RUTEmisor (as read) name that document.
bool ReciboEsDelDocumento(const QString& TipoDoc, qint64 Folio, const QString& RUTEmisor,
                          const TDTEMR_DocumentoRespondido& Documento);

class TDTEMR_XMLReader {
public:
    // Called before parsing with the file name, the root name "RespuestaDTE", an out message and the DTE
    // namespace; false fails the reading with the message.
    using TOnVerify = std::function<bool(const QString& aFileName, const QString& aRoot, QString& aMensaje,
                                         const QString& aNamespace)>;

    // With a model of its own.
    TDTEMR_XMLReader();
    // Fills the given model (borrowed).
    explicit TDTEMR_XMLReader(TDTEMensajeRespuesta* aModelo);
    ~TDTEMR_XMLReader();
    TDTEMR_XMLReader(const TDTEMR_XMLReader&) = delete;
    TDTEMR_XMLReader& operator=(const TDTEMR_XMLReader&) = delete;

    TOnVerify OnVerify;

    // The document being answered. A goods receipt for it is named after the mailed file; a receipt for any other
    // document (or any receipt, when no document is given) keeps an empty name and so counts for no document.
    void SetDocumentoRespondido(const TDTEMR_DocumentoRespondido& Documento) { FDocumento = Documento; }

    // Reads the file into the model; aArchivoEnviado names the goods receipts' envelope entries. Raises
    // EInOutError when the file cannot be read or passes the cap, the parser's exception when it is not
    // well-formed or is refused, EConvertError for a numeric element that is not a number.
    void ReadXMLFromFile(const QString& aFileName, const QString& aArchivoEnviado);
    // The same over the file's bytes.
    void ReadXMLFromBytes(const QByteArray& aXML, const QString& aArchivoEnviado);

    TDTEMensajeRespuesta& Modelo() { return *FModelo; }
    const QString& ArchivoEnviado() const { return FArchivoEnviado; }

private:
    std::unique_ptr<TDTEMensajeRespuesta> FPropio;
    TDTEMensajeRespuesta* FModelo = nullptr;
    QString FArchivoEnviado;
    std::optional<TDTEMR_DocumentoRespondido> FDocumento;
};
