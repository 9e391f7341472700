/*
 * Loads, checks, saves and removes number books and the folio authorisations (CAF XML) that feed
 * them. The base class holds the common flow; the sales and purchase classes supply their
 * statements and checks. ConsultarTalonario or Insert fills the book row in dstTalonarios and its
 * authorisations in the memory dataset mdstFolios. CargarFolio and EliminarFolioTemporal work on
 * those and note the pending changes in lstFoliosInsertados and lstFoliosBorrados. GrabarTalonario
 * then writes everything in one transaction and reloads the book, which also resets the pending
 * state.
 */
#include "admin/udmAdminFolios.h"

#include "admin/uDmAdminTalonarios.h"
#include "data/UGenId_SQL.h"
#include "data/uDataSetUtils.h"
#include "data/uTransaccion.h"
#include "dte/model/uDTEFolio.h"
#include "dte/model/uDTE_EnumTypes.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"

#include <QDate>
#include <QFile>
#include <algorithm>

namespace {

// Raised by the checks on a single authorisation; EliminarFolioTemporal also puts it in place of
// whatever error its check raised.
const QString TextoFolioRelacionado = QStringLiteral(
    "No es posible realizar la operación solicitada. \r\n El folio está relacionado a documentos electrónicos.");
const QString TextoTalonarioRelacionado =
    QStringLiteral("El talonario no se puede eliminar, está relacionado a documentos electrónicos.");
// Raised when an UPDATE or DELETE touches no row, or when a pending row can no longer be found:
// the data this object loaded is no longer what is there.
const QString TextoModificadoPorOtro =
    QStringLiteral("Los datos fueron modificados por otro usuario. Actualice los datos.");

// The type as StrToTipoDTE reads it: the listed numbers stand for themselves, any other counts as an invoice.
int TipoLeido(const QString& ATipoDte) { return static_cast<int>(IntToTipoDTE(ATipoDte.trimmed().toInt())); }

db::Parameter Parametro(const Variant& v)
{
    db::Parameter p;
    // BIT columns are written as 1/0, which SQL Server's bit and the test server's smallint both take.
    p.Value = v.Type() == VarType::Boolean ? Variant(v.ToBool() ? 1 : 0) : v;
    return p;
}

// The value of a field as a parameter, typed by the field so a Null reaches the server as the column's type.
db::Parameter ParametroCampo(const TField* f)
{
    db::Parameter p = Parametro(f->AsVariant());
    switch (f->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        p.Type = db::DataType::DBTimeStamp;
        break;
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftBoolean:
        p.Type = db::DataType::Integer;
        break;
    case ftLargeint:
        p.Type = db::DataType::BigInt;
        break;
    case ftFloat:
    case ftCurrency:
        p.Type = db::DataType::Double;
        break;
    // Text and memo fields keep the parameter's default type.
    default:
        break;
    }
    return p;
}

TDateTime FechaCaf(const QString& ATexto)
{
    // The authorisation writes its date as yyyy-MM-dd. Text that does not parse raises an error
    // here, before CargarFolio has touched the book.
    const QDate d = QDate::fromString(ATexto.trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw Exception(QStringLiteral("La autorización de folios no tiene una fecha de autorización (FA) válida."));
    return EncodeDate(d.year(), d.month(), d.day());
}

}  // namespace

// --- Rules without a database -------------------------------------------------------------------------------------

TRangoFolios PrimeraParteLibre(TRangoFolios AFolio, const std::vector<TRangoFolios>& AOcupados)
{
    // AOcupados must come sorted by Desde, as the statements of SentenciaFoliosDelXML return it:
    // the first element decides whether there is room at the start. With folio 1-100 and 21-40
    // occupied, the free part is 1-20. Only the first gap is returned, even when later ones are
    // larger.
    TRangoFolios parte;
    if (AOcupados.empty())
        parte = AFolio;
    else if (AOcupados.front().Desde > AFolio.Desde)
        parte = {AFolio.Desde, AOcupados.front().Desde - 1};
    else {
        // b is the highest number covered so far. With 1-20 and 31-40 occupied in 1-100, 31 > 20 +
        // 1, so the gap is 21-30. Adjacent ranges such as 1-20 and 21-40 leave none.
        qint64 b = AOcupados.front().Hasta;
        bool hueco = false;
        for (size_t i = 1; i < AOcupados.size() && !hueco; ++i) {
            if (AOcupados[i].Desde > b + 1) {
                parte = {b + 1, AOcupados[i].Desde - 1};
                hueco = true;
            }
            // The maximum matters when one range lies inside another: after 1-50 and 10-20, b
            // stays 50. Taking the last Hasta would give 21 as free although it is in use.
            b = std::max(b, AOcupados[i].Hasta);
        }
        if (!hueco && b < AFolio.Hasta)
            parte = {b + 1, AFolio.Hasta};
    }
    // No free number leaves parte at its initial value, and the caller gets an empty TRangoFolios;
    // CargarFolio recognises it by Desde <= 0.
    return parte.Desde > 0 ? parte : TRangoFolios{};
}

// Returns the first failure found, so the order of the checks decides which message ValidarRango
// shows. The range must be well formed, lie within the authorisation AFolio, overlap no other
// range, and contain the next number AProximo. For 50-120 in an authorisation 1-100 the answer is
// HastaInvalido.
TFallaRango RevisarRango(TRangoFolios ARango, TRangoFolios AFolio, const std::vector<TRangoFolios>& AOtros,
                         qint64 AProximo)
{
    if (ARango.Desde > ARango.Hasta)
        return TFallaRango::Invalido;
    if (ARango.Hasta < AFolio.Desde || ARango.Hasta > AFolio.Hasta)
        return TFallaRango::HastaInvalido;
    if (ARango.Desde > AFolio.Hasta || ARango.Desde < AFolio.Desde)
        return TFallaRango::DesdeInvalido;
    // The new range joins the others and every pair is compared, so an overlap between two
    // existing ranges is reported too. Both ends are inclusive: 1-30 and 30-40 overlap at 30,
    // while 1-30 and 31-40 do not.
    std::vector<TRangoFolios> todos = AOtros;
    todos.push_back(ARango);
    for (size_t i = 0; i < todos.size(); ++i)
        for (size_t j = i + 1; j < todos.size(); ++j)
            if (todos[j].Desde <= todos[i].Hasta && todos[j].Hasta >= todos[i].Desde)
                return TFallaRango::ConInterseccion;
    if (AProximo < ARango.Desde || AProximo > ARango.Hasta)
        return TFallaRango::ProximoFueraDeRango;
    return TFallaRango::Ninguna;
}

// Proposes the number after the highest one: 57 gives 58. No books (0) and a maximum of 9999 or
// more both give 1. The proposal is not checked against existing books; a number already taken
// shows up in GrabarTalonario.
int TalonarioPropuesto(int AMaximo) { return AMaximo <= 0 || AMaximo >= 9999 ? 1 : AMaximo + 1; }

// Joins the type and the branch, the branch padded to two digits, then pads the whole to five:
// type 33 and branch 3 give "3303" and then "03303". A three-digit branch is not cut: 33 and 123
// give "33123".
QString SucursalTalonario(const QString& ATipoDte, int ASucursal)
{
    return (ATipoDte.trimmed() + QStringLiteral("%1").arg(ASucursal, 2, 10, QChar(u'0'))).rightJustified(5, u'0');
}

// Value of the sales book's TIPO column. For type 52 it depends on the restaurant module: "G" with
// it, empty without it.
QString TipoTalonarioVentas(const QString& ATipoDte, bool AModuloRestaurante)
{
    switch (TipoLeido(ATipoDte)) {
    case 33:
    case 34:
    case 56:
    case 61:
        return QStringLiteral("F");
    case 39:
    case 41:
        return QStringLiteral("B");
    case 52:
        return AModuloRestaurante ? QStringLiteral("G") : QString();
    default:
        return QString();
    }
}

// Value of the sales book's COMPROB column. CrearFormularios also uses it to search for the print
// format of earlier books and as the format's own type, so a change here affects both.
QString ComprobTalonarioVentas(const QString& ATipoDte, bool AModuloRestaurante)
{
    switch (TipoLeido(ATipoDte)) {
    case 33:
    case 34:
    case 39:
    case 41:
        return QStringLiteral("FAC");
    case 56:
        return QStringLiteral("DEB");
    case 61:
        return QStringLiteral("CRE");
    case 52:
        return AModuloRestaurante ? QStringLiteral("DES") : QStringLiteral("REM");
    default:
        return QString();
    }
}

// Each pair is the type and the name of a print format row. A type 52 book gets one row with the
// restaurant module and two without it, which is why CrearFormularios works on a list.
std::vector<std::pair<QString, QString>> FormulariosGuia(bool AModuloRestaurante)
{
    if (AModuloRestaurante)
        return {{QStringLiteral("DES"), QStringLiteral("GUIDE")}};
    return {{QStringLiteral("RESK"), QStringLiteral("RESK")}, {QStringLiteral("REMI"), QStringLiteral("REMI")}};
}

// Used when no earlier book supplies a format name. An empty result makes CrearFormularios create
// no row.
QString FormularioPorDefecto(const QString& ATipoDte)
{
    switch (TipoLeido(ATipoDte)) {
    case 33:
    case 34:
    case 39:
    case 41:
        return QStringLiteral("FACT1");
    case 56:
        return QStringLiteral("NOCD1");
    case 61:
        return QStringLiteral("NOCR1");
    default:
        return QString();
    }
}

// Turns the XML into a LIKE pattern that finds the same authorisation even if its line breaks or
// spaces were stored differently. Each space, CR or LF becomes %, which matches any run of
// characters, also an empty one. The text "a_b c" becomes "a\_b%c".
QString PatronXmlFolio(const QString& AXml)
{
    QString patron;
    patron.reserve(AXml.size() + 16);
    for (QChar c : AXml) {
        // Characters with a meaning in LIKE are escaped with a backslash so that they match
        // themselves. The statements that use the pattern must therefore carry ESCAPE '\'.
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            patron += u'\\';
        if (c == u'\r' || c == u'\n' || c == u' ')
            patron += u'%';
        else
            patron += c;
    }
    return patron;
}

// For these types CargarFolio leaves FECHA_VTO as it is; for the others it calculates the expiry
// from the authorisation date.
bool TipoSinVencimiento(const QString& ATipoDte)
{
    const QString t = ATipoDte.trimmed();
    return t == u"52" || t == u"39" || t == u"41";
}

// --- Head-office folio requests -------------------------------------------------------------------------------------

QString SentenciaSolicitudFolio(const QString& ATipoDte, const QString& AOrigen)
{
    // Requests are numbered downwards below zero: with -1, -2 and -3 present the next is -4. With
    // no negative number MIN is null and ISNULL gives -1. The number is worked out inside the
    // INSERT, so two simultaneous requests could read the same minimum without the lock that
    // SolicitarFoliosACentral takes first.
    return QStringLiteral("INSERT INTO SOLICITUD_FOLIO (TALONARIO, T_DOC_DTE, FECHA_SOLICITUD, ORIGEN)VALUES((SELECT "
                          "ISNULL((MIN(TALONARIO) -1), -1) FROM SOLICITUD_FOLIO WHERE TALONARIO < 0), ") +
           db::SqlQuoted(ATipoDte) + QStringLiteral(", CAST(GETDATE() AS DATE), ") + db::SqlQuoted(AOrigen) +
           QStringLiteral(") ");
}

void SolicitarFoliosACentral(db::Connection& AConexion, const QString& ATipoDte, const QString& AOrigen)
{
    try {
        TTransaccion transaccion(AConexion, QStringLiteral("SolicitarFoliosACentral"));
        // The counter row of the requests stays locked until this transaction ends: a second request waits here
        // and then sees this one's number.
        AConexion.OpenRecordset(QStringLiteral("EXEC p_ProviderId_Serializable 'SOLICITUD_FOLIO'"));
        // Must follow the lock in the same transaction, because the statement reads the current
        // minimum and derives its own number from it.
        AConexion.Execute(SentenciaSolicitudFolio(ATipoDte, AOrigen));
        transaccion.Confirmar();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("SolicitarFoliosACentral"), e);
        // The full error goes to the log; the caller gets one sentence that includes the cause's
        // message.
        throw Exception(
            QStringLiteral("No se pudo realizar la solicitud de folios a Casa central: %1").arg(e.Message()));
    }
}

