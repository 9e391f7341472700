#pragma once
// What the SMTP and POP3 clients share on a libcurl handle: global set-up, time-outs, TLS versions and the trusted
// certificates, credentials that are wiped after use, and the error text of a failed transfer.

#include "platform/net/SmtpClient.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace net::mailcurl {

void GlobalInit();

// A handle with the error buffer attached, verbose output off and no signals.
class Handle {
public:
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    CURL* get() const { return FCurl; }
    explicit operator bool() const { return FCurl != nullptr; }

    // Time-outs; TLS 1.2 and above with the peer and host checked against the system store plus tls.CaFile.
    void SetCommon(int connectTimeoutMs, int timeoutMs, const TlsSettings& tls);
    // User name and password; the copies are wiped when the handle goes.
    void SetCredentials(const QString& user, const QString& password);
    // "<libcurl's description>: <detail>" of the last failed transfer (the library's English, for the log).
    QString ErrorText(CURLcode code) const;
    void ClearError() { FError[0] = 0; }
    // Whether the last transfer had made a TCP connection.
    bool Connected() const;

private:
    CURL* FCurl = nullptr;
    char FError[CURL_ERROR_SIZE] = {};
    QByteArray FCaFile;
    QByteArray FUser;
    QByteArray FPassword;
};

// A failed transfer said in Spanish, as the user reads it: what went wrong with the mail server.
QString SpanishText(CURLcode code);

}  // namespace net::mailcurl
