/*
 * Turns error numbers and Qt file errors into Spanish phrases for the user, and sends the system's
 * or Qt's own wording to a replaceable log function. MotivoFallaDeArchivo settles which cause
 * applies and passes the numbered ones to MotivoErrorSistema, which looks them up in TextoPropio.
 * Both log through RegistrarDetalle, which calls whatever FijarRegistroDetalles last stored. That
 * function is the one piece of shared state and is guarded by a mutex.
 */
#include "platform/rtl/MotivosFalla.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Cerrojo guards Funcion, which one thread may replace while another is about to log.
struct TRegistro {
    std::mutex Cerrojo;
    TRegistroDetalles Funcion;
};

TRegistro& Registro()
{
    // Built at the first call, so it can be used even from the start-up code of another unit,
    // whatever the order of static initialisation.
    static TRegistro r;
    return r;
}

// The causes a user can act on, each in the words the program uses for it.
const char* TextoPropio(int Codigo)
{
    // On Linux EWOULDBLOCK has the value of EAGAIN, and ENOTSUP that of EOPNOTSUPP, so adding a
    // case for either is a duplicate and does not compile.
    switch (Codigo) {
    case ENOSPC:
        return "no queda espacio en el disco";
    case EDQUOT:
        return "se agotó la cuota de disco del usuario";
    case EFBIG:
        return "el archivo supera el tamaño máximo permitido";
    case EACCES:
    case EPERM:
        return "permiso denegado";
    case EROFS:
        return "el sistema de archivos es de solo lectura";
    case EIO:
        return "error de entrada/salida del disco";
    case ENOENT:
        return "el archivo o su carpeta no existen";
    case ENOTDIR:
        return "una parte de la ruta no es una carpeta";
    case EISDIR:
        return "es una carpeta, no un archivo";
    case EEXIST:
        return "ya existe un archivo con ese nombre";
    case ENOTEMPTY:
        return "la carpeta no está vacía";
    case ENAMETOOLONG:
        return "el nombre del archivo es demasiado largo";
    case ELOOP:
        return "la ruta tiene demasiados enlaces simbólicos";
    case EMFILE:
    case ENFILE:
        return "el sistema tiene demasiados archivos abiertos";
    case ENOMEM:
        return "no queda memoria disponible";
    case EBUSY:
    case ETXTBSY:
        return "el archivo está en uso";
    case EXDEV:
        return "el archivo no puede pasar a otro disco en un solo paso";
    case EAGAIN:
        return "el recurso no está disponible por ahora; intente de nuevo";
    case EINTR:
        return "la operación fue interrumpida";
    case EINVAL:
        return "la operación recibió un valor no válido";
    case ENOEXEC:
        return "el programa no es un ejecutable válido";
    case E2BIG:
        return "la lista de argumentos del programa es demasiado larga";
    case ECHILD:
        return "el proceso hijo ya no existe";
    case ESRCH:
        return "el proceso ya no existe";
    case EPIPE:
        return "el otro extremo cerró la comunicación";
    case ENOTSOCK:
    case EBADF:
        return "el archivo o la conexión ya estaba cerrado";
    case EADDRINUSE:
        return "la dirección o el puerto ya está en uso";
    case EADDRNOTAVAIL:
        return "la dirección no está disponible en este equipo";
    case ENETDOWN:
    case ENETUNREACH:
        return "la red no está disponible";
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return "no se puede llegar al servidor";
    case ECONNREFUSED:
        return "conexión rechazada: el servicio no está funcionando en ese servidor y puerto";
    case ECONNRESET:
    case ECONNABORTED:
        return "la conexión fue cortada por el otro extremo";
    case ETIMEDOUT:
        return "tiempo de espera agotado";
    case ENOTCONN:
        return "no hay conexión";
    case EOVERFLOW:
        return "el valor es demasiado grande";
    case ENOSYS:
    case EOPNOTSUPP:
        return "la operación no está disponible en este sistema";
    case ESTALE:
        return "el archivo de red ya no es válido; vuelva a abrir la carpeta";
    default:
        // Null is the signal for "no words of its own": MotivoErrorSistema then falls back to the
        // number, and MotivoErrorSistemaConocido answers false.
        return nullptr;
    }
}

}  // namespace

// The text is copied into a QString at once, decoded in the locale's encoding, because a later
// strerror call may overwrite its buffer.
QString TextoSistema(int Codigo) { return QString::fromLocal8Bit(std::strerror(Codigo)); }

// False for 0 as well, since TextoPropio has no case for it, although MotivoErrorSistema does give
// 0 a phrase.
bool MotivoErrorSistemaConocido(int Codigo) { return TextoPropio(Codigo) != nullptr; }

