#include "books/udmLibrosVentasConsolidado.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

namespace {

const QString CR = QStringLiteral("\r");

QString Fecha(TDateTime f) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f)); }

bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

// The amounts in the company's currency.
QString Importes()
{
    return QStringLiteral(
        " CTA02.IMPORTE, CASE CTA02.MON_CTE WHEN 0 THEN CTA02.IMPORTE_GR * CTA02.COTIZ ELSE CTA02.IMPORTE_GR END AS "
        "IMPORTE_GR, CASE CTA02.MON_CTE WHEN 0 THEN CTA02.IMPORTE_EX * CTA02.COTIZ ELSE CTA02.IMPORTE_EX END AS "
        "IMPORTE_EX, CASE CTA02.MON_CTE WHEN 0 THEN CTA02.IMPORTE_IV * CTA02.COTIZ ELSE CTA02.IMPORTE_IV END AS "
        "IMPORTE_IV ");
}

// The customer: the occasional customer's data stand in the document.
QString Cliente()
{
    return QStringLiteral(
        " CASE CTA02.COD_CLIENT WHEN '000000' THEN CTA02.CUIT_CLI COLLATE Latin1_General_BIN ELSE CTA_CLIENTE.cuit "
        "COLLATE Latin1_General_BIN END cuit, CASE CTA02.COD_CLIENT WHEN '000000' THEN CTA02.NOMBRE_CLI COLLATE "
        "Latin1_General_BIN ELSE CTA_CLIENTE.NOMBRE COLLATE Latin1_General_BIN END razon_soci, ");
}

// The relation row of the same document: type, number and branch.
const QString RelacionDelDocumento =
    QStringLiteral("CTA02.T_COMP = CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.T_COMP AND CTA02.N_COMP = "
                   "CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.N_COMP AND CTA02.NRO_SUCURS = "
                   "CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.NRO_SUCURS");

const QString ElectronicoDelDocumento =
    QStringLiteral(" LEFT JOIN CTA_COMP_ELEC_CONSOLIDADOS ON (CTA02.T_COMP = CTA_COMP_ELEC_CONSOLIDADOS.T_COMP AND "
                   "CTA02.N_COMP = CTA_COMP_ELEC_CONSOLIDADOS.N_COMP AND CTA02.NRO_SUCURS = "
                   "CTA_COMP_ELEC_CONSOLIDADOS.NRO_SUCURS) ");

const QString FromLibros =
    QStringLiteral(" FROM CTA_IEV_CONSOLIDADO AS CTA_IEV_CONSOLIDADO JOIN CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO ON "
                   "(CTA_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO = "
                   "CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO) JOIN CTA02 ON (") +
    RelacionDelDocumento + QStringLiteral(") ") + ElectronicoDelDocumento;

// The SII code of a tax line: its own, or its rate's when it has none (blank or 0).
const QString CodSii =
    QStringLiteral("CASE WHEN (CTA04.COD_SII IS NULL OR RTRIM(CAST(CTA04.COD_SII AS VARCHAR(10))) IN ('', '0')) THEN "
                   "GVA41.COD_SII ELSE CAST(CTA04.COD_SII AS VARCHAR(10)) COLLATE LATIN1_GENERAL_BIN END");

const QString SignoRelacion =
    QStringLiteral("CASE CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.CORRECCION WHEN 'Eliminar' THEN -1 ELSE +1 END");

}  // namespace

QString TSQLLibrosVentasConsolidado::SQLFiltroFechas(const TFiltro& Filtro)
{
    const QString d = Fecha(Filtro.FechaDesde());
    const QString h = Fecha(Filtro.FechaHasta());
    return QStringLiteral(" ((CTA_COMP_ELEC_CONSOLIDADOS.IND_SERVIC = 1 AND") + CR +
           QStringLiteral(" CTA02.SERV_DESDE >= ") + d + QStringLiteral(" AND") + CR +
           QStringLiteral(" CTA02.SERV_HASTA <= ") + h + CR + QStringLiteral(" ) OR") + CR +
           QStringLiteral(" ((CTA_COMP_ELEC_CONSOLIDADOS.IND_SERVIC IS NULL OR CTA_COMP_ELEC_CONSOLIDADOS.IND_SERVIC "
                          "<> 1) AND") +
           CR + QStringLiteral(" CTA02.FECHA_EMIS >= ") + d + QStringLiteral(" AND") + CR +
           QStringLiteral(" CTA02.FECHA_EMIS <= ") + h + QStringLiteral("))") + CR;
}

