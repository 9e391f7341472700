#pragma once
// The DTE writer: turns each document of the model into the text of one DTE element with its electronic stamp
// (TED), signs it with the issuer's certificate, and wraps the signed documents of a batch in the signed envelope
// that is uploaded to the authority (EnvioDTE, or EnvioBOLETA for receipts). It also wraps one stored DTE in an
// envelope of its own for the customer.
//
// The text is written line by line, not through a DOM: the exact layout is the contract. Inside the DTE every line
// ends in CR LF; the envelope's fixed parts end in CR until the envelope is signed, after which every line ends in
// CR LF; the XML declaration put in front last ends in CR alone. The file declares ISO-8859-1, as the authority's
// files always have, and is: every text value is brought into ISO-8859-1 by the one rule of TextoIso88591
// (uDTEXMLUtil.h) before it is cut, stamped and signed ("€" becomes "EUR", curly quotes straight ones, dashes "-",
// anything else outside ISO-8859-1 "?"), and a document whose values needed it is logged once. The byte conversion
// stays Windows-1252 only so that a DTE stored before this rule keeps its signed bytes in a customer copy.
//
// A document that cannot be stamped or signed (no folio authorisation, an unreadable CAF key, a certificate that
// does not open) is never written with an empty stamp: it leaves the batch with its reason
// (DocumentosRechazados) and is not counted in the envelope's cover.
//
// One writer serves a whole batch. Documents and envelopes are signed in memory: no temporary file is written, so
// writers never collide in a shared working folder and nothing of a batch is left on disk.

#include "dte/model/uMetaInfoXML.h"
#include "dte/model/uTiposDTE.h"

#include "platform/crypto/Certificate.h"
#include "platform/xml/Dom.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace xml {
struct CanonicoHijoSimple;
}

class TDocumento;
class TDocumentos;
class TSistema;
struct TDetalle;
struct TDescuentoRecargo;
struct TInformacionReferencia;
struct TSubTotal;
struct TComisionyOtrosCargo;

// A failure of the writer raised to its caller (the customer copy's signature).
OVLN_DECLARE_EXCEPTION(EDTEXMLAdapter, Exception)

// A value handed to AgregarElemento: text or a number (dates are numbers: TDateTime). The rule table's kind for
// the element decides how it is written, not the C++ type.
class TValorElemento {
public:
    TValorElemento(const QString& Texto) : FTexto(Texto), FEsTexto(true) {}
    TValorElemento(const char16_t* Texto) : FTexto(QString::fromUtf16(Texto)), FEsTexto(true) {}
    TValorElemento(double Numero) : FNumero(Numero) {}
    TValorElemento(int Numero) : FNumero(Numero) {}
    TValorElemento(qint16 Numero) : FNumero(Numero) {}

    bool EsTexto() const { return FEsTexto; }
    const QString& Texto() const { return FTexto; }
    double Numero() const { return FNumero; }

private:
    QString FTexto;
    double FNumero = 0;
    bool FEsTexto = false;
};

// What the rule table answers for an element; Existe is false when it has no rule for it.
struct TReglaElemento {
    bool Existe = false;
    QString Nombre;  // the table's spelling
    quint8 Nivel = 0;
    qint32 Largo = 0;
    enumTipoCampo Tipo = _Alfa;
};

TReglaElemento BuscarRegla(TMetaInfoXML& MetaInfo, enumSeccion Seccion, int TipoDTE, const QString& Tag);

// The rule of AgregarElemento, without the writer: the line written for an element of section `Seccion` of a
// document of type `TipoDTE` with value `Valor`, or "" when nothing is written (no rule, level 0, an empty value,
// a number 0 whose level is not 1, a date 0). Text is cut to the rule's length, then escaped; numbers have no
// exponent and no trailing zeros; dates are yyyy-mm-dd.
QString LineaElemento(const TReglaElemento& Regla, enumSeccion Seccion, int TipoDTE, const TValorElemento& Valor);
QString LineaElemento(TMetaInfoXML& MetaInfo, enumSeccion Seccion, int TipoDTE, const QString& Tag,
                      const TValorElemento& Valor);

