#include "dte/authority/SiiHttp.h"

#include "dte/authority/uConfigConnectWS.h"
#include "dte/model/uSIIReglas.h"
#include "platform/net/HttpClient.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <curl/curl.h>

namespace dte {

namespace {

// The network class of failures: the send road reports them with its own fixed text.
bool EsErrorDeRed(int codigo)
{
    switch (static_cast<CURLcode>(codigo)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString CausaFallaRed(int CodigoCurl, const QString& TextoCurl)
{
    const bool reinicio = TextoCurl.contains(QLatin1String("reset"), Qt::CaseInsensitive);
    switch (static_cast<CURLcode>(CodigoCurl)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No se encontró el servidor");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Conexión rechazada");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tiempo de espera agotado");
    case CURLE_SEND_ERROR:
        return reinicio ? QStringLiteral("Conexión reiniciada") : QStringLiteral("No se pudo enviar la petición");
    case CURLE_RECV_ERROR:
        return reinicio ? QStringLiteral("Conexión reiniciada") : QStringLiteral("No se pudo recibir la respuesta");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("El servidor cerró la conexión sin responder");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("La respuesta llegó incompleta");
    default:
        // Any other code: the program's words for it, never the library's.
        return net::MotivoFallaHttp(CodigoCurl);
    }
}

namespace {

net::HttpProxyMode ModoNet(ModoProxy modo)
{
    switch (modo) {
    case ModoProxy::Ninguno:
        return net::HttpProxyMode::None;
    case ModoProxy::Configurado:
        return net::HttpProxyMode::Explicit;
    case ModoProxy::Entorno:
        break;
    }
    return net::HttpProxyMode::Environment;
}

}  // namespace

// The platform's HTTP client with the authority's rules: HTTPS only, TLS 1.2 or later, the peer always verified,
// and failures turned into the exceptions the send road tells apart.
namespace {

// The deadline of the run in progress (0: none). One per process: runs do not overlap.
std::atomic<qint64> gPlazoMs{0};
std::atomic<int> gPlazoSegundos{0};

qint64 AhoraMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TPlazoCorrida::TPlazoCorrida(int Segundos)
{
    gPlazoSegundos = Segundos;
    gPlazoMs = Segundos > 0 ? AhoraMs() + qint64(Segundos) * 1000 : 0;
}

TPlazoCorrida::~TPlazoCorrida() { gPlazoMs = 0; }

int PlazoCorridaConfigurado()
{
    bool ok = false;
    const int variable = qEnvironmentVariableIntValue("OVLN_PLAZO_CORRIDA", &ok);
    if (ok && variable > 0)
        return variable;
    const int ajuste = ConfigOvln().PlazoCorridaSegundos;
    return ajuste > 0 ? ajuste : 1800;
}

RespuestaSII EjecutarPeticionSII(const PeticionSII& peticion)
{
    // Only HTTPS towards the authority: a token, a certificate's signature or a document never travel in clear.
    if (!peticion.Url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw ETransporteSII(
            QStringLiteral("Solo se permiten conexiones seguras (HTTPS) con el SII: \"%1\"").arg(peticion.Url));
    net::HttpRequest r;
    r.Method = peticion.Metodo;
    r.Url = peticion.Url;
    r.Headers = peticion.Cabeceras;
    r.Body = peticion.Cuerpo;
    for (const ParteFormulario& p : peticion.Formulario)
        r.Form.append({p.Nombre, p.Valor, p.NombreArchivo, p.TipoContenido, p.RutaArchivo});
    r.UserAgent = peticion.AgenteUsuario;
    r.ConnectTimeoutMs = peticion.EsperaConexionMs;
    r.TimeoutMs = peticion.EsperaTotalMs;
    if (const qint64 plazo = gPlazoMs.load(); plazo > 0) {
        const qint64 queda = plazo - AhoraMs();
        if (queda <= 0) {
            const QString causa = QStringLiteral("Se agotó el plazo de la corrida (%1 s)").arg(gPlazoSegundos.load());
            throw ESocketErrorSII(causa, causa, false);
        }
        r.TimeoutMs = static_cast<int>(std::min<qint64>(r.TimeoutMs, queda));
        r.ConnectTimeoutMs = static_cast<int>(std::min<qint64>(r.ConnectTimeoutMs, queda));
    }
    r.MaxBodyBytes = peticion.TamanoMaximo;
    r.VerifyPeer = true;
    r.Tls12Minimum = true;
    r.Protocols = "https";
    r.CaFile = peticion.ArchivoCA;
    r.ProxyMode = ModoNet(peticion.Proxy);
    r.ProxyHost = peticion.DatosProxy.Servidor;
    r.ProxyPort = peticion.DatosProxy.Puerto;
    r.ProxyUser = peticion.DatosProxy.Usuario;
    r.ProxyPassword = peticion.DatosProxy.Clave;
    r.KeepAlive = peticion.Repetible && peticion.Formulario.isEmpty();

    net::HttpResponse a = net::Perform(r);
    if (a.TooLarge)
        throw ETransporteSII(QStringLiteral("La respuesta del SII supera el tamaño máximo permitido (%1 bytes)")
                                 .arg(peticion.TamanoMaximo),
                             true);
    if (!a.Ok()) {
        // The library's own words (English) are in the log (the HTTP client wrote them); the message says the cause
        // in Spanish.
        const QString causa = CausaFallaRed(a.ErrorCode, a.Detail);
        if (a.ErrorCode == CURLE_OPERATION_TIMEDOUT)
            throw ESocketErrorSII(QStringLiteral("Tiempo de espera agotado en la conexión con el SII"), causa,
                                  a.RequestSent);
        if (EsErrorDeRed(a.ErrorCode))
            throw ESocketErrorSII(QStringLiteral("No se pudo conectar con el SII (%1)").arg(causa), causa,
                                  a.RequestSent);
        if (a.Stage == net::HttpStage::Open && a.ErrorCode == CURLE_FAILED_INIT)
            throw ETransporteSII(QStringLiteral("No se pudo preparar la conexión con el SII"));
        // A TLS failure leaves nothing behind; a reply that is not HTTP came after the request was sent.
        throw ETransporteSII(QStringLiteral("Falla en la comunicación con el SII (%1)").arg(a.ErrorText),
                             a.RequestSent && a.Stage != net::HttpStage::Connect);
    }
    RespuestaSII respuesta;
    respuesta.Estado = a.Status;
    respuesta.Cabeceras = std::move(a.Headers);
    respuesta.Cuerpo = std::move(a.Body);
    if (peticion.FallarPorEstado && respuesta.Estado >= 400)
        throw EHttpErrorSII(TextoEstadoHttpSII(respuesta.Estado, respuesta.Cuerpo), respuesta.Estado, respuesta.Cuerpo);
    return respuesta;
}

void AplicarProxyConfigurado(PeticionSII& peticion)
{
    const TConfigOvln& config = ConfigOvln();
    if (config.BasicAuthentication()) {
        peticion.Proxy = ModoProxy::Configurado;
        peticion.DatosProxy.Servidor = config.ProxyServer;
        peticion.DatosProxy.Puerto = config.ProxyPort;
        peticion.DatosProxy.Usuario = config.ProxyUsername;
        peticion.DatosProxy.Clave = config.ProxyPassword;
    } else {
        peticion.Proxy = ModoProxy::Ninguno;
    }
}

QString ArchivoCAConfigurado() { return ConfigOvln().ArchivoCASIIEfectivo(); }

bool EsPaginaHTML(const QString& Respuesta)
{
    QString inicio = Respuesta.left(1024).trimmed();
    if (inicio.startsWith(QChar(0xFEFF)))
        inicio.remove(0, 1);
    return inicio.startsWith(QLatin1String("<!doctype html"), Qt::CaseInsensitive) ||
           inicio.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

bool EsPaginaHTML(const QByteArray& Respuesta) { return EsPaginaHTML(QString::fromUtf8(Respuesta.left(1024))); }

QString TextoPaginaHTMLSII(const QString& Respuesta, const QString& Esperado)
{
    return QStringLiteral("El SII respondió con una %1 en lugar %2.").arg(ResumenRespuestaSII(Respuesta), Esperado);
}

QString ResumenRespuestaSII(const QString& Respuesta)
{
    constexpr qsizetype Maximo = 160;
    const auto acortar = [](QString t) {
        t = t.simplified();
        if (t.size() > Maximo)
            t = t.left(Maximo - 3) + QStringLiteral("...");
        return t;
    };
    if (!EsPaginaHTML(Respuesta)) {
        const QString r = acortar(Respuesta);
        return r.isEmpty() ? QStringLiteral("vacía") : r;
    }
    const auto texto = [](const QString& marcado) {
        static const QRegularExpression etiquetas(QStringLiteral("<[^>]*>"));
        QString t = QString(marcado).remove(etiquetas);
        t.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        return t.simplified();
    };
    static const QRegularExpression titulo(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression encabezado(QStringLiteral("<h[1-6][^>]*>(.*?)</h[1-6]>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cuerpo(QStringLiteral("<body[^>]*>(.*?)(</body>|$)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QString t;
    for (const QRegularExpression* e : {&titulo, &encabezado, &cuerpo}) {
        const QRegularExpressionMatch m = e->match(Respuesta);
        if (m.hasMatch())
            t = texto(m.captured(1));
        if (!t.isEmpty())
            break;
    }
    t = acortar(t);
    return t.isEmpty() ? QStringLiteral("página HTML sin título") : QStringLiteral("página HTML \"%1\"").arg(t);
}

QString TextoEstadoHttpSII(int Estado, const QByteArray& Cuerpo)
{
    const QString base = QStringLiteral("El SII respondió con el estado HTTP %1").arg(Estado);
    if (Cuerpo.trimmed().isEmpty())
        return base;
    return base + QStringLiteral(" (%1)").arg(ResumenRespuestaSII(QString::fromUtf8(Cuerpo)));
}

QList<ParteFormulario> FormularioEnvio(const QString& RutEnvia, const QString& RutCompania, const QString& Archivo)
{
    QString numeroEnvia, dvEnvia, numeroCompania, dvCompania;
    RutPartes(RutEnvia, numeroEnvia, dvEnvia);
    RutPartes(RutCompania, numeroCompania, dvCompania);
    const auto campo = [](const char* Nombre, const QString& Valor) {
        ParteFormulario p;
        p.Nombre = Nombre;
        p.Valor = Valor.toUtf8();
        return p;
    };
    ParteFormulario archivo;
    archivo.Nombre = "archivo";
    archivo.NombreArchivo = QFileInfo(Archivo).fileName().toUtf8();
    archivo.TipoContenido = "text/xml";
    archivo.RutaArchivo = Archivo;
    return {campo("rutSender", numeroEnvia), campo("dvSender", dvEnvia), campo("rutCompany", numeroCompania),
            campo("dvCompany", dvCompania), archivo};
}

}  // namespace dte
