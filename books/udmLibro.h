#pragma once
// The rules of the book data module that do not need a database: which documents a run takes and details, whether a
// monthly book may be generated, the conditions and statements the module sends (every user value quoted), the
// book list's texts and the result lines of a send/receive run. The data module (TdmLibro) runs them over its
// datasets and connection.
//
// Statements are the suite's T-SQL (dates "dd/mm/yyyy" behind SET DATEFORMAT dmy on the connection); the
// PostgreSQL compatibility layer runs them for the tests and the demo.

#include "books/uContextoLibros.h"
#include "books/uGeneradorLibros.h"
#include "dte/model/uTiposDTE.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCertificadoActivo;
class TSistema;
class TDataSet;
class TLibrosEnCurso;
namespace db {
class Connection;
}

// The longest rejection reason a book row keeps (MOTIVORECH).
constexpr int LargoMotivoRechazo = 1000;

// True when the run is built from a manual selection: every book but a monthly total one and the two day reports.
bool DeboSeleccionarComp(const TFiltro& Filtro);

// Whether a document gets a detail line: never receipts and the types 35 and 38; otherwise by the filter's two
// detail flags (both or neither: every document; one: electronic or non-electronic documents only).
bool IncluirEnDetalle(int TipoDte, bool DocElectronico, bool DetalleDocElect, bool DetalleDocNoElect);

// The statements of the selection windows' pickers: the customers; the document types a book details (receipts and
// the types 35 and 38 aside); the branches, latest number first, and with FiltraSucursalesSinRutOFecha only those
// with a RUT (not blank, not "-") and a receipt inclusion date.
QString SQLClientes();
QString SQLTiposComp();
QString SQLSucursales(bool FiltraSucursalesSinRutOFecha);

// The branch numbers of a consolidated or head-office run as the text of an IN list ("1,2,12"): only integers
// separated by commas (blanks around them allowed) are taken; anything else raises an Exception with the reason, so
// no text of the user's ever reaches a statement.
QString ListaSucursalesSQL(const QString& Sucursales);

// One stored monthly book of the period, as the validation reads it.
struct TLibroDelPeriodo {
    QString TipoEnvio;  // "Total", "Ajuste", "Parcial", "Final"
    TEstadoDE Estado = TEstadoDE::Vacio;
};

// The books of the period that the validation reads (monthly books of exactly these dates).
QString SentenciaLibrosDelPeriodo(const QString& TablaLibros, TDateTime FechaDesde, TDateTime FechaHasta);

// Whether the filter's book may be generated over the period's stored books; only monthly books are checked.
// A total book is refused when any stored book of the period other than an adjustment was accepted ("Existe un
// libro generado y aceptado por el SII para el período seleccionado") or sent ("Existe un libro generado y enviado
// al SII para el período seleccionado"); a pending or rejected one will be replaced. An adjustment book needs a
// total book (or, without one, a final book) that was accepted or sent: "No existe un libro generado y aceptado por
// el SII para el período seleccionado". The order of the rows never matters.
void ValidarGeneracion(const TFiltro& Filtro, const std::vector<TLibroDelPeriodo>& Libros);

// The book list of the months from Desde's to Hasta's (whole months), key as id_libro.
QString SQLConsultaLibros(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta);

// Appends Condicion to Where with " AND " between them when both hold text.
void AgregarCondicion(const QString& Condicion, QString& Where);

// Conditions on the documents table (each empty when the filter sets nothing).
// The total amount range of Columna (0 = open).
QString SQLFiltroMontoTotal(const TFiltro& Filtro, const QString& Tabla, const QString& Columna);
// The customer range of Columna, quoted.
QString SQLFiltroReceptor(const TFiltro& Filtro, const QString& Tabla, const QString& Columna);
// Types 35, 38 and 39 out; with one detail flag, only electronic or only non-electronic documents.
QString SQLFiltroTiposDetalle(const TFiltro& Filtro, const QString& CampoDocElectronico);
// Documents held (Enviados) or not held (NoEnviados) by an accepted or sent monthly book; both or neither: all.
QString SQLFiltroEnviados(const TFiltro& Filtro, const QString& SQLComprobanteEnLibro);