// "F" + folio + "T" + type, e.g. F1234T33.
QString IdentificacionDocumento(qint32 Folio, int TipoDTE);

// The written amounts of a document's instalments: each rounded to units, the last one taking the remainder of
// the total so that the written amounts add up to the rounded total.
QList<double> MontosPagosEscritos(double MntTotal, const QList<double>& Pagos);

// The caratula's type counts, in the order 33, 34, 56, 61, 52, 39, 41 (other types are not counted): each pair is
// (type, count), only types with at least one document.
QList<QPair<int, int>> ConteoPorTipo(const QList<int>& Tipos);

class TDTEXMLAdapter {
public:
    // Folder of the external programs and working folder (a trailing "/" is added). Fill replaces both with the
    // batch's own.
    TDTEXMLAdapter(const QString& pSysDir, const QString& pWrkDir);
    // The same with the folders of the program's environment object: its system folder (the logon session's) and
    // its working folder (this installation's client record). Raises when the program has no environment.
    TDTEXMLAdapter();
    virtual ~TDTEXMLAdapter();
    TDTEXMLAdapter(const TDTEXMLAdapter&) = delete;
    TDTEXMLAdapter& operator=(const TDTEXMLAdapter&) = delete;

    // Writes, stamps, signs and envelopes the whole collection. Uses Docs.Sistema (folders, certificate,
    // RutEnvia, the authority's RUT, resolution) and Docs.AmbienteCertificacion. On success XML holds the signed
    // envelope and each written document its signed DTE (xmlDTE) and stamp (timbreElectronico). A document that
    // fails is left out wherever it stands, with its reason in DocumentosRechazados; when none is written the answer
    // is False and there is no envelope. Never raises: an exception gives False, an empty XML and the error
    // "Se ha producido una excepción en el método TXmlDTEAdapter.Fill (<message>)".
    bool Fill(TDocumentos& Docs, QString& XML, QString& error);
    // The same with the envelope as bytes (Windows-1252: the declaration, CR LF, the signed envelope as the
    // signature left it), never held as text: what the envelope file is written from. Each written document's desdeEnEnvio
    // says where its xmlDTECp1252 stands in those bytes (-1 when not there byte for byte).
    bool Fill(TDocumentos& Docs, QByteArray& Envio, QString& error);

    // The same envelope taken in steps, for a caller that reads its documents while the first ones are written:
    // EmpezarSobre on the collection (its settings as Fill takes them), AgregarAlSobre each time documents were
    // appended to it (they are written, stamped and signed on the pool as they come, and join the envelope in order
    // as they are done), then TerminarSobre, which answers what Fill(Docs, Envio, error) answers for the collection
    // as it then stands: the envelope's bytes are the same however the documents came. Documents appended after the
    // envelope was cut are simply left for another one. A collection that mixes receipts and other documents
    // keeps nothing of what was written, as with Fill.
    void EmpezarSobre(TDocumentos& Docs);
    void AgregarAlSobre();
    // A document did not fit: it and every document after it go to another envelope (DocumentosQueNoCupieron once
    // TerminarSobre has answered).
    bool SobreCortado() const;
    // Nothing more is written for this envelope: it was cut, or it failed (TerminarSobre says why).
    bool SobreDetenido() const;
    // More documents are of use now: fewer are under way than the pool works on ahead, and those under way, at
    // the average size of the ones already in the envelope, leave room for more under TamanoMaximoSobre.
    bool SobrePideMas() const;
    // Waits for the next document under way and takes it into the envelope (working on one meanwhile).
    void EsperarDocumentoDelSobre();
    bool TerminarSobre(QByteArray& Envio, QString& error);
    // Gives up the envelope under way: once it returns no worker touches the collection, and a document written
    // ahead has its amounts back. Nothing else is undone.
    void AbandonarSobre();

