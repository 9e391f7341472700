#pragma once
// The users' signing certificates (table GVA112): one row per suite user with the certificate file as loaded, its
// password (stored as the hexadecimal text of its Windows-1252 bytes), the signer's RUT, and the validity dates and
// holder name read from the certificate. Every row is checked before it is stored: the required values in order,
// the RUT, and a certificate that opens with its password, is not expired and chains to a trusted or included
// issuer. The certificate is read and judged in memory: it never touches the disk.

#include "admin/uQxCertValidator.h"
#include "data/uControlesKolvy.h"
#include "foundation/UTiposGenerales.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The checks of a row before the certificate itself, in order: USUARIO, CUIT_ENVIO and CERTIF required, then the
// RUT valid for the legislation. The first failure's text, or empty.
QString ErrorFilaCertificado(const QString& Usuario, const QString& Rut, bool TieneCertificado,
                             TLegislacion Legislacion);

// The text of a stored file that cannot be read as a certificate with its password.
QString TextoCertificadoIlegible();

class TdmCertificados {
public:
    using TListaUsuarios = std::function<QStringList()>;

    // Database: the company connection (the environment's when null). Usuarios: the suite's user names (the
    // logon service's list when empty). The legislation of the RUT check is the environment's when there is one,
    // else Chile's.
    explicit TdmCertificados(TCB4DatabaseJW_SQL* Database = nullptr, TListaUsuarios Usuarios = {});
    ~TdmCertificados();
    TdmCertificados(const TdmCertificados&) = delete;
    TdmCertificados& operator=(const TdmCertificados&) = delete;

    TCB4TableJW& dstCertificados() { return *FCertificados; }
    TCustomMemDataJw& dstUsuarios() { return *FUsuarios; }

    // Fills dstUsuarios with the suite's user names and opens the certificate table.
    void ConsultarCertificados();
    // FECHA_DES, FECHA_HAS and PUBLICADOA of the current row from its certificate; cleared when it does not
    // validate. The row goes to edit mode when it is browsing.
    void CargarCamposCertificado();
    // The check of the current row's certificate: opened with the decoded CLAVE and judged by TQxCertValidator.
    // False with Error set when CERTIF is empty (Error empty then), unreadable or refused.
    bool CertificadoValido(TDateTime& ValidFrom, TDateTime& ValidTo, QString& CommonName, QString& Error);

    // "Cargar": the file's content into CERTIF of the current row (edit mode), then the certificate fields.
    void CargarCertificado(const QByteArray& Contenido);
    // The password as typed: stored hexadecimal, then the certificate fields.
    void SetClave(const QString& Clave);
    // The password of the current row as typed.
    QString Clave() const;

    void SetLegislacion(TLegislacion v) { FLegislacion = v; }
    // The options the certificate is judged with (TQxCertValidator's defaults when not set).
    void SetOpcionesValidacion(std::function<crypto::OpcionesValidacion()> v) { FOpciones = std::move(v); }

    // The link column's text: "Cargar" while the row has no certificate file, "Cargado" once it has one (the link
    // still loads another).
    static QString TextoCargar(bool Cargado = false)
    {
        return Cargado ? QStringLiteral("Cargado") : QStringLiteral("Cargar");
    }

private:
    void CrearCampos();
    void AntesDeGrabar(TDataSet* DataSet);
    void AsegurarEdicion();

    std::unique_ptr<TCustomMemDataJw> FUsuarios;
    std::unique_ptr<TCB4TableJW> FCertificados;
    TListaUsuarios FListaUsuarios;
    TLegislacion FLegislacion = LChile;
    std::function<crypto::OpcionesValidacion()> FOpciones;
    bool FCargandoCampos = false;
};
