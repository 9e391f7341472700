#include "dte/signature/uCertificadoActivo.h"

#include "data/uDataSetUtils.h"
#include "platform/dataset/ADODataSet.h"

#include "dte/xml/uDTEXMLUtil.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Comillas(const QString& s)
{
    QString t = s;
    return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

QString SentenciaCertificadoUsuario(const QString& UsuarioNombre, const QString& Hoy)
{
    return QStringLiteral(" SELECT cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                          "UPPER(usuario) = UPPER(") +
           Comillas(UsuarioNombre) + QStringLiteral(") AND ") + QStringLiteral("       fecha_des <= ") + Comillas(Hoy) +
           QStringLiteral(" AND ") + QStringLiteral("       fecha_has >= ") + Comillas(Hoy);
}

QString SentenciaCertificadoSinUsuario(const QString& Hoy)
{
    return QStringLiteral(" SELECT top 1 cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                          "fecha_des <= ") +
           Comillas(Hoy) + QStringLiteral(" AND ") + QStringLiteral("       fecha_has >= ") + Comillas(Hoy);
}

// --- TArchivoPrivado ------------------------------------------------------------------------------------------------

TArchivoPrivado::~TArchivoPrivado() { Borrar(); }

void TArchivoPrivado::Borrar()
{
    if (!FArchivo.isEmpty())
        ::unlink(QFile::encodeName(FArchivo).constData());
    if (!FCarpeta.isEmpty())
        ::rmdir(QFile::encodeName(FCarpeta).constData());
    FArchivo.clear();
    FCarpeta.clear();
}

QString TArchivoPrivado::Escribir(const QString& Nombre, const QByteArray& Contenido)
{
    Borrar();
    const auto fallo = [](int error) {
        return ECertificadoActivo(QStringLiteral("No fue posible guardar el certificado en un archivo temporal (%1).")
                                      .arg(QString::fromLocal8Bit(std::strerror(error))));
    };
    // The temporary folder as the system gives it; never the file-system root when it is missing.
    const QString base = QDir::tempPath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        throw fallo(ENOENT);
    // mkdtemp creates the folder with mode 0700: only this user can list or open what is inside.
    QByteArray plantilla = QFile::encodeName(base + QStringLiteral("/ovln-cert-XXXXXX"));
    if (!::mkdtemp(plantilla.data()))
        throw fallo(errno);
    FCarpeta = QFile::decodeName(plantilla);
    FArchivo = FCarpeta + u'/' + Nombre;

    const QByteArray ruta = QFile::encodeName(FArchivo);
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        FArchivo.clear();
        Borrar();
        throw fallo(e);
    }
    qsizetype escrito = 0;
    int error = 0;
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
    f.certif = certif.IsClear() ? QByteArray() : certif.ToBytes();
    f.fecha_des = FConsulta->FieldByName(QStringLiteral("fecha_des"))->AsDateTime();
    f.fecha_has = FConsulta->FieldByName(QStringLiteral("fecha_has"))->AsDateTime();
    FConsulta->Close();
    return f;
}

// --- TCertificadoActivo ---------------------------------------------------------------------------------------------

TCertificadoActivo::TCertificadoActivo(IConsultaCertificados& dstConsulta, const QString& UsuarioNombre,
                                       bool ValidarCertificado, bool WhitOutUser)
    : FConsulta(dstConsulta), FUsuarioNombre(UsuarioNombre)
{
    if (WhitOutUser)
        RefreshWithOutUser();
    else
        Refresh(ValidarCertificado);
}

TCertificadoActivo::~TCertificadoActivo() = default;

void TCertificadoActivo::Vaciar()
{
    FArchivo.Borrar();
    FRUT.clear();
    FClave.clear();
}

void TCertificadoActivo::Cargar(const TFilaCertificado& Fila)
{
    try {
        FArchivo.Escribir(GenerarNombreArchivoGUID(QString()), Fila.certif);
    } catch (const Exception&) {
        Vaciar();
        throw;
    }
    ManagedLog().Write(ltAudit, QStringLiteral("TCertificadoActivo.Refresh  FFileName:") + FArchivo.Ruta());
    FRUT = QuitarCerosIzquierda(Fila.cuit_envio);
    FClave = HexToStr(Fila.clave);
    FFechaDesde = Fila.fecha_des;
    FFechaHasta = Fila.fecha_has;
}

void TCertificadoActivo::Refresh(bool ValidarCertificado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TCertificadoActivo.Refresh"));
    const std::optional<TFilaCertificado> fila =
        FConsulta.PrimeraFila(SentenciaCertificadoUsuario(FUsuarioNombre, FormatearFechaSQL(Date())));
    if (fila) {
        Cargar(*fila);
    } else if (ValidarCertificado) {
        throw ECertificadoActivo(QStringLiteral(
            "No existe un certificado definido, para la fecha actual y el usuario logueado al sistema."));
    } else {
        Vaciar();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TCertificadoActivo.Refresh"));
}

void TCertificadoActivo::RefreshWithOutUser()
{
    const QString sentencia = SentenciaCertificadoSinUsuario(FormatearFechaSQL(Date()));
    ManagedLog().Write(ltAudit, QStringLiteral("CONSULTA_CERTIFICADO = ") + sentencia);
    if (const std::optional<TFilaCertificado> fila = FConsulta.PrimeraFila(sentencia))
        Cargar(*fila);
    else
        Vaciar();
}