    // The customer copy of one stored signed DTE: a text that already is an envelope is returned as it is (with
    // the declaration in front when it lacks it) and not signed again; otherwise it is wrapped in an envelope of
    // its own with a new time stamp, the envelope is signed and, with AgregarLinea0, the declaration is put in
    // front. A failed signature raises EDTEXMLAdapter "Falla en la firma de la sección DTE: <reason>".
    QString armarDteParaCliente(const QString& xmlDTE, const QString& RutEmisor, const QString& RutEnvia,
                                const QString& RutReceptor, TDateTime FechaResol, int NroResol, int TipoDte, int Folio,
                                const QString& certFileName, const QString& certPassword, bool AgregarLinea0);

    // Stage letter of the issuer for the customer copy ("C": receipts go to the authority's RUT).
    const QString& EtapaDE() const { return FEtapaDE; }
    void SetEtapaDE(const QString& v) { FEtapaDE = v; }
    // The restaurant edition: its amounts are written as stored, never recalculated.
    bool EsDulan() const { return FEsDulan; }
    void SetEsDulan(bool v) { FEsDulan = v; }

    struct TDocumentoRechazado {
        TDocumento* Documento;
        QString Error;
    };
    // The documents of the last Fill that were left out of the envelope, with the reason.
    const QList<TDocumentoRechazado>& DocumentosRechazados() const { return FRechazados; }

    // The largest envelope Fill makes, in bytes (0: no limit). When the next signed DTE would take the envelope
    // past it, that DTE and every later document are left for another envelope (DocumentosQueNoCupieron): they
    // keep neither XML nor stamp. An envelope always takes its first DTE, however large.
    qsizetype TamanoMaximoSobre() const { return FTamanoMaximoSobre; }
    void SetTamanoMaximoSobre(qsizetype v) { FTamanoMaximoSobre = qMax<qsizetype>(0, v); }
    // The documents of the last Fill left for another envelope, in order.
    const QList<TDocumento*>& DocumentosQueNoCupieron() const { return FNoCupieron; }

    // Threads that write, stamp, sign and check the documents of a Fill (0: one per core). The envelope keeps the
    // batch's order whatever the number.
    int Hilos() const { return FHilos; }
    void SetHilos(int v) { FHilos = qMax(0, v); }

    // The folders it was given (with a trailing "/").
    const QString& SystemDir() const { return FSystemDir; }
    const QString& WorkingDir() const { return FWorkingDir; }

    // The time stamp of the last run ("yyyy-mm-ddThh:mm:ss").
    const QString& TimeStamp() const { return FTimeStamp; }
    // How many of its envelopes had their digest taken as their DTEs came in (TSobreEnCurso::TResumenPrevisto).
    int ResumenesPrevistos() const { return FResumenesPrevistos; }

protected:
    // The steps, in the order Fill calls them for each document; open to derived classes and tests.
    // Writes the whole DTE into Fdatos. False (with the reason) when the document has no folio authorisation or
    // its stamp cannot be made: nothing of it may then be sent.
    bool ArmarDTE(TDocumento& Documento, QString& Error);
    // Signs the text in Fdatos and replaces it with the signed text. False after logging; the reason is in
    // ErrorFirma().
    bool FirmarSeccion_DTE(const QString& CertFileName, const QString& CertPassword);
    void AgregarElemento(const QString& Tag, enumSeccion Seccion, const TValorElemento& Valor, int TipoDTE);
    void ArmarEncabezado(const TDocumento& Documento);
    void ArmarIdDoc(const TDocumento& Documento);
    void ArmarMntPagos(const TDocumento& Documento);
    void ArmarEmisor(const TDocumento& Documento);
    void ArmarReceptor(const TDocumento& Documento);
    void ArmarTransporte(const TDocumento& Documento);
    void ArmarTotales(const TDocumento& Documento);
    void ArmarImptoReten(const TDocumento& Documento);
    void ArmarDetalle(TDetalle& Detalle);
    void ArmarSubTotal(const TSubTotal& SubTotal);
    void ArmarDscRcgGlobal(const TDescuentoRecargo& DscRcg);
    void ArmarReferencia(const TInformacionReferencia& Referencia);
    void ArmarComisiones(const TComisionyOtrosCargo& Comision);
    bool ArmarTED(TDocumento& Documento, QString& Error);
    void LimpiarListas();
    void ArmarCaratula(const TDocumentos& Docs, const QList<int>& TiposEscritos, const QString& RutEnvia,
                       qint32 NroResol, TDateTime FchResol, const QString& RutReceptor);
    void ArmarCaratulaCliente(const QString& RutEmisor, const QString& RutEnvia, int TipoDte, int NroResol,
                              TDateTime FechaResol, const QString& RutReceptor);
    // Signs the envelope's SetDTE; raises EDTEXMLAdapter when the signer fails.
    bool FirmarEnvio(const QString& CertFileName, const QString& CertPassword, QString& XML);
    bool EsBoleta() const { return EsBoletaDTE(FtipoDTE); }
    TDateTime FechaResolucion(const TSistema& Sistema) const;
    qint32 NumeroResolucion(const TSistema& Sistema) const;
    QString AperturaEnvio() const;
    QString CierreEnvio() const;

