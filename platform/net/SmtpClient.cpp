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

// What the dialogue of one transfer said, as libcurl passes it to its debug callback: the first reply that refused
// something (its first line and code) and, when that reply answered a RCPT with a permanent refusal (5xx), the
// address of that RCPT. Nothing else is kept (the login goes by too), and what follows the refusal (QUIT) changes
// nothing.
struct Dialogo {
    QByteArray UltimoRcpt;          // the address of the RCPT just sent (empty after any other command)
    QByteArray PrimeraLinea;        // first line of the reply being read
    bool RespuestaAbierta = false;  // the last reply line read was a continuation ("250-...")
    QByteArray Rechazo;             // first line of the first reply of code 4xx or 5xx
    int CodigoRechazo = 0;
    QByteArray RcptRechazado;     // the address of a RCPT answered with 5xx
    bool DatosAceptados = false;  // the server answered DATA with 354: the message's data went after it
    int RespuestaDatos = 0;       // the code of the server's reply to the message's data (0: none came)
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* d = static_cast<Dialogo*>(user);
    if (!d || (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN))
        return 0;
    const QByteArray linea = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        static const QByteArray rcpt("RCPT TO:");
        if (linea.left(rcpt.size()).compare(rcpt, Qt::CaseInsensitive) == 0) {
            QByteArray a = linea.mid(rcpt.size()).trimmed();
            const qsizetype fin = a.indexOf('>');
            if (a.startsWith('<') && fin > 0)
                a = a.mid(1, fin - 1);
            d->UltimoRcpt = a;
        } else if (!linea.isEmpty()) {
            d->UltimoRcpt.clear();
        }
        return 0;
    }
    if (!d->RespuestaAbierta)
        d->PrimeraLinea = linea;
    d->RespuestaAbierta = linea.size() > 3 && linea.at(3) == '-';
    if (d->RespuestaAbierta)
        return 0;
    bool ok = false;
    const int codigo = d->PrimeraLinea.left(3).toInt(&ok);
    if (!ok)
        return 0;
    if (d->DatosAceptados && d->RespuestaDatos == 0)
        d->RespuestaDatos = codigo;
    else if (codigo == 354)
        d->DatosAceptados = true;
    if (d->CodigoRechazo == 0 && codigo >= 400 && codigo < 600) {
        d->Rechazo = d->PrimeraLinea;
        d->CodigoRechazo = codigo;
        if (codigo >= 500)
            d->RcptRechazado = d->UltimoRcpt;
    }
    return 0;
}

}  // namespace

QString RespuestaEnUnaLinea(const QString& reply)
{
    constexpr qsizetype Largo = 160;
    QString respuesta = reply.section(u'\n', 0, 0).simplified();
    if (respuesta.size() > Largo)
        respuesta = respuesta.left(Largo - 1).trimmed() + QChar(0x2026);
    return respuesta;
}

QString TextoRechazoDelServidor(const QString& host, const QString& reply)
{
    return QStringLiteral("El servidor de correo %1 no aceptó el mensaje (respuesta del servidor: \"%2\").")
        .arg(host.trimmed(), RespuestaEnUnaLinea(reply));
}

SmtpDataFate DataFate(bool dataAccepted, bool allHanded, int replyAfterData)
{
    if (!dataAccepted)
        return SmtpDataFate::NotSent;
    if (replyAfterData >= 200 && replyAfterData < 400)
        return SmtpDataFate::Taken;
    if (replyAfterData >= 400)
        return SmtpDataFate::Refused;
    // Without the whole message the end of its data never left: the server cannot have taken it.
    if (!allHanded)
        return SmtpDataFate::NotSent;
    return SmtpDataFate::Unknown;
}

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

namespace {

// An address with a line break or another control character would smuggle commands into the dialogue.
bool AddressesValid(const QByteArray& from, const QList<QByteArray>& recipients, SmtpResult& r)
{
    QList<QByteArray> addresses = recipients;
    addresses.append(from);
    for (const QByteArray& a : addresses) {
        for (char ch : a) {
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
                r.Failure = SmtpFailure::Send;
                r.ErrorCode = CURLE_BAD_FUNCTION_ARGUMENT;
                r.ErrorText =
                    QStringLiteral("Dirección de correo no válida: %1").arg(QString::fromUtf8(a).simplified());
                return false;
            }
        }
    }
    return true;
}

// The failures of a kept connection that the server had already closed (or that broke) before the message's data.
bool LostConnection(CURLcode code)
{
    return code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
}

}  // namespace

struct SmtpSession::Impl {
    SmtpSettings Settings;
    std::unique_ptr<mailcurl::Handle> H;
    QByteArray Url;

    ~Impl() { Settings.Password.fill(u'\0'); }

