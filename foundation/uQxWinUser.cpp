/*
 * Finds out which account the process runs under, who owns the running desktop shell and whether
 * the current user counts as interactive. The rules at the top are plain functions of their
 * arguments, while facts about the machine come through an IWinUserSystem, by default one that
 * reads /proc, the password database, the registry store and the environment. TQxWinUser methods
 * that read the shared state take its lock, and those that depend on the shell or the interactive
 * user run Detect first. Detect stores its result once, and SetSystem clears it. The process
 * queries skip detection and take a new process list.
 */
#include "foundation/uQxWinUser.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// --- Rules --------------------------------------------------------------------------------------------------------

bool AccountEndsInDollar(const QString& aAccount) { return Pos(QStringLiteral("$"), aAccount) == aAccount.size(); }

// True when the two flags are equal. On an ordinary desktop the session has a shell (false) and
// the users match (true), which gives False. With a shell in the session but another user as its
// owner, both are false and the result is True.
bool RunningAsDiferentUserRule(bool aOwnSessionHasNoShell, bool aSameUser)
{
    return aOwnSessionHasNoShell == aSameUser;
}

// Reduces a configured shell to a bare program name that can be compared with
// TProcessEntry::ExeName. "/usr/bin/plasmashell" gives "plasmashell", and a text that contains
// "Explorer.exe" in any case, with a path or arguments, gives "explorer.exe".
QString ShellNameRule(const QString& aConfigured, const QString& aDefault)
{
    QString shell = Trim(aConfigured);
    if (shell.isEmpty())
        shell = aDefault;
    else if (shell.contains(QStringLiteral("explorer.exe"), Qt::CaseInsensitive))
        shell = QStringLiteral("explorer.exe");
    // Without a slash lastIndexOf returns -1, so the cut starts at 0 and the whole text stays.
    return shell.mid(shell.lastIndexOf(u'/') + 1);
}

// The input is a colon-separated list, tried name by name from the left. For "ubuntu:GNOME" the
// first name matches no row and the second gives "gnome-shell". An empty list or unknown names end
// at the same default.
QString DesktopShellFor(const QString& aCurrentDesktop)
{
    struct Row {
        const char* desktop;
        const char* shell;
    };
    static const Row rows[] = {
        {"GNOME", "gnome-shell"}, {"KDE", "plasmashell"},     {"XFCE", "xfce4-session"},
        {"MATE", "mate-session"}, {"X-Cinnamon", "cinnamon"}, {"Cinnamon", "cinnamon"},
        {"LXQt", "lxqt-session"}, {"LXDE", "lxsession"},      {"Budgie", "budgie-wm"},
    };
    for (const QString& name : aCurrentDesktop.split(u':', Qt::SkipEmptyParts))
        for (const Row& row : rows)
            if (SameText(name, QString::fromLatin1(row.desktop)))
                return QString::fromLatin1(row.shell);
    return QStringLiteral("gnome-shell");
}

// Cuts at the first backslash: "HOST\ana" gives "ana", and a name without one is returned
// unchanged.
QString ShortUserNameOf(const QString& aAccount)
{
    const qsizetype slash = aAccount.indexOf(u'\\');
    return slash < 0 ? aAccount : aAccount.mid(slash + 1);
}

QString DiferentUsersErrorText(const QString& aCurrent, const QString& aInteractive)
{
    // An empty result means that there is nothing to report. The comparison is case-sensitive.
    if (aCurrent == aInteractive)
        return QString();
    return QStringLiteral("El CurrentUser (") + aCurrent + QStringLiteral(") y ") +
           QStringLiteral("el InteractiveUser (") + aInteractive + QStringLiteral(") son distintos. ") +
           QStringLiteral("El CurrentUser debe tener permisos de administrador.");
}

// --- The system's answers -----------------------------------------------------------------------------------------

