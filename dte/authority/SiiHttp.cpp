#include "dte/authority/SiiHttp.h"

#include "dte/authority/uConfigConnectWS.h"

#include <curl/curl.h>

#include <QFileInfo>

#include <mutex>

namespace dte {

namespace {

void IniciarCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transferencia {
    RespuestaSII* Respuesta = nullptr;
    qint64 Maximo = 0;
    bool Excedida = false;
};

size_t AlRecibir(char* datos, size_t tam, size_t n, void* usuario)
{
    auto* t = static_cast<Transferencia*>(usuario);
    const size_t bytes = tam * n;
    if (t->Respuesta->Cuerpo.size() + static_cast<qint64>(bytes) > t->Maximo) {
        t->Excedida = true;
        return 0;
    }
    t->Respuesta->Cuerpo.append(datos, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t AlRecibirCabecera(char* datos, size_t tam, size_t n, void* usuario)
{
    auto* t = static_cast<Transferencia*>(usuario);
    const size_t bytes = tam * n;
    QByteArray linea(datos, static_cast<qsizetype>(bytes));
    while (linea.endsWith('\n') || linea.endsWith('\r'))
        linea.chop(1);
    if (linea.startsWith("HTTP/"))
        t->Respuesta->Cabeceras.clear();
    if (!linea.isEmpty())
        t->Respuesta->Cabeceras.append(linea);
    return bytes;
}

bool EsErrorDeRed(CURLcode codigo)
{
    switch (codigo) {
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

struct Recursos {
    CURL* Curl = nullptr;
    curl_slist* Cabeceras = nullptr;
    curl_mime* Formulario = nullptr;
    ~Recursos()
    {
        curl_mime_free(Formulario);
        curl_slist_free_all(Cabeceras);
        curl_easy_cleanup(Curl);
    }
};

}  // namespace

RespuestaSII EjecutarPeticionSII(const PeticionSII& peticion)
{
    IniciarCurl();
    Recursos r;
    r.Curl = curl_easy_init();
    if (!r.Curl)
        throw ETransporteSII(QStringLiteral("No se pudo preparar la conexión con el SII"));

    RespuestaSII respuesta;
    Transferencia t;
    t.Respuesta = &respuesta;
    t.Maximo = peticion.TamanoMaximo;

    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = peticion.Url.toUtf8();
    CURL* c = r.Curl;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(peticion.EsperaConexionMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(peticion.EsperaTotalMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AlRecibir);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &AlRecibirCabecera);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);

    QByteArray ca;
    if (!peticion.ArchivoCA.isEmpty()) {
        ca = QFileInfo(peticion.ArchivoCA).absoluteFilePath().toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        // The system's certificate folder stays trusted next to the extra file.
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }

    QByteArray agente = peticion.AgenteUsuario;
    if (!agente.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agente.constData());

    QByteArray proxy, usuarioProxy, claveProxy;
    switch (peticion.Proxy) {
    case ModoProxy::Entorno:
        break;
    case ModoProxy::Ninguno:
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        break;
    case ModoProxy::Configurado:
        proxy = peticion.DatosProxy.Servidor.toUtf8();
        usuarioProxy = peticion.DatosProxy.Usuario.toUtf8();
        claveProxy = peticion.DatosProxy.Clave.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (peticion.DatosProxy.Puerto > 0)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(peticion.DatosProxy.Puerto));
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, usuarioProxy.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, claveProxy.constData());
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        break;
    }

    for (const QByteArray& linea : peticion.Cabeceras)
        r.Cabeceras = curl_slist_append(r.Cabeceras, linea.constData());
    // No "Expect: 100-continue" round trip before a large body.
    r.Cabeceras = curl_slist_append(r.Cabeceras, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, r.Cabeceras);

    if (peticion.Metodo == "POST") {
        if (!peticion.Formulario.isEmpty()) {
            r.Formulario = curl_mime_init(c);
            for (const ParteFormulario& p : peticion.Formulario) {
                curl_mimepart* parte = curl_mime_addpart(r.Formulario);
                curl_mime_name(parte, p.Nombre.constData());
                curl_mime_data(parte, p.Valor.constData(), static_cast<size_t>(p.Valor.size()));
                if (!p.NombreArchivo.isEmpty())
                    curl_mime_filename(parte, p.NombreArchivo.constData());
                if (!p.TipoContenido.isEmpty())
                    curl_mime_type(parte, p.TipoContenido.constData());
            }
            curl_easy_setopt(c, CURLOPT_MIMEPOST, r.Formulario);
        } else {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, peticion.Cuerpo.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(peticion.Cuerpo.size()));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode codigo = curl_easy_perform(c);
    long estado = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    respuesta.Estado = static_cast<int>(estado);

    if (t.Excedida)
        throw ETransporteSII(QStringLiteral("La respuesta del SII supera el tamaño máximo permitido (%1 bytes)")
                                 .arg(peticion.TamanoMaximo));
    if (codigo != CURLE_OK) {
        const QString detalle = QString::fromUtf8(error[0] ? error : curl_easy_strerror(codigo));
        if (codigo == CURLE_OPERATION_TIMEDOUT)
            throw ESocketErrorSII(
                QStringLiteral("Tiempo de espera agotado en la conexión con el SII (%1)").arg(detalle));
        if (EsErrorDeRed(codigo))
            throw ESocketErrorSII(QStringLiteral("No se pudo conectar con el SII (%1)").arg(detalle));
        throw ETransporteSII(QStringLiteral("Falla en la comunicación con el SII (%1)").arg(detalle));
    }
    if (peticion.FallarPorEstado && respuesta.Estado >= 400)
        throw EHttpErrorSII(QStringLiteral("El SII respondió con el estado HTTP %1").arg(respuesta.Estado),
                            respuesta.Estado, respuesta.Cuerpo);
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

}  // namespace dte
