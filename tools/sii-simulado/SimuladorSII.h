#pragma once
// The simulated tax authority: a loopback HTTPS server that answers every exchange of the program with the
// authority like the real services do, and checks what it receives as they would (signatures, schemas, stamps,
// counts). Tests embed it; the program ovln-sii-simulado runs it on its own for the local demo.
//
// Answers are computed from what was actually uploaded; a scenario can be queued per service (an empty answer, an
// HTML page, an error status, a SOAP fault, a slow answer, a raw text, a state code) and per document or track id.
// Every request is kept in a log (method, path, query, headers, body) that tests read.

#include "tools/sii-simulado/VerificadorEnvio.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace sim {

enum class Ruta {
    Semilla,
    Token,
    Upload,
    EstadoEnvio,
    EstadoDocumento,
    BoletaSemilla,
    BoletaToken,
    BoletaEnvio,
    BoletaEstadoEnvio,
    BoletaEstadoDocumento,
    Aceptacion,
    RegistroVentas,  // the sales registry's download (Html and Error500 are scripted; any other answers the file)
};

enum class TipoGuion {
    Calcular,      // the normal, computed answer
    RetornoVacio,  // a SOAP answer whose return text is empty (seed retries)
    Estado,        // the computed answer's state code replaced by Valor (seed, token, states, upload STATUS)
    Html,          // HTTP 200 with an HTML error page
    Error500,      // HTTP 500 with an HTML error page
    FaultSoap,     // HTTP 500 with a SOAP Fault whose faultstring is Valor
    Texto,         // Valor as the body, with TipoContenido and EstadoHttp
    Lenta,         // waits DemoraMs, then answers as Calcular
    // Held until Liberar() (or the simulator stops), then answers as Calcular; DemoraMs, when above 0, bounds the
    // hold. A test that must act while the authority holds a request decides itself when the hold ends.
    Retenida,
};

struct Guion {
    TipoGuion Tipo = TipoGuion::Calcular;
    QString Valor;
    int DemoraMs = 0;
    int EstadoHttp = 200;
    QByteArray TipoContenido = "text/plain";
};

// One part of a multipart/form-data body, in order.
struct ParteRecibida {
    QByteArray Nombre;
    QByteArray NombreArchivo;
    QByteArray TipoContenido;
    QByteArray Valor;
};

struct PeticionRegistrada {
    QByteArray Metodo;
    QString Ruta;                                    // path without the query
    QString Consulta;                                // query text after "?"
    QList<QPair<QByteArray, QByteArray>> Cabeceras;  // in arrival order
    QByteArray Cuerpo;                               // the body (not kept for a multipart form: see Partes)
    QList<ParteRecibida> Partes;                     // a multipart form's parts, in order

    // The first header of that name (any case); empty when absent.
    QByteArray Cabecera(const QByteArray& nombre) const;
    int ContarCabecera(const QByteArray& nombre) const;
};

struct OpcionesSimulador {
    QString Certificado;      // the server's certificate (PEM)
    QString Llave;            // its key (PEM)
    QString CarpetaEsquemas;  // the authority's XSD files
    QString LlaveAutoridad;   // public key (PEM) CAFs must be signed with
    // Files of more companies it knows as electronic issuers, with their resolutions, beside its own data
    // (empresas.txt, built into it; VerificadorEnvio.h).
    QStringList ArchivosEmpresas;
    QString CarpetaEstado;  // where the accepted documents are kept across runs ("": in memory only)
    // The threads an envelope's documents are checked on, the answering thread among them: 0 one per core, 1 only
    // the answering thread (VerificadorEnvio::FijarHilos). A benchmark keeps the simulator off most cores with it.
    int HilosVerificacion = 0;
    // The threads that answer requests: 0 the server's own number (one per core, at least eight). Each thread that
    // answers an upload keeps in its heap what reading that envelope took; a benchmark measuring the memory of the
    // process it runs in keeps them few.
    int HilosServidor = 0;
};

class SimuladorSII {
public:
    // Raises Exception when a file of companies cannot be read. Each simulator starts with no memory of uploads:
    // the repeat checks (a folio, an envelope) concern what this instance received.
    explicit SimuladorSII(const OpcionesSimulador& opciones);
    ~SimuladorSII();
    SimuladorSII(const SimuladorSII&) = delete;
    SimuladorSII& operator=(const SimuladorSII&) = delete;

    // Listens on 127.0.0.1 on a free port (or `puerto`) on a thread of its own; false when it cannot.
    bool Iniciar(int puerto = 0);
    void Detener();
    int Puerto() const;
    // "https://127.0.0.1:<port>": the value of the alternative-server setting that reaches it.
    QString Url() const;

    // ---- Scenarios ----
    void Encolar(Ruta ruta, const Guion& guion);
    // The next `n` answers of a route follow `guion`.
    void EncolarVarios(Ruta ruta, const Guion& guion, int n);
    // The state code (and text) answered for a document, instead of the computed one.
    void FijarEstadoDocumento(int tipo, qint64 folio, const QString& codigo, const QString& glosa = QString());
    // The upload states answered for a track id, one per query; the last one repeats.
    void FijarSecuenciaEnvio(const QString& trackId, const QStringList& codigos);
    // Every token issued so far stops being valid.
    void InvalidarTokens();
    // The requests held by a Retenida scenario are answered now, and so is any such request that comes later.
    void Liberar();
    // The requests held now are answered; a Retenida scenario that comes later holds as before.
    void LiberarRetenidas();
    // A scenario given as JSON (the standalone program's control interface); false when it cannot be read.
    bool AplicarEscenario(const QByteArray& json);
    // Forgets scenarios, uploads, tokens and the log.
    void Reiniciar();

    // ---- What it saw ----
    QList<PeticionRegistrada> Registro() const;
    void LimpiarRegistro();
    // Requests whose path starts with `ruta`.
    int Contar(const QString& ruta) const;
    // The verdict of an upload, by track id (null when unknown).
    std::shared_ptr<const ResultadoEnvio> Envio(const QString& trackId) const;
    QStringList TrackIds() const;
    // Processor seconds spent answering requests so far (request handling and checks, without the transport).
    double SegundosCpu() const;
    // Wall seconds during which it was answering at least one request (the same span: request handling and checks,
    // without the transport): what a caller that waits on each answer waited on the simulator itself.
    double SegundosOcupado() const;
    // The registered acceptance and claim events of a document ("issuer-type-folio" → codes).
    QStringList EventosDocumento(const QString& rutEmisor, int tipo, qint64 folio) const;

    const VerificadorEnvio& Verificador() const;

    struct Estado;

private:
    std::unique_ptr<Estado> F;
};

// Paths the simulator serves besides the authority's: its control interface for the standalone program.
// GET lists the requests received (DELETE forgets them, the uploads' verdicts kept).
inline constexpr char RutaControlRegistro[] = "/simulador/registro";
// GET: {"cpu": SegundosCpu, "ocupado": SegundosOcupado}, for a caller that measures the simulator from outside.
inline constexpr char RutaControlTiempos[] = "/simulador/tiempos";
inline constexpr char RutaControlEscenario[] = "/simulador/escenario";
inline constexpr char RutaControlReiniciar[] = "/simulador/reiniciar";
// The sales registry of an issuer for a month, as the authority's web site gives it to download:
// GET <RutaRegistroVentas>/<issuer's RUT>/<yyyymm>.
inline constexpr char RutaRegistroVentas[] = "/simulador/rcv/ventas";

}  // namespace sim
