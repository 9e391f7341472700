/*
 * Builds and runs the SQL behind the dispatch guides book. TSQLLibroDespacho works in one of two
 * modes: with FEsDulan it reads guides from TRA84 and TRA84DE, otherwise from sta14 and sta14DE,
 * while books and their guides are in sta40 and sta41 for both. Statements are put together from
 * Columnas, Uniones and Condiciones; in stock mode most lists are a UNION of customer guides and
 * supplier returns (DS), so both halves must keep the same columns in the same order.
 * TdmLibroDespacho runs them, owns the result sets, and gives the generator callbacks that query
 * back through it.
 */
#include "books/udmLibroDespacho.h"

#include "books/uEstadosPorConocer.h"

#include "books/uGeneradorLibroDespacho.h"
#include "data/uControlesKolvy.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/FloatFormat.h"

namespace {

// The text is day first, so a statement holding it must run under a dmy date format; '05/03/2024'
// would otherwise be read as 3 May.
QString Fecha(TDateTime f) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f)); }

// A filter limit that is null or only blanks counts as not set, so no condition is added for it.
bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

// In this template %1 is the guide table and %2 its electronic-data table. It ends in a comma, so
// another column must follow. Codes outside the lists give an empty description. The traslado
// texts are repeated in IndicadoresTraslado, so change both together.
const QString TextosGuia = QStringLiteral(
    " CASE %1.motivo_rem WHEN 'V' THEN 'Por Ventas' WHEN 'T' THEN 'Por Traslado' ELSE '' END tipo_guia_desc, "
    "%1.estado_mov as estado, CASE %1.estado_mov WHEN 'P' THEN 'Entregadas' WHEN 'F' THEN 'Facturadas' WHEN 'A' "
    "THEN 'Anuladas' ELSE '' END estado_desc, CASE %1.estado_mov WHEN 'A' THEN CAST(1 AS BIT) ELSE CAST(0 AS BIT) "
    "END Anulado, %2.traslado, CASE %2.traslado WHEN 1 THEN 'Operación constituye "
    "venta' WHEN 2 THEN 'Ventas por efectuar' WHEN 3 THEN 'Consignaciones' WHEN 4 THEN 'Productos en demostración' "
    "WHEN 5 THEN 'Traslados internos' WHEN 6 THEN 'Otros traslados no venta' WHEN 7 THEN 'Guía de devolución' ELSE "
    "'' END traslado_desc, ");

