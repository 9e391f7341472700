#pragma once
// The customer side of the local demo (ovln-demo-envio), through the operations of the main data module (TdmOvln)
// that the main window's actions call, without a window: the customer run ("Pendientes de aceptar por los
// clientes": mail each accepted document to its customer, read the customers' answers from the company's mailbox)
// and the PDF of every accepted document through the PDF road of the tabs (the customer and accepted tabs' for the
// electronic customers, the print tab's for the paper ones and the dispatch guides, the receipt tab's for receipts).
//
// The environment object (EntornoDemo) must exist while they run: the work items read the company's mail settings,
// its RUT and its mailbox from it.

#include "admin/uAdministraCompElectCL.h"
#include "tools/demo-envio/ImagenImpresionDemo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDocumentos;

namespace db {
class Connection;
}

namespace demo {

// The environment object of the demo run over a connection string of the company, with Usuario as the logged user
// (whose certificate signs); freed when it goes.
class EntornoDemo {
public:
    EntornoDemo(const QString& Odbc, const QString& Usuario);
    ~EntornoDemo();
    EntornoDemo(const EntornoDemo&) = delete;
    EntornoDemo& operator=(const EntornoDemo&) = delete;
};

// Reads one document for the send road: the module's queries and the sales or dispatch adapter fill Docs (whose
// Sistema and AmbienteCertificacion the caller sets). False with the reason in Error.
bool CargarDocumentoDemo(db::Connection& c, const QString& TComp, const QString& NComp, bool Guia, bool Restaurante,
                         TDocumentos& Docs, QString& Error);

// What the demo company's documents need for the customer side, written once: the electronic customers' mail
// addresses and destination (mail), the paper customers' destination (paper), and the print image the invoicing
// would have stored with each document: its type's template of CarpetaPlantillas (ArchivoPlantilla) printed with
// the document as the send road reads it (ImagenImpresionDemo.h). Raises Exception when a document cannot be read or
// its template fails.
void PrepararClientes(db::Connection& c, const QString& CarpetaPlantillas);

// A document as the suite names it to the program: its type, its tax type and its number.
struct DocumentoNuevo {
    QString TComp;
    QString TipoDTE;
    QString NComp;
};

// The invoice the sales program would save next, as it saves it: a copy of the demo's invoice A0330100000083 (one
// line per VAT rate) to the paper customer C00003, dated today, with the next number of its book (which then moves
// on), pending for the authority, linked to the folio authorisation that covers the number, with its print image
// (PrepararClientes). All of it or nothing: raises Exception with a Spanish message when the book has no folio left,
// no authorisation covers the number or the image cannot be made.
DocumentoNuevo GuardarFacturaNueva(db::Connection& c, const QString& CarpetaPlantillas);

// What the managers of the demo's data module need besides the connection.
struct AjustesCorrida {
    TFabricaModuloEnvio FabricaModulo;  // empty: the send road's module on the connection
    std::function<std::unique_ptr<TCertificadoActivo>()> FabricaCertificado;
    std::function<TDatosEmisorDTE()> DatosEmisor;
    // Every new work item passes here (tests give a mailbox folder or a mailer of their own).
    std::function<void(TComprobante&)> PrepararComprobante;
};

struct ResultadoCorrida {
    int Listados = 0;
    int Mails = 0;
    QStringList Lineas;
};

// The customer run: pending, mailed, read and rejected documents of the electronic customers, each mailed when it
// was not (XML then PDF) and, with LeerCorreo, the answers of those mailed read from the company's mailbox.
ResultadoCorrida CorridaClientes(db::Connection& c, const AjustesCorrida& A, bool LeerCorreo);

// Renders the PDF of every accepted document into Carpeta (the file name of the PDF road: TComp + NComp + ".pdf"):
// the electronic customers' documents from the customer tab, the paper customers' and the dispatch guides from the
// print tab (and the accepted tab, once printed), receipts from the receipt tab. Answers the files written; a
// document whose PDF fails gives a line in Fallas; SinTimbre, when given, receives "TComp NComp" of each document
// written whose stamp is not stored (its PDF says so instead of showing a stamp).
QStringList GuardarPDFs(db::Connection& c, const AjustesCorrida& A, const QString& Carpeta, QStringList& Fallas,
                        QStringList* SinTimbre = nullptr);

// A result line of the send run that says the run itself could not send, for the installation's reason (the
// authority's schemas missing, the run failing three times: certificate, network, database), whatever its documents
// hold: they are all still pending, and the month's books, made then, would leave them out.
bool EnvioNoCompletado(const QString& Linea);

}  // namespace demo
