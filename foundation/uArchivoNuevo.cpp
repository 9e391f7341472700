#include "foundation/uArchivoNuevo.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MotivosFalla.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <utility>
#include <vector>
#include <unistd.h>

QString RutEnNombreArchivo(const QString& Rut)
{
    QString r;
    r.reserve(Rut.size());
    for (const QChar c : Rut)
        if ((c >= u'0' && c <= u'9') || c == u'-')
            r += c;
        else if (c == u'k' || c == u'K')
            r += u'K';
    return r;
}

QString NombreConOrdinal(const QString& Nombre, int N)
{
    if (N <= 1)
        return Nombre;
    const qsizetype punto = Nombre.lastIndexOf(u'.');
    const QString sufijo = QStringLiteral("-%1").arg(N);
    return punto < 0 ? Nombre + sufijo : Nombre.left(punto) + sufijo + Nombre.mid(punto);
}

QString MotivoFallaEscritura(int CodigoError, const QString& TextoArchivo)
{
    if (CodigoError != 0)
        return MotivoErrorSistema(CodigoError);
    // Qt's text when no error number is left ("Unknown error" says nothing).
    if (!TextoArchivo.trimmed().isEmpty() && TextoArchivo.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive))
        return TextoArchivo;
    return QStringLiteral("causa desconocida");
}

QString MotivoFallaSistema(int CodigoError, const QString& TextoSistema)
{
    if (!TextoSistema.trimmed().isEmpty())
        ManagedLog().Write(ltAudit,
                           QStringLiteral("MotivoFallaSistema: error %1 (%2)").arg(CodigoError).arg(TextoSistema));
    return MotivoFallaEscritura(CodigoError);
}

QString MotivoFallaArchivo(const QFileDevice& Archivo, int CodigoError)
{
    // The file's own words go to the program's log (installed with it).
    (void)ManagedLog();
    return MotivoFallaDeArchivo(Archivo, CodigoError);
}

QString MotivoFallaPrograma(const QProcess& Programa)
{
    const QString texto = Programa.errorString();
    if (!texto.trimmed().isEmpty())
        ManagedLog().Write(ltAudit, QStringLiteral("MotivoFallaPrograma: %1: %2").arg(Programa.program(), texto));
    switch (Programa.error()) {
    case QProcess::FailedToStart:
        return QStringLiteral("no está instalado o no se puede ejecutar");
    case QProcess::Crashed:
        return QStringLiteral("terminó de forma anormal");
    case QProcess::Timedout:
        return QStringLiteral("no respondió a tiempo");
    case QProcess::ReadError:
    case QProcess::WriteError:
        return QStringLiteral("no fue posible comunicarse con él");
    default:
        return QStringLiteral("causa desconocida");
    }
}

namespace {

// This machine's name as a temporary file carries it (letters, digits and "_" only, at most 32 of them): a folder
// shared by several machines tells whose temporary file it is before asking whether its process still runs.
const QString& AnfitrionEnNombre()
{
    static const QString anfitrion = [] {
        char nombre[256] = {};
        if (::gethostname(nombre, sizeof nombre - 1) != 0)
            nombre[0] = '\0';
        QString r;
        for (const char c : QByteArray(nombre))
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
                r += QLatin1Char(c);
        r.truncate(32);
        return r.isEmpty() ? QStringLiteral("local") : r;
    }();
    return anfitrion;
}

// ".<name>.tmp-<machine>-<process>-<six letters or digits>": hidden, and no other writer's name.
const QRegularExpression& FormaTemporal()
{
    static const QRegularExpression forma(QStringLiteral("^\\..+\\.tmp-([A-Za-z0-9_]+)-(\\d+)-[A-Za-z0-9]{6}$"));
    return forma;
}

constexpr qint64 MinutosTemporalAbandonado = 15;

// A mark of a file still pending beside its private file: "<private name>.destino", holding the kind and the path.
const QString kSufijoMarca = QStringLiteral(".destino");

// A mark or a private file of another machine is taken for abandoned only after a day: a run there may hold its
// files pending for as long as it writes.
constexpr qint64 HorasPendienteDeOtraMaquina = 24;

// The folder's private place, where its writers keep their private files and the marks of pending ones: a listing
// of it reads only those, however many files the folder holds.
QString LugarPrivado(const QString& Carpeta) { return QDir(Carpeta).filePath(QString::fromLatin1(kCarpetaPrivada)); }

QString NuevoNombreTemporal(const QString& Nombre)
{
    static const char letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString azar;
    for (int k = 0; k < 6; ++k)
        azar += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras - 1))]);
    // A long name is cut: the private one stays within the system's limit of a file name.
    return QStringLiteral(".%1.tmp-%2-%3-%4").arg(Nombre.left(120), AnfitrionEnNombre()).arg(::getpid()).arg(azar);
}

