#include "books/udmResumenVentasDiarias.h"

#include "books/uGeneradorLibros.h"
#include "dte/model/uRevisionDocumento.h"
#include "platform/db/SqlText.h"

#include <cmath>

namespace {

const QString CR = QStringLiteral("\r");

QString FechaLiteral(TDateTime Fecha)
{
    return db::SqlQuoted(FormatDateTime(QStringLiteral("yyyymmdd"), std::floor(Fecha)));
}

}  // namespace

QString SQLInicioEtapaBoleta(const QString& ColumnaEtapa)
{
    // Each branch a date: the comparison with a day column never turns into a comparison of texts.
    return QStringLiteral("CASE ") + ColumnaEtapa +
           QStringLiteral(" WHEN 'C' THEN CAST('20200825' AS DATETIME)\r"
                          "                        ELSE CAST('20210101' AS DATETIME)\r"
                          "                        END ");
}

std::unique_ptr<TGeneradorLibros> TdmResumenVentasDiarias::CrearGenerador(const TFiltro& Filtro)
{
    (void)Filtro;
    auto g = std::make_unique<TGeneradorResumenVentasDiarias>();
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    return g;
}

QString TdmResumenVentasDiarias::SQLFiltroFechas() const
{
    return TdmReporteConsumoFoliosBoletas::SQLFiltroFechas() + CR + QStringLiteral("AND GVA12.FECHA_EMIS >= ") +
           SQLInicioEtapaBoleta(QStringLiteral("GVA16.ETAPA_BOLETA")) + CR +
           QStringLiteral("AND GVA12.FECHA_EMIS BETWEEN  ") + FechaLiteral(FechaDesde) + QStringLiteral(" AND ") +
           FechaLiteral(FechaHasta);
}

QString TdmResumenVentasDiarias::SQLSeEnvia() const
{
    return TdmReporteConsumoFoliosBoletas::SQLSeEnvia() + QStringLiteral(" AND ") +
           SQLBoletaEnEtapaDeEnvio(QStringLiteral("GVA12"), QStringLiteral("GVA16.ETAPA_BOLETA"));
}

QString TdmResumenVentasDiarias::SQLFiltroTipos() const
{
    return CR + QStringLiteral("       AND (GVA12.T_DOC_DTE IN ('39', '41'))");
}

QString TdmResumenVentasDiarias::SQLFiltro() const
{
    return TdmReporteConsumoFoliosBoletas::SQLFiltro() + CR +
           QStringLiteral("       AND GVA12DE.ESTADO_DE IN ('A', 'O')");
}

QString TdmResumenVentasDiarias::SQLTablaFechas() const
{
    return CR + QStringLiteral("SELECT DISTINCT GVA12.FECHA_EMIS ") + CR + QStringLiteral("INTO ") + TablaFechas() +
           QStringLiteral(" \r"
                          "FROM GVA12 \r"
                          "JOIN GVA12DE ON GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP \r"
                          "LEFT JOIN ") +
           TablaRelacion() +
           QStringLiteral(" AS D ON GVA12.T_COMP = D.T_COMP AND GVA12.N_COMP = D.N_COMP \r"
                          "CROSS JOIN GVA16 \r"
                          "WHERE D.T_COMP IS NULL \r"
                          "      AND ") +
           SQLFiltroFechas() + SQLFiltroTipos() + SQLFiltroVendedor() + CR +
           QStringLiteral("       AND GVA12DE.ESTADO_DE IN ('A', 'O')");
}

