#pragma once
// The send data module: the entry point of the send road and of the state queries. Given a batch of work items
// (TComprobantes of TCompSII) enviarDTEs reads every document into the coordinator's collection, writes and signs
// the envelope, saves it in the DTE working folder, uploads it (SOAP upload, or the receipts REST service when the
// first document is a receipt, 39 or 41, by its own type) and hands the results back to the items;
// consultarDTEsTrackIds asks the authority for each item's state. It also uploads the tax books and builds the
// customer copies.
//
// What the items are told:
//  - only an item whose signed DTE went into an uploaded envelope receives the track id; an item whose document
//    did not load, was not stamped or signed, or whose envelope was not uploaded keeps an empty track id (its
//    state stays as it was) and gets a result line in ListaResultados;
//  - receipts go in envelopes of at most MaxDocumentosEnvioBoleta (500) documents, and every envelope (invoices
//    too) stays within TamanoMaximoEnvio bytes: a batch is sent in as many envelopes as that takes, each with its
//    own track id;
//    when one of them fails after another was uploaded, enviarDTEs answers True (so that the caller stores the
//    uploaded ones) with the failure in Error and in the failed items' result lines;
//  - envelopes overlap: while one is uploaded and its answer awaited (on a thread of its own), the next is read,
//    written and signed; the answers are settled in the envelopes' order, and the next envelope leaves only once
//    the answer of the one before is in. When the list asks for it (TComprobantes::EscrituraPorEnvio), each
//    uploaded envelope's items are written back as soon as its answer is in, on a thread of its own (in the
//    caller's transaction, on the items' connection), while the next one is uploaded and the one after it is read,
//    written and signed; write-backs run one at a time in the envelopes' order, and an envelope leaves only once the
//    write-back of the one two places before it is done (so no more is uploaded than when each was written back in
//    turn). A reading that runs statements on the batch's connection waits for the write-back under way. A failure
//    of a write-back is raised (after the upload under way has its answer; nothing more leaves): the caller's
//    transaction cannot be trusted any more;
//  - after a state query each item records whether its own query got an answer: one item's failure does not
//    discard the others' answers, and an item without an answer writes nothing.

#include "dte/sending/uEnviosEnCurso.h"
#include "dte/sending/uEtapasEnvio.h"
#include "dte/sending/uConexionesLectura.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "dte/authority/uBoletaElectronicaRestService.h"
#include "dte/sending/UDTECoordinadora.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/model/uSistema.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/reception/uDTEVerificacionRecepcion.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

class Tdmwscl;
class TCompSII;

namespace db {
class Connection;
}

// Reads one stored document into the coordinator's collection (the sales or dispatch adapter over the module's
// queries). False, with the reason in Error, when the document could not be read; database errors may also be
// raised.
class ICargaDocumentos {
public:
    virtual ~ICargaDocumentos() = default;
    virtual bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool AmbienteCertificacion,
                                 QString& Error) = 0;
};

class TEnviosEnCurso;

// What the authority answered about a document whose upload may or may not have reached it.
enum class TResultadoEnCurso {
    SinRespuesta,  // no usable answer: the document waits, it is not uploaded again
    NoRecibido,    // the authority does not know the document: it can be uploaded again
    Conocido,      // the authority has the document: its state is in the item (EstadoDe, XmlResSII, MotivoRechSII)
};

// Whether an envelope's upload-state answer (the authority's SII:RESPUESTA) says it took no document of the type:
// the envelope refused whole as a repeat (RPT), or processed (EPR) with every document of that type refused. A
// document the authority nevertheless holds accepted came in another upload. False for anything else, an answer
// that cannot be read included.
bool EnvioSinAceptadosDelTipo(const QString& XmlEstadoEnvio, int TipoDte);

// Whether an envelope's upload-state answer says it refused the document of that type and folio. Where the answer
// lists, for the type, the documents the envelope refused or repaired (DETALLE_REP_RECH: type, folio, code), the
// document refused is one listed with any code but a repair (RPR); where it gives the counts only, the document is
// taken as refused only when the envelope took no document of its type (EnvioSinAceptadosDelTipo): among several of
// a type with some refused, the counts do not tell which.
bool EnvioRechazoDocumento(const QString& XmlEstadoEnvio, int TipoDte, qint64 Folio);

// Removes the company's (Rut) envelope files an interrupted run left pending in Carpeta, the DTE working folder:
// written and never uploaded (no journal record of Conexion names them). Answers how many went.
int RetirarSobresPendientes(db::Connection* Conexion, const QString& Carpeta, const QString& Rut);

