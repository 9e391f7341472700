#include "books/udmLibrosComprasConsolidado.h"

#include "books/uGeneradorLibrosCompras.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

bool FolioCompraValido(const QString& NroComprobante)
{
    const QString folio = TNroComprobanteHelper::NroCompComprasCL(NroComprobante).trimmed();
    for (const QChar c : folio)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

namespace {

const QString CR = QStringLiteral("\r");

QString Fecha(TDateTime f) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f)); }

bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

// The rate of the second currency.
const QString Cotiz = QStringLiteral("(CASE CTA05.MON_CTE WHEN 0 THEN CTA05.COTIZACION ELSE 1 END)");

// The net of a document: for a type 914 without one, rebuilt from the five VAT amounts and rates.
QString Neto()
{
    QString rehecho;
    for (int i = 1; i <= 5; ++i)
        rehecho += (i > 1 ? QStringLiteral(" + ") : QString()) +
                   QStringLiteral("CASE WHEN CTA05.PORC_IVA%1 <> 0 THEN CTA05.IMPOR_IVA%1 * 100 / CTA05.PORC_IVA%1 "
                                  "ELSE 0 END")
                       .arg(i);
    return QStringLiteral("(CASE WHEN CTA05.T_DOC_DTE = '914' AND CTA05.IMP_NETO = 0 THEN ") + rehecho +
           QStringLiteral(" ELSE CTA05.IMP_NETO END)");
}

const QString IVA =
    QStringLiteral("(CTA05.IMPOR_IVA1 + CTA05.IMPOR_IVA2 + CTA05.IMPOR_IVA3 + CTA05.IMPOR_IVA4 + CTA05.IMPOR_IVA5)");

const QString ActivoFijo = QStringLiteral("CTA05.TCOMP_IN_C IN ('FS', 'FP') AND CTA05.ACTIVOFIJO IN ('M', 'S')");

// The relation row of the same document: type, number, supplier and branch.
const QString RelacionDelDocumento =
    QStringLiteral("CTA05.T_COMP = CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.T_COMP AND CTA05.N_COMP = "
                   "CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.N_COMP AND CTA05.COD_PROVEE = "
                   "CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.COD_PROVEE AND CTA05.NRO_SUCURS = "
                   "CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.NRO_SUCURS");

const QString FromLibros =
    QStringLiteral(" CTA_IEC_CONSOLIDADO AS CTA_IEC_CONSOLIDADO JOIN CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO ON "
                   "(CTA_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO = "
                   "CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO) JOIN CTA05 ON (") +
    RelacionDelDocumento + QStringLiteral(") ");

const QString SignoRelacion =
    QStringLiteral("CASE CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.CORRECCION WHEN 'Eliminar' THEN -1 ELSE +1 END");

QString Importes()
{
    return QStringLiteral(" CTA05.IMPORTE_TO * ") + Cotiz + QStringLiteral(" AS IMPORTE_TO, ") + Neto() +
           QStringLiteral(" * ") + Cotiz + QStringLiteral(" AS IMPORTE_NE, CTA05.IMPORTE_EX * ") + Cotiz +
           QStringLiteral(" AS IMPORTE_EX, CASE WHEN ") + ActivoFijo + QStringLiteral(" THEN CTA05.AFECTO_AF * ") +
           Cotiz + QStringLiteral(" ELSE 0 END AS AFECTO_AF, CASE WHEN ") + ActivoFijo +
           QStringLiteral(" THEN CTA05.IVA_AF * ") + Cotiz + QStringLiteral(" ELSE 0 END AS IVA_AF, ") + IVA +
           QStringLiteral(" * ") + Cotiz + QStringLiteral(" AS IMP_IVA, (CTA05.IMPORTE_TO - ") + Neto() +
           QStringLiteral(" - CTA05.IMPORTE_EX - ") + IVA + QStringLiteral(") * ") + Cotiz +
           QStringLiteral(" AS IMP_OTROS ");
}