// The two statements that remove the period's pending and rejected monthly books of the filter's kind (adjustment
// books for an adjustment filter, the others otherwise) with their relations, relations first.
QStringList SentenciasBorrarLibrosPendientes(const TFiltro& Filtro, const QString& TablaLibros,
                                             const QString& TablaRelacion);

// The state update of a book after an upload or a track-id answer: "S" with its track id, "O" and "R" with their
// reason (cut to LargoMotivoRechazo), "A" with the reason emptied. Empty for "G" (no change: nothing is written).
// Consolidated books keep the reason in motivo_rech, the others in motivorech.
QString SentenciaActualizarEstadoLibro(const QString& TablaLibros, TEstadoDE Estado, const QString& Motivo,
                                       double TrackId, double IdLibro, bool Consolidado);

// The name of the lock a book is generated under: one per book table (the book's kind) and month of Desde.
QString RecursoBloqueoLibro(const QString& TablaLibros, TDateTime Desde);

// A rejection reason that says the authority already holds an accepted complete book of the period ("LRH"): that
// book is never sent again, as every copy would get the same answer.
bool RechazoPorLibroYaAceptado(const QString& Motivo);

// The correction a document offered for selection starts with: "Agregar" when no monthly book holds it or the one
// that does is pending, "No informar" otherwise. EstadoLibro is the stored letter; Null reads as empty.
QString CorreccionInicial(bool SinLibro, TEstadoDE EstadoLibro);

// A book key as text (the shortest decimal text of the number).
QString TextoIdLibro(double IdLibro);

// How a book is named at the head of its result lines: its kind (from the module's NombreLibro, "el libro de ventas")
// and, for a monthly book, its period, then its key: "Libro de ventas 03/2024, libro 1". A module of no kind of its
// own ("el libro") and no period: "Libro 1". Desde 0: no period.
QString TituloLibro(const QString& NombreLibro, TDateTime Desde, double IdLibro);

// Result lines of a send/receive run, each one line (the authority's reasons, given on several lines, are joined
// with "; ").
// "<book> - Estado: <state text>" after an upload or an answer, with " - <reasons>" when reasons came.
QString LineaResultadoLibro(const QString& Libro, TEstadoDE Estado, const QString& Motivos = QString());
// A failed track-id query: "<book> - <failure>", never a blank line.
QString LineaConsultaFallida(const QString& Libro, const QString& Falla);
// The same, for the book of key IdLibro named only by its key ("Libro <key>").
QString LineaResultadoLibro(double IdLibro, TEstadoDE Estado, const QString& Motivos = QString());
QString LineaConsultaFallida(double IdLibro, const QString& Falla);

// The run's one line when the company's own RUT (the one the authority is sent with each book and each state query)
// is not valid: what is wrong with it, the check digit it should have when only that is, and what to do; empty when
// it is valid. A run with such a RUT uploads and asks nothing.
QString FallaRutEmpresaLibros(const QString& Rut);

// The calculated texts of a row of the book list.
struct TTextosLibro {
    QString DescEstado;
    QString ConsXML;
    QString Regenerar;  // only a rejected partial monthly book
    QString Eliminar;   // only pending, rejected or stateless books
    QString Comprobantes;
};
TTextosLibro TextosLibro(const QString& TipoLibro, const QString& TipoEnvio, const QString& Estado);

// A copy of a book list in memory with its texts: "DescEstado" and, with ConBotones, the window's button texts
// ("ConsXML", "Regenerar", "Eliminar", "Comprobantes") and the send run's tick "Seleccionado" (false).
std::unique_ptr<TDataSet> CopiaConTextos(TDataSet& Libros, bool ConBotones);

// Moves a dataset to a record by number (from 1), also when the cursor stands past its end on that very record.
void IrARegistro(TDataSet& Ds, int RecNo);

// Where each document's rows start in a dataset ordered by document (the tax lines of a run, by "T_COMP" and
// "N_COMP"): built in one pass, then a document's first row is reached at once instead of by a search over every
// row. The index is built again by itself when the dataset's records change.
class TIndiceComprobantes {
public:
    explicit TIndiceComprobantes(const QString& CampoTipo = QStringLiteral("T_COMP"),
                                 const QString& CampoNumero = QStringLiteral("N_COMP"))
        : FCampoTipo(CampoTipo), FCampoNumero(CampoNumero)
    {}