QString TSQLLibrosVentasConsolidado::SQLSelect(const TFiltro& Filtro)
{
    QString estado;
    if (Filtro.TipoEnvio() == QStringLiteral("Ajuste"))
        estado =
            QStringLiteral("(SELECT top 1 CTA_IEV_CONSOLIDADO.estado FROM CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO "
                           "JOIN CTA_IEV_CONSOLIDADO ON (CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO."
                           "ID_CTA_IEV_CONSOLIDADO = CTA_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO) WHERE tipo_libro "
                           "= 'Mensual' AND ") +
            RelacionDelDocumento + QStringLiteral(" AND CTA_IEV_CONSOLIDADO.fecha_des = ") +
            Fecha(Filtro.FechaDesde()) + QStringLiteral(" AND CTA_IEV_CONSOLIDADO.fecha_has = ") +
            Fecha(Filtro.FechaHasta()) +
            QStringLiteral(" AND estado IN ( 'A', 'O', 'S')  ORDER BY CTA_IEV_CONSOLIDADO.fecha_des ) AS "
                           "EstadoLibro,");
    else
        estado = QStringLiteral("'' AS EstadoLibro,");
    return QStringLiteral(" SELECT CTA02.t_comp, CTA02.n_comp, t_doc_dte, CTA02.fecha_emis,") + Cliente() +
           QStringLiteral("CTA02.NRO_SUCURS, CTA02.doc_electr, CASE CTA02.estado WHEN 'ANU' THEN Cast(1 AS BIT) ELSE "
                          "Cast(0 AS BIT) END Anulado,") +
           Importes() + u',' + CR + estado + CR +
           QStringLiteral(" CTA_COMP_ELEC_CONSOLIDADOS.ind_servic, CTA_COMP_ELEC_CONSOLIDADOS.t_pago, "
                          "CTA02.serv_desde, CTA02.serv_hasta, CTA02.sucurs_sii, CTA02.dte_anu, CTA02.folio_anu, "
                          "CTA02.exenta, CTA02.tcomp_in_v, CTA02.rebaja_deb, CTA04.porcentaje TasaImp, "
                          "CTA02.t_dto_comp, (select isnull(Round(Sum(cantidad * precio_net), 0) ,0) from gva53 where "
                          "gva53.porc_iva > 0 and gva53.T_COMP = CTA02.T_COMP and gva53.N_COMP = CTA02.N_COMP) "
                          "importe_neto ");
}

QString TSQLLibrosVentasConsolidado::SQLFrom(bool ConTabla)
{
    if (!ConTabla)
        return QString();
    return QStringLiteral(" CTA02") + CR + ElectronicoDelDocumento + CR +
           QStringLiteral(" LEFT JOIN CTA_CLIENTE ON (CTA02.COD_CLIENT = CTA_CLIENTE.COD_CLIENTE)") + CR +
           QStringLiteral(" LEFT JOIN (SELECT * FROM CTA04 WHERE COD_ALICUO = 1) AS CTA04 ON (CTA02.T_COMP = "
                          "CTA04.T_COMP AND CTA02.N_COMP = CTA04.N_COMP AND CTA02.NRO_SUCURS = CTA04.NRO_SUCURS)") +
           CR;
}

QString TSQLLibrosVentasConsolidado::SQLComprobanteEnLibro()
{
    return QStringLiteral(
               " EXISTS (SELECT CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.T_COMP, "
               "CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.N_COMP, CTA_IEV_CONSOLIDADO.ESTADO FROM "
               "CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO JOIN CTA_IEV_CONSOLIDADO AS CTA_IEV_CONSOLIDADO ON "
               "(CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO = "
               "CTA_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO) WHERE TIPO_LIBRO = 'Mensual' AND ") +
           RelacionDelDocumento + QStringLiteral(" AND ESTADO IN ( 'A', 'O', 'S'))");
}

