#pragma once
// The checks the simulated authority makes on an uploaded file, as the real one makes them: the root element, the
// company, the schema, the signatures (FirmaXmlsec.h: libxmlsec1, the certificate's key, its validity at the
// signing time, its holder), the cover (the authority as receiver, the company's registered resolution, the counts),
// and for each document its own signature, its stamp (TED) against the document and against the CAF it carries,
// each CAF against the authority's own key, and each folio against the CAF's range. README.md keeps the table of
// every check, the answer it gives and the test that shows it.
//
// A DTE's signature is checked the way the issuer made it: the DTE taken out of the envelope as a document of its
// own, without the envelope's namespace. The result in context is recorded too (FirmaEnContexto), for the log.
//
// What needs the authority's memory (a folio already accepted, an envelope already received) is checked by the
// simulator when it registers an upload (SimuladorSII.h), not here.

#include "platform/crypto/Rsa.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

struct _xmlDoc;

namespace xml {
class Document;
class Element;
}  // namespace xml

namespace sim {

// An uploaded file as the verifier read it: its libxml2 tree, owned (null when it was not read). The file is read
// as a stream, a few kilobytes at a time, so that only its tree is held beside its bytes, never a copy of them nor
// their whole conversion to UTF-8; the tree is the one xml::Document::Parse gives. A file the stream does not read
// whole (not well formed, a DOCTYPE, too large) goes through xml::Document::Parse, which refuses it in its own words.
class EnvioLeido {
public:
    EnvioLeido();
    ~EnvioLeido();
    EnvioLeido(EnvioLeido&& otro) noexcept;
    EnvioLeido& operator=(EnvioLeido&& otro) noexcept;
    EnvioLeido(const EnvioLeido&) = delete;
    EnvioLeido& operator=(const EnvioLeido&) = delete;

    // Raises what xml::Document::Parse raises for the file (the verifier's description, "el archivo recibido").
    static EnvioLeido Leer(const QByteArray& archivo);

    bool IsNull() const { return Native() == nullptr; }
    _xmlDoc* Native() const;
    xml::Element Root() const;

private:
    _xmlDoc* FDoc = nullptr;                // read as a stream
    std::unique_ptr<xml::Document> FLeido;  // read by xml::Document::Parse
};

// A resolution of the authority: its date (yyyy-mm-dd) and number.
struct Resolucion {
    QString Fecha;
    int Numero = 0;
    bool operator==(const Resolucion& o) const { return Fecha == o.Fecha && Numero == o.Numero; }
};

// A company the authority knows as an electronic issuer: its resolution for DTEs and the one for receipts.
struct EmpresaAutorizada {
    QString Rut;
    Resolucion Dte;
    Resolucion Boleta;
};

// The companies the authority knows, with their registered resolutions (the simulator's data: empresas.txt beside
// it, built into it; the demo company's in scripts/demo-empresa-sii.txt).
class EmpresasAutorizadas {
public:
    // The simulator's own data (empresas.txt).
    static EmpresasAutorizadas DelSimulador();