EInOutError FallaEscritura(const QString& Que, const QString& Ruta, int Codigo, const QString& Texto = QString())
{
    return EInOutError(
        QStringLiteral("No se pudo escribir el %1 %2 (%3)").arg(Que, Ruta, MotivoFallaEscritura(Codigo, Texto)));
}

// The private file the bytes are written to before they take their name: removed when it goes out of scope (once
// it has its name, only the private one goes).
class TTemporalPrivado {
public:
    TTemporalPrivado() = default;
    ~TTemporalPrivado()
    {
        if (!FRuta.isEmpty())
            ::unlink(FRuta.constData());
    }
    TTemporalPrivado(const TTemporalPrivado&) = delete;
    TTemporalPrivado& operator=(const TTemporalPrivado&) = delete;

    // Writes Bytes whole to the disk under a new private name in Carpeta. A failure raises the reason for Ruta (the
    // name the bytes were meant for) and leaves nothing.
    void Escribir(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes, const QString& Que,
                  const QString& Ruta)
    {
        const QDir carpeta(LugarPrivado(Carpeta));
        if (::mkdir(QFile::encodeName(carpeta.path()).constData(), 0777) != 0 && errno != EEXIST)
            throw FallaEscritura(Que, Ruta, errno);
        int fd = -1;
        for (int intento = 0; fd < 0; ++intento) {
            FRuta = QFile::encodeName(carpeta.filePath(NuevoNombreTemporal(Nombre)));
            // The mode of any new file (the user's mask applies), as the name's file will have it.
            fd = ::open(FRuta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0) {
                const int codigo = errno;
                FRuta.clear();
                if (codigo != EEXIST || intento >= 100)
                    throw FallaEscritura(Que, Ruta, codigo);
            }
        }
        const char* p = Bytes.constData();
        qint64 falta = Bytes.size();
        int codigo = 0;
        while (falta > 0 && codigo == 0) {
            const ssize_t n = ::write(fd, p, size_t(falta));
            if (n > 0) {
                p += n;
                falta -= n;
            } else if (n < 0 && errno != EINTR) {
                codigo = errno;
            } else if (n == 0) {
                codigo = EIO;
            }
        }
        // On the disk before it takes its name: a name never leads to bytes that a crash may still take away.
        if (codigo == 0 && ::fsync(fd) != 0)
            codigo = errno;
        if (::close(fd) != 0 && codigo == 0 && errno != EINTR)
            codigo = errno;
        if (codigo != 0)
            throw FallaEscritura(Que, Ruta, codigo);
    }

    const QByteArray& Ruta() const { return FRuta; }
    // The file is the caller's from here on: its path.
    QString Soltar() { return QFile::decodeName(std::exchange(FRuta, QByteArray())); }

private:
    QByteArray FRuta;
};

