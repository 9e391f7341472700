#pragma once
// A POP3 session on libcurl: one handle, so one connection, kept for every command of the session (LIST, UIDL,
// TOP n 0, RETR n) and closed with QUIT when the session ends. It never deletes: there is no DELE here.
//
// TLS: ImplicitTls uses pop3s:// (TLS from the first byte); otherwise UseTls asks for STLS. Either way TLS 1.2 or
// 1.3 with the server's certificate verified. A command that fails throws EPop3Error with the failure in Spanish
// (libcurl's own text in its Detail) and whether the server was reached at all; a command the server refused
// ("-ERR ...") is said with the server's name and its own words (TextoRechazoPop3). The password never reaches a log:
// of the dialogue only the server's refusal is kept, nothing is written out.

#include "platform/net/SmtpClient.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace net {

class EPop3Error : public Exception {
public:
    EPop3Error(const QString& message, int curlCode, bool connectFailure, const QString& detail = QString())
        : Exception(message), FCode(curlCode), FConnect(connectFailure), FDetail(detail)
    {}
    QString ClassName() const override { return QStringLiteral("EPop3Error"); }
    int CurlCode() const { return FCode; }
    bool ConnectFailure() const { return FConnect; }
    // libcurl's own description with the server's answer, for the log (the message is the Spanish text).
    const QString& Detail() const { return FDetail; }

private:
    int FCode;
    bool FConnect;
    QString FDetail;
};

// A command the POP3 server `host` refused, in Spanish, with the first line of its reply cut to a line a user reads.
QString TextoRechazoPop3(const QString& host, const QString& reply);

struct Pop3Settings {
    QString Host;
    int Port = 110;
    QString User;
    QString Password;
    bool UseTls = false;       // STLS after connecting
    bool ImplicitTls = false;  // TLS from the first byte (pop3s)
    TlsSettings Tls;
    int ConnectTimeoutMs = 15000;
    int TimeoutMs = 120000;  // each command
};

struct Pop3Entry {
    int Number = 0;
    qint64 Size = 0;
};

class Pop3Session {
public:
    explicit Pop3Session(const Pop3Settings& settings);
    ~Pop3Session();  // QUIT and close
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    // Connects and logs on (the first command does it too).
    void Open();
    // LIST: the messages with their sizes in octets.
    QList<Pop3Entry> List();
    // UIDL: message number -> unique id; empty when the server does not answer it.
    QList<QPair<int, QByteArray>> Uidl();
    // TOP n 0: the header of message n; throws when it is larger than maxBytes.
    QByteArray Top(int number, qint64 maxBytes = 1024 * 1024);
    // RETR n: the whole message; throws when it is larger than maxBytes.
    QByteArray Retrieve(int number, qint64 maxBytes);

private:
    QByteArray Command(const QByteArray& custom, const QByteArray& path, qint64 maxBytes);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace net
