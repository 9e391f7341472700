#include "books/udmReporteConsumoFoliosBoletas.h"

#include "books/uEstadosPorConocer.h"

#include "dte/model/uImportesDeclaradosSQL.h"

#include "books/uGeneradorLibros.h"
#include "books/udmLibroVentas.h"
#include "data/uControlesKolvy.h"
#include "data/uTransaccion.h"
#include "dte/sending/uDTEComprobantes.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QString CR = QStringLiteral("\r");
// Relation rows written per statement.
constexpr int RelacionesPorSentencia = 200;

QString FechaLiteral(TDateTime Fecha)
{
    return db::SqlQuoted(FormatDateTime(QStringLiteral("yyyymmdd"), std::floor(Fecha)));
}

// The work table of the days without data is emptied after every run; errors are no matter.
const db::ProceduralBatch BorrarTablaDias{
    QStringLiteral("BorrarTablaDias"),
    QStringLiteral(
        "\r\n IF OBJECT_ID('tempdb..#TABLADIAS') IS NOT NULL \r\n BEGIN\r\n   DROP TABLE #TABLADIAS \r\n END "),
    QStringLiteral("DROP TABLE IF EXISTS pg_temp.\"#tabladias\"")};

}  // namespace

QString NuevaTablaFechasReporte()
{
    QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    guid.replace(u'-', u'_');
    return QStringLiteral("#TEMP_FECHA_REPORTE_") + guid;
}

QString SQLSiguienteSecuencia(const QString& TablaLibros, TDateTime Dia, const QString& CondicionExtra)
{
    return QStringLiteral("SELECT ISNULL(MAX(N_SECUENCIA), 0) + 1 FROM ") + TablaLibros +
           QStringLiteral(" WHERE CAST(FECHA AS DATE) = CAST(") + FechaLiteral(Dia) + QStringLiteral(" AS DATE)") +
           CondicionExtra;
}

QString SQLConsultaReportes(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta, bool ColumnaRut)
{
    return QStringLiteral(" SELECT ID_") + TablaLibros +
           QStringLiteral(" AS ID_LIBRO\r"
                          "       , CASE TIPO_GENERACION\r"
                          "           WHEN 'A' THEN ESTADO\r"
                          "           ELSE ''\r"
                          "         END AS ESTADO\r"
                          "       , CASE TIPO_GENERACION\r"
                          "           WHEN 'A' THEN 'Automática'\r"
                          "           ELSE 'Manual'\r"
                          "         END AS TIPO_GENERACION\r"
                          "       , FECHA AS FECHA_DES\r"
                          "       , FECHA AS FECHA_HAS\r"
                          "       , '' AS TIPO_LIBRO\r"
                          "       , '' AS TIPO_ENVIO\r"
                          "       , 0.1 AS LIBROFINAL\r"
                          "       , 0 AS N_SEGMENTO\r"
                          "       , '' AS MOTIVORECH\r") +
           (ColumnaRut ? QStringLiteral("       , RUT \r") : QString()) +
           QStringLiteral("       , N_SECUENCIA\r"
                          "       , TRACK_ID\r"
                          " FROM ") +
           TablaLibros + QStringLiteral("\r WHERE FECHA >= ") + FechaLiteral(Desde) +
           QStringLiteral(" AND\r       FECHA <= ") + FechaLiteral(Hasta) +
           QStringLiteral(" ORDER BY FECHA, N_SECUENCIA");
}

QString SQLImportesDeclaradosReporte(const QString& Tabla, const QString& Tasa)
{
    // The receipts' other taxes are not theirs to declare here: the report's generator gives them none either.
    const dte::TImportesDeclaradosSQL imp =
        dte::ImportesDeclaradosSQL(dte::ColumnasDocumentoVenta(Tabla, Tasa, QStringLiteral("0")));
    const QString signo = QStringLiteral(" * CASE %1.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END").arg(Tabla);
    return u' ' + imp.Total + signo + QStringLiteral(" AS IMPORTE,\r ") + imp.Neto + signo +
           QStringLiteral(" AS IMPORTE_GR,\r ") + imp.Exento + signo + QStringLiteral(" AS IMPORTE_EX,\r ") + imp.Iva +
           signo + QStringLiteral(" AS IMPORTE_IV,\r");
}

QString RecursoBloqueoReportes(const QString& TablaLibros, const QString& Rut)
{
    return QStringLiteral("ovln-reporte:") + TablaLibros.toUpper() + (Rut.isEmpty() ? QString() : u':' + Rut.trimmed());
}