// The document columns, from CTA05 (and CTA38 for the supplier).
QString Columnas(const QString& EstadoLibro)
{
    return QStringLiteral(
               " SELECT CTA05.T_DOC_DTE, CTA05.T_COMP, CTA05.N_COMP, CTA05.COD_PROVEE, CTA05.FECHA_CONT, "
               "CTA05.ACTIVOFIJO, CTA05.NRO_SUCURS, CASE CTA05.COD_PROVEE WHEN '000000' THEN CTA05.NOMBRE_PRO ELSE "
               "CTA38.NOM_PROVEE END AS RAZON_SOCI, CASE CTA05.COD_PROVEE WHEN '000000' THEN CTA05.CUIT_PRO ELSE "
               "CTA38.N_CUIT END AS CUIT, CTA05.DOC_ELECTR, CASE CTA05.ESTADO WHEN 'ANU' THEN Cast(1 AS BIT) ELSE "
               "Cast(0 AS BIT) END AS ANULADO, CTA05.IVA_CHILE, CTA05.COD_NO_RECUP, CTA05.PORC_IVA1, CTA05.N_INT_MES, "
               "CTA05.SUCURS_SII, CTA05.TCOMP_IN_C, CTA05.NCOMP_IN_C, ") +
           EstadoLibro + u',' + CR + Importes();
}

const QString ColumnasExteriores = QStringLiteral(
    " SELECT T_DOC_DTE, T_COMP, N_COMP, COD_PROVEE, FECHA_CONT, ACTIVOFIJO, NRO_SUCURS, RAZON_SOCI, CUIT, DOC_ELECTR, "
    "ANULADO, IVA_CHILE, COD_NO_RECUP, PORC_IVA1, N_INT_MES, SUCURS_SII, TCOMP_IN_C, NCOMP_IN_C, EstadoLibro, CASE "
    "WHEN T_DOC_DTE = '914' THEN IMPORTE_NE + IMPORTE_EX + AFECTO_AF + IVA_AF + IMP_IVA + IMP_OTROS ELSE IMPORTE_TO "
    "END AS IMPORTE_TO, IMPORTE_NE, IMPORTE_EX, AFECTO_AF, IVA_AF, IMP_IVA, IMP_OTROS ");

const QString FromDocumentos = QStringLiteral(" CTA05 LEFT JOIN CTA38 ON (CTA05.cod_provee = CTA38.cod_provee) ");

// The tax lines of the documents that From and Where take: CTA06 (its own SII code, or its tax's in CPA14), then
// the VAT amounts of the five codes with CPA14's SII code.
QString FilasImpuestos(const QString& From, const QString& Where, const QString& Signo)
{
    const QString clave =
        QStringLiteral(" SELECT CTA05.TCOMP_IN_C, CTA05.NCOMP_IN_C, CTA05.NRO_SUCURS, CTA05.T_DOC_DTE, ");
    QString sql = clave +
                  QStringLiteral("CASE WHEN (CTA06.COD_SII IS NULL OR CTA06.COD_SII = 0) THEN CPA14.CODIMP_SII ELSE "
                                 "CAST(CTA06.COD_SII AS VARCHAR(10)) END AS COD_SII, CTA06.IMPORTE * ") +
                  Cotiz + QStringLiteral(" AS IMPORTE, CPA14.PORC_IVA, ") + Signo + QStringLiteral(" AS SIGNO FROM ") +
                  From +
                  QStringLiteral(" JOIN CTA06 ON (CTA06.TCOMP_IN_C = CTA05.TCOMP_IN_C AND CTA06.NCOMP_IN_C = "
                                 "CTA05.NCOMP_IN_C AND CTA06.NRO_SUCURS = CTA05.NRO_SUCURS) LEFT JOIN CPA14 ON "
                                 "CPA14.COD_IVA = CTA06.COD_IMPUES ") +
                  Where;
    for (int i = 1; i <= 5; ++i)
        sql += CR + QStringLiteral(" UNION ALL") + clave +
               QStringLiteral("CPA14.CODIMP_SII AS COD_SII, CTA05.IMPOR_IVA%1 * ").arg(i) + Cotiz +
               QStringLiteral(" AS IMPORTE, CTA05.PORC_IVA%1 AS PORC_IVA, ").arg(i) + Signo +
               QStringLiteral(" AS SIGNO FROM ") + From +
               QStringLiteral(" JOIN CPA14 ON CPA14.COD_IVA = CTA05.COD_IVA%1 ").arg(i) + Where +
               QStringLiteral(" AND CTA05.IMPOR_IVA%1 <> 0").arg(i);
    return sql;
}

}  // namespace

