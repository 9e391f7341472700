#pragma once
// Folders where the suite keeps shared and per-user data, the running system's version and file sizes.
//
// The shell folders are read from the registry store (key "User Shell Folders", values "Common AppData",
// "AppData", "Personal"); when a value is not set there, the folder mapping of SystemFolders.h answers
// (see docs/platform.md, "Carpetas"). Every folder function answers the folder with a trailing "/" after making
// sure it exists, or "" when it cannot be made.

#include "platform/rtl/RegistryStore.h"

#include <QString>
#include <functional>

class TQxPaths {
public:
    // Replaces "*", "?", '"', "<", ">" and "|" by "-" and adds a trailing "/" when Path is not empty. "/" is the
    // folder separator here and stays; use FormatPathName for a single name that may hold one.
    static void FormatPathFolder(QString& Path);

    static QString ApplicationData(const QString& SubFolder);
    // The maker's common folder: ApplicationData("Zelvo/" + SubFolder) (Log.Ini, Services.Ini, "Logs/").
    static QString ApplicationData_Zelvo(const QString& SubFolder);
    // Maker's common folder + installation + "/Usuarios/" + UserName + "/" (each name made safe as one folder name).
    static QString ApplicationData_CurrentUser(const QString& aInstallation, const QString& UserName);
    // The user's roaming folder + "Zelvo/" + installation.
    static QString ApplicationDataZelvo_WindowsCurrentUser(const QString& aInstallation);
    static QString MyDocuments(const QString& SubFolder);

    static QString GetAppDataPath(const QString& SubFolder) { return ApplicationData(SubFolder); }
    static QString GetAppDataPathZelvo(const QString& SubFolder) { return ApplicationData_Zelvo(SubFolder); }
    static QString GetCurrentUserPath(const QString& aInstallation, const QString& UserName)
    {
        return ApplicationData_CurrentUser(aInstallation, UserName);
    }
    static QString GetMyDocumnetsPath(const QString& SubFolder) { return MyDocuments(SubFolder); }

    // True when the path lies on a local file system (not a network share); a path that does not exist yet is
    // judged by its nearest existing parent.
    static bool IsLocalDrivePath(const QString& APath);

    // Forgets the cached common folder (tests, or after the environment changed).
    static void ResetCache();
};

// One folder name made safe: FormatPathFolder's replacements plus "/" → "-"; a name of dots only becomes dashes.
QString FormatPathName(const QString& aName);

// A shell-folder value: the first %NAME% reference is replaced by the variable's value ("" when unset), and a
// trailing "/" is added to a non-empty result.
QString ExpandShellFolderValue(const QString& aValue, const std::function<QString(const QString&)>& aEnv);

// The shell folder aValueName ("Common AppData", "AppData", "Personal") as configured, else as mapped; "" when
// unknown.
QString ShellFolder(TRegistryRoot aRoot, const QString& aValueName);

// Creates the folder with its parents: the folder with a trailing "/", or "" when it cannot be made.
QString ForceFolder(const QString& aPath);

enum TWindowsVersion {
    wvUnknown,
    wvWin95,
    wvWin95OSR2,
    wvWin98,
    wvWin98SE,
    wvWinME,
    wvWinNT31,
    wvWinNT35,
    wvWinNT351,
    wvWinNT4,
    wvWin2000,
    wvWinXP,
    wvWin2003,
    wvWinVista,
    wvWinServer2008,
    wvWinSeven,
    wvWinServer2008R2,
    wvWin8,
    wvWinServer2012,
    wvWin81,
    wvWinServer2012R2,
    wvWin10,
    wvWin10Server,
};

// Never a Windows system here: wvUnknown.
TWindowsVersion GetWindowsVersion();
// "wvWin10" ... (the enumeration's name).
QString WindowsVersionName(TWindowsVersion aVersion);
// The running system as the log header names it: system name and release ("Linux 6.1.0-13-amd64").
QString OperatingSystemText();

// Size in bytes of the file, or -1 when there is none.
qint64 FileSizeByName(const QString& aFileName);

// Full path of the running executable.
QString ExeFileName();
