#pragma once
// A small HTTP server for tests: listens on 127.0.0.1 on a free port, serves each connection on its own thread
// with the answer the test's handler builds, and records every request. A connection serves one request unless the
// answer keeps it open (HttpAnswer with keepAlive), and is closed after an answer that carries "X-Cerrar: si" even
// then, as a server that drops an idle connection. Every wait is bounded.

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpRequestSeen {
    QByteArray Method;
    QByteArray Target;
    QByteArray Version;
    QList<QByteArray> Headers;
    QByteArray Body;

    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& h : Headers) {
            const int colon = h.indexOf(':');
            if (colon > 0 && h.left(colon).trimmed().toLower() == name.toLower())
                return h.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// The raw bytes to answer, or an empty array to close the connection without answering.
using HttpHandler = std::function<QByteArray(const HttpRequestSeen&)>;

inline QByteArray HttpAnswer(int status, const QByteArray& body, const QByteArray& extraHeaders = {},
                             bool keepAlive = false)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size()) +
           (keepAlive ? "\r\n" : "\r\nConnection: close\r\n") + extraHeaders + "\r\n" + body;
}

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(HttpHandler handler) : FHandler(std::move(handler))
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FListen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        FAcceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer()
    {
        FStop = true;
        FAcceptor.join();
        for (std::thread& t : FWorkers)
            t.join();
        ::close(FListen);
    }

    int Port() const { return FPort; }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

    QList<HttpRequestSeen> Requests() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRequests;
    }

    // The connections accepted so far.
    int Connections() const { return FConnections.load(); }

private:
    void AcceptLoop()
    {
        while (!FStop) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++FConnections;
            FWorkers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Waits up to five seconds for more bytes (less when the server stops).
    bool ReadSome(int fd, QByteArray& into) const
    {
        for (int espera = 0; espera < 5000 && !FStop; espera += 50) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r < 0)
                return false;
            if (r == 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return false;
            into.append(buf, n);
            return true;
        }
        return false;
    }

    void Serve(int fd)
    {
        QByteArray data;
        for (;;) {
            int headerEnd = -1;
            while ((headerEnd = data.indexOf("\r\n\r\n")) < 0)
                if (!ReadSome(fd, data)) {
                    ::close(fd);
                    return;
                }
            HttpRequestSeen req;
            const QList<QByteArray> lines = data.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.Method = first.value(0);
            req.Target = first.value(1);
            req.Version = first.value(2);
            for (int i = 1; i < lines.size(); ++i)
                req.Headers.append(lines[i].trimmed());
            const qsizetype length = req.Header("Content-Length").toLongLong();
            QByteArray body = data.mid(headerEnd + 4);
            while (body.size() < length)
                if (!ReadSome(fd, body))
                    break;
            req.Body = body.left(length);
            data = body.mid(length);
            {
                std::lock_guard<std::mutex> lock(FMutex);
                FRequests.append(req);
            }
            const QByteArray answer = FHandler(req);
            qsizetype sent = 0;
            while (sent < answer.size()) {
                const ssize_t n =
                    ::send(fd, answer.constData() + sent, static_cast<size_t>(answer.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
            if (answer.isEmpty() || head.contains("Connection: close") || head.contains("X-Cerrar: si") ||
                req.Version != "HTTP/1.1")
                break;
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    HttpHandler FHandler;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    std::thread FAcceptor;
    std::vector<std::thread> FWorkers;
    mutable std::mutex FMutex;
    QList<HttpRequestSeen> FRequests;
};

}  // namespace testing_support
