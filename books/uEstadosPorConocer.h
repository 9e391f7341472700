#pragma once
// Whether a book or a day report may be made over the states its documents have at the authority.
//
// A book or report that reads a document's state (the sales book and the dispatch-guide book take an electronic
// document once accepted, the folio-consumption reports a receipt-cancelling credit note once accepted, the daily
// summaries a receipt once accepted) would leave out a document that has no final state yet, and the authority would
// keep the incomplete one. Such a document keeps its book, or its day's report, from being made until it has one:
// accepted ("A", "O") the book takes it, rejected ("R") it stays out. A document has no final state while it was sent
// and not yet answered ("S"), and while it was never sent ("P", a blank or no state), whatever held it back (no folio
// authorisation, a refusal of its own data, an upload that never left): the book names each one with why, and the run
// that sends it and learns its state makes the book. An annulled document is never sent and never waits (an annulled
// guide is declared as an annulled folio). A book waits only on the documents it would hold: a monthly total on its
// period's, a book made of chosen documents on those chosen. Books and reports that do not read states (the receipts
// book, the consolidated books, the sworn statements) never wait.

#include "dte/model/uTiposDTE.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// A receipt never sent that the send run sends: an electronic receipt (Tabla: the sales table, GVA12 or CTA02, with
// its DOC_ELECTR and ESTADO) not annulled, of the receipts' stage (SQLBoletaEnEtapaDeEnvio, when EtapaBoleta names
// the company's stage column; empty: every receipt), whose state (ColumnaEstado) says it was never sent. A report that
// declares receipts' folios waits for it: the authority never received its folio. "Never sent" is the send run's own
// rule (SQLEstadoSinEnviar of dte/model/uRevisionDocumento.h).
QString SQLBoletaSinEnviar(const QString& Tabla, const QString& ColumnaEstado, const QString& EtapaBoleta);

// The folio-authorisation column of a document's statement of those that wait (0 in force or unknown, 1 none of its
// own, 2 expired), as the send run checks it: no authorisation of its own (ColumnaCaf NULL) holds it back whatever
// its book; else the book's expiry (ColumnaVencimiento; empty: none) does, except on the types whose books do not
// expire (receipts, guides).
QString SQLCafPorConocer(const QString& ColumnaTipo, const QString& ColumnaCaf, const QString& ColumnaVencimiento);

// The rule as one SQL condition: the document's state column holds no final state yet: "S" (sent and not yet
// answered; also after an answer "G" or "D", which a row keeps with "S"), or, for a document the send run sends
// (SeEnvia, a condition of the book's own: not annulled, and whatever else the run asks; empty: every document),
// "P", a blank or no state (never sent). Accepted ("A", "O") and rejected ("R") are final; a letter this module
// does not know is no state to wait for.
QString SQLEstadoPorConocer(const QString& ColumnaEstado, const QString& SeEnvia = QString());

// The condition a book's statement of the documents that keep it waiting uses: the document is one whose state the
// book reads (LeeEstado, a condition of the book's own) and that state is not final yet (SQLEstadoPorConocer).
QString SQLDocumentoPorConocer(const QString& LeeEstado, const QString& ColumnaEstado,
                               const QString& SeEnvia = QString());

// What holds back a document never sent that the book can tell from its row: its folio authorisation (CAF).
enum class TCafPorConocer {
    Desconocido,  // not read, or in force
    SinCaf,       // the document has no authorisation of its own
    Vencido,      // its book's authorisation expired
};

// A document whose state keeps its book or report from being made.
struct TDocumentoPorConocer {
    QString TComp;
    QString NComp;
    QString TipoDTE;
    TDateTime Fecha = 0;
    // Sent and not yet answered; otherwise never sent.
    bool Enviado = true;
    // Why a document never sent was held back, as far as its row tells (empty: the row does not say).
    QStringList Motivos;
};

// Why a document never sent was held back: its own data (MotivosRechazoDocumentoEnvio of the customer's RUT and name,
// read only when LeeCliente) and its folio authorisation.
QStringList MotivosSinEnviar(int TipoDte, bool LeeCliente, const QString& RutCliente, const QString& RazonSocial,
                             TCafPorConocer Caf);

// Why an electronic document without its electronic-data row (GVA12DE) waits: no send run takes it.
inline const QString MotivoSinRegistroElectronico =
    QStringLiteral("no tiene su registro de documento electrónico (GVA12DE), por lo que ningún envío lo toma: "
                   "grábelo de nuevo desde ventas o pida a soporte que repare su registro");

// "<T_COMP> <N_COMP> (<type>)", as a user finds the document in the lists.
QString TextoDocumentoPorConocer(const TDocumentoPorConocer& Documento);
// The same followed by its state when the list mixes documents sent and never sent: ": enviado al SII, sin estado
// aún" or ": no enviado al SII", with its reasons in parentheses.
QString TextoDocumentoConEstado(const TDocumentoPorConocer& Documento);
// The documents named one after the other ("; "), the first Maximo and then how many more; each with its state when
// any of them was never sent.
QString ListaDocumentosPorConocer(const std::vector<TDocumentoPorConocer>& Documentos, int Maximo = 20);
// Whether every document of the list was sent (only the authority's answer is missing).
bool TodosEnviados(const std::vector<TDocumentoPorConocer>& Documentos);

// The documents of a statement whose columns are T_COMP, N_COMP, T_DOC_DTE and FECHA_EMIS, in its order, and
// optionally: the state column; the customer's RUT and name; the authorisation (0 in force or unknown, 1 none,
// 2 expired); whether the document has no electronic-data row (1: no send run takes it, MotivoSinRegistroElectronico
// is its reason).
std::vector<TDocumentoPorConocer> DocumentosPorConocer(db::Connection& Conexion, const QString& Sql);

// A book that was not made because documents of its period have no final state yet: the message names them and
// says what to do.
class EEstadosPorConocer : public Exception {
public:
    explicit EEstadosPorConocer(std::vector<TDocumentoPorConocer> Documentos);
    QString ClassName() const override { return QStringLiteral("EEstadosPorConocer"); }
    const std::vector<TDocumentoPorConocer>& Documentos() const { return FDocumentos; }

private:
    std::vector<TDocumentoPorConocer> FDocumentos;
};

// The message of a book not made: "No se generó el libro: ..." with the documents and what to do.
QString MensajeLibroPorConocer(const std::vector<TDocumentoPorConocer>& Documentos);
// The result line of a day report not made: "Reporte del dd/mm/yyyy: no se generó ..." with the day's documents.
QString LineaReportePorConocer(TDateTime Dia, const std::vector<TDocumentoPorConocer>& Documentos);