    void Asignar(TDataSet* Ds);
    // Moves to the document's first row and answers true; false, with the cursor left where it was, when the
    // document has no row.
    bool Posicionar(const QString& TComp, const QString& NComp);
    bool Contiene(const QString& TComp, const QString& NComp);

    // The key of a document in the index.
    static QString Clave(const QString& TComp, const QString& NComp) { return TComp + QChar(0x1F) + NComp; }

private:
    void Construir();

    QString FCampoTipo;
    QString FCampoNumero;
    TDataSet* FDs = nullptr;
    QHash<QString, int> FPrimera;
    quint64 FVersion = 0;
    bool FConstruido = false;
};

// --- Send and receive ----------------------------------------------------------------------------------------------

// A document refused when chosen, with the reason.
struct TComprobanteConError {
    QString TComp;
    QString NComp;
    QString Motivo;
    int IdRegistro = 0;
};

// The line that stops a book made without a user: each refused document with its reason, and what to do.
QString TextoComprobantesConErrores(const std::vector<TComprobanteConError>& Errores);

// A book not made because documents it would hold lack what it must write (its message: TextoComprobantesConErrores).
OVLN_DECLARE_EXCEPTION(EComprobantesConErrores, Exception)
// The line of a month whose book the authority accepted while documents of the month stayed out of it (issued,
// sent or accepted after it): each document, with its state when it has no final one, and what to do.
QString TextoLibroAceptadoSinDocumentos(const QStringList& Documentos);
// The month's book was accepted without documents of the month (its message: TextoLibroAceptadoSinDocumentos).
OVLN_DECLARE_EXCEPTION(ELibroAceptadoSinDocumentos, Exception)
// A book or report another run of the company is making or sending, met by a module that does not wait for it
// (RechazarSiOcupado): the transaction that needed it writes nothing; its message names what is taken and says to
// try again. A send meeting it gives the book's result line instead (the book keeps its state).
OVLN_DECLARE_EXCEPTION(EBloqueoOcupado, Exception)

// The line of a run that waits for a lock another run of the company holds, and the message of one that does not
// wait (a window); Que names what is locked ("el libro de ventas de 03/2024", "sus reportes diarios").
QString LineaEsperaBloqueo(const QString& Que);
QString MensajeBloqueoOcupado(const QString& Que);

// A row of the book list as a send/receive run reads it.
struct TLibroListado {
    double IdLibro = 0;
    QString TipoEnvio;
    TEstadoDE Estado = TEstadoDE::Vacio;
    double TrackId = 0;
    bool Seleccionado = false;
};

// The rows a run processes, in order: the selected partial books first (a partial book goes before its final),
// then the other selected books, each in list order.
std::vector<TLibroListado> OrdenEnvio(const std::vector<TLibroListado>& Libros);

// The authority's side of a run: uploading a book file and asking for the state of a track id. The program's is
// the send data module (TEnvioLibrosSII); the tests give a fake.
class IEnvioLibros {
public:
    virtual ~IEnvioLibros() = default;
    // True with the track id; false with the error when the authority answered that it did not take the file. A
    // failure of the exchange is raised: an ETransporteSII (dte/authority/SiiHttp.h) whose request left says the
    // book may have been received.
    virtual bool EnviarLibro(const QString& Archivo, QString& TrackId, QString& Error) = 0;
    // True with the state letter and the rejection reasons; false (or an exception) when no answer came, the
    // reasons then holding what is known of the failure.
    virtual bool ConsultarTrackId(const QString& TrackId, QString& XmlRespuesta, QString& Estado,
                                  QStringList& Motivos) = 0;
};

// The installation's folders a send data module works in: the system folder (its external programs) and the
// working folder (the authority's token request is signed in its "DTE" folder).
struct TCarpetasEnvio {
    QString Sistema;
    QString Trabajo;
};
// The installation's folders, read from the environment (as the send run of documents reads them).
TCarpetasEnvio CarpetasEnvioDelEntorno();