// --- TdmAdminFolios -----------------------------------------------------------------------------------------------

TdmAdminFolios::TdmAdminFolios(db::Connection* AConexion) : FConexion(AConexion)
{
    // The four datasets share the connection and use client-side static cursors: the rows are held
    // by the client and can be walked back and forth, as the First and Next loops here do.
    for (TCustomADODataSet* d : {&dstTalonarios, &dstFolios, &dstConsulta, &dstTipoComp}) {
        d->SetConnection(AConexion);
        d->SetCursorLocation(clUseClient);
        d->SetCursorType(ctStatic);
        d->SetEnableBCD(false);
    }
    dstTalonarios.SetName(QStringLiteral("dstTalonarios"));
    dstFolios.SetName(QStringLiteral("dstFolios"));
    dstConsulta.SetName(QStringLiteral("dstConsulta"));
    dstTipoComp.SetName(QStringLiteral("dstTipoComp"));
    mdstFolios.SetName(QStringLiteral("mdstFolios"));
}

TdmAdminFolios::~TdmAdminFolios() = default;

// FHoy, when set, replaces the system clock. Its time part is cut off so that both ways give a
// plain date.
TDateTime TdmAdminFolios::Hoy() const { return FHoy ? DateOf(FHoy()) : Date(); }

// The constructors of the sales and purchase classes call this, not the base constructor. While
// the base is being constructed, virtual calls do not reach the derived class, so CampoIdFolio
// could not give the derived class's column name.
void TdmAdminFolios::Inicializar()
{
    CrearFoliosEnMemoria();
    AbrirConsulta(&dstTipoComp, QStringLiteral(" SELECT id_gva113, t_doc_dte, desc_dte  FROM gva113 "), false);
}

void TdmAdminFolios::CrearFoliosEnMemoria()
{
    mdstFolios.Close();
    mdstFolios.DestroyFields();
    // The id has to stay the first field: IdFolioActual reads it by position. The other data
    // fields carry the names of the table columns, because ConsultarTalonario copies values by
    // field name.
    mdstFolios.AddField<TIntegerField>(CampoIdFolio().isEmpty() ? QStringLiteral("ID_FOLIO") : CampoIdFolio());
    mdstFolios.AddField<TIntegerField>(QStringLiteral("FOLIO_DES"))->SetDisplayLabel(QStringLiteral("Primer número"));
    mdstFolios.AddField<TIntegerField>(QStringLiteral("FOLIO_HAS"))->SetDisplayLabel(QStringLiteral("Último número"));
    mdstFolios.AddField<TMemoField>(QStringLiteral("XML_FOLIO"));
    mdstFolios.AddField<TStringField>(QStringLiteral("T_DOC_DTE"), 3);
    mdstFolios.AddField<TDateTimeField>(QStringLiteral("FECHA_AUT"))
        ->SetDisplayLabel(QStringLiteral("Fecha autorización"));
    mdstFolios.AddField<TDateTimeField>(QStringLiteral("FECHA_XML"))
        ->SetDisplayLabel(QStringLiteral("Fecha importación"));
    // These two columns only hold the captions of a grid's actions. Being calculated, they are
    // skipped when rows are copied from the database.
    mdstFolios.AddField<TStringField>(QStringLiteral("VerXML"), 10, fkCalculated);
    mdstFolios.AddField<TStringField>(QStringLiteral("Eliminar"), 10, fkCalculated);
    mdstFolios.OnCalcFields = [](TDataSet* d) {
        d->FieldByName(QStringLiteral("VerXML"))->SetAsString(QStringLiteral("Consultar"));
        d->FieldByName(QStringLiteral("Eliminar"))->SetAsString(QStringLiteral("Eliminar"));
    };
    mdstFolios.Open();
}

// First column of the first row, or Null when there is no row. A column that is itself null gives
// the same result, so callers that must tell absence test IsClear.
Variant TdmAdminFolios::Escalar(const QString& ASQL)
{
    const auto rs = Conexion().OpenRecordset(ASQL);
    if (!rs->IsOpen() || rs->Eof())
        return Variant::Null();
    return rs->Fields(0).Value();
}

bool TdmAdminFolios::HayFilas(const QString& ASQL)
{
    const auto rs = Conexion().OpenRecordset(ASQL);
    return rs->IsOpen() && !rs->Eof();
}

// The statement must return the first number in column 0 and the last in column 1. The rows keep
// the statement's order, on which PrimeraParteLibre depends.
std::vector<TRangoFolios> TdmAdminFolios::Rangos(const QString& ASQL)
{
    std::vector<TRangoFolios> r;
    const auto rs = Conexion().OpenRecordset(ASQL);
    for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext())
        r.push_back({rs->Fields(0).Value().ToInt64(), rs->Fields(1).Value().ToInt64()});
    return r;
}

