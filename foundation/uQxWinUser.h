#pragma once
// Whether this process belongs to the user who sits at the desktop, decided once per process from the process
// list: who owns the desktop shell process, in which login session it runs, and whether this is a remote desktop.
//
// On Linux:
//   - an account is "host\login" (CurrentUserName) and the owners of a process are named the same way;
//   - the login session of a process is its audit session (/proc/<pid>/sessionid); processes outside any login
//     session (system services) are in session 0;
//   - the desktop shell is the value "Shell" of the machine key WinLogon of the registry store when set, otherwise
//     the shell process of the desktop named by XDG_CURRENT_DESKTOP (gnome-shell by default);
//   - a remote desktop is an xrdp session (XRDP_SESSION set).
// All of it comes through IWinUserSystem, which tests replace.
//
// The detection writes its lines as ltTech.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TProcessEntry {
    qint64 Pid = 0;
    QString ExeName;  // file name of the executable
    QString ExePath;  // full executable text
    QString Owner;    // "host\login"; "" when it cannot be read
    qint64 Session = 0;
};

class IWinUserSystem {
public:
    virtual ~IWinUserSystem() = default;
    virtual QString AccountName() = 0;          // this process's account, "host\login"
    virtual QString ShellSetting() = 0;         // the configured shell ("" when none or unreadable)
    virtual QString DesktopShellDefault() = 0;  // the shell to look for when none is configured
    virtual bool RemoteDesktop() = 0;
    virtual std::vector<TProcessEntry> Processes() = 0;  // empty when the list cannot be taken
    virtual qint64 CurrentSession() = 0;                 // -1 when it cannot be read
};

// The system's own answers (/proc, the session environment, the registry store).
std::unique_ptr<IWinUserSystem> CreateSystemWinUser();

class TQxWinUser {
public:
    static QString CurrentUserName();
    // The part after the first "\", or the whole name.
    static QString CurrentUserName_Short();
    // The owner of the desktop shell; an empty answer is looked for again at the next call.
    static QString InteractiveUserName();
    static bool UserInteractive();
    // "" when both accounts are the same; otherwise the text naming both.
    static QString DiferentUsersErrorMsg();
    // The process's login session is 0 or cannot be read. Does not run the detection.
    static bool RunningAsServer();
    static QString ShellName();

    // Process operations (executable names compared without regard to letter case).
    static bool IsProcessExists(const QString& aName);
    static QStringList GetOwnersFromProcessName(const QString& aName);
    static bool IsProcessOwner(const QString& aName, const QString& aUser);
    static QStringList GetSessionsIdsFromProcessName(const QString& aName);

    // Replaces the system (tests) and forgets everything detected so far.
    static void SetSystem(std::unique_ptr<IWinUserSystem> aSystem);
    // Back to the real system, nothing detected.
    static void Reset();
};

// --- Rules ----------------------------------------------------------------------------------------------------

// The 1-based position of the first "$" equals the length (so "" counts, "a$b$" does not).
bool AccountEndsInDollar(const QString& aAccount);
// A = own session has no shell, B = same user: true when A == B.
bool RunningAsDiferentUserRule(bool aOwnSessionHasNoShell, bool aSameUser);
// The configured value (only its file name; any value naming "explorer.exe" gives "explorer.exe"), or the
// default when nothing is configured.
QString ShellNameRule(const QString& aConfigured, const QString& aDefault);
// The shell process of a desktop named as XDG_CURRENT_DESKTOP names it ("ubuntu:GNOME" → "gnome-shell").
QString DesktopShellFor(const QString& aCurrentDesktop);
QString ShortUserNameOf(const QString& aAccount);
QString DiferentUsersErrorText(const QString& aCurrent, const QString& aInteractive);
