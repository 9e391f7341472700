/*
 * Lists electronic documents for the Chilean tax authority (SII), uploads the selected ones and
 * asks for the state of those already sent. Composed SQL fills a memory table with a selection
 * column, so the listing must be loaded before a run. The run reads the folio authorisations (CAF)
 * under the same filters, turns selected rows into items, separates receipts from other documents
 * and passes each lot to a send or receive step. Helper queries share one data set, so a value
 * must be read before the next query runs. The send module and the certificate are created on
 * demand and released afterwards.
 */
#include "admin/uAdministraCompElectCL.h"

#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uDTEComprobantesIMP.h"
#include "printing/uPDToken.h"
#include "dte/model/uIdentificadorTributario.h"
#include "dte/model/uRevisionDocumento.h"
#include "dte/model/uTiposDTE.h"

#include "dte/xml/uValidacionDTE.h"
#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "dte/sending/udmDTEcl.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/AlSalir.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QFile>

#include <cmath>

using db::SqlQuoted;

namespace {

// An unset filter is a clear Variant. A filter holding an empty text still counts as set, so
// callers that must ignore blanks test the text as well.
bool TieneValor(const Variant& v) { return !v.IsClear(); }

// The send data module of the send road behind the batch's seam.
class TModuloEnvioDTEcl : public IModuloEnvioDTE {
public:
    // The connection is borrowed, not owned: it has to stay alive for as long as this module works
    // with it.
    explicit TModuloEnvioDTEcl(db::Connection* Conexion) { FModulo.ADOConn = Conexion; }
    TSistema& Sistema() override { return FModulo.Sistema(); }
    bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML) override
    {
        return FModulo.enviarDTEs(compSII, Error, ASoloGeneraXML);
    }
    bool consultarDTEsTrackIds(TComprobantes& CompSII) override { return FModulo.consultarDTEsTrackIds(CompSII); }
    bool generarXMLEnvioCliente(TComprobantes& CompSII) override { return FModulo.generarXMLEnvioCliente(CompSII); }
    void SetEnviosEnCurso(TEnviosEnCurso* Diario) override { FModulo.SetEnviosEnCurso(Diario); }
    bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados) override
    {
        return FModulo.RecuperarEnvioEnCurso(Item, Diario, Resultados);
    }
    int SaldarCopiasRepetidas(TComprobantes& CompSII) override { return FModulo.SaldarCopiasRepetidas(CompSII); }

private:
    // Held by value, so resetting the seam object also destroys the data module and whatever it
    // keeps between sends. The batch relies on this to start a later lot with fresh parameters.
    TdmDTEcl FModulo;
};

}  // namespace

// DmDTE uses this when no module factory has been set, so a caller can put another implementation
// of the interface in its place.
std::unique_ptr<IModuloEnvioDTE> CrearModuloEnvioDTE(db::Connection* Conexion)
{
    return std::make_unique<TModuloEnvioDTEcl>(Conexion);
}

// Takes a snapshot of the environment's parameters at each call. It serves as the default source
// wherever FDatosEmisor is not set, and the two production flags are kept apart because receipts
// and the other documents can run in different environments.
TDatosEmisorDTE DatosEmisorDelEntorno()
{
    TInicializacion& ini = Inicializacion();
    TParamsGestion& p = ini.ParamsGestion();
    TDatosEmisorDTE d;
    d.FecInsDE = p.GetFecInsDE();
    d.ResSII = p.GetResSII();
    d.CUIT = p.GetCUIT();
    d.SystemDir = ini.SystemDir();
    d.WorkingDir = ini.WorkingDir();
    d.AmbienteProduccion = p.GetAmbienteProduccion();
    d.AmbienteProduccionBoleta = p.GetAmbienteProduccionBoleta();
    d.FechaInclusionBoleta = p.FechaInclusionBoleta();
    d.NroResolucionBoleta = p.NroResolucionBoleta();
    return d;
}

// --- TAdministraCompElectCL ------------------------------------------------------------------------------------------

TAdministraCompElectCL::TAdministraCompElectCL(TCustomADODataSet* dstConsultaComp, TCustomMemDataJw* mdstConsultaComp,
                                               TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE)
    : FdstConsulta(dstConsulta), dstComprobantes(dstConsultaComp), mdstComprobantes(mdstConsultaComp),
      FResumenDTE(ResumenDTE)
{
    // The data sets and the summary are kept as plain pointers and not freed here, so they must
    // outlive this object.
    DefaultSeleccionado = true;
    // Without an initialised environment the flag stays false instead of asking for it. The flag
    // then decides whether dispatch queries read the TRA84 or the STA14 tables, so it has to be
    // settled before any SQL is built.
    FEsDulan = HayInicializacion() && TInicializacion::EsDulan();
    FProcesarSoloBoletas = false;
}

TAdministraCompElectCL::~TAdministraCompElectCL() = default;

// Folio queries and the send module work on the connection of the helper query. Failing here with
// a clear message avoids dereferencing a null pointer later.
db::Connection& TAdministraCompElectCL::Conexion() const
{
    if (!FdstConsulta || !FdstConsulta->Connection())
        throw Exception(QStringLiteral("La consulta del administrador de comprobantes no tiene conexión."));
    return *FdstConsulta->Connection();
}

// The single test by which SepararComprobantes divides a list, and therefore what decides the
// environment a document is sent or asked in.
bool TAdministraCompElectCL::EsBoleta(const TComprobante& c) { return EsBoletaDTE(c.TipoDTE()); }

// --- SQL pieces ---------------------------------------------------------------------------------------------------

QString TAdministraCompElectCL::SelectVentas()
{
    // Customer code '000000' has no master record of its own to read: name, tax number and
    // delivery settings then come from gva38, which is joined by document, and otherwise from
    // gva14, joined by customer. Amounts are positive for type 'D' and negated for other types, so
    // 1000 on a non-'D' document is listed as -1000. Document types 39 and 41 get tomorrow as
    // expiry, so they do not read as expired, while the rest take the date of their book.
    return QStringLiteral(
        " gva12.id_gva12 ID, gva12de.estado_de, gva12de.mo_rechazo, gva12.t_comp, gva12.n_comp,"
        " gva12.fecha_emis, gva12.hora_comp, gva12.serv_desde, gva12.serv_hasta, gva12.cod_client,"
        " CASE gva12.cod_client WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci,"
        " CASE gva12.cod_client WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit,"
        " CASE gva15.tipo_comp WHEN 'D' THEN gva12.importe ELSE gva12.importe * -1 END importe,"
        " CASE gva12.cod_client WHEN '000000' THEN gva38.recibe_de ELSE gva14.recibe_de END recibe_de,"
        " CASE gva12.cod_client WHEN '000000' THEN gva38.destino_de ELSE gva14.destino_de END destino_de,"
        " gva12de.n_env_sii, gva12.talonario, gva43.destino_de destino_de_tal, gva43.imp_de imp_de_tal,"
        " gva43.mail_de mail_de_tal, CAST(1 AS BIT) Ventas, gva12de.id_gva116 id_folio,"
        " gva12de.RECINTO_RECIBOLEY, gva12.t_doc_dte, gva12de.FE_ENV_SII,"
        " gva12.t_doc_dte + ' - ' +gva113.desc_dte Documento,"
        " case GVA12.T_DOC_DTE when '39' then getdate() + 1 when '41' then getdate() + 1 else gva43.fecha_vto end"
        " fecha_vto ");
}

// The result is inserted bare as a column expression, so any quoting has to be part of it. The
// backend is asked only on an open connection; without one the SQL Server form is returned.
QString TAdministraCompElectCL::SinPeriodoServicio() const
{
    // No service period: the date 1 January 1800 written without quotes, which SQL Server reads as the number 0,
    // the date 1 January 1900. PostgreSQL reads it as an integer that no date column of the UNION accepts, so
    // there the same date is written as a date.
    if (FdstConsulta && FdstConsulta->Connection() && FdstConsulta->Connection()->Connected() &&
        FdstConsulta->Connection()->GetBackend() == db::Backend::PostgreSQL)
        return QStringLiteral("CAST('19000101' AS DATETIME)");
    // Unquoted, this is integer division: 1/1 gives 1, and 1/1800 gives 0, the number SQL Server
    // turns into its day zero.
    return QStringLiteral("01/01/1800");
}

