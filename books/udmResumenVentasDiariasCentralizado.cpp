#include "books/udmLibroVentas.h"
#include "books/udmResumenVentasDiariasCentralizado.h"

#include "books/uEstadosPorConocer.h"

#include "books/uGeneradorLibros.h"
#include "books/udmResumenVentasDiarias.h"
#include "platform/db/SqlText.h"

namespace {

const QString CR = QStringLiteral("\r");

}  // namespace

std::unique_ptr<TGeneradorLibros> TdmResumenVentasDiariasCentralizado::CrearGenerador(const TFiltro& Filtro)
{
    (void)Filtro;
    auto g = std::make_unique<TGeneradorResumenVentasDiarias>();
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    return g;
}

QString TdmResumenVentasDiariasCentralizado::SQLFiltroFechas() const
{
    return TdmReporteConsumoFoliosCentralizado::SQLFiltroFechas() + CR + QStringLiteral("AND CTA02.FECHA_EMIS >= ") +
           SQLInicioEtapaBoleta(QStringLiteral("(SELECT TOP 1 ETAPA_BOLETA FROM GVA16)"));
}

QString TdmResumenVentasDiariasCentralizado::SQLFiltroTipos() const
{
    return CR + QStringLiteral("       AND CTA02.T_DOC_DTE IN ('39', '41')");
}

QString TdmResumenVentasDiariasCentralizado::SQLFiltro() const
{
    return TdmReporteConsumoFoliosCentralizado::SQLFiltro() + CR +
           QStringLiteral("       AND CTA_COMP_ELEC_CONSOLIDADOS.ESTADO_DE IN ('A', 'O')");
}

QString TdmResumenVentasDiariasCentralizado::SQLTablaFechas() const
{
    // Only the run's branches make a day pending, as in the head office's consumption report.
    const QString sucursales = ListaSucursalesSQL(Sucursales);
    return CR + QStringLiteral("SELECT DISTINCT CTA02.FECHA_EMIS ") + CR + QStringLiteral("INTO ") + TablaFechas() +
           QStringLiteral(" \r"
                          "FROM CTA02 \r"
                          "JOIN CTA_COMP_ELEC_CONSOLIDADOS AS CDE \r"
                          "     ON ( CTA02.T_COMP = CDE.T_COMP AND \r"
                          "          CTA02.N_COMP = CDE.N_COMP AND \r"
                          "          CTA02.NRO_SUCURS = CDE.NRO_SUCURS ) \r"
                          "JOIN SUCURSAL ON SUCURSAL.NRO_SUCURSAL = CTA02.NRO_SUCURS \r"
                          "LEFT JOIN ") +
           TablaRelacion() +
           QStringLiteral(" AS D ON D.T_COMP = CTA02.T_COMP AND D.N_COMP = CTA02.N_COMP AND D.NRO_SUCURS = "
                          "CTA02.NRO_SUCURS \r"
                          "WHERE D.T_COMP IS NULL \r"
                          "      AND ") +
           SQLFiltroFechas() + SQLFiltroTipos() + CR + QStringLiteral("       AND ") +
           TSQLLibroVentas::SQLCondicionVendedor(QStringLiteral("CTA02")) + CR +
           QStringLiteral("       AND ( CTA02.NRO_SUCURS IN ( ") + sucursales + QStringLiteral(" )) ") + CR +
           QStringLiteral("       AND CDE.ESTADO_DE IN ('A', 'O')");
}

QString TdmResumenVentasDiariasCentralizado::SQLComprobantesPorConocer(const TFiltro& Filtro) const
{
    (void)Filtro;
    return SQLConsolidadosPorConocer(QStringLiteral("CTA02.T_DOC_DTE IN ('39', '41')"), true);
}

