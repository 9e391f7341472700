/*
 * Keeps named sections of name=value lines in a text file and answers requests about them on a
 * loopback TCP port. Run accepts connections, Allowed checks which local user is behind each, and
 * Serve reads one request on its own thread, passes it to Handle and sends the reply. Handle maps
 * an operation to sections of the RecordStore and turns exceptions into error messages. The store
 * has no lock of its own: Serve holds FStoreLock around Handle, so other code sharing the store
 * while the server runs needs the same care.
 */
#include "platform/services/SysInfoServer.h"

#include "platform/rtl/MotivosFalla.h"
#include <vector>
#include <pwd.h>
#include <grp.h>
#include <chrono>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services::sysinfo {

namespace {

const QStringList kSections = {QStringLiteral("Cliente"),
                               QStringLiteral("Cliente.ServicesLocation"),
                               QStringLiteral("Cliente.DictionaryConnection"),
                               QStringLiteral("Cliente.CUConfig"),
                               QStringLiteral("Cliente.ExportOptions"),
                               QStringLiteral("Servidor"),
                               QStringLiteral("Servidor.ServicesLocation"),
                               QStringLiteral("Servidor.DictionaryConnection"),
                               QStringLiteral("PlataformaCliente"),
                               QStringLiteral("PlataformaServidor")};

bool KnownSection(const QString& name)
{
    if (kSections.contains(name))
        return true;
    // The prefix with its space is 17 characters long, so at least one character of user name must
    // follow: "Cliente.CUConfig ana" passes.
    return name.startsWith(QStringLiteral("Cliente.CUConfig ")) && name.size() > 17;
}

// Cuts at the first '=', so "A=1=2" gives "A"; a line without one is returned whole. Spaces are
// kept and count when names are compared.
QString NameOf(const QString& line)
{
    const int eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// Replaces a whole line in its place when the name matches regardless of case, and appends it
// otherwise. Merging b=3 and C=4 into A=1, B=2 gives A=1, b=3, C=4. Blank lines and lines without
// '=' are passed over, so a merge never removes a name.
void MergeLines(QStringList& target, const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || !line.contains(u'='))
            continue;
        const QString name = NameOf(line);
        bool replaced = false;
        for (QString& existing : target)
            if (NameOf(existing).compare(name, Qt::CaseInsensitive) == 0) {
                existing = line;
                replaced = true;
                break;
            }
        if (!replaced)
            target.append(line);
    }
}

QStringList Lines(const QString& text)
{
    // "\r\n" comes first in the pattern so that it counts as one line end; empty lines are
    // dropped.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

// Ends every line with CR LF, the last one too; no lines give an empty text, not a lone line end.
QString Text(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Repeats the request's interface and operation, since the client's Call refuses an answer with
// another operation name.
Message AnswerTo(const Message& request, QList<Param> params)
{
    Message m;
    m.MessageKind = Kind::Answer;
    m.Interface = request.Interface;
    m.Operation = request.Operation;
    m.Params = std::move(params);
    return m;
}

// The record with its own installation number first.
QStringList WithInstallation(QStringList lines, const QString& number)
{
    bool present = false;
    for (const QString& l : lines)
        present = present || NameOf(l).compare(InstallationKey, Qt::CaseInsensitive) == 0;
    // A line already present wins, even with another number. Otherwise number 123 yields the key
    // followed by "=123<S>" at the top.
    if (!present)
        lines.prepend(InstallationKey + u'=' + number + QStringLiteral("<S>"));
    return lines;
}

}  // namespace

RecordStore::RecordStore(QString fileName, QString installationNumber)
    : FFileName(std::move(fileName)), FInstallation(std::move(installationNumber))
{
    QFile f(FFileName);
    // A missing file is an empty store, not an error; the first Merge creates it through Save.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw ESysInfoStoreError(QStringLiteral("No se pudo leer el archivo de registros %1").arg(FFileName));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Ends the load by throwing, so the checks below need no return after it. Callers pass i + 1
    // because the reported line numbers start at 1.
    auto fail = [this](const QString& reason, int line) {
        throw ESysInfoStoreError(
            QStringLiteral("El archivo de registros %1 no es válido: %2 (línea %3)").arg(FFileName, reason).arg(line));
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines and ';' comments are not kept in memory, so the next Save writes the file
        // without them.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u';'))
            continue;
        if (line.trimmed().startsWith(u'[')) {
            const QString t = line.trimmed();
            if (!t.endsWith(u']'))
                fail(QStringLiteral("sección mal escrita \"%1\"").arg(t), i + 1);
            const QString name = t.mid(1, t.size() - 2).trimmed();
            if (!KnownSection(name))
                fail(QStringLiteral("sección desconocida \"%1\"").arg(t), i + 1);
            // A repeated header makes a further entry; Section later joins entries of the same
            // name.
            FSections.append({name, {}});
            continue;
        }
        if (FSections.isEmpty())
            fail(QStringLiteral("valor fuera de una sección"), i + 1);
        // Refuses a missing '=' and also an empty name, where the '=' stands at position 0.
        if (line.indexOf(u'=') <= 0)
            fail(QStringLiteral("se esperaba nombre=valor"), i + 1);
        FSections.last().Lines.append(line);
    }
}

// Joins the lines of all entries with this name, in file order. An unknown name gives an empty
// list, not an error.
QStringList RecordStore::Section(const QString& name) const
{
    QStringList lines;
    for (const Entry& e : FSections)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
            lines += e.Lines;
    return lines;
}

// Adds to the first section of that name, creating it when there is none, and rewrites the file
// before returning, so an answered change is already saved.
void RecordStore::Merge(const QString& name, const QStringList& lines)
{
    Entry* target = nullptr;
    for (Entry& e : FSections)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            target = &e;
            break;
        }
    if (!target) {
        FSections.append({name, {}});
        // Taken after the append, which may move the entries in memory.
        target = &FSections.last();
    }
    MergeLines(target->Lines, lines);
    Save();
}