// The three variants return the same columns in the same order and under the same names as
// SelectVentas, because a UNION matches columns by position. A column added to one has to be added
// to all of them. Ids are multiplied by -1 so that they cannot collide with the positive ids of
// sales, and so that sorting by id brings dispatches first.
QString TAdministraCompElectCL::SelectDespachos(bool Clientes)
{
    const QString sinPeriodo = SinPeriodoServicio();
    // This variant ignores Clientes: its rows are marked as sales and take their folio from
    // id_gva116. The %1 marker stands twice in the text, and one arg() call fills both places.
    if (FEsDulan)
        return QStringLiteral(
                   " (tra84.id_TRA84 * -1) ID, tra84de.estado_de, tra84de.mo_rechazo, tra84de.t_comp, tra84de.n_comp,"
                   " tra84.fecha fecha_emis, tra84.hora hora_comp, %1 serv_desde, %1 serv_hasta,"
                   " tra84.cod_client cod_client,"
                   " CASE tra84.cod_client WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci,"
                   " CASE tra84.cod_client WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit,"
                   " tra84.IMPORTE_TO importe,"
                   " CASE tra84.cod_client WHEN '000000' THEN gva38.recibe_de ELSE gva14.recibe_de END recibe_de,"
                   " CASE tra84.cod_client WHEN '000000' THEN gva38.destino_de ELSE gva14.destino_de END destino_de,"
                   " tra84de.n_env_sii, tra84.talonario, gva43.destino_de destino_de_tal, gva43.imp_de imp_de_tal,"
                   " gva43.mail_de mail_de_tal, CAST(1 AS BIT) Ventas, tra84de.id_gva116 id_folio,"
                   " '' RECINTO_RECIBOLEY, tra84.t_doc_dte, tra84de.FE_ENV_SII,"
                   " tra84.t_doc_dte + ' - ' +gva113.desc_dte Documento, GETDATE() + 1 as fecha_vto ")
            .arg(sinPeriodo);
    // For FR, DS and CR the stored total is used as it is; other types get the tax added. With
    // importe_to 1000 and imp_iva 190, an RE is listed at 1190 and an FR at 1000.
    if (Clientes)
        return QStringLiteral(
                   " (sta14.id_sta14 * -1) ID, sta14de.estado_de, sta14de.mo_rechazo, sta14de.t_comp, sta14de.n_comp,"
                   " sta14.fecha_mov fecha_emis, sta14.hora_comp, %1 serv_desde, %1 serv_hasta,"
                   " sta14.cod_pro_cl cod_client,"
                   " CASE sta14.cod_pro_cl WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci,"
                   " CASE sta14.cod_pro_cl WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit,"
                   " CASE WHEN (sta14de.tcomp_in_s in ('FR', 'DS', 'CR')) THEN sta14.importe_to"
                   " ELSE (sta14.importe_to + sta14.imp_iva) END importe,"
                   " CASE sta14.cod_pro_cl WHEN '000000' THEN gva38.recibe_de ELSE gva14.recibe_de END recibe_de,"
                   " CASE sta14.cod_pro_cl WHEN '000000' THEN gva38.destino_de ELSE gva14.destino_de END destino_de,"
                   " sta14de.n_env_sii, sta14.talonario, gva43.destino_de destino_de_tal, gva43.imp_de imp_de_tal,"
                   " gva43.mail_de mail_de_tal, CAST(1 AS BIT) Ventas, sta14de.id_gva116 id_folio,"
                   " '' RECINTO_RECIBOLEY, sta14.t_doc_dte, sta14DE.FE_ENV_SII,"
                   " sta14.t_doc_dte + ' - ' +gva113.desc_dte Documento, GETDATE() +1 fecha_vto ")
            .arg(sinPeriodo);
    // Supplier dispatches read suppliers (cpa01, or cpa20 for code '000000') and purchase books
    // (cpa56) instead of customers and sales books. Ventas is 0 and the folio comes from
    // id_cpa132, which later sends ObtenerFolio and ObtenerTyp to the purchase side. Destination
    // and mail have no column to come from here, so constants keep the column list complete.
    return QStringLiteral(
               " (sta14.id_sta14 * -1) ID, sta14de.estado_de, sta14de.mo_rechazo, sta14de.t_comp, sta14de.n_comp,"
               " sta14.fecha_mov fecha_emis, sta14.hora_comp, %1 serv_desde, %1 serv_hasta,"
               " sta14.cod_pro_cl cod_client,"
               " CASE sta14.cod_pro_cl WHEN '000000' THEN cpa20.razon_soci ELSE cpa01.nom_provee END razon_soci,"
               " CASE sta14.cod_pro_cl WHEN '000000' THEN cpa20.n_cuit ELSE cpa01.n_cuit END cuit,"
               " CASE WHEN (sta14de.tcomp_in_s in ('FR', 'DS', 'CR')) THEN sta14.importe_to"
               " ELSE (sta14.importe_to + sta14.imp_iva) END importe,"
               " CASE sta14.cod_pro_cl WHEN '000000' THEN cpa20.prov_elect ELSE cpa01.prov_elect END recibe_de,"
               " 'P' destino_de,"
               " sta14de.n_env_sii, sta14.talonario, '' destino_de_tal, cpa56.imp_de imp_de_tal,"
               " CAST(0 AS BIT) mail_de_tal, CAST(0 AS BIT) Ventas, sta14de.id_cpa132 id_folio,"
               " '' RECINTO_RECIBOLEY, sta14.t_doc_dte, sta14DE.FE_ENV_SII,"
               " sta14.t_doc_dte + ' - ' +gva113.desc_dte Documento, GETDATE() +1 fecha_vto ")
        .arg(sinPeriodo);
}

// The inner joins to gva12DE, gva15 and gva43 drop a document that has no electronic record, type
// or book, while missing customer data leaves only empty columns. GVA16 is cross joined because
// WhereVentas refers to GVA16.ETAPA_BOLETA; one row is expected there, since every further row
// would repeat the whole listing.
QString TAdministraCompElectCL::FromVentas()
{
    return QStringLiteral(" gva12 JOIN gva12DE ON (gva12.t_comp = gva12DE.t_comp AND gva12.n_comp = gva12DE.n_comp)"
                          " LEFT JOIN gva14 ON (gva12.cod_client=gva14.cod_client)"
                          " LEFT JOIN gva38 ON (gva12.t_comp = gva38.t_comp AND gva12.n_comp = Gva38.n_comp)"
                          " JOIN gva15 ON (gva15.ident_comp = gva12.t_comp)"
                          " JOIN gva43 ON (gva12.talonario = gva43.talonario)"
                          " LEFT JOIN gva113 ON (gva12.t_doc_dte = gva113.t_doc_dte)"
                          " CROSS JOIN GVA16 ");
}

