/*
 * Keeps registry-like keys and values in one ini file per root, where a section is a full key path
 * and its entries are the values. A TRegistry remembers a root, a current path and a read-only
 * mark: OpenKey sets the path, and the value methods work on it until CloseKey or SetRootKey
 * clears it. No file contents are held between calls, so each read goes to the file again.
 */
#include "platform/rtl/RegistryStore.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"

#include <QDir>
#include <QFileInfo>

QString RegistryFileName(TRegistryRoot aRoot)
{
    // A root other than HKEY_LOCAL_MACHINE uses the user's folder. The file name is appended
    // directly, so the folder path must already end in a separator.
    const QString folder =
        SystemFolderPath(aRoot == HKEY_LOCAL_MACHINE ? TSystemFolder::MachineSettings : TSystemFolder::UserSettings);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("registry.ini");
}

QString NormalizeRegistryKey(const QString& aKey)
{
    QStringList parts;
    for (const QString& p : aKey.split(u'\\'))
        if (!Trim(p).isEmpty())
            parts.append(Trim(p));
    return parts.join(u'\\');
}

TRegistry::TRegistry(TRegistryRoot aRoot) : FRoot(aRoot) {}

void TRegistry::SetRootKey(TRegistryRoot aRoot)
{
    // The open path belongs to the former root's file, so it must not outlive the change.
    CloseKey();
    FRoot = aRoot;
}

QString TRegistry::FileName() const { return RegistryFileName(FRoot); }

// The unnamed default value of a key is stored under "@", as an ini entry needs a name.
QString TRegistry::Ident(const QString& aName) const { return aName.isEmpty() ? QStringLiteral("@") : aName; }

QString TRegistry::AbsoluteKey(const QString& aKey) const
{
    // A leading backslash means from the root; otherwise the key is relative to the open one. With
    // "A" open, "B" gives "A\B" and "\B" gives "B".
    if (aKey.startsWith(u'\\') || !FOpen)
        return NormalizeRegistryKey(aKey);
    return NormalizeRegistryKey(FCurrentPath + u'\\' + aKey);
}

bool TRegistry::KeyExists(const QString& aKey) const
{
    const QString key = AbsoluteKey(aKey);
    const QString file = FileName();
    if (key.isEmpty() || file.isEmpty())
        return false;
    TIniFile ini(file);
    // A key also exists when just a subkey has a section: "A\B" makes "A" exist. The backslash in
    // the prefix keeps "AB" from counting as a subkey of "A".
    const QString prefix = key + u'\\';
    for (const QString& s : ini.ReadSections())
        if (QString::compare(s, key, Qt::CaseInsensitive) == 0 || s.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TRegistry::OpenKey(const QString& aKey, bool aCanCreate)
{
    const QString key = AbsoluteKey(aKey);
    if (key.isEmpty())
        return false;
    // The key is already absolute, and the backslash stops KeyExists from resolving it again: with
    // "A" open, "A\B" would be looked up as "A\A\B".
    if (!KeyExists(QStringLiteral("\\") + key)) {
        if (!aCanCreate)
            return false;
        const QString file = FileName();
        if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        try {
            TIniFile(file).AddSection(key);
        } catch (const Exception&) {
            return false;
        }
    }
    // State changes only after success, so a failed open leaves the former key open.
    FCurrentPath = key;
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& aKey)
{
    if (!OpenKey(aKey, false))
        return false;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FReadOnly = false;
    FCurrentPath.clear();
}

bool TRegistry::ValueExists(const QString& aName) const
{
    if (!FOpen || FileName().isEmpty())
        return false;
    return TIniFile(FileName()).ValueExists(FCurrentPath, Ident(aName));
}

QStringList TRegistry::GetValueNames() const
{
    if (!FOpen || FileName().isEmpty())
        return {};
    return TIniFile(FileName()).ReadSection(FCurrentPath);
}

QString TRegistry::ReadString(const QString& aName) const
{
    if (!FOpen || FileName().isEmpty())
        return QString();
    TIniDocument doc;
    // Parsed here and not read through TIniFile, whose ReadString strips a surrounding pair of
    // quotes; a stored value keeps them this way.
    try {
        doc.Parse(ReadTextFileLines(FileName()));
    } catch (const Exception&) {
        return QString();
    }
    QString value;
    return doc.FindValue(FCurrentPath, Ident(aName), value) ? value : QString();
}

int TRegistry::ReadInteger(const QString& aName) const
{
    int value = 0;
    // A missing value raises just like a non-numeric one, and ReadBool inherits this, so callers
    // without a default check ValueExists first.
    if (!ValueExists(aName) || !TryStrToInt(ReadString(aName), value))
        throw ERegistryException(QStringLiteral("Tipo de dato inválido para '%1'").arg(aName));
    return value;
}

bool TRegistry::ReadBool(const QString& aName) const { return ReadInteger(aName) != 0; }

void TRegistry::WriteString(const QString& aName, const QString& aValue)
{
    const QString file = FileName();
    // The order matters: the folder is created only once the key is known to be open and writable.
    bool ok = FOpen && !FReadOnly && !file.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath());
    if (ok) {
        try {
            TIniFile(file).WriteString(FCurrentPath, Ident(aName), aValue);
        } catch (const Exception&) {
            ok = false;
        }
    }
    if (!ok)
        throw ERegistryException(QStringLiteral("No se pudo guardar el valor '%1'").arg(aName));
}

void TRegistry::WriteInteger(const QString& aName, int aValue) { WriteString(aName, IntToStr(aValue)); }

void TRegistry::WriteBool(const QString& aName, bool aValue) { WriteInteger(aName, aValue ? 1 : 0); }

bool TRegistry::DeleteValue(const QString& aName)
{
    if (!FOpen || FReadOnly || !ValueExists(aName))
        return false;
    try {
        TIniFile(FileName()).DeleteKey(FCurrentPath, Ident(aName));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

QString LocalInstallationNumber()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(RegKeyLlaves))
        return QString();
    return Trim(reg.ReadString(RegValueInstallationNumber));
}