void RecordStore::Save() const
{
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one only at commit, so a failed
    // save leaves the previous file whole.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly))
        throw ESysInfoStoreError(QStringLiteral("No se pudo guardar el archivo de registros %1").arg(FFileName));
    QByteArray out;
    for (const Entry& e : FSections) {
        out += '[' + e.Name.toUtf8() + "]\n";
        for (const QString& l : e.Lines)
            out += l.toUtf8() + '\n';
        out += '\n';
    }
    f.write(out);
    // Also reports an earlier write error, which is why the result of write is not tested.
    if (!f.commit())
        throw ESysInfoStoreError(QStringLiteral("No se pudo guardar el archivo de registros %1").arg(FFileName));
}

// Answers one request. Branches return as soon as they recognise the operation; missing or wrongly
// typed parameters throw from TextOf and IntOf, and the catch below turns that into an error
// message. The caller must keep other threads away from the store meanwhile.
Message Handle(RecordStore& store, const Message& request)
{
    try {
        const QString op = request.Operation;
        // Surrounding spaces in the request's number are ignored. The empty test matters when the
        // store itself has no number: two empty numbers would otherwise match.
        auto checkNumber = [&store, &request] {
            const QString n = request.TextOf(QStringLiteral("InstallationNumber"));
            if (n.trimmed() != store.InstallationNumber() || n.trimmed().isEmpty())
                throw Exception(QStringLiteral("La instalación %1 no está registrada en este equipo.").arg(n));
        };
        auto text = [&request](const QStringList& lines) {
            return AnswerTo(request, {Param::Ansi(QStringLiteral("Result"), Text(lines))});
        };
        auto ok = [&request] { return AnswerTo(request, {Param::Boolean(QStringLiteral("Result"), true)}); };
        // Indexed by DataOption: option 2 of GetServer reads "Servidor" + ".DictionaryConnection".
        // A server has only the first three parts, hence the limit of 2 below.
        static const QStringList clientParts = {QString(), QStringLiteral(".ServicesLocation"),
                                                QStringLiteral(".DictionaryConnection"), QStringLiteral(".CUConfig"),
                                                QStringLiteral(".ExportOptions")};

        if (request.Interface == QStringLiteral("Svr_SysInfo")) {
            if (op == QStringLiteral("GetClient") || op == QStringLiteral("GetServer")) {
                checkNumber();
                const bool client = op == QStringLiteral("GetClient");
                const int option = request.IntOf(QStringLiteral("DataOption"));
                if (option < 0 || option > (client ? 4 : 2))
                    throw Exception(QStringLiteral("Opción de datos desconocida: %1").arg(option));
                const QString base = client ? QStringLiteral("Cliente") : QStringLiteral("Servidor");
                QStringList lines = store.Section(base + clientParts[option]);
                // Only the main section carries the installation number; the other parts go out as
                // stored.
                if (option == 0)
                    lines = WithInstallation(lines, store.InstallationNumber());
                // The user's own lines go over the common ones, so a value set for the user wins
                // and the rest shows through. This works on a copy; the store does not change.
                if (client && option == 3)
                    MergeLines(lines, store.Section(QStringLiteral("Cliente.CUConfig ") +
                                                    request.TextOf(QStringLiteral("UserName"))));
                return text(lines);
            }
            if (op == QStringLiteral("GetClients") || op == QStringLiteral("GetServers")) {
                const QString base =
                    op == QStringLiteral("GetClients") ? QStringLiteral("Cliente") : QStringLiteral("Servidor");
                // The list holds this one installation: its number, then any line named exactly
                // "Description" from the main section.
                QStringList lines = WithInstallation({}, store.InstallationNumber());
                for (const QString& l : store.Section(base))
                    if (NameOf(l) == QStringLiteral("Description"))
                        lines.append(l);
                return text(lines);
            }
            if (op == QStringLiteral("SetClient") || op == QStringLiteral("SetServer") ||
                op == QStringLiteral("SetClientCurrentUser")) {
                checkNumber();
                // SetClientCurrentUser writes to the section of the user named in the request, the
                // same one GetClient lays over the common settings for option 3.
                const QString section =
                    op == QStringLiteral("SetServer") ? QStringLiteral("Servidor")
                    : op == QStringLiteral("SetClient")
                        ? QStringLiteral("Cliente")
                        : QStringLiteral("Cliente.CUConfig ") + request.TextOf(QStringLiteral("UserName"));
                store.Merge(section, Lines(request.TextOf(QStringLiteral("SysInfo"))));
                return ok();
            }
            if (op == QStringLiteral("GetPlatformServer"))
                return text(store.Section(QStringLiteral("PlataformaServidor")));
            if (op == QStringLiteral("GetPlatformClient"))
                return text(store.Section(QStringLiteral("PlataformaCliente")));
            if (op == QStringLiteral("SetPlatformServer") || op == QStringLiteral("SetPlatformClient")) {
                store.Merge(op == QStringLiteral("SetPlatformServer") ? QStringLiteral("PlataformaServidor")
                                                                      : QStringLiteral("PlataformaCliente"),
                            Lines(request.TextOf(QStringLiteral("SysInfo"))));
                return ok();
            }
            if (op == QStringLiteral("Execute"))
                throw Exception(QStringLiteral("El proceso \"%1\" no está disponible en este equipo.")
                                    .arg(request.TextOf(QStringLiteral("ProcessLogicalName"))));
        } else if (request.Interface == QStringLiteral("Svc_SysAdmin")) {
            if (op == QStringLiteral("InterruptServices") || op == QStringLiteral("ReleaseServices")) {
                // Changes a flag in memory only; Save does not write it to the file.
                store.Interrupted = op == QStringLiteral("InterruptServices");
                return AnswerTo(request, {});
            }
            if (op == QStringLiteral("ServicesInterrupted"))
                return AnswerTo(request, {Param::Boolean(QStringLiteral("Result"), store.Interrupted)});
        }
        // Reached by an unknown interface and by an unknown operation of a known one.
        throw Exception(QStringLiteral("Operación desconocida: %1.%2").arg(request.Interface, op));
    } catch (const Exception& e) {
        // Keeps the interface and operation of the request and sends the text as a wide parameter,
        // which Call raises again on the client's side.
        Message m;
        m.MessageKind = Kind::Error;
        m.Interface = request.Interface;
        m.Operation = request.Operation;
        m.Params = {Param::Wide(QStringLiteral("Message"), e.Message())};
        return m;
    }
}

