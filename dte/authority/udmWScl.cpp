/*
 * Talks to the Chilean tax authority (SII): it signs in, uploads envelopes, queries upload and
 * document states, and works with the acceptance and claim register. Signing in turns a seed into
 * a token, kept in Ftoken and sent with uploads, state queries and register calls, so obtenerToken
 * has to succeed before them. The SOAP services use one channel apiece, the upload is a form post,
 * and the register is reached through a helper program that leaves its answer in a temporary file.
 * Sign-in and upload log a failure and raise it again, while state queries and register calls log
 * it and return false.
 */
#include "dte/authority/udmWScl.h"
#include "dte/model/uTiposDTE.h"
#include "foundation/uArchivoNuevo.h"

#include "dte/authority/UDTEResponesUpLoadClass.h"
#include "dte/authority/UDTEToken.h"
#include "dte/authority/USeedClass.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/authority/uDTEConsultaEstado_XMLReader.h"
#include "dte/model/uSIIReglas.h"

#include "foundation/uJSONUtils.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxSysInfoGW.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Ejecutar hands it to posix_spawn so that the
// helper inherits this process's environment.
extern char** environ;

namespace {

// Two minutes for a whole SOAP request, in milliseconds; SetEsperaMaxima can replace it on a
// module already built.
constexpr int EsperaSoapMs = 120000;
// Five minutes for an upload, longer than a SOAP query because a whole envelope file has to
// travel.
constexpr int EsperaUploadMs = 300000;

// The wait FEspera starts with. obtenerSeed pauses through that field and not by calling this
// directly, so the pause can be replaced without touching the retry loop.
void DormirMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The start of an answer on one line, for a message (a gateway's page can be long).
dte::PeticionSII PlantillaSoap()
{
    // A fresh request on each call, so the channels that receive it share no state and can be
    // changed one by one.
    dte::PeticionSII p;
    // The SOAP services follow the environment's proxy, as the system's Internet settings did.
    p.Proxy = dte::ModoProxy::Entorno;
    // The CA file is read from the settings when the template is built; a module that already
    // exists keeps the one it was given.
    p.ArchivoCA = dte::ArchivoCAConfigurado();
    p.EsperaTotalMs = EsperaSoapMs;
    return p;
}

// Why a state query got no answer, on one line: the failure's own text (a page in place of the answer is named
// there by its title or status).
QString FallaDeConsulta(const Exception& e)
{
    // simplified() turns line breaks and runs of blanks into single spaces and trims the ends,
    // which is what makes the text one line and lets the test below find a final full stop.
    QString t = e.Message().simplified();
    if (t.endsWith(u'.'))
        t.chop(1);
    // At most one full stop is taken off: "Sin respuesta.\n" gives "Sin respuesta", and
    // "Espere..." gives "Espere..".
    return t;
}

}  // namespace

// The mapping without the log lines of the member of the same name. An empty result stands for a
// code with no known state, and LeerEstadoConsulta refuses such an answer.
QString MapearEstadoConsultaDTE(const QString& Estado) { return EstadoDocumentoSegunCodigo(Estado); }

// ---- Tdmwscl --------------------------------------------------------------------------------------------------------

Tdmwscl::Tdmwscl(enumTipoConexion etc)
    : Fambiente(etc), FHostCGIUpload(UrlServicioSII(etc, TServicioSII::Upload)),
      FCanalSeed(UrlServicioSII(etc, TServicioSII::Semilla)), FCanalToken(UrlServicioSII(etc, TServicioSII::Token)),
      FCanalQueryEstUp(UrlServicioSII(etc, TServicioSII::EstadoEnvio)),
      FCanalQueryEstDte(UrlServicioSII(etc, TServicioSII::EstadoDocumento)), FEspera(&DormirMs)
{
    // The channels are members and are only pointed to here, so the loop changes the channels
    // themselves. A new SOAP channel must be added to this list and to the one in SetEsperaMaxima,
    // or it keeps its own defaults.
    for (TCanalSoapSII* canal : {&FCanalSeed, &FCanalToken, &FCanalQueryEstUp, &FCanalQueryEstDte})
        canal->Plantilla() = PlantillaSoap();
    // The upload does not start from PlantillaSoap: its proxy comes from the program's settings,
    // not from the environment, and its time limit is the longer one.
    FPlantillaUpload.ArchivoCA = dte::ArchivoCAConfigurado();
    FPlantillaUpload.EsperaTotalMs = EsperaUploadMs;
    // The proxy of the settings as they are now; later changes reach only modules created afterwards.
    dte::AplicarProxyConfigurado(FPlantillaUpload);
}

Tdmwscl::~Tdmwscl() = default;

// Puts one limit, in milliseconds, on SOAP requests and uploads alike, so the difference between
// 120000 and 300000 is gone after a call. The helper program is not affected, as its deadlines
// come from FEsperaAceptacion.
void Tdmwscl::SetEsperaMaxima(int milisegundos)
{
    // The channel's template is changed in place, so services created from the channel later can
    // pick up the new limit while the proxy and CA file stay as the constructor set them.
    for (TCanalSoapSII* canal : {&FCanalSeed, &FCanalToken, &FCanalQueryEstUp, &FCanalQueryEstDte})
        canal->Plantilla().EsperaTotalMs = milisegundos;
    FPlantillaUpload.EsperaTotalMs = milisegundos;
}

// The fixed User-Agent of the upload request; it is sent byte for byte as written here.
QByteArray Tdmwscl::AgenteUpload()
{
    return QByteArrayLiteral("Mozilla/4.0 (compatible; PROG 1.0; Windows NT 5.0; YComp");
}

// Asks for a seed and reads it from the answer. Returns what ObtenerValores says of the answer,
// with its state in Festado; a failure that ends the attempts leaves its message in Festado and is
// raised again.
bool Tdmwscl::obtenerSeed(QString& seed)
{
    try {
        Festado = QStringLiteral("00");
        std::unique_ptr<ICrSeedService> servicio;
        // A failure to create the service gets its own log line here and is then logged again by
        // the outer handler, which also fills Festado. No retry follows, since there is no service
        // to ask.
        try {
            servicio = CoCrSeedService::Create(FCanalSeed);
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("Creando el servicio WSSeed"), e);
            throw;
        }
        QString respuesta;
        ManagedLog().Write(ltStart, QStringLiteral("aWSSeed.getSeed"));
        try {
            respuesta = servicio->getSeed();
        } catch (const Exception& e) {
            // Asked again below: only a failure of the last attempt is the run's.
            ManagedLog().Write(ltAudit, QStringLiteral("Fallo en el primer Getseed"), e);
            // An empty answer is what sends control into the retry loop, so a first request that
            // raised is treated like one that came back blank.
            respuesta.clear();
        }
        ManagedLog().Write(ltDown, QStringLiteral("aWSSeed.getSeed"));
        int reintentos = 0;
        // Up to three more requests, one second apart: if all come back blank, four requests were
        // made with three seconds of pauses. The calls in the loop have no handler of their own,
        // so a retry that raises ends the loop at once and goes to the outer handler.
        while (respuesta.trimmed().isEmpty() && reintentos < 3) {
            ++reintentos;
            ManagedLog().Write(ltAudit, QStringLiteral("getSeed reintento número: %1").arg(reintentos));
            FEspera(1000);
            ManagedLog().Write(ltStart, QStringLiteral("aWSSeed.getSeed"));
            respuesta = servicio->getSeed();
            ManagedLog().Write(ltDown, QStringLiteral("aWSSeed.getSeed"));
        }
        QString estado;
        // After four blank answers the blank text still comes here, so it is ObtenerValores that
        // decides the result in that case too.
        const bool ok = TSeedClass::ObtenerValores(respuesta, seed, estado);
        // Replaces the "00" set at the start, on success as well as on refusal.
        Festado = estado;
        return ok;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("obtenerSeed"), e);
        Festado = QStringLiteral("Fallo en la obtención de la semilla (") + e.Message() + QStringLiteral(")");
        throw;
    }
}