// Has to be paired with SelectDespachos and WhereDespachos called with the same Clientes value, as
// those name the tables joined here.
QString TAdministraCompElectCL::FromDespachos(bool Clientes)
{
    if (FEsDulan)
        return QStringLiteral(
            " tra84DE JOIN tra84 ON (TRA84.T_COMP = TRA84DE.T_COMP AND TRA84.NRO_DESP = TRA84DE.N_COMP)"
            " LEFT JOIN gva113 ON (tra84.t_doc_dte = gva113.t_doc_dte)"
            " LEFT JOIN gva14 ON (tra84.cod_client = gva14.cod_client)"
            " LEFT JOIN gva38 ON (tra84.t_comp = gva38.t_comp AND tra84.nro_desp = Gva38.n_comp)"
            " JOIN gva43 ON (tra84.talonario = gva43.talonario) ");
    // The electronic record is tied to its movement by the internal type and number (tcomp_in_s,
    // ncomp_in_s), not by the printed t_comp and n_comp.
    QString s = QStringLiteral(
        " sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND sta14.ncomp_in_s = sta14DE.ncomp_in_s)"
        " LEFT JOIN gva113 ON (sta14.t_doc_dte = gva113.t_doc_dte)");
    // The inner join to the book table also separates the two sides: customer dispatches need a
    // book in gva43, supplier ones a book in cpa56.
    if (Clientes)
        s += QStringLiteral(" LEFT JOIN gva14 ON (sta14.cod_pro_cl=gva14.cod_client)"
                            " LEFT JOIN gva38 ON (sta14.t_comp = gva38.t_comp AND sta14.n_comp = Gva38.n_comp)"
                            " JOIN gva43 ON (sta14.talonario = gva43.talonario) ");
    else
        s += QStringLiteral(
            " LEFT JOIN cpa01 ON (sta14.cod_pro_cl=cpa01.cod_provee)"
            " LEFT JOIN cpa20 ON (sta14.tcomp_in_s = cpa20.tcomp_in_c AND sta14.ncomp_in_s = cpa20.ncomp_in_c)"
            " JOIN cpa56 ON (sta14.talonario = cpa56.talonario) ");
    return s;
}

// Adds AND only when both sides have text, so the first condition needs no special case: an empty
// Where plus "a" gives " a ", and adding "b" gives " a  AND  b ". Conditions are not wrapped in
// parentheses, so one that contains an OR must bring its own, or the AND would bind to only part
// of it.
void TAdministraCompElectCL::AgregarCondicion(QString& Where, const QString& Condicion)
{
    if (!Where.trimmed().isEmpty() && !Condicion.trimmed().isEmpty())
        Where += QStringLiteral(" AND ");
    Where += u' ' + Condicion + u' ';
}

// Turns the marked state flags into one IN list; with pending and rejected marked, the list holds
// the letters P and R. The column is left unqualified so that the same text serves gva12de,
// tra84de and sta14de, which works only while a single joined table has a column of that name.
QString TAdministraCompElectCL::WhereEstados()
{
    QString s = QStringLiteral(" estado_de IN (");
    const auto agregar = [&s](bool marcado, const char* letra) {
        if (marcado)
            s += SqlQuoted(QString::fromLatin1(letra)) + QStringLiteral(", ");
    };
    agregar(FPendiente_SII, "P");
    agregar(FEnviado_SII, "S");
    agregar(FRechazado_SII, "R");
    agregar(FAceptado_SII, "A");
    agregar(FAceptado_Rep_SII, "O");
    // Each letter was added with a trailing comma and blank, so the last pair is cut before the
    // parenthesis is closed.
    if (s.endsWith(QStringLiteral(", ")))
        s.chop(2);
    return s + u')';
}

// Builds the user's filters for whichever table is named, so that sales and dispatches are
// narrowed alike in the listing and in the folio queries. Equal lower and upper numbers pick a
// single document, which is how the overload of EnviarRecibir for one document works.
QString TAdministraCompElectCL::FiltrosComprobante(const QString& Tabla)
{
    QString w;
    // TRA84 keeps the document number under another column name; the other tables call it n_comp.
    const QString numero = (FEsDulan && Tabla.compare(QStringLiteral("TRA84"), Qt::CaseInsensitive) == 0)
                               ? QStringLiteral("NRO_DESP")
                               : QStringLiteral("n_comp");
    if (TieneValor(FFiltro_TComp))
        AgregarCondicion(w, Tabla + QStringLiteral(".t_comp = ") + SqlQuoted(FFiltro_TComp.ToString()));
    // A blank bound means no limit on that side, whereas the type and document type filters apply
    // as soon as they are set, even to an empty text.
    if (TieneValor(FFiltro_NCompDesde) && !FFiltro_NCompDesde.ToString().trimmed().isEmpty())
        AgregarCondicion(w, Tabla + u'.' + numero + QStringLiteral(" >= ") + SqlQuoted(FFiltro_NCompDesde.ToString()));
    if (TieneValor(FFiltro_NCompHasta) && !FFiltro_NCompHasta.ToString().trimmed().isEmpty())
        AgregarCondicion(w, Tabla + u'.' + numero + QStringLiteral(" <= ") + SqlQuoted(FFiltro_NCompHasta.ToString()));
    if (TieneValor(FFiltro_TDocDTE))
        AgregarCondicion(w, Tabla + QStringLiteral(".t_doc_dte = ") + SqlQuoted(FFiltro_TDocDTE.ToString()));
    return w;
}

// Combines states, user filters, the exclusion of annulled documents and the receipt stage. Any
// query using it must have both gva12 and GVA16 in its FROM, including the folio subquery.
QString TAdministraCompElectCL::WhereVentas()
{
    QString w;
    AgregarCondicion(w, WhereEstados());
    const QString filtros = FiltrosComprobante(QStringLiteral("GVA12"));
    if (!filtros.trimmed().isEmpty())
        AgregarCondicion(w, filtros.trimmed());
    AgregarCondicion(w, QStringLiteral("gva12.estado <> ") + SqlQuoted(QStringLiteral("ANU")));
    // Receipts (types 39 and 41) pass only if they satisfy the stage condition. With
    // FProcesarSoloBoletas nothing else passes; without it the other types pass whatever the
    // stage, which is why that form needs the outer parentheses around its OR.
    const QString etapas = SQLBoletaEnEtapaDeEnvio(QStringLiteral("GVA12"), QStringLiteral("GVA16.ETAPA_BOLETA"));
    if (FProcesarSoloBoletas)
        AgregarCondicion(w, QStringLiteral("(GVA12.T_DOC_DTE IN ('39', '41')) AND ") + etapas);
    else
        AgregarCondicion(w, QStringLiteral("(( NOT GVA12.T_DOC_DTE IN ('39', '41')) OR ") + etapas + u')');
    return w;
}

// Must be used with the FROM variant of the same Clientes value. The folio queries reuse it too,
// so a change here alters both which documents are listed and which authorisations are loaded.
QString TAdministraCompElectCL::WhereDespachos(bool Clientes)
{
    QString w;
    AgregarCondicion(w, WhereEstados());
    const QString filtros = FiltrosComprobante(FEsDulan ? QStringLiteral("TRA84") : QStringLiteral("STA14"));
    if (!filtros.trimmed().isEmpty())
        AgregarCondicion(w, filtros.trimmed());
    // The STA14 tables hold customer and supplier dispatches together, so the internal type tells
    // them apart: RE, FR and CR go to customers and DS to suppliers. TRA84 needs no such
    // condition.
    if (!FEsDulan) {
        if (Clientes)
            AgregarCondicion(w, QStringLiteral("(sta14de.tcomp_in_s in (%1, %2, %3))")
                                    .arg(SqlQuoted(QStringLiteral("RE")), SqlQuoted(QStringLiteral("FR")),
                                         SqlQuoted(QStringLiteral("CR"))));
        else
            AgregarCondicion(w, QStringLiteral("sta14de.tcomp_in_s = ") + SqlQuoted(QStringLiteral("DS")));
    }
    return w;
}

// Only the body of one SELECT; the leading blanks in the pieces let them be joined, or placed in a
// UNION, without further separators.
QString TAdministraCompElectCL::SentenciaVentas()
{
    return QStringLiteral(" SELECT ") + SelectVentas() + QStringLiteral(" FROM   ") + FromVentas() +
           QStringLiteral(" WHERE  ") + WhereVentas();
}

QString TAdministraCompElectCL::SentenciaDespachos(bool Clientes)
{
    return QStringLiteral(" SELECT ") + SelectDespachos(Clientes) + QStringLiteral(" FROM   ") +
           FromDespachos(Clientes) + QStringLiteral(" WHERE  ") + WhereDespachos(Clientes);
}

// --- Listing -----------------------------------------------------------------------------------------------------

void TAdministraCompElectCL::ConsultarComprobantes()
{
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL.ConsultarComprobantes"));
    // Runs before the statement is built, so anything it changes in the filters still reaches the
    // query.
    AntesDeConsultar();
    AbrirConsulta(dstComprobantes, SentenciaComprobantes(), false);
    CopiarAMemoria();
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL.ConsultarComprobantes"));
}

