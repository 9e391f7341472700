/*
 * Builds the SQL text for sales documents, their tax lines and the totals of stored books, and
 * keeps the tax lines in step with the document a generator is working on. The static builders fit
 * together by fixed alias names (gva12, gva12de, gva42, gva114, gva115), so a condition made by
 * one works only inside a FROM that joins those names. A run goes from SQLSelect, SQLFrom and
 * SQLFiltro into SQLConRangosDeMontos, which filters on the computed amounts. The data module
 * executes these texts and shares one tax dataset between the run's lines, a single document's
 * lines and the period summaries. Each new read replaces the previous content, and the
 * FImpuestosCargados, FCubiertos and FUnoCargado fields record what PosicionarImpuestos has to
 * read again.
 */
#include "books/udmLibroVentas.h"

#include "books/uEstadosPorConocer.h"

#include "books/udmLibro.h"
#include "data/uControlesKolvy.h"
#include "dte/model/uImportesDeclaradosSQL.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include "platform/db/SqlText.h"
#include "platform/rtl/FloatFormat.h"

namespace {

// Serves both as the real table name and as the alias SQLConRangosDeMontos gives its derived
// table, so conditions prefixed with it hold at either level.
const QString Tabla = QStringLiteral("gva12");

// Only the day is written: 15 March 2024 at 18:30 becomes '15/03/2024', which the server reads as
// midnight.
QString Fecha(TDateTime f) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f)); }

// A filter derived from TFiltroDJ3328 passes this test too.
bool EsDJ3328(const TFiltro& f) { return dynamic_cast<const TFiltroDJ3328*>(&f) != nullptr; }

// Text made only of spaces counts as no value. The trimming serves the test alone: callers quote
// the value as it came.
bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

// Statement 2.
QString Importes(const TFiltro& Filtro)
{
    // Each document as it declares itself (dte::ImportesDeclaradosSQL), in the document list as in the rows the
    // book is generated from: in pesos, a receipt's net and VAT as its DTE splits its total, an annulled one
    // without amounts; a credit note shows its net and VAT as any other document.
    (void)Filtro;
    // The rate comes from the gva42 that SQLFrom joins, which holds only line code 1. The subquery
    // therefore reads the table again under the alias o to sum the other taxes (codes above 10),
    // and ties itself to the outer document by type and number.
    const dte::TImportesDeclaradosSQL imp = dte::ImportesDeclaradosSQL(dte::ColumnasDocumentoVenta(
        QStringLiteral("gva12"), QStringLiteral("gva42.porcentaje"),
        QStringLiteral("(SELECT SUM(o.importe) FROM gva42 o WHERE o.t_comp = gva12.t_comp AND o.n_comp = "
                       "gva12.n_comp AND o.cod_alicuo > 10)")));
    // These column names are a contract: SQLConRangosDeMontos filters on them and ConfigurarCampos
    // labels them.
    return u' ' + imp.Total + QStringLiteral(" importe, ") + imp.Neto + QStringLiteral(" importe_gr, ") + imp.Exento +
           QStringLiteral(" importe_ex, ") + imp.Iva + QStringLiteral(" importe_iv ");
}

// The amounts of the rows a stored book's period summary sums, without the VAT line's rate (its statement does not
// join it).
QString ImportesPeriodo()
{
    // Amounts held in another currency are turned into pesos with the document's own rate: importe
    // 100 with mon_cte 0 and cotiz 900 gives 90000, while mon_cte 1 leaves 100. For type 39, net
    // and VAT are added up from the document's gva42 lines with codes below 11 before the same
    // conversion, instead of being taken from the header row.
    return QStringLiteral(
        " gva12.importe * CASE gva12.mon_cte WHEN 1 then 1 else gva12.cotiz end as importe, case T_DOC_DTE when '39' "
        "then (select sum(NETO_GRAV) from gva42 where t_comp = gva12.t_comp "
        "and n_comp = gva12.n_comp and COD_ALICUO < 11 and COD_IMPUES = '' ) else gva12.importe_gr end * CASE "
        "gva12.mon_cte WHEN 1 then 1 else gva12.cotiz end as importe_gr, CASE gva12.mon_cte WHEN 0 THEN "
        "gva12.importe_ex * gva12.cotiz ELSE gva12.importe_ex END importe_ex, case T_DOC_DTE when '39' then (select "
        "sum(IMPORTE) from gva42 where t_comp = gva12.t_comp and n_comp = gva12.n_comp and COD_ALICUO < 11 and "
        "COD_IMPUES = '' ) else gva12.importe_iv end * CASE gva12.mon_cte WHEN 1 then 1 else gva12.cotiz end as "
        "importe_iv ");
}

