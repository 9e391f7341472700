#include "platform/net/SmtpClient.h"

#include "platform/net/MailCurl.h"

#include <cstring>

namespace net {

namespace {

struct Upload {
    const QByteArray* Data = nullptr;
    qsizetype Pos = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype n = std::min(room, u->Data->size() - u->Pos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, u->Data->constData() + u->Pos, static_cast<size_t>(n));
    u->Pos += n;
    return static_cast<size_t>(n);
}

QByteArray Bracketed(const QByteArray& address) { return "<" + address.trimmed() + ">"; }

}  // namespace

bool IsConnectFailure(int curlCode, bool connected)
{
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:  // STARTTLS (or STLS) refused
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return !connected;
    default:
        return false;
    }
}

SmtpResult SendMail(const SmtpSettings& settings, const QByteArray& from, const QList<QByteArray>& recipients,
                    const QByteArray& message)
{
    SmtpResult r;
    // An address with a line break or another control character would smuggle commands into the dialogue.
    QList<QByteArray> addresses = recipients;
    addresses.append(from);
    for (const QByteArray& a : addresses) {
        for (char ch : a) {
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
                r.Failure = SmtpFailure::Send;
                r.ErrorCode = CURLE_BAD_FUNCTION_ARGUMENT;
                r.ErrorText =
                    QStringLiteral("Dirección de correo no válida: %1").arg(QString::fromUtf8(a).simplified());
                return r;
            }
        }
    }
    mailcurl::Handle h;
    if (!h) {
        r.Failure = SmtpFailure::Connect;
        r.ErrorCode = CURLE_FAILED_INIT;
        r.ErrorText = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }
    CURL* c = h.get();
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(settings.Host.trimmed()).arg(settings.Port).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    h.SetCommon(settings.ConnectTimeoutMs, settings.TimeoutMs, settings.Tls);
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(settings.StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (!settings.User.isEmpty())
        h.SetCredentials(settings.User, settings.Password);
    const QByteArray mailFrom = Bracketed(from);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_slist* rcpt = nullptr;
    QList<QByteArray> keep;
    for (const QByteArray& to : recipients) {
        keep.append(Bracketed(to));
        rcpt = curl_slist_append(rcpt, keep.last().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    Upload u{&message, 0};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &u);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));

    const CURLcode code = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    if (code != CURLE_OK) {
        r.ErrorCode = code;
        r.ErrorText = h.ErrorText(code);
        r.Failure = IsConnectFailure(code, h.Connected()) ? SmtpFailure::Connect : SmtpFailure::Send;
    }
    return r;
}

}  // namespace net