// The issuer record of a book's send data module: the company values, the certificate, the environment and the
// folders. A blank working folder is the user's own temporary folder, never the process's current folder.
void LlenarSistemaEnvioLibros(TSistema& Sistema, const TDatosEmisor& Datos, const TCertificadoActivo& Certificado,
                              bool AmbienteProduccion, const TCarpetasEnvio& Carpetas);

// The program's side: a new send data module for each call, its issuer record filled from the company values, the
// certificate and the installation's folders (as the send run of documents does).
class TEnvioLibrosSII : public IEnvioLibros {
public:
    TEnvioLibrosSII(const TDatosEmisor& Datos, const TCertificadoActivo& Certificado, bool AmbienteProduccion,
                    const TCarpetasEnvio& Carpetas, db::Connection* Conexion);
    bool EnviarLibro(const QString& Archivo, QString& TrackId, QString& Error) override;
    bool ConsultarTrackId(const QString& TrackId, QString& XmlRespuesta, QString& Estado,
                          QStringList& Motivos) override;

private:
    TDatosEmisor FDatos;
    const TCertificadoActivo& FCertificado;
    bool FProduccion;
    TCarpetasEnvio FCarpetas;
    db::Connection* FConexion;
};

// --- The book data module -------------------------------------------------------------------------------------------

// The machinery every book shares: the documents of a run, one book generated inside one transaction (book row,
// relation rows, the signed XML stored in the row), deletion, the state update and the stored XML written back.
// A concrete module names its tables, builds its statements and creates its generator. The connection is the
// caller's (the company connection of a window, or what an unattended caller's function answers).
//
// Built so far: monthly total books (query-driven, pending and rejected books of the period replaced), special and
// rectifying books over a selection the caller hands in, and the sworn statements (one book per month of the range).
//
// The operations a descendant changes (the run, the book list's statement, the stored XML, the state update, the
// customer picker, how a chosen document is told apart, the book row and the relation rows) are virtual: a caller
// holding a TdmLibro& reaches the descendant's, never the base's.
class TdmLibro {
public:
    // Where an unattended run takes its connection from: the caller's function (books/ knows no start-up code).
    using TFuenteConexion = std::function<db::Connection&()>;

    explicit TdmLibro(db::Connection& Conexion);
    // The unattended constructor: the connection is the function's answer, asked once.
    explicit TdmLibro(const TFuenteConexion& Fuente);
    virtual ~TdmLibro();
    TdmLibro(const TdmLibro&) = delete;
    TdmLibro& operator=(const TdmLibro&) = delete;

    // Borrowed from the caller.
    const TCertificadoActivo* CertificadoActivo = nullptr;
    // The installation's edit masks, applied to every dataset of documents the module opens or makes, after its
    // display rules (the window layer hands them; without them the amounts keep the kind of value "IMPORTE" as
    // their display format, which only a window shows).
    std::function<void(TDataSet&)> AplicarMascaras;
    // True when built by the unattended constructor.
    bool EsTareaAutomatica() const { return FEsTareaAutomatica; }

    virtual QString CampoDocElectronico() const { return QStringLiteral("doc_electr"); }
    virtual QString TablaComprobantes() const = 0;
    virtual QString TablaLibros() const = 0;
    virtual QString TablaRelacion() const = 0;
    QString CampoIdLibro() const { return QStringLiteral("ID_") + TablaLibros(); }

    // The company values of the covers.
    TDatosEmisor DatosEmisor;
    // Told, in one Spanish line, when a lock of the module (a book's period, the reports' days) is held by another
    // run of the company and this one waits for it (without it the line goes to the log): once per book or report
    // and module, however many times the run meets it (its generation, then its send).
    std::function<void(const QString&)> AlEsperarBloqueo;
    // A window's module does not wait for another run: a lock held by one raises EBloqueoOcupado at once
    // (MensajeBloqueoOcupado), the transaction undone, and the user tries again when that run ends.
    bool RechazarSiOcupado = false;
    // What the module's book is called in its lines ("el libro de ventas"); a monthly book adds " de mm/yyyy".
    virtual QString NombreLibro() const { return QStringLiteral("el libro"); }
    // The book IdLibro as its result lines name it (TituloLibro): its kind and, for a monthly book, its stored
    // period.
    QString TituloDe(double IdLibro);

