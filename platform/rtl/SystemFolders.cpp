/*
 * Turns a folder kind into a path by a fixed order of sources: the relocation root first, then XDG
 * variables, then the home folder. The rule takes its environment as a function and its fallback
 * home as a text, so it can run without touching the process; the public entry point supplies the
 * real ones. An empty answer means that no base folder was found.
 */
#include "platform/rtl/SystemFolders.h"

#include <QByteArray>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

QString HomeOfCurrentUser()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A missing account also returns 0 but leaves result null. pw_dir points into buffer, so it is
    // copied before the buffer goes away.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return QString::fromLocal8Bit(result->pw_dir);
    return QString();
}

// An XDG variable counts only when it holds an absolute path.
QString AbsoluteOrEmpty(const QString& value) { return value.startsWith(u'/') ? value : QString(); }

}  // namespace

QString IncludeTrailingPathDelimiter(const QString& aPath)
{
    // An empty path stays empty; adding "/" would turn "unknown" into the file system root.
    if (aPath.isEmpty() || aPath.endsWith(u'/'))
        return aPath;
    return aPath + u'/';
}

QString SystemFolderPathFor(TSystemFolder aFolder, const TEnvironmentLookup& aEnv, const QString& aHomeFallback)
{
    const QString root = aEnv(QStringLiteral("OVLN_ROOT"));
    if (!root.isEmpty()) {
        const QString r = IncludeTrailingPathDelimiter(root);
        switch (aFolder) {
        case TSystemFolder::CommonAppData:
            return r + QStringLiteral("machine/");
        case TSystemFolder::AppData:
            return r + QStringLiteral("config/");
        case TSystemFolder::LocalAppData:
            return r + QStringLiteral("data/");
        case TSystemFolder::Personal:
            return r + QStringLiteral("documents/");
        case TSystemFolder::MachineSettings:
            return r + QStringLiteral("etc/");
        case TSystemFolder::UserSettings:
            return r + QStringLiteral("config/ovln/");
        }
        return QString();
    }

    QString home = AbsoluteOrEmpty(aEnv(QStringLiteral("HOME")));
    if (home.isEmpty())
        home = aHomeFallback;
    home = IncludeTrailingPathDelimiter(home);
    // Without a home the answer is "", since ".config/" alone would be relative to the working
    // directory.
    auto xdg = [&](const char* name, const char* underHome) {
        const QString v = AbsoluteOrEmpty(aEnv(QString::fromLatin1(name)));
        if (!v.isEmpty())
            return IncludeTrailingPathDelimiter(v);
        return home.isEmpty() ? QString() : home + QString::fromLatin1(underHome);
    };

    switch (aFolder) {
    case TSystemFolder::CommonAppData:
        return QStringLiteral("/var/lib/ovln/");
    case TSystemFolder::AppData:
        return xdg("XDG_CONFIG_HOME", ".config/");
    case TSystemFolder::LocalAppData:
        return xdg("XDG_DATA_HOME", ".local/share/");
    case TSystemFolder::Personal:
        return xdg("XDG_DOCUMENTS_DIR", "Documents/");
    case TSystemFolder::MachineSettings:
        return QStringLiteral("/etc/ovln/");
    case TSystemFolder::UserSettings: {
        const QString config = xdg("XDG_CONFIG_HOME", ".config/");
        // Keeps an unknown base from becoming the relative path "ovln/".
        return config.isEmpty() ? QString() : config + QStringLiteral("ovln/");
    }
    }
    return QString();
}

QString EnvironmentVariable(const QString& aName) { return qEnvironmentVariable(aName.toLocal8Bit().constData()); }

QString SystemFolderPath(TSystemFolder aFolder)
{
    return SystemFolderPathFor(aFolder, EnvironmentVariable, HomeOfCurrentUser());
}