// Rebuilds the memory table from the open listing query. Controls stay disabled during the copy
// and are enabled again on every way out, exceptions included.
void TAdministraCompElectCL::CopiarAMemoria()
{
    mdstComprobantes->DisableControls();
    AlSalir habilitar([this] { mdstComprobantes->EnableControls(); });
    mdstComprobantes->Close();
    // The tag marks whether the structure has been built: 0 means not yet, 1 means done. Fields
    // are therefore created once, while the table is closed, and later listings only replace the
    // rows. Since the structure is not rebuilt, a column the query gains afterwards would not
    // appear.
    if (mdstComprobantes->Tag() == 0) {
        CopiarEstructura(dstComprobantes, mdstComprobantes, Variant(), false);
        // The listing SQL does not return this column; the user's selection lives only in the
        // memory table.
        if (!mdstComprobantes->FindField(QStringLiteral("SELECCIONADO")))
            mdstComprobantes->AddField<TBooleanField>(QStringLiteral("SELECCIONADO"));
        mdstComprobantes->SetTag(1);
    }
    mdstComprobantes->Open();
    // Every copied row carries the manager's default selection.
    if (mdstComprobantes->CanAppendInBulk()) {
        // One pass: each listing field paired once with the memory field of its name, the selection set with the
        // row, the calculated fields computed once per row.
        TField* recId = mdstComprobantes->RecIdField();
        std::vector<TMemFieldCopy> pares;
        for (int i = 0; i < mdstComprobantes->FieldCount(); ++i) {
            TField* propio = mdstComprobantes->Fields(i);
            // Calculated fields and the record id are filled by the memory table itself, so only
            // true data fields are paired.
            if (propio->FieldKind() != fkData || propio == recId)
                continue;
            // A memory field without a counterpart in the query, such as SELECCIONADO, gets no
            // pair here; its value comes from the constant passed to AppendRecordsFrom.
            if (const TField* fuente = dstComprobantes->FindField(propio->FieldName()))
                pares.push_back({fuente, propio});
        }
        mdstComprobantes->AppendRecordsFrom(
            *dstComprobantes, pares,
            {{mdstComprobantes->FieldByName(QStringLiteral("SELECCIONADO")), Variant(DefaultSeleccionado)}});
    } else {
        // The slower way with the same outcome: rows are copied first and the selection is set
        // over all of them in a second pass.
        CopiarRegistros(dstComprobantes, mdstComprobantes);
        MarcarTodos(QStringLiteral("SELECCIONADO"), mdstComprobantes, DefaultSeleccionado);
    }
    // Leaves the cursor on the first row for whoever shows or walks the listing next.
    mdstComprobantes->First();
    // The listing's rows live on in the memory table only: nothing reads the query's copy once it is copied.
    dstComprobantes->Close();
}

// --- CAFs --------------------------------------------------------------------------------------------------------

QString TAdministraCompElectCL::SentenciaFoliosVentas()
{
    // Loads the authorisations the listed sales and customer dispatches point to, each once
    // however many documents share it, because the ids are only tested with IN. It repeats the
    // listing's conditions, so its joins must provide every table WhereVentas names, GVA16 among
    // them.
    QString s =
        QStringLiteral("SELECT id_gva116 id_folio, xml_folio FROM GVA116 WHERE id_gva116 IN (SELECT gva12de.id_gva116 "
                       "FROM gva12de JOIN gva12 ON (gva12de.t_comp = gva12.t_comp AND gva12de.n_comp = gva12.n_comp) "
                       "CROSS JOIN GVA16 WHERE ") +
        WhereVentas();
    if (FEsDulan)
        s += QStringLiteral(
            " UNION SELECT TRA84de.id_gva116 FROM TRA84de JOIN tra84 ON (TRA84.T_COMP = TRA84DE.T_COMP AND "
            "TRA84.NRO_DESP = TRA84DE.N_COMP) WHERE ");
    else
        s += QStringLiteral(
            " UNION SELECT sta14de.id_gva116 FROM sta14de JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND "
            "sta14.ncomp_in_s = sta14DE.ncomp_in_s) WHERE ");
    // The closing parenthesis ends the IN list opened at the start, with both halves of the UNION
    // inside it.
    return s + WhereDespachos(true) + u')';
}

// Counterpart for supplier dispatches: same shape, but the ids refer to cpa132 and only the
// supplier condition applies. The id is renamed to id_folio so that ObtenerFolio can search both
// data sets alike.
QString TAdministraCompElectCL::SentenciaFoliosCompras()
{
    QString s;
    if (FEsDulan)
        s = QStringLiteral(
            "SELECT id_cpa132 id_folio, xml_folio FROM cpa132 WHERE id_cpa132 IN (SELECT TRA84de.id_cpa132 FROM "
            "TRA84de JOIN tra84 ON (TRA84.T_COMP = TRA84DE.T_COMP AND TRA84.NRO_DESP = TRA84DE.N_COMP) WHERE ");
    else
        s = QStringLiteral(
            "SELECT id_cpa132 id_folio, xml_folio FROM cpa132 WHERE id_cpa132 IN (SELECT sta14de.id_cpa132 FROM "
            "sta14de JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND sta14.ncomp_in_s = "
            "sta14DE.ncomp_in_s) WHERE ");
    return s + WhereDespachos(false) + u')';
}

void TAdministraCompElectCL::ConsultarFolios()
{
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL.ConsultarFolios"));
    // The data sets are created once and kept, so later runs only reopen them with the current
    // filters.
    for (auto* dst : {&FdstFoliosVtas, &FdstFoliosCompras}) {
        if (!*dst) {
            *dst = std::make_unique<TCustomADODataSet>();
            (*dst)->SetConnection(&Conexion());
        }
    }
    AbrirConsulta(FdstFoliosVtas.get(), SentenciaFoliosVentas(), false);
    AbrirConsulta(FdstFoliosCompras.get(), SentenciaFoliosCompras(), false);
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL.ConsultarFolios"));
}

// Needs ConsultarFolios to have run; before that, or for a null or unknown id, it returns null and
// the caller leaves the item without an authorisation. The caller owns the returned object.
std::unique_ptr<TDTEFolio> TAdministraCompElectCL::ObtenerFolio(bool Ventas, const Variant& IdFolio)
{
    // The same id number can exist in GVA116 and in cpa132, so the row's Ventas flag has to choose
    // the data set; searching the wrong one could find another book's authorisation.
    TCustomADODataSet* dst = Ventas ? FdstFoliosVtas.get() : FdstFoliosCompras.get();
    if (!dst || !dst->Active() || IdFolio.IsClear())
        return nullptr;
    if (!dst->Locate(QStringLiteral("ID_FOLIO"), IdFolio))
        return nullptr;
    auto folio = std::make_unique<TDTEFolio>();
    folio->loadSIIXml(dst->FieldByName(QStringLiteral("XML_FOLIO"))->AsString());
    return folio;
}

// --- Filling an item ---------------------------------------------------------------------------------------------

QString TAdministraCompElectCL::SentenciaEstadoActual(TComprobante& Comprobante, bool ConBloqueo) const
{
    // The state is both selected and required in the WHERE, so the query returns a row only while
    // the document still has the state the item was loaded with. With ConBloqueo, SQL Server's
    // UPDLOCK holds that row until the surrounding transaction ends, which keeps another process
    // from changing the state between this check and the update that follows it.
    QString tabla;
    if (!Comprobante.TipoComprobanteDespachos())
        tabla = QStringLiteral("gva12de ");
    else if (FEsDulan)
        tabla = QStringLiteral("tra84de ");
    else
        tabla = QStringLiteral("sta14de ");
    return QStringLiteral("SELECT estado_de FROM ") + tabla +
           (ConBloqueo ? QStringLiteral(" WITH (UPDLOCK) ") : QString()) + QStringLiteral(" WHERE t_comp = ") +
           SqlQuoted(Comprobante.TComp()) + QStringLiteral(" AND ") + QStringLiteral("       n_comp = ") +
           SqlQuoted(Comprobante.NComp()) + QStringLiteral(" AND ") + QStringLiteral("       estado_de = ") +
           SqlQuoted(Comprobante.EstadoDe());
}