class TdmDTEcl : public TdmDTEclConsultas {
public:
    // The most receipts one REST envelope carries.
    static constexpr int MaxDocumentosEnvioBoleta = 500;
    // The largest envelope, in bytes: below the 10,000,000 bytes beyond which an XML parser without its "huge"
    // switch (libxml2's, and so the authority's checks as we reproduce them) refuses a document, with room left.
    static constexpr qsizetype TamanoMaximoEnvioPorDefecto = 8 * 1000 * 1000;
    // The module's own reading of a batch of at least this many documents goes ahead of the writer on connections
    // of its own (TLecturaAnticipada), whose readers also fill the sales documents: one reader per core (a reader
    // mostly waits for the database), at most MaxLectoresAnticipados, up to AdelantoLectura documents (two receipt
    // envelopes: the next envelope is read whole while one is signed) past the furthest one taken. A smaller batch
    // is read on the module's connection.
    static constexpr size_t MinDocumentosLecturaAnticipada = 16;
    static constexpr int MaxLectoresAnticipados = 8;
    static constexpr size_t AdelantoLectura = 1024;
    // Retries of a state query that failed, and the wait before each (milliseconds).
    static constexpr int ReintentosConsulta = 10;
    static constexpr int EsperaReintentoMs = 100;

    // The installation's settings of a send run, under the machine's keys (RegKeyLlaves): the largest envelope in
    // bytes, the authority's upload limit (never above TamanoMaximoEnvioPorDefecto), and the threads that sign
    // (0: one per core).
    static inline const QString AjusteTamanoMaximoEnvio = QStringLiteral("TamanoMaximoEnvio");
    static inline const QString AjusteHilosFirma = QStringLiteral("HilosFirma");
    struct TAjustesEnvio {
        qsizetype TamanoMaximoEnvio = TamanoMaximoEnvioPorDefecto;
        int HilosFirma = 0;
    };
    // The settings from their stored texts: a missing, unreadable or out-of-range value keeps its default.
    static TAjustesEnvio LeerAjustesEnvio(const QString& TamanoMaximoEnvio, const QString& HilosFirma);

    // Takes the installation's settings of a send run.
    TdmDTEcl();
    ~TdmDTEcl() override;
    TdmDTEcl(const TdmDTEcl&) = delete;
    TdmDTEcl& operator=(const TdmDTEcl&) = delete;

    // The program's database connection (borrowed), copied in by the batch manager.
    db::Connection* ADOConn = nullptr;

    // Issuer and run settings, filled by the caller before the first send.
    TSistema& Sistema();
    // The SOAP client, created on first use for the environment of Sistema, with its token.
    Tdmwscl& dmWScl();
    TDTECoordinadora& DTE() { return FDTE; }

    // The most receipts per REST envelope of this module (MaxDocumentosEnvioBoleta unless changed).
    int MaxBoletasPorEnvio() const { return FMaxBoletasPorEnvio; }
    void SetMaxBoletasPorEnvio(int v) { FMaxBoletasPorEnvio = v > 0 ? v : MaxDocumentosEnvioBoleta; }
    // The largest envelope of this module, in bytes (TamanoMaximoEnvioPorDefecto unless changed).
    qsizetype TamanoMaximoEnvio() const { return FTamanoMaximoEnvio; }
    void SetTamanoMaximoEnvio(qsizetype v) { FTamanoMaximoEnvio = v > 0 ? v : TamanoMaximoEnvioPorDefecto; }
    // Threads that write, stamp and sign the documents of an envelope (0, the default: one per core).
    int HilosFirma() const { return FHilosFirma; }
    void SetHilosFirma(int v) { FHilosFirma = qMax(0, v); }
    // How documents are read (borrowed); by default the module's own queries and the coordinator's adapters on
    // ADOConn.
    void SetCargaDocumentos(ICargaDocumentos* ACarga) { FCarga = ACarga; }
    // The wait between retries of a state query and between seed attempts; the default sleeps for real.
    void SetEspera(std::function<void(int)> AEspera);

    bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML);
    // Removes the company's envelope files an interrupted run left pending in the DTE working folder (written, never
    // uploaded, in no journal record) and answers how many went; enviarDTEs does it before it writes.
    int RetirarSobresPendientes();
    // The time the send runs of this module spent in each stage, summed since it was created or set back.
    TTiemposEnvio& Tiempos() { return FTiempos; }
    // True when at least one item's query got an answer (or the batch is empty).
    bool consultarDTEsTrackIds(TComprobantes& CompSII);

    // The journal of uploads under way (borrowed; none: nothing is recorded).
    void SetEnviosEnCurso(TEnviosEnCurso* Diario) { FEnCurso = Diario; }
    // Asks the authority about one document by issuer, type, folio, date, amount and receiver (the item carries
    // them): the recovery of an upload whose answer never came.
    TResultadoEnCurso ConsultarEnvioEnCurso(TCompSII& Item);
    // Settles a document whose upload of an earlier run got no answer (it has a journal record): the authority
    // knows it → its signed DTE, amounts and state are written (inside the caller's transaction) and the record
    // goes; it does not → the record goes and the document can be sent; no answer, or the record is of this very
    // run → it waits. False when the document must not be uploaded now; its result line goes to Resultados.
    bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados);
    // The invoices of the batch sent again by this run after their recovery found them not received
    // (ReenviadoSinConfirmar) and now sent: when the authority holds the document accepted and refused this copy
    // as a repeat, the item takes the state of the copy it holds, without the refused copy's track id, written at
    // once (inside the caller's transaction), as the state query of a later run would. Answers how many.
    int SaldarCopiasRepetidas(TComprobantes& CompSII);
    bool consultarTrackId(const QString& trackId, QString& xmlResponse, QString& estado, QStringList& motivoRechazo);
    bool enviarLibroAlSII(const QString& Path, QString& TrackId, QString& ErrorMsg);
    bool generarXMLEnvioCliente(TComprobantes& CompSII);
    // Checks of received envelopes: the authority's schema folder, its CAF keys, the recognised certification
    // authorities and the lookup of documents received before (uDTEVerificacionRecepcion.h); what is left empty is
    // the installation's. The receiver RUT is validarDTEProveedor's.
    TConfigRecepcion& ConfigRecepcion() { return FConfigRecepcion; }
    // Reads a supplier's envelope (its text as read in the ANSI code page) into DTE().Documentos() and checks it
    // before it is answered: the envelope's state and each document's are recorded in the collection for the
    // acknowledgement. rutReceptor is our company (Sistema().RutCompany when blank). True only when the envelope
    // and every document in it were received; otherwise False with the reasons, one per line, in Error. A document
    // received without its signer's certificate checked (no recognised authorities configured) adds its line to
    // Error even when True.
    bool validarDTEProveedor(const QString& xmlDTE, const QString& rutReceptor, QString& Error);
    bool validarDTEProveedor(const QString& xmlDTE, const QString& rutReceptor);