db::ProceduralBatch TdmResumenVentasDiariasCentralizado::SQLTablaDias() const
{
    const QString rut = db::SqlQuoted(FiltroReporte().Rut.trimmed());
    const QString sucursales = ListaSucursalesSQL(Sucursales);
    QString sqlServer = QStringLiteral(
        " IF OBJECT_ID('tempdb..#TABLADIAS') IS NOT NULL\r"
        " BEGIN\r"
        "     DROP TABLE #TABLADIAS\r"
        " END\r"
        " CREATE TABLE #TABLADIAS ( DIA DATETIME )\r"
        " DECLARE @DATE DATETIME\r"
        " DECLARE @TODAY DATETIME\r"
        " SET @DATE = (SELECT TOP 1\r"
        "              CASE GVA16.ETAPA_BOLETA\r"
        "                 WHEN 'C' THEN\r"
        "                   CASE\r"
        "                    WHEN SUCURSAL.FECHA_INC_BOLETA < '20200825' THEN CAST('20200825' AS DATETIME)\r"
        "                     ELSE SUCURSAL.FECHA_INC_BOLETA\r"
        "                   END\r"
        "                 ELSE\r"
        "                   CASE\r"
        "                     WHEN SUCURSAL.FECHA_INC_BOLETA < '20210101' THEN CAST('20210101' AS DATETIME)\r"
        "                     ELSE SUCURSAL.FECHA_INC_BOLETA\r"
        "                   END\r"
        "              END\r"
        "              FROM SUCURSAL\r"
        "              CROSS JOIN GVA16\r"
        "              WHERE SUCURSAL.CUIT = {R}\r"
        "              ORDER BY SUCURSAL.NRO_SUCURSAL)\r"
        " SET @TODAY = CAST(GETDATE() AS DATE)\r"
        " WHILE ( @DATE < @TODAY )\r"
        "   BEGIN\r"
        "     IF ( NOT ( EXISTS(SELECT 1\r"
        "                       FROM {L}\r"
        "                       WHERE (Cast(FECHA AS DATE) = Cast(@DATE AS DATE)) AND (RUT = {R})) )\r"
        "              AND NOT ( EXISTS (SELECT 1\r"
        "                                FROM CTA02 AS C\r"
        "                                       LEFT JOIN {REL} AS R\r"
        "                                         ON ( C.T_COMP = R.T_COMP AND\r"
        "                                              C.N_COMP = R.N_COMP AND\r"
        "                                              C.NRO_SUCURS = R.NRO_SUCURS )\r"
        "                                WHERE C.FECHA_EMIS = @DATE\r"
        "                                       AND C.NRO_SUCURS IN ( {S} )\r"
        "                                       AND C.T_DOC_DTE IN ('39', '41')\r"
        "                                       AND R.N_COMP IS NULL) ) )\r"
        "     BEGIN\r"
        "       INSERT INTO #TABLADIAS\r"
        "       VALUES      (@DATE)\r"
        "     END\r"
        "     SET @DATE = DATEADD(DAY, 1, @DATE)\r"
        "   END");
    QString postgres = QStringLiteral(
        "DO $$\n"
        "DECLARE\n"
        "    v_desde timestamp(3);\n"
        "    v_hoy timestamp(3);\n"
        "BEGIN\n"
        "    DROP TABLE IF EXISTS pg_temp.\"#tabladias\";\n"
        "    CREATE TEMP TABLE \"#tabladias\" (dia timestamp(3));\n"
        "    v_desde := (SELECT GREATEST(s.fecha_inc_boleta,\n"
        "                                CASE WHEN g.etapa_boleta = 'C' THEN timestamp '2020-08-25'\n"
        "                                     ELSE timestamp '2021-01-01' END)\n"
        "                FROM sucursal AS s CROSS JOIN gva16 AS g\n"
        "                WHERE s.cuit = {R} ORDER BY s.nro_sucursal LIMIT 1);\n"
        "    v_hoy := CAST(getdate() AS date);\n"
        "    INSERT INTO \"#tabladias\" (dia)\n"
        "    SELECT d.dia\n"
        "    FROM generate_series(v_desde, v_hoy - interval '1 day', interval '1 day') AS d(dia)\n"
        "    WHERE NOT EXISTS (SELECT 1 FROM {l} AS p\n"
        "                      WHERE CAST(p.fecha AS date) = CAST(d.dia AS date) AND p.rut = {R})\n"
        "      AND NOT EXISTS (SELECT 1\n"
        "                      FROM cta02 AS c\n"
        "                      LEFT JOIN {rel} AS r\n"
        "                             ON c.t_comp = r.t_comp AND c.n_comp = r.n_comp AND c.nro_sucurs = r.nro_sucurs\n"
        "                      WHERE c.fecha_emis = d.dia\n"
        "                        AND c.nro_sucurs IN ( {S} )\n"
        "                        AND trim(c.t_doc_dte) IN ('39', '41')\n"
        "                        AND r.n_comp IS NULL);\n"
        "END $$");
    for (QString* t : {&sqlServer, &postgres}) {
        t->replace(QStringLiteral("{R}"), rut);
        t->replace(QStringLiteral("{S}"), sucursales);
        t->replace(QStringLiteral("{L}"), TablaLibros());
        t->replace(QStringLiteral("{REL}"), TablaRelacion());
        t->replace(QStringLiteral("{l}"), TablaLibros().toLower());
        t->replace(QStringLiteral("{rel}"), TablaRelacion().toLower());
    }
    return {QStringLiteral("TablaDiasResumenVentasDiariasCentralizado"), sqlServer, postgres};
}
