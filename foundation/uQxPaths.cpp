#include "foundation/uQxPaths.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sys/statfs.h>
#include <sys/utsname.h>

#include <array>

namespace {

struct CommonFolderCache {
    QMutex lock;
    QString value;  // "" = not read yet, or the last read failed
};

CommonFolderCache& Cache()
{
    static CommonFolderCache cache;
    return cache;
}

QString CommonAppDataFolder()
{
    CommonFolderCache& c = Cache();
    QMutexLocker guard(&c.lock);
    if (c.value.isEmpty())
        c.value = ShellFolder(HKEY_LOCAL_MACHINE, QStringLiteral("Common AppData"));
    return c.value;
}

}  // namespace

void TQxPaths::FormatPathFolder(QString& Path)
{
    if (Path.isEmpty())
        return;
    for (QChar& c : Path)
        if (c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|')
            c = u'-';
    Path = IncludeTrailingPathDelimiter(Path);
}

QString FormatPathName(const QString& aName)
{
    QString name = aName;
    for (QChar& c : name)
        if (c == u'/' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|')
            c = u'-';
    // "." and ".." would climb out of the folder they are meant to name.
    if (!name.isEmpty() && name.count(u'.') == name.size())
        name.fill(u'-');
    return name;
}

QString ExpandShellFolderValue(const QString& aValue, const std::function<QString(const QString&)>& aEnv)
{
    QString value = aValue;
    const qsizetype first = value.indexOf(u'%');
    if (first >= 0) {
        const qsizetype second = value.indexOf(u'%', first + 1);
        if (second > first) {
            const QString name = value.mid(first + 1, second - first - 1);
            value = value.left(first) + aEnv(name) + value.mid(second + 1);
        }
    }
    return IncludeTrailingPathDelimiter(value);
}

QString ShellFolder(TRegistryRoot aRoot, const QString& aValueName)
{
    TRegistry reg(aRoot);
    if (reg.OpenKeyReadOnly(RegKeyShellFolders) && reg.ValueExists(aValueName)) {
        const QString configured = reg.ReadString(aValueName);
        if (!configured.isEmpty())
            return ExpandShellFolderValue(configured, EnvironmentVariable);
    }
    if (SameText(aValueName, QStringLiteral("Common AppData")))
        return SystemFolderPath(TSystemFolder::CommonAppData);
    if (SameText(aValueName, QStringLiteral("AppData")))
        return SystemFolderPath(TSystemFolder::AppData);
    if (SameText(aValueName, QStringLiteral("Local AppData")))
        return SystemFolderPath(TSystemFolder::LocalAppData);
    if (SameText(aValueName, QStringLiteral("Personal")))
        return SystemFolderPath(TSystemFolder::Personal);
    return QString();
}

QString ForceFolder(const QString& aPath)
{
    if (aPath.isEmpty())
        return QString();
    QString path = aPath;
    TQxPaths::FormatPathFolder(path);
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return QString();
    return path;
}

namespace {

// The folder Sub (made safe as FormatPathFolder does) under Base, created: Base is kept as the system gives it (the
// user's home, OVLN_ROOT, a configured folder), whatever characters its path holds. "" when Base is unknown or the
// folder cannot be made.
QString ForceFolderUnder(const QString& Base, const QString& Sub)
{
    if (Base.isEmpty())
        return QString();
    QString sub = Sub;
    TQxPaths::FormatPathFolder(sub);
    const QString path = IncludeTrailingPathDelimiter(Base) + sub;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return QString();
    return IncludeTrailingPathDelimiter(path);
}

}  // namespace

QString TQxPaths::ApplicationData(const QString& SubFolder)
{
    return ForceFolderUnder(CommonAppDataFolder(), SubFolder);
}

QString TQxPaths::ApplicationData_Zelvo(const QString& SubFolder)
{
    return ApplicationData(QStringLiteral("Zelvo/") + SubFolder);
}

QString TQxPaths::ApplicationData_CurrentUser(const QString& aInstallation, const QString& UserName)
{
    QString path = FormatPathName(aInstallation) + QStringLiteral("/Usuarios/");
    if (!UserName.isEmpty())
        path += FormatPathName(UserName) + u'/';
    return ForceFolderUnder(ApplicationData_Zelvo(QString()), path);
}

QString TQxPaths::ApplicationDataZelvo_WindowsCurrentUser(const QString& aInstallation)
{
    return ForceFolderUnder(ShellFolder(HKEY_CURRENT_USER, QStringLiteral("AppData")),
                            QStringLiteral("Zelvo/") + FormatPathName(aInstallation));
}

QString TQxPaths::MyDocuments(const QString& SubFolder)
{
    return ForceFolderUnder(ShellFolder(HKEY_CURRENT_USER, QStringLiteral("Personal")), SubFolder);
}

bool TQxPaths::IsLocalDrivePath(const QString& APath)
{
    QFileInfo info(APath.isEmpty() ? QDir::currentPath() : APath);
    QString probe = info.absoluteFilePath();
    while (!QFileInfo::exists(probe) && probe != QStringLiteral("/"))
        probe = QFileInfo(probe).absolutePath();
    struct statfs fs {};
    if (statfs(QFile::encodeName(probe).constData(), &fs) != 0)
        return false;
    // Network file systems: NFS, SMB, CIFS, SMB2, Coda, AFS, NCP, 9P, Ceph, FUSE (sshfs and the like).
    static constexpr std::array<unsigned long, 11> network = {0x6969UL,     0x517BUL,     0xFF534D42UL, 0xFE534D42UL,
                                                              0x73757245UL, 0x5346414FUL, 0x564CUL,     0x01021997UL,
                                                              0x00C36400UL, 0x65735546UL, 0x6B414653UL};
    for (unsigned long magic : network)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return false;
    return true;
}

void TQxPaths::ResetCache()
{
    CommonFolderCache& c = Cache();
    QMutexLocker guard(&c.lock);
    c.value.clear();
}

TWindowsVersion GetWindowsVersion() { return wvUnknown; }

QString WindowsVersionName(TWindowsVersion aVersion)
{
    static const char* const names[] = {
        "wvUnknown",       "wvWin95",    "wvWin95OSR2",       "wvWin98",    "wvWin98SE",         "wvWinME",
        "wvWinNT31",       "wvWinNT35",  "wvWinNT351",        "wvWinNT4",   "wvWin2000",         "wvWinXP",
        "wvWin2003",       "wvWinVista", "wvWinServer2008",   "wvWinSeven", "wvWinServer2008R2", "wvWin8",
        "wvWinServer2012", "wvWin81",    "wvWinServer2012R2", "wvWin10",    "wvWin10Server"};
    const int i = int(aVersion);
    return (i >= 0 && i <= int(wvWin10Server)) ? QString::fromLatin1(names[i]) : QStringLiteral("wvUnknown");
}

QString OperatingSystemText()
{
    struct utsname u {};
    if (uname(&u) != 0)
        return QStringLiteral("Unknown");
    return QString::fromLocal8Bit(u.sysname) + u' ' + QString::fromLocal8Bit(u.release);
}

qint64 FileSizeByName(const QString& aFileName)
{
    const QFileInfo info(aFileName);
    return (info.exists() && !info.isDir()) ? info.size() : -1;
}

QString ExeFileName()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe;
}
