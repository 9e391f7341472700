#pragma once
// A small SMTP server of a test's own, on a free loopback port, for what the shared test server does not do: what it
// does after a message's data is scripted per message (in the order the messages arrive, on any connection): take
// it ("250"), keep it and never answer, keep it and close the connection, refuse it ("554"), or refuse it for now
// ("421" closing the connection, "451"). Plain text, no login,
// every connection served at once on a thread of its own. It keeps every message whose data ended (the final dot),
// whatever it answered, as a server that stored it before failing would.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace mailtest {

class ScriptedSmtpServer {
public:
    enum class AfterData { Take, Silent, Close, Refuse, Busy, TryLater };

    // What the server does after the data of the n-th message (from 0); past the script's end it takes them.
    explicit ScriptedSmtpServer(std::vector<AfterData> script) : FScript(std::move(script))
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t n = sizeof a;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(FListen, 16) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        FPort = ntohs(a.sin_port);
        FAccept = std::thread([this] { Accept(); });
    }

    ~ScriptedSmtpServer()
    {
        FStop = true;
        if (FAccept.joinable())
            FAccept.join();
        std::vector<std::thread> hilos;
        {
            std::lock_guard<std::mutex> g(FMutex);
            hilos.swap(FThreads);
        }
        for (std::thread& t : hilos)
            t.join();
        if (FListen >= 0)
            ::close(FListen);
    }
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    // 0 when the server could not listen.
    int Port() const { return FPort; }
    // The data of every message whose data ended, in the order they came.
    QList<QByteArray> Messages() const
    {
        std::lock_guard<std::mutex> g(FMutex);
        return FMessages;
    }
    int Connections() const { return FConnections.load(); }

private:
    void Accept()
    {
        while (!FStop) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++FConnections;
            std::lock_guard<std::mutex> g(FMutex);
            FThreads.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static void Send(int fd, const char* text) { (void)!::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }

    // One line (without CR LF) from the connection; false when it closed or the server stops.
    bool ReadLine(int fd, QByteArray& buffer, QByteArray& line)
    {
        for (;;) {
            const qsizetype fin = buffer.indexOf("\r\n");
            if (fin >= 0) {
                line = buffer.left(fin);
                buffer.remove(0, fin + 2);
                return true;
            }
            if (FStop)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char bloque[4096];
            const ssize_t n = ::recv(fd, bloque, sizeof bloque, 0);
            if (n <= 0)
                return false;
            buffer.append(bloque, n);
        }
    }

    void Serve(int fd)
    {
        Send(fd, "220 prueba ESMTP\r\n");
        QByteArray buffer, line;
        while (ReadLine(fd, buffer, line)) {
            const QByteArray command = line.left(4).toUpper();
            if (command == "EHLO" || command == "HELO") {
                Send(fd, "250-prueba\r\n250 8BITMIME\r\n");
            } else if (command == "MAIL" || command == "RCPT" || command == "RSET" || command == "NOOP") {
                Send(fd, "250 OK\r\n");
            } else if (command == "QUIT") {
                Send(fd, "221 Adios\r\n");
                break;
            } else if (command == "DATA") {
                Send(fd, "354 Adelante\r\n");
                QByteArray data;
                bool ended = false;
                while (ReadLine(fd, buffer, line)) {
                    if (line == ".") {
                        ended = true;
                        break;
                    }
                    data += line + "\r\n";
                }
                if (!ended)
                    break;
                AfterData what = AfterData::Take;
                {
                    std::lock_guard<std::mutex> g(FMutex);
                    const size_t n = static_cast<size_t>(FMessages.size());
                    if (n < FScript.size())
                        what = FScript[n];
                    FMessages.append(data);
                }
                if (what == AfterData::Close)
                    break;
                if (what == AfterData::Take)
                    Send(fd, "250 Guardado\r\n");
                else if (what == AfterData::Refuse)
                    Send(fd, "554 Rechazado\r\n");
                else if (what == AfterData::TryLater)
                    Send(fd, "451 4.3.0 Falla local, intente luego\r\n");
                if (what == AfterData::Busy) {
                    Send(fd, "421 4.3.2 Servicio no disponible, cerrando\r\n");
                    break;
                }
                // Silent: no answer; the connection stays until the client leaves it.
            } else {
                Send(fd, "500 No reconocido\r\n");
            }
        }
        ::close(fd);
    }

    std::vector<AfterData> FScript;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    mutable std::mutex FMutex;
    QList<QByteArray> FMessages;
    std::vector<std::thread> FThreads;
    std::thread FAccept;
};

}  // namespace mailtest
