/*
 * Runs one blocking HTTP exchange per call on libcurl and reports the outcome in a response
 * object, failures included. Each call creates its own curl handle, sets it up from the request,
 * and lets two callbacks collect headers and body while the transfer runs. A failed curl code is
 * then turned into a stage, a Spanish text for the user and a technical detail for the log.
 * Handles are not reused between calls; what survives a call is the process-wide share that
 * KeepAlive requests attach to. Two helpers at the end obtain a proxy host and port from text or
 * from the environment.
 */
#include "platform/net/HttpClient.h"

#include "platform/rtl/MotivosFalla.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace net {

namespace {

// Must run before any other curl call. The once_flag makes simultaneous first requests wait until
// the single initialization has finished.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The connections, TLS sessions and name lookups the process keeps for KeepAlive requests, shared by every thread
// (one lock per kind of data).
std::mutex gCerrojos[CURL_LOCK_DATA_LAST];

// The access argument is ignored, so a reader takes the mutex as exclusively as a writer. The
// index is the kind of data, which lets a DNS lookup and a TLS session lookup go on at the same
// time.
void Bloquear(CURL*, curl_lock_data dato, curl_lock_access, void*) { gCerrojos[dato].lock(); }
void Desbloquear(CURL*, curl_lock_data dato, void*) { gCerrojos[dato].unlock(); }

CURLSH* Compartido()
{
    // Built on first use, under the language's guarantee for static locals, and kept until the
    // process ends. If curl_share_init fails, the null result is kept too, and later KeepAlive
    // requests run without sharing. The lock functions are set before any data kind is shared.
    static CURLSH* const compartido = [] {
        CURLSH* s = curl_share_init();
        if (s) {
            curl_share_setopt(s, CURLSHOPT_LOCKFUNC, &Bloquear);
            curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, &Desbloquear);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        return s;
    }();
    return compartido;
}

// State handed to both callbacks through their user pointer. It owns nothing: the pointers refer
// to Perform's arguments and local response, which outlive the blocking transfer.
struct Transfer {
    const HttpRequest* Request = nullptr;
    const HttpSink* Sink = nullptr;
    HttpResponse* Response = nullptr;
    qint64 Received = 0;
    bool TooLarge = false;
    bool SinkAborted = false;
};

// Takes one chunk of the body, to the sink if there is one and otherwise to Response->Body.
// Returning fewer bytes than were offered makes curl stop with CURLE_WRITE_ERROR, which is how
// both early exits cancel the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->Received += static_cast<qint64>(bytes);
    if (t->Sink && *t->Sink) {
        if (!(*t->Sink)(data, static_cast<qsizetype>(bytes))) {
            t->SinkAborted = true;
            return 0;
        }
        return bytes;
    }
    // The limit applies only to bodies kept in memory, not to those given to a sink. The chunk is
    // counted before the test: with a limit of 1000 and 900 bytes stored, a chunk of 200 makes
    // 1100 and is refused whole, while a total of exactly 1000 passes.
    if (t->Received > t->Request->MaxBodyBytes) {
        t->TooLarge = true;
        return 0;
    }
    t->Response->Body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// curl calls this once per complete header line. The line is stored without its line ending, and
// the status line itself becomes the first entry of Headers.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    QByteArray line(data, static_cast<qsizetype>(bytes));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A new status line starts the headers of another answer (redirect, 100 Continue): keep the last one only.
    if (line.startsWith("HTTP/"))
        t->Response->Headers.clear();
    // The blank line that ends the headers is empty after the chop and isn't stored.
    if (!line.isEmpty())
        t->Response->Headers.append(line);
    return bytes;
}

// Groups curl codes by the phase in which the exchange failed. Codes not listed, among them
// CURLE_OPERATION_TIMEDOUT and CURLE_WRITE_ERROR, count as Receive, so a timeout while connecting
// is reported as Receive as well.
HttpStage StageOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpStage::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return HttpStage::Open;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpStage::Connect;
    case CURLE_HTTP_RETURNED_ERROR:
        return HttpStage::Status;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR:
        return HttpStage::Send;
    default:
        return HttpStage::Receive;
    }
}

}  // namespace

