#pragma once
// Log.Ini: the log settings of every program of the suite on this machine, in the maker's common folder.
//
// [LogFileHelp]   help lines, never read
// [GLOBAL]        settings for all programs (read first)
// [<process>]     settings for one program (read second)
// [<process>_<ID>] settings for one program and one identifier (read third)
//
// The reader creates the file when it is missing (help section, then a default [GLOBAL]) and repairs a file that
// lacks either section (help at the top, [GLOBAL] at the end). The result is the text of the lines name=value of
// the sections that apply, [GLOBAL] first; the writer takes the first occurrence of each name.

#include <QString>
#include <QStringList>
#include <functional>

using TOnGetDefaultConfigurationEvent = std::function<QString()>;

class TLogIni {
public:
    TLogIni(const QString& aProcessName, const QString& aProcessID);

    const QString& ProcessName() const { return FProcessName; }
    const QString& ProcessID() const { return FProcessID; }
    const QString& ConfigFile() const { return FConfigFile; }

    TOnGetDefaultConfigurationEvent OnGetDefaultConfiguration;

    // The settings text for this process; "" when the file does not exist and could not be created.
    // Creation and repair errors are ignored; an existing file that cannot be read raises EIniFileException.
    QString ReadIni();

private:
    QString FProcessName;
    QString FProcessID;
    QString FConfigFile;
};

// The file: the maker's common folder + "Log.Ini", or "Log.Ini" in the current folder when that folder cannot be
// made.
QString LogIniFileName();

// "[LogFileHelp]" followed by the help lines (77 characters each).
QStringList LogIniHelpSection();
// "[GLOBAL]", "Debug_Activo=1", then the handler's lines.
QStringList LogIniDefaultGlobalSection(const QString& aDefaultConfiguration);
