/*
 * Loads, edits and checks certificate rows through two datasets: an in-memory list of user names
 * and the database table whose lookup field picks from it. ConsultarCertificados has to run first,
 * since it fills the list and opens the table. Loading a file or typing a password writes the row
 * and then reads the certificate again, which fills or clears the dates and the holder.
 * CertificadoValido does that reading for edits and for storing alike: an edit puts up with a
 * refusal, while AntesDeGrabar turns it into an exception that stops the post.
 */
#include "admin/udmCertificados.h"

#include "dte/model/uIdentificadorTributario.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/rtl/Exceptions.h"

// Blank means empty after trimming, so a RUT of spaces is reported as missing, not as invalid. The
// RUT number is tested only when the three required values are there, so a row without a
// certificate and with a wrong RUT reports the certificate.
QString ErrorFilaCertificado(const QString& Usuario, const QString& Rut, bool TieneCertificado,
                             TLegislacion Legislacion)
{
    if (Usuario.trimmed().isEmpty())
        return QStringLiteral("Usuario es un valor requerido.");
    if (Rut.trimmed().isEmpty())
        return QStringLiteral("R.U.T. es un valor requerido.");
    if (!TieneCertificado)
        return QStringLiteral("Certificado es un valor requerido.");
    if (!ValidarIdentificadorTributario(Rut.trimmed(), int(Legislacion)))
        return QStringLiteral("El número de R.U.T. ingresado no es válido.");
    return {};
}

QString TextoCertificadoIlegible() { return QStringLiteral("No se puede leer el certificado con la clave ingresada."); }

TdmCertificados::TdmCertificados(TCB4DatabaseJW_SQL* Database, TListaUsuarios Usuarios)
    : FUsuarios(std::make_unique<TCustomMemDataJw>()), FCertificados(std::make_unique<TCB4TableJW>()),
      FListaUsuarios(std::move(Usuarios))
{
    // The default asks the logon service at each call and not once here, so every
    // ConsultarCertificados gets the current users. Without an environment it gives an empty list
    // instead of failing.
    if (!FListaUsuarios)
        FListaUsuarios = [] { return HayInicializacion() ? Inicializacion().Logueo().ListaUsuarios() : QStringList(); };
    if (HayInicializacion())
        FLegislacion = Inicializacion().Legislacion();

    FUsuarios->SetName(QStringLiteral("dstUsuarios"));
    FUsuarios->AddField<TStringField>(QStringLiteral("USUARIO"), 30);
    FUsuarios->SetSortedField(QStringLiteral("USUARIO"));

    FCertificados->SetName(QStringLiteral("dstCertificados"));
    FCertificados->SetOwner(QStringLiteral("dmCertificados"), QStringLiteral("TdmCertificados"));
    // A connection handed in wins over the environment's, which is looked up only when there is
    // none.
    if (Database)
        FCertificados->SetDatabase(Database);
    else if (HayInicializacion())
        FCertificados->SetDatabase(&Inicializacion().dbConnection());
    FCertificados->SetCursorType(ctKeyset);
    FCertificados->SetCursorLocation(clUseClient);
    FCertificados->SetTableName(QStringLiteral("GVA112"));
    FCertificados->SetIDFieldName(QStringLiteral("ID_GVA112"));
    CrearCampos();
    // The hook makes the check part of every post of this table, whether it comes from the grid or
    // from code.
    FCertificados->BeforePost = [this](TDataSet* ds) { AntesDeGrabar(ds); };
}

TdmCertificados::~TdmCertificados()
{
    // The hook captures this object, so it is taken off before the table is closed and destroyed.
    FCertificados->BeforePost = nullptr;
    if (FCertificados->Active())
        FCertificados->Close();
}