QString EstadoLibro(const TFiltro& Filtro)
{
    // Other kinds of sending get a constant under the same name, so the select list has the same
    // columns whatever the filter.
    if (Filtro.TipoEnvio() != QStringLiteral("Ajuste"))
        return db::SqlQuoted(QString()) + QStringLiteral(" AS EstadoLibro");
    // The book's dates must equal the filter's exactly; an overlapping period does not match. TOP
    // 1 keeps the subquery to a single value, as the server rejects a scalar subquery that returns
    // several rows. With no such book the column is NULL.
    return QStringLiteral("(SELECT top 1 gva114.estado FROM gva115 JOIN gva114 ON (gva115.id_gva114 = "
                          "gva114.id_gva114) WHERE tipo_libro = 'Mensual' AND gva12.t_comp = gva115.t_comp AND "
                          "gva12.n_comp = gva115.n_comp AND gva114.fecha_des = ") +
           Fecha(Filtro.FechaDesde()) + QStringLiteral(" AND gva114.fecha_has = ") + Fecha(Filtro.FechaHasta()) +
           QStringLiteral(" AND estado IN ( 'A', 'O', 'S') ORDER BY gva114.fecha_des ) AS EstadoLibro");
}

// The cod_sii of a tax line: its own, or its rate's when it has none (no code, blank or 0: the line's column is a
// number in some databases and a text in others).
const QString CodSii = QStringLiteral(
    "CASE WHEN (GVA42.COD_SII IS NULL OR RTRIM(CAST(GVA42.COD_SII AS VARCHAR(10))) IN ('', '0') ) THEN GVA41.COD_SII "
    "ELSE CAST(GVA42.COD_SII AS VARCHAR(10)) collate Latin1_General_Bin END");

}  // namespace

QString TSQLLibroVentas::SQLFiltroFechas(const TFiltro& Filtro)
{
    // For a sworn statement both service tests disappear, so a document enters when either its
    // service period or its issue date fits the range.
    const bool dj = EsDJ3328(Filtro);
    const QString desde = Fecha(Filtro.FechaDesde());
    const QString hasta = Fecha(Filtro.FechaHasta());
    // The outer parentheses hold the OR together, because callers append further AND conditions.
    // Both ends are inclusive, and a service period must lie wholly inside the range: with March
    // as the filter, a service for 01/03 to 31/03 issued on 5 April is taken, and an ordinary
    // document issued on 5 April is not. A document without a gva12de row has a null ind_servic
    // and goes by its issue date.
    return QStringLiteral(" (( ") + (dj ? QString() : QStringLiteral("gva12de.ind_servic = 1 AND ")) +
           QStringLiteral("gva12.serv_desde >= ") + desde + QStringLiteral(" AND gva12.serv_hasta <= ") + hasta +
           QStringLiteral(" ) OR ( ") +
           (dj ? QString() : QStringLiteral("(gva12de.ind_servic IS NULL or gva12de.ind_servic <> 1) AND ")) +
           QStringLiteral("gva12.fecha_emis >= ") + desde + QStringLiteral(" AND gva12.fecha_emis <= ") + hasta +
           QStringLiteral(") ) ");
}

QString TSQLLibroVentas::SQLSelect(const TFiltro& Filtro)
{
    // Customer code 000000 takes name and tax number from gva38, which is joined per document;
    // other codes take them from the customer table gva14. The list reads gva12de, gva14, gva38
    // and gva42, so it must be followed by SQLFrom's joins. importe_neto is worked out from the
    // item lines with a VAT rate above 0, and is 0 when there are none.
    return QStringLiteral(
               " SELECT gva12.t_comp, gva12.n_comp, t_doc_dte, gva12.fecha_emis, CASE gva12.cod_client WHEN '000000' "
               "THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci, CASE gva12.cod_client WHEN '000000' THEN "
               "gva38.n_cuit ELSE gva14.cuit END cuit, gva12.doc_electr, CASE gva12.estado WHEN 'ANU' THEN CAST(1 AS "
               "BIT) ELSE CAST(0 AS BIT) END Anulado, ") +
           Importes(Filtro) + QStringLiteral(", ") + EstadoLibro(Filtro) +
           QStringLiteral(", gva12de.ind_servic, gva12de.t_pago, gva12.serv_desde, gva12.serv_hasta, "
                          "gva12.sucurs_sii, gva12.dte_anu, gva12.folio_anu, gva12.exenta, gva12.tcomp_in_v, "
                          "gva12.rebaja_deb, gva42.porcentaje TasaImp, gva12.t_dto_comp, (select "
                          "isnull(Round(Sum(cantidad * precio_net), 0) ,0) from gva53 where gva53.porc_iva > 0 and "
                          "gva53.T_COMP = gva12.T_COMP and gva53.N_COMP = gva12.N_COMP) importe_neto ");
}

// Pass false when the caller has already joined gva12, as SQLComprobantesDeLibro does; otherwise
// the table would appear twice under one name.
QString TSQLLibroVentas::SQLFrom(bool ConTabla)
{
    // The code 1 restriction sits inside the derived table. In the WHERE it would drop documents
    // that have no such line, and without it a document would be repeated for each of its other
    // tax lines.
    return (ConTabla ? QStringLiteral(" gva12 ") : QString()) +
           QStringLiteral(
               " LEFT JOIN gva12de ON (gva12.t_comp = gva12de.t_comp AND gva12.n_comp = gva12de.n_comp ) LEFT JOIN "
               "gva14 ON (gva12.cod_client = gva14.cod_client) LEFT JOIN gva38 ON (gva12.t_comp = gva38.t_comp AND "
               "gva12.n_comp = Gva38.n_comp) LEFT JOIN (SELECT * FROM gva42 WHERE cod_alicuo = 1) gva42 ON "
               "(gva12.t_comp = gva42.t_comp AND gva12.n_comp = gva42.n_comp) LEFT JOIN GVA15 ON GVA15.IDENT_COMP = "
               "GVA12.T_COMP ");
}