namespace {

QString HostName()
{
    // Zero-filled, with one byte less offered to gethostname, so the text ends in a zero even if a
    // long name is cut without a terminator.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof(buffer) - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

QString LoginOf(uid_t uid)
{
    // sysconf may answer -1 when the system gives no size, hence the fixed 16384 bytes in that
    // case.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and then leaves result null, so both
    // have to be tested. The strings of pw point into the buffer, which is why the name is
    // converted before returning.
    if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return QString();
}

// The audit login session; outside any login session (4294967295) or unreadable → the given fallback.
qint64 SessionOf(const QString& procDir, qint64 fallback)
{
    QFile file(procDir + QStringLiteral("/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    bool ok = false;
    // Parsed as 64 bits because 4294967295 does not fit a signed 32-bit number. The text is
    // trimmed first, so a line end does not spoil the conversion.
    const qint64 id = QString::fromLatin1(file.readAll()).trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // A process outside any login session gets 0 whatever fallback was passed; the fallback stands
    // for a file that cannot be opened or parsed.
    return id == 4294967295LL ? 0 : id;
}

// Keeps nothing between calls: each answer is read from the system again, and any caching is done
// by WinUserState.
class LinuxWinUserSystem : public IWinUserSystem {
public:
    // Uses the effective user, so a process started through a set-user-ID program or sudo reports
    // the account whose rights it has, in the same HOST\login form as TProcessEntry::Owner.
    QString AccountName() override { return HostName() + u'\\' + LoginOf(geteuid()); }

    QString ShellSetting() override
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        // A missing key gives an empty text, which ShellNameRule replaces with the desktop's
        // default shell.
        if (!reg.OpenKeyReadOnly(RegKeyWinLogon))
            return QString();
        return reg.ReadString(QStringLiteral("Shell"));
    }

    QString DesktopShellDefault() override
    {
        return DesktopShellFor(EnvironmentVariable(QStringLiteral("XDG_CURRENT_DESKTOP")));
    }

    bool RemoteDesktop() override { return !EnvironmentVariable(QStringLiteral("XRDP_SESSION")).isEmpty(); }

    std::vector<TProcessEntry> Processes() override
    {
        std::vector<TProcessEntry> out;
        const QString host = HostName();
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pidText : pids) {
            bool ok = false;
            const qint64 pid = pidText.toLongLong(&ok);
            // /proc also holds directories that are not processes, such as "sys"; a name that is
            // not a number is skipped.
            if (!ok)
                continue;
            const QString dir = QStringLiteral("/proc/") + pidText;
            TProcessEntry e;
            e.Pid = pid;
            // The link cannot be read for kernel threads, nor for many processes of other users
            // when permissions are lacking. Two weaker sources follow, each tried only while the
            // path is still empty.
            e.ExePath = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
            if (e.ExePath.isEmpty()) {
                QFile cmdline(dir + QStringLiteral("/cmdline"));
                // The arguments are separated by zero bytes, and the first is the program as it
                // was started, which may lack a directory.
                if (cmdline.open(QIODevice::ReadOnly))
                    e.ExePath = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
            }
            if (e.ExePath.isEmpty()) {
                // The last resort, as the kernel cuts this name to 15 characters; a longer program
                // name found this way would not match in full.
                QFile comm(dir + QStringLiteral("/comm"));
                if (comm.open(QIODevice::ReadOnly))
                    e.ExePath = QString::fromLocal8Bit(comm.readAll()).trimmed();
            }
            e.ExeName = e.ExePath.mid(e.ExePath.lastIndexOf(u'/') + 1);
            struct stat st {};
            // The owner of a process's directory under /proc is normally its effective user. When
            // the process has ended meanwhile stat fails, and Owner stays empty.
            if (::stat(QFile::encodeName(dir).constData(), &st) == 0) {
                const QString login = LoginOf(st.st_uid);
                if (!login.isEmpty())
                    e.Owner = host + u'\\' + login;
            }
            e.Session = SessionOf(dir, 0);
            // Leaves out entries for which none of the three sources gave a name, as happens when
            // a process ends during the scan.
            if (!e.ExeName.isEmpty())
                out.push_back(e);
        }
        return out;
    }

    // The fallback of -1 keeps "cannot be read" apart from 0. OwnSession folds it into 0, and
    // RunningAsServer accepts both.
    qint64 CurrentSession() override { return SessionOf(QStringLiteral("/proc/self"), -1); }
};

// --- Process-wide state -------------------------------------------------------------------------------------------

struct WinUserState {
    // Recursive, so code that runs while it is held, such as a replaced system, may call
    // TQxWinUser again on the same thread without blocking itself.
    std::recursive_mutex lock;
    // Owned here. Null means that Sys creates the default system on next use.
    std::unique_ptr<IWinUserSystem> system;
    // Filled by CurrentAccount independently of detection; empty means not asked yet.
    QString current;
    // May stay empty after detection when no process of the shell was found.
    QString interactive;
    // InteractiveName and RunningAsDiferentUser search by this name, so it has to be set before
    // either is called.
    QString shell;
    bool userInteractive = false;
    bool detected = false;
};

WinUserState& St()
{
    static WinUserState state;
    return state;
}

// The returned reference is valid until SetSystem replaces the object, so callers hold the lock
// while they use it.
IWinUserSystem& Sys(WinUserState& st)
{
    if (!st.system)
        st.system = CreateSystemWinUser();
    return *st.system;
}

void Tech(const QString& text) { ManagedLog().Write(ltTech, text); }

// Runs one operation: a failure is logged with the operation's name and raised as "error en <name>".
template <class F> auto Guarded(const QString& name, const QString& raised, F op) -> decltype(op())
{
    try {
        return op();
    } catch (const Exception& e) {
        // Guarded calls are nested. The inner one logs the original cause and raises a general
        // text, then the outer one logs that text and raises its own, so the detailed cause is
        // found in the log and not in the final message.
        Tech(name + QStringLiteral(": ") + e.Message());
        throw Exception(raised.isEmpty() ? QStringLiteral("error en ") + name : raised);
    } catch (const std::exception& e) {
        Tech(name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        throw Exception(raised.isEmpty() ? QStringLiteral("error en ") + name : raised);
    }
}

// Accepts a bare name or a full path. OwnersOf and SessionsOf compare the bare name alone.
bool SameExe(const TProcessEntry& p, const QString& name)
{
    return QString::compare(p.ExeName, name, Qt::CaseInsensitive) == 0 ||
           QString::compare(p.ExePath, name, Qt::CaseInsensitive) == 0;
}

QString CurrentAccount(WinUserState& st)
{
    if (st.current.isEmpty())
        st.current = Sys(st).AccountName();
    return st.current;
}

bool ProcessExists(WinUserState& st, const QString& name)
{
    return Guarded(QStringLiteral("Internal_isProcessExists"), QString(), [&] {
        for (const TProcessEntry& p : Sys(st).Processes())
            if (SameExe(p, name))
                return true;
        return false;
    });
}

// Gives one owner per matching process, in list order, so a user who runs the program twice
// appears twice.
QStringList OwnersOf(WinUserState& st, const QString& name)
{
    QStringList owners;
    const QString op = QStringLiteral("Internal_getOwnersFromProcessName");
    try {
        for (const TProcessEntry& p : Sys(st).Processes())
            if (QString::compare(p.ExeName, name, Qt::CaseInsensitive) == 0)
                owners.append(p.Owner.isEmpty() ? QStringLiteral("UnknownDomain\\UnknownUser") : p.Owner);
    } catch (const std::exception& e) {
        // Written out instead of using Guarded because the raised text names the process and lists
        // the owners gathered so far.
        const Exception* ex = dynamic_cast<const Exception*>(&e);
        Tech(op + QStringLiteral(": ") + (ex ? ex->Message() : QString::fromLocal8Bit(e.what())));
        throw Exception(QStringLiteral("error en Internal_getOwnersFromProcessName('") + name + QStringLiteral("'): ") +
                        owners.join(QStringLiteral(", ")));
    }
    return owners;
}

qint64 OwnSession(WinUserState& st)
{
    return Guarded(QStringLiteral("Internal_GetSessionIdfromProccessId"), QString(), [&] {
        const qint64 s = Sys(st).CurrentSession();
        // An unreadable session becomes 0, the same value Processes gives its entries in that
        // case, so the two can be compared.
        return s < 0 ? qint64(0) : s;
    });
}

QStringList SessionsOf(WinUserState& st, const QString& name)
{
    return Guarded(QStringLiteral("Internal_getSessionsIdsFromProcessName"), QString(), [&] {
        QStringList out;
        for (const TProcessEntry& p : Sys(st).Processes())
            if (QString::compare(p.ExeName, name, Qt::CaseInsensitive) == 0)
                out.append(QString::number(p.Session));
        return out;
    });
}

bool ProcessOwner(WinUserState& st, const QString& name, const QString& user)
{
    // The existence test runs first and, when it fails, saves the second scan of the process list.
    // The user has to match in full and in case, host part included.
    return Guarded(QStringLiteral("Internal_isProcessOwner"), QString(),
                   [&] { return ProcessExists(st, name) && OwnersOf(st, name).contains(user); });
}

QString InteractiveName(WinUserState& st)
{
    return Guarded(QStringLiteral("Internal_getInteractiveUserName"),
                   QStringLiteral("error en TQxWinUser.Internal_getInteractiveUserName"), [&] {
                       const QStringList owners = OwnersOf(st, st.shell);
                       // Several users may each run the shell. With owners HOST\ana and HOST\luis,
                       // the current user HOST\luis gets his own name, while HOST\eva gets the
                       // first, HOST\ana. With no owner at all the earlier value is kept.
                       if (!owners.isEmpty())
                           st.interactive = owners.contains(CurrentAccount(st)) ? CurrentAccount(st) : owners.first();
                       return st.interactive;
                   });
}

bool RunningAsDiferentUser(WinUserState& st)
{
    return Guarded(QStringLiteral("Internal_isRunningAsDiferentUser"), QString(), [&] {
        // Sessions are compared as text: own session 3 against shell sessions "2" and "5" gives
        // true.
        const bool ownSessionHasNoShell = !SessionsOf(st, st.shell).contains(QString::number(OwnSession(st)));
        // InteractiveName also stores the name it finds, so this comparison fills st.interactive
        // as well.
        const bool sameUser = CurrentAccount(st) == InteractiveName(st);
        return RunningAsDiferentUserRule(ownSessionHasNoShell, sameUser);
    });
}

void Detect(WinUserState& st)
{
    if (st.detected)
        return;
    try {
        const QString current = CurrentAccount(st);
        // Comes before the branches because each of them searches for st.shell or replaces it.
        st.shell = ShellNameRule(Sys(st).ShellSetting(), Sys(st).DesktopShellDefault());
        bool interactive = false;
        if (Sys(st).RemoteDesktop()) {
            // When the current user owns this process it takes the place of the shell, and
            // InteractiveName then searches by that name.
            if (ProcessOwner(st, QStringLiteral("rdpshell.exe"), current)) {
                Tech(QStringLiteral("//Is remote application"));
                st.shell = QStringLiteral("rdpshell.exe");
                interactive = true;
            } else {
                // Kept in a variable because it is needed twice: for the interactive test, which
                // still uses the configured shell, and then to decide whether the shell name is
                // replaced.
                const bool winlogon = ProcessExists(st, QStringLiteral("winlogon.exe"));
                interactive = (winlogon || ProcessExists(st, st.shell)) && !AccountEndsInDollar(current);
                if (winlogon) {
                    Tech(QStringLiteral("//Is Azure RemoteApp"));
                    st.shell = QStringLiteral("winlogon.exe");
                } else {
                    Tech(QStringLiteral("//Is remote desktop"));
                }
            }
        } else if (AccountEndsInDollar(current) || RunningAsDiferentUser(st)) {
            Tech(QStringLiteral("//Run As System or Diferent User"));
            interactive = false;
        } else {
            Tech(QStringLiteral("//Normal"));
            interactive = ProcessExists(st, st.shell);
        }
        st.userInteractive = interactive;
        // Set before the log lines below, the last step that can still fail: InteractiveName scans
        // the processes again. The handler takes the flag back in that case.
        st.detected = true;
        Tech(QStringLiteral("Shell Name           : ") + st.shell);
        Tech(QStringLiteral("Current User Name    : ") + current);
        Tech(QStringLiteral("Interactive User Name: ") + InteractiveName(st));
        Tech(QStringLiteral("Is Interactive User  : ") +
             (interactive ? QStringLiteral("True") : QStringLiteral("False")));
    } catch (const Exception& e) {
        // Leaves detection open, so the next caller tries again instead of reading half-filled
        // results.
        st.detected = false;
        Tech(QStringLiteral("Internal_isUserInteractive: ") + e.Message());
        throw Exception(QStringLiteral("error en Internal_isUserInteractive: ") + e.Message());
    }
}

}  // namespace

std::unique_ptr<IWinUserSystem> CreateSystemWinUser() { return std::make_unique<LinuxWinUserSystem>(); }

// --- TQxWinUser -------------------------------------------------------------------------------------------------

QString TQxWinUser::CurrentUserName()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    // The account alone would not need detection, but running it here means that a detection
    // failure is raised from this call too.
    Detect(st);
    return CurrentAccount(st);
}

QString TQxWinUser::CurrentUserName_Short() { return ShortUserNameOf(CurrentUserName()); }

QString TQxWinUser::InteractiveUserName()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    Detect(st);
    // While no shell owner has been found the name is looked up again on each call, so a shell
    // started after detection is still picked up.
    return st.interactive.isEmpty() ? InteractiveName(st) : st.interactive;
}