void TdmCertificados::CrearCampos()
{
    // In the grid's order: user, the "Cargar" link, password, RUT, holder, validity; the rest hidden.
    TDataSet& t = *FCertificados;
    t.AddField<TIntegerField>(QStringLiteral("ID_GVA112"))->SetVisible(false);
    auto* usuario = t.AddField<TStringField>(QStringLiteral("USUARIO"), 30);
    usuario->SetDisplayLabel(QStringLiteral("Usuario"));
    usuario->SetVisible(false);
    // The user is picked from FUsuarios and stored in the hidden USUARIO. FUsuarios is declared
    // before the table, so it is destroyed after it and the lookup never points to a dead dataset.
    auto* lista = t.AddField<TStringField>(QStringLiteral("ListUsuarios"), 30, fkLookup);
    lista->SetDisplayLabel(QStringLiteral("Usuario"));
    lista->SetKeyFields(QStringLiteral("USUARIO"));
    lista->SetLookupDataSet(FUsuarios.get());
    lista->SetLookupKeyFields(QStringLiteral("USUARIO"));
    lista->SetLookupResultField(QStringLiteral("USUARIO"));
    auto* cargar = t.AddField<TStringField>(QStringLiteral("LoadCert"), 10, fkCalculated);
    cargar->SetDisplayLabel(QStringLiteral("Certificado"));
    // The text depends only on CERTIF holding bytes; a file that does not validate still reads as
    // loaded.
    t.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("LoadCert"))
            ->SetAsString(TextoCargar(!ds->FieldByName(QStringLiteral("CERTIF"))->AsBytes().isEmpty()));
    };
    // Each password byte takes two hexadecimal digits, so 120 characters hold a password of up to
    // 60.
    auto* clave = t.AddField<TStringField>(QStringLiteral("CLAVE"), 120);
    clave->SetDisplayLabel(QStringLiteral("Clave"));
    // The grid shows the password masked and takes it as typed; the row keeps its hexadecimal form.
    clave->OnGetText = [](TField* f, QString& text, bool displayText) {
        // A password abc is stored as 616263, displayed as three asterisks and given to the editor
        // as abc.
        text = HexToStr(f->AsString());
        if (displayText)
            text = QString(text.size(), u'*');
    };
    clave->OnSetText = [this](TField*, const QString& text) { SetClave(text); };
    auto* rut = t.AddField<TStringField>(QStringLiteral("CUIT_ENVIO"), 11);
    rut->SetDisplayLabel(QStringLiteral("R.U.T."));
    auto* publicado = t.AddField<TStringField>(QStringLiteral("PUBLICADOA"), 100);
    publicado->SetDisplayLabel(QStringLiteral("Publicado a"));
    publicado->SetDisplayWidth(30);
    auto* desde = t.AddField<TDateTimeField>(QStringLiteral("FECHA_DES"));
    desde->SetDisplayLabel(QStringLiteral("Fecha desde"));
    desde->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    auto* hasta = t.AddField<TDateTimeField>(QStringLiteral("FECHA_HAS"));
    hasta->SetDisplayLabel(QStringLiteral("Fecha hasta"));
    hasta->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    auto* certif = t.AddField<TBlobField>(QStringLiteral("CERTIF"));
    certif->SetDisplayLabel(QStringLiteral("Certificado"));
    certif->SetVisible(false);
    t.AddField<TStringField>(QStringLiteral("FILLER"), 20)->SetVisible(false);
}

void TdmCertificados::ConsultarCertificados()
{
    // Both datasets are closed so that the method can be called again to refresh. The user list is
    // filled before the table opens because the table's lookup field reads it.
    if (FCertificados->Active())
        FCertificados->Close();
    if (FUsuarios->Active())
        FUsuarios->Close();
    FUsuarios->Open();
    QStringList nombres = FListaUsuarios();
    for (const QString& n : nombres) {
        FUsuarios->Append();
        // Names are cut to the field's 30 characters.
        FUsuarios->FieldByName(QStringLiteral("USUARIO"))->SetAsString(n.left(30));
        FUsuarios->Post();
    }
    FUsuarios->SetSortedField(QStringLiteral("USUARIO"));
    FUsuarios->First();
    FCertificados->LockAddFile();
    FCertificados->Open();
}

void TdmCertificados::AsegurarEdicion()
{
    // Only a browsing row is switched; one already being edited or inserted keeps its state and
    // its pending values.
    if (FCertificados->State() == dsBrowse)
        FCertificados->Edit();
}