// The customer's (or, for a return, the supplier's) name and RUT of a stock guide.
QString ColumnasCliente(bool Devoluciones)
{
    // Code '000000' stands for no single customer or supplier: the name then comes from the table
    // that Uniones joins by document (gva38 or cpa20), and otherwise from the master joined by
    // code (gva14 or cpa01). Both variants give razon_soci and cuit in that order, as the UNION
    // needs.
    return Devoluciones ? QStringLiteral("CASE sta14.cod_pro_cl WHEN '000000' THEN cpa20.razon_soci ELSE "
                                         "cpa01.nom_provee END razon_soci, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                                         "cpa20.n_cuit ELSE cpa01.n_cuit END cuit, ")
                        : QStringLiteral("CASE sta14.cod_pro_cl WHEN '000000' THEN gva38.razon_soci ELSE "
                                         "gva14.razon_soci END razon_soci, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                                         "gva38.n_cuit ELSE gva14.cuit END cuit, ");
}

// The same choice for TRA84, which has customers only and so needs no supplier variant.
const QString ColumnasClienteDulan = QStringLiteral(
    "CASE TRA84.COD_CLIENT WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci, CASE "
    "TRA84.COD_CLIENT WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit, ");

}  // namespace

// Names the type of a referenced document for ObtenerDocReferencia. A code not listed gives an
// empty text rather than an error, so the caller still gets the type and folio.
QString DescripcionTipoReferencia(int TipoDoc)
{
    switch (TipoDoc) {
    case 30:
        return QStringLiteral("FACTURA");
    case 32:
        return QStringLiteral("FACTURA DE VENTA BIENES Y SERVICIOS NO AFECTOS O EXENTO DE IVA");
    case 33:
        return QStringLiteral("FACTURA ELECTRÓNICA");
    case 34:
        return QStringLiteral("FACTURA NO AFECTA O EXENTA ELECTRÓNICA");
    case 35:
        return QStringLiteral("BOLETA");
    case 38:
        return QStringLiteral("BOLETA EXENTA");
    case 50:
        return QStringLiteral("GUIA DE DESPACHO");
    case 52:
        return QStringLiteral("GUIA DE DESPACHO ELECTRÓNICA");
    default:
        return QString();
    }
}

// --- Statements -----------------------------------------------------------------------------------------------------

QString TSQLLibroDespacho::Columnas(bool Devoluciones) const
{
    // Gives the same column names as the stock variant below, so the generator and
    // ConfigurarCampos need not know the mode. T_COMP and tcomp_in_s swap places between the two,
    // which does no harm because the modes are never joined in one UNION.
    if (FEsDulan)
        return QStringLiteral(" TRA84de.t_comp tcomp_in_s, TRA84de.n_comp, TRA84.NRO_DESP n_comp_ori, TRA84.fecha "
                              "fecha_emis, TRA84.COD_CLIENT cod_client, TRA84de.estado_de, TRA84de.lote_de, 'GVA' "
                              "origen, TRA84.T_COMP, TRA84.motivo_rem as tipo_guia,") +
               TextosGuia.arg(QStringLiteral("TRA84"), QStringLiteral("TRA84de")) + ColumnasClienteDulan +
               QStringLiteral("TRA84.IMPORTE_NETO as montoneto, TRA84.IMPORTE_IVA imp_iva, gva41.porcentaje, "
                              "TRA84.IMPORTE_TO as importe");
    const QString nombre = ColumnasCliente(Devoluciones);
    // Devoluciones changes only the origen constant and the source of the name, so the halves of
    // the UNION line up. For FR and DS importe_to is already the total; for other guides the VAT
    // is added: 1000 with 190 of VAT gives 1190. The net is importe_gravado or, when that is null,
    // the amount less its exempt part: 1000 with 200 exempt gives 800.
    return QStringLiteral(" sta14de.t_comp, sta14de.n_comp, sta14.n_comp n_comp_ori, sta14.fecha_mov fecha_emis, "
                          "sta14.cod_pro_cl cod_client, sta14de.estado_de, sta14de.lote_de, ") +
           (Devoluciones ? QStringLiteral("'CPA'") : QStringLiteral("'GVA'")) +
           QStringLiteral(" origen, sta14.tcomp_in_s, sta14.motivo_rem as tipo_guia,") +
           TextosGuia.arg(QStringLiteral("sta14"), QStringLiteral("sta14de")) + nombre +
           // The guide's net as its DTE states it: what it carries beyond its exempt lines.
           QStringLiteral("ISNULL(sta14.importe_gravado, sta14.importe_to - ISNULL(sta14.importe_exento, 0)) as "
                          "montoneto, sta14.imp_iva, gva41.porcentaje, case when "
                          "(sta14de.tcomp_in_s = 'FR' or sta14de.tcomp_in_s = 'DS') then sta14.importe_to else "
                          "(sta14.importe_to + sta14.imp_iva) end as importe");
}

// Each variant must join the tables that Columnas reads for the same Devoluciones. gva41 is tied
// to no guide: its row with cod_alicuo 1 puts the same percentage on each line, and without that
// row the inner join would return no guides at all.
QString TSQLLibroDespacho::Uniones(bool Devoluciones) const
{
    if (FEsDulan)
        return QStringLiteral(" TRA84DE JOIN TRA84 ON (TRA84.T_COMP = TRA84DE.T_COMP AND TRA84.NRO_DESP = "
                              "TRA84DE.N_COMP) JOIN gva14 ON (TRA84.COD_CLIENT = gva14.cod_client) LEFT JOIN gva38 ON "
                              "(TRA84.t_comp = gva38.t_comp AND TRA84.NRO_DESP = Gva38.n_comp) JOIN gva41 on "
                              "(gva41.cod_alicuo = 1) ");
    // A return's cod_pro_cl is a supplier code, hence cpa01 and cpa20. Both are LEFT joins, so a
    // return with no supplier row is still listed, only without a name.
    if (Devoluciones)
        return QStringLiteral(
            " sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND sta14.ncomp_in_s = "
            "sta14DE.ncomp_in_s) LEFT JOIN cpa01 ON (sta14.cod_pro_cl = cpa01.cod_provee) LEFT JOIN cpa20 "
            "ON (sta14.tcomp_in_s = cpa20.tcomp_in_c AND sta14.ncomp_in_s = cpa20.ncomp_in_c) JOIN "
            "gva41 on (gva41.cod_alicuo = 1) ");
    // gva14 is an inner join, so a guide needs its customer row to be listed, '000000' included.
    // gva38 is a LEFT join because only some documents have a row there.
    return QStringLiteral(" sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND sta14.ncomp_in_s = "
                          "sta14DE.ncomp_in_s) JOIN gva14 ON (sta14.cod_pro_cl = gva14.cod_client) LEFT JOIN gva38 ON "
                          "(sta14.t_comp = gva38.t_comp AND sta14.n_comp = Gva38.n_comp) JOIN gva41 on "
                          "(gva41.cod_alicuo = 1) ");
}

// The adjustment's state: the monthly book of the same period (the dates of the book table) holding the guide.
QString TSQLLibroDespacho::EstadoLibro(const TFiltro& Filtro) const
{
    // Outside an adjustment the column is a constant, but it is still there, so the dataset has
    // the same fields for every kind of run.
    if (Filtro.TipoEnvio() != QStringLiteral("Ajuste"))
        return db::SqlQuoted(QString()) + QStringLiteral(" AS EstadoLibro");
    const QString de = TablaComprobantes() + QStringLiteral("de");
    // The book's dates must equal the filter's, not just overlap them: an adjustment for 01/03 to
    // 31/03 ignores a book for 01/03 to 15/03. TOP 1 keeps the subquery to a single value; a guide
    // in no such book gets null.
    return QStringLiteral("(SELECT top 1 sta40.estado FROM sta41 JOIN sta40 ON (sta41.id_sta40 = sta40.id_sta40) "
                          "WHERE tipo_libro = 'Mensual' AND ") +
           de + QStringLiteral(".t_comp = sta41.t_comp AND ") + de +
           QStringLiteral(".n_comp = sta41.n_comp AND sta40.fecha_des = ") + Fecha(Filtro.FechaDesde()) +
           QStringLiteral(" AND sta40.fecha_has = ") + Fecha(Filtro.FechaHasta()) +
           QStringLiteral(" AND estado IN ( 'A', 'O', 'S') ORDER BY sta40.fecha_des ) AS EstadoLibro");
}

// Starts the WHERE built by Condiciones, so it has no leading AND and is never empty. Both ends
// are included, and the upper one means midnight at the start of the last day.
QString TSQLLibroDespacho::Fechas(const TFiltro& Filtro) const
{
    if (FEsDulan)
        return QStringLiteral(" TRA84.FECHA >= ") + Fecha(Filtro.FechaDesde()) +
               QStringLiteral(" AND TRA84.FECHA <= ") + Fecha(Filtro.FechaHasta());
    return QStringLiteral(" sta14.fecha_mov >= ") + Fecha(Filtro.FechaDesde()) +
           QStringLiteral(" AND sta14.fecha_mov <= ") + Fecha(Filtro.FechaHasta());
}

// Builds the conditions shared by the list, the count and the search for guides awaiting a final
// state. CondicionEstado replaces the default rule on the guide's state at the end; left empty,
// that default applies. The text names the tables without aliases, so it fits both halves of a
// UNION.
QString TSQLLibroDespacho::Condiciones(const TFiltro& Filtro, const QString& CondicionEstado) const
{
    const QString tabla = TablaComprobantes();
    const QString de = tabla + QStringLiteral("de");
    QString where = Fechas(Filtro);
    AgregarCondicion(
        SQLFiltroReceptor(Filtro, tabla, FEsDulan ? QStringLiteral("COD_CLIENT") : QStringLiteral("cod_pro_cl")),
        where);
    // The filter's limits are folios while n_comp holds the full stored number, so the folio is
    // cut out in SQL before comparing.
    const QString folio = TNroComprobanteHelper::NroComp_Compras_CL_Substring_SQL(de + QStringLiteral(".n_comp"));
    if (TieneValor(Filtro.NCompDesde()))
        AgregarCondicion(folio + QStringLiteral(" >= ") + db::SqlQuoted(Filtro.NCompDesde().ToString()), where);
    if (TieneValor(Filtro.NCompHasta()))
        AgregarCondicion(folio + QStringLiteral(" <= ") + db::SqlQuoted(Filtro.NCompHasta().ToString()), where);
    // A "Monto total" range is on the total the list shows: a stock guide's VAT added, but for returns and withdrawals
    // (FR, DS), whose amount is their total.
    const QString total = FEsDulan
                              ? tabla + QStringLiteral(".importe_to")
                              : QStringLiteral("(CASE WHEN sta14de.tcomp_in_s IN ('FR', 'DS') THEN sta14.importe_to "
                                               "ELSE sta14.importe_to + sta14.imp_iva END)");
    // A limit of 0 means no limit, the same as a null one: a range from 0 to 5000 adds only the
    // upper condition. The sum compared is the one Columnas shows as importe, so the two
    // expressions must stay alike.
    for (const auto& [limite, operador] :
         {std::pair{Filtro.MontoTotalDesde(), " >= "}, {Filtro.MontoTotalHasta(), " <= "}})
        if (!limite.IsClear() && limite.ToDouble() != 0)
            AgregarCondicion(total + QLatin1String(operador) + FloatToStr(limite.ToDouble()), where);
    AgregarCondicion(SQLFiltroEnviados(Filtro, SQLComprobanteEnLibro()), where);
    // Guide type, state and transfer reason exist only in the dispatch filter; with any other
    // filter this block is skipped and those conditions are left out.
    if (const auto* d = dynamic_cast<const TFiltroDespacho*>(&Filtro)) {
        QStringList tipos;
        if (d->TipoGuiaVta)
            tipos << tabla + QStringLiteral(".motivo_rem = 'V'");
        if (d->TipoGuiaTraslado)
            tipos << tabla + QStringLiteral(".motivo_rem = 'T'");
        // With no box ticked there is no restriction, so ticking none and ticking both let the
        // same 'V' and 'T' guides through. The parentheses matter: AND binds tighter than OR, and
        // without them the second type would escape the date range.
        if (!tipos.isEmpty())
            AgregarCondicion(QStringLiteral("( ") + tipos.join(QStringLiteral(" OR ")) + QStringLiteral(" )"), where);
        QStringList estados;
        if (d->EstadoEntregadas)
            estados << tabla + QStringLiteral(".estado_mov = 'P'");
        if (d->EstadoFacturadas)
            estados << tabla + QStringLiteral(".estado_mov = 'F'");
        if (d->EstadoAnuladas)
            estados << tabla + QStringLiteral(".estado_mov = 'A'");
        // Same rule as for the types: no state ticked adds no condition. These are the guide's own
        // states in estado_mov, apart from the electronic state in estado_de checked further down.
        if (!estados.isEmpty())
            AgregarCondicion(QStringLiteral("( ") + estados.join(QStringLiteral(" OR ")) + QStringLiteral(" )"), where);
        if (TieneValor(d->IndicadorDesde))
            AgregarCondicion(de + QStringLiteral(".traslado >= ") + db::SqlQuoted(d->IndicadorDesde.ToString()), where);
        if (TieneValor(d->IndicadorHasta))
            AgregarCondicion(de + QStringLiteral(".traslado <= ") + db::SqlQuoted(d->IndicadorHasta.ToString()), where);
    }
    // The book declares electronic guides only (its lines have no document type: a paper guide's number would pass
    // for an electronic folio): each once the authority accepted it, or annulled before it was ever sent (an
    // annulled folio).
    if (!CondicionEstado.isEmpty())
        AgregarCondicion(CondicionEstado, where);
    else
        AgregarCondicion(QStringLiteral("(") + de + QStringLiteral(".estado_de = 'A' OR ") + de +
                             QStringLiteral(".estado_de = 'O' OR (") + tabla + QStringLiteral(".DOC_ELECTR = 1 AND ") +
                             tabla + QStringLiteral(".estado_mov = 'A' AND ") + de +
                             QStringLiteral(".estado_de = 'P' AND ISNULL(") + de + QStringLiteral(".lote_de, 0) = 0))"),
                         where);
    return where;
}

QString TSQLLibroDespacho::SQLComprobantesPorConocer(const TFiltro& Filtro) const
{
    // The book reads the state of every electronic guide: each one with no final state keeps it waiting, an
    // annulled one never (it is never sent: the book declares its folio annulled). Each comes with its customer, whom
    // the send road checks before it signs, and its folio authorisation: a guide without one of its own is never
    // signed (a guide's book does not expire).
    const QString tabla = TablaComprobantes();
    const QString de = tabla + QStringLiteral("de");
    // Passing a state condition switches off the default one in Condiciones. It has to, because
    // that default asks for accepted or annulled guides and would shut out the very ones sought
    // here.
    const QString condiciones = Condiciones(
        Filtro, SQLDocumentoPorConocer(tabla + QStringLiteral(".DOC_ELECTR = 1"), de + QStringLiteral(".estado_de"),
                                       QStringLiteral("ISNULL(") + tabla + QStringLiteral(".estado_mov, '') <> 'A'")));
    // Both halves take their columns from this lambda, which keeps them in step. The type is a
    // fixed '52', as guides carry no document type of their own. The folio authorisation hangs
    // from a different key for returns (id_cpa132) than for customer guides (id_gva116).
    const auto columnas = [&](bool Devoluciones) {
        return u' ' + de + QStringLiteral(".t_comp AS T_COMP, ") + de +
               QStringLiteral(".n_comp AS N_COMP, '52' AS T_DOC_DTE, ") +
               (FEsDulan ? QStringLiteral("TRA84.FECHA") : QStringLiteral("sta14.fecha_mov")) +
               QStringLiteral(" AS FECHA_EMIS, ") + de + QStringLiteral(".estado_de AS ESTADO_DE, ") +
               (FEsDulan ? ColumnasClienteDulan : ColumnasCliente(Devoluciones)) +
               SQLCafPorConocer(QStringLiteral("'52'"),
                                de + (Devoluciones ? QStringLiteral(".id_cpa132") : QStringLiteral(".id_gva116")),
                                QString()) +
               QStringLiteral(" AS CAF");
    };
    // The union is wrapped in an outer SELECT so that ORDER BY can use the output names N_COMP and
    // T_COMP for both halves.
    QString sql = QStringLiteral("SELECT * FROM ((SELECT") + columnas(false) + QStringLiteral(" FROM ") +
                  Uniones(false) + QStringLiteral(" WHERE ") + condiciones +
                  (FEsDulan ? QStringLiteral(" AND (TRA84de.T_COMP = 'DES')")
                            : QStringLiteral(" AND (sta14de.tcomp_in_s = 'RE' OR sta14de.tcomp_in_s = 'FR')")) +
                  u')';
    // Returns exist only in the stock tables. The first half takes RE and FR and this one DS, so
    // no guide falls in both.
    if (!FEsDulan)
        sql += QStringLiteral(" UNION (SELECT") + columnas(true) + QStringLiteral(" FROM ") + Uniones(true) +
               QStringLiteral(" WHERE ") + condiciones + QStringLiteral(" AND sta14de.tcomp_in_s = 'DS')");
    return sql + QStringLiteral(") AS PorConocer ORDER BY N_COMP, T_COMP");
}

// The state column and the conditions are built once and used in both halves, so they cannot drift
// apart. The result is in parentheses with no ORDER BY, which is what lets SQLCantidadComprobantes
// use it as a derived table.
QString TSQLLibroDespacho::SQLComprobantes(const TFiltro& Filtro) const
{
    const QString estado = EstadoLibro(Filtro);
    const QString condiciones = Condiciones(Filtro);
    QString sql = QStringLiteral("(SELECT ") + Columnas(false) + QStringLiteral(", ") + estado +
                  QStringLiteral(" FROM ") + Uniones(false) + QStringLiteral(" WHERE ") + condiciones +
                  (FEsDulan ? QStringLiteral(" AND (TRA84de.T_COMP = 'DES')")
                            : QStringLiteral(" AND (sta14de.tcomp_in_s = 'RE' OR sta14de.tcomp_in_s = 'FR')")) +
                  u')';
    if (!FEsDulan)
        sql += QStringLiteral(" UNION (SELECT ") + Columnas(true) + QStringLiteral(", ") + estado +
               QStringLiteral(" FROM ") + Uniones(true) + QStringLiteral(" WHERE ") + condiciones +
               QStringLiteral(" AND sta14de.tcomp_in_s = 'DS')");
    return sql;
}

QString TSQLLibroDespacho::SQLCantidadComprobantes(const TFiltro& Filtro) const
{
    // Counts the rows of the list statement itself, so every filter that narrows the list narrows
    // the count as well. A derived table needs distinct column names, so an added column must not
    // repeat one already in Columnas.
    return QStringLiteral(" SELECT COUNT(*) cantidad FROM (") + SQLComprobantes(Filtro) + QStringLiteral(") AS Table1");
}

// The book's key alone selects the guides. The dates and other limits of Filtro are not applied;
// it is read only by EstadoLibro.
QString TSQLLibroDespacho::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const
{
    const QString id = TextoIdLibro(IdLibro);
    const QString estado = EstadoLibro(Filtro);
    // sta41 holds the type and number of the electronic-data row, so the path is book, relation,
    // tra84de, tra84. One SELECT is enough because this mode has no supplier returns.
    if (FEsDulan)
        return QStringLiteral("(SELECT ") + Columnas(false) + QStringLiteral(", ") + estado +
               QStringLiteral(" FROM sta40 JOIN sta41 ON (sta40.id_sta40 = sta41.id_sta40) JOIN tra84de ON "
                              "(tra84de.t_comp = sta41.t_comp AND tra84de.n_comp = sta41.n_comp ) JOIN tra84 ON "
                              "(tra84.t_comp = tra84DE.t_comp AND tra84.nro_desp = tra84DE.n_comp) JOIN gva14 ON "
                              "(tra84.cod_client = gva14.cod_client) LEFT JOIN gva38 ON (tra84.t_comp = gva38.t_comp "
                              "AND tra84.nro_desp = Gva38.n_comp) JOIN gva41 on (gva41.cod_alicuo = 1) WHERE "
                              "sta40.id_sta40 = ") +
               id + u')';
    // The path from the book to the guide is the same for both halves; they part only at the
    // customer or supplier joins.
    const QString desde = QStringLiteral(
        " FROM sta40 JOIN sta41 ON (sta40.id_sta40 = sta41.id_sta40) JOIN sta14de ON (sta14de.t_comp = sta41.t_comp "
        "AND sta14de.n_comp = sta41.n_comp ) JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND "
        "sta14.ncomp_in_s = sta14DE.ncomp_in_s) ");
    // The first half takes everything but DS, not just RE and FR as the list does, so each stored
    // guide with a tcomp_in_s lands in one half. The split is needed because a return's code is
    // looked up among suppliers.
    return QStringLiteral("(SELECT ") + Columnas(false) + QStringLiteral(", ") + estado + desde +
           QStringLiteral("JOIN gva14 ON (sta14.cod_pro_cl = gva14.cod_client) LEFT JOIN gva38 ON (sta14.t_comp = "
                          "gva38.t_comp AND sta14.n_comp = Gva38.n_comp) JOIN gva41 on (gva41.cod_alicuo = 1) WHERE "
                          "sta40.id_sta40 = ") +
           id + QStringLiteral(" AND sta14de.tcomp_in_s <> 'DS') UNION (SELECT ") + Columnas(true) +
           QStringLiteral(", ") + estado + desde +
           QStringLiteral(
               "LEFT JOIN cpa01 ON (sta14.cod_pro_cl = cpa01.cod_provee) LEFT JOIN cpa20 ON (sta14.tcomp_in_s = "
               "cpa20.tcomp_in_c AND sta14.ncomp_in_s = cpa20.ncomp_in_c) JOIN gva41 on (gva41.cod_alicuo "
               "= 1) WHERE sta40.id_sta40 = ") +
           id + QStringLiteral(" AND sta14de.tcomp_in_s = 'DS')");
}

// True when an accepted or sent monthly book holds the guide through a row marked 'Agregar'; a row
// marked 'Eliminar' does not count. It is a condition for SQLFiltroEnviados and needs the
// electronic-data table in the outer query.
QString TSQLLibroDespacho::SQLComprobanteEnLibro() const
{
    const QString de = TablaComprobantes() + QStringLiteral("de");
    return QStringLiteral(" EXISTS (SELECT top 1 sta41.t_comp, sta41.n_comp, sta40.estado FROM sta41 JOIN sta40 ON "
                          "(sta41.id_sta40 = sta40.id_sta40) WHERE tipo_libro = 'Mensual' AND ") +
           de + QStringLiteral(".t_comp = sta41.t_comp AND ") + de +
           QStringLiteral(".n_comp = sta41.n_comp AND estado IN ( 'A', 'O', 'S') AND sta41.correccion = 'Agregar' )");
}

// Meant for SQLResumenPeriodo, whose tables it names. Testing sta14.fecha_mov also drops book rows
// whose guide was not found by the LEFT JOIN there. Only monthly books in state A, O or S are
// added up.
QString TSQLLibroDespacho::CondicionPeriodo(const TFiltro& Filtro) const
{
    // The period summary reads the stock tables in both modes.
    return QStringLiteral(" WHERE sta14.fecha_mov >= ") + Fecha(Filtro.FechaDesde()) +
           QStringLiteral(" AND sta14.fecha_mov <= ") + Fecha(Filtro.FechaHasta()) +
           QStringLiteral(" AND tipo_libro = 'Mensual' AND sta40.estado IN ( 'A', 'O', 'S') ");
}

// Takes the final book itself and the books that point to it through LIBROFINAL, so the totals
// cover the whole group. Unlike CondicionPeriodo it tests neither state nor dates.
QString TSQLLibroDespacho::CondicionLibroFinal(double IdLibroFinal)
{
    const QString id = TextoIdLibro(IdLibroFinal);
    return QStringLiteral(" WHERE (sta40.LIBROFINAL = ") + id + QStringLiteral(" OR sta40.ID_STA40 = ") + id +
           QStringLiteral(") ");
}

// Adds up the guides of several books by transfer reason, with a sign per relation row: 'Eliminar'
// counts -1, anything else +1. A guide of 1190 reported in the monthly book and removed by an
// adjustment gives 1 - 1 = 0 guides and 1190 - 1190 = 0 in sales. Sales figures take only guides
// with traslado 1 that are not annulled, while CantidadGuia counts them all. Condicion must be a
// complete WHERE, since it goes in right after the joins.
QString TSQLLibroDespacho::SQLResumenPeriodo(const QString& Condicion) const
{
    return QStringLiteral(
               " SELECT traslado, SUM(signo) CantidadGuia, SUM(signo*FolioAnulado) TotalFolioAnulado, "
               "SUM(signo*GuiaAnulada) TotalGuiaAnulada, SUM(signo*GuiaVenta) TotalGuiaVenta, SUM(signo*MontoVenta) "
               "TotalMontoVenta FROM( SELECT CASE sta41.correccion WHEN 'Eliminar' THEN -1 ELSE +1 END signo, CASE "
               "WHEN (sta14.estado_mov = 'A' AND sta14de.estado_de = 'P' AND sta14de.lote_de = 0) THEN 1 ELSE 0 END "
               "FolioAnulado, CASE WHEN (sta14.estado_mov = 'A' AND sta14de.estado_de = 'A') THEN 1 ELSE 0 END "
               "GuiaAnulada, CASE WHEN (sta14.estado_mov <> 'A' AND sta14de.traslado = 1) THEN 1 ELSE 0 END GuiaVenta, "
               "CASE WHEN (sta14.estado_mov <> 'A' AND sta14de.traslado = 1) THEN (sta14.importe_to + sta14.imp_iva) "
               "ELSE 0 END MontoVenta, sta14de.traslado FROM sta40 JOIN sta41 ON (sta40.id_sta40 = sta41.id_sta40) "
               "JOIN sta14de ON (sta41.t_comp = sta14de.t_comp AND sta41.n_comp = sta14de.n_comp) LEFT JOIN sta14 ON "
               "(sta14de.tcomp_in_s = sta14.tcomp_in_s AND sta14de.ncomp_in_s = sta14.ncomp_in_s) ") +
           Condicion + QStringLiteral(" ) AS Periodo GROUP BY traslado");
}

QString TSQLLibroDespacho::SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                 const QString& HastaComp) const
{
    // The picker's type 52 is not stored in these tables: it becomes DES or REM according to the
    // mode, and any other value goes through untouched. The t_doc_dte column returned is this
    // internal code, not 52.
    const QString tipo = TipoComp.trimmed() == QStringLiteral("52")
                             ? (FEsDulan ? QStringLiteral("DES") : QStringLiteral("REM"))
                             : TipoComp;
    const QString de = FEsDulan ? QStringLiteral("tra84de") : QStringLiteral("sta14de");
    return QStringLiteral(" SELECT sta40.librofinal, sta40.estado, sta40.fecha_des, sta40.fecha_has, sta40.tipo_libro, "
                          "sta40.tipo_envio, sta40.track_id, sta41.correccion, ") +
           de + QStringLiteral(".t_comp t_doc_dte, ") + de +
           QStringLiteral(".n_comp FROM sta40 JOIN sta41 ON (sta40.id_sta40 = sta41.id_sta40) JOIN ") + de +
           QStringLiteral(" ON (sta41.t_comp = ") + de + QStringLiteral(".t_comp AND sta41.n_comp = ") + de +
           QStringLiteral(".n_comp) WHERE ") + de + QStringLiteral(".t_comp = ") + db::SqlQuoted(tipo) +
           QStringLiteral(" AND ") + de + QStringLiteral(".n_comp >= ") + db::SqlQuoted(DesdeComp) +
           QStringLiteral(" AND ") + de + QStringLiteral(".n_comp <= ") + db::SqlQuoted(HastaComp);
}