    // Adds the lines of a file: "RUT FchResol NroResol [FchResolBoleta NroResolBoleta]", separated by blanks; a "#"
    // starts a comment; without the receipt columns the DTE resolution serves receipts too. False with the reason
    // (file and line) when it cannot be read.
    bool Cargar(const QString& archivo, QString& error);
    // The same for the text of such a file; `origen` names it in the reason.
    bool CargarTexto(const QString& texto, const QString& origen, QString& error);
    void Agregar(const EmpresaAutorizada& empresa);
    // Null when the company is not known.
    const EmpresaAutorizada* Buscar(const QString& rut) const;
    int Cantidad() const { return static_cast<int>(FEmpresas.size()); }

private:
    std::map<QString, EmpresaAutorizada> FEmpresas;
};

struct DocumentoRecibido {
    QString RutEmisor;
    int Tipo = 0;
    qint64 Folio = 0;
    QString FchEmis;  // yyyy-mm-dd
    QString RutRecep;
    qint64 MntTotal = 0;
    bool Aceptado = true;
    // For a refused document: "FAU" (its signature), "FNA" (its stamp, CAF or range), "RCH" (its amounts do not add
    // up), "RPT" (a folio of its type already accepted for the issuer).
    QString Codigo;
    QString Motivo;                // the first refusal
    QStringList Motivos;           // every refusal found, in the order of the checks
    bool FirmaEnContexto = false;  // the DTE signature also verifies inside the envelope
};

// The tax books the authority answers with the books' own state codes: accepted LOK; refused LRS (schema), LRF
// (signature), LRH (cover: a complete book of a period already accepted, judged by the simulator, which remembers
// the periods).
bool EsLibroConEstadosPropios(const QString& raiz);

// The checks of one DTE taken out of its envelope (its bytes, ISO-8859-1): its data, its signature as the issuer
// made it (checked at its TmstFirma), its stamp against the document, the CAF against `llaveAutoridad`, the folio
// against the CAF's range, the stamp's time against the CAF's authorisation.
DocumentoRecibido VerificarDTE(const QByteArray& dteBytes, const crypto::RsaKey& llaveAutoridad);

struct ResultadoEnvio {
    // Upload answer: 0 accepted (a track id follows); otherwise the authority's refusal code with its text.
    int Status = 0;
    QString GlosaStatus;
    // Upload state once processed: "EPR" (processed; per-document verdicts below), "LOK" (a book), "RSC" (schema),
    // "RFR" (signature), "RCT" (cover), "RPT" (an envelope already received).
    QString Estado;
    QString Glosa;
    QString Raiz;
    QString RutEmisor;
    QString RutEnvia;
    QString IdEnvio;  // the ID of the signed set (SetDTE, SetRecibos, ...), named in a repeat's text
    // A book's cover (LibroCompraVenta, LibroGuia, LibroBoleta), for the check of a period already accepted.
    QString PeriodoLibro;    // PeriodoTributario, yyyy-mm
    QString OperacionLibro;  // TipoOperacion (VENTA, COMPRA); blank for the other books
    QString TipoLibro;       // MENSUAL, ESPECIAL, RECTIFICA
    QString TipoEnvioLibro;  // TOTAL, PARCIAL, FINAL, AJUSTE
    QList<DocumentoRecibido> Documentos;
    int Aceptados() const;
    int Rechazados() const;
};

class VerificadorEnvio {
public:
    // `carpetaEsquemas`: the authority's XSD files; `llaveAutoridad`: the public key CAFs must be signed with;
    // `empresas`: the companies it knows and their resolutions.
    VerificadorEnvio(const QString& carpetaEsquemas, const crypto::RsaKey& llaveAutoridad,
                     const EmpresasAutorizadas& empresas);
    ~VerificadorEnvio();

    // `rutSender`, `rutCompany`: the form's values joined as "number-dv". `boleta`: the receipt road (EnvioBOLETA
    // expected) instead of the DTE upload.
    ResultadoEnvio Verificar(const QByteArray& archivo, const QString& rutSender, const QString& rutCompany,
                             bool boleta) const;
    // The same, handing the file as it was read to `leido` (a null document when it is not XML), for a caller that
    // reads it further.
    ResultadoEnvio Verificar(const QByteArray& archivo, const QString& rutSender, const QString& rutCompany,
                             bool boleta, EnvioLeido& leido) const;

    // Errors of the schema `esquema` (a file name of the folder) for the document; empty when it validates. Each
    // schema is read once and kept for the verifier's life (shared by its copies).
    QString ErroresEsquema(const QByteArray& xml, const QString& esquema) const;

    const EmpresasAutorizadas& Empresas() const { return FEmpresas; }

    // The most threads an envelope's documents are checked on, the calling thread among them: 0 (the default) one
    // per core, 1 the calling thread alone. The verdicts do not depend on it.
    void FijarHilos(int hilos) { FHilos = hilos < 0 ? 0 : hilos; }
    int Hilos() const { return FHilos; }

private:
    // A book once its RUTs were checked: its cover read into `r`, its schema and its signature as book states.
    ResultadoEnvio VerificarLibro(ResultadoEnvio r, const EnvioLeido& doc, const QByteArray& archivo,
                                  const QString& esquema) const;
    // The errors of the schema for the file `archivo` already read into `doc`, which is left as it was read.
    QString ErroresEsquemaLeido(const EnvioLeido& doc, const QByteArray& archivo, const QString& esquema) const;
    QString ErroresEsquemaDe(_xmlDoc* doc, const QString& esquema) const;

    class EsquemasLeidos;

public:
    class CafsVistos;

private:
    QString FCarpetaEsquemas;
    crypto::RsaKey FLlaveAutoridad;
    EmpresasAutorizadas FEmpresas;
    int FHilos = 0;
    std::shared_ptr<EsquemasLeidos> FEsquemas;
    std::shared_ptr<CafsVistos> FCafs;
};

// The processor nanoseconds spent so far by the threads that helped the calling thread's checks (an envelope's
// DTEs are checked on several threads): what those checks cost beside the calling thread's own time.
qint64 NanosegundosCpuAyudantes();

// The text a stamp or a CAF block is signed over: the element as written with the blanks between tags removed.
QByteArray TextoFirmadoBloque(const QByteArray& bloque);

// The bytes of the first element <nombre>...</nombre> in `texto` (no nesting of the same name), empty when absent.
QByteArray BloqueElemento(const QByteArray& texto, const QByteArray& nombre);

// The bytes of every element <nombre ...>...</nombre> in `texto`, in order (no nesting of the same name).
QList<QByteArray> BloquesElemento(const QByteArray& texto, const QByteArray& nombre);

}  // namespace sim