QString TSQLLibroVentas::SQLCondicionAceptados()
{
    // With no gva12de row the state is null and neither state test holds, so such a document
    // passes only as non-electronic or as type 39 or 41. The outer parentheses let the text be
    // joined to others with AND.
    return QStringLiteral("( (gva12.DOC_ELECTR = 0) OR (gva12de.estado_de = 'A') OR (gva12de.estado_de = 'O') OR "
                          "(gva12.T_DOC_DTE IN ('39','41')))");
}

QString TSQLLibroVentas::SQLCondicionVendedor(const QString& Tabla)
{
    // The parameter hides the file's constant of the same name, so the prefix written is the one
    // the caller passes.
    return QStringLiteral("(") + Tabla + QStringLiteral(".COD_VENDED <> '**' OR ") + Tabla +
           QStringLiteral(".DOC_ELECTR = 1)");
}

QString TSQLLibroVentas::SQLComprobanteEnLibro()
{
    // Books of any period count here, whereas EstadoLibro looks only at the filter's own dates.
    // The subquery refers to gva12, which the enclosing statement must supply.
    return QStringLiteral(" EXISTS (SELECT gva115.t_comp, gva115.n_comp, gva114.estado FROM gva115 JOIN gva114 ON "
                          "(gva115.id_gva114 = gva114.id_gva114) WHERE tipo_libro = 'Mensual' AND gva12.t_comp = "
                          "gva115.t_comp AND gva12.n_comp = gva115.n_comp AND estado IN ( 'A', 'O', 'S') )");
}

QString TSQLLibroVentas::SQLFiltroComprobantes(const TFiltro& Filtro)
{
    QString result;
    // Each criterion is optional, and with none given the result is an empty string. Both ends of
    // the number range are inclusive.
    if (TieneValor(Filtro.TipoComp()))
        AgregarCondicion(u' ' + Tabla + QStringLiteral(".t_doc_dte = ") + db::SqlQuoted(Filtro.TipoComp().ToString()),
                         result);
    if (TieneValor(Filtro.NCompDesde()))
        AgregarCondicion(u' ' + Tabla + QStringLiteral(".n_comp >= ") + db::SqlQuoted(Filtro.NCompDesde().ToString()),
                         result);
    if (TieneValor(Filtro.NCompHasta()))
        AgregarCondicion(u' ' + Tabla + QStringLiteral(".n_comp <= ") + db::SqlQuoted(Filtro.NCompHasta().ToString()),
                         result);
    return result;
}

namespace {

// Declared ahead because SQLFiltro and SQLComprobantesPorConocer use it before its body, which
// follows further down in another unnamed namespace block of this same file.
QString FiltroConEstado(const TFiltro& Filtro, const QString& CondicionEstado);

}  // namespace

QString TSQLLibroVentas::SQLFiltro(const TFiltro& Filtro) { return FiltroConEstado(Filtro, SQLCondicionAceptados()); }

// The text ends after the joins, without a WHERE, so the caller adds its own. A null gva12de key
// after the left join is what shows that the electronic-data row is missing.
QString TSQLLibroVentas::SQLSelectPorConocer()
{
    // Each with what tells why one never sent was held back: the customer the send road checks, the send run's
    // check of the authorisation (SQLCafPorConocer) and a missing electronic-data row, which no run sends.
    return QStringLiteral(
               " SELECT gva12.t_comp, gva12.n_comp, gva12.t_doc_dte, gva12.fecha_emis, gva12de.estado_de, CASE "
               "gva12.cod_client WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit, CASE gva12.cod_client "
               "WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci, ") +
           SQLCafPorConocer(QStringLiteral("gva12.t_doc_dte"), QStringLiteral("gva12de.id_gva116"),
                            QStringLiteral("gva43.fecha_vto")) +
           QStringLiteral(" caf, CASE WHEN gva12de.t_comp IS NULL THEN 1 ELSE 0 END sin_registro FROM ") +
           SQLFrom(true) + QStringLiteral(" LEFT JOIN gva43 ON (gva12.talonario = gva43.talonario) ");
}

QString TSQLLibroVentas::SQLBoletaSinEnviar()
{
    // The leading :: is needed: inside the class the plain name finds this parameterless member
    // instead of the global function. MAX reduces GVA16 to one value, as a scalar subquery
    // requires.
    return ::SQLBoletaSinEnviar(QStringLiteral("gva12"), QStringLiteral("gva12de.estado_de"),
                                QStringLiteral("(SELECT MAX(GVA16.ETAPA_BOLETA) FROM GVA16)"));
}