// FGroup starts as the process's effective group, the one whose members Allowed lets in.
Server::Server(RecordStore& store, quint16 port, int clientTimeoutMs)
    : FStore(store), FPort(port), FClientTimeoutMs(clientTimeoutMs), FGroup(::getegid())
{}

// Finds the user who owns the other end of a local connection by looking up that end's own row in
// the kernel's TCP table. Returns -1 when the table cannot be read or holds no matching row.
long LoopbackPeerUid(const sockaddr_in& peer, const sockaddr_in& local)
{
    // Lines: "sl local_address rem_address st tx:rx tr:when retrnsmt uid ...", addresses as hex "AAAAAAAA:PPPP" in
    // the kernel's byte order for the address and host order for the port. The client's entry has the client's
    // address as local and ours as remote.
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString cliente = QStringLiteral("%1:%2")
                                .arg(peer.sin_addr.s_addr, 8, 16, QLatin1Char('0'))
                                .arg(ntohs(peer.sin_port), 4, 16, QLatin1Char('0'))
                                .toUpper();
    const QString servidor = QStringLiteral("%1:%2")
                                 .arg(local.sin_addr.s_addr, 8, 16, QLatin1Char('0'))
                                 .arg(ntohs(local.sin_port), 4, 16, QLatin1Char('0'))
                                 .toUpper();
    const QList<QByteArray> lineas = f.readAll().split('\n');
    // Row 0 is the table's heading.
    for (int i = 1; i < lineas.size(); ++i) {
        const QList<QByteArray> c = lineas[i].simplified().split(' ');
        // Column 7 is the uid once runs of spaces are collapsed; the size test also passes over
        // the empty last line.
        if (c.size() > 7 && QString::fromLatin1(c[1]).toUpper() == cliente &&
            QString::fromLatin1(c[2]).toUpper() == servidor) {
            bool ok = false;
            const long uid = c[7].toLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// Accepts root, the user this process runs as, and members of FGroup, whether by primary or
// supplementary group. Whatever cannot be determined counts as a refusal.
bool Server::Allowed(int fd) const
{
    sockaddr_in peer{}, local{};
    socklen_t lp = sizeof peer, ll = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &lp) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || peer.sin_family != AF_INET)
        return false;
    const long uid = LoopbackPeerUid(peer, local);
    if (uid < 0)
        return false;
    if (uid == 0 || static_cast<uid_t>(uid) == ::geteuid())
        return true;
    const passwd* pw = ::getpwuid(static_cast<uid_t>(uid));
    if (!pw)
        return false;
    if (pw->pw_gid == FGroup)
        return true;
    // When 64 entries are too few, getgrouplist returns a negative value and puts the needed count
    // in n, so a second attempt with that size follows. On success n is the number of groups
    // found.
    int n = 64;
    std::vector<gid_t> grupos(static_cast<size_t>(n));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, grupos.data(), &n) < 0) {
        grupos.resize(static_cast<size_t>(n));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, grupos.data(), &n) < 0)
            return false;
    }
    grupos.resize(static_cast<size_t>(n));
    return std::find(grupos.begin(), grupos.end(), FGroup) != grupos.end();
}

