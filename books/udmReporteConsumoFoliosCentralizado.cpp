/*
 * Groups branches by R.U.T. and builds the SQL for the head office's folio consumption report,
 * which covers one R.U.T. and its branches. PrepararFiltro checks the request and fills in the
 * receipts resolution; the SQL builders then take the R.U.T. from the report filter and the branch
 * numbers from the selected list. SQLTablaFechas gathers days that have unreported documents and
 * SQLTablaDias gathers days that have neither a report nor such documents. Both must run before
 * the statements that read their tables: SQLFrom joins the first, SQLDiasSinDatos selects from the
 * second. Once documents are linked to a report, SQLFromReporte reads them back through the
 * relation table. Documents are matched on type, number and branch, because two branches may use
 * the same number.
 */
#include "books/udmLibroVentas.h"
#include "books/udmReporteConsumoFoliosCentralizado.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"

// Both sides are trimmed, so padding in a stored or a requested R.U.T. doesn't matter, but letter
// case does. The first match wins and nullptr means none. The pointer leads into FItems itself,
// which is how AgregarSucursal edits an entry in place; finish using it before adding items, since
// growing the list may move them.
TRut_Item* TLista_Ruts::BuscarPorRut(const QString& Rut)
{
    const QString buscado = Rut.trimmed();
    for (TRut_Item& i : FItems)
        if (i.Rut.trimmed() == buscado)
            return &i;
    return nullptr;
}

// Compares as BuscarPorRut does but gives the position. The -1 for an absent R.U.T. can be passed
// straight to GetItem, which answers it with nullptr.
int TLista_Ruts::IndiceDeRut(const QString& Rut) const
{
    const QString buscado = Rut.trimmed();
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].Rut.trimmed() == buscado)
            return i;
    return -1;
}

// Doesn't look for duplicates: one entry per R.U.T. holds because AgregarSucursal searches before
// it calls this. The reference is to the stored copy, not to the argument.
TRut_Item& TLista_Ruts::AddItem(const TRut_Item& Item)
{
    FItems.push_back(Item);
    return FItems.back();
}

TRut_Item* TLista_Ruts::GetItem(int Indice)
{
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // huge position.
    return Indice >= 0 && Indice < Count() ? &FItems[static_cast<size_t>(Indice)] : nullptr;
}

// The first branch added for a R.U.T. creates the entry and settles its date and resolution
// number; later branches add just their number, and their own date and resolution are dropped. The
// order of the calls therefore decides which branch's values the R.U.T. keeps.
void TLista_Ruts::AgregarSucursal(const QString& Rut, int NroSucursal, TDateTime FechaIncBoleta,
                                  qint32 NroResolucionBoleta)
{
    if (TRut_Item* i = BuscarPorRut(Rut)) {
        // With branches 1 and 3 under one R.U.T., the text goes from "1" to "1, 3".
        i->Sucursales += QStringLiteral(", ") + QString::number(NroSucursal);
        return;
    }
    AddItem({Rut.trimmed(), QString::number(NroSucursal), FechaIncBoleta, NroResolucionBoleta});
}