QString TSQLLibroVentas::SQLComprobantesPorConocer(const TFiltro& Filtro)
{
    // An empty string here means there is nothing to query, so callers must test for it before
    // opening a dataset.
    if (EsDJ3328(Filtro))
        return {};
    // Types 39 and 41 are kept out of the first arm and can enter only through SQLBoletaSinEnviar.
    // The two arms share one pair of parentheses because FiltroConEstado joins them to the other
    // conditions. ISNULL makes a document with a null estado count as not annulled.
    return SQLSelectPorConocer() +
           FiltroConEstado(Filtro, QStringLiteral("(") +
                                       SQLDocumentoPorConocer(QStringLiteral("gva12.DOC_ELECTR = 1 AND gva12.T_DOC_DTE "
                                                                             "NOT IN ('39','41')"),
                                                              QStringLiteral("gva12de.estado_de"),
                                                              QStringLiteral("ISNULL(gva12.estado, '') <> 'ANU'")) +
                                       QStringLiteral(" OR ") + SQLBoletaSinEnviar() + u')') +
           QStringLiteral(" ORDER BY gva12.t_doc_dte, gva12.n_comp");
}

namespace {

// Statement 4 with the state condition given: the acceptance condition of the book's documents, or the condition
// of those that wait for their state.
QString FiltroConEstado(const TFiltro& Filtro, const QString& CondicionEstado)
{
    using S = TSQLLibroVentas;
    // The date condition is always present, so the text after WHERE is never empty and callers can
    // append " AND ..." directly. SQLFrom and SQLImpuestos use this filter over different joins: a
    // new condition may rely on gva12, gva12de and GVA15, but not on gva14 or gva38, which the tax
    // statement does not join.
    QString where = S::SQLFiltroFechas(Filtro);
    AgregarCondicion(SQLFiltroReceptor(Filtro, Tabla, QStringLiteral("cod_client")), where);
    AgregarCondicion(S::SQLFiltroComprobantes(Filtro), where);
    AgregarCondicion(SQLFiltroEnviados(Filtro, S::SQLComprobanteEnLibro()), where);
    // A row whose t_doc_dte is null fails this comparison as well and is left out.
    AgregarCondicion(QStringLiteral(" (") + Tabla + QStringLiteral(".t_doc_dte <> 00)"), where);
    AgregarCondicion(u' ' + S::SQLCondicionVendedor(Tabla), where);
    // A sworn statement ignores CondicionEstado and selects by kind instead. With both detail
    // options on nothing is restricted; with both off the two conditions contradict each other and
    // no document is returned.
    if (EsDJ3328(Filtro)) {
        if (!Filtro.DetalleDocElect())
            AgregarCondicion(QStringLiteral(" (") + Tabla + QStringLiteral(".doc_electr = 0)"), where);
        if (!Filtro.DetalleDocNoElect())
            AgregarCondicion(QStringLiteral(" (") + Tabla + QStringLiteral(".doc_electr = 1)"), where);
    } else {
        AgregarCondicion(CondicionEstado, where);
    }
    // Testing a GVA15 column in the WHERE cancels the effect of its left join: a document whose
    // type has no GVA15 row is dropped.
    AgregarCondicion(QStringLiteral("GVA15.IVA_VTAS =") + db::SqlQuoted(QStringLiteral("S")), where);
    return QStringLiteral(" WHERE ") + where;
}

}  // namespace

QString TSQLLibroVentas::SQLComprobantes(const TFiltroVentas& Filtro)
{
    return SQLConRangosDeMontos(Filtro,
                                SQLSelect(Filtro) + QStringLiteral(" FROM ") + SQLFrom(true) + SQLFiltro(Filtro));
}

QString TSQLLibroVentas::SQLConRangosDeMontos(const TFiltroVentas& Filtro, const QString& Interior)
{
    // The amounts are computed columns, and a WHERE cannot use aliases of its own select list,
    // hence the outer SELECT. Interior must have unique column names and no ORDER BY, which SQL
    // Server refuses in a derived table without TOP.
    QString sql = QStringLiteral(" SELECT * FROM ( ") + Interior + QStringLiteral(" ) AS ") + Tabla;
    QString where = SQLFiltroMontoTotal(Filtro, Tabla, QStringLiteral("importe"));
    const auto rango = [&](const QString& Columna, double Desde, double Hasta) {
        // Zero means no limit on that side: 1000 and 0 gives only ">= 1000", and 0 and 0 adds
        // nothing. A limit of exactly zero therefore cannot be expressed.
        if (Desde != 0)
            AgregarCondicion(Tabla + u'.' + Columna + QStringLiteral(" >= ") + FloatToStr(Desde), where);
        if (Hasta != 0)
            AgregarCondicion(Tabla + u'.' + Columna + QStringLiteral(" <= ") + FloatToStr(Hasta), where);
    };
    rango(QStringLiteral("importe_ex"), Filtro.NoAfectaDesde, Filtro.NoAfectaHasta);
    rango(QStringLiteral("importe_gr"), Filtro.MontoNetoDesde, Filtro.MontoNetoHasta);
    rango(QStringLiteral("importe_iv"), Filtro.ImporteIVADesde, Filtro.ImporteIVAHasta);
    // With no total or range given, the statement stays without a WHERE, since an empty one would
    // be a syntax error.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString TSQLLibroVentas::SQLCantidadComprobantes(const TFiltro& Filtro)
{
    // The trailing AND relies on SQLFiltro always ending in a non-empty WHERE. Amount ranges play
    // no part in this count, as they apply only in SQLConRangosDeMontos.
    return QStringLiteral(" SELECT COUNT(*) cantidad  FROM ") + SQLFrom(true) + SQLFiltro(Filtro) +
           QStringLiteral(" AND ") + SQLFiltroTiposDetalle(Filtro, Tabla + QStringLiteral(".doc_electr"));
}

QString TSQLLibroVentas::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro)
{
    // Membership comes from the stored gva115 rows alone; no date, state or class condition is
    // applied again. The filter only shapes the select list. gva12 is joined here, before
    // SQLFrom(false) adds the rest.
    return SQLSelect(Filtro) +
           QStringLiteral(" FROM gva114 JOIN gva115 ON (gva114.id_gva114 = gva115.id_gva114) JOIN gva12 ON "
                          "(gva12.t_comp = gva115.t_comp AND gva12.n_comp = gva115.n_comp ) ") +
           SQLFrom(false) + QStringLiteral(" WHERE gva114.id_gva114 = ") + TextoIdLibro(IdLibro);
}

