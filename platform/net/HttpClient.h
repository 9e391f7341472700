#pragma once
// Blocking HTTP(S) requests on libcurl. One call performs one request on a fresh handle and answers everything the
// callers need (status, headers, body, libcurl's error); it never throws. Every request has a connection time-out
// and an overall time-out, so no call can wait forever.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace net {

// Where a failed request stopped, so callers can name the step in their own messages.
enum class HttpStage {
    None,     // no failure
    Open,     // the request could not be prepared (bad URL, unsupported protocol, no memory)
    Connect,  // name resolution, TCP or TLS connection
    Send,     // sending the request
    Receive,  // reading the answer (also an answer larger than the limit, or a time-out while reading)
    Status,   // the server answered with an HTTP error status and FailOnError was set
};

// One part of a multipart/form-data body, in the order given.
struct HttpFormPart {
    QByteArray Name;
    QByteArray Value;        // the field's value or the file's bytes
    QByteArray FileName;     // set for a file part
    QByteArray ContentType;  // a file part's content type
    QString FilePath;        // set: the file's bytes are read from this file as the part is sent (Value unused)
};

enum class HttpProxyMode {
    Environment,  // libcurl's environment variables (http_proxy, https_proxy, no_proxy)
    None,         // no proxy at all, the environment ignored
    Explicit,     // ProxyHost and ProxyPort, with basic authentication when a user is given
};

struct HttpRequest {
    QByteArray Method = "GET";  // GET, POST or HEAD
    QString Url;                // full URL with protocol
    QList<QByteArray> Headers;  // "Name: value" lines, sent as given
    QByteArray Body;            // POST data, sent as bytes
    bool Http10 = false;        // HTTP/1.0 instead of 1.1
    QByteArray UserAgent;       // empty: no User-Agent header
    bool NoCache = false;       // asks intermediaries not to answer from a cache
    qint64 ResumeFrom = 0;      // > 0: "Range: bytes=<n>-"
    int ConnectTimeoutMs = 15000;
    int TimeoutMs = 120000;                    // the whole request
    qint64 MaxBodyBytes = 64LL * 1024 * 1024;  // a longer answer fails (Receive)
    bool VerifyPeer = true;                    // TLS certificate and host checks
    bool FailOnError = false;                  // a status of 400 or more fails (Status) and no body is delivered
    QList<HttpFormPart> Form;                  // POST: a multipart/form-data body instead of Body
    QString CaFile;             // extra trusted certificates (PEM); the system's store stays trusted beside them
    bool Tls12Minimum = false;  // refuse TLS below 1.2
    QByteArray Protocols;       // allowed protocols ("https,http"); empty: libcurl's default
    HttpProxyMode ProxyMode = HttpProxyMode::Environment;
    QString ProxyHost;
    int ProxyPort = 0;  // 0: the proxy's default
    QString ProxyUser;
    QString ProxyPassword;  // never logged
    // May go on a connection an earlier such request to the same server left open (and leave its own open for the
    // next), as the platform's HTTP stack keeps them: no new TCP and TLS handshake each time. Only for requests that
    // may be sent twice: should a kept connection turn out closed before any answer, libcurl sends the request again
    // on a new one. Otherwise a connection of its own, closed after the answer.
    bool KeepAlive = false;
};

struct HttpResponse {
    HttpStage Stage = HttpStage::None;
    int ErrorCode = 0;          // libcurl's code, 0 on success
    QString ErrorText;          // the failure in Spanish, as a user reads it (MotivoFallaHttp); empty on success
    QString Detail;             // libcurl's own words (English), for the log only
    int Status = 0;             // HTTP status code (0 when no answer arrived)
    QList<QByteArray> Headers;  // header lines of the final answer, without CR LF
    QByteArray Body;            // the body, unless a sink was given
    qint64 ContentLength = -1;  // the Content-Length of the answer, -1 when absent
    bool TooLarge = false;      // the answer was longer than MaxBodyBytes
    bool RequestSent = false;   // the request (at least its first bytes) left for the server

    bool Ok() const { return Stage == HttpStage::None; }
};

// Receives the body in blocks instead of HttpResponse::Body; answering false aborts the transfer (Receive).
using HttpSink = std::function<bool(const char* data, qsizetype size)>;

HttpResponse Perform(const HttpRequest& request, const HttpSink& sink = HttpSink());

// Why a transfer failed, in Spanish, from libcurl's code: the program's own words, never the library's.
QString MotivoFallaHttp(int CurlCode);

// Proxy for plain HTTP from the environment ("http_proxy" or "HTTP_PROXY", as "[http://]host[:port][/]").
// False when none is set; the port is 0 when the entry names none.
bool ProxyFromEnvironment(QString& host, int& port);

// Proxy entry split into host and port ("host:port", with or without "http://" and a trailing "/").
bool SplitProxy(const QString& entry, QString& host, int& port);

}  // namespace net