// Gives the user's text for a curl code, and an empty string for CURLE_OK. A code without its own
// text keeps its number in the message, so code 92 ends in "(código 92)".
QString MotivoFallaHttp(int CurlCode)
{
    switch (static_cast<CURLcode>(CurlCode)) {
    case CURLE_OK:
        return QString();
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("No se encontró el servidor proxy: revise su nombre");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No se encontró el servidor: revise su nombre y la conexión a la red");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Conexión rechazada: el servidor no atiende en esa dirección y puerto");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tiempo de espera agotado");
    case CURLE_SEND_ERROR:
        return QStringLiteral("No se pudo enviar la petición: se cortó la conexión");
    case CURLE_RECV_ERROR:
        return QStringLiteral("No se pudo recibir la respuesta: se cortó la conexión");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("El servidor cerró la conexión sin responder");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("La respuesta llegó incompleta");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No se pudo establecer la conexión segura con el servidor");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("El certificado del servidor no es de confianza");
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return QStringLiteral("No se pudo usar el certificado para la conexión segura");
    case CURLE_HTTP_RETURNED_ERROR:
        return QStringLiteral("El servidor respondió con un error");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("El servidor dio una respuesta que no es HTTP");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("La dirección del servidor no es válida");
    case CURLE_READ_ERROR:
        return QStringLiteral("No se pudo leer el archivo a enviar");
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("La recepción de la respuesta se interrumpió");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("El servidor redirige sin fin");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("No queda memoria disponible");
    case CURLE_FAILED_INIT:
        return QStringLiteral("No se pudo preparar la conexión");
    default:
        return QStringLiteral("Falló la comunicación con el servidor (código %1)").arg(CurlCode);
    }
}

// Failures known to curl come back in Stage, ErrorCode, ErrorText and Detail. An HTTP error status
// such as 404 counts as a failure only when FailOnError is set; otherwise the caller has to look
// at Status.
HttpResponse Perform(const HttpRequest& request, const HttpSink& sink)
{
    GlobalInit();
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.Stage = HttpStage::Open;
        response.ErrorCode = CURLE_FAILED_INIT;
        response.ErrorText = MotivoFallaHttp(CURLE_FAILED_INIT);
        response.Detail = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        RegistrarDetalle(QStringLiteral("HTTP %1: %2").arg(request.Url, response.Detail));
        return response;
    }
    // Frees the form, the header list and the handle on every way out from here on. curl doesn't
    // copy the header list, so it has to live until the transfer is over. The form and list may
    // still be null, which their free functions accept.
    struct CurlGuard {
        CURL* c;
        curl_slist* h = nullptr;
        curl_mime* form = nullptr;
        ~CurlGuard()
        {
            curl_mime_free(form);
            curl_slist_free_all(h);
            curl_easy_cleanup(c);
        }
    } guard{curl};

    Transfer transfer;
    transfer.Request = &request;
    transfer.Sink = &sink;
    transfer.Response = &response;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.Url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for its timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without KeepAlive the connection is closed after the transfer. With it, the connection goes
    // to the shared cache, where it outlives this handle; a null share just leaves the request
    // unshared.
    if (request.KeepAlive) {
        if (CURLSH* compartido = Compartido())
            curl_easy_setopt(curl, CURLOPT_SHARE, compartido);
    } else {
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
    // The second limit covers the whole transfer, connection included. For curl a TimeoutMs of 0
    // means no overall limit, while a ConnectTimeoutMs of 0 means its built-in default.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // curl_easy_setopt is variadic and reads a long here, hence the casts on the enum constants.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     request.Http10 ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                    : static_cast<long>(CURL_HTTP_VERSION_1_1));
    // One flag governs both checks: the certificate chain, and with the value 2 the match between
    // certificate and host name. With VerifyPeer off, neither is made.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, request.VerifyPeer ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.VerifyPeer ? 2L : 0L);
    // Turns statuses of 400 and above into CURLE_HTTP_RETURNED_ERROR, which leads to the Status
    // stage below.
    if (request.FailOnError)
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (!request.UserAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.UserAgent.constData());
    if (!request.Protocols.isEmpty())
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.Protocols.constData());
    // This sets the lowest version accepted; newer ones can still be negotiated.
    if (request.Tls12Minimum)
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    QByteArray caFile;
    if (!request.CaFile.isEmpty()) {
        caFile = QFileInfo(request.CaFile).absoluteFilePath().toLocal8Bit();
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        // The system's certificate folder stays trusted next to the extra file.
        curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    QByteArray proxyHost, proxyUser, proxyPassword;
    // Environment sets nothing, which leaves curl to consult its own proxy variables. None needs
    // the empty string, because without it curl would still follow those variables.
    switch (request.ProxyMode) {
    case HttpProxyMode::Environment:
        break;
    case HttpProxyMode::None:
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        break;
    case HttpProxyMode::Explicit:
        proxyHost = request.ProxyHost.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
        // A port of 0, as SplitProxy gives when there is none, leaves the choice to curl.
        if (request.ProxyPort > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(request.ProxyPort));
        if (!request.ProxyUser.isEmpty()) {
            proxyUser = request.ProxyUser.toUtf8();
            proxyPassword = request.ProxyPassword.toUtf8();
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        }
        break;
    }

    QByteArray range;
    // A ResumeFrom of 500 sends the range "500-", from byte 500 to the end. A server may ignore it
    // and answer 200 with the full content instead of 206, so the caller must check Status before
    // appending.
    if (request.ResumeFrom > 0) {
        range = QByteArray::number(request.ResumeFrom) + '-';
        curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
    }
    // NOBODY, rather than just a changed verb, tells curl not to wait for a body that a HEAD
    // answer never carries.
    if (request.Method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.Method == "POST" && !request.Form.isEmpty()) {
        // A POST with form parts goes out as multipart, and Body is then not used. Each part takes
        // its content from FilePath if given, otherwise from Value, whose explicit size allows
        // zero bytes inside.
        guard.form = curl_mime_init(curl);
        for (const HttpFormPart& p : request.Form) {
            curl_mimepart* part = curl_mime_addpart(guard.form);
            curl_mime_name(part, p.Name.constData());
            if (!p.FilePath.isEmpty())
                curl_mime_filedata(part, QFile::encodeName(p.FilePath).constData());
            else
                curl_mime_data(part, p.Value.constData(), static_cast<size_t>(p.Value.size()));
            if (!p.FileName.isEmpty())
                curl_mime_filename(part, p.FileName.constData());
            if (!p.ContentType.isEmpty())
                curl_mime_type(part, p.ContentType.constData());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, guard.form);
    } else if (request.Method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying the data, so request.Body must stay unchanged
        // until the transfer ends. The size is passed explicitly because curl would otherwise
        // measure the body up to its first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    } else if (request.Method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.constData());
    }

    for (const QByteArray& h : request.Headers)
        guard.h = curl_slist_append(guard.h, h.constData());
    if (request.NoCache) {
        guard.h = curl_slist_append(guard.h, "Cache-Control: no-cache");
        guard.h = curl_slist_append(guard.h, "Pragma: no-cache");
    }
    // A POST body is sent at once: no "Expect: 100-continue" round trip.
    if (request.Method == "POST")
        guard.h = curl_slist_append(guard.h, "Expect:");
    if (guard.h)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, guard.h);

    // Blocks until the exchange ends. OnHeader and OnBody, and through it the sink, run inside
    // this call on the same thread.
    const CURLcode code = curl_easy_perform(curl);

    // These values are read after failures too. Status stays 0 if no answer arrived, and
    // RequestSent tells the caller whether any request bytes had gone out before the failure.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    long requestSize = 0;
    if (curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize) == CURLE_OK)
        response.RequestSent = requestSize > 0;
    // The length stays -1 when the server didn't announce one.
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        response.ContentLength = length;

    if (code != CURLE_OK) {
        response.ErrorCode = code;
        response.Stage = StageOf(code);
        // Tested first because curl sees only CURLE_WRITE_ERROR here, whose general text would
        // speak of an interruption and not of the size limit.
        if (transfer.TooLarge) {
            response.TooLarge = true;
            response.Stage = HttpStage::Receive;
            response.ErrorText =
                QStringLiteral("La respuesta supera el tamaño máximo de %1 bytes").arg(request.MaxBodyBytes);
        } else if (code == CURLE_HTTP_RETURNED_ERROR && response.Status > 0) {
            response.ErrorText = QStringLiteral("El servidor respondió con el estado HTTP %1").arg(response.Status);
        } else {
            response.ErrorText = MotivoFallaHttp(code);
        }
        // The library's words go to the log only.
        response.Detail = errorBuffer[0] != '\0' ? QString::fromUtf8(errorBuffer).trimmed()
                                                 : QString::fromUtf8(curl_easy_strerror(code));
        RegistrarDetalle(QStringLiteral("HTTP %1: %2").arg(request.Url, response.Detail));
        // A failed request never hands over a partial body, though Headers and Status remain. Data
        // already passed to a sink can't be taken back.
        response.Body.clear();
    }
    return response;
}