// Gives the private file the name Destino, never replacing a file there: 0, or the system's error number (EEXIST:
// the name is taken).
int EnlazarSinReemplazar(const QByteArray& Temporal, const QByteArray& Destino)
{
    if (::link(Temporal.constData(), Destino.constData()) == 0)
        return 0;
    int codigo = errno;
    if (codigo != EPERM && codigo != EOPNOTSUPP && codigo != ENOSYS)
        return codigo;
    // A file system without hard links: a rename that fails when the name exists.
    if (::renameat2(AT_FDCWD, Temporal.constData(), AT_FDCWD, Destino.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    codigo = errno;
    if (codigo != EINVAL && codigo != ENOSYS)
        return codigo;
    // Nor such a rename: the name is taken by creating it, and the whole file put in its place at once (the name
    // stands empty only for that instant).
    const int fd = ::open(Destino.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(Temporal.constData(), Destino.constData()) == 0)
        return 0;
    codigo = errno;
    ::unlink(Destino.constData());
    return codigo;
}

// The ordinals of Nombre's family ("-2", "-3", ...) present in Carpeta, whatever kind of entry holds them.
QSet<int> OrdinalesTomados(const QString& Carpeta, const QString& Nombre)
{
    const qsizetype punto = Nombre.lastIndexOf(u'.');
    const QString base = (punto < 0 ? Nombre : Nombre.left(punto)) + u'-';
    const QString extension = punto < 0 ? QString() : Nombre.mid(punto);
    QSet<int> r;
    const QStringList nombres =
        QDir(Carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& n : nombres) {
        if (!n.startsWith(base) || !n.endsWith(extension) || n.size() <= base.size() + extension.size())
            continue;
        bool ok = false;
        const int ordinal = n.mid(base.size(), n.size() - base.size() - extension.size()).toInt(&ok);
        if (ok && ordinal >= 2 && QString::number(ordinal).size() == n.size() - base.size() - extension.size())
            r.insert(ordinal);
    }
    return r;
}

}  // namespace

bool TemporalAbandonado(const QString& NombreArchivo, const QDateTime& Modificado, const QDateTime& Ahora,
                        const std::function<bool(qint64)>& ProcesoVivo)
{
    const QRegularExpressionMatch m = FormaTemporal().match(NombreArchivo);
    if (!m.hasMatch())
        return false;
    if (Modificado.isValid() && Modificado.secsTo(Ahora) > MinutosTemporalAbandonado * 60)
        return true;
    // A process of this machine that no longer runs will never finish it.
    bool ok = false;
    const qint64 pid = m.captured(2).toLongLong(&ok);
    return ok && m.captured(1) == AnfitrionEnNombre() && pid != ::getpid() && ProcesoVivo && !ProcesoVivo(pid);
}

bool PendienteAbandonado(const QString& NombrePrivado, const QDateTime& Modificado, const QDateTime& Ahora,
                         const std::function<bool(qint64)>& ProcesoVivo)
{
    const QRegularExpressionMatch m = FormaTemporal().match(NombrePrivado);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qint64 pid = m.captured(2).toLongLong(&ok);
    if (!ok || (pid == ::getpid() && m.captured(1) == AnfitrionEnNombre()))
        return false;
    // This machine's process is asked; a run may hold its files pending for as long as it writes.
    if (m.captured(1) == AnfitrionEnNombre())
        return ProcesoVivo && !ProcesoVivo(pid);
    return Modificado.isValid() && Modificado.secsTo(Ahora) > HorasPendienteDeOtraMaquina * 3600;
}

namespace {

bool ProcesoVivo(qint64 pid) { return !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }

QDateTime Modificado(const QString& Ruta) { return QFileInfo(Ruta).lastModified().toUTC(); }

// The same file (one inode) under both paths.
bool MismoArchivo(const QByteArray& A, const QByteArray& B)
{
    struct stat a {};
    struct stat b {};
    return ::lstat(A.constData(), &a) == 0 && ::lstat(B.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// A mark's kind and path (empty when it cannot be read whole).
std::pair<QString, QString> LeerMarca(const QString& Marca)
{
    QFile f(Marca);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(u'\n');
    if (lineas.size() != 3 || !lineas[2].isEmpty())
        return {};
    return {lineas[0], lineas[1]};
}

// Writes a mark whole in one step (a new file that takes the mark's name): a killed process leaves the old mark or
// the new one, never a cut one. 0 or the system's error number.
int EscribirMarca(const QByteArray& Marca, const QString& Tipo, const QString& Ruta)
{
    const QByteArray nueva = Marca + ".nueva";
    const int fd = ::open(nueva.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return errno;
    const QByteArray texto = (Tipo + u'\n' + Ruta + u'\n').toUtf8();
    int codigo = 0;
    if (::write(fd, texto.constData(), size_t(texto.size())) != ssize_t(texto.size()))
        codigo = errno ? errno : EIO;
    if (::close(fd) != 0 && codigo == 0 && errno != EINTR)
        codigo = errno;
    if (codigo == 0 && ::rename(nueva.constData(), Marca.constData()) != 0)
        codigo = errno;
    if (codigo != 0)
        ::unlink(nueva.constData());
    return codigo;
}

void LimpiarUnaVez(const QString& Carpeta)
{
    // Once per folder and process, at its first write: what an interrupted run left is there from before this one.
    static QMutex cerrojo;
    static QSet<QString> limpiadas;
    const QString clave = QDir(Carpeta).absolutePath();
    {
        const QMutexLocker g(&cerrojo);
        if (limpiadas.contains(clave))
            return;
        limpiadas.insert(clave);
    }
    LimpiarTemporalesAbandonados(Carpeta);
}

// The names of the folder's private place (none when it has none).
QStringList NombresPrivados(const QString& Carpeta)
{
    return QDir(LugarPrivado(Carpeta)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
}

}  // namespace

void LimpiarTemporalesAbandonados(const QString& Carpeta)
{
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const QDir lugar(LugarPrivado(Carpeta));
    const QStringList nombres = NombresPrivados(Carpeta);
    const QSet<QString> todos(nombres.cbegin(), nombres.cend());
    for (const QString& n : nombres) {
        const QString ruta = lugar.filePath(n);
        if (n.endsWith(kSufijoMarca)) {
            // A mark whose private file is gone names nothing that can be checked: it goes with its process.
            const QString privado = n.chopped(kSufijoMarca.size());
            if (!todos.contains(privado) && PendienteAbandonado(privado, Modificado(ruta), ahora, ProcesoVivo))
                ::unlink(QFile::encodeName(ruta).constData());
        } else if (n.endsWith(QStringLiteral(".destino.nueva"))) {
            if (PendienteAbandonado(n.chopped(14), Modificado(ruta), ahora, ProcesoVivo))
                ::unlink(QFile::encodeName(ruta).constData());
        } else if (!todos.contains(n + kSufijoMarca) && TemporalAbandonado(n, Modificado(ruta), ahora, ProcesoVivo)) {
            // A marked one is a pending file's: only the run that knows what holds it decides (RetirarPendientes).
            ::unlink(QFile::encodeName(ruta).constData());
        }
    }
}

int RetirarPendientesEnLote(const QString& Carpeta, const QString& Tipo,
                            const std::function<QSet<QString>(const QStringList&)>& Guardados)
{
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const QDir lugar(LugarPrivado(Carpeta));
    struct TAbandonado {
        QString Marca;
        QString Privado;
        // The file its process wrote under the shared name (empty: a name it only tried, or none).
        QString Ruta;
    };
    std::vector<TAbandonado> abandonados;
    QStringList rutas;
    for (const QString& n : NombresPrivados(Carpeta)) {
        if (!n.endsWith(kSufijoMarca))
            continue;
        const QString marca = lugar.filePath(n);
        const QString privado = lugar.filePath(n.chopped(kSufijoMarca.size()));
        if (!PendienteAbandonado(QFileInfo(privado).fileName(), Modificado(marca), ahora, ProcesoVivo))
            continue;
        const auto [tipo, ruta] = LeerMarca(marca);
        if (tipo != Tipo && !tipo.isEmpty())
            continue;
        // Only the file its process wrote goes (the same file as its private one): a name it only tried, taken by
        // another's file, stays.
        const bool propio = !ruta.isEmpty() && MismoArchivo(QFile::encodeName(privado), QFile::encodeName(ruta));
        abandonados.push_back({marca, privado, propio ? ruta : QString()});
        if (propio)
            rutas << ruta;
    }
    // What holds them is asked once for all (a failure leaves every file and mark as it was).
    const QSet<QString> guardados = Guardados && !rutas.isEmpty() ? Guardados(rutas) : QSet<QString>();
    int retirados = 0;
    for (const TAbandonado& a : abandonados) {
        if (!a.Ruta.isEmpty() && !guardados.contains(a.Ruta) && ::unlink(QFile::encodeName(a.Ruta).constData()) == 0)
            ++retirados;
        ::unlink(QFile::encodeName(a.Privado).constData());
        ::unlink(QFile::encodeName(a.Marca).constData());
    }
    return retirados;
}

int RetirarPendientes(const QString& Carpeta, const QString& Tipo, const std::function<bool(const QString&)>& Guardado)
{
    if (!Guardado)
        return RetirarPendientesEnLote(Carpeta, Tipo, nullptr);
    return RetirarPendientesEnLote(Carpeta, Tipo, [&Guardado](const QStringList& Rutas) {
        QSet<QString> guardados;
        for (const QString& r : Rutas)
            if (Guardado(r))
                guardados.insert(r);
        return guardados;
    });
}

QString GrabarArchivoPrivado(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes, const QString& Que)
{
    LimpiarUnaVez(Carpeta);
    TTemporalPrivado temporal;
    temporal.Escribir(Carpeta, Nombre, Bytes, Que, QDir(Carpeta).filePath(Nombre));
    return temporal.Soltar();
}

void PonerArchivoPrivado(const QString& Privado, const QString& Ruta, const QString& Que)
{
    // The name leads to the old file or to the new one whole, never to a cut one.
    if (::rename(QFile::encodeName(Privado).constData(), QFile::encodeName(Ruta).constData()) != 0)
        throw FallaEscritura(Que, Ruta, errno);
}

void GrabarArchivoEntero(const QString& Ruta, const QByteArray& Bytes, const QString& Que)
{
    const QFileInfo destino(Ruta);
    const QString carpeta = destino.absolutePath();
    LimpiarUnaVez(carpeta);
    TTemporalPrivado temporal;
    temporal.Escribir(carpeta, destino.fileName(), Bytes, Que, Ruta);
    PonerArchivoPrivado(QFile::decodeName(temporal.Ruta()), Ruta, Que);
}

namespace {

// Gives the private file the first free name of Nombre's family in Carpeta ("-2", "-3", ... when Nombre is taken) and
// answers its path. Antes is told each name before it is tried.
QString TomarNombreLibre(const TTemporalPrivado& Temporal, const QString& Carpeta, const QString& Nombre,
                         const QString& Que, const std::function<void(const QString&)>& Antes)
{
    const QDir carpeta(Carpeta);
    // The names taken are looked up once, when the first is: a folder holding many of them costs one listing.
    std::optional<QSet<int>> tomados;
    for (int n = 1;; ++n) {
        if (tomados)
            while (tomados->contains(n))
                ++n;
        const QString ruta = carpeta.filePath(NombreConOrdinal(Nombre, n));
        if (Antes)
            Antes(ruta);
        const int codigo = EnlazarSinReemplazar(Temporal.Ruta(), QFile::encodeName(ruta));
        if (codigo == 0)
            return ruta;
        if (codigo != EEXIST)
            throw FallaEscritura(Que, ruta, codigo);
        // Another run's, or an earlier one's: never replaced.
        if (!tomados)
            tomados = OrdinalesTomados(Carpeta, Nombre);
    }
}

}  // namespace

QString GrabarArchivoNuevo(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes, const QString& Que)
{
    LimpiarUnaVez(Carpeta);
    // The bytes go whole to a private file first, which then takes the first free name at once: a process killed at
    // any point leaves the whole file under its name, or nothing under it (its private file, which a later run
    // removes).
    TTemporalPrivado temporal;
    temporal.Escribir(Carpeta, Nombre, Bytes, Que, QDir(Carpeta).filePath(Nombre));
    return TomarNombreLibre(temporal, Carpeta, Nombre, Que, nullptr);
}

// --- Pending files ----------------------------------------------------------------------------------------------

TArchivoPendiente::~TArchivoPendiente() { Descartar(); }

TArchivoPendiente::TArchivoPendiente(TArchivoPendiente&& Otro) noexcept
    : FRuta(std::exchange(Otro.FRuta, QString())), FPrivado(std::exchange(Otro.FPrivado, QString()))
{}

TArchivoPendiente& TArchivoPendiente::operator=(TArchivoPendiente&& Otro) noexcept
{
    if (this != &Otro) {
        Descartar();
        FRuta = std::exchange(Otro.FRuta, QString());
        FPrivado = std::exchange(Otro.FPrivado, QString());
    }
    return *this;
}

QString TArchivoPendiente::Grabar(const QString& Carpeta, const QString& Tipo, const QString& Nombre,
                                  const QByteArray& Bytes, const QString& Que)
{
    Descartar();
    LimpiarUnaVez(Carpeta);
    TTemporalPrivado temporal;
    temporal.Escribir(Carpeta, Nombre, Bytes, Que, QDir(Carpeta).filePath(Nombre));
    // The mark names each name before it is tried: a process killed at any point leaves a mark that names the file
    // it wrote, or one its private file tells apart from another's (RetirarPendientes).
    const QByteArray marca = temporal.Ruta() + kSufijoMarca.toUtf8();
    struct TSinMarca {
        const QByteArray& Marca;
        bool Quitar = true;
        ~TSinMarca()
        {
            if (Quitar)
                ::unlink(Marca.constData());
        }
    } sinMarca{marca};
    const QString ruta = TomarNombreLibre(temporal, Carpeta, Nombre, Que, [&](const QString& Candidato) {
        if (const int codigo = EscribirMarca(marca, Tipo, Candidato))
            throw FallaEscritura(Que, Candidato, codigo);
    });
    // The private file stays, the same file as the named one, until the file is kept or discarded.
    sinMarca.Quitar = false;
    FPrivado = temporal.Soltar();
    FRuta = ruta;
    return ruta;
}

void TArchivoPendiente::Conservar()
{
    if (FPrivado.isEmpty())
        return;
    const QByteArray privado = QFile::encodeName(FPrivado);
    ::unlink((privado + kSufijoMarca.toUtf8()).constData());
    ::unlink(privado.constData());
    FPrivado.clear();
}

void TArchivoPendiente::Descartar()
{
    if (FPrivado.isEmpty())
        return;
    const QByteArray privado = QFile::encodeName(FPrivado);
    const QByteArray ruta = QFile::encodeName(FRuta);
    if (MismoArchivo(privado, ruta))
        ::unlink(ruta.constData());
    ::unlink((privado + kSufijoMarca.toUtf8()).constData());
    ::unlink(privado.constData());
    FPrivado.clear();
    FRuta.clear();
}