QString TSQLLibrosVentasConsolidado::SQLFiltroComprobantes(const TFiltro& Filtro)
{
    QString result;
    if (TieneValor(Filtro.TipoComp()))
        AgregarCondicion(QStringLiteral("CTA02.t_doc_dte = ") + db::SqlQuoted(Filtro.TipoComp().ToString()) + CR,
                         result);
    if (TieneValor(Filtro.NCompDesde()))
        AgregarCondicion(QStringLiteral("CTA02.n_comp >= ") + db::SqlQuoted(Filtro.NCompDesde().ToString()) + CR,
                         result);
    if (TieneValor(Filtro.NCompHasta()))
        AgregarCondicion(QStringLiteral("CTA02.n_comp <= ") + db::SqlQuoted(Filtro.NCompHasta().ToString()) + CR,
                         result);
    return result;
}

QString TSQLLibrosVentasConsolidado::SQLFiltro(const TFiltro& Filtro, const QString& Sucursales)
{
    QString where = SQLFiltroFechas(Filtro);
    AgregarCondicion(SQLFiltroReceptor(Filtro, QStringLiteral("CTA02"), QStringLiteral("cod_client")), where);
    AgregarCondicion(SQLFiltroComprobantes(Filtro), where);
    AgregarCondicion(SQLFiltroEnviados(Filtro, SQLComprobanteEnLibro()), where);
    AgregarCondicion(QStringLiteral(" (CTA02.COD_VENDED <> '**')"), where);
    AgregarCondicion(QStringLiteral("(CTA02.NRO_SUCURS IN (") + ListaSucursalesSQL(Sucursales) + QStringLiteral(" ) )"),
                     where);
    return QStringLiteral(" WHERE ") + where;
}