// Gets a seed, has the token request built from it with the certificate file and password, and
// exchanges that request for a token. False means a step was refused and Festado may say why;
// transport and similar failures are raised.
bool Tdmwscl::obtenerToken()
{
    ManagedLog().Write(ltStart, QStringLiteral("Tdmwscl.obtenerToken"));
    Festado.clear();
    try {
        QString seed;
        bool resultado = false;
        // Festado already holds the state that came with the seed, so nothing is added here.
        // Ftoken keeps its earlier value, as it also does when the token request cannot be built.
        if (!obtenerSeed(seed)) {
            resultado = false;
        } else {
            QString xml, error;
            if (!TDTEToken::obtenerXMLToken(seed, FcertFileName, FcertPassword, xml, error)) {
                ManagedLog().Write(ltFail, QStringLiteral("TDTEToken.obtenerXMLToken devolvio false: ") + error);
                Festado = error;
                resultado = false;
            } else {
                std::unique_ptr<IGetTokenFromSeedService> servicio = CoGetTokenFromSeedService::Create(FCanalToken);
                const QString respuesta = servicio->getToken(xml);
                QString token, errorToken;
                // The token is read into a local first, so Ftoken changes only once the answer has
                // been understood.
                if (TDTEToken::ObtenerValores(respuesta, token, errorToken)) {
                    Ftoken = token;
                    resultado = true;
                } else {
                    // The authority answered without a usable token, so an earlier one is dropped
                    // and later calls cannot go on with it.
                    Ftoken.clear();
                    // State code and error text are joined with no separator: a state of "05" and
                    // an error of "Sin token" would read "05Sin token".
                    Festado =
                        TextoEntre(respuesta, QStringLiteral("<ESTADO>"), QStringLiteral("</ESTADO>")) + errorToken;
                    resultado = false;
                }
            }
        }
        ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.obtenerToken"));
        return resultado;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("obtenerToken"), e);
        // A failure raised by obtenerSeed passes here too. The text it left in Festado is then
        // replaced by this one, built from the same original message.
        Festado = QStringLiteral("Fallo en la obtención del token (") + e.Message() + QStringLiteral(")");
        throw;
    }
}