QString TSQLLibrosComprasConsolidado::SQLComprobanteEnLibro()
{
    return QStringLiteral(
               " EXISTS (SELECT CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.T_COMP FROM "
               "CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO JOIN CTA_IEC_CONSOLIDADO AS CTA_IEC_CONSOLIDADO ON "
               "(CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO = "
               "CTA_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO) WHERE TIPO_LIBRO = 'Mensual' AND ") +
           RelacionDelDocumento + QStringLiteral(" AND CTA_IEC_CONSOLIDADO.ESTADO IN ( 'A', 'O', 'S'))");
}

QString TSQLLibrosComprasConsolidado::SQLFiltroComprobantes(const TFiltro& Filtro)
{
    QString result;
    if (TieneValor(Filtro.TipoComp()))
        AgregarCondicion(QStringLiteral("CTA05.t_doc_dte = ") + db::SqlQuoted(Filtro.TipoComp().ToString()) + CR,
                         result);
    if (TieneValor(Filtro.NCompDesde()))
        AgregarCondicion(QStringLiteral("CTA05.n_comp >= ") + db::SqlQuoted(Filtro.NCompDesde().ToString()) + CR,
                         result);
    if (TieneValor(Filtro.NCompHasta()))
        AgregarCondicion(QStringLiteral("CTA05.n_comp <= ") + db::SqlQuoted(Filtro.NCompHasta().ToString()) + CR,
                         result);
    return result;
}

QString TSQLLibrosComprasConsolidado::SQLFiltro(const TFiltro& Filtro, const QString& Sucursales)
{
    QString where = QStringLiteral(" CTA05.fecha_cont >= ") + Fecha(Filtro.FechaDesde()) +
                    QStringLiteral(" AND  CTA05.fecha_cont <= ") + Fecha(Filtro.FechaHasta());
    AgregarCondicion(QStringLiteral("CTA05.inf_iva = 'S'"), where);
    const QString letra = TNroComprobanteHelper::Letra_Substring_SQL(QStringLiteral("CTA05.N_COMP"));
    AgregarCondicion(letra + QStringLiteral(" <> 'H' AND ") + letra + QStringLiteral(" <> 'S'"), where);
    AgregarCondicion(QStringLiteral("CTA05.T_DOC_DTE IN (SELECT T_DOC_DTE FROM GVA113 WHERE T_DOC_DTE NOT IN ('35', "
                                    "'38', '39', '41') UNION SELECT '914')"),
                     where);
    AgregarCondicion(SQLFiltroReceptor(Filtro, QStringLiteral("CTA05"), QStringLiteral("cod_provee")), where);
    AgregarCondicion(SQLFiltroComprobantes(Filtro), where);
    AgregarCondicion(SQLFiltroEnviados(Filtro, SQLComprobanteEnLibro()), where);
    AgregarCondicion(
        QStringLiteral("( CTA05.NRO_SUCURS IN (") + ListaSucursalesSQL(Sucursales) + QStringLiteral(") ) "), where);
    return QStringLiteral(" WHERE ") + where;
}