db::ProceduralBatch TdmResumenVentasDiarias::SQLTablaDias() const
{
    // The days of the chosen range from the stage's start day and the first receipt day up to yesterday: a day
    // already summarised is left alone (a new receipt of that day is summarised with the day's documents, the
    // stored totals are never replaced by a summary without data), and so is a day with a receipt no summary holds
    // yet, whatever its state.
    QString sqlServer = QStringLiteral(
        " IF OBJECT_ID('tempdb..#TABLADIAS') IS NOT NULL\r"
        " BEGIN\r"
        "     DROP TABLE #TABLADIAS\r"
        " END\r"
        " CREATE TABLE #TABLADIAS ( DIA DATETIME, SECUENCIA INT )\r"
        " DECLARE @DATE DATETIME\r"
        " DECLARE @DATETO DATETIME\r"
        " DECLARE @INICIO DATETIME\r"
        " DECLARE @AYER DATETIME\r"
        " SET @DATE = {D}\r"
        " SET @DATETO = {H}\r"
        " SET @INICIO = (SELECT TOP 1 {ETAPA} FROM GVA16)\r"
        " IF ( @DATE < @INICIO ) SET @DATE = @INICIO\r"
        " SET @INICIO = (SELECT TOP 1 CAST(FECHA_INC_BOLETA AS DATE) FROM GVA16)\r"
        " IF ( @DATE < @INICIO ) SET @DATE = @INICIO\r"
        " SET @AYER = DATEADD(DAY, -1, CAST(GETDATE() AS DATE))\r"
        " IF ( @DATETO > @AYER ) SET @DATETO = @AYER\r"
        " WHILE ( @DATE <= @DATETO )\r"
        "   BEGIN\r"
        "       IF ( NOT ( EXISTS (SELECT 1\r"
        "                          FROM {L}\r"
        "                          WHERE CAST(FECHA AS DATE) = CAST(@DATE AS DATE)) )\r"
        "            AND NOT ( EXISTS (SELECT 1\r"
        "                              FROM GVA12 AS G\r"
        "                                     LEFT JOIN {R} AS R\r"
        "                                            ON G.T_COMP = R.T_COMP AND G.N_COMP = R.N_COMP\r"
        "                              WHERE G.FECHA_EMIS = @DATE\r"
        "                                     AND ( G.T_DOC_DTE IN ( '39', '41' )\r"
        "                                     AND R.N_COMP IS NULL) ) ) )\r"
        "         BEGIN\r"
        "             INSERT INTO #TABLADIAS\r"
        "             VALUES      (@DATE, (SELECT ISNULL(MAX(N_SECUENCIA), 0) + 1 FROM {L} WHERE CAST(FECHA AS DATE) "
        "= @DATE) )\r"
        "         END\r"
        "       SET @DATE = DATEADD(DAY, 1, @DATE)\r"
        "   END");
    QString postgres = QStringLiteral(
        "DO $$\n"
        "DECLARE\n"
        "    v_desde timestamp(3);\n"
        "    v_hasta timestamp(3);\n"
        "BEGIN\n"
        "    DROP TABLE IF EXISTS pg_temp.\"#tabladias\";\n"
        "    CREATE TEMP TABLE \"#tabladias\" (dia timestamp(3), secuencia integer);\n"
        "    v_desde := GREATEST(CAST({D} AS timestamp(3)),\n"
        "                        (SELECT CASE WHEN etapa_boleta = 'C' THEN timestamp '2020-08-25'\n"
        "                                     ELSE timestamp '2021-01-01' END FROM gva16 LIMIT 1),\n"
        "                        (SELECT CAST(CAST(fecha_inc_boleta AS date) AS timestamp(3)) FROM gva16 LIMIT 1));\n"
        "    v_hasta := LEAST(CAST({H} AS timestamp(3)), CAST(getdate() AS date) - interval '1 day');\n"
        "    INSERT INTO \"#tabladias\" (dia, secuencia)\n"
        "    SELECT d.dia, 1\n"
        "    FROM generate_series(v_desde, v_hasta, interval '1 day') AS d(dia)\n"
        "    WHERE NOT EXISTS (SELECT 1 FROM {l} AS s WHERE CAST(s.fecha AS date) = CAST(d.dia AS date))\n"
        "      AND NOT EXISTS (SELECT 1\n"
        "                      FROM gva12 AS g\n"
        "                      LEFT JOIN {r} AS r ON g.t_comp = r.t_comp AND g.n_comp = r.n_comp\n"
        "                      WHERE g.fecha_emis = d.dia\n"
        "                        AND trim(g.t_doc_dte) IN ('39', '41')\n"
        "                        AND r.n_comp IS NULL);\n"
        "END $$");
    for (QString* t : {&sqlServer, &postgres}) {
        t->replace(QStringLiteral("{D}"), FechaLiteral(FechaDesde));
        t->replace(QStringLiteral("{H}"), FechaLiteral(FechaHasta));
        t->replace(QStringLiteral("{ETAPA}"), SQLInicioEtapaBoleta(QStringLiteral("ETAPA_BOLETA")));
        t->replace(QStringLiteral("{L}"), TablaLibros());
        t->replace(QStringLiteral("{R}"), TablaRelacion());
        t->replace(QStringLiteral("{l}"), TablaLibros().toLower());
        t->replace(QStringLiteral("{r}"), TablaRelacion().toLower());
    }
    return {QStringLiteral("TablaDiasResumenVentasDiarias"), sqlServer, postgres};
}