    // Refuses a monthly book the period's stored books do not allow (ValidarGeneracion above).
    void ValidarGeneracion(const TFiltro& Filtro);
    // The documents of a run: validation, then (monthly total) only documents no accepted or sent monthly book
    // holds; the module's query opens in Comprobantes().
    virtual void ConsultarComprobantes(TFiltro& Filtro);
    TDataSet* Comprobantes() const;
    // The documents chosen by hand for a book built from a selection (DeboSeleccionarComp): the structure of the
    // documents plus "CORRECCION" (string 14). SeleccionarComprobante copies the current document of Comprobantes()
    // with its correction; a document already chosen stays one row.
    TDataSet* CompSelec() const;
    // The pre-check runs first: a refused document is not chosen and its reasons go to ComprobantesConErrores;
    // answers whether it was chosen.
    bool SeleccionarComprobante(const QString& Correccion);
    // The same with the correction a document starts with (CorreccionInicial of its "EstadoLibro").
    bool SeleccionarComprobante();
    const std::vector<TComprobanteConError>& ComprobantesConErrores() const { return FErrores; }
    // A monthly total book takes every document of Comprobantes() without a choice: each goes through the same
    // pre-check, on the RUT and name the book writes (an occasional customer's own, stored with the document), the
    // refused ones to ComprobantesConErrores; answers how many were refused. Other books (chosen by hand) and the
    // day reports check nothing here.
    int RevisarComprobantesDelLibro();
    void LimpiarErrores() { FErrores.clear(); }
    // Or a selection the caller built (borrowed), with the same columns.
    void SetCompSelec(TDataSet* Seleccion) { FCompSelec = Seleccion; }

    // Every document of Comprobantes() chosen through the pre-check (SeleccionarComprobante with its initial
    // correction); answers how many were chosen.
    int SeleccionarTodosLosComprobantes();

    // The selection windows work on copies, so that leaving one with Cancel changes nothing of the book's choice:
    // the offered documents (ConsultaComp: the rows of Comprobantes() with "Seleccionado", false, and "CORRECCION",
    // the correction each starts with) and the working copy of the choice (TemporalCompSelec: the structure of the
    // chosen documents).
    //
    // ConsultaComp is built again from Comprobantes() after each ConsultarComprobantes of a run.
    TDataSet* ConsultaComp();
    // The working copy starts as a copy of the chosen documents (empty when none were chosen).
    void CopiarCompSelecATemporal();
    TDataSet* TemporalCompSelec() const { return FTemporal.get(); }
    // The ticked offered documents go to the working copy through the pre-check (a refused one goes to
    // ComprobantesConErrores, a document already there stays one row); answers how many were added.
    int AgregarCompSelecATemporal();
    // Accept: the working copy's documents that are not chosen yet are added to the chosen documents, each document
    // one row.
    void CopiarTemporalACompSelec();
    // Closing a selection window: the offered documents and the working copy are emptied, the choice is kept.
    void LimpiarTemporales();
    // Whether documents are chosen for the book.
    bool ComprobantesSeleccionados() const;
    // Forgets the choice (a new book type, sending type or period).
    void LimpiarSeleccion();

