#pragma once
// The user's folders, read once per process from the desktop's folder settings (XDG user directories, through
// QStandardPaths and user-dirs.dirs), and the display name of the suite's product line.
//
// | property     | folder                                             |
// |--------------|----------------------------------------------------|
// | DesktopDir   | the desktop folder                                 |
// | PersonalDir  | the documents folder (where save dialogs start)    |
// | FontsDir     | the user's fonts folder                            |
// | ProgramsDir  | the user's application entries                     |
// | StartupDir   | the programs started at logon (XDG autostart)      |
// | TemplatesDir | the templates folder                               |
// | FavoritesDir, NetHoodDir, RecentDir, SendToDir, StartMenuDir: no counterpart here, always empty |
//
// A folder that does not exist reads as empty, as a profile without that value does.

#include <QString>

class TWindowsInfo {
public:
    TWindowsInfo();

    const QString& DesktopDir() const { return FDesktopDir; }
    const QString& FavoritesDir() const { return FFavoritesDir; }
    const QString& FontsDir() const { return FFontsDir; }
    const QString& NetHoodDir() const { return FNetHoodDir; }
    const QString& PersonalDir() const { return FPersonalDir; }
    const QString& ProgramsDir() const { return FProgramsDir; }
    const QString& RecentDir() const { return FRecentDir; }
    const QString& SendToDir() const { return FSendToDir; }
    const QString& StartMenuDir() const { return FStartMenuDir; }
    const QString& StartupDir() const { return FStartupDir; }
    const QString& TemplatesDir() const { return FTemplatesDir; }

private:
    QString FDesktopDir, FFavoritesDir, FFontsDir, FNetHoodDir, FPersonalDir, FProgramsDir, FRecentDir, FSendToDir,
        FStartMenuDir, FStartupDir, FTemplatesDir;
};

// The process's folders, read on first use.
const TWindowsInfo& WindowsInfo();

// The name of the product line put before report titles, by the logon's system type and country code (compared
// without regard to case): "AR": "Dulan" for the system type "DULAN", else "Kolvy"; "CL": "Dulan" for "DULAN", else
// "Vandrel"; any other country: "".
QString NombreLineaProducto(const QString& aSystemType, const QString& aCountryCode);
