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
#include <cstring>
#include <mutex>
#include <map>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <csignal>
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

// --- The lock that tells a private folder's process still runs --------------------------------------------------

// The locks of this process's private folders, by path; their descriptors stay open for the folders' life. Never
// destroyed: a folder removed while the process ends (a static's destructor) still finds it.
struct TCerrojos {
    std::mutex Mutex;
    std::map<QString, int> Descriptores;
};

TCerrojos& Cerrojos()
{
    static auto* c = new TCerrojos;
    return *c;
}

bool ProcesoVivo(qint64 Pid) { return Pid > 0 && (::kill(pid_t(Pid), 0) == 0 || errno != ESRCH); }

bool MismoArchivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens (creating it when missing) the lock file of Carpeta and takes its lock without waiting. Answers the lock's
// descriptor, or -1 with the reason in *Error: EWOULDBLOCK when another process (or another descriptor of this one)
// holds it, ENOENT when the folder or its lock file went meanwhile (a sweep removed them).
int TomarCerrojo(const QByteArray& Carpeta, int* Error)
{
    const int dir = ::open(Carpeta.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        *Error = errno;
        return -1;
    }
    const int fd = ::openat(dir, ArchivoEnUsoCarpetaPrivada, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *Error = errno;
        ::close(dir);
        return -1;
    }
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        *Error = errno == EAGAIN ? EWOULDBLOCK : errno;
        ::close(fd);
        ::close(dir);
        return -1;
    }
    // The lock is worth something only on the file still in the folder, and the folder still at its path: a sweep
    // that held it before may have removed both while this process waited for it.
    struct stat cerrojo {
    }, enLaCarpeta{}, carpeta{}, enSuRuta{};
    const bool vigente = ::fstat(fd, &cerrojo) == 0 && cerrojo.st_nlink > 0 &&
                         ::fstatat(dir, ArchivoEnUsoCarpetaPrivada, &enLaCarpeta, AT_SYMLINK_NOFOLLOW) == 0 &&
                         MismoArchivo(cerrojo, enLaCarpeta) && ::fstat(dir, &carpeta) == 0 &&
                         ::lstat(Carpeta.constData(), &enSuRuta) == 0 && MismoArchivo(carpeta, enSuRuta);
    ::close(dir);
    if (!vigente) {
        *Error = ENOENT;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes a folder whose lock this process holds: what it holds first, the lock file last and the folder only when
// nothing came back (a process that made the folder at that moment and created its lock file again keeps it).
bool QuitarConCerrojo(const QString& Carpeta)
{
    const QString cerrojo = QString::fromLatin1(ArchivoEnUsoCarpetaPrivada);
    bool ok = true;
    QDir dir(Carpeta);
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (f.fileName() == cerrojo)
            continue;
        if (f.isDir() && !f.isSymLink())
            ok = QDir(f.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = ::unlink(QFile::encodeName(f.absoluteFilePath()).constData()) == 0 && ok;
    }
    const QByteArray ruta = QFile::encodeName(Carpeta);
    ::unlink(QFile::encodeName(dir.filePath(cerrojo)).constData());
    return ::rmdir(ruta.constData()) == 0 && ok;
}

// The sweep of one kind: Forma tells the names of that kind.
int LimpiarAbandonadas(const QString& Prefijo, const QString& Base, const QRegularExpression& Forma)
{
    int borradas = 0;
    const QDir base(Base);
    for (const QFileInfo& f : base.entryInfoList({Prefijo + QStringLiteral("-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!Forma.match(f.fileName()).hasMatch() || f.isSymLink() || f.ownerId() != ::geteuid())
            continue;
        // A folder without its lock file was made by an earlier version of the program (or is being made this
        // instant): it is removed only when the process its name bears no longer runs, as that version did, so that
        // a run of it still working keeps its files.
        struct stat st {};
        const QString enUso = f.absoluteFilePath() + u'/' + QString::fromLatin1(ArchivoEnUsoCarpetaPrivada);
        if (::lstat(QFile::encodeName(enUso).constData(), &st) != 0 && errno == ENOENT) {
            const qint64 pid = Forma.match(f.fileName()).captured(1).toLongLong();
            if (pid == ::getpid() || ProcesoVivo(pid))
                continue;
        }
        // A folder whose lock another process holds (or this one) is that process's.
        int error = 0;
        const int fd = TomarCerrojo(QFile::encodeName(f.absoluteFilePath()), &error);
        if (fd < 0)
            continue;
        if (QuitarConCerrojo(f.absoluteFilePath()))
            ++borradas;
        ::close(fd);
    }
    if (borradas > 0)
        ManagedLog().Write(
            ltAudit, QStringLiteral("Carpetas privadas abandonadas borradas (%1): %2").arg(Prefijo).arg(borradas));
    return borradas;
}

QRegularExpression FormaPrivada(const QString& Prefijo)
{
    return QRegularExpression(QStringLiteral("^%1-(\\d+)-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(Prefijo)));
}

// --- The run's folder ---------------------------------------------------------------------------------------------

// The run folders this process made, by the user's folder they are in, removed when it ends normally (never by a
// forked child that exits through the parent's code: the folders are the parent's).
struct TCorridas {
    std::mutex Mutex;
    pid_t Pid = 0;
    std::map<QString, QString> Carpetas;

    ~TCorridas()
    {
        if (Pid != ::getpid())
            return;
        for (const auto& c : Carpetas)
            QuitarCarpetaPrivada(c.second);
    }
};

TCorridas& Corridas()
{
    static TCorridas c;
    return c;
}

}  // namespace

QString CarpetaCorridaEn(const QString& Base)
{
    const QString usuario = CarpetaPrivadaEn(Base);
    TCorridas& corridas = Corridas();
    const std::lock_guard<std::mutex> guarda(corridas.Mutex);
    if (corridas.Pid != ::getpid()) {
        // First use in this process (or in a forked child): the parent's folders are not this run's.
        corridas.Pid = ::getpid();
        corridas.Carpetas.clear();
    }
    const auto propia = corridas.Carpetas.find(usuario);
    if (propia != corridas.Carpetas.end()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(propia->second).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return propia->second;
        QuitarCarpetaPrivada(propia->second);
    }
    const QString carpeta = CrearCarpetaPrivadaProceso(QString::fromLatin1(CarpetasPrivadas::Corrida), usuario);
    corridas.Carpetas[usuario] = carpeta;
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
    return LimpiarAbandonadas(Prefijo, Base.isEmpty() ? QDir::tempPath() : Base, FormaPrivada(Prefijo));
}

int LimpiarCarpetasPrivadasDeCorridasTerminadas(const QString& Base)
{
    const QString base = QDir::cleanPath(Base.isEmpty() ? QDir::tempPath() : Base);
    int borradas = 0;
    for (const char* prefijo : {CarpetasPrivadas::Impresion, CarpetasPrivadas::Certificado, CarpetasPrivadas::Apertura,
                                CarpetasPrivadas::Recibo})
        borradas += LimpiarCarpetasPrivadasAbandonadas(QString::fromLatin1(prefijo), base);
    // The folders inside a folder of their own, taken only when it is a real folder of this user.
    const auto propia = [](const QString& Ruta) {
        struct stat st {};
        return ::lstat(QFile::encodeName(Ruta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_uid == ::geteuid();
    };
    const QString respuestas = base + u'/' + QString::fromLatin1(CarpetasPrivadas::CarpetaRespuestas);
    if (propia(respuestas))
        borradas += LimpiarCarpetasPrivadasAbandonadas(QString::fromLatin1(CarpetasPrivadas::Respuestas), respuestas);
    const QString usuario = base + QStringLiteral("/ovln-") + QString::number(::getuid());
    if (propia(usuario)) {
        // The run folders of the earlier form ("corrida-<process id>", no lock file) go as well.
        const QString corrida = QString::fromLatin1(CarpetasPrivadas::Corrida);
        borradas += LimpiarAbandonadas(
            corrida, usuario,
            QRegularExpression(
                QStringLiteral("^%1-(\\d+)(-[A-Za-z0-9]{6})?$").arg(QRegularExpression::escape(corrida))));
    }
    return borradas;
}

bool QuitarCarpetaPrivada(const QString& Ruta)
{
    const QString ruta = QDir::cleanPath(Ruta);
    const bool quitada = QDir(ruta).removeRecursively();
    TCerrojos& c = Cerrojos();
    const std::lock_guard<std::mutex> guarda(c.Mutex);
    const auto d = c.Descriptores.find(ruta);
    if (d != c.Descriptores.end()) {
        ::close(d->second);
        c.Descriptores.erase(d);
    }
    return quitada;
}

QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base, int* Error)
{
    *Error = 0;
    const QString base = QDir::cleanPath(Base.isEmpty() ? QDir::tempPath() : Base);
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        *Error = ENOENT;
        return QString();
    }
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
    // mkdtemp makes the folder with mode 0700; its lock is taken before anything is written in it. A sweep that
    // found the folder in between and took the lock first removes it: another name is made then.
    for (int intento = 0; intento < 100; ++intento) {
        QByteArray plantilla = QFile::encodeName(base + u'/' + Prefijo +
                                                 QStringLiteral("-%1-XXXXXX").arg(static_cast<qint64>(::getpid())));
        if (!::mkdtemp(plantilla.data())) {
            *Error = errno;
            return QString();
        }
        int error = 0;
        const int fd = TomarCerrojo(plantilla, &error);
        if (fd < 0) {
            if (error == EWOULDBLOCK || error == ENOENT)
                continue;
            const QString carpeta = QFile::decodeName(plantilla);
            QDir(carpeta).removeRecursively();
            *Error = error;
            return QString();
        }
        const QString carpeta = QFile::decodeName(plantilla);
        TCerrojos& c = Cerrojos();
        const std::lock_guard<std::mutex> guarda(c.Mutex);
        const auto anterior = c.Descriptores.find(carpeta);
        if (anterior != c.Descriptores.end())
            ::close(anterior->second);  // a folder of this path removed by other means: its lock is no longer worth
        c.Descriptores[carpeta] = fd;
        return carpeta;
    }
    *Error = EAGAIN;
    return QString();
}

QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base)
{
    int error = 0;
    const QString carpeta = CrearCarpetaPrivadaProceso(Prefijo, Base, &error);
    if (carpeta.isEmpty())
        Rechazar(Base.isEmpty() ? QDir::tempPath() : Base, error);
    return carpeta;
}

TCarpetaPrivada::TCarpetaPrivada(const QString& Prefijo, const QString& Base)
    : FRuta(CrearCarpetaPrivadaProceso(Prefijo, Base, &FError))
{}

TCarpetaPrivada::~TCarpetaPrivada() { Quitar(); }

bool TCarpetaPrivada::Quitar()
{
    if (FRuta.isEmpty())
        return true;
    const bool quitada = QuitarCarpetaPrivada(FRuta);
    FRuta.clear();
    return quitada;
}