    // The documents of one stored book into Comprobantes() (the amounts as the filter asks, the detail windows'
    // form when its EsConsultaDeDocumentos); the generated-book window shows them (ConsultarComprobantesGenerados).
    TDataSet* ConsultarComprobantes(double IdLibro, const TFiltro& Filtro);
    TDataSet* ConsultarComprobantesGenerados(double IdLibro, const TFiltro& Filtro);
    // The books that hold documents of a type and number range; "No existe información para consultar." when none
    // does. A module without such a list (the day reports) answers nothing.
    TDataSet* ConsultarLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp, const QString& HastaComp);
    // The pickers of the selection windows (statements above), opened on the module's connection.
    virtual TDataSet* ConsultarClientes();
    virtual TDataSet* ConsultarTiposComp();
    TDataSet* CargarSucursales(bool FiltraSucursalesSinRutOFecha);
    // How many documents the filter's run would offer (SQLCantidadComprobantes).
    int CantidadComprobantes(const TFiltro& Filtro);

    // Generates the filter's book in one transaction: nothing is written when anything fails. The period's lock
    // (BloquearPeriodo) is taken before the stored books are checked, so two runs never build the same book. Under
    // it, a document the book would hold whose state the book reads and that has no final state yet (sent and not
    // answered, or never sent: SQLComprobantesPorConocer) keeps the book from being made: EEstadosPorConocer names
    // them and why (books/uEstadosPorConocer.h), and the run that sends them and learns their states makes it. A monthly total would hold every
    // document of the run; a book made of chosen documents (DeboSeleccionarComp) only those chosen.
    virtual void GenerarLibro(TFiltro& Filtro);
    // Takes the lock of the filter's book kind (the module's book table) and month for the connection's open
    // transaction, waiting while another run holds it; released when that transaction ends.
    void BloquearPeriodo(const TFiltro& Filtro);
    // The demo's monthly step: under the period's lock, generates the filter's book (all its documents chosen, and
    // waiting on every document of the month as a monthly total does) unless the module already holds a book of
    // the filter's month; answers whether it generated one. A second run at once waits for the first and finds its
    // book. A monthly total the authority accepted that leaves out documents the month's book would declare now (or
    // that wait for their state) raises ELibroAceptadoSinDocumentos naming them: the user sends an adjustment book.
    bool GenerarLibroSiFalta(TFiltro& Filtro);
    // The key of the last book written.
    double IdLibro() const { return FIdLibro; }

    // The books of the months from Desde's to Hasta's (SQLListaLibros), in memory with their texts (CopiaConTextos);
    // "No existe información para consultar." when there is none.
    TDataSet* ConsultarLibros(TDateTime Desde, TDateTime Hasta);
    // The current row of ConsultarLibros() as a send/receive run reads it.
    TLibroListado LibroActual(bool Seleccionado) const;
    // The list of the last ConsultarLibros (none before it).
    TDataSet* Libros() const { return FLibros.get(); }
    // The ticked books of the list, as a send/receive run takes them.
    std::vector<TLibroListado> LibrosSeleccionados();

    // Removes a book and its relation rows in one transaction.
    void EliminarLibro(double IdLibro);
    // The stored XML written to the user's temporary folder ("Libro" + table + key + ".xml") exactly as it was
    // generated; the file name, or empty when the book has none.
    virtual QString ConsultarXMLLibro(double IdLibro);
    // The state after an upload or a track-id answer; "G" writes nothing. EDatabaseError "Los datos fueron
    // modificados por otro usuario." when no row changed.
    virtual void ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro);

    // Sends the selected pending and rejected books and asks for the state of the selected sent ones (OrdenEnvio);
    // each book gives one result line in ListaResultados. Upload and query failures are result lines, never
    // exceptions, and the book keeps its state.
    //
    // Each book is sent exactly once, as documents are: it is claimed first (its row read again under an update
    // lock held until its state is written, so a second run waits and then finds it sent) and recorded in the
    // journal of uploads under way (uLibrosEnCurso.h) before it leaves. An upload whose answer does not say what
    // became of it (a cut connection, an error status, a page that is not the authority's) leaves the record:
    // "Envío en curso sin confirmación del SII", and the book is not uploaded again by this run. A later run
    // settles it: by its track id when the authority gave one; otherwise the book goes out again, and an answer
    // "LRH" to it (the authority already holds a complete book of that period: the copy whose answer was lost)
    // makes it accepted instead of rejected.
    void EnviarRecibirSII(const std::vector<TLibroListado>& Libros, IEnvioLibros& Envio);

    // Builds a rejected partial book again from its documents, together with its final book, in one transaction,
    // then sends it. A failure rolls everything back, gives its text as the book's result line and sends nothing
    // (the rejected XML is never sent again). Only partial books are handled.
    void Regenerar_EnviarLibro(double IdLibro, TFiltro& Filtro, IEnvioLibros& Envio);

