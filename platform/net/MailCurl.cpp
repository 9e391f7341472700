/*
 * Sets up a libcurl easy handle for mail transfers and turns failed ones into text. Building a
 * Handle runs libcurl's process-wide set-up first; the caller then tests the object, applies
 * SetCommon and SetCredentials, and runs the transfer itself on get(). Connected and ErrorText
 * afterwards read what that transfer left in the handle and in its error buffer, so they belong
 * between it and the next one. SpanishText needs nothing but the result code.
 */
#include "platform/net/MailCurl.h"

#include <QFileInfo>

#include <cstring>
#include <mutex>

namespace net::mailcurl {

namespace {

// Overwrites the bytes before the buffer is released. The volatile pointer keeps the compiler from
// dropping these writes as dead stores, since nothing reads the buffer again.
void Wipe(QByteArray& b)
{
    if (!b.isEmpty()) {
        volatile char* p = b.data();
        for (qsizetype i = 0; i < b.size(); ++i)
            p[i] = 0;
    }
    b.clear();
}

}  // namespace

void GlobalInit()
{
    // Threads that create their first handles at the same time wait here until the one set-up has
    // finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Handle::Handle()
{
    GlobalInit();
    // On failure FCurl stays null, which the caller sees through operator bool.
    FCurl = curl_easy_init();
    if (FCurl) {
        curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, FError);
        // Without this libcurl may use SIGALRM to time out name resolution, which does not suit a
        // program with several threads.
        curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(FCurl, CURLOPT_VERBOSE, 0L);
    }
}

Handle::~Handle()
{
    // libcurl keeps the address of FError until this call, and the member still exists here.
    if (FCurl)
        curl_easy_cleanup(FCurl);  // closes the connection (QUIT)
    Wipe(FUser);
    Wipe(FPassword);
}

void Handle::SetCommon(int connectTimeoutMs, int timeoutMs, const TlsSettings& tls)
{
    curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(FCurl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    // VERIFYPEER checks the certificate's chain; the value 2 here also demands that the
    // certificate names the host being contacted.
    curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!tls.CaFile.trimmed().isEmpty()) {
        FCaFile = QFileInfo(tls.CaFile.trimmed()).absoluteFilePath().toLocal8Bit();
        // CAINFO takes the place of libcurl's default bundle instead of adding to it.
        curl_easy_setopt(FCurl, CURLOPT_CAINFO, FCaFile.constData());
        // The system's certificate folder stays trusted next to the extra file.
        curl_easy_setopt(FCurl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
}

void Handle::SetCredentials(const QString& user, const QString& password)
{
    // Earlier values are wiped first, because the assignments below would release their buffers
    // with the bytes still in them.
    Wipe(FUser);
    Wipe(FPassword);
    FUser = user.toUtf8();
    FPassword = password.toUtf8();
    curl_easy_setopt(FCurl, CURLOPT_USERNAME, FUser.constData());
    curl_easy_setopt(FCurl, CURLOPT_PASSWORD, FPassword.constData());
}

QString Handle::ErrorText(CURLcode code) const
{
    const QString base = QString::fromUtf8(curl_easy_strerror(code));
    const QString detail = QString::fromUtf8(FError).trimmed();
    // The detail is added when it says something new: "A" with detail "B" gives "A: B", with
    // detail "A" just "A".
    if (detail.isEmpty() || detail == base)
        return base;
    return base + QStringLiteral(": ") + detail;
}

QString SpanishText(CURLcode code)
{
    // Meant for failures: CURLE_OK has no case of its own and would come out as the general text
    // with code 0.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No se encontró el servidor de correo: revise su nombre.");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("No se encontró el servidor proxy: revise su nombre.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("No se pudo conectar con el servidor de correo: revise su nombre y su puerto, y que "
                              "esté funcionando.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("El servidor de correo no respondió a tiempo.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("El servidor de correo no aceptó el usuario o la contraseña.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("El servidor de correo no acepta la conexión segura (STARTTLS).");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No se pudo establecer la conexión segura con el servidor de correo.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("El certificado del servidor de correo no es de confianza.");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Se perdió la conexión con el servidor de correo.");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("El servidor de correo dio una respuesta inesperada.");
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("El servidor de correo no aceptó el mensaje.");
    case CURLE_FAILED_INIT:
        return QStringLiteral("No se pudo preparar la comunicación con el servidor de correo.");
    default:
        return QStringLiteral("Falló la comunicación con el servidor de correo (código %1).").arg(int(code));
    }
}

bool Handle::Connected() const
{
    // libcurl reports the time taken until the connection stood, and 0 when none was made; a
    // failed query counts as not connected.
    curl_off_t t = 0;
    if (curl_easy_getinfo(FCurl, CURLINFO_CONNECT_TIME_T, &t) != CURLE_OK)
        return false;
    return t > 0;
}

}  // namespace net::mailcurl