// Reads the company's date and resolution first, because they stand in for whatever a branch
// lacks, then folds the branches into one entry per R.U.T. The result is empty when no branch has
// a usable CUIT.
TLista_Ruts ListaDeRutsYSucursales(db::Connection& Conexion)
{
    // Zero stands for "not set" and remains if GVA16 has no row.
    TDateTime fechaEmpresa = 0;
    qint32 resolucionEmpresa = 0;
    {
        auto rs = Conexion.OpenRecordset(QStringLiteral("SELECT FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
        if (!rs->Eof()) {
            // A null column is turned into 0 before any conversion, so the fallback below has a
            // single "not set" value to test.
            fechaEmpresa = rs->Fields(0).Value().IsClear() ? 0 : rs->Fields(0).Value().ToDateTime();
            resolucionEmpresa = rs->Fields(1).Value().IsClear() ? 0 : rs->Fields(1).Value().ToInt();
        }
    }
    TLista_Ruts lista;
    // Null, blank and '-' all count as having no R.U.T., so those branches are left out. The ORDER
    // BY is essential: AgregarSucursal keeps the values of the first branch it sees, which makes
    // the lowest branch number the one that counts.
    auto rs = Conexion.OpenRecordset(
        QStringLiteral("SELECT NRO_SUCURSAL, CUIT AS RUT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM SUCURSAL "
                       "WHERE LTRIM(RTRIM(COALESCE(CUIT, ''))) NOT IN ('', '-') ORDER BY NRO_SUCURSAL"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const Variant fecha = rs->Fields(2).Value();
        const Variant resolucion = rs->Fields(3).Value();
        const TDateTime f = fecha.IsClear() ? 0 : fecha.ToDateTime();
        const qint32 n = resolucion.IsClear() ? 0 : resolucion.ToInt();
        // Each value falls back on its own: a branch with a date but no resolution number keeps
        // its date and takes the company's number.
        lista.AgregarSucursal(rs->Fields(1).Value().ToString(), rs->Fields(0).Value().ToInt(), f > 0 ? f : fechaEmpresa,
                              n > 0 ? n : resolucionEmpresa);
    }
    return lista;
}

// --- The head office's reports -----------------------------------------------------------------------------------------

namespace {

// Line break placed between the SQL fragments. The servers read it as blank space, so it also
// keeps adjoining words apart.
const QString CR = QStringLiteral("\r");

}  // namespace

// A branch is incomplete if its CUIT is null or '-', or if its receipt start date is null or not
// later than 1900-01-01. The conditions are joined by OR in one count, so a branch that lacks both
// is counted once.
void TdmReporteConsumoFoliosCentralizado::GetCantidadSucursales_CantidadSucursalesImcompletas(int& ACantidadSucursales,
                                                                                              int& ACantidadIncompletos)
{
    auto rs = Conexion().OpenRecordset(
        QStringLiteral("SELECT (SELECT COUNT(1) FROM SUCURSAL WHERE ISNULL(CUIT, '-') = '-' OR "
                       "(FECHA_INC_BOLETA IS NULL OR FECHA_INC_BOLETA <= '19000101')) AS INCOMPLETOS,        (SELECT "
                       "COUNT(1) FROM SUCURSAL) "
                       "AS CANTIDAD"));
    // Columns are read by position, and the query returns the incomplete count first, the reverse
    // of the parameter order. Swapping the subqueries would swap the results without any error.
    ACantidadIncompletos = rs->Eof() ? 0 : rs->Fields(0).Value().ToInt();
    ACantidadSucursales = rs->Eof() ? 0 : rs->Fields(1).Value().ToInt();
}

// The aliases are the field names that readers of the dataset see, so renaming one breaks any
// lookup by that name.
QString SQLClientesCasaCentral()
{
    return QStringLiteral("SELECT ID_CTA_CLIENTE as id_gva14, COD_CLIENTE as cod_client, NOMBRE as razon_soci, cuit as "
                          "CUIT FROM CTA_CLIENTE");
}

TDataSet* TdmReporteConsumoFoliosCentralizado::ConsultarClientes()
{
    return Abrir(FClientesCasaCentral, SQLClientesCasaCentral());
}

TLista_Ruts TdmReporteConsumoFoliosCentralizado::GetListaDeRutsYSucursales()
{
    return ListaDeRutsYSucursales(Conexion());
}

// Gives the R.U.T. as a quoted SQL literal, trimmed as in the searches above. It reads the
// report's filter each time, so the statements built for one run agree as long as that filter
// doesn't change between them.
QString TdmReporteConsumoFoliosCentralizado::RutSQL() const { return db::SqlQuoted(FiltroReporte().Rut.trimmed()); }

// Validates before it changes anything: a blank R.U.T. throws, and the branch list is built with
// its result discarded, so that a refused list stops the run here. After that it marks the filter
// as centralized and sets the date and resolution number.
void TdmReporteConsumoFoliosCentralizado::PrepararFiltro(TFiltroReporteBoletas& Filtro)
{
    if (Filtro.Rut.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se indicó el R.U.T. del reporte de la casa central."));
    (void)ListaSucursalesSQL(Sucursales);
    Filtro.EsReporteCentralizado = true;
    // The cover's receipts resolution: the RUT's first branch's, else the company's.
    TLista_Ruts ruts = ListaDeRutsYSucursales(Conexion());
    // The entry already has the company's values wherever its first branch had none, so nothing
    // more needs to be read for it.
    if (const TRut_Item* rut = ruts.BuscarPorRut(Filtro.Rut)) {
        Filtro.SetFechaInclusionBoleta(rut->FechaIncBoleta);
        Filtro.SetNroResolucionBoleta(rut->NroResolucionBoleta);
        return;
    }
    // Reached when no branch carries this R.U.T. If GVA16 is empty too, the filter keeps the date
    // and number it came with.
    auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
    if (!rs->Eof()) {
        Filtro.SetFechaInclusionBoleta(rs->Fields(0).Value().IsClear() ? 0 : rs->Fields(0).Value().ToDateTime());
        Filtro.SetNroResolucionBoleta(rs->Fields(1).Value().IsClear() ? 0 : rs->Fields(1).Value().ToInt());
    }
}

// Starts with AND, so it must follow an existing condition. It keeps each R.U.T.'s sequence
// numbers separate from the others'.
QString TdmReporteConsumoFoliosCentralizado::CondicionSecuencia() const
{
    return QStringLiteral(" AND RUT = ") + RutSQL();
}

// The leading comma continues a list of values already begun, so this can't come first in it. The
// column list it is paired with must have the R.U.T. in the same place.
QString TdmReporteConsumoFoliosCentralizado::ValoresReporte() const { return QStringLiteral(", ") + RutSQL(); }

// Adds the branch to the values that link a document to its report. The joins on the relation
// table compare NRO_SUCURS as well as type and number, so a link saved without the right branch
// would leave the document looking unreported.
QString TdmReporteConsumoFoliosCentralizado::ValoresRelacion(TDataSet& Documento) const
{
    return QStringLiteral(", ") + QString::number(Documento.FieldByName(QStringLiteral("NRO_SUCURS"))->AsInteger());
}

// The column order is a contract with SQLDiasSinDatos, which supplies the same thirty columns by
// position; add, drop or move a column in both. Outside a query, type 61 turns amounts negative
// and MON_CTE 0 multiplies them by COTIZ: a type 61 of 100 at a rate of 900 gives -1 * 100 * 900 =
// -90000. Type 39 takes its net and tax from the IMP39 sums instead of the document's header.
// SECUENCIA is the day's highest number plus one, so 1 on a day with no earlier report.
QString TdmReporteConsumoFoliosCentralizado::SQLSelect() const
{
    return QStringLiteral(" SELECT CAST(0 AS BIT)                    AS GENERAR_SIN_DATOS,\r"
                          " CTA02.T_COMP                             AS T_COMP,\r"
                          " CTA02.N_COMP                             AS N_COMP,\r"
                          " CTA02.T_DOC_DTE                          AS T_DOC_DTE,\r"
                          " CTA02.FECHA_EMIS                         AS FECHA_EMIS,\r"
                          " CTA_CLIENTE.NOMBRE                       AS RAZON_SOCI,\r"
                          " CTA02.NRO_SUCURS,\r"
                          " CTA_CLIENTE.CUIT                               AS CUIT,\r"
                          " CTA02.DOC_ELECTR                         AS DOC_ELECTR,\r"
                          " CASE CTA02.ESTADO\r"
                          "   WHEN 'ANU' THEN CAST(1 AS BIT)\r"
                          "   ELSE CAST(0 AS BIT)\r"
                          " END                                      AS ANULADO,\r") +
           (EsConsulta()
                ? SQLImportesDeclaradosReporte(QStringLiteral("CTA02"), QStringLiteral("CTA04.PORCENTAJE"))
                : QStringLiteral(
                      " CASE CTA02.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END * CTA02.IMPORTE * CASE CTA02.MON_CTE\r"
                      "            WHEN 0 THEN CTA02.COTIZ\r"
                      "            ELSE 1\r"
                      "          END AS IMPORTE,\r"
                      " CASE CTA02.T_DOC_DTE\r"
                      "      WHEN '39' THEN IMP39.NETO_GRAV\r"
                      "      ELSE CTA02.IMPORTE_GR\r"
                      "    END * CASE CTA02.MON_CTE\r"
                      "            WHEN 0 THEN CTA02.COTIZ\r"
                      "            ELSE 1\r"
                      "          END * CASE CTA02.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_GR,\r"
                      " CASE CTA02.MON_CTE\r"
                      "   WHEN 0 THEN CTA02.IMPORTE_EX * CTA02.COTIZ\r"
                      "   ELSE CTA02.IMPORTE_EX\r"
                      " END * CASE CTA02.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_EX,\r"
                      " CASE CTA02.T_DOC_DTE\r"
                      "      WHEN '39' THEN IMP39.IMPORTE\r"
                      "      ELSE CTA02.IMPORTE_IV\r"
                      "    END * CASE CTA02.MON_CTE\r"
                      "            WHEN 0 THEN CTA02.COTIZ\r"
                      "            ELSE 1\r"
                      "          END * CASE CTA02.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_IV,\r")) +
           QStringLiteral(" ''                                       AS ESTADOLIBRO,\r"
                          " CTA_COMP_ELEC_CONSOLIDADOS.IND_SERVIC                       AS IND_SERVIC,\r"
                          " CTA_COMP_ELEC_CONSOLIDADOS.T_PAGO                           AS T_PAGO,\r"
                          " CTA02.SERV_DESDE                         AS SERV_DESDE,\r"
                          " CTA02.SERV_HASTA                         AS SERV_HASTA,\r"
                          " CTA02.SUCURS_SII                         AS SUCURS_SII,\r"
                          " CTA02.DTE_ANU                            AS DTE_ANU,\r"
                          " CTA02.FOLIO_ANU                          AS FOLIO_ANU,\r"
                          " CTA02.EXENTA                             AS EXENTA,\r"
                          " CTA02.TCOMP_IN_V                         AS TCOMP_IN_V,\r"
                          " CTA02.REBAJA_DEB                         AS REBAJA_DEB,\r"
                          " CTA04.PORCENTAJE                         AS TASAIMP,\r"
                          " CTA02.T_DTO_COMP                         AS T_DTO_COMP,\r"
                          " ISNULL(NETO03.IMPORTE_NETO, 0) AS IMPORTE_NETO,\r"
                          " ISNULL(SEC.N_SECUENCIA, 0) + 1 AS SECUENCIA,\r"
                          " SUBSTRING(CTA02.N_COMP, 7, 8) AS N_COMP_A_ORDENAR\r");
}

// The join to the dates table limits the rows to pending days. SUCURSAL has to be joined because
// SQLFiltroFechas reads its start date, while the left joins keep documents that have no customer,
// electronic record or rate. CTA04 is cut down to COD_ALICUO 1 before joining, so other rates
// don't repeat the document.
QString TdmReporteConsumoFoliosCentralizado::SQLFrom() const
{
    return QStringLiteral(" FROM CTA02\r"
                          "        JOIN ") +
           TablaFechas() +
           QStringLiteral(
               " AS TEMP ON CTA02.FECHA_EMIS = TEMP.FECHA_EMIS\r"
               "        JOIN SUCURSAL\r"
               "          ON SUCURSAL.NRO_SUCURSAL = CTA02.NRO_SUCURS\r"
               "        LEFT JOIN CTA_COMP_ELEC_CONSOLIDADOS\r"
               "          ON ( CTA02.T_COMP = CTA_COMP_ELEC_CONSOLIDADOS.T_COMP AND CTA02.N_COMP = "
               "CTA_COMP_ELEC_CONSOLIDADOS.N_COMP AND CTA_COMP_ELEC_CONSOLIDADOS.NRO_SUCURS = CTA02.NRO_SUCURS )\r"
               "        LEFT JOIN CTA_CLIENTE\r"
               "          ON ( CTA02.COD_CLIENT = CTA_CLIENTE.COD_CLIENTE )\r"
               "        LEFT JOIN (SELECT *\r"
               "                   FROM CTA04\r"
               "                   WHERE COD_ALICUO = 1) AS CTA04\r"
               "          ON ( CTA02.T_COMP = CTA04.T_COMP AND CTA02.N_COMP = CTA04.N_COMP AND CTA04.NRO_SUCURS = "
               "SUCURSAL.NRO_SUCURSAL)\r") +
           SQLAgregados(QStringLiteral(" AND EXISTS (SELECT 1 FROM CTA02 AS G JOIN ") + TablaFechas() +
                        QStringLiteral(" AS T ON G.FECHA_EMIS = T.FECHA_EMIS WHERE G.T_COMP = %1.T_COMP AND "
                                       "G.N_COMP = %1.N_COMP)"));
}

QString TdmReporteConsumoFoliosCentralizado::SQLAgregados(const QString& Restriccion) const
{
    // Each figure is the document's own, of its branch: two branches' receipts of one number never add up together.
    return QStringLiteral(
               "        LEFT JOIN (SELECT T_COMP, N_COMP, NRO_SUCURS, SUM(NETO_GRAV) AS NETO_GRAV, SUM(IMPORTE) AS "
               "IMPORTE\r"
               "                   FROM CTA04 AS I\r"
               "                   WHERE COD_ALICUO < 11 AND COD_IMPUES = ''") +
           Restriccion.arg(QStringLiteral("I")) +
           QStringLiteral(
               "\r"
               "                   GROUP BY T_COMP, N_COMP, NRO_SUCURS) AS IMP39\r"
               "          ON ( CTA02.T_COMP = IMP39.T_COMP AND CTA02.N_COMP = IMP39.N_COMP AND CTA02.NRO_SUCURS = "
               "IMP39.NRO_SUCURS )\r"
               "        LEFT JOIN (SELECT T_COMP, N_COMP, NRO_SUCURS, ROUND(SUM(CANTIDAD * PRECIO_NET), 0) AS "
               "IMPORTE_NETO\r"
               "                   FROM CTA03 AS L\r"
               "                   WHERE PORC_IVA > 0") +
           Restriccion.arg(QStringLiteral("L")) +
           QStringLiteral("\r"
                          "                   GROUP BY T_COMP, N_COMP, NRO_SUCURS) AS NETO03\r"
                          "          ON ( CTA02.T_COMP = NETO03.T_COMP AND CTA02.N_COMP = NETO03.N_COMP AND "
                          "CTA02.NRO_SUCURS = NETO03.NRO_SUCURS )\r"
                          "        LEFT JOIN (SELECT CAST(FECHA AS DATE) AS DIA, MAX(N_SECUENCIA) AS N_SECUENCIA\r"
                          "                   FROM ") +
           TablaLibros() + QStringLiteral("\r                   WHERE RUT = ") + RutSQL() +
           QStringLiteral("\r"
                          "                   GROUP BY CAST(FECHA AS DATE)) AS SEC\r"
                          "          ON SEC.DIA = CAST(CTA02.FECHA_EMIS AS DATE)");
}

// Needs both CTA02 and SUCURSAL in the FROM. Each document is measured against its own branch's
// start date, and a branch without one contributes nothing, as a comparison with null is never
// true. With a start on day 5 and today day 8, days 5, 6 and 7 qualify.
QString TdmReporteConsumoFoliosCentralizado::SQLFiltroFechas() const
{
    // The issue day from the first receipt day up to yesterday, written on the column itself (the day of the
    // issue between those two days): the server compares it as it stands, without a date computed for each row.
    return QStringLiteral("CTA02.FECHA_EMIS >= CAST(SUCURSAL.FECHA_INC_BOLETA AS DATE) AND CTA02.FECHA_EMIS < "
                          "CAST(GETDATE() AS DATE)");
}

// Types 39 and 41 enter as they are; type 61 enters only when DTE_ANU says it refers to one of
// those two. The outer parentheses keep the OR from escaping the conditions joined before and
// after it.
QString TdmReporteConsumoFoliosCentralizado::SQLFiltroTipos() const
{
    return CR + QStringLiteral("       AND ( (CTA02.T_DOC_DTE IN ('39', '41')) OR ( (CTA02.T_DOC_DTE = '61') AND "
                               "(CTA02.DTE_ANU = '39' OR CTA02.DTE_ANU = '41')))");
}

// Returns bare conditions with no WHERE or leading AND, so the caller supplies the connector, as
// SQLTablaFechas does. The dates must stay first because the types fragment begins with its own
// AND.
QString TdmReporteConsumoFoliosCentralizado::SQLFiltro() const
{
    // The branches first: a refused list stops the statement.
    const QString sucursales = SucursalesSQL();
    return SQLFiltroFechas() + SQLFiltroTipos() + CR + QStringLiteral("       AND ") +
           TSQLLibroVentas::SQLCondicionVendedor(QStringLiteral("CTA02")) + CR +
           QStringLiteral("       AND ( CTA02.NRO_SUCURS IN ( ") + sucursales + QStringLiteral(" )) ");
}

// Chooses the mode in which a type 61 document is listed only in the sent state. The filter
// argument isn't needed, as the conditions come from the report's own state.
QString TdmReporteConsumoFoliosCentralizado::SQLComprobantesPorConocer(const TFiltro& Filtro) const
{
    (void)Filtro;
    return SQLConsolidadosPorConocer(
        QStringLiteral("CTA02.T_DOC_DTE = '61' AND (CTA02.DTE_ANU = '39' OR CTA02.DTE_ANU = '41')"), false);
}

// Lists documents that have an electronic record but no link to a report yet: the left join with
// D.T_COMP IS NULL keeps the unlinked ones. When NoEnviadosEsperan is true, SQLDocumentoPorConocer
// sets the state condition and cancelled documents are passed over; when false, Documentos must be
// in the sent state, or the row must meet SQLBoletaSinEnviar. Documentos is followed directly by
// AND, so any OR inside it needs its own parentheses.
QString TdmReporteConsumoFoliosCentralizado::SQLConsolidadosPorConocer(const QString& Documentos,
                                                                       bool NoEnviadosEsperan) const
{
    const QString sucursales = SucursalesSQL();
    return QStringLiteral("SELECT CTA02.T_COMP, CTA02.N_COMP, CTA02.T_DOC_DTE, CTA02.FECHA_EMIS, CDE.ESTADO_DE\r"
                          "FROM CTA02\r"
                          "JOIN CTA_COMP_ELEC_CONSOLIDADOS AS CDE\r"
                          "     ON ( CTA02.T_COMP = CDE.T_COMP AND CTA02.N_COMP = CDE.N_COMP AND "
                          "CTA02.NRO_SUCURS = CDE.NRO_SUCURS )\r"
                          "JOIN SUCURSAL ON SUCURSAL.NRO_SUCURSAL = CTA02.NRO_SUCURS\r"
                          "LEFT JOIN ") +
           TablaRelacion() +
           QStringLiteral(" AS D ON D.T_COMP = CTA02.T_COMP AND D.N_COMP = CTA02.N_COMP AND D.NRO_SUCURS = "
                          "CTA02.NRO_SUCURS\r"
                          "WHERE D.T_COMP IS NULL\r"
                          "      AND ") +
           SQLFiltroFechas() + CR + QStringLiteral("       AND ") +
           (NoEnviadosEsperan
                ? SQLDocumentoPorConocer(Documentos, QStringLiteral("CDE.ESTADO_DE"),
                                         QStringLiteral("ISNULL(CTA02.ESTADO, '') <> 'ANU'"))
                : QStringLiteral("((") + Documentos + QStringLiteral(" AND CDE.ESTADO_DE = '") +
                      TextoEstadoDE(TEstadoDE::Enviado) + QStringLiteral("') OR ") +
                      SQLBoletaSinEnviar(QStringLiteral("CTA02"), QStringLiteral("CDE.ESTADO_DE"), QString()) + u')') +
           CR + QStringLiteral("       AND ") + TSQLLibroVentas::SQLCondicionVendedor(QStringLiteral("CTA02")) + CR +
           QStringLiteral("       AND ( CTA02.NRO_SUCURS IN ( ") + sucursales + QStringLiteral(" )) ") + CR +
           QStringLiteral("ORDER BY CTA02.FECHA_EMIS, CTA02.T_DOC_DTE, CTA02.N_COMP");
}

// SELECT INTO creates the table, so it must not exist beforehand. DISTINCT matters because SQLFrom
// joins on the date: a day stored twice would return each of its documents twice.
QString TdmReporteConsumoFoliosCentralizado::SQLTablaFechas() const
{
    // Only the documents of the run's branches make a day pending: another taxpayer's unreported documents never
    // make this one report its day again.
    return QStringLiteral("SELECT DISTINCT CTA02.FECHA_EMIS\r"
                          "INTO ") +
           TablaFechas() +
           QStringLiteral("\r"
                          "FROM CTA02\r"
                          "JOIN SUCURSAL ON SUCURSAL.NRO_SUCURSAL = CTA02.NRO_SUCURS\r"
                          "LEFT JOIN ") +
           TablaRelacion() +
           QStringLiteral(" AS D ON D.T_COMP = CTA02.T_COMP AND D.N_COMP = "
                          "CTA02.N_COMP AND D.NRO_SUCURS = CTA02.NRO_SUCURS\r"
                          "WHERE D.T_COMP IS NULL\r"
                          "      AND ") +
           SQLFiltro();
}

// Fills #TABLADIAS with the days to be reported as empty, from the start date of the R.U.T.'s
// lowest-numbered branch up to yesterday. A day is left out if the R.U.T. already has a report for
// it or if the branches have an unlinked document on it. With a start on day 1, today day 5, day 2
// reported and a pending receipt on day 3, days 1 and 4 are stored. Type 61 holds a day back only
// in state A or O.
db::ProceduralBatch TdmReporteConsumoFoliosCentralizado::SQLTablaDias() const
{
    const QString rut = RutSQL();
    const QString sucursales = SucursalesSQL();
    // Walks one day at a time. A null start date makes the loop condition fail at once, leaving
    // the table empty. Adding days keeps the time of the start date, and FECHA_EMIS is compared
    // exactly, so both need to carry the same time of day.
    QString sqlServer = QStringLiteral(
        " IF OBJECT_ID('tempdb..#TABLADIAS') IS NOT NULL\r"
        " BEGIN\r"
        "     DROP TABLE #TABLADIAS\r"
        " END\r"
        " CREATE TABLE #TABLADIAS ( DIA DATETIME )\r"
        " DECLARE @DATE DATETIME\r"
        " DECLARE @TODAY DATETIME\r"
        " SET @DATE = (SELECT TOP 1 FECHA_INC_BOLETA FROM SUCURSAL WHERE CUIT = {R} ORDER BY NRO_SUCURSAL)\r"
        " SET @TODAY = CAST(GETDATE() AS DATE)\r"
        " WHILE ( @DATE < @TODAY )\r"
        "   BEGIN\r"
        "     IF ( NOT ( EXISTS(SELECT 1\r"
        "                       FROM CTA_REPORTES_CONSUMO_FOLIOS\r"
        "                       WHERE (Cast(FECHA AS DATE) = Cast(@DATE AS DATE)) AND (RUT = {R}))\r"
        " )\r"
        "              AND NOT ( EXISTS (SELECT 1\r"
        "                                FROM CTA02 AS C\r"
        "                                       LEFT JOIN CTA_COMP_ELEC_CONSOLIDADOS AS CDE\r"
        "                                         ON ( C.T_COMP = CDE.T_COMP AND\r"
        "                                              C.N_COMP = CDE.N_COMP AND\r"
        "                                              C.NRO_SUCURS = CDE.NRO_SUCURS )\r"
        "                                       LEFT JOIN CTA_RELACION_DTES_CONSUMO_FOLIOS AS R\r"
        "                                         ON ( C.T_COMP = R.T_COMP AND\r"
        "                                              C.N_COMP = R.N_COMP AND\r"
        "                                              C.NRO_SUCURS = R.NRO_SUCURS )\r"
        "                                WHERE C.FECHA_EMIS = @DATE\r"
        "                                       AND C.NRO_SUCURS IN ( {S} )\r"
        "                                       AND ( ( C.T_DOC_DTE IN ('39', '41') )\r"
        "                                             OR\r"
        "                                             ( ( C.T_DOC_DTE = '61' ) AND ( CDE.ESTADO_DE IN ( 'A', 'O' ) ) "
        ")\r"
        "                                           )\r"
        "                                       AND R.N_COMP IS NULL) ) )\r"
        "     BEGIN\r"
        "       INSERT INTO #TABLADIAS\r"
        "       VALUES      (@DATE)\r"
        "     END\r"
        "     SET @DATE = DATEADD(DAY, 1, @DATE)\r"
        "   END");
    // Same rule as the loop, written as one insert over a series of days; the two texts must
    // change together. The series includes its last value, hence the one day taken off to stop at
    // yesterday as the loop does. The table name is quoted because of the #, and pg_temp limits
    // the drop to this session's table. The types are trimmed since PostgreSQL can treat trailing
    // blanks as significant where SQL Server ignores them.
    QString postgres = QStringLiteral(
        "DO $$\n"
        "DECLARE\n"
        "    v_desde timestamp(3);\n"
        "    v_hoy timestamp(3);\n"
        "BEGIN\n"
        "    DROP TABLE IF EXISTS pg_temp.\"#tabladias\";\n"
        "    CREATE TEMP TABLE \"#tabladias\" (dia timestamp(3));\n"
        "    v_desde := (SELECT fecha_inc_boleta FROM sucursal WHERE cuit = {R} ORDER BY nro_sucursal LIMIT 1);\n"
        "    v_hoy := CAST(getdate() AS date);\n"
        "    INSERT INTO \"#tabladias\" (dia)\n"
        "    SELECT d.dia\n"
        "    FROM generate_series(v_desde, v_hoy - interval '1 day', interval '1 day') AS d(dia)\n"
        "    WHERE NOT EXISTS (SELECT 1 FROM cta_reportes_consumo_folios AS p\n"
        "                      WHERE CAST(p.fecha AS date) = CAST(d.dia AS date) AND p.rut = {R})\n"
        "      AND NOT EXISTS (SELECT 1\n"
        "                      FROM cta02 AS c\n"
        "                      LEFT JOIN cta_comp_elec_consolidados AS cde\n"
        "                             ON c.t_comp = cde.t_comp AND c.n_comp = cde.n_comp\n"
        "                            AND c.nro_sucurs = cde.nro_sucurs\n"
        "                      LEFT JOIN cta_relacion_dtes_consumo_folios AS r\n"
        "                             ON c.t_comp = r.t_comp AND c.n_comp = r.n_comp AND c.nro_sucurs = r.nro_sucurs\n"
        "                      WHERE c.fecha_emis = d.dia\n"
        "                        AND c.nro_sucurs IN ( {S} )\n"
        "                        AND (trim(c.t_doc_dte) IN ('39', '41')\n"
        "                             OR (trim(c.t_doc_dte) = '61' AND cde.estado_de IN ('A', 'O')))\n"
        "                        AND r.n_comp IS NULL);\n"
        "END $$");
    // Both dialects use the same markers, so they receive the same R.U.T. and branches. replace
    // changes every occurrence, which {R} needs because it appears twice in each text.
    for (QString* t : {&sqlServer, &postgres}) {
        t->replace(QStringLiteral("{R}"), rut);
        t->replace(QStringLiteral("{S}"), sucursales);
    }
    return {QStringLiteral("TablaDiasReporteConsumoFoliosCentralizado"), sqlServer, postgres};
}

// One row for each day in #TABLADIAS, shaped like SQLSelect's: the first column is 1 instead of 0
// to mark a day without documents, DIA sits in the FECHA_EMIS position, and the rest are blanks or
// zeros apart from the two service dates and the sequence. That sequence is the R.U.T.'s highest
// for the day plus one, or 1 if there is none.
QString TdmReporteConsumoFoliosCentralizado::SQLDiasSinDatos() const
{
    return QStringLiteral(" SELECT CAST(1 AS BIT), '', '', '', DIA, '', 0, '', CAST(0 AS BIT), CAST(0 AS BIT), 0, 0, "
                          "0, 0, '', 0, 0, GETDATE(), GETDATE(), 0, '', '', CAST(0 AS BIT), '', CAST(0 AS BIT), 0, "
                          "'',  0,  (SELECT ISNULL(MAX(N_SECUENCIA), 0) + 1 FROM ") +
           TablaLibros() + QStringLiteral(" WHERE CAST(FECHA AS DATE) = CAST(DIA AS DATE) AND RUT = ") + RutSQL() +
           QStringLiteral("), ''\r FROM #TABLADIAS");
}

// Here the inner join to the relation table picks the rows, so neither dates nor types are
// filtered again: a report shows the documents linked to it. The same report id restricts the sums
// in SQLAgregados. In the final WHERE the id column has no table prefix, so its name must not
// exist in any other joined table, or the server will reject it as ambiguous.
QString TdmReporteConsumoFoliosCentralizado::SQLFromReporte(double IdLibro) const
{
    return QStringLiteral(" FROM CTA02\r"
                          "        LEFT JOIN CTA_COMP_ELEC_CONSOLIDADOS\r"
                          "               ON ( CTA02.T_COMP = CTA_COMP_ELEC_CONSOLIDADOS.T_COMP AND\r"
                          "                    CTA02.N_COMP = CTA_COMP_ELEC_CONSOLIDADOS.N_COMP AND\r"
                          "                    CTA02.NRO_SUCURS = CTA_COMP_ELEC_CONSOLIDADOS.NRO_SUCURS )\r"
                          "        LEFT JOIN CTA_CLIENTE\r"
                          "               ON ( CTA02.COD_CLIENT = CTA_CLIENTE.COD_CLIENTE )\r"
                          "        INNER JOIN ") +
           TablaRelacion() +
           QStringLiteral("\r"
                          "               ON ( ") +
           TablaRelacion() +
           QStringLiteral(".T_COMP = CTA02.T_COMP AND\r"
                          "                    ") +
           TablaRelacion() +
           QStringLiteral(".N_COMP = CTA02.N_COMP AND\r"
                          "                    ") +
           TablaRelacion() +
           QStringLiteral(".NRO_SUCURS = CTA02.NRO_SUCURS )\r"
                          "        LEFT JOIN ( SELECT *\r"
                          "                    FROM CTA04\r"
                          "                    WHERE COD_ALICUO = 1 ) AS CTA04\r"
                          "               ON ( CTA02.T_COMP = CTA04.T_COMP AND\r"
                          "                    CTA02.N_COMP = CTA04.N_COMP AND\r"
                          "                    CTA02.NRO_SUCURS = CTA04.NRO_SUCURS )\r") +
           SQLAgregados(QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + TablaRelacion() +
                        QStringLiteral(" AS R WHERE R.T_COMP = %1.T_COMP AND R.N_COMP = %1.N_COMP AND R.") +
                        CampoIdLibro() + QStringLiteral(" = ") + TextoIdLibro(IdLibro) + QStringLiteral(")")) +
           QStringLiteral("\r WHERE ") + CampoIdLibro() + QStringLiteral(" = ") + TextoIdLibro(IdLibro);
}