protected:
    // The module's query of the documents of a run.
    virtual QString SQLComprobantes(const TFiltro& Filtro) const = 0;
    // The documents of the filter's period whose state the book reads and is still to be known (T_COMP, N_COMP,
    // T_DOC_DTE, FECHA_EMIS; SQLDocumentoPorConocer of books/uEstadosPorConocer.h): empty for a book that reads no
    // state.
    virtual QString SQLComprobantesPorConocer(const TFiltro& Filtro) const
    {
        (void)Filtro;
        return {};
    }
    // Takes a named lock for the connection's open transaction, waiting while another run holds it, for as long as
    // it holds it (no command time-out cuts the wait: only the holder's commit, rollback or lost session ends it);
    // released when that transaction ends. Que names what is locked in the line of AlEsperarBloqueo. With
    // RechazarSiOcupado it does not wait: EBloqueoOcupado.
    void BloquearRecurso(const QString& Recurso, const QString& Que);
    // The count of those documents (column "cantidad").
    virtual QString SQLCantidadComprobantes(const TFiltro& Filtro) const = 0;
    // Opens Sql on the module's connection into Destino (replacing what it held).
    TDataSet* Abrir(std::unique_ptr<TDataSet>& Destino, const QString& Sql);
    // A new generator for the filter's book, with its tax dataset.
    virtual std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) = 0;
    // After the documents of a monthly total opened: the module loads what the generator reads besides them.
    virtual void RefrescarComprobantes(const TFiltro& Filtro);
    // Whether the current document gets a detail line (IncluirEnDetalle of its type and electronic flag).
    virtual bool IncluirEnDetalleDe(TDataSet& Documentos) const;
    // Before each generator step of a document: the module positions its tax lines.
    virtual void PosicionarImpuestos(TDataSet& Documentos) { (void)Documentos; }
    // The totals (and their taxes, in the generator's tax dataset) of the books already sent of the period: an
    // adjustment book starts from them.
    virtual TDataSet* ConsultarResumenPeriodo(const TFiltro& Filtro) = 0;
    // The documents of one stored book.
    virtual QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const = 0;
    // The totals (and their taxes) of a final book and its partial books.
    virtual TDataSet* ConsultarResumenPeriodoLibro(double IdLibroFinal) = 0;
    // Reasons to refuse the current document of Comprobantes() that the module adds (the sworn statement's tax
    // rates without the authority's code).
    virtual QStringList MotivosRechazoModulo(const TFiltro& Filtro, TDataSet& Documento)
    {
        (void)Filtro;
        (void)Documento;
        return {};
    }
    // The documents' date column for the sworn statements' months.
    virtual QString CampoFechaDeclaracion() const { return QStringLiteral("fecha_emis"); }
    // Whether the book table keeps each book's period (fecha_des) and rejection reason: the day reports keep a day
    // and no reason, and are sent without the period's lock.
    virtual bool LibrosConPeriodo() const { return true; }
    // The book table's column of the rejection reason.
    virtual QString CampoMotivoRechazo() const { return QStringLiteral("motivorech"); }
    // The statement of the book list (ConsultarLibros), key as id_libro.
    virtual QString SQLListaLibros(TDateTime Desde, TDateTime Hasta) const;
    // The key that tells a chosen document apart (a document already chosen stays one row): its type and number.
    virtual QString ClaveSeleccion(TDataSet& Documento) const;
    // Writes the run's book row (pending, the filter's dates and kinds) and answers its key.
    virtual double AgregarLibro();
    // The columns that name a document in the relation table besides the book key and the correction, as the
    // document datasets spell them (T_COMP and N_COMP first).
    virtual QStringList CamposRelacion() const { return {QStringLiteral("T_COMP"), QStringLiteral("N_COMP")}; }
    // A statement the run sends that changes the book tables, as it is sent (a descendant may log it).
    virtual QString Sentencia(const QString& Sql) const { return Sql; }
    // The statement of ConsultarLibrosComprobantes (empty: the module has none).
    virtual QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                          const QString& HastaComp) const
    {
        (void)TipoComp;
        (void)DesdeComp;
        (void)HastaComp;
        return {};
    }
    // The module's display rules on a dataset of documents (the run's, a stored book's, the offered and the chosen
    // copies), applied whenever one is opened or made.
    virtual void ConfigurarCampos(TDataSet& Documentos) { (void)Documentos; }
    // The amounts of a dataset of documents get the kind of value "IMPORTE" as their display format, then the
    // module's display rules and the installation's masks run.
    void PrepararCampos(TDataSet& Documentos);
    // Whether the module gives each relation row its key (ObtenerNuevoIdRelacion) instead of the database.
    virtual bool RelacionConClavePropia() const { return false; }
    virtual double ObtenerNuevoIdRelacion() { return 0; }

    db::Connection& Conexion() const { return FConexion; }
    // True when Comprobantes() holds the run's query (not a stored book's documents).
    bool ComprobantesDelFiltro() const { return FComprobantesDelFiltro; }
    const TFiltro& Filtro() const { return *FFiltro; }