    // The handle with the server's settings (made once; libcurl keeps its connection between transfers).
    CURL* Curl(SmtpResult& r)
    {
        if (!H) {
            H = std::make_unique<mailcurl::Handle>();
            if (!*H) {
                H.reset();
                r.Failure = SmtpFailure::Connect;
                r.ErrorCode = CURLE_FAILED_INIT;
                r.ErrorText = mailcurl::SpanishText(CURLE_FAILED_INIT);
                r.Detail = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
                return nullptr;
            }
            CURL* c = H->get();
            Url = QStringLiteral("smtp://%1:%2").arg(Settings.Host.trimmed()).arg(Settings.Port).toUtf8();
            curl_easy_setopt(c, CURLOPT_URL, Url.constData());
            curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
            H->SetCommon(Settings.ConnectTimeoutMs, Settings.TimeoutMs, Settings.Tls);
            curl_easy_setopt(c, CURLOPT_USE_SSL,
                             static_cast<long>(Settings.StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
            if (!Settings.User.isEmpty())
                H->SetCredentials(Settings.User, Settings.Password);
        }
        return H->get();
    }

    // One transfer: whether it went over a kept connection, how much of the message libcurl read, and whether the
    // server answered it with a reply of its own (any but none or "421 closing").
    CURLcode Perform(CURL* c, const QByteArray& from, const QList<QByteArray>& recipients, const QByteArray& message,
                     bool fresh, bool& reused, qsizetype& uploaded, bool& answered)
    {
        Notas = {};
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &OnDebug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &Notas);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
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
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
        H->ClearError();
        const CURLcode code = curl_easy_perform(c);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
        curl_slist_free_all(rcpt);
        long nuevas = 0;
        curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &nuevas);
        reused = nuevas == 0;
        uploaded = u.Pos;
        long respuesta = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &respuesta);
        answered = respuesta != 0 && respuesta != 421;
        Respuesta = static_cast<int>(respuesta);
        return code;
    }

    // The debug callback's notes of the last transfer and its reply code.
    Dialogo Notas;
    int Respuesta = 0;
};

SmtpSession::SmtpSession(const SmtpSettings& settings) : d(std::make_unique<Impl>()) { d->Settings = settings; }

SmtpSession::~SmtpSession() = default;

SmtpResult SmtpSession::Send(const QByteArray& from, const QList<QByteArray>& recipients, const QByteArray& message)
{
    SmtpResult r;
    if (!AddressesValid(from, recipients, r))
        return r;
    CURL* c = d->Curl(r);
    if (!c)
        return r;
    bool reused = false;
    qsizetype uploaded = 0;
    bool answered = false;
    CURLcode code = d->Perform(c, from, recipients, message, false, reused, uploaded, answered);
    // A kept connection that broke before the server said anything of this message (or said it was closing).
    if (code != CURLE_OK && reused && uploaded == 0 && !answered && LostConnection(code))
        code = d->Perform(c, from, recipients, message, true, reused, uploaded, answered);
    r.NewConnection = !reused;
    const SmtpDataFate destino = DataFate(d->Notas.DatosAceptados, uploaded == message.size(), d->Notas.RespuestaDatos);
    const bool fallida = code != CURLE_OK;
    // The server answered the message's data that it took it: whatever failed after that, it was sent.
    if (fallida && destino == SmtpDataFate::Taken)
        code = CURLE_OK;
    if (code != CURLE_OK) {
        r.ErrorCode = code;
        r.ErrorText = mailcurl::SpanishText(code);
        r.Detail = d->H->ErrorText(code);
        // A kept connection had been made: a time-out on it is not a failure to reach the server.
        r.Failure = IsConnectFailure(code, reused || d->H->Connected()) ? SmtpFailure::Connect : SmtpFailure::Send;
        r.ResponseCode = d->Notas.CodigoRechazo ? d->Notas.CodigoRechazo : d->Respuesta;
        r.ServerReply = QString::fromUtf8(d->Notas.Rechazo).trimmed();
        if (r.Failure == SmtpFailure::Send)
            r.RefusedRecipient = d->Notas.RcptRechazado;
        r.MayHaveBeenDelivered = destino == SmtpDataFate::Unknown;
        // A refusal of the message (a 421 or 451 after its data, a busy server) is said with the server's own code
        // and words and its name: "an unexpected reply" tells the user nothing. A refused address and a refused
        // login have words of their own.
        if (r.Failure == SmtpFailure::Send && r.RefusedRecipient.isEmpty() && !r.ServerReply.isEmpty() &&
            code != CURLE_LOGIN_DENIED)
            r.ErrorText = TextoRechazoDelServidor(d->Settings.Host, r.ServerReply);
    }
    // Whatever state a failed dialogue left the connection in (a reply still to come, a time-out), the next message
    // goes over a new one.
    if (fallida)
        d->H.reset();
    return r;
}

SmtpResult SendMail(const SmtpSettings& settings, const QByteArray& from, const QList<QByteArray>& recipients,
                    const QByteArray& message)
{
    SmtpSession s(settings);
    return s.Send(from, recipients, message);
}

}  // namespace net