QString TAdministraCompElectCL::LeerEstadoActual(TComprobante& Comprobante, bool ConBloqueo)
{
    // No match means the document has moved on or is gone. The answer is then an empty text, which
    // differs from any state letter the item may carry.
    if (!AbrirConsulta(FdstConsulta, SentenciaEstadoActual(Comprobante, ConBloqueo), false)) {
        FdstConsulta->Close();
        return QString();
    }
    // The value is read before closing, since the data set is shared with the other helper
    // queries.
    const QString estado = FdstConsulta->FieldByName(QStringLiteral("estado_de"))->AsString();
    FdstConsulta->Close();
    return estado;
}

QString TAdministraCompElectCL::EstadoActual(TComprobante& Comprobante) { return LeerEstadoActual(Comprobante, false); }

// Prefers the total written in the document's stored XML over the listed amount. The fallback is
// read from the current row of the memory table, so the cursor has to stand on the same document
// as TComp and NComp. Any doubt (no row, empty XML, missing tag, unreadable number or an
// exception) ends in that fallback instead of stopping the load.
double TAdministraCompElectCL::MontoTotal(const QString& TComp, const QString& NComp)
{
    const double importe = mdstComprobantes->FieldByName(QStringLiteral("IMPORTE"))->AsFloat();
    try {
        const QString tipo = TComp.trimmed().toUpper();
        // The trimmed, upper-case type selects the table holding the XML: REM reads STA14DE, DES
        // reads TRA84DE, and everything else is looked up among the sales.
        const QString tabla = tipo == u"REM"   ? QStringLiteral("STA14DE")
                              : tipo == u"DES" ? QStringLiteral("TRA84DE")
                                               : QStringLiteral("GVA12DE");
        if (!AbrirConsulta(FdstConsulta,
                           QStringLiteral(" SELECT XML_COMP FROM ") + tabla + QStringLiteral(" WHERE T_COMP = ") +
                               SqlQuoted(TComp) + QStringLiteral(" AND N_COMP = ") + SqlQuoted(NComp),
                           false)) {
            FdstConsulta->Close();
            return importe;
        }
        const QString xml = FdstConsulta->FieldByName(QStringLiteral("XML_COMP"))->AsString();
        FdstConsulta->Close();
        if (xml.trimmed().isEmpty())
            return importe;
        const int desde = xml.indexOf(QStringLiteral("<MntTotal>"));
        const int hasta = xml.indexOf(QStringLiteral("</MntTotal>"));
        // A missing closing tag gives -1, which is below any valid start, so this one comparison
        // covers both an absent and a misplaced end.
        if (desde < 0 || hasta < desde)
            return importe;
        // Skips the ten characters of the opening tag. For "<MntTotal>11900</MntTotal>" found at
        // 0, inicio is 10 and hasta is 15, so five characters are taken and 11900 is returned.
        const int inicio = desde + int(QStringLiteral("<MntTotal>").size());
        double valor = 0;
        if (!TryStrToFloat(xml.mid(inicio, hasta - inicio).trimmed(), valor))
            return importe;
        return valor;
    } catch (const Exception&) {
        return importe;
    }
}

// Answers from the cache while one exists, which is only during CrearComprobantes; at other times
// the template is read anew. Empty results are cached as well, so a book without a template is
// queried once per pass.
QString TAdministraCompElectCL::ObtenerTyp(const QString& TComp, const QString& Talonario, bool Ventas)
{
    // The key joins type, book and side, for example "FAC|12|V" for a sales document of book 12.
    // The side is needed because sales and purchase books are numbered in separate tables.
    const QString clave = TComp + u'|' + Talonario.trimmed() + u'|' + (Ventas ? u'V' : u'C');
    if (FTypsCorrida) {
        const auto i = FTypsCorrida->constFind(clave);
        if (i != FTypsCorrida->cend())
            return i.value();
    }
    const QString typ = LeerTyp(TComp, Talonario, Ventas);
    if (FTypsCorrida)
        FTypsCorrida->insert(clave, typ);
    return typ;
}

QString TAdministraCompElectCL::LeerTyp(const QString& TComp, const QString& Talonario, bool Ventas)
{
    // The book number goes into the text as a number only.
    bool esNumero = false;
    const int talonario = Talonario.trimmed().toInt(&esNumero);
    // A book that is not a number has no template to look up, and the empty text is the same
    // answer as for a template not found.
    if (!esNumero)
        return QString();
    QString sql;
    // A sales book can have several templates per document type, so the query asks for the one
    // marked as habitual. On the purchase side the book alone decides and TComp plays no part.
    if (Ventas)
        sql = QStringLiteral("SELECT MEMO_TYP FROM TYPS WHERE NOMBRE_TYP = (SELECT NOMB_TYP FROM GVA44 WHERE "
                             "TALONARIO = ") +
              QString::number(talonario) + QStringLiteral(" AND TIPO = ") + SqlQuoted(TComp) +
              QStringLiteral(" AND HABITUAL = ") + SqlQuoted(QStringLiteral("S")) + u')';
    else
        // Purchase-side books name their template in CPA56.N_TYP, as TYPS stores it.
        sql = QStringLiteral("SELECT MEMO_TYP FROM TYPS WHERE NOMBRE_TYP = (SELECT N_TYP FROM CPA56 WHERE "
                             "TALONARIO = ") +
              QString::number(talonario) + u')';
    if (!AbrirConsulta(FdstConsulta, sql, false)) {
        FdstConsulta->Close();
        return QString();
    }
    const QString memo = FdstConsulta->FieldByName(QStringLiteral("MEMO_TYP"))->AsString();
    FdstConsulta->Close();
    return memo;
}

// Fills an item from the current row of the memory table, without moving the cursor. It returns
// false when the document must be skipped; the item is then only partly filled and should be
// discarded.
bool TAdministraCompElectCL::CargarComprobante(TComprobante& Comprobante)
{
    TDataSet* m = mdstComprobantes;
    const auto campo = [m](const char* nombre) { return m->FieldByName(QString::fromLatin1(nombre)); };
    // Type, number and state go in first because the check below builds its query from them.
    Comprobante.SetTComp(campo("T_COMP")->AsString());
    Comprobante.SetNComp(campo("N_COMP")->AsString());
    Comprobante.SetEstadoDe(campo("ESTADO_DE")->AsString());
    Comprobante.SetEsDulan(FEsDulan);
    // A row whose state changed since it was listed is left out.
    if (EstadoActual(Comprobante) != Comprobante.EstadoDe())
        return false;
    Comprobante.SetNroEnvSII(campo("N_ENV_SII")->AsString());
    // A DESTINO column, when the listing has one, takes precedence over the destination stored for
    // the customer.
    if (TField* destino = m->FindField(QStringLiteral("DESTINO")))
        Comprobante.SetDestinoEnvio(destino->AsString());
    else
        Comprobante.SetDestinoEnvio(campo("DESTINO_DE")->AsString());
    Comprobante.SetRecepElect(campo("RECIBE_DE")->AsBoolean());
    Comprobante.SetDestMailTal(campo("MAIL_DE_TAL")->AsBoolean());
    Comprobante.SetDestImpTal(campo("IMP_DE_TAL")->AsBoolean());
    Comprobante.SetFechaEmis(campo("FECHA_EMIS")->AsDateTime());
    // An empty service date becomes 0, which here stands for no service period.
    Comprobante.SetServDesde(campo("SERV_DESDE")->IsNull() ? TDateTime(0) : campo("SERV_DESDE")->AsDateTime());
    Comprobante.SetServHasta(campo("SERV_HASTA")->IsNull() ? TDateTime(0) : campo("SERV_HASTA")->AsDateTime());
    Comprobante.SetTDocDte(campo("T_DOC_DTE")->AsString());
    // "33 - Factura electrónica": the type's code is a padded column, its blanks are not the text's.
    Comprobante.SetDescDocDte(campo("DOCUMENTO")->AsString().simplified());
    // Without an authorisation the item's folio is left as it was created, and the load still
    // succeeds.
    if (auto folio = ObtenerFolio(campo("VENTAS")->AsBoolean(), campo("ID_FOLIO")->Value()))
        Comprobante.DTEFolio().loadSIIXml(folio->XML());
    Comprobante.SetRutReceptor(QuitarCerosIzquierda(campo("CUIT")->AsString()));
    // Has to run while the cursor is on this row, because the fallback amount is read from it.
    Comprobante.SetMontoTotal(MontoTotal(Comprobante.TComp(), Comprobante.NComp()));
    // Print items take their page rules from the book's print template.
    if (auto* imp = dynamic_cast<TCompIMP*>(&Comprobante)) {
        const QString typ =
            ObtenerTyp(Comprobante.TComp(), campo("TALONARIO")->AsString(), campo("VENTAS")->AsBoolean());
        imp->ReplaceNewPageByEnddoc = TParserTyp::ReplaceNewPageByEndDoc(typ);
        // Page height is calculated only when both conditions hold: the installation flag is set
        // and the template is in ticket mode.
        imp->CalculatePageHeight = FEsDulan && TParserTyp::IsTicketMode(typ);
    }
    return true;
}