private:
    struct TSobre;
    struct TSubida;
    struct TCorridaEnvio;
    struct TFallaEscritura;
    // Reads, writes, stamps and signs the next envelope from Corrida.Indice on (moving it past the envelope's items)
    // and takes out of the writer's collection all that its items are handed back, since the next envelope reuses
    // the collection. A failure is kept in the envelope (Falla), with the index where it stopped.
    std::unique_ptr<TSobre> PrepararSobre(TCorridaEnvio& Corrida);
    void PrepararSobre(TCorridaEnvio& Corrida, TSobre& Sobre);
    // The envelope's journal records and what each of its items is handed back, taken out of the writer's collection
    // once the envelope is signed and the documents that did not fit went back. Docs: each item's document (none:
    // not read).
    void TomarEntregas(const TCorridaEnvio& Corrida, TSobre& Sobre, const std::vector<TDocumento*>& Docs);
    // Confirms an envelope's journal record (its documents went to the journal as they were signed): the commit is
    // awaited on a thread of its own.
    void Registrar(TSobre& Sobre);
    // The journal record of an envelope that will not leave, taken back (none started: nothing).
    void QuitarRegistro(TSobre* Sobre);
    // Uploads the envelope once its journal record is in, on a thread of its own.
    void Despachar(TSobre& Sobre);
    TSubida Subir(TSobre& Sobre);
    // Settles an envelope in the batch's order: its result lines, the handing back of what went into it and, when
    // it was uploaded and the list asks for it, its write-back, started on a thread of its own (the one before it
    // is waited for first). Subida: the upload's answer (none: not uploaded).
    void Cerrar(TCorridaEnvio& Corrida, TSobre& Sobre, const TSubida* Subida);
    // Waits for the write-back under way, if any; its failure is raised as TFallaEscritura.
    void EsperarEscritura(TCorridaEnvio& Corrida);
    // Whether reading a document may run statements on the batch's connection (the one the write-back runs on):
    // a reader of the caller's, the module's own queries, or a reading made ahead while the module's shared
    // queries (issuer parameters, customers' article codes) are still to be opened.
    bool LecturaUsaConexionDelLote(bool LeidaAntes) const;
    struct TEstadoEnvioBoleta {
        QString Texto;
        bool Recibido = true;
        bool Repetido = false;  // refused whole as a repeat of an upload the authority already holds (RPT)
        QSet<QPair<int, qint64>> DocumentosRepetidos;  // type and folio of each document refused as a repeat
    };

    // Sesion: the authority's session asked for while the envelope was written (none: made here if needed).
    bool enviarDocumentosAlSII(const QString& Path, QString& TrackId, QString& Error,
                               std::future<void>* Sesion = nullptr);
    bool EnviarBoletasAlSII(const QString& Path, QString& TrackId, QString& Error);
    // Token: the receipt service's token obtained while the envelope was written (none: asked here).
    bool EnviarBoletasAlSII(const QString& Path, QString& TrackId, QString& Error, bool& PeticionEnviada,
                            std::future<TTokenBoleta>* Token = nullptr);
    // The receipt service's settings of this issuer, and a receipt's state asked by document.
    TServiceParams ParametrosBoletas() const;
    std::unique_ptr<TServiceGetStatusResponse> EstadoBoletaPorDocumento(TCompSII& Item) const;
    // Raises when the signing certificate is outside its validity on the signing date (the clock's now).
    void VerificarVigenciaCertificado();
    // The journal records of the items of one envelope that went into it (their signed DTE and its data); Digest is
    // that of the envelope file's bytes.
    // Documentos holds each item's document in the writer's collection (none: not read).
    std::vector<TEnvioEnCurso> EnviosDelGrupo(const std::vector<TComprobante*>& Grupo,
                                              const std::vector<TDocumento*>& Documentos, const QString& Archivo,
                                              const QString& Digest);
    bool ConsultarEstadoDocumento(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo, QString& estado);
    bool ConsultarEstadoBoleta(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo, QString& estado);
    // Repetido (when given): whether the upload refused Item (the whole envelope or the document) as a repeat.
    bool ConsultarEstadoEnvioBoleta(const QString& TrackId, QString& Texto, const TCompSII* Item = nullptr,
                                    bool* Repetido = nullptr);
    static bool EsComprobanteVentas(const QString& TipoDte);
    // The default reading: the sales or dispatch queries of the item, then the matching adapter. A failure of the
    // item (its queries or its adapter) is its Error: the item is left out of the batch.
    bool CargarDocumentoPropio(TComprobante& Item, QString& Error);
    // The same from a reading made ahead (its queries opened on a reader's connection).
    bool CargarDocumentoLeido(TComprobante& Item, TLecturaAnticipada::TLeido& Leido, QString& Error);
    // Reads an item's document into the writer's collection as the send road reads it: the caller's reader, the
    // reading made ahead (Leido), or the module's own statements; on the batch's connection only while no
    // write-back holds it.
    bool LeerDocumento(TComprobante& Item, TLecturaAnticipada::TLeido* Leido, QString& Error);
    // The writer cut the envelope being read: whether the reading may stop here, the envelope being the one that
    // reading the rest of its items would give. It is when no item left is of the other kind (receipts or not: the
    // writer refuses such a mix whole) and the last item left can be read (an envelope goes only when its last item
    // taken was read): that one is read now, CargaOk set, and its document kept for its own envelope.
    bool CorteSinLeerElResto(TCorridaEnvio& Corrida, bool& CargaOk);
    static int LectoresAnticipados();
    void Esperar(int ms);

    TSistema FSistema;
    TDTECoordinadora FDTE;
    std::unique_ptr<Tdmwscl> FdmWScl;
    ICargaDocumentos* FCarga = nullptr;
    std::function<void(int)> FEspera;
    int FMaxBoletasPorEnvio = MaxDocumentosEnvioBoleta;
    qsizetype FTamanoMaximoEnvio = TamanoMaximoEnvioPorDefecto;
    int FHilosFirma = 0;
    TEnviosEnCurso* FEnCurso = nullptr;
    TTiemposEnvio FTiempos;
    // The read-ahead's connections, kept from one run to the next (closed with the module).
    TConexionesLectura FConexionesLectura;
    // The batch's connection while a run's write-back goes on a thread of its own: held by that write-back, and by
    // the run's thread while it reads on that connection.
    std::mutex FConexionLote;
    // Upload states of receipt envelopes already asked in this state query run, by track id.
    QHash<QString, TEstadoEnvioBoleta> FEstadosEnvio;
    // The upload-state answers of the invoices' envelopes asked in this state query, by track id.
    QHash<QString, QString> FEstadosEnvioDTE;
    // The uploads whose state query got no answer of the authority in this query run: named once each.
    QSet<QString> FEnviosSinEstado;
    // Why the last state query of a document or receipt got no answer (the line of a query that failed says it).
    QString FFallaConsulta;
    // Whether the invoice's upload (its track id) refused it (EnvioRechazoDocumento) while the authority holds it
    // accepted: the item is then marked a repeated copy.
    void MarcarCopiaRepetida(TCompSII& Item);
    TConfigRecepcion FConfigRecepcion;
};

// A list as one delimited text: items joined by ",", an item with a blank, a comma or a quote within quotes
// (inner quotes doubled).
QString TextoDelimitado(const QStringList& Lista);
// The items of such a text, read back (blank items left out).
QStringList ItemsDelimitados(const QString& Texto);