private:
    // BloquearPeriodo for the month of Desde.
    void BloquearMes(TDateTime Desde);
    void GenerarLibroMensualTotal();
    void GenerarDesdeSeleccion();
    void GenerarLibroMensualAjuste();
    void GenerarDeclaracionJurada();
    TDataSet& Seleccion() const;
    // The pre-check of a chosen document (the current row of Documento): its reasons, empty when it may be chosen.
    QStringList MotivosRechazo(TDataSet& Documento);
    // Appends the current row of Origen to Destino with its correction (Destino made with the structure of the
    // chosen documents when empty).
    void AgregarFila(std::unique_ptr<TDataSet>& Destino, TDataSet& Origen, const QString& Correccion);
    // One book over the documents Incluir accepts: book row, cover, detail (and segment for an adjustment) and
    // period, relation rows, stored XML. Antes runs on the new generator first.
    void Recorrer(TDataSet& Documentos, const std::function<bool(TDataSet&)>& Incluir,
                  const std::function<void(TGeneradorLibros&)>& Antes = {});
    // The relation row of the current document of Documentos.
    QString FilaRelacion(TDataSet& Documentos, const QString& Id, const QString& Correccion);
    void GuardarRelaciones(const QStringList& Filas);
    void EnviarLibro(double IdLibro, IEnvioLibros& Envio);
    void RegenerarParcial(double IdLibro, double IdLibroFinal, qint32 Segmento);
    void GuardarXML(TGeneradorLibros& Generador, double IdLibro);
    void RecibirLibro(double TrackId, double IdLibro, IEnvioLibros& Envio);

    db::Connection& FConexion;
    bool FEsTareaAutomatica = false;
    bool FComprobantesDelFiltro = false;
    std::unique_ptr<TDataSet> FComprobantes;
    std::unique_ptr<TDataSet> FLibros;
    std::unique_ptr<TDataSet> FClientes;
    std::unique_ptr<TDataSet> FTiposComp;
    std::unique_ptr<TDataSet> FSucursales;
    TDataSet* FCompSelec = nullptr;
    std::unique_ptr<TDataSet> FSeleccion;
    QSet<QString> FClavesSeleccion;  // T_COMP + N_COMP of the rows of FSeleccion
    std::unique_ptr<TDataSet> FConsultaComp;
    bool FConsultaCompVigente = false;
    // While GenerarLibroSiFalta runs: its book holds every document of the month, so it waits on all of them.
    bool FLibroDelMes = false;
    std::unique_ptr<TDataSet> FTemporal;
    QSet<QString> FClavesTemporal;
    // The locks whose wait this module already told (AlEsperarBloqueo), by what they name.
    QSet<QString> FEsperasDichas;
    std::unique_ptr<TDataSet> FLibrosComp;
    std::vector<TComprobanteConError> FErrores;
    TFiltro* FFiltro = nullptr;
    double FIdLibro = 0;

private:
    // The journal of book uploads under way, on a connection of its own (created on first use).
    TLibrosEnCurso& LibrosEnCurso();
    std::unique_ptr<TLibrosEnCurso> FLibrosEnCurso;
};