// --- Building the item lists ---------------------------------------------------------------------------------------

void TAdministraCompElectCL::CrearComprobantes(TComprobantes& AEnviar, TComprobantes& ARecibir)
{
    // Walks the listing once and divides the selected rows into documents to upload and documents
    // to ask about. A row can also end in neither list: held back with a result line, changed
    // since it was listed, or in a state that allows neither step.
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL.CrearComprobantes"));
    TDataSet* m = mdstComprobantes;
    // Dispatch rows carry negative ids: ascending "id" puts them first.
    mdstComprobantes->SetSortedField(m->FieldByName(QStringLiteral("ID"))->FieldName());
    // Gives ObtenerTyp a cache for this pass only, so templates edited between runs are picked up.
    // The exit guard drops it and removes the sort order even if a row throws.
    FTypsCorrida.emplace();
    AlSalir sinOrden([this] {
        mdstComprobantes->SetSortedField(QString());
        FTypsCorrida.reset();
    });
    m->First();
    while (!m->Eof()) {
        if (m->FieldByName(QStringLiteral("Seleccionado"))->AsBoolean()) {
            const QString estado = m->FieldByName(QStringLiteral("ESTADO_DE"))->AsString();
            // A document already sent needs only a state query, so the validity of its
            // authorisation is not checked; for any other state it is.
            if (EstadoDEDesdeTexto(estado) != TEstadoDE::Enviado && !CAFVigente()) {
                // A document without an authorisation of its own is held back for that, not for an expired one.
                const TField* caf = m->FindField(QStringLiteral("ID_FOLIO"));
                const QString linea = m->FieldByName(QStringLiteral("DOCUMENTO"))->AsString().simplified() +
                                      QStringLiteral(" - ") + m->FieldByName(QStringLiteral("N_COMP"))->AsString() +
                                      QStringLiteral(" - ") + EstadoCAFNoVigente(caf && !caf->IsNull());
                ListaResultados().append(linea);
                // The run counts it as a failure: the log holds its line.
                ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.CrearComprobantes: ") + linea);
            } else {
                std::unique_ptr<TComprobante> c = NuevoComprobante();
                if (CargarComprobante(*c)) {
                    // A rejection this run learned is not uploaded again, unchanged, by the same run: its line says
                    // it was rejected, why and what to do.
                    const auto rechazo =
                        EstadoDEDesdeTexto(c->EstadoDe()) == TEstadoDE::Rechazado
                            ? FRechazosDeLaCorrida.constFind(c->TComp().trimmed() + u'|' + c->NComp().trimmed())
                            : FRechazosDeLaCorrida.constEnd();
                    // Only an item still in the rejected state can match, and the key is the
                    // trimmed type and number joined by a bar. Once the document has been changed
                    // to another state, it follows the normal path below.
                    if (rechazo != FRechazosDeLaCorrida.constEnd())
                        ListaResultados().append(rechazo.value());
                    else if (c->EstadoPosibleEnviar())
                        AEnviar.Add(std::move(c));
                    else if (c->EstadoPosibleRecibir())
                        ARecibir.Add(std::move(c));
                }
            }
        }
        m->Next();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL.CrearComprobantes"));
}

// Loads every selected row whatever its state, without separating uploads from queries. Rows whose
// state changed since the listing are still left out by CargarComprobante.
void TAdministraCompElectCL::ComprobantesSeleccionados(TComprobantes& AComprobantes)
{
    TDataSet* m = mdstComprobantes;
    m->First();
    while (!m->Eof()) {
        if (m->FieldByName(QStringLiteral("Seleccionado"))->AsBoolean()) {
            std::unique_ptr<TComprobante> c = NuevoComprobante();
            if (CargarComprobante(*c))
                AComprobantes.Add(std::move(c));
        }
        m->Next();
    }
}

// --- Splitting and sending -----------------------------------------------------------------------------------------

std::unique_ptr<TComprobante> TAdministraCompElectCL::CopiarComprobante(TComprobante& AComprobante)
{
    // Copies through NuevoComprobante, so the copy has the concrete type this manager works with.
    // A property added to the item has to be copied here too, or it is lost when a list is split
    // or cut into lots.
    std::unique_ptr<TComprobante> c = NuevoComprobante();
    c->SetTComp(AComprobante.TComp());
    c->SetNComp(AComprobante.NComp());
    c->SetEstadoDe(AComprobante.EstadoDe());
    c->SetNroEnvSII(AComprobante.NroEnvSII());
    c->SetDestinoEnvio(AComprobante.DestinoEnvio());
    c->SetRecepElect(AComprobante.RecepElect());
    c->SetDestMailTal(AComprobante.DestMailTal());
    c->SetDestImpTal(AComprobante.DestImpTal());
    c->SetFechaEmis(AComprobante.FechaEmis());
    c->SetServDesde(AComprobante.ServDesde());
    c->SetServHasta(AComprobante.ServHasta());
    c->SetTDocDte(AComprobante.TDocDte());
    c->SetDescDocDte(AComprobante.DescDocDte());
    // An item without an authorisation has no XML to parse, so the copy simply stays without one.
    if (!AComprobante.DTEFolio().XML().isEmpty())
        c->DTEFolio().loadSIIXml(AComprobante.DTEFolio().XML());
    c->SetRutReceptor(AComprobante.RutReceptor());
    c->SetMontoTotal(AComprobante.MontoTotal());
    c->SetEsDulan(AComprobante.EsDulan());
    const auto* origen = dynamic_cast<const TCompIMP*>(&AComprobante);
    // Print settings are carried over only when both source and copy are print items; otherwise
    // there is nowhere to read or write them.
    if (auto* imp = dynamic_cast<TCompIMP*>(c.get()); imp && origen) {
        imp->ReplaceNewPageByEnddoc = origen->ReplaceNewPageByEnddoc;
        imp->CalculatePageHeight = origen->CalculatePageHeight;
        imp->Imagen_FileName = origen->Imagen_FileName;
        imp->DestImpresion = origen->DestImpresion;
    }
    // Runs last, when the common properties are already in place, so that a specialised manager
    // can carry over its own data.
    CopiarDatos(AComprobante, *c);
    return c;
}

// Returns a new list of copies, leaving the source list and its items untouched. The copies are
// independent, so the caller may free the source afterwards.
std::unique_ptr<TComprobantes> TAdministraCompElectCL::SepararComprobantes(TComprobantes& AComprobantes, bool Boletas)
{
    auto lista = std::make_unique<TComprobantes>();
    for (TComprobante* c : AComprobantes.Comprobantes())
        if (EsBoleta(*c) == Boletas)
            lista->Add(CopiarComprobante(*c));
    return lista;
}

// Creates the send module on first use and sets up its company data once. After a reset of
// FdmDTECL the next call builds and fills a new one, so parameters changed in the meantime take
// effect then. The certificate is not set here: RefrescarCertificados has to do it before anything
// is signed.
IModuloEnvioDTE& TAdministraCompElectCL::DmDTE()
{
    if (!FdmDTECL) {
        FdmDTECL = FFabricaModuloEnvio ? FFabricaModuloEnvio() : CrearModuloEnvioDTE(&Conexion());
        const TDatosEmisorDTE d = FDatosEmisor ? FDatosEmisor() : DatosEmisorDelEntorno();
        TSistema& s = FdmDTECL->Sistema();
        s.FchResol = d.FecInsDE;
        // The parameter is a floating-point number and the module wants an integer, so the
        // decimals are cut off: 80.0 becomes 80.
        s.NroResol = static_cast<qint32>(std::trunc(d.ResSII));
        s.RutCompany = QuitarCerosIzquierda(d.CUIT);
        s.systemDir = d.SystemDir;
        s.workingDir = d.WorkingDir;
        // Starts in the environment of ordinary documents; receipt lots must overwrite it after
        // the module exists.
        s.ambienteProduccion = d.AmbienteProduccion;
        s.FechaResolucionBoleta = d.FechaInclusionBoleta;
        s.NroResolucionBoleta = d.NroResolucionBoleta;
    }
    return *FdmDTECL;
}

// Loads the certificate on first use and keeps it until EliminarCertificado. Without a factory it
// is looked up for the current user through the shared helper query, so no result of that data set
// may still be needed when this is called.
TCertificadoActivo& TAdministraCompElectCL::CertificadoActivo()
{
    if (!FCertificadoActivo) {
        if (FFabricaCertificado) {
            FCertificadoActivo = FFabricaCertificado();
        } else {
            if (!FConsultaCertificados)
                FConsultaCertificados = std::make_unique<TConsultaCertificadosDataSet>(FdstConsulta);
            FCertificadoActivo = std::make_unique<TCertificadoActivo>(*FConsultaCertificados,
                                                                      Inicializacion().UsuarioNombre(), true, false);
        }
    }
    return *FCertificadoActivo;
}

// Copies the active certificate's RUT, file and password into the send module. It is repeated for
// every lot because the module may have just been created and would otherwise have no signer. It
// also creates both objects if they do not exist yet.
void TAdministraCompElectCL::RefrescarCertificados()
{
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL.RefrescarCertificados"));
    TCertificadoActivo& cert = CertificadoActivo();
    TSistema& s = DmDTE().Sistema();
    s.RutEnvia = cert.RUT();
    s.certFileName = cert.FileName();
    s.certPassword = cert.Clave();
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL.RefrescarCertificados"));
}

// Also tells the user that no document changed, which holds because EnviarRecibir makes this check
// before the first upload.
QString TextoClaveCertificadoNoAbre(const QString& Rut)
{
    return QStringLiteral("No se firmó ni se envió ningún documento: ") + TextoClaveGuardadaNoAbre(Rut) +
           QStringLiteral("; los documentos siguen como estaban.");
}

// An empty text means there is nothing to report; otherwise it is the message for the user. Only a
// password that does not open the certificate counts here.
QString TAdministraCompElectCL::FallaClaveCertificado()
{
    TCertificadoActivo* cert = nullptr;
    try {
        cert = &CertificadoActivo();
    } catch (const Exception&) {
        return {};  // without a certificate the lots say so themselves
    }
    return FallaClaveCertificadoActivo(*cert).isEmpty() ? QString() : TextoClaveCertificadoNoAbre(cert->RUT());
}

void TAdministraCompElectCL::EliminarCertificado()
{
    // The name has to be taken first, because it is no longer available once the certificate
    // object is gone.
    const QString archivo = FCertificadoActivo ? FCertificadoActivo->FileName() : QString();
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL.EliminarCertificado DeleteFile: ") + archivo);
    // Freeing the certificate removes its file and private folder.
    FCertificadoActivo.reset();
    // Covers the case where the file is still on disk after the object has been released.
    if (!archivo.isEmpty() && QFile::exists(archivo))
        QFile::remove(archivo);
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL.EliminarCertificado DeleteFile: ") + archivo);
}

void TAdministraCompElectCL::EnviarLote(TComprobantes& AComprobantes, bool Boletas)
{
    // The module goes after the lot, unless the lot is one of several of one list (EnviarBoletas lets it go).
    AlSalir liberar([this] {
        if (!FLotesCompartenModulo)
            FdmDTECL.reset();
    });
    // This comes first because it creates the module; the receipt environment set below would be
    // overwritten if the module were built afterwards.
    RefrescarCertificados();
    // Only receipts change the environment. Other documents rely on the value DmDTE gave to a new
    // module, so they must not be sent through a module last used for receipts.
    if (Boletas) {
        const TDatosEmisorDTE d = FDatosEmisor ? FDatosEmisor() : DatosEmisorDelEntorno();
        DmDTE().Sistema().ambienteProduccion = d.AmbienteProduccionBoleta;
    }
    Enviar(AComprobantes);
}

// Sends receipts in envelopes of at most 500. A list of 1200 goes as three lots (0 to 499, 500 to
// 999 and 1000 to 1199), while exactly 500 still goes as one. An exception in one lot leaves the
// remaining ones unsent in this run, without undoing those before it.
void TAdministraCompElectCL::EnviarBoletas(TComprobantes& ABoletas)
{
    constexpr int TamanoSobre = 500;
    if (ABoletas.Count() <= TamanoSobre) {
        EnviarLote(ABoletas, true);
        return;
    }
    // The lots of one list share one send module: its reader connections and their server backends, its signer
    // and its parameters stay from one lot to the next. Each lot is still its own send (certificate refreshed,
    // receipt environment set, its own transaction); the module goes after the last lot, or after the lot that
    // failed, which ends the list.
    FLotesCompartenModulo = true;
    AlSalir liberar([this] {
        FLotesCompartenModulo = false;
        FdmDTECL.reset();
    });
    const std::vector<TComprobante*> todas = ABoletas.Comprobantes();
    for (size_t desde = 0; desde < todas.size(); desde += TamanoSobre) {
        // Each lot holds copies that are freed when its turn ends; the original list stays whole
        // and owned by the caller.
        TComprobantes sobre;
        for (size_t i = desde; i < todas.size() && i < desde + TamanoSobre; ++i)
            sobre.Add(CopiarComprobante(*todas[i]));
        EnviarLote(sobre, true);
    }
}

void TAdministraCompElectCL::RecibirLote(TComprobantes& AComprobantes, bool Boletas)
{
    // The module is released after each receive lot, sharing flag or not, so ordinary documents
    // and receipts are never asked through the same instance.
    AlSalir liberar([this] { FdmDTECL.reset(); });
    RefrescarCertificados();
    const TDatosEmisorDTE d = FDatosEmisor ? FDatosEmisor() : DatosEmisorDelEntorno();
    // Both cases are set explicitly, unlike in EnviarLote, so the environment does not depend on
    // how the module was left.
    DmDTE().Sistema().ambienteProduccion = Boletas ? d.AmbienteProduccionBoleta : d.AmbienteProduccion;
    Recibir(AComprobantes);
}

void TAdministraCompElectCL::Enviar(TComprobantes& AComprobantes) { AComprobantes.Enviar(); }

void TAdministraCompElectCL::Recibir(TComprobantes& AComprobantes) { AComprobantes.Recibir(); }

bool TAdministraCompElectCL::CAFVigente() { return true; }

// Two different remedies: a linked authorisation has expired, or none was ever linked and the user
// has to load one. LineaCAFNoVigente recognises lines by these texts.
QString EstadoCAFNoVigente(bool Asociado)
{
    return Asociado ? QStringLiteral("Estado: El DTE tiene asociado un CAF vencido.")
                    : QStringLiteral("Estado: El DTE no tiene asociado un CAF. Cargue la autorización de folios (CAF) "
                                     "en su talonario y vuelva a enviarlo.");
}

// Returns an empty text for a valid RUT, the same convention as FallaClaveCertificado, so
// EnviarRecibir can treat both checks alike.
QString FallaRutEmpresa(const QString& Rut)
{
    const QString motivo = MotivoRutPropioInvalido(Rut);
    if (motivo.isEmpty())
        return QString();
    return QStringLiteral("No se envió al SII: ") + motivo +
           QStringLiteral(" Corríjalo en los datos de la empresa y ejecute de nuevo; los documentos siguen "
                          "pendientes.");
}

// Compares against the texts as generated, so rewording them in EstadoCAFNoVigente keeps this test
// working. It searches inside the line because the document's name and number come before the
// text.
bool LineaCAFNoVigente(const QString& Linea)
{
    return Linea.contains(EstadoCAFNoVigente(true)) || Linea.contains(EstadoCAFNoVigente(false));
}

namespace {

// Shared by the function that writes the line and the one that recognises it; the part after it
// varies with the reasons.
const QString InicioRechazadoSII = QStringLiteral("Estado: Rechazado por el SII");

}  // namespace

// Builds the result line from a delimited list of reasons. Two reasons A and B give "(motivo: A;
// B)", and an empty list says that the SII gave none, so the parentheses are never left blank.
QString EstadoRechazadoSII(const QString& Motivos)
{
    const QStringList motivos = ItemsDelimitados(Motivos);
    const QString motivo = motivos.isEmpty() ? QStringLiteral("el SII no indicó el motivo")
                                             : QStringLiteral("motivo: ") + motivos.join(QStringLiteral("; "));
    return InicioRechazadoSII + QStringLiteral(" (") + motivo +
           QStringLiteral("). Corrija lo indicado en el comprobante; la próxima ejecución de \"Enviar y recibir "
                          "información del SII\" lo envía de nuevo.");
}

// Tests only the fixed beginning, so it matches whatever reasons follow.
bool LineaRechazadoSII(const QString& Linea) { return Linea.contains(InicioRechazadoSII); }

// --- One run ------------------------------------------------------------------------------------------------------

void TAdministraCompElectCL::EnviarRecibir(bool RefrescarDocumentos, int /*Reintentos*/)
{
    // One run: a failure is one failure line however many of its steps log it.
    const TUnaLineaPorFalla unaLinea;
    // Results belong to a single run; lines from the previous one would otherwise be reported
    // again.
    ListaResultados().clear();
    // The certificate file holds a private key: it goes whatever happens below.
    AlSalir sinCertificado([this] { EliminarCertificado(); });
    // Guards run in reverse order of declaration, so the module is released before the certificate
    // file it signs with is removed.
    AlSalir sinModulo([this] { FdmDTECL.reset(); });
    // Must precede CrearComprobantes, which takes each document's authorisation from these data
    // sets.
    ConsultarFolios();
    std::unique_ptr<TComprobantes> noBoletas;
    std::unique_ptr<TComprobantes> boletas;
    TComprobantes aRecibir;
    {
        // The inner block frees the original items as soon as the two lists hold their copies,
        // before any upload starts.
        TComprobantes aEnviar;
        CrearComprobantes(aEnviar, aRecibir);
        noBoletas = SepararComprobantes(aEnviar, false);
        boletas = SepararComprobantes(aEnviar, true);
    }
    // A failure that would be every document's own: the run says it once and sends nothing.
    const auto fallaDeTodos = [&](const QString& falla) {
        // An empty text means the check passed and the run goes on. Otherwise the failure is
        // listed and logged once, the listing is refreshed if asked for, and true tells the caller
        // to return; the exit guards still clean up.
        if (falla.isEmpty())
            return false;
        ListaResultados().append(falla);
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir: ") + falla);
        if (RefrescarDocumentos)
            ConsultarComprobantes();
        return true;
    };
    // A company RUT that is not valid would be on every document, envelope and authorisation check, and on every
    // state query: the authority is asked nothing under it.
    if ((noBoletas->HayComprobantes() || boletas->HayComprobantes() || aRecibir.HayComprobantes()) &&
        fallaDeTodos(FallaRutEmpresa((FDatosEmisor ? FDatosEmisor() : DatosEmisorDelEntorno()).CUIT)))
        return;
    // A stored password that does not open the certificate would fail every signature of the run, each document and
    // each state query on its own.
    if ((noBoletas->HayComprobantes() || boletas->HayComprobantes() || aRecibir.HayComprobantes()) &&
        fallaDeTodos(FallaClaveCertificado()))
        return;
    // A failed upload of one road does not hold back the other road nor the state queries of this run; the run
    // still ends with the failure (so that it is retried and reported).
    QString fallaEnvio;
    // Remembers whether either upload failed for lack of schemas, because the exception thrown at
    // the end depends on it.
    bool sinEsquemas = false;
    try {
        // Called even with an empty list, so the certificate and the module are set up in any
        // case; deciding what an empty lot does is left to Enviar.
        EnviarLote(*noBoletas, false);
    } catch (const EEsquemasSII& e) {
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir (DTE)"), e);
        fallaEnvio = e.Message();
        sinEsquemas = true;
    } catch (const Exception& e) {
        // Without the database the run cannot go on: nothing more is tried.
        if (EsFallaDeBaseDeDatos(e))
            throw;
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir (DTE)"), e);
        fallaEnvio = e.Message();
    }
    try {
        EnviarBoletas(*boletas);
    } catch (const EEsquemasSII& e) {
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir (boletas)"), e);
        // The first failure keeps its message. A later one is still in the log, but does not
        // replace the text thrown at the end.
        if (fallaEnvio.isEmpty())
            fallaEnvio = e.Message();
        sinEsquemas = true;
    } catch (const Exception& e) {
        // Without the database the run cannot go on: nothing more is tried.
        if (EsFallaDeBaseDeDatos(e))
            throw;
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir (boletas)"), e);
        if (fallaEnvio.isEmpty())
            fallaEnvio = e.Message();
    }
    // Receipts are asked in the receipt environment, the other documents in the DTE environment.
    std::unique_ptr<TComprobantes> noBoletasRecibir = SepararComprobantes(aRecibir, false);
    std::unique_ptr<TComprobantes> boletasRecibir = SepararComprobantes(aRecibir, true);
    aRecibir.Clear();
    // With nothing to ask about, the receive step still runs once with an empty list; otherwise it
    // runs only for the groups that have documents.
    if (!noBoletasRecibir->HayComprobantes() && !boletasRecibir->HayComprobantes()) {
        RecibirLote(*noBoletasRecibir, false);
    } else {
        if (noBoletasRecibir->HayComprobantes())
            RecibirLote(*noBoletasRecibir, false);
        if (boletasRecibir->HayComprobantes())
            RecibirLote(*boletasRecibir, true);
    }
    // Reloads after sending and receiving, so the listing shows the new states, and before the
    // throws below, so it is up to date even when the run ends in failure.
    if (RefrescarDocumentos)
        ConsultarComprobantes();
    // Without the authority's schemas the failure keeps its kind: no retry finds them.
    if (!fallaEnvio.isEmpty() && sinEsquemas)
        throw EEsquemasSII(fallaEnvio);
    if (!fallaEnvio.isEmpty())
        throw Exception(fallaEnvio);
}

// Runs the whole cycle for one document by using its number as both ends of the range. These
// filters and the default selection stay set afterwards, so a later listing on the same object is
// still limited to this document until they are changed. The state flags apply here as well: a
// document in an unmarked state is not found.
void TAdministraCompElectCL::EnviarRecibir(Variant& TComp, Variant& NComp)
{
    FFiltro_TComp = TComp;
    FFiltro_NCompDesde = NComp;
    FFiltro_NCompHasta = NComp;
    DefaultSeleccionado = true;
    // The listing has to be loaded first, since the run reads its selected rows from the memory
    // table, and it is here that DefaultSeleccionado marks the document.
    ConsultarComprobantes();
    EnviarRecibir(true, 0);
}
