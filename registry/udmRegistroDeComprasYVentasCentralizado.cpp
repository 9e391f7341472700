#include "registry/udmRegistroDeComprasYVentasCentralizado.h"

#include "registry/uRegistroSQL.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/db/SqlText.h"

using namespace registro;

namespace {

const QString TipoComprobante = QStringLiteral("INNER JOIN CTA_TIPO_COMPROBANTE_VENTAS"
                                               " ON CTA_TIPO_COMPROBANTE_VENTAS.IDENT_COMP = CTA02.T_COMP"
                                               " AND CTA_TIPO_COMPROBANTE_VENTAS.NRO_SUCURS = CTA02.NRO_SUCURS\n");
const QString DatosElectronicos = QStringLiteral("LEFT JOIN CTA_COMP_ELEC_CONSOLIDADOS"
                                                 " ON CTA02.T_COMP = CTA_COMP_ELEC_CONSOLIDADOS.T_COMP"
                                                 " AND CTA02.N_COMP = CTA_COMP_ELEC_CONSOLIDADOS.N_COMP\n");

}  // namespace

QString TdmRegistroDeComprasYVentasCentralizado::RestriccionSucursales() const
{
    return CondicionSucursales(FSucursales, QStringLiteral("CTA02.NRO_SUCURS"));
}

// --- Sales ------------------------------------------------------------------------------------------------------

void TdmRegistroDeComprasYVentasCentralizado::SQLComprobantesVentas(QString& Result)
{
    const QString sucursales = RestriccionSucursales();
    const QString otroImpuesto = QStringLiteral("((CTA04.COD_ALICUO BETWEEN 21 AND 40) OR CTA04.COD_ALICUO = 82)");
    Result = QStringLiteral("SELECT CTA02.ID_CTA02 AS ID_COMP, CTA02.NRO_SUCURS AS SUCURSAL,\n") +
             DescripcionTransaccionVenta(QStringLiteral("CTA02.TIPO_TRANSACCION_VENTA")) +
             QStringLiteral(" AS TIPO_TRANSACCION_VENTA, '' AS TIPO_TRANSACCION_COMPRA,\n"
                            "LTRIM(RTRIM(CTA02.T_DOC_DTE)) AS T_DOC_DTE, CTA02.TALONARIO,\n") +
             FechaTexto(QStringLiteral("CTA02.FECHA_EMIS")) +
             QStringLiteral(" AS FECHA_EMIS,\n"
                            "RIGHT(CTA02.N_COMP, 8) AS N_COMP, CTA02.COD_CLIENT AS CODIGO,\n"
                            "CTA02.CUIT_CLI AS N_CUIT, CTA02.NOMBRE_CLI AS RAZON_SOCI,\n"
                            "CTA02.IMPORTE AS IMPORTE_TO, CTA04.PORCENTAJE AS TASA, CTA02.IMPORTE_EX,\n"
                            "CTA02.IMPORTE_GR AS IMPORTE_NE, CTA02.IMPORTE_IV AS IMP_IVA,\n"
                            "CASE WHEN CTA02.T_DOC_DTE = '60' AND CTA02.REBAJA_DEB = 0 THEN CTA02.IMPORTE_IV ELSE 0 END"
                            " AS IMP_IVA_FUERA_PLAZO,\n"
                            "CASE WHEN ") +
             otroImpuesto +
             QStringLiteral(" THEN CTA04.COD_SII ELSE 0 END AS COD_OTRO_IMPUESTO,\n"
                            "CTA02.N_COMP AS NRO_COMPROBANTE, CTA02.T_COMP AS TIPO_COMPROBANTE,\n"
                            "CASE WHEN ") +
             otroImpuesto +
             QStringLiteral(" THEN CTA04.PORCENTAJE ELSE 0 END AS TASA_OTRO_IMPUESTO,\n"
                            "CASE WHEN ") +
             otroImpuesto + QStringLiteral(" THEN CTA04.IMPORTE ELSE 0 END AS MONTO_OTRO_IMPUESTO,\n") +
             ColumnasVaciasVentas(QStringLiteral("CTA02")) +
             QStringLiteral("FROM CTA02\n"
                            "LEFT JOIN CTA04 ON CTA02.T_COMP = CTA04.T_COMP AND CTA02.N_COMP = CTA04.N_COMP"
                            " AND CTA02.NRO_SUCURS = CTA04.NRO_SUCURS\n") +
             TipoComprobante +
             QStringLiteral("CROSS JOIN GVA16\n"
                            "WHERE CTA02.T_DOC_DTE IN ('30', '32', '55', '60')\n"
                            "AND ") +
             Entre(QStringLiteral("CTA02.FECHA_EMIS"), FFechaDesde, FFechaHasta) +
             QStringLiteral("\n"
                            "AND CTA_TIPO_COMPROBANTE_VENTAS.IVA_VTAS = 'S'\n"
                            "AND CTA02.COD_VENDED <> '***'\n") +
             sucursales;
}

