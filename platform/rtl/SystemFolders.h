#pragma once
// Where the program keeps its files on Linux: the counterparts of the Windows shell folders.
//
// | folder            | Windows meaning                    | Linux                                   | with OVLN_ROOT=R   |
// |-------------------|------------------------------------|-----------------------------------------|--------------------|
// | CommonAppData     | per-machine application data       | /var/lib/ovln/                          | R/machine/         |
// | AppData           | per-user roaming application data  | $XDG_CONFIG_HOME or ~/.config/          | R/config/          |
// | LocalAppData      | per-user local application data    | $XDG_DATA_HOME or ~/.local/share/       | R/data/            |
// | Personal          | the user's documents               | $XDG_DOCUMENTS_DIR or ~/Documents/      | R/documents/       |
// | MachineSettings   | the local machine's registry       | /etc/ovln/                              | R/etc/             |
// | UserSettings      | the current user's registry        | AppData + "ovln/"                       | R/config/ovln/     |
//
// OVLN_ROOT (when set and not empty) relocates the whole tree, so tests and the local demo never touch the real
// home or system folders. Relative XDG values are ignored, as the XDG base-directory rules say. Every answer ends
// with "/". Nothing here creates a folder.

#include <QString>
#include <functional>

enum class TSystemFolder { CommonAppData, AppData, LocalAppData, Personal, MachineSettings, UserSettings };

// Reads one environment variable ("" when unset).
using TEnvironmentLookup = std::function<QString(const QString& aName)>;

// The rule, fed with an environment and the user's home folder (used when HOME is unset).
QString SystemFolderPathFor(TSystemFolder aFolder, const TEnvironmentLookup& aEnv, const QString& aHomeFallback);

// The folder for this process's environment.
QString SystemFolderPath(TSystemFolder aFolder);

// The process environment ("" when the variable is unset).
QString EnvironmentVariable(const QString& aName);

// Adds a trailing "/" to a non-empty path that lacks one.
QString IncludeTrailingPathDelimiter(const QString& aPath);