// A closed dataset or a column this side's table lacks gives empty text. The numeric readers built
// on it then get 0 instead of an exception.
QString TdmAdminFolios::ValorTalonario(const QString& ACampo) const
{
    const TField* f = dstTalonarios.Active() ? dstTalonarios.FindField(ACampo) : nullptr;
    return f ? f->AsString() : QString();
}

void TdmAdminFolios::EditarTalonario()
{
    // Only a browsing row is switched to edit. A row in insert state is left alone, so a new book
    // stays an insertion while its fields are filled.
    if (dstTalonarios.State() == dsBrowse)
        dstTalonarios.Edit();
}

// The sales and purchase tables have different columns, so a name the current one lacks is
// skipped. This lets the shared code assign the fields of both.
void TdmAdminFolios::AsignarSiExiste(const QString& ACampo, const Variant& AValor)
{
    TField* f = dstTalonarios.FindField(ACampo);
    if (!f)
        return;
    EditarTalonario();
    // A true or false meant for a column that is not boolean is stored as 1 or 0.
    if (AValor.Type() == VarType::Boolean && f->DataType() != ftBoolean)
        f->SetAsInteger(AValor.ToBool() ? 1 : 0);
    else
        f->SetAsVariant(AValor);
}

// The book's visible number, which documents, print formats and assignment rows refer to. It
// differs from IdTalonario, the row's key, which links the authorisations. Missing or non-numeric
// text gives 0, and GrabarTalonario refuses that.
int TdmAdminFolios::NumeroTalonario() const { return ValorTalonario(QStringLiteral("TALONARIO")).trimmed().toInt(); }

int TdmAdminFolios::IdTalonario() const { return ValorTalonario(CampoIdTalonario()).trimmed().toInt(); }

// 0 means no current row, or a row added by AgregarFolio that has no id yet: ids are given only
// when InsertarFolio writes the row.
int TdmAdminFolios::IdFolioActual() const
{
    if (!mdstFolios.Active() || mdstFolios.IsEmpty())
        return 0;
    return mdstFolios.Fields(0)->AsInteger();
}

QString TdmAdminFolios::ClaveProximo()
{
    // Read on first use and kept for the life of the object. An empty result is not remembered and
    // is asked for again next time.
    if (FClaveProximo.isEmpty())
        FClaveProximo = ClaveProximoNumero();
    return FClaveProximo;
}

