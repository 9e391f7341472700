#pragma once
// The settings the program keeps in "the registry": two ini files, one per machine and one per user.
//
//   HKEY_LOCAL_MACHINE → SystemFolderPath(MachineSettings) + "registry.ini"   (/etc/ovln/registry.ini)
//   HKEY_CURRENT_USER  → SystemFolderPath(UserSettings)    + "registry.ini"   (~/.config/ovln/registry.ini)
//
// A key path is an ini section ("Software\Zelvo\Kolvy2000\llaves"): "\" separates its parts, leading, trailing and
// doubled "\" are ignored, and names of keys and values are compared without regard to letter case. A value is one
// line name=value of its key's section; the unnamed (default) value is written "@". Values are text; integers and
// Booleans are stored as decimal text (Booleans 1 / 0).
//
// Every operation reads the file again, so a change by another process is seen at the next read.

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

OVLN_DECLARE_EXCEPTION(ERegistryException, Exception)

enum TRegistryRoot { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The ini file behind a root.
QString RegistryFileName(TRegistryRoot aRoot);

// "\Software\\Zelvo\" → "Software\Zelvo".
QString NormalizeRegistryKey(const QString& aKey);

class TRegistry {
public:
    explicit TRegistry(TRegistryRoot aRoot = HKEY_CURRENT_USER);

    TRegistryRoot RootKey() const { return FRoot; }
    void SetRootKey(TRegistryRoot aRoot);
    // The open key ("" when none).
    const QString& CurrentPath() const { return FCurrentPath; }

    // A key that starts with "\" is absolute; otherwise it is taken below the open key. With aCanCreate a missing
    // key is created (false when the file cannot be written). A read-only key refuses writes.
    bool OpenKey(const QString& aKey, bool aCanCreate);
    bool OpenKeyReadOnly(const QString& aKey);
    void CloseKey();
    bool KeyExists(const QString& aKey) const;

    bool ValueExists(const QString& aName) const;
    QStringList GetValueNames() const;
    // "" when the value does not exist.
    QString ReadString(const QString& aName) const;
    // ERegistryException "Tipo de dato inválido para '<name>'" when the value does not exist or is not a number.
    int ReadInteger(const QString& aName) const;
    bool ReadBool(const QString& aName) const;

    // ERegistryException "No se pudo guardar el valor '<name>'" when no key is open, the key is read-only or the
    // file cannot be written.
    void WriteString(const QString& aName, const QString& aValue);
    void WriteInteger(const QString& aName, int aValue);
    void WriteBool(const QString& aName, bool aValue);
    bool DeleteValue(const QString& aName);

private:
    QString FileName() const;
    QString Ident(const QString& aName) const;
    QString AbsoluteKey(const QString& aKey) const;

    TRegistryRoot FRoot;
    QString FCurrentPath;
    bool FOpen = false;
    bool FReadOnly = false;
};

// Keys and values the program reads from the store (constant texts; their construction depends on nothing).
inline const QString RegKeyLlaves = QStringLiteral("\\Software\\Zelvo\\Kolvy2000\\llaves");
inline const QString RegKeyShellFolders =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
inline const QString RegKeyWinLogon = QStringLiteral("\\Software\\Microsoft\\Windows NT\\CurrentVersion\\WinLogon");
// The number of the suite's installation on this machine: HKEY_LOCAL_MACHINE, RegKeyLlaves, "NumeroInstalacion".
inline const QString RegValueInstallationNumber = QStringLiteral("NumeroInstalacion");

// The local installation number (trimmed; "" when not set or unreadable).
QString LocalInstallationNumber();