std::optional<TDateTime> DiaDeArchivoReporte(const QString& Nombre)
{
    static const QRegularExpression forma(
        QStringLiteral("_(?:(\\d{2})-(\\d{2})-(\\d{4})|(\\d{4})(\\d{2})(\\d{2}))_\\d+(?:-\\d+)?\\.xml$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forma.match(Nombre);
    if (!m.hasMatch())
        return std::nullopt;
    const bool dma = !m.captured(1).isEmpty();
    const int dia = (dma ? m.captured(1) : m.captured(6)).toInt();
    const int mes = (dma ? m.captured(2) : m.captured(5)).toInt();
    const int anio = (dma ? m.captured(3) : m.captured(4)).toInt();
    TDateTime d = 0;
    if (!TryEncodeDate(anio, mes, dia, d))
        return std::nullopt;
    return d;
}

QString LineaResultadoReporte(const QString& Archivo, qint32 Secuencia)
{
    return QFileInfo(Archivo).fileName() + QStringLiteral("       Secuencia: ") + QString::number(Secuencia);
}

// --- The day-report machinery ----------------------------------------------------------------------------------------

TdmReporteDiario::~TdmReporteDiario() = default;

TFiltroReporteBoletas& TdmReporteDiario::FiltroReporte() const
{
    if (!FFiltroReporte)
        throw EInvalidOperation(QStringLiteral("No se indicó el filtro del reporte."));
    return *FFiltroReporte;
}

void TdmReporteDiario::ConsultarComprobantes(TFiltro& Filtro)
{
    auto* filtro = dynamic_cast<TFiltroReporteBoletas*>(&Filtro);
    if (!filtro)
        throw EInvalidOperation(QStringLiteral("El reporte de consumo de folios necesita su filtro de reporte."));
    FFiltroReporte = filtro;
    PrepararFiltro(*filtro);
    // The statement is built first: a refused value stops the query before anything runs.
    FTablaFechas = NuevaTablaFechasReporte();
    (void)SQLComprobantes(*filtro);
    if (!filtro->EsConsulta)
        Conexion().Execute(SQLTablaDias());
    TdmLibro::ConsultarComprobantes(Filtro);
}

QString TdmReporteDiario::SQLComprobantes(const TFiltro& Filtro) const
{
    (void)Filtro;
    QString consulta = SQLSelect() + SQLFrom() + CR + QStringLiteral(" WHERE ") + SQLFiltro();
    if (!FiltroReporte().EsConsulta)
        consulta += CR + QStringLiteral(" UNION ALL ") + SQLDiasSinDatos();
    return SQLTablaFechas() + CR + QStringLiteral("SELECT ") +
           (FilasUnicas() ? QString() : QStringLiteral("DISTINCT ")) + QStringLiteral("* FROM (") + consulta +
           QStringLiteral(") AS TEMP ORDER BY FECHA_EMIS, T_DOC_DTE, ") + ColumnaOrden() + u' ';
}

QString TdmReporteDiario::SQLCantidadComprobantes(const TFiltro& Filtro) const
{
    (void)Filtro;
    return QStringLiteral("SELECT 0 AS cantidad");
}

std::unique_ptr<TGeneradorLibros> TdmReporteDiario::CrearGenerador(const TFiltro& Filtro)
{
    (void)Filtro;
    auto g = std::make_unique<TGeneradorReporteConsumoFolios>();
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    return g;
}

TDataSet* TdmReporteDiario::ConsultarResumenPeriodo(const TFiltro& Filtro)
{
    (void)Filtro;
    return nullptr;
}

TDataSet* TdmReporteDiario::ConsultarResumenPeriodoLibro(double IdLibroFinal)
{
    (void)IdLibroFinal;
    return nullptr;
}

QString TdmReporteDiario::SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const
{
    (void)Filtro;
    return SQLSelect() + CR + SQLFromReporte(IdLibro);
}

TDataSet* TdmReporteDiario::ConsultarComprobantes(double IdLibro)
{
    return Abrir(FComprobantesReporte, SQLSelect() + CR + SQLFromReporte(IdLibro));
}

void TdmReporteDiario::GenerarLibro(TFiltro& Filtro)
{
    if (auto* reporte = dynamic_cast<TFiltroReporteBoletas*>(&Filtro)) {
        GenerarReportes(*reporte);
        return;
    }
    TdmLibro::GenerarLibro(Filtro);
}

double TdmReporteDiario::AgregarReporte(TDateTime Dia, qint32& Secuencia)
{
    // The key first: its counter row stays locked until the run ends, so another run's sequence of the day is
    // read only after this one is committed or undone.
    auto id =
        Conexion().OpenRecordset(QStringLiteral("EXEC p_ProviderId_Serializable ") + db::SqlQuoted(TablaLibros()));
    if (id->Eof() || id->Fields(0).Value().IsClear())
        throw EDatabaseError(QStringLiteral("No se obtuvo el número del reporte."));
    const double idReporte = id->Fields(0).Value().ToDouble();
    auto sec = Conexion().OpenRecordset(SQLSiguienteSecuencia(TablaLibros(), Dia, CondicionSecuencia()));
    Secuencia = sec->Eof() ? 1 : sec->Fields(0).Value().ToInt();
    Conexion().Execute(QStringLiteral(" INSERT INTO ") + TablaLibros() + QStringLiteral(" (") + CampoIdLibro() +
                       QStringLiteral(", ESTADO, FECHA, N_SECUENCIA, TIPO_GENERACION") + ColumnasReporte() +
                       QStringLiteral(") VALUES (") + TextoIdLibro(idReporte) + QStringLiteral(", 'P', ") +
                       FechaLiteral(Dia) + QStringLiteral(", ") + QString::number(Secuencia) + QStringLiteral(", ") +
                       db::SqlQuoted(EsTareaAutomatica() ? QStringLiteral("A") : QStringLiteral("M")) +
                       ValoresReporte() + u')');
    return idReporte;
}

QString TdmReporteDiario::TerminarReporte(TGeneradorReporteConsumoFolios& Generador, double IdReporte, qint32 Secuencia)
{
    const QString id = TextoIdLibro(IdReporte);
    const QString archivo = Generador.ObtenerArchivoXML(id);
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el reporte generado %1: %2").arg(archivo, MotivoFallaArchivo(f, errno)));
    db::Parameter xml;
    // The bytes as they were signed (ISO-8859-1).
    xml.Value = QString::fromLatin1(f.readAll());
    Conexion().Execute(QStringLiteral(" UPDATE ") + TablaLibros() + QStringLiteral(" SET XML_REPORTE = ? WHERE ") +
                           CampoIdLibro() + QStringLiteral(" = ") + id,
                       {xml});
    Generador.LiberarDetalles();
    ListaResultados() << LineaResultadoReporte(archivo, Secuencia);
    return archivo;
}

void TdmReporteDiario::GuardarRelaciones(const QStringList& Filas)
{
    if (Filas.isEmpty())
        return;
    Conexion().Execute(QStringLiteral(" INSERT INTO ") + TablaRelacion() + QStringLiteral(" (T_COMP, N_COMP, ") +
                       CampoIdLibro() + ColumnasRelacion() + QStringLiteral(") VALUES ") + Filas.join(u','));
}

void TdmReporteDiario::VaciarTablaDias()
{
    try {
        Conexion().Execute(BorrarTablaDias);
    } catch (const Exception&) {
        // The work table lives only as long as the connection anyway.
    }
}

int TdmReporteDiario::GenerarReportes(TFiltroReporteBoletas& Filtro)
{
    if (!Filtro.EsReporteCentralizado)
        ListaResultados().clear();
    FPorConocer.clear();
    const bool consulta = Filtro.EsConsulta;
    int reportes = 0;
    try {
        TTransaccion transaccion(Conexion(), QStringLiteral("Generación de los reportes de consumo de folios"));
        // The days to report are chosen under the lock of the module's reports (of the taxpayer, for the head
        // office), taken before anything is read: a run of the same company started at once waits here until this
        // one is committed or undone, and then finds the days this one reported. A query made before the lock (the
        // window's) is never trusted: it is made again.
        BloquearRecurso(RecursoBloqueoReportes(TablaLibros(), Filtro.EsReporteCentralizado ? Filtro.Rut : QString()),
                        Filtro.EsReporteCentralizado
                            ? NombreLibro() + QStringLiteral(" del RUT ") + Filtro.Rut.trimmed()
                            : NombreLibro());
        // The files an interrupted run of the company left whose rows were never stored go before this run writes:
        // a day's sequence never has two files.
        RetirarArchivosPendientes(Filtro);
        const QString pendientes = TipoArchivoPendiente(Filtro);
        Filtro.EsConsulta = false;
        ConsultarComprobantes(Filtro);
        Filtro.EsConsulta = consulta;
        PrepararFiltro(Filtro);
        // A day with a document whose state the report reads and the authority has not given yet waits: its report
        // would leave the document out. The other days are reported.
        std::map<TDateTime, std::vector<TDocumentoPorConocer>> enEspera;
        if (const QString sql = SQLComprobantesPorConocer(Filtro); !sql.isEmpty())
            for (TDocumentoPorConocer& d : DocumentosPorConocer(Conexion(), sql)) {
                FPorConocer.push_back(d);
                enEspera[d.Fecha].push_back(std::move(d));
            }
        TDataSet& documentos = *Comprobantes();
        auto creado = CrearGenerador(Filtro);
        auto* generador = dynamic_cast<TGeneradorReporteConsumoFolios*>(creado.get());
        if (!generador)
            throw EInvalidOperation(QStringLiteral("El generador no es el de un reporte de consumo de folios."));
        generador->Filtro = &Filtro;
        generador->SetCompAGenerar(&documentos);
        // Each file stays only with its row: a run that fails removes them, one killed leaves them to the next.
        generador->TipoPendiente = pendientes;

        bool abierto = false;
        double idReporte = 0;
        qint32 secuencia = 0;
        TDateTime diaAbierto = 0;
        QStringList relaciones;
        const auto abrir = [&](TDateTime Dia) {
            Filtro.SetFechaDesde(Dia);
            idReporte = AgregarReporte(Dia, secuencia);
            Filtro.Secuencia = secuencia;
            generador->GenerarCaratula();
            abierto = true;
            diaAbierto = Dia;
            ++reportes;
        };
        const auto cerrar = [&] {
            if (!abierto)
                return;
            GuardarRelaciones(relaciones);
            relaciones.clear();
            TerminarReporte(*generador, idReporte, secuencia);
            abierto = false;
        };
        for (documentos.First(); !documentos.Eof(); documentos.Next()) {
            const TDateTime dia = std::floor(documentos.FieldByName(QStringLiteral("FECHA_EMIS"))->AsDateTime());
            if (enEspera.count(dia))
                continue;
            if (documentos.FieldByName(QStringLiteral("GENERAR_SIN_DATOS"))->AsBoolean()) {
                cerrar();
                abrir(dia);
                cerrar();
                continue;
            }
            if (!abierto || dia != diaAbierto) {
                cerrar();
                abrir(dia);
            }
            generador->AcumularSegmento();
            generador->GenerarDetalle();
            relaciones << u'(' + db::SqlQuoted(documentos.FieldByName(QStringLiteral("T_COMP"))->AsString()) + u',' +
                              db::SqlQuoted(documentos.FieldByName(QStringLiteral("N_COMP"))->AsString()) + u',' +
                              TextoIdLibro(idReporte) + ValoresRelacion(documentos) + u')';
            if (relaciones.size() == RelacionesPorSentencia) {
                GuardarRelaciones(relaciones);
                relaciones.clear();
            }
        }
        cerrar();
        for (const auto& [dia, docs] : enEspera)
            ListaResultados() << LineaReportePorConocer(dia, docs);
        transaccion.Confirmar();
        generador->ConservarArchivos();
    } catch (...) {
        Filtro.EsConsulta = consulta;
        VaciarTablaDias();
        throw;
    }
    VaciarTablaDias();
    return reportes;
}

QString TdmReporteDiario::TipoArchivoPendiente(const TFiltroReporteBoletas& Filtro) const
{
    return TablaLibros().toUpper() + u':' +
           RutEnNombreArchivo(Filtro.EsReporteCentralizado ? Filtro.Rut : DatosEmisor.CUIT);
}

int TdmReporteDiario::RetirarArchivosPendientes(const TFiltroReporteBoletas& Filtro)
{
    return RetirarPendientesEnLote(Filtro.PathToSave, TipoArchivoPendiente(Filtro),
                                   [this](const QStringList& Rutas) { return ReportesGuardados(Rutas); });
}

QSet<QString> TdmReporteDiario::ReportesGuardados(const QStringList& Rutas)
{
    // The files' texts (a row holds its file's bytes as Latin-1 text), and the days their names carry.
    QHash<QString, QStringList> porTexto;
    std::optional<TDateTime> desde, hasta;
    bool todos = false;
    for (const QString& r : Rutas) {
        QFile f(r);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        porTexto[QString::fromLatin1(f.readAll())] << r;
        const std::optional<TDateTime> dia = DiaDeArchivoReporte(QFileInfo(r).fileName());
        if (!dia) {
            todos = true;
            continue;
        }
        desde = desde ? std::min(*desde, *dia) : *dia;
        hasta = hasta ? std::max(*hasta, *dia) : *dia;
    }
    QSet<QString> guardados;
    if (porTexto.isEmpty())
        return guardados;
    // One query for every file, over the rows of their days only (the days' index): never one per file over the
    // whole table's text.
    QString sql =
        QStringLiteral(" SELECT XML_REPORTE FROM ") + TablaLibros() + QStringLiteral(" WHERE XML_REPORTE IS NOT NULL");
    if (!todos && desde && hasta)
        sql += QStringLiteral(" AND FECHA >= ") + FechaLiteral(*desde) + QStringLiteral(" AND FECHA < ") +
               FechaLiteral(*hasta + 1);
    auto rs = Conexion().OpenRecordset(sql, db::CursorType::ForwardOnly);
    for (; !rs->Eof(); rs->MoveNext()) {
        const auto it = porTexto.constFind(rs->Fields(0).Value().ToString());
        if (it != porTexto.constEnd())
            for (const QString& r : *it)
                guardados.insert(r);
    }
    return guardados;
}

QString TdmReporteDiario::SQLListaLibros(TDateTime Desde, TDateTime Hasta) const
{
    return SQLConsultaReportes(TablaLibros(), Desde, Hasta, ListaConRut());
}

QString TdmReporteDiario::ConsultarXMLLibro(double IdLibro)
{
    auto rs = Conexion().OpenRecordset(QStringLiteral(" SELECT XML_REPORTE, FECHA, N_SECUENCIA FROM ") + TablaLibros() +
                                       QStringLiteral(" WHERE ") + CampoIdLibro() + QStringLiteral(" = ") +
                                       TextoIdLibro(IdLibro));
    if (rs->Eof() || rs->Fields(0).Value().IsClear())
        return QString();
    const QString tipo = FFiltroReporte && !FFiltroReporte->TipoLibro().isEmpty()
                             ? FFiltroReporte->TipoLibro()
                             : QStringLiteral("Reporte_Consumo_Folios");
    const QString archivo = ArchivoTemporalUsuario(
        tipo + u'_' + FormatDateTime(QStringLiteral("yyyymmdd"), rs->Fields(1).Value().ToDateTime()) + u'_' +
        QString::number(rs->Fields(2).Value().ToInt()) + QStringLiteral(".xml"));
    GrabarArchivoLibro(archivo, rs->Fields(0).Value().ToString().toLatin1());
    return archivo;
}

// --- The company's report ----------------------------------------------------------------------------------------------

// The document type is a text column: it is compared with texts, never converted to a number row by row.
QString TdmReporteConsumoFoliosBoletas::SQLSelect() const
{
    return QStringLiteral(" SELECT CAST(0 AS BIT) AS GENERAR_SIN_DATOS,\r"
                          " GVA12.T_COMP AS T_COMP,\r"
                          " GVA12.N_COMP AS N_COMP,\r"
                          " GVA12.T_DOC_DTE AS T_DOC_DTE,\r"
                          " GVA12.FECHA_EMIS AS FECHA_EMIS,\r"
                          " CASE GVA12.COD_CLIENT\r"
                          "   WHEN '000000' THEN GVA38.RAZON_SOCI\r"
                          "   ELSE GVA14.RAZON_SOCI\r"
                          " END AS RAZON_SOCI,\r"
                          " CASE GVA12.COD_CLIENT\r"
                          "   WHEN '000000' THEN GVA38.N_CUIT\r"
                          "   ELSE GVA14.CUIT\r"
                          " END AS CUIT,\r"
                          " GVA12.DOC_ELECTR AS DOC_ELECTR,\r"
                          " CASE GVA12.ESTADO\r"
                          "   WHEN 'ANU' THEN CAST(1 AS BIT)\r"
                          "   ELSE CAST(0 AS BIT)\r"
                          " END AS ANULADO,\r") +
           (EsConsulta()
                ? SQLImportesDeclaradosReporte(QStringLiteral("GVA12"), QStringLiteral("GVA42.PORCENTAJE"))
                : QStringLiteral(
                      " CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END * GVA12.IMPORTE * CASE GVA12.MON_CTE\r"
                      "            WHEN 0 THEN GVA12.COTIZ\r"
                      "            ELSE 1\r"
                      "          END AS IMPORTE,\r"
                      " CASE GVA12.T_DOC_DTE\r"
                      "      WHEN '39' THEN IMP39.NETO_GRAV\r"
                      "      ELSE GVA12.IMPORTE_GR\r"
                      "    END * CASE GVA12.MON_CTE\r"
                      "            WHEN 0 THEN GVA12.COTIZ\r"
                      "            ELSE 1\r"
                      "          END * CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_GR,\r"
                      " CASE GVA12.MON_CTE\r"
                      "   WHEN 0 THEN GVA12.IMPORTE_EX * GVA12.COTIZ\r"
                      "   ELSE GVA12.IMPORTE_EX\r"
                      " END * CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_EX,\r"
                      " CASE GVA12.T_DOC_DTE\r"
                      "      WHEN '39' THEN IMP39.IMPORTE\r"
                      "      ELSE GVA12.IMPORTE_IV\r"
                      "    END * CASE GVA12.MON_CTE\r"
                      "            WHEN 0 THEN GVA12.COTIZ\r"
                      "            ELSE 1\r"
                      "          END * CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_IV,\r")) +
           QStringLiteral(" '' AS ESTADOLIBRO,\r"
                          " GVA12DE.IND_SERVIC AS IND_SERVIC,\r"
                          " GVA12DE.T_PAGO AS T_PAGO,\r"
                          " GVA12.SERV_DESDE AS SERV_DESDE,\r"
                          " GVA12.SERV_HASTA AS SERV_HASTA,\r"
                          " GVA12.SUCURS_SII AS SUCURS_SII,\r"
                          " GVA12.DTE_ANU AS DTE_ANU,\r"
                          " GVA12.FOLIO_ANU AS FOLIO_ANU,\r"
                          " GVA12.EXENTA AS EXENTA,\r"
                          " GVA12.TCOMP_IN_V AS TCOMP_IN_V,\r"
                          " GVA12.REBAJA_DEB AS REBAJA_DEB,\r"
                          " GVA42.PORCENTAJE AS TASAIMP,\r"
                          " GVA12.T_DTO_COMP AS T_DTO_COMP,\r"
                          " ISNULL(NETO53.IMPORTE_NETO, 0) AS IMPORTE_NETO,\r"
                          " ISNULL(SEC.N_SECUENCIA, 0) + 1 AS SECUENCIA\r");
}

QString TdmReporteConsumoFoliosBoletas::SQLAgregados(const QString& Restriccion) const
{
    return QStringLiteral(
               "        LEFT JOIN (SELECT T_COMP, N_COMP, SUM(NETO_GRAV) AS NETO_GRAV, SUM(IMPORTE) AS IMPORTE\r"
               "                   FROM GVA42 AS I\r"
               "                   WHERE COD_ALICUO < 11 AND COD_IMPUES = ''") +
           Restriccion.arg(QStringLiteral("I")) +
           QStringLiteral(
               "\r"
               "                   GROUP BY T_COMP, N_COMP) AS IMP39\r"
               "               ON ( GVA12.T_COMP = IMP39.T_COMP AND GVA12.N_COMP = IMP39.N_COMP )\r"
               "        LEFT JOIN (SELECT T_COMP, N_COMP, ROUND(SUM(CANTIDAD * PRECIO_NET), 0) AS IMPORTE_NETO\r"
               "                   FROM GVA53 AS L\r"
               "                   WHERE PORC_IVA > 0") +
           Restriccion.arg(QStringLiteral("L")) +
           QStringLiteral("\r"
                          "                   GROUP BY T_COMP, N_COMP) AS NETO53\r"
                          "               ON ( GVA12.T_COMP = NETO53.T_COMP AND GVA12.N_COMP = NETO53.N_COMP )\r"
                          "        LEFT JOIN (SELECT CAST(FECHA AS DATE) AS DIA, MAX(N_SECUENCIA) AS N_SECUENCIA\r"
                          "                   FROM ") +
           TablaLibros() +
           QStringLiteral("\r"
                          "                   GROUP BY CAST(FECHA AS DATE)) AS SEC\r"
                          "               ON SEC.DIA = CAST(GVA12.FECHA_EMIS AS DATE)\r");
}

QString TdmReporteConsumoFoliosBoletas::SQLFrom() const
{
    // Every per-document figure is one grouped table joined once, each over the documents of the run's days only.
    const QString delDia = QStringLiteral(" AND EXISTS (SELECT 1 FROM GVA12 AS G JOIN ") + TablaFechas() +
                           QStringLiteral(" AS T ON G.FECHA_EMIS = T.FECHA_EMIS WHERE G.T_COMP = %1.T_COMP AND "
                                          "G.N_COMP = %1.N_COMP)");
    return QStringLiteral(" FROM GVA12\r"
                          "        JOIN ") +
           TablaFechas() +
           QStringLiteral(" AS TEMP ON GVA12.FECHA_EMIS = TEMP.FECHA_EMIS\r"
                          "        LEFT JOIN GVA12DE\r"
                          "               ON ( GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP )\r"
                          "        LEFT JOIN GVA14\r"
                          "               ON ( GVA12.COD_CLIENT = GVA14.COD_CLIENT )\r"
                          "        LEFT JOIN GVA38\r"
                          "               ON ( GVA12.T_COMP = GVA38.T_COMP AND GVA12.N_COMP = GVA38.N_COMP )\r"
                          "        LEFT JOIN (SELECT DISTINCT T_COMP, N_COMP, PORCENTAJE\r"
                          "                   FROM GVA42 AS I\r"
                          "                   WHERE COD_ALICUO = 1") +
           delDia.arg(QStringLiteral("I")) +
           QStringLiteral(") AS GVA42\r"
                          "               ON ( GVA12.T_COMP = GVA42.T_COMP AND GVA12.N_COMP = GVA42.N_COMP )\r") +
           SQLAgregados(delDia) +
           QStringLiteral("        JOIN GVA16\r"
                          "               ON 5 = 5");
}

QString TdmReporteConsumoFoliosBoletas::SQLFiltroFechas() const
{
    // The issue day from the first receipt day up to yesterday, written on the column itself (the day of the
    // issue between those two days): the server compares it as it stands, without a date computed for each row.
    return QStringLiteral("GVA12.FECHA_EMIS >= CAST(GVA16.FECHA_INC_BOLETA AS DATE) AND GVA12.FECHA_EMIS < "
                          "CAST(GETDATE() AS DATE)");
}

namespace {

// A credit note's cancellation rows or references name a receipt.
const QString AnulaBoleta = QStringLiteral(
    "( EXISTS (SELECT 1 FROM GVA07 WHERE GVA07.T_COMP_CAN = GVA12.T_COMP AND GVA07.N_COMP_CAN = GVA12.N_COMP AND "
    "SUBSTRING(GVA07.N_COMP, 3, 2) IN ('39', '41')) OR EXISTS (SELECT 1 FROM GVA69 WHERE GVA69.T_COMP = GVA12.T_COMP "
    "AND GVA69.N_COMP = GVA12.N_COMP AND SUBSTRING(GVA69.NCOMP_CANC, 3, 2) IN ('39', '41')) )");

}  // namespace

QString TdmReporteConsumoFoliosBoletas::SQLFiltroTipos() const
{
    // A credit note counts when any of its cancellation rows or references names a receipt.
    return CR +
           QStringLiteral("       AND ( (GVA12.T_DOC_DTE IN ('39', '41')) OR ( (GVA12.T_DOC_DTE = '61') AND "
                          "(GVA12DE.ESTADO_DE IN ('A', 'O')) AND ") +
           AnulaBoleta + QStringLiteral(" ) )");
}

QString TdmReporteConsumoFoliosBoletas::SQLLeeEstado() const
{
    // Receipts count whatever their state (one of an off-line book is never sent); a credit note that cancels
    // receipts counts once accepted.
    return QStringLiteral("GVA12.T_DOC_DTE = '61' AND ") + AnulaBoleta;
}

QString TdmReporteConsumoFoliosBoletas::SQLSeEnvia() const
{
    return QStringLiteral("ISNULL(GVA12.ESTADO, '') <> 'ANU'");
}

QString TdmReporteConsumoFoliosBoletas::SQLComprobantesPorConocer(const TFiltro& Filtro) const
{
    (void)Filtro;
    // Besides the documents whose state it reads, the report waits for a receipt the send run sends and never sent:
    // it would declare a folio the authority never received. Each with what tells why it was held back: its customer
    // (as the send road checks it) and its folio authorisation.
    return QStringLiteral("SELECT GVA12.T_COMP, GVA12.N_COMP, GVA12.T_DOC_DTE, GVA12.FECHA_EMIS, GVA12DE.ESTADO_DE,\r"
                          "       CASE GVA12.COD_CLIENT WHEN '000000' THEN (SELECT MAX(GVA38.N_CUIT) FROM GVA38 WHERE "
                          "GVA38.T_COMP = GVA12.T_COMP AND GVA38.N_COMP = GVA12.N_COMP) ELSE (SELECT MAX(GVA14.CUIT) "
                          "FROM GVA14 WHERE GVA14.COD_CLIENT = GVA12.COD_CLIENT) END AS CUIT,\r"
                          "       CASE GVA12.COD_CLIENT WHEN '000000' THEN (SELECT MAX(GVA38.RAZON_SOCI) FROM GVA38 "
                          "WHERE GVA38.T_COMP = GVA12.T_COMP AND GVA38.N_COMP = GVA12.N_COMP) ELSE (SELECT "
                          "MAX(GVA14.RAZON_SOCI) FROM GVA14 WHERE GVA14.COD_CLIENT = GVA12.COD_CLIENT) END AS "
                          "RAZON_SOCI,\r"
                          "       ") +
           SQLCafPorConocer(QStringLiteral("GVA12.T_DOC_DTE"), QStringLiteral("GVA12DE.ID_GVA116"),
                            QStringLiteral("(SELECT MAX(GVA43.FECHA_VTO) FROM GVA43 WHERE GVA43.TALONARIO = "
                                           "GVA12.TALONARIO)")) +
           QStringLiteral(" AS CAF, CASE WHEN GVA12DE.T_COMP IS NULL THEN 1 ELSE 0 END AS SIN_REGISTRO\r") +
           SQLDesdeSinReporte() + SQLFiltroFechas() + CR + QStringLiteral("       AND (") +
           SQLDocumentoPorConocer(SQLLeeEstado(), QStringLiteral("GVA12DE.ESTADO_DE"), SQLSeEnvia()) +
           QStringLiteral(" OR ") +
           SQLBoletaSinEnviar(QStringLiteral("GVA12"), QStringLiteral("GVA12DE.ESTADO_DE"),
                              QStringLiteral("GVA16.ETAPA_BOLETA")) +
           u')' + SQLFiltroVendedor() + CR + QStringLiteral("ORDER BY GVA12.FECHA_EMIS, GVA12.T_DOC_DTE, GVA12.N_COMP");
}

// The company's documents that no report holds yet, with their electronic rows and the sales parameters, up to the
// first condition of their WHERE.
QString TdmReporteConsumoFoliosBoletas::SQLDesdeSinReporte() const
{
    return QStringLiteral("FROM GVA12\r"
                          "LEFT JOIN ") +
           TablaRelacion() +
           QStringLiteral(" AS D ON GVA12.T_COMP = D.T_COMP AND GVA12.N_COMP = D.N_COMP\r"
                          "LEFT JOIN GVA12DE ON GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP\r"
                          "CROSS JOIN GVA16\r"
                          "WHERE D.T_COMP IS NULL\r"
                          "      AND ");
}

QString TdmReporteConsumoFoliosBoletas::SQLFiltroVendedor() const
{
    return CR + QStringLiteral("       AND ") + TSQLLibroVentas::SQLCondicionVendedor(QStringLiteral("GVA12"));
}

QString TdmReporteConsumoFoliosBoletas::SQLFiltro() const
{
    return SQLFiltroFechas() + SQLFiltroTipos() + SQLFiltroVendedor();
}

QString TdmReporteConsumoFoliosBoletas::SQLTablaFechas() const
{
    return QStringLiteral("SELECT DISTINCT GVA12.FECHA_EMIS\r"
                          "INTO ") +
           TablaFechas() + QStringLiteral("\r") + SQLDesdeSinReporte() + SQLFiltroFechas() + SQLFiltroTipos() +
           SQLFiltroVendedor();
}

db::ProceduralBatch TdmReporteConsumoFoliosBoletas::SQLTablaDias() const
{
    // The work table belongs to the connection (#): two terminals never share it. A temporary table cannot use
    // the company database's user types, so the sequence is a plain integer.
    static const db::ProceduralBatch lote{
        QStringLiteral("TablaDiasReporteConsumoFolios"),
        QStringLiteral(
            " IF OBJECT_ID('tempdb..#TABLADIAS') IS NOT NULL\r"
            " BEGIN\r"
            "     DROP TABLE #TABLADIAS\r"
            " END\r"
            " CREATE TABLE #TABLADIAS ( DIA DATETIME, SECUENCIA INT )\r"
            " DECLARE @DATE DATETIME\r"
            " DECLARE @TODAY DATETIME\r"
            " SET @DATE = (SELECT FECHA_INC_BOLETA FROM GVA16)\r"
            " SET @TODAY = CAST(GETDATE() AS DATE)\r"
            " WHILE ( @DATE < @TODAY )\r"
            "   BEGIN\r"
            "       IF ( NOT ( EXISTS(SELECT 1\r"
            "                         FROM REPORTES_CONSUMO_FOLIOS\r"
            "                         WHERE Cast(FECHA AS DATE) = Cast(@DATE AS DATE)) )\r"
            "            AND NOT ( EXISTS (SELECT 1\r"
            "                              FROM GVA12 AS G\r"
            "                                     LEFT JOIN GVA12DE AS GDE\r"
            "                                             ON ( G.T_COMP = GDE.T_COMP AND G.N_COMP = GDE.N_COMP )\r"
            "                                     LEFT JOIN RELACION_DTES_CONSUMO_FOLIOS AS R\r"
            "                                            ON G.T_COMP = R.T_COMP AND G.N_COMP = R.N_COMP\r"
            "                                     LEFT JOIN GVA07\r"
            "                                            ON GVA07.T_COMP_CAN = G.T_COMP AND GVA07.N_COMP_CAN = "
            "G.N_COMP\r"
            "                                     LEFT JOIN GVA69\r"
            "                                            ON G.T_COMP = GVA69.T_COMP AND G.N_COMP = GVA69.N_COMP\r"
            "                              WHERE G.FECHA_EMIS = @DATE\r"
            "                                     AND ( ( G.T_DOC_DTE IN ('39', '41') )\r"
            "                                           OR\r"
            "                                           ( ( G.T_DOC_DTE = '61' ) AND ( GDE.ESTADO_DE IN ( 'A', 'O' ) "
            ")\r"
            "                                              AND ( (SUBSTRING(GVA07.N_COMP, 3, 2) IN ('39' , '41' )\r"
            "                                                     OR (SUBSTRING(GVA69.NCOMP_CANC, 3, 2) IN ('39' , "
            "'41' )) ) )\r"
            "                                           )\r"
            "                                     )\r"
            "                                     AND R.N_COMP IS NULL) ) )\r"
            "         BEGIN\r"
            "             INSERT INTO #TABLADIAS\r"
            "             VALUES      (@DATE, (SELECT ISNULL(MAX(N_SECUENCIA), 0) + 1 FROM REPORTES_CONSUMO_FOLIOS "
            "WHERE CAST(FECHA AS DATE) = @DATE) )\r"
            "         END\r"
            "       SET @DATE = DATEADD(DAY, 1, @DATE)\r"
            "   END"),
        QStringLiteral(
            "DO $$\n"
            "DECLARE\n"
            "    v_desde timestamp(3);\n"
            "    v_hoy timestamp(3);\n"
            "BEGIN\n"
            "    DROP TABLE IF EXISTS pg_temp.\"#tabladias\";\n"
            "    CREATE TEMP TABLE \"#tabladias\" (dia timestamp(3), secuencia integer);\n"
            "    v_desde := (SELECT fecha_inc_boleta FROM gva16 LIMIT 1);\n"
            "    v_hoy := CAST(getdate() AS date);\n"
            "    INSERT INTO \"#tabladias\" (dia, secuencia)\n"
            "    SELECT d.dia, 1\n"
            "    FROM generate_series(v_desde, v_hoy - interval '1 day', interval '1 day') AS d(dia)\n"
            "    WHERE NOT EXISTS (SELECT 1 FROM reportes_consumo_folios AS r\n"
            "                      WHERE CAST(r.fecha AS date) = CAST(d.dia AS date))\n"
            "      AND NOT EXISTS (SELECT 1\n"
            "                      FROM gva12 AS g\n"
            "                      LEFT JOIN gva12de AS gde ON g.t_comp = gde.t_comp AND g.n_comp = gde.n_comp\n"
            "                      LEFT JOIN relacion_dtes_consumo_folios AS r\n"
            "                             ON g.t_comp = r.t_comp AND g.n_comp = r.n_comp\n"
            "                      LEFT JOIN gva07 ON gva07.t_comp_can = g.t_comp AND gva07.n_comp_can = g.n_comp\n"
            "                      LEFT JOIN gva69 ON g.t_comp = gva69.t_comp AND g.n_comp = gva69.n_comp\n"
            "                      WHERE g.fecha_emis = d.dia\n"
            "                        AND (trim(g.t_doc_dte) IN ('39', '41')\n"
            "                             OR (trim(g.t_doc_dte) = '61' AND gde.estado_de IN ('A', 'O')\n"
            "                                 AND (substring(gva07.n_comp, 3, 2) IN ('39', '41')\n"
            "                                      OR substring(gva69.ncomp_canc, 3, 2) IN ('39', '41'))))\n"
            "                        AND r.n_comp IS NULL);\n"
            "END $$")};
    return lote;
}

QString TdmReporteConsumoFoliosBoletas::SQLDiasSinDatos() const
{
    return QStringLiteral(" SELECT CAST(1 AS BIT), '', '', '', DIA, '', '', CAST(0 AS BIT), CAST(0 AS BIT), 0, 0, 0, "
                          "0, '', 0, 0, GETDATE(), GETDATE(), 0, '', '', CAST(0 AS BIT), '', CAST(0 AS BIT), 0, '',  "
                          "0, SECUENCIA\r"
                          " FROM #TABLADIAS");
}

QString TdmReporteConsumoFoliosBoletas::SQLFromReporte(double IdLibro) const
{
    return QStringLiteral(" FROM GVA12\r"
                          "        LEFT JOIN GVA12DE\r"
                          "               ON ( GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP )\r"
                          "        LEFT JOIN GVA14\r"
                          "               ON ( GVA12.COD_CLIENT = GVA14.COD_CLIENT )\r"
                          "        LEFT JOIN GVA38\r"
                          "               ON ( GVA12.T_COMP = GVA38.T_COMP AND GVA12.N_COMP = GVA38.N_COMP )\r"
                          "        INNER JOIN ") +
           TablaRelacion() + QStringLiteral("\r               ON ") + TablaRelacion() +
           QStringLiteral(".T_COMP = GVA12.T_COMP AND ") + TablaRelacion() +
           QStringLiteral(".N_COMP = GVA12.N_COMP\r"
                          "        LEFT JOIN (SELECT *\r"
                          "                   FROM GVA42\r"
                          "                   WHERE COD_ALICUO = 1) AS GVA42\r"
                          "               ON ( GVA12.T_COMP = GVA42.T_COMP AND GVA12.N_COMP = GVA42.N_COMP )\r"
                          "        LEFT JOIN GVA07\r"
                          "               ON GVA12.T_COMP = GVA07.T_COMP_CAN AND GVA12.N_COMP = GVA07.N_COMP_CAN\r") +
           SQLAgregados(QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + TablaRelacion() +
                        QStringLiteral(" AS R WHERE R.T_COMP = %1.T_COMP AND R.N_COMP = %1.N_COMP AND R.") +
                        CampoIdLibro() + QStringLiteral(" = ") + TextoIdLibro(IdLibro) + QStringLiteral(")")) +
           QStringLiteral("        JOIN GVA16\r"
                          "               ON 5 = 5\r"
                          " WHERE ") +
           CampoIdLibro() + QStringLiteral(" = ") + TextoIdLibro(IdLibro);
}