// For statements that must change at least one row. Zero rows means that the row was removed or
// altered meanwhile, and the exception makes the surrounding transaction roll back.
void TdmAdminFolios::EjecutarConControl(const QString& ASQL)
{
    if (Conexion().Execute(ASQL) <= 0)
        throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

QString TdmAdminFolios::FormatearNumero(const QString& ATexto) const
{
    // Pads to eight digits: "123" gives "00000123". Longer text is not cut.
    return ATexto.trimmed().rightJustified(8, u'0');
}

// --- Loading --------------------------------------------------------------------------------------------------------

void TdmAdminFolios::ConsultarTalonario(int AIdTalonario)
{
    // Loads a book and its authorisations and drops whatever was pending from the previous one.
    // Insert uses it with -1 to get empty datasets that still have the table's columns.
    if (!mdstFolios.Active())
        CrearFoliosEnMemoria();
    dstTalonarios.Close();
    AbrirConsulta(&dstTalonarios, SentenciaTalonario(AIdTalonario), false);
    ConsultarFolios(AIdTalonario);
    mdstFolios.Close();
    mdstFolios.Open();
    if (dstFolios.Active())
        for (dstFolios.First(); !dstFolios.Eof(); dstFolios.Next()) {
            mdstFolios.Append();
            for (int i = 0; i < mdstFolios.FieldCount(); ++i) {
                TField* destino = mdstFolios.Fields(i);
                // Calculated fields take no value, and a column the table lacks leaves the memory
                // field empty.
                if (destino->FieldKind() != fkData)
                    continue;
                if (const TField* origen = dstFolios.FindField(destino->FieldName()))
                    destino->SetAsVariant(origen->AsVariant());
            }
            mdstFolios.Post();
        }
    mdstFolios.First();
    // From here on the memory rows match the database, so the pending lists start empty and the
    // book counts as an existing one.
    lstFoliosInsertados.clear();
    lstFoliosBorrados.clear();
    FInsertando = false;
    // ValidarRango compares these with the current range to see whether a saved book was changed.
    FNroDesdeGuardado = ValorTalonario(QStringLiteral("NRO_DESDE")).trimmed().toLongLong();
    FNroHastaGuardado = ValorTalonario(QStringLiteral("NRO_HASTA")).trimmed().toLongLong();
    // A branch set by the caller wins. Otherwise it is taken from the book's SUCURSAL text; text
    // that cannot be converted, or a negative result, leaves 0.
    if (Sucursal == 0) {
        const QString sucursal = ValorTalonario(QStringLiteral("SUCURSAL")).trimmed();
        try {
            Sucursal = std::max(0, TNroComprobanteHelper::PuestoCajaCL(sucursal));
        } catch (const EConvertError&) {
            Sucursal = 0;
        }
    }
}

void TdmAdminFolios::Insert()
{
    ConsultarTalonario(-1);
    dstTalonarios.Insert();
    // Has to come after ConsultarTalonario, which sets the flag to false.
    FInsertando = true;
    InicializarTalonario();
}

// Default values of a new book. The sales class calls this first and then adds its own.
void TdmAdminFolios::InicializarTalonario()
{
    AsignarSiExiste(QStringLiteral("IMP_DE"), true);
    AsignarSiExiste(QStringLiteral("UTILIZA_BONO_FISCAL"), QStringLiteral("N"));
    AsignarSiExiste(QStringLiteral("GUARDA_COPIA_PDF"), QStringLiteral("N"));
    AsignarSiExiste(QStringLiteral("TIPO_PATH_PDF"), QStringLiteral("CC"));
    AsignarSiExiste(QStringLiteral("TIPO_TALONARIO"), QStringLiteral("E"));
    AsignarSiExiste(QStringLiteral("NUMERACION_PREIMPRESA"), QStringLiteral("N"));
    AsignarSiExiste(QStringLiteral("MET_CON_DE"), QStringLiteral("D"));
    AsignarSiExiste(QStringLiteral("DOC_ELECTR"), true);
    AsignarSiExiste(QStringLiteral("RENGLONES"), 60);
    // On an empty table MAX returns a null, which is passed on as 0 and gives book number 1.
    const Variant maximo = Escalar(QStringLiteral(" SELECT MAX(talonario) talonario FROM ") + TablaTalonarios());
    AsignarSiExiste(QStringLiteral("TALONARIO"), TalonarioPropuesto(maximo.IsClear() ? 0 : maximo.ToInt()));
}

// Returns the authorisation's text. AXml, when given, is used as it is and the file is not opened.
// Otherwise a missing name, a file that does not open, one over 1 MB and an empty one all raise
// the same message.
QString TdmAdminFolios::LeerXml(const QString& AFileName, const QString& AXml)
{
    if (!AXml.isEmpty())
        return AXml;
    const QString noAbre =
        QStringLiteral("No fue posible abrir el archivo de folios seleccionado. Por favor reintente.");
    QFile archivo(AFileName);
    // An authorisation is a few kilobytes: anything far larger is not one.
    constexpr qint64 TamanoMaximo = 1024 * 1024;
    if (AFileName.isEmpty() || !archivo.open(QIODevice::ReadOnly) || archivo.size() > TamanoMaximo)
        throw Exception(noAbre);
    const QByteArray bytes = archivo.readAll();
    if (bytes.isEmpty())
        throw Exception(noAbre);
    // The authority writes its CAF files in ISO-8859-1; a file that declares UTF-8 is read as such.
    const QByteArray cabecera = bytes.left(100).toLower();
    if (cabecera.contains("encoding=\"utf-8\"") || cabecera.contains("encoding='utf-8'"))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

// Adds one authorisation to the current book, in memory only; GrabarTalonario writes it. Steps 1
// to 3 refuse a bad file before the book is touched. AFolioDesde and AFolioHasta count only with
// automatic assignment. AHabilitaEdicionRango tells the caller whether the user may change the
// proposed range.
void TdmAdminFolios::CargarFolio(const QString& AFileName, bool& AHabilitaEdicionRango, const QString& AXml,
                                 qint64 AFolioDesde, qint64 AFolioHasta, bool AEditaRangoDeFolios)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmAdminFolios.CargarFolio"));
    // 1. The text and its reading.
    const QString xml = LeerXml(AFileName, AXml);
    TDTEFolio folio;
    try {
        // A reader that returns false is turned into an exception so that both ways of failing end
        // in the same log entry and message.
        if (!folio.loadSIIXml(xml))
            throw Exception(QString());
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TdmAdminFolios.CargarFolio"), e);
        throw Exception(QStringLiteral("No fue posible abrir el archivo de folios seleccionado. Por favor reintente."));
    }
    // 2. The company's own authorisation.
    const QString rutEmpresa = Escalar(QStringLiteral("SELECT CUIT FROM GVA16")).ToString().trimmed().toUpper();
    // A company without a tax number is refused too; otherwise an authorisation with an empty one
    // would match it.
    if (folio.dato_RUT.trimmed().toUpper() != rutEmpresa || rutEmpresa.isEmpty())
        throw Exception(
            QStringLiteral("La autorización de folios no corresponde para la empresa, verifique el R.U.T."));
    // 3. The type the side takes.
    const QString tipo = folio.dato_tipoDeDocumento.trimmed();
    ValidarTipoDocumento(tipo);
    bool ok1 = false, ok2 = false;
    const TRangoFolios caf{folio.dato_rangoDeFoliosDesde.trimmed().toLongLong(&ok1),
                           folio.dato_rangoDeFoliosHasta.trimmed().toLongLong(&ok2)};
    // The conversion flags are needed because text that is not a number would otherwise be read as
    // 0.
    if (!ok1 || !ok2 || caf.Desde <= 0 || caf.Desde > caf.Hasta)
        throw Exception(QStringLiteral("La autorización de folios no tiene un rango de folios (RNG) válido."));
    const TDateTime fechaAut = FechaCaf(folio.dato_fecha);

    // 4. Range editing.
    bool yaCargado = false;
    AHabilitaEdicionRango = false;
    if (AEditaRangoDeFolios) {
        // An authorisation that other books already use always allows editing, and then the user
        // is not asked. Without an OnPreguntarSiEditaRangoTalonario handler the answer counts as
        // no.
        yaCargado = HayFilas(SentenciaFolioExistente(xml));
        AHabilitaEdicionRango = yaCargado || (OnPreguntarSiEditaRangoTalonario && OnPreguntarSiEditaRangoTalonario());
    }
    // 5. The book range.
    TRangoFolios rango = caf;
    if (AsignaFolioAutomaticamente) {
        // In centralised mode, or without range editing, the offered range is taken whole.
        // Otherwise it is cut to the configured quantity: offered 101-600 with a quantity of 200
        // gives 101-300. If fewer are left, the offered end stands.
        if (FolioModoCentralizado || !AHabilitaEdicionRango)
            rango = {AFolioDesde, AFolioHasta};
        else {
            const int cantidad = ConsultarCantidadAsignacion(tipo);
            rango = {AFolioDesde, std::min(AFolioHasta, AFolioDesde + cantidad - 1)};
        }
    }
    // 6. The authorisation's own range.
    RangoNroDesdeFolio = caf.Desde;
    RangoNroHastaFolio = caf.Hasta;
    // 7. An authorisation other books already use: its first free part, if any.
    if (yaCargado) {
        const TRangoFolios libre = PrimeraParteLibre(caf, Rangos(SentenciaFoliosDelXML(xml)));
        // Nothing is free: the range is set to 0, the caller is told through
        // OnMensajeRangoAgotado, and the method ends without adding a row or raising an exception.
        if (libre.Desde <= 0) {
            AHabilitaEdicionRango = false;
            RangoNroDesde = 0;
            RangoNroHasta = 0;
            if (OnMensajeRangoAgotado)
                OnMensajeRangoAgotado();
            ManagedLog().Write(ltDown, QStringLiteral("TdmAdminFolios.CargarFolio"));
            return;
        }
        // The free part replaces the range of step 5, also under automatic assignment.
        rango = libre;
    }
    // 8. The book's type.
    if (!mdstFolios.IsEmpty()) {
        // All the authorisations of a book must be of one type. The first one sets it and later
        // ones have to match. The book is put in edit state before the exception.
        if (ValorTalonario(QStringLiteral("T_DOC_DTE")).trimmed() != tipo) {
            EditarTalonario();
            throw Exception(
                QStringLiteral("El tipo de documento definido en el talonario difiere del definido en el XML."));
        }
    } else {
        EditarTalonario();
        // These two types also get MET_CON_DE "D", and mailing is switched off in MAIL_DE.
        if (tipo == u"39" || tipo == u"41") {
            AsignarSiExiste(QStringLiteral("MET_CON_DE"), QStringLiteral("D"));
            AsignarSiExiste(QStringLiteral("MAIL_DE"), false);
        }
        AsignarSiExiste(QStringLiteral("T_DOC_DTE"), tipo);
    }
    // 9. The authorisation row.
    AgregarFolio(rango, xml, tipo, fechaAut);
    // 10. The book's range, next number, description and expiry.
    AsignarSiExiste(QStringLiteral("NRO_DESDE"), FormatearNumero(rango.Desde));
    AsignarSiExiste(QStringLiteral("NRO_HASTA"), FormatearNumero(rango.Hasta));
    AsignarSiExiste(QStringLiteral("PROXIMO"), ProximoNumero());
    RangoNroDesde = rango.Desde;
    RangoNroHasta = rango.Hasta;
    Proximo = rango.Desde;
    // A description already typed in is kept; only an empty one takes the type's name from gva113.
    if (ValorTalonario(CampoDescripcion()).trimmed().isEmpty())
        AsignarSiExiste(CampoDescripcion(),
                        Escalar(QStringLiteral("SELECT desc_dte FROM gva113 WHERE t_doc_dte = ") + db::SqlQuoted(tipo))
                            .ToString()
                            .trimmed());
    if (!TipoSinVencimiento(tipo))
        if (TField* vto = dstTalonarios.FindField(QStringLiteral("FECHA_VTO")))
            vto->SetAsDateTime(TQxDTEGeneradorFechaVto::CalcularFechaVencimiento(fechaAut));
    ManagedLog().Write(ltDown, QStringLiteral("TdmAdminFolios.CargarFolio"));
}

void TdmAdminFolios::AgregarFolio(TRangoFolios ARango, const QString& AXml, const QString& ATipoDte,
                                  TDateTime AFechaAut)
{
    mdstFolios.Append();
    mdstFolios.FieldByName(QStringLiteral("FOLIO_DES"))->SetAsLargeInt(ARango.Desde);
    mdstFolios.FieldByName(QStringLiteral("FOLIO_HAS"))->SetAsLargeInt(ARango.Hasta);
    mdstFolios.FieldByName(QStringLiteral("XML_FOLIO"))->SetAsString(AXml);
    mdstFolios.FieldByName(QStringLiteral("T_DOC_DTE"))->SetAsString(ATipoDte);
    mdstFolios.FieldByName(QStringLiteral("FECHA_AUT"))->SetAsDateTime(AFechaAut);
    mdstFolios.FieldByName(QStringLiteral("FECHA_XML"))->SetAsDateTime(Hoy());
    mdstFolios.Post();
    // New rows are remembered by their first number, since they have no id yet. InsertarFolio and
    // EliminarFolioTemporal find them by it.
    lstFoliosInsertados << QString::number(ARango.Desde);
}

// Sets the bounds that ValidarRango needs when the authorisation comes from the database and not
// from CargarFolio. If the stored XML cannot be read, the bounds keep their previous values and
// nothing is raised.
void TdmAdminFolios::SetDesdeHastaFromFolio()
{
    if (!mdstFolios.Active() || mdstFolios.IsEmpty())
        return;
    TDTEFolio folio;
    try {
        if (!folio.loadSIIXml(mdstFolios.FieldByName(QStringLiteral("XML_FOLIO"))->AsString()))
            return;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TdmAdminFolios.SetDesdeHastaFromFolio"), e);
        return;
    }
    RangoNroDesdeFolio = folio.dato_rangoDeFoliosDesde.trimmed().toLongLong();
    RangoNroHastaFolio = folio.dato_rangoDeFoliosHasta.trimmed().toLongLong();
}

// Checks the range in RangoNroDesde, RangoNroHasta and Proximo, which may have been edited since
// CargarFolio. GrabarTalonario does not repeat the check, so it belongs before the save. Each
// failure has its own optional message handler; without one the result is still false.
bool TdmAdminFolios::ValidarRango()
{
    // A saved book whose range did not change is valid as it is.
    if (!FInsertando && dstTalonarios.Active() && !dstTalonarios.IsEmpty() && FNroDesdeGuardado == RangoNroDesde &&
        FNroHastaGuardado == RangoNroHasta)
        return true;
    std::vector<TRangoFolios> otros;
    // The other ranges taken from the same authorisation. For a saved row the statement leaves
    // that row out, or the range would overlap itself.
    if (mdstFolios.Active() && !mdstFolios.IsEmpty())
        otros = Rangos(SentenciaFoliosDelXML(mdstFolios.FieldByName(QStringLiteral("XML_FOLIO"))->AsString()));
    const QString desdeFolio = QString::number(RangoNroDesdeFolio), hastaFolio = QString::number(RangoNroHastaFolio);
    switch (RevisarRango({RangoNroDesde, RangoNroHasta}, {RangoNroDesdeFolio, RangoNroHastaFolio}, otros, Proximo)) {
    case TFallaRango::Ninguna:
        return true;
    case TFallaRango::Invalido:
        if (OnMensajeRangoInvalido)
            OnMensajeRangoInvalido();
        break;
    case TFallaRango::HastaInvalido:
        if (OnMensajeRangoHastaInvalido)
            OnMensajeRangoHastaInvalido(desdeFolio, hastaFolio);
        break;
    case TFallaRango::DesdeInvalido:
        if (OnMensajeRangoDesdeInvalido)
            OnMensajeRangoDesdeInvalido(desdeFolio, hastaFolio);
        break;
    case TFallaRango::ConInterseccion:
        if (OnMensajeRangoConInterseccion)
            OnMensajeRangoConInterseccion();
        break;
    case TFallaRango::ProximoFueraDeRango:
        if (OnMensajeProximoFueraDeRango)
            OnMensajeProximoFueraDeRango();
        break;
    }
    return false;
}

bool TdmAdminFolios::TalonarioNoAutomatizado(int ATalonario)
{
    // The statement counts the book's assignment rows; 0 means that it has none.
    return Escalar(SentenciaParametroAsignacion(ATalonario)).ToInt() == 0;
}

QString TdmAdminFolios::ProximoNumero() { return FormatearNumero(ValorTalonario(QStringLiteral("NRO_DESDE"))); }

// Last fill-in before the save; the derived classes call it first and then add their own columns.
// SUCURSAL is rebuilt from type and branch each time, so the branch must be recovered from the old
// text when Sucursal is 0.
void TdmAdminFolios::CompletarTalonario()
{
    EditarTalonario();
    int sucursal = Sucursal;
    if (sucursal == 0) {
        try {
            sucursal =
                std::max(0, TNroComprobanteHelper::PuestoCajaCL(ValorTalonario(QStringLiteral("SUCURSAL")).trimmed()));
        } catch (const EConvertError&) {
            sucursal = 0;
        }
    }
    AsignarSiExiste(QStringLiteral("SUCURSAL"),
                    SucursalTalonario(ValorTalonario(QStringLiteral("T_DOC_DTE")), sucursal));
}

QString TdmAdminFolios::SentenciaFolioExistenteVentas(const QString& AXml) const
{
    QString sql = QStringLiteral("SELECT id_gva116 FROM gva116 WHERE xml_folio LIKE ") +
                  db::SqlQuoted(PatronXmlFolio(AXml)) + QStringLiteral(" ESCAPE '\\'");
    // The current book is left out only when it is a sales book itself. For a purchase book its id
    // belongs to another table, and excluding it here would hide an unrelated sales book.
    if (!FInsertando && CampoIdTalonario() == u"ID_GVA43")
        sql += QStringLiteral(" AND id_gva43 <> ") + QString::number(IdTalonario());
    return sql;
}

QString TdmAdminFolios::SentenciaFolioExistenteCompras(const QString& AXml) const
{
    QString sql = QStringLiteral("SELECT id_cpa132 FROM cpa132 WHERE xml_folio LIKE ") +
                  db::SqlQuoted(PatronXmlFolio(AXml)) + QStringLiteral(" ESCAPE '\\'");
    // The same exclusion with the sides swapped: only a saved purchase book leaves itself out.
    if (!FInsertando && CampoIdTalonario() == u"ID_CPA56")
        sql += QStringLiteral(" AND id_cpa56 <> ") + QString::number(IdTalonario());
    return sql;
}

// The dispatch documents of a book.
void TdmAdminFolios::ValidarEliminacionTalonario(int ATalonario)
{
    QString sql;
    // With the restaurant module the dispatch documents are in tra84 and tra84de, without it in
    // sta14 and sta14de. In the second case CondicionDespachos narrows the search to the document
    // types of the sales or purchase side.
    if (ModuloRestaurante)
        sql = QStringLiteral(" SELECT tra84.talonario FROM tra84de JOIN tra84 ON (tra84de.t_comp = tra84.t_comp AND "
                             "tra84de.n_comp = tra84.nro_desp) WHERE tra84.talonario = ") +
              QString::number(ATalonario);
    else {
        sql =
            QStringLiteral(" SELECT sta14.talonario FROM sta14de JOIN sta14 ON (sta14de.tcomp_in_s = sta14.tcomp_in_s "
                           "AND sta14de.ncomp_in_s = sta14.ncomp_in_s) WHERE sta14.talonario = ") +
            QString::number(ATalonario);
        if (!CondicionDespachos().trimmed().isEmpty())
            sql += QStringLiteral(" AND ") + CondicionDespachos();
    }
    if (HayFilas(sql))
        throw Exception(TextoTalonarioRelacionado);
}

bool TdmAdminFolios::HabilitaEdicionRangos(int ATalonario)
{
    try {
        // The qualified call skips the derived class's override, so only dispatch documents are
        // checked here. Any exception, a database error included, is read as "editing not
        // allowed".
        TdmAdminFolios::ValidarEliminacionTalonario(ATalonario);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// --- Saving ---------------------------------------------------------------------------------------------------------

void TdmAdminFolios::PostearTalonario()
{
    // Writes the book row by explicit SQL built from the dataset's fields. A new book gets its id
    // here, before GrabarFolios, which stores that id in each new authorisation.
    TField* id = dstTalonarios.FieldByName(CampoIdTalonario());
    if (FInsertando) {
        EditarTalonario();
        TGenId_SQL generador(Conexion());
        id->SetAsInteger(generador.NewId(TablaTalonarios(), CampoIdTalonario()));
    }
    if (dstTalonarios.State() == dsEdit || dstTalonarios.State() == dsInsert)
        dstTalonarios.Post();
    QStringList columnas;
    QList<db::Parameter> valores;
    if (FInsertando) {
        QStringList marcas;
        for (int i = 0; i < dstTalonarios.FieldCount(); ++i) {
            const TField* f = dstTalonarios.Fields(i);
            // Null fields are left out of the INSERT, so the table's own defaults apply to them.
            if (f->FieldKind() != fkData || f->IsNull())
                continue;
            columnas << f->FieldName();
            marcas << QStringLiteral("?");
            valores << ParametroCampo(f);
        }
        Conexion().Execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(TablaTalonarios(), columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
            valores);
        return;
    }
    for (int i = 0; i < dstTalonarios.FieldCount(); ++i) {
        const TField* f = dstTalonarios.Fields(i);
        // Unlike the INSERT, the UPDATE also writes nulls, so a value that was cleared is cleared
        // in the table. The key is left out and used in the WHERE.
        if (f->FieldKind() != fkData || f == id)
            continue;
        columnas << f->FieldName() + QStringLiteral(" = ?");
        valores << ParametroCampo(f);
    }
    // The key goes last because its placeholder is the last one in the statement.
    valores << Parametro(id->AsVariant());
    if (Conexion().Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                               .arg(TablaTalonarios(), columnas.join(QStringLiteral(", ")), CampoIdTalonario()),
                           valores) <= 0)
        throw EDatabaseError(TextoModificadoPorOtro);
}

// The check is repeated at save time: a document may have used the authorisation since
// EliminarFolioTemporal accepted its removal.
void TdmAdminFolios::EliminarFolio(int AIdFolio)
{
    ValidarEliminacionFolio(AIdFolio);
    if (Conexion().Execute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(TablaFolios(), CampoIdFolio()).arg(AIdFolio)) <= 0)
        throw EDatabaseError(TextoModificadoPorOtro);
}

void TdmAdminFolios::InsertarFolio(const QString& AFolioDes, bool AEsElEditado)
{
    // The memory row is found by its first number as AgregarFolio recorded it. If it is gone, the
    // save stops.
    if (!mdstFolios.Locate(QStringLiteral("FOLIO_DES"), AFolioDes.toInt()))
        throw Exception(TextoModificadoPorOtro);
    // The row the book's range was edited on takes the edited range; every other new row keeps its own.
    const qint64 desde =
        AEsElEditado ? RangoNroDesde : mdstFolios.FieldByName(QStringLiteral("FOLIO_DES"))->AsLargeInt();
    const qint64 hasta =
        AEsElEditado ? RangoNroHasta : mdstFolios.FieldByName(QStringLiteral("FOLIO_HAS"))->AsLargeInt();
    TGenId_SQL generador(Conexion());
    const int id = generador.NewId(TablaFolios(), CampoIdFolio());
    const auto campo = [this](const char* n) { return ParametroCampo(mdstFolios.FieldByName(QString::fromLatin1(n))); };
    // The values follow the column order of the statement: new id, book id, range, XML, type and
    // the two dates. A change in one list needs the same change in the other.
    Conexion().Execute(QStringLiteral("INSERT INTO %1 (%2, %3, FOLIO_DES, FOLIO_HAS, XML_FOLIO, T_DOC_DTE, FECHA_AUT, "
                                      "FECHA_XML) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(TablaFolios(), CampoIdFolio(), CampoIdTalonario()),
                       {Parametro(id), Parametro(IdTalonario()), Parametro(Variant(desde)), Parametro(Variant(hasta)),
                        campo("XML_FOLIO"), campo("T_DOC_DTE"), campo("FECHA_AUT"), campo("FECHA_XML")});
}

void TdmAdminFolios::GrabarFolios()
{
    ConsultarFolios(IdTalonario());
    // This list holds ids, the next one first numbers, so the two are not interchangeable.
    for (const QString& clave : std::as_const(lstFoliosBorrados))
        EliminarFolio(clave.toInt());
    // The last entry counts as the edited one, because each CargarFolio overwrites RangoNroDesde
    // and RangoNroHasta with the range it has just loaded.
    for (int i = 0; i < lstFoliosInsertados.size(); ++i)
        InsertarFolio(lstFoliosInsertados.at(i), i == lstFoliosInsertados.size() - 1);
}

// Saves the book with its authorisations, print formats and assignment row: all or nothing. True
// means saved and reloaded. False means that a new book's number was already taken; the user was
// told and can choose another. Any other failure raises one general message, with the detail in
// the log.
bool TdmAdminFolios::GrabarTalonario(int AIdFolioUtilizado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmAdminFolios.GrabarTalonario"));
    if (!mdstFolios.Active() || mdstFolios.IsEmpty())
        throw Exception(QStringLiteral("Debe ingresar al menos un folio."));
    if (NumeroTalonario() <= 0)
        throw Exception(QStringLiteral("Talonario es un valor requerido."));
    bool fallaNuevo = false;
    try {
        TTransaccion transaccion(Conexion(), QStringLiteral("TdmAdminFolios.GrabarTalonario"));
        CompletarTalonario();
        CrearFormularios();
        CrearParametroAsignacion();
        try {
            PostearTalonario();
        } catch (const Exception&) {
            // Marks only failures while writing the row of a new book, the point at which a taken
            // number shows. An error in another step never leads to the "number exists" answer.
            fallaNuevo = FInsertando;
            throw;
        }
        GrabarFolios();
        lstFoliosInsertados.clear();
        lstFoliosBorrados.clear();
        // A centralised assignment is used up whole, so its row is deleted. Otherwise the numbers
        // taken are subtracted from the downloaded ones: a book from 101 to 300 takes 300 - 101 +
        // 1 = 200. Either statement touching no row rolls the whole save back.
        if (FolioModoCentralizado && AIdFolioUtilizado > 0)
            EjecutarConControl(QStringLiteral("DELETE FOLIO_A_UTILIZAR WHERE ID_FOLIO_A_UTILIZAR = ") +
                               QString::number(AIdFolioUtilizado));
        else if (AsignaFolioAutomaticamente && AIdFolioUtilizado > 0) {
            const qint64 cantidad = ValorTalonario(QStringLiteral("NRO_HASTA")).trimmed().toLongLong() -
                                    ValorTalonario(QStringLiteral("NRO_DESDE")).trimmed().toLongLong() + 1;
            EjecutarConControl(QStringLiteral("UPDATE FOLIO_DESCARGADO SET CANT_DISPONIBLES = CANT_DISPONIBLES - ") +
                               QString::number(cantidad) + QStringLiteral(" WHERE ID_FOLIO_DESCARGADO = ") +
                               QString::number(AIdFolioUtilizado));
        }
        transaccion.Confirmar();
    } catch (const Exception& e) {
        // The transaction is rolled back by now: the print formats and the assignment row made for a number that
        // turns out to be taken do not attach themselves to the book that has it.
        if (fallaNuevo && ExisteTalonario(NumeroTalonario())) {
            ManagedLog().Write(ltFail, QStringLiteral("TdmAdminFolios.GrabarTalonario"), e);
            // Back to edit state, so that the number can be corrected and the save tried again.
            if (dstTalonarios.State() == dsBrowse)
                dstTalonarios.Edit();
            if (OnMensajeTalonarioExistente)
                OnMensajeTalonarioExistente();
            return false;
        }
        ManagedLog().Write(ltError, QStringLiteral("TdmAdminFolios.GrabarTalonario"), e);
        throw Exception(QStringLiteral("Se produjo un error al grabar el talonario."));
    }
    // Reloading brings in the ids given during the save and ends the insert state, so the next
    // save is an UPDATE.
    ConsultarTalonario(IdTalonario());
    ManagedLog().Write(ltDown, QStringLiteral("TdmAdminFolios.GrabarTalonario"));
    return true;
}

// --- Removing -------------------------------------------------------------------------------------------------------

void TdmAdminFolios::EliminarFolioTemporal()
{
    if (!mdstFolios.Active() || mdstFolios.IsEmpty())
        return;
    const QString folioDes = mdstFolios.FieldByName(QStringLiteral("FOLIO_DES"))->AsString();
    // A row that was never saved is just dropped from the pending insertions. A saved one must
    // pass the check and is noted for deletion; the database row stays until GrabarTalonario.
    if (lstFoliosInsertados.contains(folioDes))
        lstFoliosInsertados.removeOne(folioDes);
    else {
        const int id = IdFolioActual();
        try {
            ValidarEliminacionFolio(id);
        } catch (const Exception&) {
            throw Exception(TextoFolioRelacionado);
        }
        lstFoliosBorrados << QString::number(id);
    }
    mdstFolios.Delete();
    EditarTalonario();
    // The book's range becomes the span of the rows left: 1-50 and 101-150 give 1 to 150, the gap
    // included. With no rows left both ends are written as "00000000".
    qint64 desde = 0, hasta = 0;
    for (mdstFolios.First(); !mdstFolios.Eof(); mdstFolios.Next()) {
        const qint64 d = mdstFolios.FieldByName(QStringLiteral("FOLIO_DES"))->AsLargeInt();
        const qint64 h = mdstFolios.FieldByName(QStringLiteral("FOLIO_HAS"))->AsLargeInt();
        desde = desde == 0 ? d : std::min(desde, d);
        hasta = std::max(hasta, h);
    }
    mdstFolios.First();
    AsignarSiExiste(QStringLiteral("NRO_DESDE"), FormatearNumero(desde));
    AsignarSiExiste(QStringLiteral("NRO_HASTA"), FormatearNumero(hasta));
}

// Checks and deletes row by row, so a refusal can come after some rows are gone. It relies on the
// caller's transaction to bring them back.
void TdmAdminFolios::EliminarFolios()
{
    for (mdstFolios.First(); !mdstFolios.Eof(); mdstFolios.Next()) {
        const int id = IdFolioActual();
        ValidarEliminacionFolio(id);
        Conexion().Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(TablaFolios(), CampoIdFolio()).arg(id));
    }
}

// Removes a book and all that belongs to it in one transaction. The book is loaded first because
// the print formats and the assignment row are found by its number, and EliminarFolios walks the
// loaded rows. The book row goes last, after the rows that refer to it.
void TdmAdminFolios::EliminarTalonario(int AIdTalonario)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmAdminFolios.EliminarTalonario"));
    try {
        TTransaccion transaccion(Conexion(), QStringLiteral("TdmAdminFolios.EliminarTalonario"));
        ConsultarTalonario(AIdTalonario);
        if (dstTalonarios.IsEmpty())
            throw EDatabaseError(TextoModificadoPorOtro);
        const int numero = NumeroTalonario();
        ValidarEliminacionTalonario(numero);
        EliminarFolios();
        EliminarFormularios(numero);
        Conexion().Execute(SentenciaEliminarParametroAsignacion(numero));
        if (Conexion().Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                                   .arg(TablaTalonarios(), CampoIdTalonario())
                                   .arg(AIdTalonario)) <= 0)
            throw EDatabaseError(TextoModificadoPorOtro);
        transaccion.Confirmar();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TdmAdminFolios.EliminarTalonario"), e);
        // The original exception goes on to the caller, so the reason, such as related documents,
        // can be shown.
        throw;
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmAdminFolios.EliminarTalonario"));
}