// There are three outcomes. True: received, with TrackId set and Error left as the caller passed
// it. False: the authority did not take the file, TrackId is empty and Error holds its whole
// answer. An exception: nothing is confirmed, TrackId is empty and Error holds the message.
bool Tdmwscl::uploadDTE(const QString& rutEnvia, const QString& rutCompany, const QString& XMLDTE, QString& TrackId,
                        QString& Error)
{
    ManagedLog().Write(ltStart, QStringLiteral("Tdmwscl.uploadDTE"));
    QString respuesta;
    // What the log keeps of the answer: the authority's own answer whole, anything else (a gateway's page) by its
    // summary only.
    QString respuestaLog;
    try {
        // Opened and closed again only to learn whether the file can be read, so a missing or
        // locked file is reported before anything is sent. The form below receives the path, not
        // this handle.
        QFile archivo(XMLDTE);
        if (!archivo.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("No se pudo leer el archivo del envío %1 (%2)")
                                  .arg(XMLDTE, MotivoFallaArchivo(archivo, errno)));
        archivo.close();

        // A copy of the template: the token header, address and form of this upload stay out of
        // FPlantillaUpload and cannot reach the next one.
        dte::PeticionSII peticion = FPlantillaUpload;
        peticion.Metodo = "POST";
        peticion.Url = FHostCGIUpload;
        peticion.AgenteUsuario = AgenteUpload();
        // The cookie goes once per request: nothing is kept between uploads.
        peticion.Cabeceras = {QByteArrayLiteral("Cookie: TOKEN=") + Ftoken.toUtf8(),
                              QByteArrayLiteral("Accept: text/html, */*")};
        // The envelope goes from its file as the request goes: one of thousands of documents is never held whole.
        peticion.Formulario = dte::FormularioEnvio(rutEnvia, rutCompany, XMLDTE);
        const dte::RespuestaSII r = dte::EjecutarPeticionSII(peticion);
        // The body is decoded as Windows-1252 before it is searched, so accented letters in the
        // answer reach Error and the log as readable text.
        respuesta = DecodeCp1252(r.Cuerpo);

        // Only the authority's own answer says what became of the file: a receipt with its track id, or a STATUS
        // saying it was not taken (False, with the answer in Error). Anything else (a gateway's page, a track id
        // that is not a number) leaves the upload unconfirmed: it may have been registered, so it is raised as an
        // answer that did not come.
        const TRecepcionUpload recepcion = TDTEResponesUpLoadClass::LeerRecepcion(respuesta);
        // The two tests group together before the choice: an answer that is a receipt or a refusal
        // is logged whole, and the rest by summary. It is set before the outcomes below so that
        // the error line can use it too.
        respuestaLog = recepcion.Recibido() || recepcion.NoRecibido() ? respuesta : dte::ResumenRespuestaSII(respuesta);
        ManagedLog().Write(ltAudit, QStringLiteral("XML respuesta del upload = ") + respuestaLog);
        // Refusal is tested first because it is a definite answer: it returns false, while the
        // doubtful case after it raises.
        if (recepcion.NoRecibido()) {
            TrackId.clear();
            Error = respuesta;
            ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.uploadDTE"));
            return false;
        }
        // A receipt alone is not enough. One whose track id fails the check is treated like a
        // foreign page, since the caller would have nothing valid to query the upload with.
        if (!recepcion.Recibido() || !EsTrackIdValido(recepcion.TrackId)) {
            // Raised below, where the failure line says it with the answer's summary.
            ManagedLog().Write(ltAudit, QStringLiteral("uploadDTE: la respuesta no es la del servicio de recepción"));
            throw ETransporteSII(QStringLiteral("El SII no confirmó la recepción del envío: su respuesta no es la del "
                                                "servicio de recepción (%1)")
                                     .arg(dte::ResumenRespuestaSII(respuesta)),
                                 true);
        }
        TrackId = recepcion.TrackId;
        ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.uploadDTE"));
        return true;
    } catch (const Exception& e) {
        // Covers a failure between decoding the body and choosing its log text, for instance while
        // the receipt was being read. If no answer came at all, both texts are empty and the log
        // line carries only the exception.
        if (respuestaLog.isEmpty() && !respuesta.isEmpty())
            respuestaLog = dte::ResumenRespuestaSII(respuesta);
        ManagedLog().Write(ltError, QStringLiteral("uploadDTE Response Factura enviada") + respuestaLog, e);
        Error = e.Message();
        TrackId.clear();
        throw;
    }
}

