#pragma once
// The customer state of one sales document from the answer files its customer sent back: the response message
// (envelope receipt, per-document receipt, commercial result) and the goods receipt. Each file is read into the
// response-message model, checked to be addressed to this company, turned into a state, and combined with the
// current state through a fixed transition table, so that a later or weaker answer never moves the document back.
//
// A file of another kind, one that does not parse, one addressed to another company or one whose numbers are not
// numbers gives no state; the folder run goes on with the next file.

#include "dte/model/uTiposDTE.h"
#include "dte/reception/uDTEMensajeRespuesta.h"

#include <QString>

#include <functional>

// What the caller knows of the document, and what the analysis leaves in it.
class TInfoXMLRtaCli {
public:
    QString TipoComp;         // DTE type code in decimal
    int Folio = 0;            // the document's number
    QString Mail;             // the customer's address
    QString ArchivoEnviado;   // name of the XML file mailed to the customer
    QString ArchivoAnalizar;  // a folder or one file; during a folder run, the file being analysed
    QString Estado;           // the stored customer state: on entry the current one, on exit the result
    QString MotivoRechazo;
    QString XMLRta;        // text of the answer that set a commercial state
    QString XMLLei;        // text of a read receipt
    QString XMLReciboLey;  // text of a goods receipt
};

// What one file says of the document.
enum class TEstadoRtaCli {
    Ninguno,  // nothing for this document
    Leido,
    Rechazado,
    Aceptado,
    AceptadoConDiscrepancia,
    ReciboMercaderias,  // a goods receipt: never a stored state
    ArchivoRepetido,    // the envelope was reported as a repeated file: ignored
};

struct TResultadoRtaCli {
    TEstadoRtaCli Estado = TEstadoRtaCli::Ninguno;
    QString MotivoRechazo;
};

// Envelope codes: 0 read; 1, 2, 3, 91, 99 rejected; 4 goods receipt; 90 repeated file.
TEstadoRtaCli EstadoDeRecepEnv(TEstadoRecepEnv Estado);
// Per-document receipt codes: 0 read, the others rejected.
TEstadoRtaCli EstadoDeRecepDTE(TEstadoRecepDTE Estado);
// Commercial results: 0 accepted, 1 accepted with discrepancy, otherwise rejected.
TEstadoRtaCli EstadoDeResultadoDTE(TEstadoDTE Estado);

// True when the transition table lets New replace Current. Unknown states count as pending.
bool TransicionRtaCliPermitida(TEstadoCli Actual, TEstadoCli Nuevo);

// What the message says of the document (TipoComp, Folio) mailed as ArchivoEnviado: the envelope receipts in
// order (by name), the per-document receipts of every envelope that holds documents, then the commercial results,
// a later one over an earlier one. The addressee is not checked here.
TResultadoRtaCli EstadoDeMensaje(const TDTEMensajeRespuesta& Mensaje, int TipoComp, int Folio,
                                 const QString& ArchivoEnviado);

// Combines one file's result into the document's: a goods receipt keeps the state and keeps its text in
// XMLReciboLey; an allowed transition takes the state, its reason and the text (XMLLei for a read receipt,
// XMLRta otherwise); a refused read receipt still keeps its text in XMLLei.
void CombinarResultadoRtaCli(TInfoXMLRtaCli& Info, const TResultadoRtaCli& Resultado, const QString& TextoArchivo);

// The analysis of one file (Info.ArchivoAnalizar).
class TAnalizadorXMLRtaCli {
public:
    // RutEmpresa: the company's RUT (GVA16.CUIT), which the answers must be addressed to.
    explicit TAnalizadorXMLRtaCli(const QString& RutEmpresa);

    // Leaves the file's state and reason in Estado()/MotivoRechazo() and its text in TextoArchivo().
    void ObtenerEstado(const TInfoXMLRtaCli& Info);

    TEstadoRtaCli Estado() const { return FResultado.Estado; }
    const TResultadoRtaCli& Resultado() const { return FResultado; }
    const QString& MotivoRechazo() const { return FResultado.MotivoRechazo; }
    const QString& TextoArchivo() const { return FTexto; }

private:
    QString FRutEmpresa;
    TResultadoRtaCli FResultado;
    QString FTexto;
};

// The analysis of a folder (its plain files in ascending name order) or of one file.
class TAnalizadorXMLsRtaCli {
public:
    // RutEmpresa: as above; empty reads the company's from the environment's sales parameters.
    explicit TAnalizadorXMLsRtaCli(const QString& RutEmpresa = QString());

    // Runs the analysis and leaves its results in Info. A missing folder or file changes nothing.
    void ObtenerEstado(TInfoXMLRtaCli& Info);

private:
    QString FRutEmpresa;
};