    // The lines of the DTE: as ArmarDTE wrote them, or as FirmarSeccion_DTE left them once signed.
    const QStringList& Datos() const;
    const QString& ErrorFirma() const { return FErrorFirma; }
    void SetTimeStamp(const QString& v) { FTimeStamp = v; }
    void SetTipoDTE(int v) { FtipoDTE = v; }
    void SetAmbienteCertificacion(bool v) { FAmbienteCertificacion = v; }

private:
    QStringList Fcaratula;
    mutable QStringList Fdatos;
    // Fdatos stands for the lines of FDatosFirmados, not split out yet.
    mutable bool FDatosEnElFirmado = false;
    int FtipoDTE = 0;
    int FIndicadorServicio = 0;
    QString FTimeStamp;
    int FResumenesPrevistos = 0;
    QString FSystemDir;
    QString FWorkingDir;
    QString FEtapaDE;
    bool FAmbienteCertificacion = false;
    bool FEsDulan = false;
    QList<TDocumentoRechazado> FRechazados;
    QList<TDocumento*> FNoCupieron;
    qsizetype FTamanoMaximoSobre = 0;
    int FHilos = 0;

    // The amounts writing a document recalculates and rounds in it (each line's and the totals), as they were
    // before: a document that does not go into the envelope gets them back, so that the next envelope writes it from
    // the amounts it was given and not from these (a receipt's prices would take their VAT twice).
    struct TImportesDocumento {
        struct TLinea {
            double Cantidad, DescuentoPct, DescuentoMonto, Precio, Monto;
        };
        std::vector<TLinea> Lineas;
        double Iva = 0, Neto = 0, Exento = 0, Total = 0;
        static TImportesDocumento De(const TDocumento& Documento);
        void Devolver(TDocumento& Documento) const;
    };
    // What writing, stamping, signing and checking one document gave.
    struct TResultadoDTE {
        bool Ok = false;
        bool Valido = true;
        QString Error;
        QByteArray Firmado;
        QByteArray Canonico;
        std::exception_ptr Excepcion;
        TImportesDocumento Importes;  // the document's amounts before it was written
    };
    TResultadoDTE ProcesarDocumento(TDocumento& doc, const TSistema& sistema, bool conCanonico);
    // The envelope under way (EmpezarSobre to TerminarSobre).
    struct TSobreEnCurso;
    std::unique_ptr<TSobreEnCurso> FSobre;
    // Memory kept from one envelope to the next, so that an envelope's large buffers are not new pages each time:
    // the last envelope handed back (shared with its holder, and taken for the next one only once nobody else holds
    // it) and the last envelope's buffer of canonical bytes (emptied).
    QByteArray FSobreAnterior;
    QByteArray FCanonicosLibres;
    // Previstos: the documents the envelope will have (-1: not known), which bounds the threads used.
    void EmpezarSobre(TDocumentos& Docs, int Previstos);
    // Takes the result of document i (every one before it taken) into the envelope under way.
    void UnirDocumento(int i, TResultadoDTE r);
    // The envelope under way, signed, with `Delante` in front of it (empty when none was made): ArmarSobre's end.
    bool CerrarSobre(QByteArray& Firmado, QString& error, const QByteArray& Delante);
    // Every document the envelope under way wrote, or that was written ahead for it, as it was given.
    void DeshacerDocumentos(TSobreEnCurso& s);
    // The worker threads of Fill, kept from one envelope to the next (made at the first Fill that needs them).
    class TPoolTrabajo;
    std::unique_ptr<TPoolTrabajo> FPool;
    // The pool with `Hilos` threads in all (this one included) and this writer's settings.
    TPoolTrabajo& Pool(int Hilos);
    // A writer with this one's settings and certificate, for one worker thread.
    std::unique_ptr<TDTEXMLAdapter> NuevoTrabajador() const;
    // Gives a worker this writer's settings for the next envelope (time stamp, environment, certificate).
    void AjustarTrabajador(TDTEXMLAdapter& w) const;
    // Both Fills: the signed envelope with `Delante` in front of it (empty when none was made); each written
    // document's desdeEnEnvio counts from the start of Delante.
    bool ArmarSobre(TDocumentos& Docs, QByteArray& Firmado, QString& error, const QByteArray& Delante = QByteArray());
    int HilosEfectivos() const;
    // Reads the certificate once for the batch (kept while file and password stay the same).
    void AsegurarCredencial(const QString& CertFileName, const QString& CertPassword);
    QString FErrorFirma;
    // Why the last ArmarDTE refused its document's amounts; empty when it did not.
    QString FMontoFueraDelFormato;