// Answers whether a guide was returned simply by having a row or not. In stock mode a row appears
// when a DEV document carries the guide's number in n_remito.
QString TSQLLibroDespacho::SQLDespachoDevuelto(const QString& NComp) const
{
    if (FEsDulan)
        return QStringLiteral(" Select TRA84de.n_comp From TRA84de join TRA84 on (TRA84de.n_comp = TRA84.NRO_DESP and "
                              "TRA84de.t_comp = 'DES' ) Where tra84de.n_comp = ") +
               db::SqlQuoted(NComp);
    // The number is quoted like every other value.
    return QStringLiteral(" Select sta14de.n_comp From sta14de join sta14 on (sta14de.n_comp = sta14.n_remito and "
                          "sta14de.t_comp = 'REM' and sta14.t_comp = 'DEV') Where sta14de.n_comp = ") +
           db::SqlQuoted(NComp);
}

// Picks the statement that finds the document a guide refers to. A purchase-side return looks for
// the REM guide with the same number, reported as 52 if electronic and 50 if on paper. An invoiced
// RE guide goes through gva54 to its invoice; an invoiced FR guide is found in gva12 under its own
// type and number. Any other combination has no reference and gives nullopt, which differs from a
// statement that returns no row.
std::optional<QString> TSQLLibroDespacho::SQLDocReferencia(const TConsultaDocRef& c)
{
    QString sql;
    QString tipo = c.TComp;
    if (c.Origen == QStringLiteral("CPA")) {
        // The type is fixed to DEV here whatever TComp says, and NComp is matched against
        // NComp_in_s; the other two branches match it against n_comp.
        tipo = QStringLiteral("DEV");
        sql = QStringLiteral(" SELECT B.fecha_mov fecha, B.n_comp, CASE B.doc_electr WHEN 1 THEN 52 ELSE 50 END "
                             "t_doc_dte FROM sta14 A JOIN sta14 B ON (A.n_comp = B.n_comp AND B.t_comp = 'REM') WHERE "
                             "A.t_comp = %1 AND A.NComp_in_s = %2");
    } else if (c.TCompInS == QStringLiteral("RE") && c.Estado == QStringLiteral("F")) {
        // One guide may lead to several invoice rows; TOP 1 keeps one of them, and with no ORDER
        // BY the server decides which.
        sql = QStringLiteral(" SELECT top 1 gva12.t_doc_dte, gva12.fecha_emis fecha, gva54.n_comp FROM sta14de JOIN "
                             "sta14 ON (sta14.t_comp = sta14de.t_comp AND sta14.n_comp = sta14de.n_comp) JOIN gva54 ON "
                             "(gva54.tcomp_in_s = sta14.tcomp_in_s AND gva54.ncomp_in_s = sta14.ncomp_in_s) JOIN gva12 "
                             "ON (gva12.t_comp = gva54.t_comp_v AND gva54.t_comp_v = 'FAC' AND gva12.n_comp = "
                             "gva54.n_comp) WHERE sta14de.t_comp = %1 AND sta14de.n_comp = %2");
    } else if (c.TCompInS == QStringLiteral("FR") && c.Estado == QStringLiteral("F")) {
        sql = QStringLiteral(" SELECT gva12.t_doc_dte, sta14.fecha_mov fecha, sta14.n_comp FROM sta14de JOIN sta14 ON "
                             "(sta14.t_comp = sta14de.t_comp AND sta14.n_comp = sta14de.n_comp) JOIN gva12 ON "
                             "(gva12.t_comp = sta14.t_comp AND gva12.n_comp = sta14.n_comp) WHERE sta14de.t_comp = %1 "
                             "and sta14de.n_comp = %2");
    } else {
        return std::nullopt;
    }
    // Both markers are replaced in a single call, so a value that itself contained "%2" would not
    // be expanded again. The quotes come from SqlQuoted, which is why the templates have none.
    return sql.arg(db::SqlQuoted(tipo), db::SqlQuoted(c.NComp));
}