void TdmRegistroDeComprasYVentasCentralizado::SQLResumenVentas(const QString& pIdsGva12, QString& Result)
{
    const QString sucursales = RestriccionSucursales();
    Result =
        ResumenVentasPorTipo(QStringLiteral("SELECT CTA02.IMPORTE_EX, CTA02.T_DOC_DTE, CTA02.IMPORTE AS IMPORTE_TO,"
                                            " CTA02.IMPORTE_GR, CTA02.IMPORTE_IV\n"
                                            "FROM CTA02\n") +
                             TipoComprobante + QStringLiteral("WHERE CTA02.ID_CTA02 IN (") + pIdsGva12 +
                             QStringLiteral(")\n"
                                            "AND CTA_TIPO_COMPROBANTE_VENTAS.IVA_VTAS = 'S'\n") +
                             sucursales);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLComprobantesVentasTipoTransaccion(QString& Result)
{
    const QString sucursales = RestriccionSucursales();
    Result = QStringLiteral("SELECT CTA02.ID_CTA02 AS ID_COMP, CTA02.NRO_SUCURS AS SUCURSAL,\n"
                            "LTRIM(RTRIM(CTA02.T_DOC_DTE)) AS T_DOC_DTE, 1 AS CANTIDAD, '1' AS OPERACIONES_EXENTAS,\n"
                            "CTA02.TALONARIO, RIGHT(CTA02.N_COMP, 8) AS N_COMP, CTA02.COD_CLIENT AS CODIGO,\n"
                            "CTA02.CUIT_CLI AS N_CUIT, CTA02.NOMBRE_CLI AS RAZON_SOCI,\n") +
             FechaTexto(QStringLiteral("CTA02.FECHA_EMIS")) +
             QStringLiteral(" AS FECHA_EMIS,\n"
                            "CTA02.IMPORTE_EX, CTA02.IMPORTE_GR, CTA02.IMPORTE_IV, CTA02.IMPORTE AS IMPORTE_TO,\n"
                            "'' AS IMPORTE_IV_PROPIO, '' AS IMPORTE_IV_TERCEROS, '' AS IMPORTE_LEY18211,\n"
                            "CTA02.T_COMP AS TIPO_COMPROBANTE, '' AS TIPO_TRANSACCION_COMPRA,\n") +
             DescripcionTransaccionVenta(QStringLiteral("CTA02.TIPO_TRANSACCION_VENTA")) +
             QStringLiteral(" AS TIPO_TRANSACCION_VENTA,\n"
                            "CTA02.N_COMP AS NRO_COMPROBANTE\n"
                            "FROM CTA02\n") +
             TipoComprobante + QStringLiteral("WHERE ") +
             Entre(QStringLiteral("CTA02.FECHA_EMIS"), FFechaDesde, FFechaHasta) +
             QStringLiteral("\n"
                            "AND CTA_TIPO_COMPROBANTE_VENTAS.IVA_VTAS = 'S'\n"
                            "AND CTA02.ESTADO <> 'ANU'\n"
                            "AND CTA02.COD_VENDED <> '**'\n"
                            "AND CTA02.T_DOC_DTE IN ('39', '41', '35', '38')\n") +
             sucursales + QStringLiteral("ORDER BY T_DOC_DTE");
}

void TdmRegistroDeComprasYVentasCentralizado::SQLResumenTipoDocVentas(QString& Result)
{
    const QString sucursales = RestriccionSucursales();
    Result = ResumenTipoDocVentas(
        QStringLiteral("SELECT COUNT(*) AS TOTAL_DOCUMENTO, CTA02.T_DOC_DTE, SUM(CTA02.IMPORTE_EX) AS MONTO_EXENTO,\n"
                       "SUM(CTA02.IMPORTE_GR) AS MONTO_NETO, SUM(CTA02.IMPORTE_IV) AS MONTO_IVA,"
                       " SUM(CTA02.IMPORTE) AS MONTO_TOTAL\n"
                       "FROM CTA02\n") +
        TipoComprobante + DatosElectronicos + QStringLiteral("WHERE ") +
        Entre(QStringLiteral("CTA02.FECHA_EMIS"), FFechaDesde, FFechaHasta) +
        QStringLiteral(
            "\n"
            "AND CTA_TIPO_COMPROBANTE_VENTAS.IVA_VTAS = 'S'\n"
            "AND CTA02.ESTADO <> 'ANU'\n"
            "AND CTA02.COD_VENDED <> '**'\n"
            "AND (CTA02.T_DOC_DTE IN ('30', '32', '55', '60')\n"
            "     OR (CTA02.T_DOC_DTE IN ('33', '34', '56', '61') AND CTA_COMP_ELEC_CONSOLIDADOS.ESTADO_DE = 'A')\n"
            "     OR CTA02.T_DOC_DTE IN ('30', '32', '35', '38', '39', '41'))\n") +
        sucursales + QStringLiteral("GROUP BY CTA02.T_DOC_DTE\n"));
}

void TdmRegistroDeComprasYVentasCentralizado::SQLDetalleResumenVentas(QString& Result)
{
    const QString sucursales = RestriccionSucursales();
    Result = QStringLiteral("SELECT CTA02.NRO_SUCURS AS SUCURSAL,\n") +
             DescripcionTransaccionVenta(QStringLiteral("CTA02.TIPO_TRANSACCION_VENTA")) +
             QStringLiteral(" AS TIPO_TRANSACCION_VENTA, '' AS TIPO_TRANSACCION_COMPRA,\n"
                            "CTA02.CUIT_CLI AS CUIT, ") +
             Folio(QStringLiteral("CTA02.N_COMP")) +
             QStringLiteral(" AS FOLIO, CTA02.N_COMP AS NRO_COMPROBANTE, CTA02.T_COMP AS TIPO_COMPROBANTE,\n"
                            "CTA02.FECHA_EMIS, CTA02.IMPORTE_EX,\n"
                            "CASE WHEN CTA02.T_DOC_DTE = '39' THEN ") +
             NetoBoleta(QStringLiteral("CTA02.IMPORTE"), QStringLiteral("CTA02.IMPORTE_EX")) +
             QStringLiteral(" ELSE CTA02.IMPORTE_GR END AS IMPORTE_GR,\n"
                            "CASE WHEN CTA02.T_DOC_DTE = '39' THEN ") +
             IvaBoleta(QStringLiteral("CTA02.IMPORTE"), QStringLiteral("CTA02.IMPORTE_EX")) +
             QStringLiteral(" ELSE CTA02.IMPORTE_IV END AS IMPORTE_IV,\n"
                            "OTROS.OTROS_IMPUESTOS, CTA02.IMPORTE\n"
                            "FROM CTA02\n") +
             TipoComprobante + QStringLiteral("LEFT JOIN CTA_CLIENTE ON CTA02.COD_CLIENT = CTA_CLIENTE.COD_CLIENTE\n") +
             DatosElectronicos +
             QStringLiteral("LEFT JOIN (SELECT CTA04.T_COMP, CTA04.N_COMP, CTA04.NRO_SUCURS,"
                            " SUM(CTA04.IMPORTE) AS OTROS_IMPUESTOS\n"
                            "           FROM CTA04\n"
                            "           WHERE (CTA04.COD_ALICUO BETWEEN 21 AND 40) OR CTA04.COD_ALICUO = 82\n"
                            "           GROUP BY CTA04.T_COMP, CTA04.N_COMP, CTA04.NRO_SUCURS) AS OTROS\n"
                            "  ON OTROS.T_COMP = CTA02.T_COMP AND OTROS.N_COMP = CTA02.N_COMP"
                            " AND OTROS.NRO_SUCURS = CTA02.NRO_SUCURS\n"
                            "WHERE ") +
             Entre(QStringLiteral("CTA02.FECHA_EMIS"), FFechaDesde, FFechaHasta) +
             QStringLiteral("\n"
                            "AND CTA_TIPO_COMPROBANTE_VENTAS.IVA_VTAS = 'S'\n"
                            "AND CTA02.T_DOC_DTE = ") +
             db::SqlQuoted(FTipoComprobante) +
             QStringLiteral("\n"
                            "AND CTA02.ESTADO <> 'ANU'\n"
                            "AND CTA02.COD_VENDED <> '**'\n"
                            "AND (CTA02.DOC_ELECTR = 0 OR CTA_COMP_ELEC_CONSOLIDADOS.ESTADO_DE = 'A'"
                            " OR CTA02.T_DOC_DTE IN ('39', '41'))\n") +
             sucursales;
}

// --- Purchases --------------------------------------------------------------------------------------------------

void TdmRegistroDeComprasYVentasCentralizado::SQLComprobantesCompras(QString& Result)
{
    Result = ComprobantesCompras(TablasCompras(true), FFechaDesde, FFechaHasta);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLCaracterizacionCompras(QString& Result)
{
    Result = CaracterizacionCompras(TablasCompras(true), FFechaDesde, FFechaHasta);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLFiltroComprasRegistro(QString& Result)
{
    Result = FiltroComprasRegistro(TablasCompras(true), FFechaDesde, FFechaHasta, false);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLFiltroComprasPendientes(QString& Result)
{
    Result = FiltroComprasPendientes(TablasCompras(true));
}

void TdmRegistroDeComprasYVentasCentralizado::SQLResumenComprasReclamados(QString& Result)
{
    TdmRegistroDeComprasYVentas::SQLResumenComprasReclamados(Result);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLComprobantesComprasReclamados(QString& Result)
{
    Result = ComprobantesComprasReclamados(TablasCompras(true), FFechaDesde, FFechaHasta);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLResumenCompras(const QString& pCondicion, QString& Result)
{
    TdmRegistroDeComprasYVentas::SQLResumenCompras(pCondicion, Result);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLComprobantesComprasResumen(const QString& pCondicion, QString& Result)
{
    Result = ComprobantesComprasResumen(TablasCompras(true), pCondicion);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLDetalleResumenCompras(TTipoFiltro pTipoFiltro, QString& Result)
{
    if (pTipoFiltro != tNoIncluir)
        return TdmRegistroDeComprasYVentas::SQLDetalleResumenCompras(pTipoFiltro, Result);
    // The detail of the not-to-include tab takes every document of transaction type 7, whatever its dates.
    QString interno;
    SQLComprobantesComprasResumen(QStringLiteral("( CTA05.TIPO_TRANSACCION_COMPRA = 7 )"), interno);
    ManagedLog().Write(ltAudit, interno);
    Result = DetalleResumenCompras(interno, FTipoComprobante);
}

void TdmRegistroDeComprasYVentasCentralizado::SQLFiltroComprasNoIncluir(QString& Result)
{
    Result = FiltroComprasRegistro(TablasCompras(true), FFechaDesde, FFechaHasta, true);
}