QString TSQLLibroVentas::CondicionPeriodo(const TFiltro& Filtro)
{
    // Both period statements append this to joins of gva114, gva115, gva12 and gva12de, and
    // SQLImpuestosPeriodo continues it with AND, so it must keep its own WHERE and stay
    // open-ended.
    return QStringLiteral(" WHERE ") + SQLFiltroFechas(Filtro) +
           QStringLiteral(" AND tipo_libro = 'Mensual' AND gva114.estado IN ( 'A', 'O', 'S') ");
}

// The book's own columns are named with their table: the relation table has ID_GVA114 too.
QString TSQLLibroVentas::CondicionLibroFinal(double IdLibroFinal)
{
    const QString id = TextoIdLibro(IdLibroFinal);
    // The parentheses matter because SQLImpuestosPeriodo adds AND conditions after this text;
    // without them those would bind only to the second half of the OR.
    return QStringLiteral(" WHERE (gva114.LIBROFINAL = ") + id + QStringLiteral(" OR gva114.ID_GVA114 = ") + id +
           QStringLiteral(") ");
}

// A row marked Eliminar enters with sign -1, so a document declared in one book and removed in a
// later one adds up to 0. For one type with rows of 1000, 500 annulled and 200 marked Eliminar,
// cantidad is 1+1-1 = 1, Anulado is 1 and importe is 1000-200 = 800. A null correccion counts as
// +1.
QString TSQLLibroVentas::SQLResumenPeriodo(const QString& Condicion)
{
    // An annulled document counts, but declares no amount.
    return QStringLiteral(" SELECT t_doc_dte, SUM(signo) cantidad, SUM(signo*Anulado) Anulado, "
                          "SUM(signo*(1-Anulado)*importe) importe, SUM(signo*(1-Anulado)*importe_gr) importe_gr, "
                          "SUM(signo*(1-Anulado)*importe_ex) importe_ex, SUM(signo*(1-Anulado)*importe_iv) importe_iv "
                          "FROM ( SELECT CASE gva115.correccion WHEN 'Eliminar' THEN "
                          "-1 ELSE +1 END signo, gva12.t_doc_dte, CASE gva12.estado WHEN 'ANU' THEN 1 ELSE 0 END "
                          "Anulado, ") +
           ImportesPeriodo() +
           QStringLiteral(" FROM gva114 JOIN gva115 ON (gva114.id_gva114 = gva115.id_gva114) JOIN gva12 ON "
                          "(gva115.t_comp = gva12.t_comp AND gva115.n_comp = gva12.n_comp) LEFT JOIN gva12de ON "
                          "(gva12.t_comp = gva12de.t_comp AND gva12.n_comp = gva12de.n_comp ) ") +
           Condicion + QStringLiteral(" ) AS Periodo GROUP BY t_doc_dte");
}

QString TSQLLibroVentas::SQLImpuestosPeriodo(const QString& Condicion)
{
    // The inner query groups by correccion too, so each group has a single sign that the outer sum
    // can apply: 19000 declared and 4000 removed under one code give 15000. CodSii must be the
    // same text in the select list and in GROUP BY, or the server rejects the statement. Annulled
    // documents are left out here, in line with the zero amounts SQLResumenPeriodo gives them.
    return QStringLiteral(" SELECT t_doc_dte, cod_sii, SUM(Signo*Importe) Importe FROM ( SELECT ") + CodSii +
           QStringLiteral(" AS cod_sii, gva12.t_doc_dte, SUM(CASE gva12.mon_cte WHEN 0 THEN gva42.importe * "
                          "gva12.cotiz ELSE gva42.importe END) importe, CASE gva115.correccion WHEN 'Eliminar' THEN -1 "
                          "ELSE +1 END signo FROM gva114 JOIN gva115 ON (gva114.id_gva114 = gva115.id_gva114) JOIN "
                          "gva12 ON (gva115.t_comp = gva12.t_comp AND gva115.n_comp = gva12.n_comp) LEFT JOIN gva12de "
                          "ON (gva12.t_comp = gva12de.t_comp AND gva12.n_comp = gva12de.n_comp ) JOIN gva42 ON "
                          "(gva42.t_comp = gva12.t_comp AND gva42.n_comp = gva12.n_comp) LEFT JOIN GVA41 ON "
                          "GVA42.COD_ALICUO = GVA41.COD_ALICUO ") +
           Condicion + QStringLiteral(" AND gva42.cod_alicuo > 10 AND ISNULL(gva12.estado, '') <> 'ANU' GROUP BY ") +
           CodSii + QStringLiteral(", gva12.t_doc_dte,gva115.correccion) AS Impuestos GROUP BY t_doc_dte, cod_sii");
}