// Reads the authority's answer to a state query: the state letter and, for a rejection, its reason.
void Tdmwscl::LeerEstadoConsulta(const QString& xmlResponse, QString& estado, QStringList& motivoRechazo)
{
    // Raises when the text is not well-formed XML or lacks the header element; both query methods
    // catch that and report a failed query.
    const std::unique_ptr<TDTEConsultaEstado> consulta = TDTEConsultaEstado_XMLReader::ReadXMLFromString(xmlResponse);
    // Inside the class this name finds the member, not the free function, so the code received is
    // written to the log as well.
    estado = MapearEstadoConsultaDTE(consulta->Estado);
    // An answer without a state the authority defines is no answer: the caller keeps the document as it was.
    if (estado.isEmpty())
        throw Exception(
            QStringLiteral("La respuesta del SII no trae un estado reconocible (\"%1\")").arg(consulta->Estado));
    // The reason is appended to the caller's list, which is not emptied first: a list passed in
    // with entries keeps them after a successful query.
    if (EstadoDEDesdeTexto(estado) == TEstadoDE::Rechazado)
        motivoRechazo.append(consulta->Glosa);
}

// Asks what became of an upload by its track id. False means no usable answer, not a rejection: a
// rejected upload returns true with its state in estado and the reason added to motivoRechazo.
bool Tdmwscl::consultarEnvio(const QString& trackId, const QString& rutCompany, QString& xmlResponse, QString& estado,
                             QStringList& motivoRechazo)
{
    ManagedLog().Write(ltStart, QStringLiteral("Tdmwscl.consultarEnvio TrackId: (") + trackId + QStringLiteral(")"));
    // Cleared at the start so that a reason left by an earlier query cannot be taken for this
    // one's. After a false result it holds the failure on one line.
    FFallaConsulta.clear();
    bool resultado = false;
    try {
        QString numero, dv;
        RutPartes(rutCompany, numero, dv);
        std::unique_ptr<IQueryEstUpService> servicio = CoQueryEstUpService::Create(FCanalQueryEstUp);
        // Written straight to the caller's variable, so when the answer arrives but cannot be
        // read, xmlResponse still holds it although the method returns false.
        xmlResponse = servicio->getEstUp(numero, dv, trackId, Ftoken);
        LeerEstadoConsulta(xmlResponse, estado, motivoRechazo);
        resultado = true;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("consultarEnvio"), e);
        FFallaConsulta = FallaDeConsulta(e);
        // Reading may have filled these before it failed, so both are emptied and the caller
        // cannot use a half-read state.
        motivoRechazo.clear();
        estado.clear();
        resultado = false;
    }
    ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.consultarEnvio"));
    return resultado;
}

// Asks for the state of one document, identified by issuer, receiver, type, folio, date and
// amount. It follows the same contract as consultarEnvio, including FFallaConsulta and the meaning
// of false.
bool Tdmwscl::consultarEstadoDTE(const QString& rutConsultante, const QString& rutCompania, const QString& rutReceptor,
                                 const QString& tipoDte, const QString& folio, const QString& fechaEmis,
                                 const QString& monto, QString& xmlResponse, QString& estado,
                                 QStringList& motivoRechazo)
{
    ManagedLog().Write(ltStart, QStringLiteral("Tdmwscl.consultarEstadoDTE"));
    FFallaConsulta.clear();
    bool resultado = false;
    try {
        // The service takes each RUT as two arguments, number and check digit, so the three are
        // split before the call.
        QString numConsultante, dvConsultante, numCompania, dvCompania, numReceptor, dvReceptor;
        RutPartes(rutConsultante, numConsultante, dvConsultante);
        RutPartes(rutCompania, numCompania, dvCompania);
        RutPartes(rutReceptor, numReceptor, dvReceptor);
        ManagedLog().Write(ltAudit, QStringLiteral("Tipo de dte: ") + tipoDte + QStringLiteral("Folio: ") + folio);
        std::unique_ptr<IQueryEstDteService> servicio = CoQueryEstDteService::Create(FCanalQueryEstDte);
        xmlResponse = servicio->getEstDte(numConsultante, dvConsultante, numCompania, dvCompania, numReceptor,
                                          dvReceptor, tipoDte, folio, fechaEmis, monto, Ftoken);
        // A page in place of the authority's answer is logged by its title, never whole.
        ManagedLog().Write(ltAudit,
                           QStringLiteral("XML Response: ") +
                               (dte::EsPaginaHTML(xmlResponse) ? dte::ResumenRespuestaSII(xmlResponse) : xmlResponse));
        // Tested before the XML is read: otherwise an HTML page would fail as malformed XML, and
        // FFallaConsulta would describe a syntax error where it can now describe the page.
        if (dte::EsPaginaHTML(xmlResponse))
            throw ETransporteSII(dte::TextoPaginaHTMLSII(xmlResponse, QStringLiteral("de su respuesta")), true);
        LeerEstadoConsulta(xmlResponse, estado, motivoRechazo);
        resultado = true;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("consultarEstadoDTE"), e);
        FFallaConsulta = FallaDeConsulta(e);
        motivoRechazo.clear();
        estado.clear();
        resultado = false;
    }
    ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.consultarEstadoDTE"));
    return resultado;
}