QString TSQLLibrosVentasConsolidado::SQLComprobantes(const TFiltroVentas& Filtro, const QString& Sucursales)
{
    QString sql = QStringLiteral(" SELECT * FROM ( ") + SQLSelect(Filtro) + QStringLiteral(" FROM ") + SQLFrom(true) +
                  SQLFiltro(Filtro, Sucursales) + QStringLiteral(" ) AS CTA02");
    QString where = SQLFiltroMontoTotal(Filtro, QStringLiteral("CTA02"), QStringLiteral("IMPORTE"));
    if (!where.isEmpty())
        where += CR;
    const auto rango = [&](const QString& Columna, double Desde, double Hasta) {
        if (Desde != 0)
            AgregarCondicion(QStringLiteral("CTA02.") + Columna + QStringLiteral(" >= ") + FloatToStr(Desde) + CR,
                             where);
        if (Hasta != 0)
            AgregarCondicion(QStringLiteral("CTA02.") + Columna + QStringLiteral(" <= ") + FloatToStr(Hasta) + CR,
                             where);
    };
    rango(QStringLiteral("IMPORTE_EX"), Filtro.NoAfectaDesde, Filtro.NoAfectaHasta);
    rango(QStringLiteral("IMPORTE_GR"), Filtro.MontoNetoDesde, Filtro.MontoNetoHasta);
    rango(QStringLiteral("IMPORTE_IV"), Filtro.ImporteIVADesde, Filtro.ImporteIVAHasta);
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString TSQLLibrosVentasConsolidado::SQLCantidadComprobantes(const TFiltro& Filtro, const QString& Sucursales)
{
    QString where = SQLFiltro(Filtro, Sucursales);
    AgregarCondicion(SQLFiltroTiposDetalle(Filtro, QStringLiteral("CTA02.DOC_ELECTR")), where);
    return QStringLiteral(" SELECT COUNT(*) AS CANTIDAD ") + CR + QStringLiteral(" FROM ") + CR + SQLFrom(true) + where;
}

QString TSQLLibrosVentasConsolidado::SQLComprobantesDeLibro(double IdLibro)
{
    return QStringLiteral(" SELECT CTA02.t_comp, CTA02.n_comp, t_doc_dte, CTA02.fecha_emis,") + Cliente() +
           QStringLiteral("CTA02.NRO_SUCURS, CTA02.doc_electr, CASE CTA02.estado WHEN 'ANU' THEN Cast(1 AS BIT) ELSE "
                          "Cast(0 AS BIT) END Anulado,") +
           Importes() + u',' + CR + QStringLiteral("       -- los campos siguientes son solo para que no falle\r\n") +
           QStringLiteral("       '' AS EstadoLibro, 0 AS ind_servic, 0 AS t_pago, CTA02.serv_desde, "
                          "CTA02.serv_hasta, CTA02.sucurs_sii, CTA02.dte_anu, CTA02.folio_anu, CTA02.exenta, "
                          "CTA02.tcomp_in_v, CTA02.rebaja_deb, 0.0000001 AS TasaImp, CTA02.t_dto_comp, 0.0000001 AS "
                          "importe_neto") +
           CR + QStringLiteral(" FROM CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO JOIN CTA02 ON ( ") +
           RelacionDelDocumento +
           QStringLiteral(" ) LEFT JOIN CTA_CLIENTE ON ( CTA02.COD_CLIENT = CTA_CLIENTE.COD_CLIENTE ) ") + CR +
           QStringLiteral(" WHERE CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO = ") +
           TextoIdLibro(IdLibro);
}

QString TSQLLibrosVentasConsolidado::CondicionPeriodo(const TFiltro& Filtro)
{
    return QStringLiteral(" WHERE  ") + SQLFiltroFechas(Filtro) +
           QStringLiteral(" AND TIPO_LIBRO = 'Mensual' AND CTA_IEV_CONSOLIDADO.ESTADO IN ( 'A', 'O', 'S') ");
}

// The book's own columns are named with their table: the relation table has ID_CTA_IEV_CONSOLIDADO too.
QString TSQLLibrosVentasConsolidado::CondicionLibroFinal(double IdLibroFinal)
{
    const QString id = TextoIdLibro(IdLibroFinal);
    return QStringLiteral(" WHERE  (CTA_IEV_CONSOLIDADO.LIBROFINAL = ") + id +
           QStringLiteral(" OR CTA_IEV_CONSOLIDADO.ID_CTA_IEV_CONSOLIDADO = ") + id + QStringLiteral(") ");
}

QString TSQLLibrosVentasConsolidado::SQLResumenPeriodo(const QString& Condicion)
{
    return QStringLiteral(" SELECT T_DOC_DTE, SUM(SIGNO) CANTIDAD, SUM(SIGNO * ANULADO) ANULADO, SUM(SIGNO * IMPORTE) "
                          "IMPORTE, SUM(SIGNO * IMPORTE_GR) IMPORTE_GR, SUM(SIGNO * IMPORTE_EX) IMPORTE_EX, SUM(SIGNO "
                          "* IMPORTE_IV) IMPORTE_IV FROM   ( SELECT ") +
           SignoRelacion +
           QStringLiteral(" signo, CTA02.t_doc_dte, CASE CTA02.estado WHEN 'ANU' THEN 1 ELSE 0 END "
                          "Anulado, ") +
           Importes() + CR + FromLibros + CR + Condicion + QStringLiteral(") AS PERIODO GROUP BY T_DOC_DTE");
}

namespace {

QString ImpuestosDeLibros(const QString& Condicion, const QString& Grupo, const QString& Tabla)
{
    return QStringLiteral(" SELECT T_DOC_DTE, COD_SII, SUM(SIGNO * IMPORTE) IMPORTE FROM ( SELECT ") + CodSii +
           QStringLiteral(" AS cod_sii, CTA02.T_DOC_DTE, SUM(CASE CTA02.MON_CTE WHEN 0 THEN CTA04.IMPORTE * "
                          "CTA02.COTIZ ELSE CTA04.IMPORTE END) AS IMPORTE, ") +
           SignoRelacion + QStringLiteral(" AS SIGNO") + CR + FromLibros +
           QStringLiteral(
               " JOIN CTA04 ON (CTA04.T_COMP = CTA02.T_COMP AND CTA04.N_COMP = CTA02.N_COMP AND "
               "CTA04.NRO_SUCURS = CTA02.NRO_SUCURS) LEFT JOIN GVA41 ON GVA41.COD_ALICUO = CTA04.COD_ALICUO") +
           CR + Condicion + QStringLiteral(" AND CTA04.COD_ALICUO > 10 GROUP BY ") + Grupo +
           QStringLiteral(", CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.CORRECCION) AS ") + Tabla +
           QStringLiteral(" GROUP BY T_DOC_DTE, COD_SII ORDER BY T_DOC_DTE, COD_SII");
}

}  // namespace

QString TSQLLibrosVentasConsolidado::SQLImpuestosPeriodo(const QString& Condicion)
{
    return ImpuestosDeLibros(Condicion, CodSii + QStringLiteral(", CTA02.T_DOC_DTE"), QStringLiteral("IMPUESTOS"));
}

QString TSQLLibrosVentasConsolidado::SQLImpuestosPeriodoLibro(double IdLibroFinal)
{
    return ImpuestosDeLibros(CondicionLibroFinal(IdLibroFinal), QStringLiteral("CTA02.T_DOC_DTE, ") + CodSii,
                             QStringLiteral("IPUESTOS"));
}

QString TSQLLibrosVentasConsolidado::SQLConsultaLibros(TDateTime Desde, TDateTime Hasta)
{
    return SQLConsultaLibrosConsolidados(QStringLiteral("CTA_IEV_CONSOLIDADO"), Desde, Hasta);
}

namespace {

QString ImpuestosDeDocumentos()
{
    return QStringLiteral(" SELECT CTA02.T_COMP, CTA02.N_COMP, CTA02.NRO_SUCURS, ") + CodSii +
           QStringLiteral(" AS cod_sii, CASE CTA02.MON_CTE WHEN 0 THEN CTA04.IMPORTE * CTA02.COTIZ ELSE "
                          "CTA04.IMPORTE END importe, CTA04.PORCENTAJE, CTA02.T_DOC_DTE") +
           CR +
           QStringLiteral(" FROM CTA04 JOIN CTA02 ON ( CTA04.T_COMP = CTA02.T_COMP AND CTA04.N_COMP = "
                          "CTA02.N_COMP AND CTA04.NRO_SUCURS = CTA02.NRO_SUCURS ) JOIN GVA41 ON "
                          "GVA41.COD_ALICUO = CTA04.COD_ALICUO") +
           CR;
}

}  // namespace

QString TSQLLibrosVentasConsolidado::SQLImpuestos(const TFiltro& Filtro, const QString& Sucursales)
{
    // A document's lines as one run: the generators stop at the first line of another document.
    return ImpuestosDeDocumentos() + ElectronicoDelDocumento + SQLFiltro(Filtro, Sucursales) +
           QStringLiteral(" AND  CTA04.COD_ALICUO > 10 ORDER BY CTA02.T_COMP, CTA02.N_COMP, CTA02.NRO_SUCURS");
}

QString TSQLLibrosVentasConsolidado::SQLImpuestosComprobante(const QString& TComp, const QString& NComp,
                                                             const QString& NroSucurs)
{
    return ImpuestosDeDocumentos() + QStringLiteral(" WHERE   CTA04.T_COMP = ") + db::SqlQuoted(TComp) +
           QStringLiteral(" AND CTA04.N_COMP = ") + db::SqlQuoted(NComp) + QStringLiteral(" AND CTA04.NRO_SUCURS = ") +
           db::SqlQuoted(NroSucurs) + QStringLiteral(" AND  CTA04.COD_ALICUO > 10 ");
}

QString TSQLLibrosVentasConsolidado::SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                           const QString& HastaComp)
{
    return QStringLiteral(
               " SELECT CTA_IEV_CONSOLIDADO.LIBROFINAL, CTA_IEV_CONSOLIDADO.ESTADO, CTA_IEV_CONSOLIDADO.FECHA_DES, "
               "CTA_IEV_CONSOLIDADO.FECHA_HAS, CTA_IEV_CONSOLIDADO.TIPO_LIBRO, CTA_IEV_CONSOLIDADO.TIPO_ENVIO, "
               "CTA_IEV_CONSOLIDADO.TRACK_ID, CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO.CORRECCION, CTA02.T_DOC_DTE, "
               "CTA02.N_COMP, CTA02.NRO_SUCURS") +
           CR + FromLibros + CR + QStringLiteral(" WHERE  CTA02.T_DOC_DTE = ") + db::SqlQuoted(TipoComp) +
           QStringLiteral(" AND CTA02.N_COMP >= ") + db::SqlQuoted(DesdeComp) +
           QStringLiteral(" AND CTA02.N_COMP <= ") + db::SqlQuoted(HastaComp);
}