QString TSQLLibrosComprasConsolidado::SQLComprobantes(const TFiltroCompras& Filtro, const QString& Sucursales)
{
    QString estado = QStringLiteral("'' AS EstadoLibro");
    if (Filtro.TipoEnvio() == QStringLiteral("Ajuste"))
        estado =
            QStringLiteral("(SELECT top 1 CTA_IEC_CONSOLIDADO.estado FROM CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO "
                           "JOIN CTA_IEC_CONSOLIDADO ON (CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO."
                           "ID_CTA_IEC_CONSOLIDADO = CTA_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO) WHERE tipo_libro "
                           "= 'Mensual' AND ") +
            RelacionDelDocumento + QStringLiteral(" AND CTA_IEC_CONSOLIDADO.fecha_des = ") +
            Fecha(Filtro.FechaDesde()) + QStringLiteral(" AND CTA_IEC_CONSOLIDADO.fecha_has = ") +
            Fecha(Filtro.FechaHasta()) +
            QStringLiteral(" AND CTA_IEC_CONSOLIDADO.estado IN ( 'A', 'O', 'S') ORDER BY "
                           "CTA_IEC_CONSOLIDADO.fecha_des ) AS EstadoLibro");
    QString sql = ColumnasExteriores + QStringLiteral(" FROM ( ") + Columnas(estado) + QStringLiteral(" FROM ") +
                  FromDocumentos + SQLFiltro(Filtro, Sucursales) + QStringLiteral(" ) AS CTA05");
    QString where = SQLFiltroMontoTotal(Filtro, QStringLiteral("CTA05"), QStringLiteral("IMPORTE_TO"));
    const auto rango = [&](const QString& Columna, double Desde, double Hasta) {
        if (Desde != 0)
            AgregarCondicion(QStringLiteral("CTA05.") + Columna + QStringLiteral(" >= ") + FloatToStr(Desde) + CR,
                             where);
        if (Hasta != 0)
            AgregarCondicion(QStringLiteral("CTA05.") + Columna + QStringLiteral(" <= ") + FloatToStr(Hasta) + CR,
                             where);
    };
    rango(QStringLiteral("IMPORTE_EX"), Filtro.NoAfectaDesde, Filtro.NoAfectaHasta);
    rango(QStringLiteral("IMPORTE_NE"), Filtro.MontoNetoDesde, Filtro.MontoNetoHasta);
    rango(QStringLiteral("IMP_IVA"), Filtro.ImporteIVADesde, Filtro.ImporteIVAHasta);
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString TSQLLibrosComprasConsolidado::SQLCantidadComprobantes(const TFiltro& Filtro, const QString& Sucursales)
{
    QString where = SQLFiltro(Filtro, Sucursales);
    AgregarCondicion(SQLFiltroTiposDetalle(Filtro, QStringLiteral("CTA05.DOC_ELECTR")), where);
    return QStringLiteral(" SELECT COUNT(*) AS CANTIDAD FROM ") + FromDocumentos + where;
}

QString TSQLLibrosComprasConsolidado::SQLComprobantesDeLibro(double IdLibro)
{
    return Columnas(QStringLiteral("'' AS EstadoLibro")) + QStringLiteral(" FROM ") + FromLibros +
           QStringLiteral(" LEFT JOIN CTA38 ON (CTA05.cod_provee = CTA38.cod_provee) WHERE "
                          "CTA_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO = ") +
           TextoIdLibro(IdLibro);
}

QString TSQLLibrosComprasConsolidado::SQLImpuestos(const TFiltro& Filtro, const QString& Sucursales)
{
    // A document's lines as one run: the generators stop at the first line of another document.
    return QStringLiteral(" SELECT * FROM (") +
           FilasImpuestos(QStringLiteral(" CTA05 "), SQLFiltro(Filtro, Sucursales), QStringLiteral("1")) +
           QStringLiteral(") AS IMPUESTOS ORDER BY TCOMP_IN_C, NCOMP_IN_C, NRO_SUCURS");
}

QString TSQLLibrosComprasConsolidado::SQLImpuestosComprobante(const QString& TCompInC, const QString& NCompInC,
                                                              const QString& NroSucurs)
{
    return FilasImpuestos(QStringLiteral(" CTA05 "),
                          QStringLiteral(" WHERE CTA05.TCOMP_IN_C = ") + db::SqlQuoted(TCompInC) +
                              QStringLiteral(" AND CTA05.NCOMP_IN_C = ") + db::SqlQuoted(NCompInC) +
                              QStringLiteral(" AND CTA05.NRO_SUCURS = ") + db::SqlQuoted(NroSucurs),
                          QStringLiteral("1"));
}

QString TSQLLibrosComprasConsolidado::CondicionPeriodo(const TFiltro& Filtro)
{
    return QStringLiteral(" WHERE CTA05.fecha_cont >= ") + Fecha(Filtro.FechaDesde()) +
           QStringLiteral(" AND CTA05.fecha_cont <= ") + Fecha(Filtro.FechaHasta()) +
           QStringLiteral(" AND CTA_IEC_CONSOLIDADO.TIPO_LIBRO = 'Mensual' AND CTA_IEC_CONSOLIDADO.ESTADO IN ( 'A', "
                          "'O', 'S') ");
}

QString TSQLLibrosComprasConsolidado::CondicionLibroFinal(double IdLibroFinal)
{
    const QString id = TextoIdLibro(IdLibroFinal);
    return QStringLiteral(" WHERE (CTA_IEC_CONSOLIDADO.LIBROFINAL = ") + id +
           QStringLiteral(" OR CTA_IEC_CONSOLIDADO.ID_CTA_IEC_CONSOLIDADO = ") + id + QStringLiteral(") ");
}

QString TSQLLibrosComprasConsolidado::SQLResumenPeriodo(const QString& Condicion)
{
    const auto clase = [](const QString& Condicion, const QString& Valor) {
        return QStringLiteral("SUM(CASE WHEN ") + Condicion + QStringLiteral(" THEN SIGNO * ") + Valor +
               QStringLiteral(" ELSE 0 END)");
    };
    const QString rec = QStringLiteral("IVA_CHILE = 'D'");
    const QString noRec = QStringLiteral("IVA_CHILE IN ('G', 'S')");
    const QString usoCom = QStringLiteral("IVA_CHILE = 'C'");
    return QStringLiteral(" SELECT T_DOC_DTE, SUM(SIGNO) Cantidad, SUM(SIGNO * ANULADO) Anulado, SUM(SIGNO * "
                          "EXENTO) Exento, SUM(SIGNO * IMPORTE_EX) IMPORTE_EX, SUM(SIGNO * IMPORTE_NE) IMPORTE_NE, ") +
           clase(rec, QStringLiteral("1")) + QStringLiteral(" CantIvaRec, ") + clase(rec, QStringLiteral("IMP_IVA")) +
           QStringLiteral(" IvaRec, ") + clase(noRec, QStringLiteral("1")) + QStringLiteral(" CantIvaNoRec, ") +
           clase(noRec, QStringLiteral("IMP_IVA")) + QStringLiteral(" IvaNoRec, ") +
           clase(usoCom, QStringLiteral("1")) + QStringLiteral(" CantIvaUsoCom, ") +
           clase(usoCom, QStringLiteral("IMP_IVA")) +
           QStringLiteral(" IvaUsoCom, SUM(SIGNO * ACTIVO) OpActivoFijo, SUM(SIGNO * AFECTO_AF) afecto_af, SUM(SIGNO "
                          "* IVA_AF) iva_af FROM ( SELECT ") +
           SignoRelacion +
           QStringLiteral(" SIGNO, CTA05.T_DOC_DTE, CTA05.IVA_CHILE, CASE CTA05.ESTADO WHEN 'ANU' THEN 1 ELSE 0 END "
                          "ANULADO, CASE WHEN CTA05.IMPORTE_EX <> 0 THEN 1 ELSE 0 END EXENTO, CASE WHEN ") +
           ActivoFijo + QStringLiteral(" THEN 1 ELSE 0 END ACTIVO, ") + Importes() + QStringLiteral(" FROM ") +
           FromLibros + Condicion + QStringLiteral(") AS PERIODO GROUP BY T_DOC_DTE");
}

QString TSQLLibrosComprasConsolidado::SQLImpuestosPeriodo(const QString& Condicion)
{
    return QStringLiteral(" SELECT T_DOC_DTE, COD_SII, SUM(SIGNO * IMPORTE) IMPORTE FROM (") +
           FilasImpuestos(FromLibros, Condicion, SignoRelacion) +
           QStringLiteral(") AS IMPUESTOS GROUP BY T_DOC_DTE, COD_SII ORDER BY T_DOC_DTE, COD_SII");
}

QString TSQLLibrosComprasConsolidado::SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                            const QString& HastaComp)
{
    return QStringLiteral(
               " SELECT CTA_IEC_CONSOLIDADO.LIBROFINAL, CTA_IEC_CONSOLIDADO.ESTADO, CTA_IEC_CONSOLIDADO.FECHA_DES, "
               "CTA_IEC_CONSOLIDADO.FECHA_HAS, CTA_IEC_CONSOLIDADO.TIPO_LIBRO, CTA_IEC_CONSOLIDADO.TIPO_ENVIO, "
               "CTA_IEC_CONSOLIDADO.TRACK_ID, CTA_RELACION_COMPROBANTES_IEC_CONSOLIDADO.CORRECCION, CTA05.T_DOC_DTE, "
               "CTA05.N_COMP, CTA05.COD_PROVEE, CTA05.NRO_SUCURS FROM ") +
           FromLibros + QStringLiteral(" WHERE CTA05.T_DOC_DTE = ") + db::SqlQuoted(TipoComp) +
           QStringLiteral(" AND CTA05.N_COMP >= ") + db::SqlQuoted(DesdeComp) +
           QStringLiteral(" AND CTA05.N_COMP <= ") + db::SqlQuoted(HastaComp);
}