QString TSQLLibroVentas::SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                               const QString& HastaComp)
{
    // Neither period nor book state is restricted, and there is one row per pair of book and
    // document, so a document present in two books appears twice.
    return QStringLiteral(
               " SELECT gva114.librofinal, gva114.estado, gva114.fecha_des, gva114.fecha_has, "
               "gva114.tipo_libro, gva114.tipo_envio, gva114.track_id, gva115.correccion, gva12.t_doc_dte, "
               "gva12.n_comp FROM gva114 JOIN gva115 ON (gva114.id_gva114 = gva115.id_gva114) JOIN gva12 "
               "ON (gva115.t_comp = gva12.t_comp AND gva115.n_comp = gva12.n_comp) WHERE gva12.t_doc_dte = ") +
           db::SqlQuoted(TipoComp) + QStringLiteral(" AND gva12.n_comp >= ") + db::SqlQuoted(DesdeComp) +
           QStringLiteral(" AND gva12.n_comp <= ") + db::SqlQuoted(HastaComp);
}

QString TSQLLibroVentas::SQLImpuestos(const TFiltro& Filtro, const QString& TComp, const QString& NComp,
                                      const QString& Where)
{
    QString sql =
        QStringLiteral(" SELECT gva12.t_comp, gva12.n_comp, ") + CodSii +
        QStringLiteral(" AS cod_sii, CASE gva12.mon_cte WHEN 0 THEN gva42.importe * gva12.cotiz ELSE "
                       "gva42.importe END importe, gva42.porcentaje, gva12.t_doc_dte FROM gva42 JOIN gva12 ON "
                       "(gva42.t_comp = gva12.t_comp AND gva42.n_comp = gva12.n_comp) JOIN GVA41 ON "
                       "GVA41.COD_ALICUO = GVA42.COD_ALICUO LEFT JOIN GVA15 ON GVA15.IDENT_COMP = GVA12.T_COMP ");
    // Only when both keys are empty does the statement cover the whole run; gva12de is joined just
    // there because the run's filter reads its columns. A Where passed in must bring its own WHERE
    // keyword, since an AND condition is appended afterwards in either case.
    if (TComp.isEmpty() && NComp.isEmpty())
        sql += QStringLiteral(" LEFT JOIN gva12de ON (gva12.t_comp = gva12de.t_comp AND gva12.n_comp = "
                              "gva12de.n_comp ) ") +
               (Where.isEmpty() ? SQLFiltro(Filtro) : Where);
    else
        sql += QStringLiteral(" WHERE gva42.t_comp = ") + db::SqlQuoted(TComp) +
               QStringLiteral(" AND gva42.n_comp = ") + db::SqlQuoted(NComp);
    // A document's lines as one run: the generators stop at the first line of another document.
    return sql + QStringLiteral(" AND gva42.cod_alicuo > 10 ORDER BY gva12.t_comp, gva12.n_comp");
}

// --- The data module ------------------------------------------------------------------------------------------------

TdmLibroVentas::TdmLibroVentas(db::Connection& Conexion) : TdmLibro(Conexion) {}

TdmLibroVentas::TdmLibroVentas(const TFuenteConexion& Fuente) : TdmLibro(Fuente) {}

TdmLibroVentas::~TdmLibroVentas() = default;

// The module keeps ownership. The pointer is null until the first AbrirImpuestos and then stays
// the same through later reads, which change only the content.
TDataSet* TdmLibroVentas::Impuestos() const { return FImpuestos.get(); }

QString TdmLibroVentas::SQLComprobantes(const TFiltro& Filtro) const
{
    // The amount ranges exist only in TFiltroVentas, so any other filter is refused instead of
    // being run without them.
    const auto* ventas = dynamic_cast<const TFiltroVentas*>(&Filtro);
    if (!ventas)
        throw EInvalidOperation(QStringLiteral("El filtro no corresponde al libro de ventas."));
    return TSQLLibroVentas::SQLComprobantes(*ventas);
}