// --- The data module ------------------------------------------------------------------------------------------------

TdmLibrosVentasConsolidado::TdmLibrosVentasConsolidado(db::Connection& Conexion) : TdmLibroConsolidado(Conexion) {}

TdmLibrosVentasConsolidado::~TdmLibrosVentasConsolidado() = default;

QString TdmLibrosVentasConsolidado::SQLComprobantes(const TFiltro& Filtro) const
{
    const auto* ventas = dynamic_cast<const TFiltroVentas*>(&Filtro);
    if (!ventas)
        throw EInvalidOperation(QStringLiteral("El filtro no corresponde al libro de ventas."));
    return Auditado(TSQLLibrosVentasConsolidado::SQLComprobantes(*ventas, ListaSucursales()));
}

QString TdmLibrosVentasConsolidado::SQLCantidadComprobantes(const TFiltro& Filtro) const
{
    return Auditado(TSQLLibrosVentasConsolidado::SQLCantidadComprobantes(Filtro, ListaSucursales()));
}

QString TdmLibrosVentasConsolidado::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const
{
    (void)Filtro;
    return Auditado(TSQLLibrosVentasConsolidado::SQLComprobantesDeLibro(IdLibro));
}

QStringList TdmLibrosVentasConsolidado::CamposRelacion() const
{
    return {QStringLiteral("T_COMP"), QStringLiteral("N_COMP"), QStringLiteral("NRO_SUCURS")};
}