bool TQxWinUser::UserInteractive()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    Detect(st);
    return st.userInteractive;
}

QString TQxWinUser::DiferentUsersErrorMsg()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    Detect(st);
    // If no shell owner is found the interactive name is empty, which differs from a normal
    // account, so the message appears with empty parentheses for that user.
    return DiferentUsersErrorText(CurrentAccount(st), st.interactive.isEmpty() ? InteractiveName(st) : st.interactive);
}

bool TQxWinUser::RunningAsServer()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    const qint64 session = Guarded(QStringLiteral("Internal_getSessionIdfromProccessId"), QString(),
                                   [&] { return Sys(st).CurrentSession(); });
    // True for 0, outside any login session, and for -1, a session that cannot be read. Detection
    // is not needed, so a failure there does not affect this answer.
    return session <= 0;
}

QString TQxWinUser::ShellName()
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    Detect(st);
    return st.shell;
}

bool TQxWinUser::IsProcessExists(const QString& aName)
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    // Needs no detection, as the name comes from the caller; the process list is read at the
    // moment of the call.
    return ProcessExists(st, aName);
}

QStringList TQxWinUser::GetOwnersFromProcessName(const QString& aName)
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    return OwnersOf(st, aName);
}

bool TQxWinUser::IsProcessOwner(const QString& aName, const QString& aUser)
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    return ProcessOwner(st, aName, aUser);
}

QStringList TQxWinUser::GetSessionsIdsFromProcessName(const QString& aName)
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    return SessionsOf(st, aName);
}

// Takes ownership of the new system and clears all that was derived from the old one; otherwise a
// cached account or shell would be mixed with answers from the new system. Null selects the
// default system, created on next use.
void TQxWinUser::SetSystem(std::unique_ptr<IWinUserSystem> aSystem)
{
    WinUserState& st = St();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    st.system = std::move(aSystem);
    st.current.clear();
    st.interactive.clear();
    st.shell.clear();
    st.userInteractive = false;
    st.detected = false;
}

void TQxWinUser::Reset() { SetSystem(nullptr); }