// --- The data module ------------------------------------------------------------------------------------------------

TdmLibroDespacho::TdmLibroDespacho(db::Connection& Conexion, bool EsDulan) : TdmLibro(Conexion), FSQL(EsDulan) {}

TdmLibroDespacho::~TdmLibroDespacho() = default;

QString TdmLibroDespacho::SQLComprobantes(const TFiltro& Filtro) const { return FSQL.SQLComprobantes(Filtro); }

// The rows are not read: having one is the answer. The generator reaches this through
// OnEsDespachoDevuelto.
bool TdmLibroDespacho::EsDespachoDevuelto(const QString& NComp)
{
    return !Conexion().OpenRecordset(FSQL.SQLDespachoDevuelto(NComp))->Eof();
}

// Returns null both when the guide is of a kind with no reference and when the query finds
// nothing, so the generator's callback has one case to test. Otherwise the caller owns the result.
// TipoDocDesc may be empty for a type that DescripcionTipoReferencia does not list.
std::unique_ptr<TInfoCompReferencia> TdmLibroDespacho::ObtenerDocReferencia(const TConsultaDocRef& Consulta)
{
    const std::optional<QString> sql = TSQLLibroDespacho::SQLDocReferencia(Consulta);
    if (!sql)
        return nullptr;
    auto rs = Conexion().OpenRecordset(QStringLiteral(" SET DATEFORMAT dmy; ") + *sql);
    if (rs->Eof())
        return nullptr;
    auto r = std::make_unique<TInfoCompReferencia>();
    r->TipoDoc = CodigoTipoDTE(rs->FieldByName(QStringLiteral("t_doc_dte")).Value().ToString());
    r->TipoDocDesc = DescripcionTipoReferencia(r->TipoDoc);
    r->Folio = rs->FieldByName(QStringLiteral("n_comp")).Value().ToString();
    r->Fecha = rs->FieldByName(QStringLiteral("fecha")).Value().ToDateTime();
    return r;
}

