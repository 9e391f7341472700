#include "foundation/uCarpetaTemporal.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Rechazar(const QString& Carpeta, const QString& Motivo)
{
    throw EInOutError(QStringLiteral("No se puede usar la carpeta temporal %1: %2").arg(Carpeta, Motivo));
}

}  // namespace

QString CarpetaPrivadaEn(const QString& Base)
{
    QString base = Base;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString carpeta = base + QStringLiteral("/ovln-") + QString::number(::getuid());
    const QByteArray ruta = QFile::encodeName(carpeta);
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        Rechazar(carpeta, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0)
        Rechazar(carpeta, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        Rechazar(carpeta, QStringLiteral("no es una carpeta."));
    if (st.st_uid != ::getuid())
        Rechazar(carpeta, QStringLiteral("pertenece a otro usuario."));
    if ((st.st_mode & 0777) != 0700 && ::chmod(ruta.constData(), 0700) != 0)
        Rechazar(carpeta, QString::fromLocal8Bit(std::strerror(errno)));
    return carpeta;
}

QString CarpetaTemporalUsuario() { return CarpetaPrivadaEn(QDir::tempPath()); }

QString ArchivoTemporalUsuario(const QString& Nombre)
{
    QString nombre = Nombre;
    nombre.replace(u'/', u'_');
    return CarpetaTemporalUsuario() + u'/' + nombre;
}