std::unique_ptr<TGeneradorLibros> TdmLibroVentas::CrearGenerador(const TFiltro& Filtro)
{
    std::unique_ptr<TGeneradorLibrosVtas> g;
    if (dynamic_cast<const TFiltroDJ3328*>(&Filtro))
        g = std::make_unique<TGeneradorLibrosVtasDJ3328>();
    else if (dynamic_cast<const TFiltroLibroBoletas*>(&Filtro))
        g = std::make_unique<TGeneradorLibrosBoletasElectronicas>();
    else
        g = std::make_unique<TGeneradorLibrosVtas>();
    // The dataset object must exist before the generator receives its pointer, even if still
    // closed. Later reads reopen this same object, so the generator sees the new lines without
    // being given another pointer.
    if (!FImpuestos)
        AbrirImpuestos(QString());
    g->SetImpuestos(FImpuestos.get());
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    FImpuestosCargados = !DeboSeleccionarComp(Filtro);  // a monthly total read them in RefrescarComprobantes
    FUnoCargado.clear();
    return g;
}

void TdmLibroVentas::AbrirImpuestos(const QString& Sql)
{
    // The object is created once and then reused, because generators hold its address; replacing
    // it would leave them with a dangling pointer.
    if (!FImpuestos)
        FImpuestos = std::make_unique<TADODataSetJW>();
    // The cast holds because this method is the only place that creates FImpuestos, and it creates
    // it with this type.
    auto* q = static_cast<TADODataSetJW*>(FImpuestos.get());
    q->Close();
    if (Sql.isEmpty())
        return;
    q->SetConnection(&Conexion());
    q->SetCommandText(Sql);
    q->Open();
    // The index is assigned after opening, so that it works on the lines just read. An empty Sql
    // returns earlier and leaves the dataset closed.
    FIndice.Asignar(q);
}

// SQLImpuestosCorrida is virtual, so a derived module can supply its own statement and still use
// this loading and indexing.
void TdmLibroVentas::RefrescarComprobantes(const TFiltro& Filtro) { AbrirImpuestos(SQLImpuestosCorrida(Filtro)); }

// Leaves FImpuestos on the tax lines of the current document. Lines of the run are found through
// the index; a document outside it gets a read of its own. With a run of A and B, the calls A, X,
// B read the run once for A, then X's lines over it, then the run again for B.
void TdmLibroVentas::PosicionarImpuestos(TDataSet& Documentos)
{
    const QString tcomp = Documentos.FieldByName(QStringLiteral("T_COMP"))->AsString();
    const QString ncomp = Documentos.FieldByName(QStringLiteral("N_COMP"))->AsString();
    const QString clave = TIndiceComprobantes::Clave(tcomp, ncomp);
    // Chosen documents load the run's lines at the first call instead of in RefrescarComprobantes.
    // The set is emptied first, so if the documents are not those of the filter, none counts as
    // covered.
    if (DeboSeleccionarComp(Filtro()) && !FImpuestosCargados) {
        // The documents of the run's query: their lines in one read (a stored book's documents are no such run).
        FCubiertos.clear();
        if (TDataSet* docs = Comprobantes(); docs && docs->Active() && ComprobantesDelFiltro()) {
            AbrirImpuestos(SQLImpuestosCorrida(Filtro()));
            const TField* t = docs->FieldByName(QStringLiteral("T_COMP"));
            const TField* n = docs->FieldByName(QStringLiteral("N_COMP"));
            // Rows are read by index, with no call that moves the current record, as the caller
            // may be standing on a row of this same dataset.
            for (int i = 0; i < docs->ViewRecordCount(); ++i)
                FCubiertos.insert(
                    TIndiceComprobantes::Clave(docs->ValueAt(i, t).ToString(), docs->ValueAt(i, n).ToString()));
        }
        // Set even when nothing was loaded, so a stored book's documents do not repeat the check
        // at each call. FUnoCargado is cleared because a single document's lines may just have
        // been overwritten.
        FImpuestosCargados = true;
        FUnoCargado.clear();
    }
    if (!DeboSeleccionarComp(Filtro()) || FCubiertos.contains(clave)) {
        FIndice.Posicionar(tcomp, ncomp);
        return;
    }
    // A document the run's query does not hold (chosen under another filter, or a stored book's): its own lines, in
    // the dataset the generators read. The run's lines are read again when a document of the run follows.
    if (FUnoCargado != clave) {
        // This read overwrites the run's lines in the shared dataset. If the run covered any
        // document, the flag drops so that the next call reloads them; with an empty set there is
        // nothing to restore.
        AbrirImpuestos(TSQLLibroVentas::SQLImpuestos(Filtro(), tcomp, ncomp));
        FUnoCargado = clave;
        if (!FCubiertos.isEmpty())
            FImpuestosCargados = false;
    } else {
        // The same document was asked for again and its lines are still loaded, so going back to
        // the first one is enough.
        FImpuestos->First();
    }
}

TDataSet* TdmLibroVentas::ConsultarResumenPeriodo(const TFiltro& Filtro)
{
    // One condition feeds both statements, so the totals and the other taxes cover the same books.
    const QString condicion = TSQLLibroVentas::CondicionPeriodo(Filtro);
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&Conexion());
    q->SetCommandText(TSQLLibroVentas::SQLResumenPeriodo(condicion));
    q->Open();
    // The new summary is stored only after it opened, so a failed query leaves the previous one in
    // place. The module owns it, and the returned pointer lasts until the next summary replaces
    // it.
    FResumenPeriodo = std::move(q);
    AbrirImpuestos(TSQLLibroVentas::SQLImpuestosPeriodo(condicion));
    return FResumenPeriodo.get();
}

