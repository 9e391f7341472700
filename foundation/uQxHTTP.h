#pragma once
// HTTP GET and POST, HEAD and file downloads (blocking calls on platform/net). Every call has a connection and an
// overall time-out. A failure raises an Exception "<step> Error <code> Description <text>" naming the step that
// failed: InternetOpen (the request could not be prepared), InternetConnect, HttpSendRequest,
// InternetQueryDataAvailable (reading the answer) or HttpQueryInfo (an HTTP error status on a download).

#include <QByteArray>
#include <QString>
#include <functional>

class TQxHTTP {
public:
    // GET over HTTP/1.1 on PortNumber (443 or 80 by UseHTTPS when 0); Headers are CR LF separated "Name: value"
    // lines. The whole body goes into Response; answers the HTTP status code.
    static int Get(const QString& ServerName, const QString& Resource, bool UseHTTPS, bool ForceCleanCache,
                   QByteArray& Response, const QString& Headers = QString(), int PortNumber = 0);

    // POST over HTTP/1.0 with the program's agent text (port 443 or 80, or the port written in ServerName as
    // "host:port"); PostData is sent as bytes. Answers the body (read as
    // Windows-1252) and sets the status code.
    static QString Post(const QString& ServerName, const QString& Resource, const QByteArray& PostData,
                        const QString& Header, bool UseHTTPS, int& HttpResponseCode);
    static QString Post(const QString& ServerName, const QString& Resource, const QByteArray& PostData,
                        const QString& Header, bool UseHTTPS);
    // Header "Content-Type: application/x-www-form-urlencoded" + CR LF.
    static QString Post(const QString& ServerName, const QString& Resource, const QByteArray& PostData, bool UseHTTPS);

    // Content length announced by a HEAD request; 0 when the server announces none.
    static qint64 HTTPResourceSize(const QString& AURL);

    // Copies the resource into DestFile. On failure the file is removed and the error raised.
    static void DownloadFile(const QString& URL, const QString& DestFile);

    // Downloads with up to ARetryCount attempts, ASecondsBetweenRetries apart, each resuming where the file
    // stands ("Range: bytes=<n>-"); AResumePosition > 0 starts there (the file keeps its first bytes). Each retry
    // is logged. The last failure is raised.
    static void DownloadFileReconnecting(const QString& URL, const QString& DestFile, int ARetryCount,
                                         int ASecondsBetweenRetries, qint64 AResumePosition = 0);

    // The HTTP proxy of the environment (http_proxy); empty server and port 0 when none.
    static void GetProxySettings(QString& ProxyServer, int& ProxyPort);

    // Nothing is kept between calls (no cookie store), so there is nothing to clean.
    static void CleanCookies();

    // The agent text sent with POST.
    static QByteArray AgentText();

    // Replaces the pause between download retries (tests); an empty function restores the real sleep.
    static void SetWait(std::function<void(int aMilliseconds)> aWait);
    // Time-outs of every call, in milliseconds (tests shorten them).
    static void SetTimeouts(int aConnectMs, int aTotalMs);
};
