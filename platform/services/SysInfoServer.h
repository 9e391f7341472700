#pragma once
// The system-information service on Linux: a small daemon (tools/ovln-sysinfod) that answers the calls of
// SysInfoProtocol.h on the loopback and serves the records of the machine from a file.
//
// Records file (UTF-8): sections of raw record lines name=value, each value carrying its type tag (<S>, <N>, <B>,
// <Y>) as the client reads it; blank lines and lines starting with ";" are skipped.
//
//   [Cliente]                          basic client record of this machine's installation
//   [Cliente.ServicesLocation]         the parts a client record fetches on demand (data options 1 to 4)
//   [Cliente.DictionaryConnection]
//   [Cliente.CUConfig]                 current-user settings for every user...
//   [Cliente.CUConfig <user>]          ...and what one user changed
//   [Cliente.ExportOptions]
//   [Servidor], [Servidor.ServicesLocation], [Servidor.DictionaryConnection]
//   [PlataformaCliente], [PlataformaServidor]
//
// The service knows one installation: the machine's installation number. Its records carry it as the line
// "NumeroInstalacion" (added when the file lacks it); a call for another number is answered with an error. The
// Set operations merge the change text into the section and save the file (written beside and renamed).

#include "platform/services/SysInfoProtocol.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <sys/types.h>

namespace services::sysinfo {

OVLN_DECLARE_EXCEPTION(ESysInfoStoreError, Exception)

// The record line that holds a record's own installation number.
inline const QString InstallationKey = QStringLiteral("NumeroInstalacion");

class RecordStore {
public:
    // A missing file is an empty store (it is created at the first Set); a malformed one raises
    // ESysInfoStoreError "El archivo de registros <file> no es válido: <reason> (línea <n>)".
    RecordStore(QString fileName, QString installationNumber);

    const QString& InstallationNumber() const { return FInstallation; }
    // The section's lines (empty when absent).
    QStringList Section(const QString& name) const;
    // Merges name=value lines into the section and saves the file; ESysInfoStoreError when it cannot be saved.
    void Merge(const QString& name, const QStringList& lines);

    // Whether the services were interrupted (Svc_SysAdmin).
    bool Interrupted = false;

private:
    struct Entry {
        QString Name;
        QStringList Lines;
    };
    void Save() const;
    QString FFileName;
    QString FInstallation;
    QList<Entry> FSections;
};

// Answers one request. A failure becomes an error message with its text.
Message Handle(RecordStore& store, const Message& request);

// Listens on 127.0.0.1:port (0: a free port) and answers one call per connection, one connection at a time;
// a client that does not send its request within the time-out is dropped.
class Server {
public:
    Server(RecordStore& store, quint16 port, int clientTimeoutMs = 5000);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // ESysInfoStoreError when the port cannot be opened.
    void Listen();
    quint16 Port() const { return FPort; }
    // Serves until Stop (blocking), or on a thread of its own.
    void Run();
    void Start();
    void Stop();
    // Requests answered so far.
    int RequestCount() const { return FRequests; }
    // Connections refused because their process's user may not use the service.
    int RefusedCount() const { return FRefused; }

    // Who may use the service: root, the daemon's own user, and the members of this group (the daemon's own group
    // by default). Any other local user's connection is closed unanswered.
    void SetAllowedGroup(gid_t group) { FGroup = group; }

private:
    void Serve(int fd);
    bool Allowed(int fd) const;
    RecordStore& FStore;
    quint16 FPort;
    int FClientTimeoutMs;
    int FListen = -1;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::atomic<int> FRefused{0};
    std::atomic<int> FBusy{0};
    gid_t FGroup;
    std::mutex FStoreLock;  // requests are read concurrently, the store is used one at a time
    std::thread FThread;
};

// The user owning the local end of a loopback TCP connection, as the kernel lists it (/proc/net/tcp); -1 when it
// cannot be told. `peer` and `local` are the addresses as the server sees them.
long LoopbackPeerUid(const sockaddr_in& peer, const sockaddr_in& local);

}  // namespace services::sysinfo