std::unique_ptr<TGeneradorLibros> TdmLibroDespacho::CrearGenerador(const TFiltro&)
{
    auto g = std::make_unique<TGeneradorLibroDespacho>();
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    // Both callbacks capture this module and use its connection, so the generator must not outlive
    // it. They let the generator ask about a guide without holding any SQL.
    g->OnEsDespachoDevuelto = [this](const QString& n) { return EsDespachoDevuelto(n); };
    g->OnGetDocRef = [this](const TConsultaDocRef& c) { return ObtenerDocReferencia(c); };
    return g;
}

// The new query is opened before it replaces FResumenPeriodo, so if opening fails the previous
// summary is still there. The module keeps ownership, and the pointer is good only until the next
// summary of either kind is asked for.
TDataSet* TdmLibroDespacho::ConsultarResumenPeriodo(const TFiltro& Filtro)
{
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&Conexion());
    q->SetCommandText(FSQL.SQLResumenPeriodo(FSQL.CondicionPeriodo(Filtro)));
    q->Open();
    FResumenPeriodo = std::move(q);
    return FResumenPeriodo.get();
}

TDataSet* TdmLibroDespacho::ConsultarResumenPeriodoLibro(double IdLibroFinal)
{
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&Conexion());
    // The same totals as for a period, with the books chosen by final book instead of by date. It
    // fills the same FResumenPeriodo, so it ends the life of an earlier period summary.
    q->SetCommandText(FSQL.SQLResumenPeriodo(TSQLLibroDespacho::CondicionLibroFinal(IdLibroFinal)));
    q->Open();
    FResumenPeriodo = std::move(q);
    return FResumenPeriodo.get();
}