bool TdmCertificados::CertificadoValido(TDateTime& ValidFrom, TDateTime& ValidTo, QString& CommonName, QString& Error)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmCertificados.CertificadoValido"));
    bool resultado = false;
    Error.clear();
    // File and password come from the row's fields, so callers must write them there before
    // calling.
    const QByteArray archivo = FCertificados->FieldByName(QStringLiteral("CERTIF"))->AsBytes();
    if (!archivo.isEmpty()) {
        const QString clave = HexToStr(FCertificados->FieldByName(QStringLiteral("CLAVE"))->AsString());
        try {
            const crypto::Credencial cred = crypto::Credencial::DesdeBytes(archivo, clave);
            const crypto::OpcionesValidacion opciones =
                FOpciones ? FOpciones() : TQxCertValidator::OpcionesPorDefecto();
            resultado = TQxCertValidator::ValidateCertificate(cred, clave, archivo, Error, opciones);
            if (resultado) {
                // The three results are written only on success; after a False the caller's
                // variables keep their earlier values. The certificate's instants become local
                // time: midnight UTC on 1 January is 21:00 on 31 December at UTC-3, and the grid
                // then shows 31 December.
                ValidFrom = FromQDateTime(cred.ValidoDesde().toLocalTime());
                ValidTo = FromQDateTime(cred.ValidoHasta().toLocalTime());
                CommonName = crypto::NombreComunSujeto(cred);
            }
        } catch (const crypto::ECryptoError&) {
            // A file that cannot be opened with the password becomes an ordinary refusal with its
            // text, so editing goes on.
            Error = TextoCertificadoIlegible();
        }
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmCertificados.CertificadoValido Result:") +
                                   (resultado ? QStringLiteral("True") : QStringLiteral("False")));
    return resultado;
}

void TdmCertificados::CargarCamposCertificado()
{
    TDateTime desde = 0, hasta = 0;
    QString nombre, error;
    // The reason is dropped on purpose of the flow: a file loaded before its password usually
    // fails here, and the fields simply stay clear until both match. Storing the row reports the
    // reason.
    const bool valido = CertificadoValido(desde, hasta, nombre, error);
    AsegurarEdicion();
    TDataSet& t = *FCertificados;
    if (valido) {
        t.FieldByName(QStringLiteral("FECHA_DES"))->SetAsDateTime(desde);
        t.FieldByName(QStringLiteral("FECHA_HAS"))->SetAsDateTime(hasta);
        t.FieldByName(QStringLiteral("PUBLICADOA"))->SetAsString(nombre.left(100));
    } else {
        t.FieldByName(QStringLiteral("FECHA_DES"))->Clear();
        t.FieldByName(QStringLiteral("FECHA_HAS"))->Clear();
        t.FieldByName(QStringLiteral("PUBLICADOA"))->Clear();
    }
}

void TdmCertificados::CargarCertificado(const QByteArray& Contenido)
{
    AsegurarEdicion();
    // The bytes must be in the row before the fields are recalculated, as the check reads them
    // from there.
    FCertificados->FieldByName(QStringLiteral("CERTIF"))->SetAsBytes(Contenido);
    CargarCamposCertificado();
}

void TdmCertificados::SetClave(const QString& Clave)
{
    AsegurarEdicion();
    FCertificados->FieldByName(QStringLiteral("CLAVE"))->SetAsString(StrToHex(Clave));
    CargarCamposCertificado();
}

QString TdmCertificados::Clave() const
{
    return HexToStr(FCertificados->FieldByName(QStringLiteral("CLAVE"))->AsString());
}

void TdmCertificados::AntesDeGrabar(TDataSet* DataSet)
{
    const QString error =
        ErrorFilaCertificado(DataSet->FieldByName(QStringLiteral("USUARIO"))->AsString(),
                             DataSet->FieldByName(QStringLiteral("CUIT_ENVIO"))->AsString(),
                             !DataSet->FieldByName(QStringLiteral("CERTIF"))->AsBytes().isEmpty(), FLegislacion);
    if (!error.isEmpty())
        throw Exception(error);
    TDateTime desde = 0, hasta = 0;
    QString nombre, motivo;
    // The dates and the name read here are discarded; only the verdict counts. An empty reason
    // falls back to the validator's general text, so the exception carries a message.
    if (!CertificadoValido(desde, hasta, nombre, motivo))
        throw Exception(motivo.isEmpty() ? TQxCertValidator::TextoInvalido() : motivo);
}
