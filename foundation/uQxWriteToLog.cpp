#include "foundation/uQxWriteToLog.h"

#include "foundation/uFallasSinRegistrar.h"
#include "foundation/uLogIni.h"
#include "foundation/uQxPaths.h"
#include "foundation/uVerInfo.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MotivosFalla.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- Small text helpers -------------------------------------------------------------------------------------------

QString ExtractFilePath(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : name.left(slash + 1);
}

QString ExtractFileName(const QString& name) { return name.mid(name.lastIndexOf(u'/') + 1); }

QString ChangeFileExt(const QString& name, const QString& ext)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > slash) ? name.left(dot) + ext : name + ext;
}

// The first value of a name in a text of lines name=value (names compared without regard to letter case);
// false when the name does not occur.
bool FirstValue(const QString& text, const QString& name, QString& value)
{
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QString::compare(line.left(eq), name, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

QString ValueOf(const QString& text, const QString& name)
{
    QString value;
    FirstValue(text, name, value);
    return value;
}

bool Occurs(const QString& text, const QString& name)
{
    QString value;
    return FirstValue(text, name, value);
}

// "0" / "False" → false; any other number / "True" → true; other text → the default.
bool BoolText(const QString& text, bool def)
{
    const QString t = Trim(text);
    if (SameText(t, QStringLiteral("False")))
        return false;
    if (SameText(t, QStringLiteral("True")))
        return true;
    qint64 n = 0;
    if (TryStrToInt64(t, n))
        return n != 0;
    return def;
}

QString BoolProp(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

QString StripOneQuotePair(const QString& text)
{
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.mid(1, text.size() - 2);
    return text;
}

QString KeyNivel() { return QStringLiteral("Archivo_Texto_Nivel"); }
QString KeyMostrarUsuario() { return QStringLiteral("Archivo_Texto_Mostrar_Usuario"); }
QString KeyTamanoMaximo() { return QStringLiteral("Archivo_Texto_Tamaño_Maximo"); }
QString KeyHistorial() { return QStringLiteral("Guarda_Historial"); }
QString KeyDirectorio() { return QStringLiteral("Archivo_Texto_Directorio"); }
QString KeyNombre() { return QStringLiteral("Archivo_Texto_Nombre"); }
QString KeyIdentacion() { return QStringLiteral("Archivo_Texto_Identacion"); }
QString KeyThreadID() { return QStringLiteral("ThreadID"); }

// --- Injected services --------------------------------------------------------------------------------------------

struct WaitSlot {
    std::mutex lock;
    std::function<void(int)> wait;
};

WaitSlot& TheWait()
{
    static WaitSlot slot;
    return slot;
}

void LogWait(int ms)
{
    std::function<void(int)> wait;
    {
        std::lock_guard<std::mutex> guard(TheWait().lock);
        wait = TheWait().wait;
    }
    if (wait)
        wait(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- Appending with the exclusive lock -----------------------------------------------------------------------------

constexpr int AppendAttempts = 4;
constexpr int AppendPauseMs = 100;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : FFd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return FFd; }
    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);  // closing also releases the lock
        FFd = fd;
    }

private:
    int FFd;
};

// Says on standard error, once per file and reason in the process, that a log file was refused: the log cannot
// say it itself.
void ReportRefusedLog(const QByteArray& path, const char* why)
{
    static std::mutex mutex;
    static QSet<QByteArray> said;
    const std::lock_guard<std::mutex> lock(mutex);
    const QByteArray key = path + '\0' + why;
    if (said.contains(key))
        return;
    said.insert(key);
    std::fprintf(stderr, "El archivo de log %s no se usa: %s.\n", path.constData(), why);
}

// Opens the file for appending (creating it) and takes its exclusive lock without waiting. A file that another
// writer set aside between our open and our lock is left, and the new one is opened. -1 when the file cannot be
// opened or is locked (`busy` then tells the second: only that is worth another attempt); otherwise `size` is the
// file's size once locked.
int OpenLocked(const QByteArray& path, qint64& size, bool& busy)
{
    busy = false;
    for (int i = 0; i < 20; ++i) {
        // A link in place of the log is never followed (it could point anywhere the user may write).
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640);
        if (fd < 0) {
            ReportRefusedLog(path, errno == ELOOP ? "es un enlace simbólico" : "no se puede abrir ni crear");
            return -1;
        }
        // A file of more than one name is another file too (a hard link put in place of the log): nothing of it is
        // touched, neither its mode nor its content.
        struct stat propio {};
        if (::fstat(fd, &propio) != 0 || propio.st_nlink != 1) {
            ::close(fd);
            ReportRefusedLog(path, "tiene más de un nombre (es un enlace duro a otro archivo)");
            return -1;
        }
        // The mode does not depend on the process's umask: readable by the owner's group, written by the owner.
        if (propio.st_uid == ::geteuid() && (propio.st_mode & 07777) != 0640)
            ::fchmod(fd, 0640);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            busy = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            size = qint64(opened.st_size);
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Renames the full log. The ".bak" file is replaced; a history copy never is (two roll-overs within the same
// millisecond): the rename then fails and the line goes to the old file.
bool SetAside(const QByteArray& from, const QByteArray& to, bool keepExisting)
{
    if (!keepExisting)
        return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

// The log file this thread wrote to last, kept open between its lines (its lock is released after each line, so
// other writers take turns as before). It is dropped when the name no longer leads to it (the file was set aside,
// renamed or deleted, or its folder changed), when another file is written, and when the thread ends.
struct KeptLogFile {
    QByteArray Path;
    FileDescriptor Fd;
    pid_t Owner = 0;  // a child made by fork shares the open file (and its lock) with its parent: it opens its own
};

KeptLogFile& KeptLog()
{
    thread_local KeptLogFile kept;
    return kept;
}

// This process's id, asked of the system once (and again in a child made by fork), not for every line.
std::atomic<pid_t> ProcesoConocido{0};

pid_t ProcessId()
{
    static std::once_flag registrado;
    std::call_once(registrado, [] { ::pthread_atfork(nullptr, nullptr, [] { ProcesoConocido.store(0); }); });
    pid_t pid = ProcesoConocido.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        ProcesoConocido.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// True while `path` still names the file open as `fd` and nothing else names it (a link put in its place does not,
// and a file that gained another name is dropped: opening it anew refuses it); `size`, when given, then receives its
// size.
bool NamesOpenFile(int fd, const QByteArray& path, qint64* size = nullptr)
{
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev || opened.st_nlink != 1)
        return false;
    if (size)
        *size = qint64(opened.st_size);
    return true;
}

// The log's folder, made when missing; it has the same mode whatever the umask it was made under (when it is ours).
bool PrepareFolder(const QString& file)
{
    const QString folder = ExtractFilePath(file);
    if (folder.isEmpty())
        return true;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    const QByteArray carpeta = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(carpeta.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0750)
        ::chmod(carpeta.constData(), 0750);
    return true;
}

enum class KeptLock { Locked, Busy, Gone };

// Takes the exclusive lock of the kept file when it is still the one `path` names; `size` is then its size.
KeptLock LockKept(const QByteArray& path, qint64& size)
{
    KeptLogFile& kept = KeptLog();
    if (kept.Fd.Get() < 0 || kept.Path != path || kept.Owner != ProcessId())
        return KeptLock::Gone;
    // The name is checked once the lock is taken: another writer may set the file aside up to then. A file set
    // aside is dropped whether its lock was free (closing it releases it) or not.
    const bool bloqueado = ::flock(kept.Fd.Get(), LOCK_EX | LOCK_NB) == 0;
    // A file this user may no longer write (its mode or owner changed by another program) is not written through
    // the descriptor kept from before: it is opened anew, which refuses it, as a file opened for each line is.
    if (!NamesOpenFile(kept.Fd.Get(), path, &size) || ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        kept.Fd.Reset();
        return KeptLock::Gone;
    }
    return bloqueado ? KeptLock::Locked : KeptLock::Busy;
}

// The locked log file for one line: the kept one, or the file opened anew (and kept), and its size. -1 when it
// cannot be opened or another writer holds the lock (`busy`).
int AcquireLocked(const QString& file, const QByteArray& path, qint64& size, bool& busy)
{
    busy = false;
    switch (LockKept(path, size)) {
    case KeptLock::Locked:
        return KeptLog().Fd.Get();
    case KeptLock::Busy:
        busy = true;
        return -1;
    case KeptLock::Gone:
        break;
    }
    KeptLogFile& kept = KeptLog();
    kept.Fd.Reset();
    kept.Path.clear();
    if (!PrepareFolder(file)) {
        ReportRefusedLog(path, "su carpeta no existe ni se puede crear");
        return -1;
    }
    const int fd = OpenLocked(path, size, busy);
    if (fd >= 0) {
        kept.Fd.Reset(fd);
        kept.Path = path;
        kept.Owner = ProcessId();
    }
    return fd;
}

// Releases the lock of the kept file at the end of a line (a file closed meanwhile has released it already).
struct LineLock {
    ~LineLock()
    {
        if (KeptLog().Fd.Get() >= 0)
            ::flock(KeptLog().Fd.Get(), LOCK_UN);
    }
};

// One locked session on the log file: roll-over, header of a new file, then the line. The size check and the
// rename run while the lock is held, so two writers never both set the file aside. Only a file another writer holds
// locked is tried again (AppendAttempts times, a pause before each); a file that cannot be used (a link in its
// place, a folder or file that cannot be opened, a write refused, as on a full disk) loses the line at once, so a
// run whose log is unusable goes on at its own pace: the refusal is said once on standard error.
bool AppendToLog(const QString& file, int maxSizeKB, bool saveHistory, const std::function<QByteArray()>& header,
                 const QByteArray& line)
{
    const QByteArray path = QFile::encodeName(file);

    for (int attempt = 0; attempt < AppendAttempts; ++attempt) {
        const LineLock unlock;
        qint64 size = -1;
        bool busy = false;
        int fd = AcquireLocked(file, path, size, busy);
        if (fd >= 0) {
            if (LogNeedsRollOver(size, maxSizeKB)) {
                const QByteArray rolled = QFile::encodeName(LogRolledFileName(file, saveHistory, Now()));
                if (SetAside(path, rolled, saveHistory)) {
                    KeptLog().Fd.Reset();  // closing releases the lock on the file set aside
                    fd = AcquireLocked(file, path, size, busy);
                }
                // A rename that fails is ignored: the line goes to the old file.
            }
            if (fd >= 0) {
                QByteArray bytes;
                if (size == 0)
                    bytes += header();
                bytes += line;
                if (bytes.isEmpty() || WriteAll(fd, bytes))
                    return !line.isEmpty();
                const int error = errno;
                KeptLog().Fd.Reset();  // a file that refused the line is opened anew for the next line
                ReportRefusedLog(path, error == ENOSPC || error == EDQUOT || error == EFBIG
                                           ? "no admite más texto (disco o cuota llenos)"
                                           : "no admite escritura");
                return false;
            }
        }
        if (!busy)
            return false;
        LogWait(AppendPauseMs);
    }
    return false;
}

// --- Per-thread state of the facade ----------------------------------------------------------------------------

std::atomic<quint64>& Generation()
{
    static std::atomic<quint64> generation{1};
    return generation;
}

std::atomic<bool>& IniFailureReported()
{
    static std::atomic<bool> reported{false};
    return reported;
}

struct ThreadState {
    quint64 Generation = 0;
    bool Initialized = false;
    QString TextWriter;
    QString ThreadID;
    bool Busy = false;
    // The thread's log object, made from TextWriter and ThreadID at the first line and kept for the next ones.
    std::unique_ptr<TParametrizedLogFile> Log;
};

ThreadState& State()
{
    thread_local ThreadState state;
    const quint64 g = Generation().load();
    if (state.Generation != g) {
        state = ThreadState{};
        state.Generation = g;
    }
    return state;
}

}  // namespace

// --- Types and pure rules -----------------------------------------------------------------------------------------

QString LogTypeTag(TLogType aLogType)
{
    static const char* const tags[LogTypeCount] = {
        "FORZADO", "#FALLA", "#EXCEP", "INICIO", "SALIDA", "T_AUDI", "T_MNSJ", "TCP/IP", "T_TECH", "T_TIME",
        "E_TERM",  "E_APLC", "E_USUA", "E_EMPR", "S_EMPR", "S_USUA", "S_APLC", "S_TERM", ""};
    const int i = int(aLogType);
    return (i >= 0 && i < LogTypeCount) ? QString::fromLatin1(tags[i]) : QString();
}

int LogTypeMask(TLogType aLogType)
{
    static const int masks[LogTypeCount] = {0,   1,   1,   2,    2,    4,   8,   16,  32,  64,
                                            128, 256, 512, 1024, 1024, 512, 256, 128, 2048};
    const int i = int(aLogType);
    return (i >= 0 && i < LogTypeCount) ? masks[i] : 0;
}

bool LogTypePasses(int aLevel, TLogType aLogType)
{
    const int mask = LogTypeMask(aLogType);
    return (aLevel & mask) == mask;
}

QString LogExceptionText(const QString& aMessage, const QString& aClassName, const QString& aExceptionMessage)
{
    return aMessage + QStringLiteral("(Excepción: ") + aClassName + QStringLiteral(" - ") + aExceptionMessage + u')';
}

QString LogResultText(const QString& aMessage, bool aResult)
{
    return aMessage + QStringLiteral("     --> Result = ") +
           (aResult ? QStringLiteral("True") : QStringLiteral("False"));
}

QString LogLineText(const QString& aTimestamp, const QString& aProgram, const QString& aUser, const QString& aThreadID,
                    TLogType aLogType, const QString& aIndent, const QString& aMessage)
{
    const QString sep = QStringLiteral(" | ");
    QString line = aTimestamp + sep;
    if (!aProgram.isEmpty())
        line += aProgram + sep;
    if (!aUser.isEmpty())
        line += aUser + sep;
    // One line per event: a statement or an answer written over several lines is joined into this one, each line
    // break (and the blanks around it) one space.
    static const QRegularExpression saltos(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString texto = aMessage;
    if (texto.contains(u'\n') || texto.contains(u'\r'))
        texto = texto.trimmed().replace(saltos, QStringLiteral(" "));
    return line + aThreadID + sep + LogTypeTag(aLogType) + sep + aIndent + texto;
}

QString LogTimestamp(double aNow) { return FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:zzz"), aNow); }

QString LogThreadIdFor(double aNow)
{
    const double fraction = std::fabs(aNow - std::trunc(aNow));
    const qint64 id = qint64(std::trunc(fraction * 1000000.0));
    return QString::number(qBound<qint64>(qint64(0), id, qint64(999999)));
}

QString LogRolledFileName(const QString& aFullName, bool aSaveHistory, double aNow)
{
    if (aSaveHistory)
        return aFullName + u'_' + FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), aNow);
    return ChangeFileExt(aFullName, QStringLiteral(".bak"));
}

bool LogNeedsRollOver(qint64 aSize, int aMaxSizeKB)
{
    return aMaxSizeKB > 0 && aSize >= 0 && double(aSize) / 1024.0 > double(aMaxSizeKB);
}

QString LogRedactSecrets(const QString& aMessage)
{
    QString text = aMessage;
    if (text.contains(QStringLiteral("PRIVATE KEY"), Qt::CaseInsensitive)) {
        static const QRegularExpression block(
            QStringLiteral("-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----(?:.*?-----END [A-Z0-9 ]*PRIVATE KEY-----|.*$)"),
            QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
        text.replace(block, QStringLiteral("[clave privada omitida]"));
    }
    // The authority's session tokens: in its answers (<TOKEN>, "token": ...), in cookies and SOAP arguments.
    if (text.contains(QStringLiteral("token"), Qt::CaseInsensitive)) {
        static const QRegularExpression elemento(QStringLiteral("(<(?:[A-Za-z0-9_]+:)?TOKEN(?:\\s[^>]*)?>)[^<]*(</)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression cookie(QStringLiteral("(TOKEN=)[^;\\s\"]*"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression json(QStringLiteral("(\"token\"\\s*:\\s*\")[^\"]*(\")"),
                                             QRegularExpression::CaseInsensitiveOption);
        text.replace(elemento, QStringLiteral("\\1[omitido]\\2"));
        text.replace(cookie, QStringLiteral("\\1[omitido]"));
        text.replace(json, QStringLiteral("\\1[omitido]\\2"));
    }
    return text;
}

// --- TPropertyWriter / TPropertyTextWriter ------------------------------------------------------------------------

QString TPropertyWriter::GetProps() const
{
    return KeyNivel() + u'=' + QString::number(Level) + u'\n' + KeyMostrarUsuario() + u'=' + BoolProp(OSCurrentUser);
}

void TPropertyWriter::SetProps(const QString& aValue)
{
    Level = StrToIntDef(Trim(ValueOf(aValue, KeyNivel())), 7);
    OSCurrentUser = BoolText(ValueOf(aValue, KeyMostrarUsuario()), false);
    ThreadID = ValueOf(aValue, KeyThreadID());
}

TPropertyTextWriter::TPropertyTextWriter()
{
    SetPath(QString());
    SetFileName(QString());
}

void TPropertyTextWriter::SetPath(const QString& aValue)
{
    if (Trim(aValue).isEmpty())
        FPath = TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs"));
    else
        FPath = IncludeTrailingPathDelimiter(aValue);
}

void TPropertyTextWriter::SetFileName(const QString& aValue)
{
    if (Trim(aValue).isEmpty())
        FFileName = ChangeFileExt(ExtractFileName(ExeFileName()), QStringLiteral(".log"));
    else
        FFileName = aValue;
}

QString TPropertyTextWriter::GetProps() const
{
    QStringList lines = {TPropertyWriter::GetProps()};
    auto add = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            lines.append(name + u'=' + value);
    };
    add(KeyTamanoMaximo(), QString::number(MaxSize));
    add(KeyHistorial(), BoolProp(SaveHistory));
    add(KeyDirectorio(), FPath);
    add(KeyNombre(), FFileName);
    add(KeyIdentacion(), u'"' + Tabs + u'"');
    return lines.join(u'\n');
}

void TPropertyTextWriter::SetProps(const QString& aValue)
{
    MaxSize = StrToIntDef(Trim(ValueOf(aValue, KeyTamanoMaximo())), 1024);
    SaveHistory = BoolText(ValueOf(aValue, KeyHistorial()), false);
    const QString folder = ValueOf(aValue, KeyDirectorio());
    if (!folder.isEmpty())
        SetPath(folder);
    const QString name = ValueOf(aValue, KeyNombre());
    if (!name.isEmpty())
        SetFileName(name);
    // The ini keeps the blanks of the indentation between quotes; the quotes themselves are not part of it.
    Tabs = StripOneQuotePair(ValueOf(aValue, KeyIdentacion()));
    TPropertyWriter::SetProps(aValue);
}

// --- TWriterLog / TTextWriter -------------------------------------------------------------------------------------

bool TWriterLog::Write(const QString& aMessage) { return Write(ltAudit, aMessage); }

TTextWriter::TTextWriter() : FPropText(std::make_unique<TPropertyTextWriter>()) {}
TTextWriter::~TTextWriter() = default;

bool TTextWriter::Write(TLogType aLogType, const QString& aMessage)
{
    try {
        TPropertyTextWriter& p = *FPropText;
        const QString file = p.Path() + p.FileName();

        if (aLogType == ltStart)
            ++p.TabCount;
        const QString indent = p.TabCount > 0 ? p.Tabs.repeated(p.TabCount) : QString();
        if (aLogType == ltDown)
            --p.TabCount;

        const QString program = p.ShowProcessName ? ExtractFileName(ExeFileName()) : QString();
        const QString user = p.OSCurrentUser ? CurrentUserName : QString();
        const QString threadID = p.ThreadID;
        auto lineBytes = [&](TLogType type, const QString& ind, const QString& text) {
            return EncodeCp1252(LogLineText(LogTimestamp(Now()), program, user, threadID, type, ind, text) +
                                QStringLiteral("\r\n"));
        };
        auto header = [&]() {
            const QString stars(50, u'*');
            auto field = [](const char* name, const QString& value) {
                return QString::fromLatin1(name).leftJustified(15) + u' ' + value;
            };
            const QString exe = ExeFileName();
            QByteArray bytes;
            bytes += lineBytes(ltAudit, QString(), stars);
            bytes += lineBytes(ltAudit, QString(), field("File:", exe));
            bytes += lineBytes(ltAudit, QString(), field("File Version:", TVersionInfo(exe).FileVersion()));
            bytes += lineBytes(ltAudit, QString(), field("OS Version:", OperatingSystemText()));
            bytes += lineBytes(ltAudit, QString(), stars);
            return bytes;
        };

        const QByteArray line =
            Trim(aMessage).isEmpty() ? QByteArray() : lineBytes(aLogType, indent, LogRedactSecrets(aMessage));
        return AppendToLog(file, p.MaxSize, p.SaveHistory, header, line);
    } catch (...) {
        // Any failure, whatever its type, is the negative answer: this routine never raises.
        return false;
    }
}

void TTextWriter::Initialize(const QString& aText, bool Global)
{
    TPropertyTextWriter& p = *FPropText;
    auto applies = [&](const QString& name) { return Global || Occurs(aText, name); };
    if (applies(KeyNivel()))
        p.Level = StrToIntDef(Trim(ValueOf(aText, KeyNivel())), 7);
    if (applies(KeyMostrarUsuario()))
        p.OSCurrentUser = ValueOf(aText, KeyMostrarUsuario()) == QStringLiteral("1");
    if (applies(KeyTamanoMaximo()))
        p.MaxSize = StrToIntDef(Trim(ValueOf(aText, KeyTamanoMaximo())), 1024);
    if (applies(KeyHistorial()))
        p.SaveHistory = BoolText(ValueOf(aText, KeyHistorial()), false);
    const QString folder = ValueOf(aText, KeyDirectorio());
    if (applies(KeyDirectorio()) && !Trim(folder).isEmpty())
        p.SetPath(folder);
    const QString name = ValueOf(aText, KeyNombre());
    if (applies(KeyNombre()) && !Trim(name).isEmpty())
        p.SetFileName(name);
    if (applies(KeyIdentacion()))
        p.Tabs = ValueOf(aText, KeyIdentacion()).remove(u'"');
    p.ShowProcessName = Global && !Trim(name).isEmpty();
}

// --- TLogFile -----------------------------------------------------------------------------------------------------

TLogFile::TLogFile() : FTextWriter(std::make_unique<TTextWriter>()) {}
TLogFile::~TLogFile() = default;

QString TLogFile::Path() const { return FTextWriter->PropText().Path(); }

void TLogFile::SetPath(const QString& aValue)
{
    if (!Trim(aValue).isEmpty())
        FirstWriteConfiguration();
    FTextWriter->PropText().SetPath(aValue);
}

QString TLogFile::FileName() const { return FTextWriter->PropText().FileName(); }

void TLogFile::SetFileName(const QString& aValue)
{
    FirstWriteConfiguration();
    FTextWriter->PropText().SetFileName(ExtractFileName(aValue));
}

QString TLogFile::CurrentUserName() const { return FTextWriter->CurrentUserName; }
void TLogFile::SetCurrentUserName(const QString& aValue) { FTextWriter->CurrentUserName = aValue; }

QString TLogFile::DefaultConfiguration() const
{
    QStringList lines = FTextWriter->PropText().GetProps().split(u'\n');
    bool found = false;
    for (QString& line : lines)
        if (line.startsWith(KeyNombre() + u'=')) {
            line = KeyNombre() + QStringLiteral("= ");
            found = true;
        }
    if (!found)
        lines.append(KeyNombre() + QStringLiteral("= "));
    return lines.join(u'\n');
}

void TLogFile::FirstWriteConfiguration()
{
    if (!FFirstWrite)
        return;
    FFirstWrite = false;
    FThreadID = LogThreadIdFor(Now());
    QString settings;
    try {
        TLogIni ini(ChangeFileExt(FileName(), QString()), IDProceso);
        ini.OnGetDefaultConfiguration = [this]() { return DefaultConfiguration(); };
        settings = ini.ReadIni();
    } catch (const Exception&) {
        // An unreadable Log.Ini leaves this object with the writer's own defaults.
    }
    FTextWriter->PropText().SetProps(settings + u'\n' + KeyThreadID() + u'=' + FThreadID);
}

bool TLogFile::Write(const QString& aMessage) { return Write(ltAudit, aMessage); }

namespace {

std::atomic<long> gFallasSinRegistrar{0};

}  // namespace

long FallasSinRegistrar() { return gFallasSinRegistrar.load(); }

bool TLogFile::Write(TLogType aLogType, const QString& aMessage)
{
    bool pasa = false;
    try {
        FirstWriteConfiguration();
        pasa = Active && LogTypePasses(FTextWriter->PropText().Level, aLogType);
        if (pasa && FTextWriter->Write(aLogType, aMessage))
            return true;
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
    // A failure line the log should hold and does not: the run that counts it says it elsewhere.
    if (pasa && (aLogType == ltError || aLogType == ltFail))
        ++gFallasSinRegistrar;
    return false;
}

bool TLogFile::Write(TLogType aLogType, const QString& aMessage, const Exception& aExcep)
{
    return Write(aLogType, LogExceptionText(aMessage, aExcep.ClassName(), aExcep.Message()));
}

bool TLogFile::WriteFmt(TLogType aLogType, const QString& aMessage, const QStringList& Args)
{
    QString text = aMessage;
    for (const QString& a : Args)
        text = text.arg(a);
    return Write(aLogType, text);
}

bool TLogFile::WriteForced(const QString& aMessage) { return Write(ltForced, aMessage); }

bool TLogFile::WriteResult(TLogType aLogType, const QString& aMessage, bool aResult)
{
    return Write(aLogType, LogResultText(aMessage, aResult));
}

bool TLogFile::WriteInOtherFile(const QString& aFileName, const QString& aMessage)
{
    try {
        FirstWriteConfiguration();
        TPropertyTextWriter& p = FTextWriter->PropText();
        const QString keptPath = p.Path();
        const QString keptName = p.FileName();
        struct Restore {
            TPropertyTextWriter& p;
            QString path, name;
            ~Restore()
            {
                p.SetPath(path);
                p.SetFileName(name);
            }
        } restore{p, keptPath, keptName};
        p.SetPath(ExtractFilePath(aFileName));
        p.SetFileName(ExtractFileName(aFileName));
        return Write(ltAudit, aMessage);
    } catch (...) {
        // Any failure, whatever its type, is the negative answer: this routine never raises.
        return false;
    }
}

TParametrizedLogFile::TParametrizedLogFile(const RParamLogFile& aParam)
{
    FFirstWrite = false;
    SetPath(aParam.Path);
    SetFileName(aParam.FileName);
    IDProceso = aParam.IDProceso;
    SetCurrentUserName(aParam.CurrentUserName);
    FThreadID = aParam.ThreadID;
    FTextWriter->PropText().SetProps(aParam.TextWriter + u'\n' + KeyThreadID() + u'=' + aParam.ThreadID);
}

// --- TManagedLogFile ----------------------------------------------------------------------------------------------

namespace {

// Reads Log.Ini for the calling thread. An unreadable file leaves the thread uninitialised (it tries again at its
// next line) and its lines use the writer's defaults; the failure itself is logged once per process.
void InitializeThread(ThreadState& st)
{
    if (st.ThreadID.isEmpty())
        st.ThreadID = LogThreadIdFor(Now());
    TLogFile provider;
    TLogIni ini{QString(), QString()};
    ini.OnGetDefaultConfiguration = [&provider]() { return provider.DefaultConfiguration(); };
    try {
        st.TextWriter = ini.ReadIni();
        st.Initialized = true;
    } catch (const Exception& e) {
        st.TextWriter.clear();
        if (!IniFailureReported().exchange(true)) {
            RParamLogFile param;
            param.ThreadID = st.ThreadID;
            param.Inicializado = true;
            TParametrizedLogFile(param).Write(
                ltError,
                QStringLiteral("No se pudo leer la configuración del log (%1): %2").arg(ini.ConfigFile(), e.Message()));
        }
    }
}

template <class F> bool RunFacade(F aOperation)
{
    ThreadState& st = State();
    if (st.Busy)
        return false;  // a line asked for while this thread's log is being prepared
    st.Busy = true;
    struct Idle {
        ThreadState& st;
        ~Idle() { st.Busy = false; }
    } idle{st};
    try {
        if (!st.Initialized) {
            InitializeThread(st);
            st.Log.reset();
        }
        if (!st.Log) {
            RParamLogFile param;
            param.TextWriter = st.TextWriter;
            param.ThreadID = st.ThreadID;
            param.Inicializado = true;
            st.Log = std::make_unique<TParametrizedLogFile>(param);
        }
        // Every line is written as by a new object: the indentation count starts where a new one starts.
        static const int tabCountInicial = TPropertyTextWriter().TabCount;
        st.Log->TextWriter().PropText().TabCount = tabCountInicial;
        return aOperation(*st.Log);
    } catch (...) {
        // Any failure, whatever its type, is the negative answer: this routine never raises.
        return false;
    }
}

}  // namespace

TManagedLogFile::TManagedLogFile() = default;
TManagedLogFile::~TManagedLogFile() = default;

namespace {

// The failures written lately, by their cause: the same failure, logged again by each step it passes through on its
// way up (each step names itself), is one failure line and then detail lines.
struct TFallasRecientes {
    std::mutex Cerrojo;
    int Corridas = 0;  // the runs' spans open (TUnaLineaPorFalla)
    // The causes written in the outermost span open, oldest first.
    std::vector<QString> Fallas;
};

TFallasRecientes& FallasRecientes()
{
    static TFallasRecientes f;
    return f;
}

constexpr qsizetype kLargoMinimoCausa = 12;
// A failure is remembered for the whole span, however long the run takes (its retries, a second pass over the same
// documents): only a run with more failures than this forgets its oldest. Each document that fails is one cause, so
// the bound is above the documents of any run.
constexpr size_t kMaximoFallasRecordadas = 4096;

// Remembers Causa in the span's memory (the caller holds its lock).
void Recordar(TFallasRecientes& r, const QString& Causa)
{
    if (r.Fallas.size() >= kMaximoFallasRecordadas)
        r.Fallas.erase(r.Fallas.begin());
    r.Fallas.push_back(Causa);
}

}  // namespace

bool EsFallaYaRegistrada(const QString& aTexto, const QString& aCausa)
{
    auto& r = FallasRecientes();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    if (r.Corridas == 0)
        return false;
    const QString causa = aCausa.trimmed();
    for (const QString& f : r.Fallas)
        if (aTexto.contains(f) || (causa.size() >= kLargoMinimoCausa && causa.contains(u' ') && f.contains(causa)))
            return true;
    // A cause is a sentence: a bare name (the step that logs, "consultarDTEsTrackIds") says no failure of its own.
    if (causa.size() >= kLargoMinimoCausa && causa.contains(u' '))
        Recordar(r, causa);
    return false;
}

void RegistrarOtraRedaccion(const QString& aCausa, const QString& aOtraRedaccion)
{
    auto& r = FallasRecientes();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    const QString causa = aCausa.trimmed();
    const QString otra = aOtraRedaccion.trimmed();
    if (r.Corridas == 0 || causa.isEmpty() || otra.size() < kLargoMinimoCausa || !otra.contains(u' '))
        return;
    const bool escrita = std::any_of(r.Fallas.begin(), r.Fallas.end(),
                                     [&](const QString& f) { return causa.contains(f) || f.contains(causa); });
    if (escrita)
        Recordar(r, otra);
}

void OlvidarFallasRegistradas()
{
    auto& r = FallasRecientes();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    r.Fallas.clear();
}

TUnaLineaPorFalla::TUnaLineaPorFalla()
{
    auto& r = FallasRecientes();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    ++r.Corridas;
}

TUnaLineaPorFalla::~TUnaLineaPorFalla()
{
    auto& r = FallasRecientes();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    if (--r.Corridas == 0)
        r.Fallas.clear();
}

namespace {

// A failure line whose failure was written already is written as a detail line: the trail of the steps stays, the
// failure counts once.
TLogType TipoDeFalla(TLogType aLogType, const QString& aTexto, const QString& aCausa)
{
    if (aLogType != ltError && aLogType != ltFail)
        return aLogType;
    return EsFallaYaRegistrada(aTexto, aCausa) ? ltAudit : aLogType;
}

}  // namespace

bool TManagedLogFile::Write(TLogType aLogType, const QString& aMessage, const Exception& aExcep)
{
    const QString text = LogExceptionText(aMessage, aExcep.ClassName(), aExcep.Message());
    const TLogType tipo = TipoDeFalla(aLogType, text, aExcep.Message());
    return RunFacade([&](TLogFile& f) { return f.Write(tipo, text); });
}

bool TManagedLogFile::Write(TLogType aLogType, const QString& aMessage)
{
    const TLogType tipo = TipoDeFalla(aLogType, aMessage, aMessage);
    return RunFacade([&](TLogFile& f) { return f.Write(tipo, aMessage); });
}

bool TManagedLogFile::Write(const QString& aMessage) { return Write(ltAudit, aMessage); }

bool TManagedLogFile::WriteForced(const QString& aMessage) { return Write(ltForced, aMessage); }

bool TManagedLogFile::WriteResult(TLogType aLogType, const QString& aMessage, bool aResult)
{
    return Write(aLogType, LogResultText(aMessage, aResult));
}

bool TManagedLogFile::WriteInOtherFile(const QString& aFileName, const QString& aMessage)
{
    return RunFacade([&](TLogFile& f) { return f.WriteInOtherFile(aFileName, aMessage); });
}

void TManagedLogFile::ClearThreadData()
{
    ThreadState& st = State();
    const quint64 g = st.Generation;
    st = ThreadState{};
    st.Generation = g;
}

QString TManagedLogFile::CurrentThreadID() const { return State().ThreadID; }

TManagedLogFile& ManagedLog()
{
    static TManagedLogFile facade;
    // The platform's library and system words of a failure come here, never to the user's line: a detail line,
    // not a failure line of its own (the failure is logged once, by whoever reports it).
    static const bool detalles = [] {
        FijarRegistroDetalles([](const QString& Detalle) { ManagedLog().Write(ltAudit, Detalle); });
        return true;
    }();
    (void)detalles;
    return facade;
}

void ResetManagedLog()
{
    Generation().fetch_add(1);
    TQxPaths::ResetCache();  // the log's folders follow a changed environment (OVLN_ROOT)
    IniFailureReported().store(false);
    OlvidarFallasRegistradas();
    SetLogWait({});
}

void SetLogWait(std::function<void(int aMilliseconds)> aWait)
{
    std::lock_guard<std::mutex> guard(TheWait().lock);
    TheWait().wait = std::move(aWait);
}