// Adds the code received to the log around the free function's result.
QString Tdmwscl::MapearEstadoConsultaDTE(const QString& Estado)
{
    ManagedLog().Write(ltStart, QStringLiteral("Tdmwscl.MapearEstadoConsultaDTE"));
    ManagedLog().Write(ltAudit, QStringLiteral("Tdmwscl.MapearEstadoConsultaDTE - Código estado:(") + Estado +
                                    QStringLiteral(")"));
    // The leading :: is essential. Without it the name would resolve to this same member, and the
    // call would recurse without end.
    const QString resultado = ::MapearEstadoConsultaDTE(Estado);
    ManagedLog().Write(ltDown, QStringLiteral("Tdmwscl.MapearEstadoConsultaDTE"));
    return resultado;
}

// ---- Acceptance and claim register: the module's operations ----------------------------------------------------------

QString Tdmwscl::ProgramaAceptacion() const
{
    // The path set on the module wins, then the environment variable, then the client's system
    // folder. The first that is not empty is used, and whether the program exists is not checked
    // here.
    if (!FProgramaAceptacion.isEmpty())
        return FProgramaAceptacion;
    const QString entorno = EnvironmentVariable(QStringLiteral("OVLN_WS_ACEPTACION"));
    if (!entorno.isEmpty())
        return entorno;
    QString carpeta;
    try {
        // No client, or a failure to find it, leaves carpeta empty and does not stop the call. The
        // path is then built without the system folder, and a program that cannot be started shows
        // up in Ejecutar.
        if (TSysClient* cliente = TQxSysInfoGateWay::GetClient(LocalInstallationNumber()))
            carpeta = cliente->SystemDir();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("Tdmwscl: carpeta de sistema no disponible"), e);
    }
    return IncludeTrailingPathDelimiter(carpeta) + QStringLiteral("wsAceptacion");
}

// Builds a service for one operation: its constructor makes a private folder and Ejecutar removes
// it, so the callers ask for a new one each time. Token and deadlines are copied as they are now,
// and a token obtained later does not reach a service already built.
std::unique_ptr<TServicioAceptacionReclamo> Tdmwscl::CrearServicio()
{
    auto servicio = std::make_unique<TServicioAceptacionReclamo>();
    servicio->Token = Ftoken;
    servicio->Ambiente = Fambiente;
    servicio->WSExeFileName = ProgramaAceptacion();
    servicio->Espera = FEsperaAceptacion;
    const TConfigOvln& config = ConfigOvln();
    // Proxy data is passed on only when the settings ask for basic authentication; otherwise the
    // service keeps its own initial values, and those are what the helper receives.
    if (config.BasicAuthentication()) {
        servicio->ProxyPort = config.ProxyPort;
        servicio->ProxyServer = config.ProxyServer;
        servicio->ProxyUsername = config.ProxyUsername;
        servicio->ProxyPassWord = config.ProxyPassword;
    }
    return servicio;
}

// Registers an action on a document of the given issuer. True means the operation ended without an
// exception; ARespuesta can still be null, when the helper gave no answer, so callers must test it
// before use.
bool Tdmwscl::IngresarAceptacionReclamoDoc(const QString& ARutEmisor, const QString& ATDocDTE, const QString& AFolio,
                                           const QString& AAccionDoc, std::unique_ptr<TWSSiiResponse>& ARespuesta)
{
    const QString nombre = QStringLiteral("Tdmwscl.IngresarAceptacionReclamoDoc");
    ManagedLog().Write(ltStart, nombre);
    bool resultado = false;
    try {
        const std::unique_ptr<TServicioAceptacionReclamo> servicio = CrearServicio();
        QString numero, dv;
        RutPartes(ARutEmisor, numero, dv);
        ARespuesta = servicio->ingresarAceptacionReclamoDoc(numero, dv, ATDocDTE, AFolio, AAccionDoc);
        resultado = true;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, nombre, e);
        resultado = false;
    }
    ManagedLog().Write(ltDown, nombre);
    return resultado;
}

// True means the operation ended without an exception. An empty ARespuesta then stands for no
// answer from the service.
bool Tdmwscl::ConsultarFechaRecepcionSii(const QString& ARutEmisor, const QString& ATDocDTE, const QString& AFolio,
                                         QString& ARespuesta)
{
    const QString nombre = QStringLiteral("Tdmwscl.ConsultarFechaRecepcionSii");
    ManagedLog().Write(ltStart, nombre);
    bool resultado = false;
    try {
        const std::unique_ptr<TServicioAceptacionReclamo> servicio = CrearServicio();
        QString numero, dv;
        RutPartes(ARutEmisor, numero, dv);
        ARespuesta = servicio->consultarFechaRecepcionSii(numero, dv, ATDocDTE, AFolio);
        resultado = true;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, nombre, e);
        resultado = false;
    }
    ManagedLog().Write(ltDown, nombre);
    return resultado;
}

