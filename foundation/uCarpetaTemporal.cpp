#include "foundation/uCarpetaTemporal.h"

#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Rechazar(const QString& Carpeta, const QString& Motivo)
{
    throw EInOutError(QStringLiteral("No se puede usar la carpeta temporal %1: %2").arg(Carpeta, Motivo));
}

// The system's failure, said in Spanish (its own words go to the log).
[[noreturn]] void Rechazar(const QString& Carpeta, int Codigo)
{
    Rechazar(Carpeta, MotivoFallaEscritura(Codigo) + u'.');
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
        Rechazar(carpeta, errno);
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0)
        Rechazar(carpeta, errno);
    if (!S_ISDIR(st.st_mode))
        Rechazar(carpeta, QStringLiteral("no es una carpeta."));
    if (st.st_uid != ::getuid())
        Rechazar(carpeta, QStringLiteral("pertenece a otro usuario."));
    if ((st.st_mode & 0777) != 0700 && ::chmod(ruta.constData(), 0700) != 0)
        Rechazar(carpeta, errno);
    return carpeta;
}

namespace {

const QString PrefijoCorrida = QStringLiteral("corrida-");

// The run folders this process made, removed when it ends normally (never by a forked child that exits through
// the parent's code: the folders are the parent's).
struct TCorridas {
    std::mutex Mutex;
    pid_t Pid = 0;
    std::vector<QString> Carpetas;

    ~TCorridas()
    {
        if (Pid != ::getpid())
            return;
        for (const QString& c : Carpetas)
            QDir(c).removeRecursively();
    }
};

TCorridas& Corridas()
{
    static TCorridas c;
    return c;
}

bool ProcesoVivo(qint64 Pid) { return Pid > 0 && (::kill(pid_t(Pid), 0) == 0 || errno != ESRCH); }

// The run folders of processes that no longer exist (a killed run's), with whatever they hold.
void QuitarCorridasTerminadas(const QString& CarpetaUsuario)
{
    const QStringList nombres =
        QDir(CarpetaUsuario).entryList({PrefijoCorrida + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& n : nombres) {
        bool ok = false;
        const qint64 pid = n.mid(PrefijoCorrida.size()).toLongLong(&ok);
        if (ok && pid != ::getpid() && !ProcesoVivo(pid))
            QDir(CarpetaUsuario + u'/' + n).removeRecursively();
    }
}

}  // namespace

QString CarpetaCorridaEn(const QString& Base)
{
    const QString usuario = CarpetaPrivadaEn(Base);
    const QString carpeta = usuario + u'/' + PrefijoCorrida + QString::number(::getpid());
    TCorridas& corridas = Corridas();
    const std::lock_guard<std::mutex> guarda(corridas.Mutex);
    if (corridas.Pid != ::getpid()) {
        // First use in this process (or in a forked child): the parent's folders are not this run's.
        corridas.Pid = ::getpid();
        corridas.Carpetas.clear();
    }
    const QByteArray ruta = QFile::encodeName(carpeta);
    struct stat st {};
    const bool propia =
        std::find(corridas.Carpetas.begin(), corridas.Carpetas.end(), carpeta) != corridas.Carpetas.end();
    if (propia && ::lstat(ruta.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return carpeta;
    QuitarCorridasTerminadas(usuario);
    // A folder of this number not made by this process is a dead run's that had the same number.
    if (!propia && ::lstat(ruta.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            QDir(carpeta).removeRecursively();
        else
            QFile::remove(carpeta);
    }
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        Rechazar(carpeta, errno);
    if (::lstat(ruta.constData(), &st) != 0)
        Rechazar(carpeta, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        Rechazar(carpeta, QStringLiteral("no es una carpeta propia."));
    if (!propia)
        corridas.Carpetas.push_back(carpeta);
    return carpeta;
}

QString CarpetaTemporalUsuario() { return CarpetaCorridaEn(QDir::tempPath()); }

QString ArchivoTemporalUsuario(const QString& Nombre)
{
    QString nombre = Nombre;
    nombre.replace(u'/', u'_');
    return CarpetaTemporalUsuario() + u'/' + nombre;
}

int LimpiarCarpetasPrivadasAbandonadas(const QString& Prefijo, const QString& Base)
{
    int borradas = 0;
    const QDir base(Base.isEmpty() ? QDir::tempPath() : Base);
    const QRegularExpression nombre(
        QStringLiteral("^%1-(\\d+)-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(Prefijo)));
    for (const QFileInfo& f : base.entryInfoList({Prefijo + QStringLiteral("-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = nombre.match(f.fileName());
        if (!m.hasMatch() || f.isSymLink() || f.ownerId() != ::geteuid())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // A folder of a process still running is that process's.
        if (pid == ::getpid() || ProcesoVivo(pid))
            continue;
        if (QDir(f.absoluteFilePath()).removeRecursively())
            ++borradas;
    }
    if (borradas > 0)
        ManagedLog().Write(
            ltAudit, QStringLiteral("Carpetas privadas abandonadas borradas (%1): %2").arg(Prefijo).arg(borradas));
    return borradas;
}

QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base)
{
    const QString base = Base.isEmpty() ? QDir::tempPath() : Base;
    if (base.isEmpty() || !QFileInfo(base).isDir())
        Rechazar(base, ENOENT);
    {
        // What killed runs left goes first, once per process and prefix.
        static std::mutex m;
        static QSet<QString> limpias;
        static pid_t pid = 0;
        const std::lock_guard<std::mutex> guarda(m);
        if (pid != ::getpid()) {
            pid = ::getpid();
            limpias.clear();
        }
        const QString clave = base + u'\n' + Prefijo;
        if (!limpias.contains(clave)) {
            limpias.insert(clave);
            LimpiarCarpetasPrivadasAbandonadas(Prefijo, base);
        }
    }
    // mkdtemp makes the folder with mode 0700; the process id in its name tells a later process whether its owner
    // still runs.
    QByteArray plantilla =
        QFile::encodeName(base + u'/' + Prefijo + QStringLiteral("-%1-XXXXXX").arg(static_cast<qint64>(::getpid())));
    if (!::mkdtemp(plantilla.data()))
        Rechazar(base, errno);
    return QFile::decodeName(plantilla);
}