TDataSet* TdmLibroDespacho::IndicadoresTraslado()
{
    // Built on the first call and kept for later ones, so callers share one dataset and its
    // current record.
    if (!FIndicadores) {
        auto t = std::make_unique<TCustomMemDataJw>();
        t->AddField<TIntegerField>(QStringLiteral("IdTraslado"));
        t->AddField<TStringField>(QStringLiteral("Traslado"), 40);
        t->Open();
        // The order is the data: numbering from 1 gives each text its traslado code, so the third,
        // "Consignaciones", gets 3 as in TextosGuia. Inserting a text in the middle would renumber
        // those after it.
        const char* const textos[] = {"Operación constituye venta", "Ventas por efectuar", "Consignaciones",
                                      "Productos en demostración",  "Traslados internos",  "Otros traslados no venta",
                                      "Guía de devolución"};
        int id = 0;
        for (const char* texto : textos) {
            t->Append();
            t->FieldByName(QStringLiteral("IdTraslado"))->SetAsInteger(++id);
            t->FieldByName(QStringLiteral("Traslado"))->SetAsString(QString::fromUtf8(texto));
            t->Post();
        }
        t->First();
        // Stored only once filled, so a failure halfway leaves FIndicadores empty and the next
        // call builds it again.
        FIndicadores = std::move(t);
    }
    return FIndicadores.get();
}

