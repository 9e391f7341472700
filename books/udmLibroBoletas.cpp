/*
 * Builds and runs the SQL for the book of receipts of types 39 and 41. TSQLLibroBoletas composes
 * the text from shared pieces: SQLFiltro gives the same WHERE to the list, the count, the receipts
 * still waiting and the tax lines, so a change there moves all four together. TdmLibroBoletas
 * hands these statements to the base run through its overrides. When it writes, it takes a key
 * first and inserts with it, and it checks the row count after a state update.
 */
#include "books/udmLibroBoletas.h"

#include "books/udmLibroConsolidado.h"
#include "data/uControlesKolvy.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

namespace {

const QString Tabla = QStringLiteral("gva12");
// Goes in the same batch as the dd/mm/yyyy literals of Fecha, so the server reads '05/03/2024' as
// 5 March whatever the session's language; under mdy it would be 3 May.
const QString PrefijoFechas = QStringLiteral(" SET DATEFORMAT dmy; ");

QString Fecha(TDateTime f) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f)); }

}  // namespace

// Both ends are included. The bounds carry no time, so the upper one means midnight at the start
// of the last day. The outer parentheses keep the pair together when other conditions are joined
// to it.
QString TSQLLibroBoletas::SQLFiltroFechas(const TFiltro& Filtro)
{
    return QStringLiteral("(( gva12.fecha_emis >= ") + Fecha(Filtro.FechaDesde()) +
           QStringLiteral(" AND    gva12.fecha_emis <= ") + Fecha(Filtro.FechaHasta()) + QStringLiteral(") ) ");
}

// Extends the sales list and stops before the FROM, which each caller adds to suit its own joins.
// Those joins must expose gva12 under its own name, because the ticket subquery and COD_CLIENT
// refer to it. A receipt with no tickets gets 0, not null.
QString TSQLLibroBoletas::SQLSelect(const TFiltro& Filtro)
{
    // The tickets are counted by the receipt's own key: a receipt without its GVA12DE row still counts its tickets.
    return TSQLLibroVentas::SQLSelect(Filtro) +
           QStringLiteral(", (SELECT Count(1) FROM   gva12de_ticket_espectaculo where T_COMP = GVA12.t_comp and "
                          "n_comp = GVA12.N_COMP) AS CANTIDAD_TICKETS , GVA12.COD_CLIENT as COD_CLIENT");
}

// A correlated condition, not a whole statement: it needs gva12 in the outer query. SQLFiltro
// passes it to SQLFiltroEnviados, which combines it with what the filter asks about sent receipts.
QString TSQLLibroBoletas::SQLComprobanteEnLibro()
{
    return QStringLiteral(
        "EXISTS     (SELECT RELACION_COMPROBANTES_LIBRO_BOLETAS.t_comp, RELACION_COMPROBANTES_LIBRO_BOLETAS.n_comp, "
        "LIBRO_BOLETAS_ELECTRONICAS.estado      FROM RELACION_COMPROBANTES_LIBRO_BOLETAS JOIN "
        "LIBRO_BOLETAS_ELECTRONICAS ON (RELACION_COMPROBANTES_LIBRO_BOLETAS.id_LIBRO_BOLETAS_ELECTRONICAS = "
        "LIBRO_BOLETAS_ELECTRONICAS.id_LIBRO_BOLETAS_ELECTRONICAS)      WHERE tipo_libro = 'Mensual' AND            "
        "gva12.t_comp = RELACION_COMPROBANTES_LIBRO_BOLETAS.t_comp AND                        gva12.n_comp = "
        "RELACION_COMPROBANTES_LIBRO_BOLETAS.n_comp AND                        estado IN ( 'A', 'O', 'S') )");
}

QString TSQLLibroBoletas::SQLFiltro(const TFiltro& Filtro)
{
    // The date condition comes first, so the text after WHERE is never empty even when the filter
    // sets nothing else.
    QString where = SQLFiltroFechas(Filtro);
    AgregarCondicion(SQLFiltroReceptor(Filtro, Tabla, QStringLiteral("cod_client")), where);
    AgregarCondicion(TSQLLibroVentas::SQLFiltroComprobantes(Filtro), where);
    AgregarCondicion(SQLFiltroEnviados(Filtro, SQLComprobanteEnLibro()), where);
    // Keeps the other document types of gva12 out of the book; IncluirEnDetalleDe applies the same
    // pair of types to the rows, so both must change together.
    AgregarCondicion(QStringLiteral("(gva12.t_doc_dte in ('39', '41'))"), where);
    AgregarCondicion(TSQLLibroVentas::SQLCondicionVendedor(Tabla), where);
    return QStringLiteral(" WHERE ") + where;
}

