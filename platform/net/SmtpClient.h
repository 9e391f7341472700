#pragma once
// Sends messages over SMTP on libcurl: SendMail makes one connection per call, an SmtpSession keeps its connection
// for the messages that follow; explicit STARTTLS when asked (never implicit TLS), authentication only when
// credentials are given. libcurl connects and sends in one call, so a failure is reported
// with the step it belongs to: reaching the server (name, TCP, TLS, STARTTLS refused) or the mail dialogue after it
// (login or recipient refused, lost connection); a recipient that the server refuses for good is named with the
// server's reply. Never throws; libcurl's dialogue goes only to the client's own callback, which keeps the refusing
// reply and the RCPT address it answered and nothing else, so no password reaches a log.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace net {

struct TlsSettings {
    // Extra certificate file trusted besides the system's store; empty: the system's store only.
    QString CaFile;
};

struct SmtpSettings {
    QString Host;
    int Port = 25;
    QString User;  // empty: no authentication
    QString Password;
    bool StartTls = false;  // the session must be upgraded with STARTTLS (TLS 1.2 or 1.3, certificate verified)
    TlsSettings Tls;
    int ConnectTimeoutMs = 15000;
    int TimeoutMs = 120000;
};

enum class SmtpFailure {
    None,
    Connect,  // the server was not reached or the secure session could not be set up
    Send,     // the dialogue failed after connecting
};

struct SmtpResult {
    SmtpFailure Failure = SmtpFailure::None;
    int ErrorCode = 0;           // libcurl's code
    QString ErrorText;           // the failure in Spanish, as a user reads it
    QString Detail;              // libcurl's own description with the server's answer, for the log (may be empty)
    bool NewConnection = false;  // the message went over a connection made for it (not one kept from before)
    int ResponseCode = 0;        // the code of the server's reply that refused (else its last reply's; 0: none)
    QString ServerReply;         // the first line of the server's first refusing reply (4xx, 5xx), trimmed
    // The address whose RCPT the server refused for good (a 5xx reply); empty for any other failure (a refusal for
    // now, 4xx, is not one: it may pass later).
    QByteArray RefusedRecipient;
    // The whole message went after the server's go-ahead to DATA and no reply to it came (a time-out, a closed
    // connection): the server may have taken it and may deliver it. Such a message must not be sent again on its own.
    bool MayHaveBeenDelivered = false;
    bool Ok() const { return Failure == SmtpFailure::None; }
};

// A mail server's reply as a line of a message: its first line, white space folded, cut with an ellipsis past 160
// characters (a result line never breaks, nor carries a whole page).
QString RespuestaEnUnaLinea(const QString& reply);

// The refusal of a message by the server `host` in Spanish, with the first line of its reply (code and text), cut
// to a line a user reads.
QString TextoRechazoDelServidor(const QString& host, const QString& reply);

// Sends `message` (a whole message with CR LF lines) from `from` to every address of `recipients` (bare addresses).
SmtpResult SendMail(const SmtpSettings& settings, const QByteArray& from, const QList<QByteArray>& recipients,
                    const QByteArray& message);

// One connection for several messages to one server with the same settings: the first Send connects (STARTTLS,
// login), the following ones reuse that connection while the server keeps it open, so the handshake and the login
// are made once. A message that fails closes the connection (the next one connects again). When a kept connection
// turns out to have been closed by the server before anything of the message was sent, the message is sent once more
// on a new connection; a message whose data had started is never sent twice. After a failed message the next one
// connects again (a connection whose dialogue failed is not reused). The connection is closed (QUIT) when the
// session goes. Never throws.
class SmtpSession {
public:
    explicit SmtpSession(const SmtpSettings& settings);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // As SendMail, on the session's connection.
    SmtpResult Send(const QByteArray& from, const QList<QByteArray>& recipients, const QByteArray& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What became of a message's data in a transfer that failed, by what its dialogue showed: whether the server gave
// its go-ahead to DATA (354), whether the whole message was handed to the transfer, and the code of the server's
// reply to the data (0: none came).
enum class SmtpDataFate {
    NotSent,  // the data never started, or their end never left: the server cannot have taken the message
    Refused,  // the server answered the data with a refusal: it did not take the message
    Taken,    // the server answered the data that it took the message
    Unknown,  // the whole message went and no reply came: the server may have taken it
};
SmtpDataFate DataFate(bool dataAccepted, bool allHanded, int replyAfterData);

// Whether a libcurl code of a mail transfer means the server was never properly reached (rule of SendMail and of
// the POP3 client). `connected` tells whether a TCP connection had been made when a time-out struck.
bool IsConnectFailure(int curlCode, bool connected);

}  // namespace net