// --- Sales books ----------------------------------------------------------------------------------------------------

TdmAdminFoliosVtas::TdmAdminFoliosVtas(db::Connection* AConexion) : TdmAdminFolios(AConexion) { Inicializar(); }

// Only electronic books are found. The id of any other book gives an empty dataset, which
// EliminarTalonario reports as changed by another user.
QString TdmAdminFoliosVtas::SentenciaTalonario(int AIdTalonario) const
{
    return QStringLiteral(" SELECT * FROM gva43   WHERE doc_electr = 1 AND       id_gva43 = ") +
           QString::number(AIdTalonario);
}

void TdmAdminFoliosVtas::ConsultarFolios(int AIdTalonario)
{
    AbrirConsulta(&dstFolios,
                  QStringLiteral(" SELECT * FROM gva116 ") + QStringLiteral(" WHERE id_gva43 = ") +
                      QString::number(AIdTalonario),
                  false);
}

QString TdmAdminFoliosVtas::SentenciaFoliosDelXML(const QString& AXml)
{
    QString sql =
        QStringLiteral(" SET DATEFORMAT dmy;  SELECT FOLIO_DES, FOLIO_HAS  FROM   GVA116  WHERE XML_FOLIO LIKE ") +
        db::SqlQuoted(PatronXmlFolio(AXml)) + QStringLiteral(" ESCAPE '\\'");
    // A saved row is left out so that its own range does not count as occupied. A new book, or a
    // row without an id, excludes nothing.
    if (!Insertando() && IdFolioActual() > 0)
        sql += QStringLiteral(" AND ID_GVA116 <> ") + QString::number(IdFolioActual());
    // PrimeraParteLibre needs this order to find the first gap.
    return sql + QStringLiteral(" ORDER BY FOLIO_DES ");
}