QString TSQLLibrosComprasConsolidado::SQLProveedores()
{
    return QStringLiteral(" SELECT id_CTA38, cod_provee, nom_provee, n_cuit FROM CTA38 ");
}

// --- The data module ------------------------------------------------------------------------------------------------

TdmLibrosComprasConsolidado::TdmLibrosComprasConsolidado(db::Connection& Conexion) : TdmLibroConsolidado(Conexion) {}

TdmLibrosComprasConsolidado::~TdmLibrosComprasConsolidado() = default;

bool TdmLibrosComprasConsolidado::HayFoliosInvalidos(const TFiltro& Filtro, bool pLibroMensual, bool pEnvioTotal)
{
    try {
        TDataSet* documentos = nullptr;
        if (pLibroMensual && pEnvioTotal)
            documentos = Abrir(FConsulta, SQLComprobantes(Filtro));
        else
            documentos = CompSelec();
        if (!documentos || !documentos->Active())
            return false;
        const TField* numero = documentos->FieldByName(QStringLiteral("N_COMP"));
        for (int i = 0; i < documentos->ViewRecordCount(); ++i)
            if (!FolioCompraValido(documentos->ValueAt(i, numero).ToString()))
                return true;
        return false;
    } catch (...) {
        // A folio that could not be tested is not sent.
        return true;
    }
}

