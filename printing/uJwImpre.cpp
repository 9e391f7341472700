/*
 * Locates the printer settings file of the chosen installation and reads single values from it.
 * The path is worked out again on each call, so SetInstalacionJwImpre takes effect on the next
 * read.
 */
#include "printing/uJwImpre.h"

#include "foundation/uQxPaths.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/RegistryStore.h"

#include <QFileInfo>

#include <optional>

namespace {
std::optional<QString>& Instalacion()
{
    static std::optional<QString> value;
    return value;
}
}  // namespace

QString InstalacionJwImpre() { return Instalacion() ? *Instalacion() : LocalInstallationNumber(); }

void SetInstalacionJwImpre(const QString& aInstalacion) { Instalacion() = aInstalacion; }

QString JwImpreFileName()
{
    return TQxPaths::ApplicationData_Zelvo(InstalacionJwImpre()) + QStringLiteral("Kolvy/JWIMPRE.INI");
}

bool JwImpreExiste() { return QFileInfo(JwImpreFileName()).isFile(); }

QString LeerJwImpre(const QString& Section, const QString& Key, const QString& Default)
{
    const QString file = JwImpreFileName();
    // Checked first so that a missing file raises instead of yielding Default, as an absent key
    // does.
    if (!QFileInfo(file).isFile())
        throw Exception(QStringLiteral("No existe el archivo ") + file);
    TMemIniFile ini(file);
    return ini.ReadString(Section, Key, Default);
}
