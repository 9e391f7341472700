/*
 * Resolves the user's folders in one constructor and picks a product line name from two codes. The
 * paths come from QStandardPaths, except the templates folder, which is parsed out of
 * user-dirs.dirs; each one found passes through Existente, which turns a missing folder into an
 * empty string. WindowsInfo keeps a single static object, so folders created or moved later are
 * not seen until the process starts again.
 */
#include "printing/ventanas/uWindowsInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString Existente(const QString& aCarpeta)
{
    return !aCarpeta.isEmpty() && QFileInfo(aCarpeta).isDir() ? QDir::cleanPath(aCarpeta) : QString();
}

QString Ubicacion(QStandardPaths::StandardLocation aUbicacion)
{
    return Existente(QStandardPaths::writableLocation(aUbicacion));
}

// A folder of user-dirs.dirs ("XDG_TEMPLATES_DIR"), "$HOME" replaced; "" when the file does not name it.
QString CarpetaXdg(const QString& aClave)
{
    QFile f(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/user-dirs.dirs"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!f.atEnd()) {
        const QString linea = QString::fromUtf8(f.readLine()).trimmed();
        // The "=" belongs to the match, so a longer key with the same beginning is not taken; the
        // first matching line decides.
        if (!linea.startsWith(aClave + u'='))
            continue;
        QString valor = linea.mid(aClave.size() + 1).trimmed();
        if (valor.size() >= 2 && valor.startsWith(u'"') && valor.endsWith(u'"'))
            valor = valor.mid(1, valor.size() - 2);
        // With the home folder /home/u, "$HOME/Modelos" becomes /home/u/Modelos, as mid(5) skips
        // "$HOME". Other values must be absolute paths.
        if (valor.startsWith(QStringLiteral("$HOME")))
            valor = QDir::homePath() + valor.mid(5);
        else if (!valor.startsWith(u'/'))
            return QString();
        // A folder that is the home folder itself means "not set".
        return QDir::cleanPath(valor) == QDir::cleanPath(QDir::homePath()) ? QString() : valor;
    }
    return QString();
}

}  // namespace

TWindowsInfo::TWindowsInfo()
{
    FDesktopDir = Ubicacion(QStandardPaths::DesktopLocation);
    FFontsDir = Ubicacion(QStandardPaths::FontsLocation);
    FPersonalDir = Ubicacion(QStandardPaths::DocumentsLocation);
    FProgramsDir = Ubicacion(QStandardPaths::ApplicationsLocation);
    FStartupDir = Existente(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                            QStringLiteral("/autostart"));
    FTemplatesDir = Existente(CarpetaXdg(QStringLiteral("XDG_TEMPLATES_DIR")));
}

const TWindowsInfo& WindowsInfo()
{
    // Built on the first call; C++ makes this initialisation happen once even with several
    // threads.
    static const TWindowsInfo info;
    return info;
}

QString NombreLineaProducto(const QString& aSystemType, const QString& aCountryCode)
{
    const QString sistema = aSystemType.toUpper();
    const QString pais = aCountryCode.toUpper();
    const bool restaurante = sistema == QLatin1String("DULAN");
    if (pais == QLatin1String("AR"))
        return restaurante ? QStringLiteral("Dulan") : QStringLiteral("Kolvy");
    if (pais == QLatin1String("CL"))
        return restaurante ? QStringLiteral("Dulan") : QStringLiteral("Vandrel");
    return QString();
}