Server::~Server()
{
    // Stopped before the socket is closed, because the accepting thread polls FListen until it has
    // been joined.
    Stop();
    if (FListen >= 0)
        ::close(FListen);
}

void Server::Listen()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted service bind the port while old connections are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(FPort);
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(FListen, 16) != 0)
        throw ESysInfoStoreError(
            QStringLiteral("No se pudo abrir el puerto %1 del Servicio de Información del Sistema: %2")
                .arg(FPort)
                .arg(MotivoErrorSistema(errno)));
    socklen_t len = sizeof addr;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks a free one; reading it back makes FPort the real number.
    FPort = ntohs(addr.sin_port);
}

void Server::Run()
{
    while (!FStop) {
        pollfd p{FListen, POLLIN, 0};
        // Wakes at least every 100 ms to look at FStop, so Stop needs no connection to get the
        // loop moving.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Only the program's users: another local user's connection is closed unanswered.
        if (!Allowed(fd)) {
            ++FRefused;
            ::close(fd);
            continue;
        }
        // Each client on a thread of its own: an idle or slow client never holds the others back.
        ++FBusy;
        // FBusy goes up before the thread starts, so the wait below cannot miss a client just
        // accepted. It goes down as the thread's last use of the server, which may be destroyed
        // once the count reaches 0.
        std::thread([this, fd] {
            Serve(fd);
            ::close(fd);
            --FBusy;
        }).detach();
    }
    // Clients still being served finish (each within its time-out) before the server goes.
    while (FBusy.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Server::Serve(int fd)
{
    try {
        const Message request = ReadFrame(fd, FClientTimeoutMs);
        Message answer;
        {
            // The lock covers only the work on the store; reading and sending stay outside, so a
            // slow client does not block the others.
            std::lock_guard<std::mutex> g(FStoreLock);
            answer = Handle(FStore, request);
        }
        // Counts handled requests, those answered with an error included, even if sending then
        // fails. A request that could not be read is not counted.
        ++FRequests;
        SendAll(fd, EncodeFrame(answer), FClientTimeoutMs);
    } catch (const Exception&) {
        // A probe, a client that went away or sent garbage: nothing to answer.
    }
}

// Opens the port on the caller's thread, so a port already in use throws here and not inside the
// new thread. Not to be called while the thread runs: assigning over a joinable std::thread ends
// the program.
void Server::Start()
{
    if (FListen < 0)
        Listen();
    FThread = std::thread([this] { Run(); });
}

// Returns once Run has ended, including its wait for clients in progress. Calling it again, or
// without Start, does no harm, as joinable is then false.
void Server::Stop()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

}  // namespace services::sysinfo
