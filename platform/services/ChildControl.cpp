/*
 * Starts processes and exchanges newline-ended text lines with them over a Unix-domain socket. A
 * ControlListener makes the socket, Spawn hands its path to the new process through the
 * environment, ParentLink::Connect picks it up there, and the descriptor that Accept returns can
 * be wrapped in a ChildLink. The listener has to exist before Spawn and stay alive until the child
 * has connected, because its destructor removes the socket's folder. Started processes are also
 * remembered in a set guarded by a mutex, from which ReapChildren removes those that have ended.
 * The links themselves hold no lock.
 */
#include "platform/services/ChildControl.h"
#include "platform/rtl/MotivosFalla.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <vector>

extern char** environ;

namespace services::child {

namespace {

// A function-local static is built on first use, so the mutex is ready even when a call comes from
// another static object's constructor.
std::mutex& ChildrenMutex()
{
    static std::mutex m;
    return m;
}

// Children started here that nobody has reaped yet.
std::set<pid_t>& Children()
{
    // Spawn and ReapChildren touch the set only while holding ChildrenMutex().
    static std::set<pid_t> children;
    return children;
}

}  // namespace

// Scans once, toggling the quoted state at each quote, so quotes may also start inside a word:
// ab"c d"e gives the single argument abc de. A quote left open groups everything up to the end of
// the text.
QStringList SplitParameters(const QString& parameters)
{
    QStringList args;
    QString current;
    bool quoted = false;
    // Tells an empty argument from no argument. In -u "" the quotes set it although current stays
    // empty, so the result is -u and an empty string, while a run of blanks adds nothing.
    bool any = false;
    for (const QChar c : parameters) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                args.append(current);
            current.clear();
            any = false;
        } else {
            current.append(c);
            any = true;
        }
    }
    if (any)
        args.append(current);
    return args;
}

ControlListener::ControlListener()
{
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(QString::fromLocal8Bit(base)).exists())
        base = "/tmp";
    // mkdtemp replaces the six X in place, so afterwards tmpl holds the real folder name.
    QByteArray tmpl = base + "/ovln-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw Exception(
            QStringLiteral("No se pudo crear la carpeta de control de procesos: %1").arg(MotivoErrorSistema(errno)));
    FDir = QString::fromLocal8Bit(tmpl);
    FPath = FDir + QStringLiteral("/control");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = FPath.toLocal8Bit();
    FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0 || path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        QDir(FDir).removeRecursively();
        throw Exception(QStringLiteral("No se pudo crear el canal de control de procesos"));
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FFd, 1) != 0) {
        // The reason is taken first, since close and the folder removal may overwrite errno.
        const QString why = MotivoErrorSistema(errno);
        ::close(FFd);
        QDir(FDir).removeRecursively();
        throw Exception(QStringLiteral("No se pudo crear el canal de control de procesos: %1").arg(why));
    }
}

ControlListener::~ControlListener()
{
    if (FFd >= 0)
        ::close(FFd);
    QDir(FDir).removeRecursively();
}