// Unlike IngresarAceptacionReclamoDoc, a missing answer counts as failure here, so true guarantees
// that ARespuesta is not null.
bool Tdmwscl::ListarEventosHistoricosDocumento(const QString& ARutEmisor, const QString& ATDocDTE,
                                               const QString& AFolio, std::unique_ptr<TWSSiiResponse>& ARespuesta)
{
    const QString nombre = QStringLiteral("Tdmwscl.ListarEventosHistoricosDocumento");
    ManagedLog().Write(ltStart, nombre);
    bool resultado = false;
    try {
        const std::unique_ptr<TServicioAceptacionReclamo> servicio = CrearServicio();
        QString numero, dv;
        RutPartes(ARutEmisor, numero, dv);
        ARespuesta = servicio->listarEventosHistDoc(numero, dv, ATDocDTE, AFolio);
        resultado = ARespuesta != nullptr;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, nombre, e);
        resultado = false;
    }
    ManagedLog().Write(ltDown, nombre);
    return resultado;
}

// ---- Acceptance and claim register: the helper program ----------------------------------------------------------------

TEventoItem& TEventoList::AddEventoItem()
{
    // Each item is its own heap object, so the reference returned stays valid while more items are
    // added; it dies with the list.
    FItems.push_back(std::make_unique<TEventoItem>());
    return *FItems.back();
}