// Takes TFiltroVentas rather than TFiltro because the amount ranges need it; they are applied
// around the finished select, not inside SQLFiltro.
QString TSQLLibroBoletas::SQLComprobantes(const TFiltroVentas& Filtro)
{
    return TSQLLibroVentas::SQLConRangosDeMontos(Filtro, SQLSelect(Filtro) + QStringLiteral(" FROM ") +
                                                             TSQLLibroVentas::SQLFrom(true) + SQLFiltro(Filtro));
}

QString TSQLLibroBoletas::SQLComprobantesPorConocer(const TFiltro& Filtro)
{
    // SQLFiltro opens with WHERE, so the text before it must end with its FROM, and the condition
    // on unsent receipts can follow with a plain AND.
    return TSQLLibroVentas::SQLSelectPorConocer() + SQLFiltro(Filtro) + QStringLiteral(" AND ") +
           TSQLLibroVentas::SQLBoletaSinEnviar() + QStringLiteral(" ORDER BY gva12.t_doc_dte, gva12.n_comp");
}

QString TSQLLibroBoletas::SQLCantidadComprobantes(const TFiltro& Filtro)
{
    // Shares FROM and WHERE with SQLComprobantes but not the amount ranges, which are added only
    // there.
    return QStringLiteral(" SELECT COUNT(*) cantidad  FROM ") + TSQLLibroVentas::SQLFrom(true) + SQLFiltro(Filtro);
}

// The book's key alone selects the receipts, through the relation table; Filtro only shapes the
// select list. SQLFrom(false) is used because gva12 is already joined here by hand.
QString TSQLLibroBoletas::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro)
{
    return SQLSelect(Filtro) + QStringLiteral(" FROM LIBRO_BOLETAS_ELECTRONICAS Libro ") +
           QStringLiteral("           JOIN RELACION_COMPROBANTES_LIBRO_BOLETAS Comps ON "
                          "(Libro.ID_LIBRO_BOLETAS_ELECTRONICAS = Comps.ID_LIBRO_BOLETAS_ELECTRONICAS) ") +
           QStringLiteral("           JOIN gva12  ON (gva12.t_comp = Comps.t_comp AND ") +
           QStringLiteral("                           gva12.n_comp = Comps.n_comp )   ") +
           TSQLLibroVentas::SQLFrom(false) + QStringLiteral(" WHERE Libro.ID_LIBRO_BOLETAS_ELECTRONICAS = ") +
           TextoIdLibro(IdLibro);
}

// Gives one row per book and receipt, so a receipt held by two books appears twice. The bounds
// travel as quoted text: against a character column '9' sorts after '10', so pass numbers in their
// stored form.
QString TSQLLibroBoletas::SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                const QString& HastaComp)
{
    return QStringLiteral(" SELECT Libro.librofinal, Libro.estado, Libro.fecha_des,         Libro.fecha_has, "
                          "Libro.tipo_libro, Libro.tipo_envio,         Libro.track_id, Comps.correccion, "
                          "gva12.t_doc_dte,         gva12.n_comp  FROM LIBRO_BOLETAS_ELECTRONICAS Libro  JOIN "
                          "RELACION_COMPROBANTES_LIBRO_BOLETAS Comps ON (Libro.ID_LIBRO_BOLETAS_ELECTRONICAS = "
                          "Comps.ID_LIBRO_BOLETAS_ELECTRONICAS)  JOIN gva12 ON (Comps.t_comp = gva12.t_comp AND "
                          "Comps.n_comp = gva12.n_comp)  WHERE gva12.t_doc_dte = ") +
           db::SqlQuoted(TipoComp) + QStringLiteral(" AND        gva12.n_comp >= ") + db::SqlQuoted(DesdeComp) +
           QStringLiteral(" AND        gva12.n_comp <= ") + db::SqlQuoted(HastaComp);
}

QString TSQLLibroBoletas::SQLTiposComp()
{
    return QStringLiteral(" SELECT id_gva113, t_doc_dte, desc_dte  FROM gva113  WHERE T_DOC_DTE in ('39', '41')");
}

QString TSQLLibroBoletas::SQLImpuestos(const TFiltro& Filtro)
{
    // Reuses SQLFiltro so that the tax lines belong to the same receipts as the list.
    return TSQLLibroVentas::SQLImpuestos(Filtro, QString(), QString(), SQLFiltro(Filtro));
}

// --- The data module ------------------------------------------------------------------------------------------------