// The caller owns the returned descriptor and must close it, for instance by giving it to a
// ChildLink.
int ControlListener::Accept(int timeoutMs)
{
    pollfd p{FFd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return -1;
    return ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
}

qint64 Spawn(const QString& program, const QString& argv0, const QStringList& arguments,
             const ControlListener* listener, QString& error)
{
    // Everything the new process needs is prepared before forking.
    std::vector<QByteArray> argStore;
    argStore.push_back(argv0.toLocal8Bit());
    for (const QString& a : arguments)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers refer to the buffers inside argStore, so they are collected only once it is
    // complete, and it must stay untouched until exec. The same holds for envStore and envp.
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    // Our own value of the variable is left out even without a listener; otherwise a grandchild
    // would connect to the parent of this process.
    const QByteArray key = QByteArray(ControlSocketVariable) + '=';
    for (char** e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith(key))
            envStore.emplace_back(*e);
    if (listener)
        envStore.push_back(key + listener->Path().toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray file = program.toLocal8Bit();
    const bool searchPath = !program.contains(u'/');

    // The pipe closes on exec; it carries errno only when exec fails.
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        error = MotivoErrorSistema(errno);
        return 0;
    }
    // After a fork only the calling thread exists in the child, and a lock another thread held,
    // such as the allocator's, would never be released. The child branch therefore works only with
    // the pointers prepared above.
    const pid_t child = ::fork();
    if (child < 0) {
        error = MotivoErrorSistema(errno);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return 0;
    }
    // An ignored SIGPIPE would survive exec, so the new program gets the default action back.
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        if (searchPath)
            ::execvpe(file.constData(), argv.data(), envp.data());
        else
            ::execve(file.constData(), argv.data(), envp.data());
        const int e = errno;
        (void)!::write(pipeFd[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    // Our write end has to be closed by now, or the read would never see the end of the pipe. A
    // successful exec closes the child's end and the read gives 0 bytes; a failed one delivers a
    // whole int.
    int execErrno = 0;
    ssize_t n;
    do {
        n = ::read(pipeFd[0], &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFd[0]);
    if (n == static_cast<ssize_t>(sizeof execErrno)) {
        // The failed child exits at once and is collected here, so it never enters the set.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        error = MotivoErrorSistema(execErrno);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(ChildrenMutex());
        Children().insert(child);
    }
    // ReapChildren takes the same non-recursive mutex, so the lock above must already be released.
    ReapChildren();
    return child;
}

// Asks for each known pid instead of any child, which leaves the exit statuses of processes
// started by other code to their owners. ECHILD means there is nothing left to wait for, so that
// entry goes too; a result of 0 means still running.
void ReapChildren()
{
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    for (auto it = Children().begin(); it != Children().end();) {
        const pid_t r = ::waitpid(*it, nullptr, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = Children().erase(it);
        else
            ++it;
    }
}

bool ProcessExists(qint64 pid)
{
    // For kill, zero and negative numbers address process groups, not one process.
    if (pid <= 0)
        return false;
    ReapChildren();
    // Signal 0 only checks. EPERM means the process exists but belongs to someone else.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // An ended process that nobody reaped yet is still listed: it counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain one, so the last is searched:
    // in "12 (a) b) S 1" the state is the S two places after it. Unreadable text counts as
    // running.
    const int close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text[close + 2] : 'R';
    return state != 'Z' && state != 'X';
}

bool SendLine(int handle, const QByteArray& line)
{
    if (handle < 0)
        return false;
    const QByteArray data = line + '\n';
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_DONTWAIT makes a full socket buffer return false instead of blocking the caller, and
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
        const ssize_t n = ::send(handle, data.constData() + sent, static_cast<size_t>(data.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Takes ownership of the descriptor, which the destructor closes.
ChildLink::ChildLink(int fd) : FFd(fd) {}

ChildLink::~ChildLink()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool ChildLink::Send(const QByteArray& line)
{
    if (!Connected())
        return false;
    if (!SendLine(FFd, line)) {
        // Part of the line may already have gone out, and a further line would be glued to it, so
        // one failure ends the link for good. The descriptor itself stays open until destruction.
        FClosed = true;
        FTitle.clear();
        return false;
    }
    return true;
}

// Handles all complete lines received; an unfinished one stays in FBuffer for the next call.
// Titles and posted messages are stored on the way, so a Ping loses none of them.
bool ChildLink::Drain(int timeoutMs)
{
    bool pong = false;
    // Lines that are not the answer (a title arriving first) do not shorten the wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Connected()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // With no time left the poll still runs with 0, so Drain(0) picks up what has already
        // arrived without waiting.
        const int wait = left > 0 ? static_cast<int>(left) : 0;
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[1024];
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n <= 0) {
            // Messages in FPosted are kept, so TakePosted still hands them out after the child has
            // gone.
            FClosed = true;
            FTitle.clear();
            break;
        }
        FBuffer.append(buf, n);
        int nl;
        while ((nl = FBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = FBuffer.left(nl);
            FBuffer.remove(0, nl + 1);
            if (line.startsWith("TITLE "))
                FTitle = QString::fromUtf8(line.mid(6));
            else if (line == "TITLE")
                FTitle.clear();
            else if (line == "PONG")
                pong = true;
            else if (line.startsWith("POST ")) {
                const QList<QByteArray> parts = line.mid(5).split(' ');
                bool ok[3] = {false, false, false};
                if (parts.size() == 3) {
                    Posted m;
                    m.Message = parts[0].toInt(&ok[0]);
                    m.WParam = parts[1].toLongLong(&ok[1]);
                    m.LParam = parts[2].toLongLong(&ok[2]);
                    // A parent that never takes them keeps only the latest.
                    if (ok[0] && ok[1] && ok[2]) {
                        if (FPosted.size() >= 1000)
                            FPosted.removeFirst();
                        FPosted.append(m);
                    }
                }
            }
        }
        if (pong)
            break;
    }
    return pong;
}

QList<ChildLink::Posted> ChildLink::TakePosted()
{
    Drain(0);
    QList<Posted> taken;
    taken.swap(FPosted);
    return taken;
}

QString ChildLink::Title()
{
    Drain(0);
    return FTitle;
}

bool ChildLink::Ping(int timeoutMs)
{
    if (!Send("PING"))
        return false;
    return Drain(timeoutMs);
}

bool ChildLink::Post(int message, qint64 wParam, qint64 lParam)
{
    return Send(QByteArrayLiteral("POST ") + QByteArray::number(message) + ' ' + QByteArray::number(wParam) + ' ' +
                QByteArray::number(lParam));
}

bool ChildLink::Show() { return Send("SHOW"); }

bool ChildLink::Close() { return Send("CLOSE"); }

std::unique_ptr<ParentLink> ParentLink::Connect(const QString& title)
{
    const QByteArray path = qgetenv(ControlSocketVariable);
    sockaddr_un addr{};
    // The path needs room for its closing zero: with the 108 bytes of sun_path on Linux, at most
    // 107 are accepted.
    if (path.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof addr.sun_path))
        return nullptr;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ParentLink> link(new ParentLink(fd));
    // The connection is usable as soon as it is queued at the listener, so the title can be sent
    // before the parent calls Accept.
    link->SetTitle(title);
    return link;
}

ParentLink::~ParentLink() { ::close(FFd); }

void ParentLink::SetTitle(const QString& title) { SendLine(FFd, "TITLE " + title.toUtf8()); }

bool ParentLink::Post(int message, qint64 wParam, qint64 lParam)
{
    return SendLine(FFd, QByteArrayLiteral("POST ") + QByteArray::number(message) + ' ' + QByteArray::number(wParam) +
                             ' ' + QByteArray::number(lParam));
}

// Hands out one line per call; further lines received together wait in FBuffer and are returned
// first, without polling.
QString ParentLink::Next(int timeoutMs)
{
    for (;;) {
        const int nl = FBuffer.indexOf('\n');
        if (nl >= 0) {
            const QByteArray line = FBuffer.left(nl);
            FBuffer.remove(0, nl + 1);
            if (line == "PING")
                SendLine(FFd, "PONG");
            return QString::fromUtf8(line);
        }
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return QString();
        char buf[1024];
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        // A receive error is reported as EOF as well.
        if (n <= 0)
            return QStringLiteral("EOF");
        FBuffer.append(buf, n);
    }
}

}  // namespace services::child