bool TdmAdminFoliosVtas::ExisteTalonario(int ATalonario)
{
    // There is no doc_electr condition here, unlike in SentenciaTalonario: a number held by a book
    // that is not electronic is taken too.
    return HayFilas(QStringLiteral(" SELECT talonario  FROM gva43  WHERE talonario = ") + QString::number(ATalonario));
}

void TdmAdminFoliosVtas::ValidarEliminacionFolio(int AIdFolio)
{
    const QString id = QString::number(AIdFolio);
    // An authorisation is in use if a row in any of these document tables carries its id. The
    // restaurant table is queried only when that module is on.
    if (HayFilas(QStringLiteral("SELECT id_gva116 FROM gva12de WHERE id_gva116 = ") + id) ||
        (ModuloRestaurante && HayFilas(QStringLiteral("SELECT id_gva116 FROM tra84de WHERE id_gva116 = ") + id)) ||
        HayFilas(QStringLiteral("SELECT id_gva116 FROM sta14de WHERE id_gva116 = ") + id))
        throw Exception(TextoFolioRelacionado);
}

// Adds the invoices in gva12 to the dispatch documents that the base class checks.
void TdmAdminFoliosVtas::ValidarEliminacionTalonario(int ATalonario)
{
    TdmAdminFolios::ValidarEliminacionTalonario(ATalonario);
    if (HayFilas(QStringLiteral(" SELECT talonario FROM gva12  WHERE talonario = ") + QString::number(ATalonario)))
        throw Exception(TextoTalonarioRelacionado);
}

