#pragma once
// Answers a supplier's envelope, already read into a TDocumentos (UDTEDocumentosAdapter.h plus the reception data
// the caller sets: nroRecep, fechaRecep, estadoRecepcionEnvio, NombreArchivoRecibido, each document's
// estadoRecepcionDTE and motivoRechazo, the contact data), with a signed response message written to
// <workDir>/Proveedores/<RUT>_mailenvio.xml (GuardarArchivoRespuesta) for mailing.
//
// One adapter answers one collection: fill appends to the message it owns and never clears it.

#include "dte/reception/uDTEMR_XMLWriter.h"
#include "dte/reception/uDTEMensajeRespuesta.h"
#include "dte/signature/uDTESign.h"
#include "dte/model/uDocumentos.h"

#include <QString>

#include <functional>
#include <memory>

class TDTEAdapterEnvioMail {
public:
    // The writer's OnSign is bound to Signer().Sign.
    TDTEAdapterEnvioMail();
    TDTEAdapterEnvioMail(const TDTEAdapterEnvioMail&) = delete;
    TDTEAdapterEnvioMail& operator=(const TDTEAdapterEnvioMail&) = delete;

    TDTESign& Signer() { return *FSigner; }
    TDTEMR_XMLWriter& XMLWriter() { return *FXMLWriter; }
    TDTEMensajeRespuesta& DTEMensajeResp() { return *FDTEMensajeResp; }

    const QString& workDir() const { return FworkDir; }
    void SetworkDir(const QString& Value) { FworkDir = Value; }

    // Fills the message and writes the signed file. The kind of answer, first match wins: envioAcuse alone ->
    // reception acknowledgement; envioAceptado alone -> every document "ACEPTADO OK"; envicoAceptadoConDiscre ->
    // every document "ACEPTADO CON DISCREPANCIAS"; otherwise every document "RECHAZADO" (also when both
    // acknowledgement and acceptance are asked for). A discrepancy or rejection carries the document's
    // motivoRechazo after " - " when it is not blank. A document that was not received (DocumentoRecibido) is
    // always answered as rejected, with its reason.
    // True with mailPath = the written file; on any failure (a state text that is not an integer, a reception
    // number or document count of zero, no working folder, a signing or file error) mailPath is emptied, the
    // error is logged as "TDTEAdapterEnvioMail.fill" and the result is false.
    bool fill(const TDocumentos& Docs, bool envioAcuse, bool envioAceptado, bool envioRechazado,
              bool envicoAceptadoConDiscre, const QString& certFileName, const QString& certPass, QString& mailPath);

private:
    std::unique_ptr<TDTESign> FSigner;
    std::unique_ptr<TDTEMensajeRespuesta> FDTEMensajeResp;
    std::unique_ptr<TDTEMR_XMLWriter> FXMLWriter;
    QString FworkDir;
};

// True unless the reception checks (uDTEVerificacionRecepcion.h) refused the document or its envelope: a reception
// state that is set and is not 0, on the envelope or on the document. A collection never checked (states blank)
// counts as received.
bool DocumentoRecibido(const TDocumentos& Docs, const TDocumento& Documento);

// The total (MntTotal) a received document states, in whole pesos as its DTE writes it (up to the format's 18
// digits; the model's double holds whole amounts exactly only to 2^53): read from its Documento's text (xmlDTE) when
// the model's total is that text's, else the model's total rounded to the peso. What the answers and the goods
// receipt write back to its issuer.
qint64 MontoTotalRecibido(const TDocumento& Documento);

// Texts of the commercial result.
QString GlosaResultadoDTE(TEstadoDTE Estado, const QString& motivoRechazo);

// An answer written by Escribir (given a path in the run's own temporary folder) and saved in <workDir>/<Carpeta>,
// its folder created, as <RUT>_<Archivo> for the answering company (RutEnNombreArchivo), or the first free name with
// "-2", "-3", ... (GrabarArchivoNuevo: another run's or company's answer is never replaced nor mailed as this one's);
// answers the path saved. EInOutError when workDir is blank or the folder cannot be made.
QString GuardarArchivoRespuesta(const QString& workDir, const QString& Carpeta, const QString& Rut,
                                const QString& Archivo, const std::function<void(const QString&)>& Escribir);