// Peels a proxy entry down to host and port. "proxy:3128/" gives "proxy" and 3128, and "proxy"
// alone gives port 0, meaning that none was stated.
bool SplitProxy(const QString& entry, QString& host, int& port)
{
    QString text = entry.trimmed();
    const int scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    while (text.endsWith(u'/'))
        text.chop(1);
    // Cuts at the last '@', so user and password are discarded even when the password itself
    // contains one.
    const int at = text.lastIndexOf(u'@');
    if (at >= 0)
        text = text.mid(at + 1);
    // host and port are left untouched on this exit.
    if (text.isEmpty())
        return false;
    const int colon = text.lastIndexOf(u':');
    if (colon < 0) {
        host = text;
        port = 0;
        return true;
    }
    // Text that isn't a number after the colon gives port 0 and still succeeds if there is a host.
    // ":3128" returns false, but by then host has been emptied and port set, so callers should use
    // them only on true.
    bool ok = false;
    const int value = text.mid(colon + 1).toInt(&ok);
    host = text.left(colon);
    port = ok ? value : 0;
    return !host.isEmpty();
}

// The lower-case variable wins, and one that is set but empty counts as missing. Any credentials
// in the entry are dropped by SplitProxy.
bool ProxyFromEnvironment(QString& host, int& port)
{
    QByteArray entry = qgetenv("http_proxy");
    if (entry.isEmpty())
        entry = qgetenv("HTTP_PROXY");
    if (entry.isEmpty())
        return false;
    return SplitProxy(QString::fromLocal8Bit(entry), host, port);
}

}  // namespace net