QStringList TdmLibrosVentasConsolidado::CamposImpuesto() const { return CamposRelacion(); }

QString TdmLibrosVentasConsolidado::SQLImpuestosDelFiltro(const TFiltro& Filtro) const
{
    return TSQLLibrosVentasConsolidado::SQLImpuestos(Filtro, ListaSucursales());
}

QString TdmLibrosVentasConsolidado::SQLImpuestosDelComprobante(TDataSet& Documento) const
{
    return TSQLLibrosVentasConsolidado::SQLImpuestosComprobante(
        Documento.FieldByName(QStringLiteral("T_COMP"))->AsString(),
        Documento.FieldByName(QStringLiteral("N_COMP"))->AsString(),
        Documento.FieldByName(QStringLiteral("NRO_SUCURS"))->AsString());
}

QString TdmLibrosVentasConsolidado::SQLResumenPeriodo(const TFiltro& Filtro) const
{
    return TSQLLibrosVentasConsolidado::SQLResumenPeriodo(TSQLLibrosVentasConsolidado::CondicionPeriodo(Filtro));
}

QString TdmLibrosVentasConsolidado::SQLImpuestosPeriodo(const TFiltro& Filtro) const
{
    return TSQLLibrosVentasConsolidado::SQLImpuestosPeriodo(TSQLLibrosVentasConsolidado::CondicionPeriodo(Filtro));
}

QString TdmLibrosVentasConsolidado::SQLResumenPeriodoLibro(double IdLibroFinal) const
{
    return TSQLLibrosVentasConsolidado::SQLResumenPeriodo(
        TSQLLibrosVentasConsolidado::CondicionLibroFinal(IdLibroFinal));
}

QString TdmLibrosVentasConsolidado::SQLImpuestosPeriodoLibro(double IdLibroFinal) const
{
    return TSQLLibrosVentasConsolidado::SQLImpuestosPeriodoLibro(IdLibroFinal);
}

std::unique_ptr<TGeneradorLibros> TdmLibrosVentasConsolidado::NuevoGenerador(const TFiltro& Filtro)
{
    (void)Filtro;
    auto g = std::make_unique<TGeneradorLibrosVtas>();
    g->SetImpuestos(ImpuestosDelComprobante());
    return g;
}

TDataSet* TdmLibrosVentasConsolidado::ConsultarLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                                  const QString& HastaComp)
{
    TDataSet* libros = Abrir(
        FLibrosComp, Auditado(TSQLLibrosVentasConsolidado::SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp)));
    if (libros->IsEmpty())
        throw Exception(QStringLiteral("No existe información para consultar."));
    return libros;
}