TDataSet* TdmLibrosComprasConsolidado::ConsultarProveedor()
{
    return ConsultarProveedor(TSQLLibrosComprasConsolidado::SQLProveedores());
}

TDataSet* TdmLibrosComprasConsolidado::ConsultarProveedor(const QString& Sql)
{
    return Abrir(FProveedor, Auditado(Sql));
}

TDataSet* TdmLibrosComprasConsolidado::ConsultarLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                                   const QString& HastaComp)
{
    TDataSet* libros = Abrir(
        FLibrosComp, Auditado(TSQLLibrosComprasConsolidado::SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp)));
    if (libros->IsEmpty())
        throw Exception(QStringLiteral("No existe información para consultar."));
    return libros;
}

QString TdmLibrosComprasConsolidado::SQLComprobantes(const TFiltro& Filtro) const
{
    const auto* compras = dynamic_cast<const TFiltroCompras*>(&Filtro);
    if (!compras)
        throw EInvalidOperation(QStringLiteral("El filtro no corresponde al libro de compras."));
    return Auditado(TSQLLibrosComprasConsolidado::SQLComprobantes(*compras, ListaSucursales()));
}

QString TdmLibrosComprasConsolidado::SQLCantidadComprobantes(const TFiltro& Filtro) const
{
    return Auditado(TSQLLibrosComprasConsolidado::SQLCantidadComprobantes(Filtro, ListaSucursales()));
}

