/*
 * Finds the signing certificate in force today, for a user or for the whole installation, and
 * keeps it as a private file on disk with its RUT, password and validity dates. A row read through
 * the query interface goes to Cargar, which writes the file before it takes the other values. The
 * file lives as long as its holder, or until the next load or emptying. A process-wide table of
 * these files lets a termination signal remove them when destructors do not run. The last function
 * tries the stored password on the file.
 */
#include "dte/signature/uCertificadoActivo.h"

#include "foundation/uCarpetaTemporal.h"

#include "data/uDataSetUtils.h"
#include "platform/dataset/ADODataSet.h"

#include "dte/xml/uDTEXMLUtil.h"

#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/rtl/DateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <csignal>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes an SQL text literal, doubling inner quotes so that they do not end it: O'Higgins becomes
// 'O''Higgins'.
QString Comillas(const QString& s)
{
    QString t = s;
    return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

// The same Hoy is compared with both dates and both comparisons include equality, so a certificate
// that starts on Hoy already matches. The user name is compared without regard to case.
QString SentenciaCertificadoUsuario(const QString& UsuarioNombre, const QString& Hoy)
{
    return QStringLiteral(" SELECT cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                          "UPPER(usuario) = UPPER(") +
           Comillas(UsuarioNombre) + QStringLiteral(") AND ") + QStringLiteral("       fecha_des <= ") + Comillas(Hoy) +
           QStringLiteral(" AND ") + QStringLiteral("       fecha_has >= ") + Comillas(Hoy);
}

// Has no date condition, so it also finds expired and future certificates. The order puts the
// latest ending first, and PrimeraFila takes just that row.
QString SentenciaUltimoCertificadoUsuario(const QString& UsuarioNombre)
{
    return QStringLiteral(" SELECT cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                          "UPPER(usuario) = UPPER(") +
           Comillas(UsuarioNombre) + QStringLiteral(")  ORDER BY fecha_has DESC, fecha_des DESC");
}

// Picks the message for a user without a certificate in force: none stored, expired, or not yet
// started. Ultimo is the row with the latest ending.
QString TextoSinCertificadoVigente(const QString& UsuarioNombre, const std::optional<TFilaCertificado>& Ultimo,
                                   const QDate& Hoy)
{
    const QString parte =
        QStringLiteral("No existe un certificado definido, para la fecha actual y el usuario logueado al sistema.");
    if (!Ultimo)
        return parte;
    const QString usuario = UsuarioNombre.trimmed();
    const QDate hasta = ToQDate(Ultimo->fecha_has);
    const QDate desde = ToQDate(Ultimo->fecha_des);
    const QString donde = QStringLiteral(" Cargue un certificado vigente en \"Admin. certificados\" (o corrija allí "
                                         "sus fechas de vigencia) y ejecute de nuevo.");
    // Strictly before today: with an ending on 10/05 the certificate counts as expired from 11/05
    // on, not on the 10th itself.
    if (hasta.isValid() && hasta < Hoy)
        return QStringLiteral("El certificado de firma del usuario %1 venció el %2: no hay un certificado vigente "
                              "para la fecha actual.")
                   .arg(usuario, hasta.toString(QStringLiteral("dd/MM/yyyy"))) +
               donde;
    if (desde.isValid() && desde > Hoy)
        return QStringLiteral("El certificado de firma del usuario %1 rige recién desde el %2: no hay un certificado "
                              "vigente para la fecha actual.")
                   .arg(usuario, desde.toString(QStringLiteral("dd/MM/yyyy"))) +
               donde;
    // Neither date explains the absence, for instance because they are not valid dates, so the
    // general text is given.
    return parte;
}

QString SentenciaCertificadoSinUsuario(const QString& Hoy)
{
    return QStringLiteral(" SELECT top 1 cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                          "fecha_des <= ") +
           Comillas(Hoy) + QStringLiteral(" AND ") + QStringLiteral("       fecha_has >= ") + Comillas(Hoy);
}

// --- TArchivoPrivado ------------------------------------------------------------------------------------------------

namespace {

// The private files alive in this process, so that a termination signal can remove them before the process ends.
// Plain arrays and atomics only: the signal handler may read them at any moment.
constexpr int kMaxPrivados = 16;
// One slot of the table. The paths are filled in while Usado is false and count only once it is
// true, so the handler does not use a half-written path.
struct Privado {
    std::atomic<bool> Usado{false};
    char Archivo[4096] = {};
    char EnUso[4096] = {};  // the folder's lock file
    char Carpeta[4096] = {};
};
Privado gPrivados[kMaxPrivados];
// The action each signal had before ours, indexed by signal number, for the handler to hand over
// to.
struct sigaction gAnteriores[65];

// Runs inside a signal, so it keeps to calls allowed there: no locks, no allocation, no Qt. Both
// files go before the folder, since rmdir removes only an empty one.
void BorrarPrivadosAlTerminar(int senal)
{
    for (Privado& p : gPrivados) {
        if (p.Usado.load()) {
            ::unlink(p.Archivo);
            ::unlink(p.EnUso);
            ::rmdir(p.Carpeta);
        }
    }
    // Then the signal does what it did before: the previous handler, or the default ending.
    const struct sigaction& anterior = gAnteriores[senal];
    // The default and ignore values are not functions that can be called. For the default, the
    // disposition is restored and the signal raised again; being blocked while its own handler
    // runs, it takes effect when this one returns.
    if (anterior.sa_handler != SIG_DFL && anterior.sa_handler != SIG_IGN && !(anterior.sa_flags & SA_SIGINFO)) {
        anterior.sa_handler(senal);
        return;
    }
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}

void InstalarManejadores()
{
    // Must happen once: a second installation would store this handler as its own predecessor, and
    // it would then call itself without end.
    static std::once_flag una;
    std::call_once(una, [] {
        for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction sa {};
            sa.sa_handler = &BorrarPrivadosAlTerminar;
            sigemptyset(&sa.sa_mask);
            ::sigaction(senal, &sa, &gAnteriores[senal]);
            // A signal the process ignored stays ignored.
            if (gAnteriores[senal].sa_handler == SIG_IGN)
                ::sigaction(senal, &gAnteriores[senal], nullptr);
        }
    });
}

// Takes a free slot and answers its index, or -1 when a path is too long or all slots are taken.
// With -1 the file is still written and Borrar still removes it; only the termination handler does
// not know it. The mutex orders the threads that register; the handler does not take it.
int Registrar(const QByteArray& archivo, const QByteArray& carpeta)
{
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    const QByteArray enUso = carpeta + '/' + ArchivoEnUsoCarpetaPrivada;
    // A path of 4095 bytes still fits with its closing zero. The folder needs no check, being
    // shorter than the lock file's path built from it.
    if (archivo.size() >= 4096 || enUso.size() >= 4096)
        return -1;
    for (int i = 0; i < kMaxPrivados; ++i) {
        if (gPrivados[i].Usado.load())
            continue;
        std::memcpy(gPrivados[i].Archivo, archivo.constData(), size_t(archivo.size()) + 1);
        std::memcpy(gPrivados[i].EnUso, enUso.constData(), size_t(enUso.size()) + 1);
        std::memcpy(gPrivados[i].Carpeta, carpeta.constData(), size_t(carpeta.size()) + 1);
        // Set last, once the three paths are complete, because this is what makes the slot visible
        // to the handler.
        gPrivados[i].Usado.store(true);
        return i;
    }
    return -1;
}

}  // namespace

int LimpiarCertificadosAbandonados(const QString& Carpeta)
{
    return LimpiarCarpetasPrivadasAbandonadas(QString::fromLatin1(CarpetasPrivadas::Certificado), Carpeta);
}

TArchivoPrivado::~TArchivoPrivado() { Borrar(); }

// Can be called at any point and repeatedly: the slot, the file and the folder are each released
// only when held, and the fields end empty. Escribir relies on this to undo a half-finished start.
void TArchivoPrivado::Borrar()
{
    if (FRegistro >= 0) {
        gPrivados[FRegistro].Usado.store(false);
        FRegistro = -1;
    }
    if (!FArchivo.isEmpty())
        ::unlink(QFile::encodeName(FArchivo).constData());
    if (!FCarpeta.isEmpty())
        QuitarCarpetaPrivada(FCarpeta);
    FArchivo.clear();
    FCarpeta.clear();
}

// Holds one file at a time: an earlier one is removed first, even if the new one then fails.
// Answers the full path, or raises ECertificadoActivo with nothing left held.
QString TArchivoPrivado::Escribir(const QString& Nombre, const QByteArray& Contenido)
{
    Borrar();
    // Builds the exception without raising it, so that each caller can clean up first and raise
    // afterwards with the error number it saved.
    const auto fallo = [](int error) {
        return ECertificadoActivo(QStringLiteral("No fue posible guardar el certificado en un archivo temporal (%1).")
                                      .arg(MotivoFallaEscritura(error)));
    };
    // The temporary folder as the system gives it; never the file-system root when it is missing.
    const QString base = QDir::tempPath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        throw fallo(ENOENT);
    InstalarManejadores();
    // A folder of this process, mode 0700: only this user can list or open what is inside. The folders a killed
    // process left go first, once per process.
    int errorCarpeta = 0;
    FCarpeta = CrearCarpetaPrivadaProceso(QString::fromLatin1(CarpetasPrivadas::Certificado), base, &errorCarpeta);
    if (FCarpeta.isEmpty())
        throw fallo(errorCarpeta);
    const QByteArray plantilla = QFile::encodeName(FCarpeta);
    FArchivo = FCarpeta + u'/' + Nombre;
    // Known to the termination handler before the secret is on disk.
    FRegistro = Registrar(QFile::encodeName(FArchivo), plantilla);

    const QByteArray ruta = QFile::encodeName(FArchivo);
    // O_EXCL and O_NOFOLLOW make the opening fail if the name already exists, even as a link; 0600
    // leaves the file to its owner, and O_CLOEXEC keeps the descriptor from programs this process
    // starts.
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, since the system calls made by Borrar may change errno.
        const int e = errno;
        // The file was not created here, so its name is forgotten before Borrar, which then
        // releases only the slot and the folder.
        FArchivo.clear();
        Borrar();
        throw fallo(e);
    }
    qsizetype escrito = 0;
    int error = 0;
    // One write may take only part: if 1000 of 3000 bytes go in, the next starts at 1000. An
    // interruption by a signal is retried, not counted as a failure.
    while (escrito < Contenido.size()) {
        const ssize_t n = ::write(fd, Contenido.constData() + escrito, size_t(Contenido.size() - escrito));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        escrito += n;
    }
    // Closing can report a write failure that came late; an earlier error is kept as the cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        Borrar();
        throw fallo(error);
    }
    return FArchivo;
}

// --- TConsultaCertificadosADO ---------------------------------------------------------------------------------------

std::optional<TFilaCertificado> TConsultaCertificadosADO::PrimeraFila(const QString& Sentencia)
{
    if (!AbrirConsulta(FConsulta, Sentencia, false))
        return std::nullopt;
    TFilaCertificado f;
    f.cuit_envio = FConsulta->FieldByName(QStringLiteral("cuit_envio"))->AsString();
    f.clave = FConsulta->FieldByName(QStringLiteral("clave"))->AsString();
    const Variant certif = FConsulta->FieldByName(QStringLiteral("certif"))->Value();
    // A null column becomes empty bytes, so the conversion is not tried on it.
    f.certif = certif.IsClear() ? QByteArray() : certif.ToBytes();
    f.fecha_des = FConsulta->FieldByName(QStringLiteral("fecha_des"))->AsDateTime();
    f.fecha_has = FConsulta->FieldByName(QStringLiteral("fecha_has"))->AsDateTime();
    // The values were copied into f, so the row outlives the query and the next sentence can use
    // it again.
    FConsulta->Close();
    return f;
}

// --- TCertificadoActivo ---------------------------------------------------------------------------------------------

TCertificadoActivo::TCertificadoActivo(IConsultaCertificados& dstConsulta, const QString& UsuarioNombre,
                                       bool ValidarCertificado, bool WhitOutUser)
    : FConsulta(dstConsulta), FUsuarioNombre(UsuarioNombre)
{
    // Without a user ValidarCertificado plays no part: finding no certificate leaves the object
    // empty instead of raising.
    if (WhitOutUser)
        RefreshWithOutUser();
    else
        Refresh(ValidarCertificado);
}

TCertificadoActivo::~TCertificadoActivo() = default;

// Leaves the object without a certificate, which FallaClaveCertificadoActivo recognises by the
// empty file name. The validity dates are not touched.
void TCertificadoActivo::Vaciar()
{
    FArchivo.Borrar();
    FRUT.clear();
    FClave.clear();
}

void TCertificadoActivo::Cargar(const TFilaCertificado& Fila)
{
    // The file comes first because it is the step that can fail: the former RUT and password must
    // not remain beside a missing file, so everything is emptied before the exception goes on.
    try {
        FArchivo.Escribir(GenerarNombreArchivoGUID(QString()), Fila.certif);
    } catch (const Exception&) {
        Vaciar();
        throw;
    }
    ManagedLog().Write(ltAudit, QStringLiteral("TCertificadoActivo.Refresh  FFileName:") + FArchivo.Ruta());
    FRUT = QuitarCerosIzquierda(Fila.cuit_envio);
    // The password is stored as hexadecimal text and kept here decoded, ready to open the
    // certificate.
    FClave = HexToStr(Fila.clave);
    FFechaDesde = Fila.fecha_des;
    FFechaHasta = Fila.fecha_has;
}

// Searches again with today's date. When no row is in force, ValidarCertificado decides: true
// raises and leaves what was loaded before as it was, false empties the object.
void TCertificadoActivo::Refresh(bool ValidarCertificado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TCertificadoActivo.Refresh"));
    const std::optional<TFilaCertificado> fila =
        FConsulta.PrimeraFila(SentenciaCertificadoUsuario(FUsuarioNombre, FormatearFechaSQL(Date())));
    if (fila) {
        Cargar(*fila);
    } else if (ValidarCertificado) {
        // The user's stored certificate that is no longer (or not yet) valid is named with its date.
        const std::optional<TFilaCertificado> ultimo =
            FConsulta.PrimeraFila(SentenciaUltimoCertificadoUsuario(FUsuarioNombre));
        throw ECertificadoActivo(TextoSinCertificadoVigente(FUsuarioNombre, ultimo, ToQDate(Date())));
    } else {
        Vaciar();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TCertificadoActivo.Refresh"));
}

// Takes a certificate in force whoever its user is. Finding none is not an error here: the object
// is emptied.
void TCertificadoActivo::RefreshWithOutUser()
{
    const QString sentencia = SentenciaCertificadoSinUsuario(FormatearFechaSQL(Date()));
    ManagedLog().Write(ltAudit, QStringLiteral("CONSULTA_CERTIFICADO = ") + sentencia);
    if (const std::optional<TFilaCertificado> fila = FConsulta.PrimeraFila(sentencia))
        Cargar(*fila);
    else
        Vaciar();
}

// A blank Rut drops the whole " del R.U.T. " part, so the sentence still reads well.
QString TextoClaveGuardadaNoAbre(const QString& Rut)
{
    return QStringLiteral("la clave guardada no abre el certificado de firma%1. Corrija la clave (o cargue de nuevo el "
                          "certificado con la suya) en \"Admin. certificados\" y ejecute de nuevo")
        .arg(Rut.trimmed().isEmpty() ? QString() : QStringLiteral(" del R.U.T. ") + Rut.trimmed());
}

// Answers a text only when the certificate cannot be opened with its password. An empty answer
// also covers no file, a file that cannot be read, an unknown format and other failures, so it
// does not prove the password right.
QString FallaClaveCertificadoActivo(const TCertificadoActivo& Certificado)
{
    if (Certificado.FileName().isEmpty())
        return {};
    QFile f(Certificado.FileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Only a file that is a certificate is judged: its password either opens it or not.
    if (crypto::DetectarFormatoCertificado(bytes) == crypto::FormatoCertificado::Desconocido)
        return {};
    try {
        // The credential is discarded at once; all that matters is whether building it raises.
        crypto::Credencial::DesdeBytes(bytes, Certificado.Clave());
    } catch (const crypto::ECertificadoIlegible&) {
        return TextoClaveGuardadaNoAbre(Certificado.RUT());
    } catch (const Exception&) {
        // Other failures say nothing about the password, so they are not blamed on it.
        return {};
    }
    return {};
}