bool TdmAdminFoliosVtas::HabilitaEdicionRangos(int ATalonario)
{
    // Here only gva12 decides; the base version looks at dispatch documents instead.
    return !HayFilas(QStringLiteral(" SELECT talonario FROM gva12  WHERE talonario = ") + QString::number(ATalonario));
}

void TdmAdminFoliosVtas::InicializarTalonario()
{
    TdmAdminFolios::InicializarTalonario();
    AsignarSiExiste(QStringLiteral("MAIL_DE"), true);
    AsignarSiExiste(QStringLiteral("CONT_FISCA"), 0);
    AsignarSiExiste(QStringLiteral("CF_COPIAS"), 0);
    AsignarSiExiste(QStringLiteral("DUPLICA"), false);
    AsignarSiExiste(QStringLiteral("DESTINO_DE"), QStringLiteral("I"));
    AsignarSiExiste(QStringLiteral("EXPORTA"), false);
}

void TdmAdminFoliosVtas::CompletarTalonario()
{
    // The base call only fills SUCURSAL; TIPO and COMPROB follow from the type that CargarFolio
    // put in the book.
    TdmAdminFolios::CompletarTalonario();
    const QString tipo = ValorTalonario(QStringLiteral("T_DOC_DTE"));
    AsignarSiExiste(QStringLiteral("TIPO"), TipoTalonarioVentas(tipo, ModuloRestaurante));
    AsignarSiExiste(QStringLiteral("COMPROB"), ComprobTalonarioVentas(tipo, ModuloRestaurante));
}

QString TdmAdminFoliosVtas::ProximoNumero()
{
    // Sales books store the next number encoded with the key from ClaveProximo, where the base
    // class stores plain padded digits.
    return CodificarProximoNumero(ValorTalonario(QStringLiteral("NRO_DESDE")), ClaveProximo());
}

QString TdmAdminFoliosVtas::CondicionDespachos() const
{
    if (ModuloRestaurante)
        return QString();
    return QStringLiteral(" sta14de.tcomp_in_s IN (") + QStringLiteral("'RE'") + QStringLiteral(",") +
           QStringLiteral("'FR'") + QStringLiteral(" )");
}

QString TdmAdminFoliosVtas::SentenciaFormularioHabitual(const QString& AComprob, const QString& ATipoDte)
{
    // Picks the habitual format of the electronic book with the highest last number for the same
    // COMPROB and type. CrearFormularios reads the name by position, as the fourth column, so the
    // column order matters.
    return QStringLiteral(" SELECT TOP 1 gva43.comprob, gva43.talonario, gva43.nro_hasta, gva44.nomb_typ  FROM gva43 "
                          "JOIN gva44 ON (gva43.talonario = gva44.talonario)  WHERE gva43.doc_electr = 1 AND "
                          "gva43.comprob = ") +
           db::SqlQuoted(AComprob) + QStringLiteral(" AND ") + QStringLiteral("       gva44.habitual = ") +
           db::SqlQuoted(QStringLiteral("S")) + QStringLiteral(" ") + QStringLiteral(" AND ") +
           QStringLiteral("       gva44.tipo = ") + db::SqlQuoted(AComprob) + QStringLiteral(" AND ") +
           QStringLiteral("       gva43.t_doc_dte = ") + db::SqlQuoted(ATipoDte.trimmed()) + QStringLiteral(" ") +
           QStringLiteral(" ORDER BY gva43.nro_hasta DESC ");
}

void TdmAdminFoliosVtas::CrearFormularios()
{
    // Print formats are made once, with the book. Later saves do not touch them, so changes made
    // to them are kept.
    if (!Insertando())
        return;
    const QString tipo = ValorTalonario(QStringLiteral("T_DOC_DTE"));
    std::vector<std::pair<QString, QString>> filas;
    if (TipoLeido(tipo) == 52)
        filas = FormulariosGuia(ModuloRestaurante);
    else {
        const QString comprob = ComprobTalonarioVentas(tipo, ModuloRestaurante);
        if (comprob.isEmpty())
            return;
        QString nombre;
        // The format of an earlier book comes first, then the default for the type. If both are
        // empty, the book is saved without a format row.
        const auto rs = Conexion().OpenRecordset(SentenciaFormularioHabitual(comprob, tipo));
        if (rs->IsOpen() && !rs->Eof())
            nombre = rs->Fields(3).Value().ToString().trimmed();
        if (nombre.isEmpty())
            nombre = FormularioPorDefecto(tipo);
        if (nombre.isEmpty())
            return;
        filas.emplace_back(comprob, nombre);
    }
    // The rows refer to the book by number, not by id, so they can be written before
    // PostearTalonario gives the id.
    for (const auto& [tipoForm, nombre] : filas)
        EjecutarConControl(QStringLiteral(" INSERT INTO gva44 (tipo, talonario, nomb_typ, habitual)  VALUES ( ") +
                           db::SqlQuoted(tipoForm) + QStringLiteral(",") + QString::number(NumeroTalonario()) +
                           QStringLiteral(",") + db::SqlQuoted(nombre) + QStringLiteral(",") +
                           db::SqlQuoted(QStringLiteral("S")) + QStringLiteral(" ) "));
}

