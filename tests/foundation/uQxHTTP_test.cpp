/*
 * Runs the HTTP client against a loopback server whose handler scripts each reply, then checks
 * what the client returned, raised or wrote to disk, and which requests the server recorded. The
 * fixture swaps the client's wait for a recorder, so the pauses of a retrying download show up as
 * milliseconds in a list. Wait and timeouts are set through static calls and would outlast a test,
 * so TearDown sets them again.
 */
#include "foundation/uQxHTTP.h"
#include "platform/net/LoopbackHttpServer.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct HttpFixture : ::testing::Test {
    void SetUp() override
    {
        // Records the pause and returns at once, so a retry costs no real time.
        TQxHTTP::SetWait([this](int ms) { Waits.append(ms); });
        TQxHTTP::SetTimeouts(2000, 5000);
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture; left installed, a later wait would append
        // to a destroyed list.
        TQxHTTP::SetWait({});
        TQxHTTP::SetTimeouts(15000, 120000);
    }
    QList<int> Waits;
};

// Latin-1 turns each byte into one character, so comparing the text compares the bytes. A file
// that cannot be opened reads as empty text.
QString ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

}  // namespace

TEST_F(HttpFixture, GetAndPostSendWhatTheCallerGives)
{
    LoopbackHttpServer server([](const HttpRequestSeen& r) {
        // The explicit length 11 is the ten characters of "respuesta " plus the byte E1, which
        // Post gives back as "á".
        if (r.Method == "POST")
            return HttpAnswer(202, QByteArray("respuesta \xe1", 11));
        return HttpAnswer(404, "no hay");
    });

    QByteArray body;
    // A 404 comes back as the result, with its page in body, and is not raised; DownloadFile
    // throws on the same status.
    EXPECT_EQ(TQxHTTP::Get(QStringLiteral("127.0.0.1"), QStringLiteral("recurso?x=1"), false, true, body,
                           QStringLiteral("X-A: 1\r\nX-B: 2\r\n"), server.Port()),
              404);
    EXPECT_EQ(body, QByteArray("no hay"));

    int code = 0;
    EXPECT_EQ(TQxHTTP::Post(QStringLiteral("127.0.0.1:%1").arg(server.Port()), QStringLiteral("/cgi"),
                            QByteArray("a=1"), QStringLiteral("Content-Type: text/plain\r\n"), false, code),
              QStringLiteral("respuesta á"));
    EXPECT_EQ(code, 202);
    TQxHTTP::Post(QStringLiteral("127.0.0.1:%1").arg(server.Port()), QStringLiteral("/cgi"), QByteArray("b=2"), false);

    // ASSERT stops here on a wrong count, because the indexes 0 to 2 below would otherwise run
    // past the list.
    const QList<HttpRequestSeen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].Target, "/recurso?x=1");
    EXPECT_EQ(seen[0].Version, "HTTP/1.1");
    EXPECT_EQ(seen[0].Header("X-B"), "2");
    EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen[1].Version, "HTTP/1.0");
    EXPECT_EQ(seen[1].Header("User-Agent"), "Kolvy (windows; U; NT4.0; en-US; rv:1.0)");
    EXPECT_EQ(seen[1].Header("Content-Type"), "text/plain");
    EXPECT_EQ(seen[1].Body, "a=1");
    // The third request gave no headers and gets the form type; the second shows that a caller's
    // own Content-Type is the one sent.
    EXPECT_EQ(seen[2].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpFixture, ConnectionFailuresRaiseTheStepAndCode)
{
    // This server exists only to obtain a port number; once it is deleted nothing listens there
    // and the connection fails.
    LoopbackHttpServer* gone = new LoopbackHttpServer([](const HttpRequestSeen&) { return QByteArray(); });
    const int port = gone->Port();
    delete gone;
    QByteArray body;
    try {
        TQxHTTP::Get(QStringLiteral("127.0.0.1"), QStringLiteral("/"), false, false, body, QString(), port);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("InternetConnect Error 7 Description "))) << e.what();
    }
}

TEST_F(HttpFixture, DownloadsWriteTheFileAndRemoveItOnFailure)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("bajada.bin"));
    // The HEAD reply is written out by hand because it announces 10 bytes and carries no body.
    LoopbackHttpServer server([](const HttpRequestSeen& r) {
        if (r.Method == "HEAD")
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
        if (r.Target == "/falta")
            return HttpAnswer(404, "pagina de error");
        return HttpAnswer(200, "0123456789");
    });
    EXPECT_EQ(TQxHTTP::HTTPResourceSize(server.Base() + QStringLiteral("/a")), 10);

    TQxHTTP::DownloadFile(server.Base() + QStringLiteral("/a"), dest);
    EXPECT_EQ(ReadAll(dest), QStringLiteral("0123456789"));

    // dest still holds the ten bytes of the previous download, so its absence afterwards shows
    // that a failure removes an older copy too.
    EXPECT_THROW(TQxHTTP::DownloadFile(server.Base() + QStringLiteral("/falta"), dest), Exception);
    EXPECT_FALSE(QFile::exists(dest));
}

TEST_F(HttpFixture, ReconnectingDownloadResumesAfterAFailure)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("bajada.bin"));
    // Declared before the server, whose handler keeps a reference to it, so it is destroyed after
    // the server.
    int calls = 0;
    LoopbackHttpServer server([&calls](const HttpRequestSeen& r) -> QByteArray {
        ++calls;
        if (calls == 1)  // promises 10 bytes, sends 4 and closes
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123");
        // Four bytes arrived before the cut, so the resumed request has to start at offset 4; the
        // 6 bytes of the 206 reply complete the 10.
        const QByteArray range = r.Header("Range");
        if (range != "bytes=4-")
            return HttpAnswer(400, "rango " + range);
        return "HTTP/1.1 206 Partial\r\nContent-Length: 6\r\nContent-Range: bytes 4-9/10\r\nConnection: "
               "close\r\n\r\n456789";
    });
    TQxHTTP::DownloadFileReconnecting(server.Base() + QStringLiteral("/f"), dest, 3, 2);
    EXPECT_EQ(ReadAll(dest), QStringLiteral("0123456789"));
    EXPECT_EQ(Waits, QList<int>({2000}));

    // Every attempt fails: the last failure is raised after ARetryCount attempts.
    Waits.clear();
    LoopbackHttpServer broken([](const HttpRequestSeen&) { return HttpAnswer(500, "x"); });
    // Three attempts give two pauses of 1 second each: there is no wait after the last one.
    EXPECT_THROW(TQxHTTP::DownloadFileReconnecting(broken.Base() + QStringLiteral("/f"), dest, 3, 1), Exception);
    EXPECT_EQ(Waits, QList<int>({1000, 1000}));
}