// Out of range, negative included, gives null and not an exception. The list keeps ownership of
// the item returned.
TEventoItem* TEventoList::GetEventoItem(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

// Turns the register's JSON into a response object. It never returns null: text that is not an
// object, a missing codResp or descResp, or a code that is not an integer raises EConvertError.
std::unique_ptr<TWSSiiResponse> LeerRespuestaAceptacion(const QString& Respuesta)
{
    // The false turns off the parser's exceptions: bad text gives a discarded value, which the
    // next test turns into the program's own exception with the answer in it.
    const nlohmann::json json = nlohmann::json::parse(Respuesta.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw EConvertError(QStringLiteral("La respuesta del registro de aceptación no es un objeto JSON: ") +
                            Respuesta);
    if (!JSONGetValue(json, QStringLiteral("codResp")) || !JSONGetValue(json, QStringLiteral("descResp")))
        throw EConvertError(QStringLiteral("La respuesta del registro de aceptación no tiene codResp y descResp: ") +
                            Respuesta);
    auto resultado = std::make_unique<TWSSiiResponse>();
    bool ok = false;
    const QString codigo = JSONGetString(json, QStringLiteral("codResp"));
    // The whole text has to be a number: "15" gives 15, while "15x" or an empty text leaves ok
    // false and raises.
    resultado->CodResp = codigo.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("codResp no es un número entero: ") + codigo);
    resultado->DescResp = JSONGetString(json, QStringLiteral("descResp"));
    // The event list is optional. When it is absent or not an array, ListaEventosDoc simply stays
    // empty and the response is still valid.
    if (const nlohmann::json* lista = JSONGetValue(json, QStringLiteral("listaEventosDoc"));
        lista && lista->is_array()) {
        for (const nlohmann::json& evento : *lista) {
            TEventoItem& item = resultado->ListaEventosDoc.AddEventoItem();
            item.CodigoEvento = JSONGetString(evento, QStringLiteral("codEvento"));
            item.DescEvento = JSONGetString(evento, QStringLiteral("descEvento"));
            item.FechaEvento = JSONGetString(evento, QStringLiteral("fechaEvento"));
        }
    }
    return resultado;
}

// Picks the last line of the helper's file, trimmed, which also drops the carriage return of a
// Windows line ending. Empty text gives an empty string.
QString UltimaLineaRespuesta(const QString& Texto)
{
    // A final line break leaves one empty piece, and only that one is removed: "a\nb\n" splits
    // into "a", "b" and "", and gives "b". With two final breaks the last line really is blank and
    // the result is empty.
    QStringList lineas = Texto.split(QLatin1Char('\n'));
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas.isEmpty() ? QString() : lineas.last().trimmed();
}

// Prepares the folder and the path of the answer file. If the folder cannot be made it raises, so
// no service exists without one.
TServicioAceptacionReclamo::TServicioAceptacionReclamo()
{
    QString base = QDir::tempPath();
    // A new GUID name per object keeps simultaneous operations apart. mkdir fails if the name
    // already exists, so an existing folder is never taken over.
    TempFolder = IncludeTrailingPathDelimiter(base) + GenerarNombreArchivoGUID(QString()) + QLatin1Char('/');
    // A private folder: the answer is read from it and nobody else may plant a file or a link there.
    if (::mkdir(QFile::encodeName(TempFolder).constData(), 0700) != 0)
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta temporal %1").arg(TempFolder));
    // The file itself is not created: Ejecutar takes its appearance as the sign that the helper
    // has begun to answer.
    WSParamFile = TempFolder + FileName;
}

// Covers a service that was built but never run. After Ejecutar the folder is already gone, and
// removing it again does nothing.
TServicioAceptacionReclamo::~TServicioAceptacionReclamo() { BorrarCarpeta(); }

void TServicioAceptacionReclamo::BorrarCarpeta()
{
    // The test matters: QDir with an empty path means the current directory, and the removal would
    // then empty that one.
    if (!TempFolder.isEmpty())
        QDir(TempFolder).removeRecursively();
}

// Builds the single argument the helper receives. Every value goes as a JSON string, numbers
// included, and File tells the helper where to leave its answer.
QString TServicioAceptacionReclamo::ArgumentoJSON(const QString& AMetodo, const QString& ARut, const QString& ADV,
                                                  const QString& ATDocDTE, const QString& AFolio,
                                                  const QString& AAccionDoc) const
{
    // ordered_json keeps the keys in the order they are added here; the plain json type would sort
    // them by name.
    nlohmann::ordered_json json;
    json["Token"] = Token.toStdString();
    json["Etapa"] = Ambiente == ambienteProduccion ? "1" : "0";
    json["Metodo"] = AMetodo.toStdString();
    json["Rut"] = ARut.toStdString();
    json["DV"] = ADV.toStdString();
    json["TipoDoc"] = ATDocDTE.toStdString();
    json["Folio"] = AFolio.toStdString();
    json["AccionDoc"] = AAccionDoc.toStdString();
    json["ProxyPort"] = QString::number(ProxyPort).toStdString();
    json["ProxyServer"] = ProxyServer.toStdString();
    json["ProxyUsername"] = ProxyUsername.toStdString();
    json["ProxyPassWord"] = ProxyPassWord.toStdString();
    json["File"] = WSParamFile.toStdString();
    json["BasicAuthentication"] = QString::number(BasicAuthentication).toStdString();
    // dump() without an indent gives compact text on one line, with quotes and control characters
    // escaped.
    return QString::fromStdString(json.dump());
}

// Runs the helper once and returns the last line of its answer file, or an empty string when it
// could not be read in time. It blocks the calling thread, and it deletes the folder at the end,
// so a service object serves for one call only.
QString TServicioAceptacionReclamo::Ejecutar(const QString& AMetodo, const QString& ARut, const QString& ADV,
                                             const QString& ATDocDTE, const QString& AFolio, const QString& AAccionDoc)
{
    Metodo = AMetodo;
    const QByteArray programa = QFile::encodeName(WSExeFileName);
    const QByteArray argumento = ArgumentoJSON(AMetodo, ARut, ADV, ATDocDTE, AFolio, AAccionDoc).toUtf8();
    // The program name goes first and the null ends the list, as posix_spawn requires. No shell is
    // involved, so the JSON needs no quoting. Both byte arrays must stay alive until the call
    // returns, because argv only points into them.
    char* argv[] = {const_cast<char*>(programa.constData()), const_cast<char*>(argumento.constData()), nullptr};
    pid_t hijo = 0;
    // The path is used as it is, with no search through PATH. The error comes back as the result,
    // not in errno.
    const int error = posix_spawn(&hijo, programa.constData(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        ManagedLog().Write(
            ltError,
            QStringLiteral("No se pudo ejecutar %1 (%2)").arg(WSExeFileName, QString::fromLocal8Bit(strerror(error))));
        // Zero means there is no child to wait for. It must never reach waitpid or kill, where 0
        // stands for the caller's whole process group.
        hijo = 0;
    }

    // Uses the injected pause if there is one and sleeps for real otherwise. Reloj has no such
    // fallback, so Espera must always carry a clock.
    const auto pausa = [this](std::chrono::milliseconds ms) {
        if (Espera.Pausa)
            Espera.Pausa(ms);
        else
            std::this_thread::sleep_for(ms);
    };
    QString respuesta;
    // First deadline: how long the answer file may take to appear. Reading it has its own, counted
    // from the moment the file is seen, so a file that appears late still gets its full reading
    // time.
    const auto limite = Espera.Reloj() + Espera.Plazo;
    bool existe = QFileInfo::exists(WSParamFile);
    while (!existe && Espera.Reloj() < limite) {
        pausa(Espera.Intervalo);
        existe = QFileInfo::exists(WSParamFile);
    }
    if (existe) {
        // The helper may still be writing it: read it once it is complete (it ends in a line break or the helper
        // has ended), within the reading deadline.
        const auto limiteLectura = Espera.Reloj() + Espera.PlazoLectura;
        for (;;) {
            // Opened afresh on each round, so bytes the helper has added since the last look are
            // read too.
            QFile archivo(WSParamFile);
            if (archivo.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = archivo.readAll();
                int estado = 0;
                // WNOHANG only asks and does not wait. When the child has ended this call also
                // reaps it, and hijo is set to zero so that the same process is not waited for
                // twice.
                const bool termino = hijo == 0 || waitpid(hijo, &estado, WNOHANG) == hijo;
                if (termino)
                    hijo = 0;
                // At the reading deadline the text is taken as it stands, even without a final
                // line break.
                if (bytes.endsWith('\n') || termino || Espera.Reloj() >= limiteLectura) {
                    respuesta = UltimaLineaRespuesta(QString::fromUtf8(bytes));
                    break;
                }
            } else if (Espera.Reloj() >= limiteLectura) {
                // The file exists but could not be opened within the deadline; respuesta stays
                // empty, which callers treat as no answer.
                break;
            }
            pausa(Espera.Intervalo);
        }
    }
    if (hijo > 0) {
        // The helper ran past its time: it is ours, so it is ended and reaped, never left behind.
        int estado = 0;
        // Zero means still running, and only then is the signal sent. If the child ended
        // meanwhile, this call has already reaped it and its number must not be signalled.
        if (waitpid(hijo, &estado, WNOHANG) == 0) {
            ::kill(hijo, SIGTERM);
            waitpid(hijo, &estado, 0);
        }
    }
    // Comes after the helper has been dealt with, so it is not still writing in the folder while
    // it is being removed, and after the answer has been read into memory.
    BorrarCarpeta();
    return respuesta;
}

namespace {

// The comparison is exact, lower case only; Ejecutar has already trimmed the line, so blanks
// around the word do not matter.
bool SinRespuesta(const QString& r) { return r.isEmpty() || r == QLatin1String("null"); }

// Writes two audit lines. historial picks the wording: a history query is announced as repeated in
// the task's next cycle, the other operations as something that has to be retried.
void RegistrarSinRespuesta(const QString& operacion, bool historial, const QString& tipo, const QString& folio,
                           const QString& rut, const QString& dv)
{
    ManagedLog().Write(ltAudit, operacion + QStringLiteral(" - El Web Service no respondió, devuelve \"null\"") +
                                    (historial ? QStringLiteral(" como resultado de la consulta. ")
                                               : QStringLiteral(" como resultado. ")));
    ManagedLog().Write(ltAudit,
                       operacion + QStringLiteral(" - El DTE Tipo :") + tipo + QStringLiteral(" Folio: ") + folio +
                           QStringLiteral(" Rut: ") + rut + QLatin1Char('-') + dv +
                           (historial ? QStringLiteral(" se procesará nuevamente en el siguiente ciclo de la tarea.")
                                      : QStringLiteral(" no se actualizó, se debe reintentar la acción.")));
}

}  // namespace

// Returns the helper's last line as it came, without reading it as JSON, unlike the two operations
// below. Empty means no answer, already logged.
QString TServicioAceptacionReclamo::consultarFechaRecepcionSii(const QString& ARutPrimeraParte, const QString& ARutDV,
                                                               const QString& ATDocDTE, const QString& AFolio)
{
    const QString respuesta =
        Ejecutar(QStringLiteral("consultarFechaRecepcionSii"), ARutPrimeraParte, ARutDV, ATDocDTE, AFolio, QString());
    if (SinRespuesta(respuesta)) {
        RegistrarSinRespuesta(QStringLiteral("consultarFechaRecepcionSii"), false, ATDocDTE, AFolio, ARutPrimeraParte,
                              ARutDV);
        return QString();
    }
    return respuesta;
}

// Null means the helper gave no answer; an answer that cannot be understood raises instead. A
// refusal by the register still comes back as an object, with its code in CodResp.
std::unique_ptr<TWSSiiResponse>
TServicioAceptacionReclamo::ingresarAceptacionReclamoDoc(const QString& ARutPrimeraParte, const QString& ARutDV,
                                                         const QString& ATDocDTE, const QString& AFolio,
                                                         const QString& AAccionDoc)
{
    const QString respuesta = Ejecutar(QStringLiteral("ingresarAceptacionReclamoDoc"), ARutPrimeraParte, ARutDV,
                                       ATDocDTE, AFolio, AAccionDoc);
    if (SinRespuesta(respuesta)) {
        RegistrarSinRespuesta(QStringLiteral("ingresarAceptacionReclamoDoc"), false, ATDocDTE, AFolio, ARutPrimeraParte,
                              ARutDV);
        return nullptr;
    }
    return LeerRespuestaAceptacion(respuesta);
}

// Null and exceptions mean the same as in ingresarAceptacionReclamoDoc; a document without events
// gives an object with an empty list.
std::unique_ptr<TWSSiiResponse> TServicioAceptacionReclamo::listarEventosHistDoc(const QString& ARutPrimeraParte,
                                                                                 const QString& ARutDV,
                                                                                 const QString& ATDocDTE,
                                                                                 const QString& AFolio)
{
    // The empty last argument still travels as an empty AccionDoc, so the helper receives the same
    // set of keys whatever the operation.
    const QString respuesta =
        Ejecutar(QStringLiteral("listarEventosHistDoc"), ARutPrimeraParte, ARutDV, ATDocDTE, AFolio, QString());
    if (SinRespuesta(respuesta)) {
        RegistrarSinRespuesta(QStringLiteral("listarEventosHistDoc"), true, ATDocDTE, AFolio, ARutPrimeraParte, ARutDV);
        return nullptr;
    }
    return LeerRespuestaAceptacion(respuesta);
}