void TdmAdminFoliosVtas::EliminarFormularios(int ATalonario)
{
    Conexion().Execute(QStringLiteral(" DELETE gva44 WHERE talonario = ") + QString::number(ATalonario));
}

QString TdmAdminFoliosVtas::SentenciaParametroAsignacion(int ATalonario) const
{
    return QStringLiteral("SELECT COUNT(1) AS EXISTE FROM PARAMETRO_ASIGNACION_FOLIO_GV WHERE TALONARIO = ") +
           QString::number(ATalonario);
}

// The quantity is set per document type. A missing setting raises an error that points to the
// sales parameters, since without it CargarFolio could not cut the range.
int TdmAdminFoliosVtas::ConsultarCantidadAsignacion(const QString& ATipoDte)
{
    const Variant cantidad =
        Escalar(QStringLiteral("SELECT C.CANTIDAD_FOLIOS FROM CANTIDAD_ASIGNACION_FOLIO_GV C JOIN GVA113 T ON "
                               "(C.ID_GVA113 = T.ID_GVA113) WHERE T.T_DOC_DTE = ") +
                db::SqlQuoted(ATipoDte.trimmed()));
    if (cantidad.IsClear())
        throw Exception(QStringLiteral("No fue definida la cantidad de folios a asignar en Parámetros de ventas."));
    return cantidad.ToInt();
}

void TdmAdminFoliosVtas::CrearParametroAsignacion()
{
    // The row is made once, for a new book under automatic assignment, starting with a minimum of
    // 500 folios and 10 days before expiry. Its presence is what TalonarioNoAutomatizado looks
    // for.
    if (!AsignaFolioAutomaticamente || !Insertando())
        return;
    Conexion().Execute(QStringLiteral("INSERT INTO PARAMETRO_ASIGNACION_FOLIO_GV (TALONARIO, CANTIDAD_MINIMA_FOLIOS, "
                                      "DIAS_VTO_FOLIOS) VALUES (") +
                       QString::number(NumeroTalonario()) + QStringLiteral(", 500, 10)"));
}

QString TdmAdminFoliosVtas::SentenciaEliminarParametroAsignacion(int ATalonario) const
{
    return QStringLiteral(" DELETE PARAMETRO_ASIGNACION_FOLIO_GV WHERE TALONARIO = ") + QString::number(ATalonario);
}

// --- Purchase-side books ------------------------------------------------------------------------------------------

TdmAdminFoliosCompras::TdmAdminFoliosCompras(db::Connection* AConexion) : TdmAdminFolios(AConexion) { Inicializar(); }

QString TdmAdminFoliosCompras::SentenciaTalonario(int AIdTalonario) const
{
    return QStringLiteral(" SELECT * FROM cpa56   WHERE doc_electr = 1 AND       id_cpa56 = ") +
           QString::number(AIdTalonario);
}

void TdmAdminFoliosCompras::ConsultarFolios(int AIdTalonario)
{
    AbrirConsulta(&dstFolios,
                  QStringLiteral(" SELECT * FROM CPA132 ") + QStringLiteral(" WHERE ID_CPA56 = ") +
                      QString::number(AIdTalonario),
                  false);
}

void TdmAdminFoliosCompras::ValidarTipoDocumento(const QString& ATipoDte)
{
    // The purchase side takes type 52 only. CargarFolio calls this before it changes the book, so
    // a wrong file leaves it untouched.
    if (ATipoDte.trimmed() != u"52")
        throw Exception(QStringLiteral("Debe seleccionar un documento de guías de despacho (") + QStringLiteral("52") +
                        QStringLiteral(")"));
}

QString TdmAdminFoliosCompras::SentenciaFoliosDelXML(const QString& AXml)
{
    QString sql =
        QStringLiteral(" SET DATEFORMAT dmy;  SELECT FOLIO_DES, FOLIO_HAS  FROM   CPA132  WHERE XML_FOLIO LIKE ") +
        db::SqlQuoted(PatronXmlFolio(AXml)) + QStringLiteral(" ESCAPE '\\'");
    // As on the sales side, a saved row does not count against itself, and the order is the one
    // PrimeraParteLibre needs.
    if (!Insertando() && IdFolioActual() > 0)
        sql += QStringLiteral(" AND ID_CPA132 <> ") + QString::number(IdFolioActual());
    return sql + QStringLiteral(" ORDER BY FOLIO_DES ");
}

bool TdmAdminFoliosCompras::ExisteTalonario(int ATalonario)
{
    return HayFilas(QStringLiteral(" SELECT talonario  FROM cpa56  WHERE talonario = ") + QString::number(ATalonario));
}

void TdmAdminFoliosCompras::ValidarEliminacionFolio(int AIdFolio)
{
    // Purchase authorisations are looked for in sta14de only, by their own id column.
    if (HayFilas(QStringLiteral("SELECT id_cpa132 FROM sta14de WHERE id_cpa132 = ") + QString::number(AIdFolio)))
        throw Exception(TextoFolioRelacionado);
}

void TdmAdminFoliosCompras::CompletarTalonario()
{
    TdmAdminFolios::CompletarTalonario();
    // N_TYP and TIPO_COMP are set only on a new book; an existing one keeps its values.
    if (!Insertando())
        return;
    QString nTyp;
    const auto rs = Conexion().OpenRecordset(QStringLiteral(
        "SELECT TOP 1 N_TYP FROM CPA56 WHERE DOC_ELECTR = 1 AND TIPO_COMP = 'D' ORDER BY NRO_HASTA DESC"));
    if (rs->IsOpen() && !rs->Eof())
        nTyp = rs->Fields(0).Value().ToString().trimmed();
    // The name comes from the electronic book of TIPO_COMP 'D' with the highest last number.
    // "DEVOL" stands in when there is none or its name is blank.
    AsignarSiExiste(QStringLiteral("N_TYP"), nTyp.isEmpty() ? QStringLiteral("DEVOL") : nTyp);
    AsignarSiExiste(QStringLiteral("TIPO_COMP"), QStringLiteral("D"));
}

QString TdmAdminFoliosCompras::CondicionDespachos() const
{
    return QStringLiteral(" sta14de.tcomp_in_s IN (") + QStringLiteral("'DS'") + QStringLiteral(" )");
}

QString TdmAdminFoliosCompras::SentenciaParametroAsignacion(int ATalonario) const
{
    return QStringLiteral("SELECT COUNT(1) AS EXISTE FROM PARAMETRO_ASIGNACION_FOLIO_CP WHERE TALONARIO = ") +
           QString::number(ATalonario);
}

int TdmAdminFoliosCompras::ConsultarCantidadAsignacion(const QString& ATipoDte)
{
    // The purchase side has a single quantity for all types, kept in CPA10, so the type is not
    // used.
    Q_UNUSED(ATipoDte);
    const Variant cantidad =
        Escalar(QStringLiteral("SELECT CANTIDAD_FOLIOS FROM CPA10 WHERE CANTIDAD_FOLIOS IS NOT NULL"));
    if (cantidad.IsClear())
        throw Exception(QStringLiteral("No fue definida la cantidad de folios a asignar en Parámetros de compras."));
    return cantidad.ToInt();
}

void TdmAdminFoliosCompras::CrearParametroAsignacion()
{
    if (!AsignaFolioAutomaticamente || !Insertando())
        return;
    // The parameter row's id comes from a subquery used as a value, so CPA10 may hold at most one
    // row: with more, the server rejects the INSERT and the save is rolled back.
    Conexion().Execute(QStringLiteral("INSERT INTO PARAMETRO_ASIGNACION_FOLIO_CP (TALONARIO, CANTIDAD_MINIMA_FOLIOS, "
                                      "ID_CPA10) VALUES (") +
                       QString::number(NumeroTalonario()) + QStringLiteral(", 500, (SELECT ID_CPA10 FROM CPA10))"));
}

QString TdmAdminFoliosCompras::SentenciaEliminarParametroAsignacion(int ATalonario) const
{
    return QStringLiteral(" DELETE PARAMETRO_ASIGNACION_FOLIO_CP WHERE TALONARIO = ") + QString::number(ATalonario);
}