    void AgregarElementoFijo(const char16_t* Tag, enumSeccion Seccion, const TValorElemento& Valor);

    // The batch's certificate, read once for all its documents.
    QString FArchivoCertificado;
    QString FClaveCertificado;
    std::optional<crypto::Credencial> FCredencial;
    // The last document FirmarSeccion_DTE signed, as bytes (Datos decodes them when asked) and as the signer's
    // tree of it (checked against the schema and canonicalised for the envelope without parsing the text again).
    QByteArray FDatosFirmados;
    xml::Document FArbolFirmado;
    QByteArray FCanonicoDocumento;
    QByteArray FCanonicoFirma;

    // Signs `Entrada` (Windows-1252 bytes, every line ending in CR LF) with `URIRefNode`, keeping its first line as
    // written; raises EDTEXMLAdapter "Falla en la firma de la sección DTE: <reason>" when the signer fails.
    // With `Resumen`, the digest of the referenced element comes from it (see crypto::OpcionesFirmaXml).
    // With `Arbol`, it also receives the signed document as the signer left it parsed, `CanonicoReferencia` the
    // canonical bytes of the signed element as they were digested and `CanonicoFirma` those of the signature.
    QByteArray Firmar(const QString& CertFileName, const QString& CertPassword, const QByteArray& Entrada,
                      const QString& URIRefNode, const std::function<QByteArray(const QByteArray&)>& Resumen = {},
                      xml::Document* Arbol = nullptr, QByteArray* CanonicoReferencia = nullptr,
                      QByteArray* CanonicoFirma = nullptr, bool SinArbolSiEsSimple = false,
                      xml::CanonicoHijoSimple* Leido = nullptr);
    // FirmarSeccion_DTE; without `ConArbol` a DTE in the simple form the writer gives is signed without parsing it
    // (FArbolFirmado then stays null and FCanonicoDocumento holds its Documento's canonical bytes). `Entrada`, when
    // given, is the DTE's text as written (BytesLineas of Datos) and `Leido` what was read of it already (see
    // crypto::OpcionesFirmaXml::Leido).
    bool FirmarDTE(const QString& CertFileName, const QString& CertPassword, bool ConArbol,
                   const QByteArray* Entrada = nullptr, xml::CanonicoHijoSimple* Leido = nullptr);
    // The signed envelope from a skeleton in which each DTE stands as an empty placeholder: the envelope's digest
    // is that of the canonical SetDTE with each placeholder replaced by its DTE's canonical bytes (Canonicos, the
    // i-th ending at FinesCanonicos[i]), and the DTEs' own bytes (Posiciones: each DTE element within Cuerpo, the
    // signed DTEs one after the other) replace the placeholders in the signed text. Canonicos is emptied once the
    // digest is taken, and Cuerpo's buffer becomes the answer's when it can. Empty when the skeleton does not hold
    // one placeholder per DTE (the caller then signs the whole envelope from Cuerpo, which is then left as it was).
    // The answer starts with `Delante` (the envelope is put together once, in the bytes it is written from);
    // EnEnvio counts from its start.
    // `Dado`, when it answers, gives the envelope's digest for the skeleton's canonical text it is shown (one taken
    // already as the DTEs came in), in place of hashing that text with the DTEs' canonical bytes.
    using TResumenDado = std::function<std::optional<QByteArray>(const QByteArray& CanonicoEsqueleto)>;
    QByteArray FirmarEnvioDesdeCanonicos(const QString& CertFileName, const QString& CertPassword,
                                         const QByteArray& Esqueleto, QByteArray& Cuerpo,
                                         const QList<QPair<qsizetype, qsizetype>>& Posiciones, QByteArray& Canonicos,
                                         QList<qsizetype>& FinesCanonicos, QList<qsizetype>* EnEnvio = nullptr,
                                         const QByteArray& Delante = QByteArray(), const TResumenDado& Dado = {});
    // The envelope's cover text for the documents of `TiposEscritos`; the envelope's bytes in front of its first
    // DTE (declaration aside) with that cover, and behind its last.
    QString TextoCaratula(const TDocumentos& Docs, const QList<int>& TiposEscritos, const QString& RutEnvia,
                          qint32 NroResol, TDateTime FchResol, const QString& RutReceptor) const;
    QByteArray CabezaSobre(const TDocumento& Primero, const QStringList& Caratula) const;
    QByteArray PieSobre() const;
    // The envelope's digest as its DTEs come in (TSobreEnCurso::TResumenPrevisto): hashes those taken since the
    // last call; foresees the canonical head first; and, for the skeleton's real canonical text, the digest when it
    // is the one foreseen.
    void AvanzarResumenPrevisto(TSobreEnCurso& s) const;
    bool PreverResumen(TSobreEnCurso& s) const;
    static std::optional<QByteArray> ResumenPrevisto(TSobreEnCurso& s, const QByteArray& Canonico);
};

// Brings a document's amounts to those the writer writes: they are recomputed from the rounded lines
// (TCalculadorFacturaElectronica) unless the program is the restaurant edition or the document has global discounts
// or surcharges outside the certification environment, which are written as stored. A print made from the model
// calls this first, so that it declares the amounts of the DTE.
void ImportesComoSeEscriben(TDocumento& Doc, bool EsDulan, bool AmbienteCertificacion);

// Empty when the document's own data let it be sent; otherwise the reasons the book would refuse it with
// (MotivosRechazoDocumento: no customer RUT, no customer name), joined by "; ". A document sent is never annulled.
QString MotivoRechazoDelDocumento(const TDocumento& Doc);
// Empty when the document's folio authorisation (CAF) is its issuer's; otherwise the reason it cannot be sent.
QString CafDeOtroEmisor(const TDocumento& Doc);
// Empty when the document's folio lies inside its folio authorisation's (CAF) range; otherwise the reason it cannot
// be stamped: a folio outside it would be refused by the authority on every send.
QString CafNoCubreFolio(const TDocumento& Doc);