QStringList TdmLibroVentas::MotivosRechazoModulo(const TFiltro& Filtro, TDataSet& Documento)
{
    QStringList motivos;
    // Other filters get an empty list, which means no objection from this module.
    if (!dynamic_cast<const TFiltroDJ3328*>(&Filtro))
        return motivos;
    QString sql =
        QStringLiteral(" SELECT ") + CodSii +
        QStringLiteral(" AS cod_sii, GVA41.COD_ALICUO FROM gva42 JOIN gva12 ON (gva42.t_comp = gva12.t_comp AND "
                       "gva42.n_comp = gva12.n_comp) JOIN GVA41 ON GVA41.COD_ALICUO = GVA42.COD_ALICUO "
                       "WHERE gva42.t_comp = ") +
        db::SqlQuoted(Documento.FieldByName(QStringLiteral("T_COMP"))->AsString()) +
        QStringLiteral(" AND gva42.n_comp = ") +
        db::SqlQuoted(Documento.FieldByName(QStringLiteral("N_COMP"))->AsString());
    AgregarCondicion(QStringLiteral(" gva42.cod_alicuo > 10 "), sql);
    auto rs = Conexion().OpenRecordset(sql);
    // CodSii already falls back to the rate's code, so a blank here means neither the line nor its
    // rate has one. Each such line adds a reason naming the rate's COD_ALICUO.
    for (; !rs->Eof(); rs->MoveNext())
        if (rs->Fields(0).Value().ToString().trimmed().isEmpty())
            motivos << QStringLiteral("Debe asignarle un código SII a la alícuota ") +
                           rs->Fields(1).Value().ToString().trimmed();
    return motivos;
}

QString TdmLibroVentas::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const
{
    return TSQLLibroVentas::SQLComprobantesDeLibro(Filtro, IdLibro);
}

TDataSet* TdmLibroVentas::ConsultarResumenPeriodoLibro(double IdLibroFinal)
{
    const QString condicion = TSQLLibroVentas::CondicionLibroFinal(IdLibroFinal);
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&Conexion());
    q->SetCommandText(TSQLLibroVentas::SQLResumenPeriodo(condicion));
    q->Open();
    FResumenPeriodo = std::move(q);
    AbrirImpuestos(TSQLLibroVentas::SQLImpuestosPeriodo(condicion));
    // The summary's lines have taken the place of the run's in FImpuestos. Resetting both marks
    // makes the next PosicionarImpuestos for chosen documents read again instead of trusting the
    // old content.
    FImpuestosCargados = false;
    FUnoCargado.clear();
    return FResumenPeriodo.get();
}

const TParametrosLibroBoletas& TdmLibroVentas::ParametrosLibroBoletas()
{
    // Read once per module and kept, so later changes to GVA16 are not seen by this instance. A
    // missing row or a null column leaves the struct's default value, and that result is kept too.
    if (!FParametrosBoletas) {
        TParametrosLibroBoletas p;
        auto rs =
            Conexion().OpenRecordset(QStringLiteral(" SELECT FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
        if (!rs->Eof()) {
            if (!rs->Fields(0).Value().IsClear())
                p.FechaIncBoletas = rs->Fields(0).Value().ToDateTime();
            if (!rs->Fields(1).Value().IsClear())
                p.ResolucionSIIBoletas = rs->Fields(1).Value().ToInt();
        }
        FParametrosBoletas = p;
    }
    return *FParametrosBoletas;
}

void TdmLibroVentas::ConfigurarCampos(TDataSet& Documentos)
{
    const std::pair<const char*, const char*> etiquetas[] = {
        {"t_doc_dte", "Documento"},          {"n_comp", "Folio"},
        {"fecha_emis", "Fecha emisión"},     {"cuit", "R.U.T."},
        {"razon_soci", "Razón social"},      {"doc_electr", "Electrónico"},
        {"importe", "Importe total"},        {"importe_gr", "Importe neto"},
        {"importe_ex", "Importe no afecto"}, {"importe_iv", "Importe IVA"},
    };
    // FindField lets columns absent from a given statement be skipped. Labels are decoded as UTF-8
    // because some carry accents, while the column names are plain ASCII.
    for (const auto& [campo, etiqueta] : etiquetas)
        if (TField* f = Documentos.FindField(QString::fromLatin1(campo)))
            f->SetDisplayLabel(QString::fromUtf8(etiqueta));
    // These columns are only hidden from view; they stay in the dataset and can still be read by
    // name, as PosicionarImpuestos does with T_COMP.
    for (const char* oculto :
         {"t_comp", "EstadoLibro", "sucurs_sii", "ind_servic", "t_pago", "serv_desde", "serv_hasta", "dte_anu",
          "folio_anu", "exenta", "rebaja_deb", "tcomp_in_v", "TasaImp", "t_dto_comp", "importe_neto"})
        if (TField* f = Documentos.FindField(QString::fromLatin1(oculto)))
            f->SetVisible(false);
}