QString TdmLibrosComprasConsolidado::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const
{
    (void)Filtro;
    return Auditado(TSQLLibrosComprasConsolidado::SQLComprobantesDeLibro(IdLibro));
}

QStringList TdmLibrosComprasConsolidado::CamposRelacion() const
{
    return {QStringLiteral("T_COMP"), QStringLiteral("N_COMP"), QStringLiteral("COD_PROVEE"),
            QStringLiteral("NRO_SUCURS")};
}

QStringList TdmLibrosComprasConsolidado::CamposImpuesto() const
{
    return {QStringLiteral("TCOMP_IN_C"), QStringLiteral("NCOMP_IN_C"), QStringLiteral("NRO_SUCURS")};
}

QString TdmLibrosComprasConsolidado::SQLImpuestosDelFiltro(const TFiltro& Filtro) const
{
    return TSQLLibrosComprasConsolidado::SQLImpuestos(Filtro, ListaSucursales());
}

QString TdmLibrosComprasConsolidado::SQLImpuestosDelComprobante(TDataSet& Documento) const
{
    return TSQLLibrosComprasConsolidado::SQLImpuestosComprobante(
        Documento.FieldByName(QStringLiteral("TCOMP_IN_C"))->AsString(),
        Documento.FieldByName(QStringLiteral("NCOMP_IN_C"))->AsString(),
        Documento.FieldByName(QStringLiteral("NRO_SUCURS"))->AsString());
}

QString TdmLibrosComprasConsolidado::SQLResumenPeriodo(const TFiltro& Filtro) const
{
    return TSQLLibrosComprasConsolidado::SQLResumenPeriodo(TSQLLibrosComprasConsolidado::CondicionPeriodo(Filtro));
}

QString TdmLibrosComprasConsolidado::SQLImpuestosPeriodo(const TFiltro& Filtro) const
{
    return TSQLLibrosComprasConsolidado::SQLImpuestosPeriodo(TSQLLibrosComprasConsolidado::CondicionPeriodo(Filtro));
}

QString TdmLibrosComprasConsolidado::SQLResumenPeriodoLibro(double IdLibroFinal) const
{
    return TSQLLibrosComprasConsolidado::SQLResumenPeriodo(
        TSQLLibrosComprasConsolidado::CondicionLibroFinal(IdLibroFinal));
}

QString TdmLibrosComprasConsolidado::SQLImpuestosPeriodoLibro(double IdLibroFinal) const
{
    return TSQLLibrosComprasConsolidado::SQLImpuestosPeriodo(
        TSQLLibrosComprasConsolidado::CondicionLibroFinal(IdLibroFinal));
}

std::unique_ptr<TGeneradorLibros> TdmLibrosComprasConsolidado::NuevoGenerador(const TFiltro& Filtro)
{
    std::unique_ptr<TGeneradorLibrosCompras> g;
    if (dynamic_cast<const TFiltroDJ3327*>(&Filtro))
        g = std::make_unique<TGeneradorLibrosComprasDJ3327>();
    else
        g = std::make_unique<TGeneradorLibrosCompras>();
    g->SetImpuestos(ImpuestosDelComprobante());
    return g;
}

std::unique_ptr<TGeneradorLibros> TdmLibrosComprasConsolidado::CrearGenerador(const TFiltro& Filtro)
{
    std::unique_ptr<TGeneradorLibros> g = TdmLibroConsolidado::CrearGenerador(Filtro);
    // The sworn statement is not signed.
    if (dynamic_cast<const TFiltroDJ3327*>(&Filtro))
        g->CertificadoActivo = nullptr;
    return g;
}