void TdmLibroDespacho::ConfigurarCampos(TDataSet& Documentos)
{
    // The guides' columns as the lists show them; the others are the book's working values.
    const std::pair<const char*, const char*> etiquetas[] = {
        {"n_comp", "Folio Documento"},   {"fecha_emis", "Fecha"},   {"cod_client", "Cliente"},
        {"razon_soci", "Razón Social"},  {"cuit", "R.U.T."},        {"importe", "Monto Total"},
        {"tipo_guia_desc", "Tipo Guía"}, {"estado_desc", "Estado"}, {"traslado_desc", "Tipo de traslado"},
    };
    // A column missing from the dataset is skipped, so the same set-up serves datasets with fewer
    // columns.
    for (const auto& [campo, etiqueta] : etiquetas)
        if (TField* f = Documentos.FindField(QString::fromLatin1(campo)))
            f->SetDisplayLabel(QString::fromUtf8(etiqueta));
    // The annulled mark is the book's (its state column already says "Anuladas").
    for (const char* oculto : {"t_comp", "tipo_guia", "estado", "traslado", "EstadoLibro", "origen", "estado_de",
                               "lote_de", "tcomp_in_s", "imp_iva", "montoneto", "porcentaje", "n_comp_ori", "Anulado"})
        if (TField* f = Documentos.FindField(QString::fromLatin1(oculto)))
            f->SetVisible(false);
    TField* numero = Documentos.FindField(QStringLiteral("N_COMP"));
    if (!numero)
        return;
    // Changes only the text shown: the field still holds the full stored number, which relation
    // rows and queries need. The lambda captures nothing, so it does not depend on this module
    // staying alive.
    numero->OnGetText = [](TField* Campo, QString& Texto, bool) {
        Texto = TNroComprobanteHelper::NroCompComprasCL(Campo->AsString());
    };
}
