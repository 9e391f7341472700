/*
 * Runs POP3 commands as libcurl transfers on one handle, whose shared options are set in the
 * session's constructor. List, Uidl, Top and Retrieve go through Command, which picks the address
 * and request, collects the body through OnWrite and turns a failed transfer into EPop3Error; Open
 * performs its own transfer without a body. During a transfer OnDebug notes a refusal in Rechazo,
 * and Falla builds the error text from it afterwards. Listing lines that do not parse are skipped.
 */
#include "platform/net/Pop3Client.h"

#include "platform/net/MailCurl.h"

#include <QPair>

namespace net {

namespace {

// The listings of even a very large mailbox stay far below this.
constexpr qint64 kMaxListing = 64LL * 1024 * 1024;

// Collects one reply's body. A Max of 0 or less means no limit.
struct Sink {
    QByteArray Data;
    qint64 Max = 0;
    bool TooLarge = false;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // A chunk that would pass the limit is refused whole: with Max 100 and 80 bytes held, 30 more
    // are dropped and Data stays at 80. Returning fewer bytes than were offered makes libcurl
    // abort the transfer with a write error, and TooLarge tells Command the reason.
    if (s->Max > 0 && s->Data.size() + static_cast<qint64>(bytes) > s->Max) {
        s->TooLarge = true;
        return 0;
    }
    s->Data.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Trimming also removes the CR of each CR LF, so "1 120\r\n2 3400\r\n" gives "1 120" and "2 3400";
// the empty piece after the last LF is dropped.
QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> out;
    for (QByteArray l : text.split('\n')) {
        l = l.trimmed();
        if (!l.isEmpty())
            out.append(l);
    }
    return out;
}

// The server's first refusal ("-ERR ...") of the transfer under way, as libcurl passes the dialogue to its debug
// callback; only the server's lines are read (the login goes by in the client's).
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* rechazo = static_cast<QByteArray*>(user);
    if (!rechazo || type != CURLINFO_HEADER_IN || !rechazo->isEmpty())
        return 0;
    // libcurl passes this text without a terminating null, so its length must come from size.
    const QByteArray linea = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    if (linea.startsWith("-ERR"))
        *rechazo = linea;
    return 0;
}

}  // namespace

QString TextoRechazoPop3(const QString& host, const QString& reply)
{
    // Both values go in with one arg call, so a "%2" inside the host is not taken for a
    // placeholder.
    return QStringLiteral("El servidor de correo %1 rechazó la orden (respuesta del servidor: \"%2\").")
        .arg(host.trimmed(), RespuestaEnUnaLinea(reply));
}

struct Pop3Session::Impl {
    Pop3Settings Settings;
    mailcurl::Handle H;
    QByteArray Rechazo;  // the server's refusal of the last transfer (empty: none)
    QByteArray Base;
    QByteArray Url;  // the address set on the handle
    QString Falla(CURLcode code) const;
    void SetUrl(const QByteArray& url)
    {
        // Only Retrieve adds a path, so listings and TOP in a row leave the handle's address as it
        // is.
        if (url != Url) {
            Url = url;
            curl_easy_setopt(H.get(), CURLOPT_URL, Url.constData());
        }
    }
};

Pop3Session::Pop3Session(const Pop3Settings& settings) : d(std::make_unique<Impl>())
{
    d->Settings = settings;
    const bool implicit = settings.ImplicitTls;
    // The final slash lets Command append a message number directly: path "5" makes the address
    // end in "/5".
    d->Base = QStringLiteral("%1://%2:%3/")
                  .arg(implicit ? QStringLiteral("pop3s") : QStringLiteral("pop3"), settings.Host.trimmed())
                  .arg(settings.Port)
                  .toUtf8();
    if (!d->H)
        throw EPop3Error(mailcurl::SpanishText(CURLE_FAILED_INIT), CURLE_FAILED_INIT, true,
                         QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
    CURL* c = d->H.get();
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    d->H.SetCommon(settings.ConnectTimeoutMs, settings.TimeoutMs, settings.Tls);
    // CURLUSESSL_ALL makes the transfer fail when STLS is refused, instead of going on to log in
    // unencrypted. With pop3s the connection is already under TLS.
    if (settings.UseTls && !implicit)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    d->H.SetCredentials(settings.User, settings.Password);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &d->Rechazo);
    // libcurl calls the debug callback only in verbose mode; without this Rechazo would stay
    // empty.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
}