QString MotivoErrorSistema(int Codigo)
{
    // Handled ahead of the lookup, so that 0 is neither logged nor shown as a numbered error.
    if (Codigo == 0)
        return QStringLiteral("causa desconocida");
    // ENOSPC ends here with "no queda espacio en el disco" and logs nothing; a number without a
    // case, say 9999, goes on to be logged and comes back as "error del sistema número 9999".
    if (const char* propio = TextoPropio(Codigo))
        return QString::fromUtf8(propio);
    // The system's own words (in its language) go to the log; the line keeps the number to find them.
    RegistrarDetalle(QStringLiteral("Error del sistema %1 (%2)").arg(Codigo).arg(TextoSistema(Codigo)));
    return QStringLiteral("error del sistema número %1").arg(Codigo);
}

// Replaces the former function; an empty one turns the detail log off.
void FijarRegistroDetalles(TRegistroDetalles Funcion)
{
    std::lock_guard<std::mutex> cerrojo(Registro().Cerrojo);
    Registro().Funcion = std::move(Funcion);
}

void RegistrarDetalle(const QString& Detalle)
{
    if (Detalle.trimmed().isEmpty())
        return;
    // The function is copied under the lock and called after it is released. Calling it with the
    // lock held would deadlock if it logged a detail itself or installed another function, as the
    // mutex is not recursive. A call already under way may therefore still use the former function
    // after a replacement.
    TRegistroDetalles funcion;
    {
        std::lock_guard<std::mutex> cerrojo(Registro().Cerrojo);
        funcion = Registro().Funcion;
    }
    if (funcion)
        funcion(Detalle);
}

// CodigoError is a parameter, and errno is not read here, because the logging and file checks
// below may change errno; the caller has to take it right after the failing call. The causes are
// tried from the most exact to the vaguest: a folder in place of a file, the error number, then
// the kind of failure Qt reports.
QString MotivoFallaDeArchivo(const QFileDevice& Archivo, int CodigoError)
{
    const QString texto = Archivo.errorString();
    // A file that reports no failure and no error number has nothing to log (Qt's "Unknown error" says nothing).
    if (!texto.trimmed().isEmpty() && (Archivo.error() != QFileDevice::NoError || CodigoError != 0))
        RegistrarDetalle(QStringLiteral("MotivoFallaArchivo: %1: error %2, %3 (%4)")
                             .arg(Archivo.fileName())
                             .arg(CodigoError)
                             .arg(int(Archivo.error()))
                             .arg(texto));
    // Opening a folder for reading fails after the system's call succeeded: the number seen then says nothing of it.
    if (Archivo.error() == QFileDevice::OpenError && !Archivo.fileName().isEmpty() &&
        QFileInfo(Archivo.fileName()).isDir())
        return MotivoErrorSistema(EISDIR);
    // A number wins over Qt's error kind: a WriteError that comes with ENOSPC tells the user that
    // the disk is full, not just that writing failed.
    if (CodigoError != 0)
        return MotivoErrorSistema(CodigoError);
    // Reached with number 0 only. Kinds that match a system cause borrow its phrase through
    // MotivoErrorSistema, so the wording stays the same by either route.
    switch (Archivo.error()) {
    case QFileDevice::OpenError:
        // With no number, a look at the disk tells a missing file from one that exists but would
        // not open. An unnamed file skips the check and gets the general phrase.
        if (!Archivo.fileName().isEmpty() && !QFileInfo::exists(Archivo.fileName()))
            return MotivoErrorSistema(ENOENT);
        return QStringLiteral("no se pudo abrir el archivo");
    case QFileDevice::ReadError:
        return QStringLiteral("no se pudo leer el archivo");
    case QFileDevice::WriteError:
        return QStringLiteral("no se pudo escribir el archivo");
    case QFileDevice::PermissionsError:
        return MotivoErrorSistema(EACCES);
    case QFileDevice::ResourceError:
        return QStringLiteral("el sistema no tiene recursos para el archivo (espacio, memoria o archivos abiertos)");
    case QFileDevice::RemoveError:
        return QStringLiteral("no se pudo borrar el archivo");
    case QFileDevice::RenameError:
        return QStringLiteral("no se pudo cambiar el nombre del archivo");
    case QFileDevice::ResizeError:
        return QStringLiteral("no se pudo cambiar el tamaño del archivo");
    case QFileDevice::AbortError:
        return QStringLiteral("la escritura se canceló");
    // NoError ends here too, giving the same words as error number 0.
    default:
        return QStringLiteral("causa desconocida");
    }
}
