#pragma once
// The certificate the logged user signs with today: read from the suite's certificate table GVA112 and written to a
// temporary file so that the signer can open it.
//
// The file holds a private key: it is created with mode 0600 in a folder of its own (mode 0700) under the temporary
// folder, and it is removed, with its folder, when the object is freed, when a new load replaces it and when a load
// finds nothing; a load that fails while writing leaves nothing behind. Neither the password nor the file's content
// is ever logged.
//
// The table is read through IConsultaCertificados: the database reading over the query dataset implements it with
// the dataset layer; the statements it runs are built here.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

OVLN_DECLARE_EXCEPTION(ECertificadoActivo, Exception)

// One row of GVA112 as the statements select it.
struct TFilaCertificado {
    QString cuit_envio;  // RUT that sends with the certificate
    QString clave;       // the password as hexadecimal text of its Windows-1252 bytes
    QByteArray certif;   // the certificate file (PFX or CER)
    TDateTime fecha_des = 0;
    TDateTime fecha_has = 0;
};

// Runs a statement on the certificate table and answers its first row, or nothing when it returns none. Database
// errors pass through as exceptions.
class IConsultaCertificados {
public:
    virtual ~IConsultaCertificados() = default;
    virtual std::optional<TFilaCertificado> PrimeraFila(const QString& Sentencia) = 0;
};

class TCustomADODataSet;

// The certificate table read through a query dataset (borrowed): each statement opened, its first row read, the
// dataset closed again.
class TConsultaCertificadosADO : public IConsultaCertificados {
public:
    explicit TConsultaCertificadosADO(TCustomADODataSet* dstConsulta) : FConsulta(dstConsulta) {}
    std::optional<TFilaCertificado> PrimeraFila(const QString& Sentencia) override;

private:
    TCustomADODataSet* FConsulta;
};

// The logged user's certificates valid on `Hoy` (yyyymmdd; both bounds inclusive, the user without regard to case).
QString SentenciaCertificadoUsuario(const QString& UsuarioNombre, const QString& Hoy);
// The logged user's certificates whatever their dates, the one valid last first.
QString SentenciaUltimoCertificadoUsuario(const QString& UsuarioNombre);
// Why the logged user has no certificate for today (Hoy): the stored one expired (and when) or is not valid yet (and
// from when), and where to load a new one; without any stored certificate of the user, the fixed text "No existe un
// certificado definido, para la fecha actual y el usuario logueado al sistema.".
QString TextoSinCertificadoVigente(const QString& UsuarioNombre, const std::optional<TFilaCertificado>& Ultimo,
                                   const QDate& Hoy);
// The first certificate valid on `Hoy`, whoever it belongs to.
QString SentenciaCertificadoSinUsuario(const QString& Hoy);

// A file written with mode 0600 in a new private folder; removed (file and folder) by Borrar, by the next Escribir
// and by the destructor, and also when the process is ended by SIGTERM, SIGINT or SIGHUP. A folder left by a
// process that was killed outright is removed by the next process that writes one.
class TArchivoPrivado {
public:
    TArchivoPrivado() = default;
    ~TArchivoPrivado();
    TArchivoPrivado(const TArchivoPrivado&) = delete;
    TArchivoPrivado& operator=(const TArchivoPrivado&) = delete;

    // Writes `Contenido` to a new file named `Nombre` and answers its path. ECertificadoActivo when it cannot be
    // written (nothing is left behind).
    QString Escribir(const QString& Nombre, const QByteArray& Contenido);
    void Borrar();
    const QString& Ruta() const { return FArchivo; }

private:
    QString FCarpeta;
    QString FArchivo;
    int FRegistro = -1;
};

// Removes the private certificate folders ("ovln-cert-<pid>-XXXXXX") of this user whose process no longer runs, in
// `Carpeta` (the system's temporary folder when empty); answers how many.
int LimpiarCertificadosAbandonados(const QString& Carpeta = QString());

class TCertificadoActivo;

// What a step that signs says when the stored password does not open the signing certificate: the password and the
// window where it is changed ("... del R.U.T. <Rut>" when known). A sentence without its own subject: the caller
// puts what was not done before it.
QString TextoClaveGuardadaNoAbre(const QString& Rut);
// TextoClaveGuardadaNoAbre when the certificate's file is a certificate its stored password does not open; empty
// otherwise (no certificate, a file that cannot be read: the signer says so itself).
QString FallaClaveCertificadoActivo(const TCertificadoActivo& Certificado);

class TCertificadoActivo {
public:
    // Loads at once: RefreshWithOutUser when WhitOutUser, else Refresh(ValidarCertificado). The user name is the
    // logged user's (the environment object's UsuarioNombre).
    TCertificadoActivo(IConsultaCertificados& dstConsulta, const QString& UsuarioNombre, bool ValidarCertificado,
                       bool WhitOutUser);
    ~TCertificadoActivo();
    TCertificadoActivo(const TCertificadoActivo&) = delete;
    TCertificadoActivo& operator=(const TCertificadoActivo&) = delete;

    // The temporary certificate file; empty when none was found.
    const QString& FileName() const { return FArchivo.Ruta(); }
    // The RUT that sends with this certificate, without leading zeros.
    const QString& RUT() const { return FRUT; }
    // The certificate's password.
    const QString& Clave() const { return FClave; }
    TDateTime FechaDesde() const { return FFechaDesde; }
    TDateTime FechaHasta() const { return FFechaHasta; }

    // The logged user's certificate valid today. Without one: ECertificadoActivo "No existe un certificado
    // definido, para la fecha actual y el usuario logueado al sistema." when ValidarCertificado (nothing changes),
    // else FileName, RUT and Clave are emptied (the dates keep their values).
    void Refresh(bool ValidarCertificado);
    // The first certificate valid today, whoever it belongs to; without one FileName, RUT and Clave are emptied.
    void RefreshWithOutUser();

private:
    IConsultaCertificados& FConsulta;
    QString FUsuarioNombre;
    TArchivoPrivado FArchivo;
    QString FRUT;
    QString FClave;
    TDateTime FFechaDesde = 0;
    TDateTime FFechaHasta = 0;

    void Cargar(const TFilaCertificado& Fila);
    void Vaciar();
};