QString Pop3Session::Impl::Falla(CURLcode code) const
{
    // A command the server refused is said with its own words and its name; a refused login keeps its own text.
    if (!Rechazo.isEmpty() && code != CURLE_LOGIN_DENIED)
        return TextoRechazoPop3(Settings.Host, QString::fromUtf8(Rechazo));
    return mailcurl::SpanishText(code);
}

Pop3Session::~Pop3Session() = default;

QByteArray Pop3Session::Command(const QByteArray& custom, const QByteArray& path, qint64 maxBytes)
{
    CURL* c = d->H.get();
    Sink sink;
    sink.Max = maxBytes;
    d->SetUrl(d->Base + path);
    // With no custom request libcurl chooses the command from the address: LIST for the bare base,
    // RETR when a message number follows.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, custom.isEmpty() ? nullptr : custom.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    d->H.ClearError();
    // OnDebug keeps the first refusal it sees, so one left from an earlier command would hide this
    // one's.
    d->Rechazo.clear();
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    if (code != CURLE_OK) {
        // Tested first, because the code here is only the write error that OnWrite caused, which
        // would hide the real reason.
        if (sink.TooLarge)
            throw EPop3Error(QStringLiteral("El mensaje supera el tamaño máximo de %1 bytes.").arg(maxBytes), code,
                             false);
        const bool connect = IsConnectFailure(code, d->H.Connected());
        throw EPop3Error(d->Falla(code), code, connect, d->H.ErrorText(code));
    }
    return sink.Data;
}

void Pop3Session::Open()
{
    // NOOP without a body logs on and does nothing else.
    CURL* c = d->H.get();
    d->SetUrl(d->Base);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    d->H.ClearError();
    d->Rechazo.clear();
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    if (code != CURLE_OK)
        throw EPop3Error(d->Falla(code), code, IsConnectFailure(code, d->H.Connected()), d->H.ErrorText(code));
}

QList<Pop3Entry> Pop3Session::List()
{
    QList<Pop3Entry> out;
    for (const QByteArray& l : Lines(Command(QByteArray(), QByteArray(), kMaxListing))) {
        const QList<QByteArray> f = l.simplified().split(' ');
        bool ok1 = false, ok2 = false;
        Pop3Entry e;
        // "2 3400" gives Number 2 and Size 3400. A missing field reads as an empty value, fails to
        // convert and drops the line.
        e.Number = f.value(0).toInt(&ok1);
        e.Size = f.value(1).toLongLong(&ok2);
        if (ok1 && ok2)
            out.append(e);
    }
    return out;
}

QList<QPair<int, QByteArray>> Pop3Session::Uidl()
{
    QList<QPair<int, QByteArray>> out;
    QByteArray text;
    try {
        text = Command("UIDL", QByteArray(), kMaxListing);
    } catch (const EPop3Error& e) {
        // Only a failure to reach the server is passed on; any other, a listing over kMaxListing
        // included, gives an empty list.
        if (e.ConnectFailure())
            throw;
        return out;  // the server does not keep unique ids
    }
    for (const QByteArray& l : Lines(text)) {
        const QList<QByteArray> f = l.simplified().split(' ');
        bool ok = false;
        const int n = f.value(0).toInt(&ok);
        if (ok && f.size() >= 2)
            out.append({n, f.value(1)});
    }
    return out;
}

QByteArray Pop3Session::Top(int number, qint64 maxBytes)
{
    // For message 5 this sends "TOP 5 0", the 0 asking for no body lines; the number travels in
    // the command, not in the address.
    return Command("TOP " + QByteArray::number(number) + " 0", {}, maxBytes);
}

QByteArray Pop3Session::Retrieve(int number, qint64 maxBytes)
{
    return Command(QByteArray(), QByteArray::number(number), maxBytes);
}

}  // namespace net