TdmLibroBoletas::TdmLibroBoletas(db::Connection& Conexion) : TdmLibroVentas(Conexion) {}

// Defaulted here, where DataSet.h is included, so that FTipos deletes a complete type.
TdmLibroBoletas::~TdmLibroBoletas() = default;

QString TdmLibroBoletas::SQLComprobantes(const TFiltro& Filtro) const
{
    // The base hands over a plain TFiltro; a filter of another kind is refused instead of silently
    // losing its amount ranges.
    const auto* ventas = dynamic_cast<const TFiltroVentas*>(&Filtro);
    if (!ventas)
        throw EInvalidOperation(QStringLiteral("El filtro no corresponde al libro de boletas."));
    return TSQLLibroBoletas::SQLComprobantes(*ventas);
}

QString TdmLibroBoletas::SQLListaLibros(TDateTime Desde, TDateTime Hasta) const
{
    // These tables spell the column motivo_rech; the alias keeps the name motivorech for whoever
    // reads the list.
    return SQLConsultaLibros(TablaLibros(), Desde, Hasta)
        .replace(QStringLiteral("motivorech"), QStringLiteral("motivo_rech as motivorech"));
}

bool TdmLibroBoletas::IncluirEnDetalleDe(TDataSet& Documentos) const
{
    const QString tipo = Documentos.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed();
    return tipo == QStringLiteral("39") || tipo == QStringLiteral("41");
}

// The key is the procedure's return value, read back as a one-row result. No row, a null, or a
// value of zero or less raises, so no book or relation row is written with an invalid key.
double TdmLibroBoletas::NuevoId(const QString& TablaClave)
{
    auto rs = Conexion().OpenRecordset(SQLNuevoIdLibro(TablaClave));
    if (rs->Eof() || rs->Fields(0).Value().IsClear() || rs->Fields(0).Value().ToDouble() <= 0)
        throw EDatabaseError(QStringLiteral("No se obtuvo el número de %1.").arg(TablaClave));
    return rs->Fields(0).Value().ToDouble();
}

double TdmLibroBoletas::AgregarLibro()
{
    // The key is taken before the insert because the row is written with it and the caller gets it
    // back to tie the receipts to the book. The book starts as Pendiente, with segment 0.
    const double idLibro = NuevoId(TablaLibros());
    const TFiltro& f = Filtro();
    Conexion().Execute(PrefijoFechas + QStringLiteral(" INSERT INTO ") + TablaLibros() + QStringLiteral(" (") +
                       CampoIdLibro() +
                       QStringLiteral(", ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO, N_SEGMENTO) VALUES (") +
                       TextoIdLibro(idLibro) + u',' + db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente)) + u',' +
                       Fecha(f.FechaDesde()) + u',' + Fecha(f.FechaHasta()) + u',' + db::SqlQuoted(f.TipoLibro()) +
                       u',' + db::SqlQuoted(f.TipoEnvio()) + QStringLiteral(", 0)"));
    return idLibro;
}

// Goes with RelacionConClavePropia answering true: relation rows need a key of their own, asked
// for under the relation table's name.
double TdmLibroBoletas::ObtenerNuevoIdRelacion() { return NuevoId(TablaRelacion()); }

void TdmLibroBoletas::ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro)
{
    const QString sql = SentenciaActualizarEstadoLibro(TablaLibros(), Estado, Motivo, TrackId, IdLibro, true);
    // An empty statement means this state has nothing to write, which is not an error. After a
    // real update, zero rows changed is taken as another user's change and raises.
    if (sql.isEmpty())
        return;
    if (Conexion().Execute(sql) == 0)
        throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

TDataSet* TdmLibroBoletas::ConsultarTiposComp() { return Abrir(FTipos, TSQLLibroBoletas::SQLTiposComp()); }

void TdmLibroBoletas::ConfigurarCampos(TDataSet& Documentos)
{
    // The base goes first so that the settings below win. A dataset without one of these columns
    // is accepted, since each is looked up before use.
    TdmLibroVentas::ConfigurarCampos(Documentos);
    if (TField* electronico = Documentos.FindField(QStringLiteral("DOC_ELECTR")))
        electronico->SetVisible(false);
    if (TField* tickets = Documentos.FindField(QStringLiteral("CANTIDAD_TICKETS")))
        tickets->SetDisplayLabel(QStringLiteral("Cantidad de tickets"));
    if (TField* cliente = Documentos.FindField(QStringLiteral("COD_CLIENT")))
        cliente->SetDisplayLabel(QStringLiteral("Código de cliente"));
}
