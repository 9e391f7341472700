#pragma once
// The receipt folio-consumption reports: one signed report per day, from the first electronic-receipt day up to
// yesterday by the server's clock, of the receipts (39, 41) and the receipt-cancelling credit notes (61) that no
// report holds yet. A day with one unreported document is reported again whole (sequence + 1); a day with no
// documents and no report gets a report without data.
//
// TdmReporteDiario is the machinery the company report and the head office's share: the day query (a temporary
// table of the days with unreported documents, filled in the same batch as the query that reads it, plus the days
// without data from the per-connection work table #TABLADIAS), the generation of one report row, its relation rows
// and its file per day inside one transaction, the stored reports and their XML. The concrete modules give the
// statements.

#include "books/uEstadosPorConocer.h"
#include "books/udmLibro.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TGeneradorReporteConsumoFolios;

// The per-connection work table of the days without data: the T-SQL name (the PostgreSQL one is its quoted lower
// case, as the statement rewriter writes it).
inline const QString TablaDiasSinDatos = QStringLiteral("#TABLADIAS");

// A new name for the temporary day table of one query: "#TEMP_FECHA_REPORTE_" and a new GUID in upper case
// without braces, each "-" turned into "_".
QString NuevaTablaFechasReporte();

// The next free sequence of a report of the day (inside the generation's transaction): CondicionExtra is an extra
// "AND ..." on the book table (the head office's RUT) or empty.
QString SQLSiguienteSecuencia(const QString& TablaLibros, TDateTime Dia, const QString& CondicionExtra);

// The book list of the reports of the day range (dates as 'yyyymmdd'); ColumnaRut adds the RUT column.
QString SQLConsultaReportes(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta, bool ColumnaRut);

// The name of the lock the day reports of a book table (and of a head office's taxpayer Rut) are chosen and
// numbered under.
QString RecursoBloqueoReportes(const QString& TablaLibros, const QString& Rut);
// The day a report file's name carries ("..._dd-mm-yyyy_N.xml" or "..._yyyymmdd_N.xml", with or without the
// "-N" a taken name gets); nothing for another name.
std::optional<TDateTime> DiaDeArchivoReporte(const QString& Nombre);

// The result line of a written report: the file name without its folder, "       Secuencia: " and the sequence.
QString LineaResultadoReporte(const QString& Archivo, qint32 Secuencia);

// The amount columns of the documents a look lists (IMPORTE, IMPORTE_GR, IMPORTE_EX, IMPORTE_IV, each followed by
// ",\r"): what each document of the sales table Tabla declares (dte::ImportesDeclaradosSQL: in pesos, a receipt's
// VAT inside its total, an annulled one nothing) at the VAT rate Tasa, a credit note's negative: the amounts the
// report's generator takes from a generation's rows.
QString SQLImportesDeclaradosReporte(const QString& Tabla, const QString& Tasa);

class TdmReporteDiario : public TdmLibro {
public:
    using TdmLibro::TdmLibro;
    ~TdmReporteDiario() override;

    // The documents to report of the module's current filter (a TFiltroReporteBoletas; the argument is the filter
    // taken), ordered by day, type and number: with EsConsulta false the days without data come too (each a row
    // with GENERAR_SIN_DATOS true, its day and its sequence), and #TABLADIAS is filled again first; with EsConsulta
    // true the work table is not touched.
    void ConsultarComprobantes(TFiltro& Filtro) override;
    // The documents of one stored report.
    TDataSet* ConsultarComprobantes(double IdLibro);

    // A report filter writes the day reports (GenerarReportes); any other filter goes to the book machinery.
    void GenerarLibro(TFiltro& Filtro) override;
    // One report per day of the documents to report, each with its row, its relation rows and its file (the
    // company's RUT + "_" + TipoLibro + "_" + dd-mm-yyyy + "_" + sequence + ".xml" in the filter's PathToSave, taken
    // by exclusive creation: a name another run holds gets "-2", "-3", ...; the file written is the one read back
    // and stored), all in one transaction: an error leaves no row of the run (files already written stay).
    //
    // The days are chosen inside the transaction, under the lock of the module's reports (RecursoBloqueoReportes)
    // taken before anything is read: a run of the same company (or taxpayer) started at the same time waits for it
    // and then finds those days reported, so each day's report is made once. A day with a document whose state the
    // report reads and that has no final state yet (sent and not answered, or never sent and not annulled:
    // SQLComprobantesPorConocer) is not reported: a result line names its documents (LineaReportePorConocer) and ComprobantesPorConocer() holds them; the run that learns
    // their states reports it. #TABLADIAS is emptied afterwards. Answers the reports written.
    int GenerarReportes(TFiltroReporteBoletas& Filtro);
    // Removes the report files of the filter's folder that an interrupted run of the company wrote and whose rows
    // were never stored (RetirarPendientes); answers how many went. GenerarReportes does it before it writes.
    int RetirarArchivosPendientes(const TFiltroReporteBoletas& Filtro);

    // The stored XML of a report written to the user's temporary folder as TipoLibro + "_" + yyyymmdd + "_" +
    // sequence + ".xml", byte for byte; empty when the report has none.
    QString ConsultarXMLLibro(double IdLibro) override;

    // The documents that kept days of the last generation from being reported (none when every day was).
    const std::vector<TDocumentoPorConocer>& ComprobantesPorConocer() const { return FPorConocer; }

    // The name of the temporary day table of the last query.
    const QString& TablaFechas() const { return FTablaFechas; }
    // The report filter of the last query or generation.
    TFiltroReporteBoletas& FiltroReporte() const;

    // The statement the last document query sent (the day table's filling, a CR, then the query).
    QString SQLConsulta() const { return SQLComprobantes(FiltroReporte()); }

protected:
    // Whether the current query is a look at the documents ("Consultar documentos"), not a generation's.
    bool EsConsulta() const { return FFiltroReporte && FFiltroReporte->EsConsulta; }
    // The statements of the concrete module.
    virtual QString SQLSelect() const = 0;
    virtual QString SQLFrom() const = 0;
    virtual QString SQLFiltro() const = 0;
    virtual QString SQLTablaFechas() const = 0;
    virtual db::ProceduralBatch SQLTablaDias() const = 0;
    virtual QString SQLDiasSinDatos() const = 0;
    // The FROM and WHERE of the documents of one stored report.
    virtual QString SQLFromReporte(double IdLibro) const = 0;
    // True when the document query's joins give each row once (every join on a unique key or a grouped table): the
    // rows need no DISTINCT.
    virtual bool FilasUnicas() const { return false; }
    // The column the documents of a day are ordered by after their type.
    virtual QString ColumnaOrden() const { return QStringLiteral("N_COMP"); }
    // An extra condition on the book table for the sequence ("AND RUT = ..."), or empty.
    virtual QString CondicionSecuencia() const { return QString(); }
    // Extra columns and values of a report row (the head office's RUT), each starting with ", ".
    virtual QString ColumnasReporte() const { return QString(); }
    virtual QString ValoresReporte() const { return QString(); }
    // Extra columns and values of a relation row (the head office's branch), each starting with ", ".
    virtual QString ColumnasRelacion() const { return QString(); }
    virtual QString ValoresRelacion(TDataSet& Documento) const
    {
        (void)Documento;
        return QString();
    }
    // Before a run: the module completes the filter (the head office's cover values).
    virtual void PrepararFiltro(TFiltroReporteBoletas& Filtro) { (void)Filtro; }
    // The list of stored reports shows the RUT.
    virtual bool ListaConRut() const { return false; }

    // TdmLibro. The book list (ConsultarLibros) is the stored reports of the day range.
    QString SQLListaLibros(TDateTime Desde, TDateTime Hasta) const override;
    QString SQLComprobantes(const TFiltro& Filtro) const override;
    QString SQLCantidadComprobantes(const TFiltro& Filtro) const override;
    std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) override;
    TDataSet* ConsultarResumenPeriodo(const TFiltro& Filtro) override;
    QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const override;
    TDataSet* ConsultarResumenPeriodoLibro(double IdLibroFinal) override;

private:
    double AgregarReporte(TDateTime Dia, qint32& Secuencia);
    QString TerminarReporte(TGeneradorReporteConsumoFolios& Generador, double IdReporte, qint32 Secuencia);
    void GuardarRelaciones(const QStringList& Filas);
    void VaciarTablaDias();
    // The kind of the pending files of this module's reports: its table and the company (the head office's RUT).
    QString TipoArchivoPendiente(const TFiltroReporteBoletas& Filtro) const;
    // Of the report files given, those whose row is stored (the row holds their bytes), by one query over the rows
    // of the files' days (DiaDeArchivoReporte; every row when a name has no day).
    QSet<QString> ReportesGuardados(const QStringList& Rutas);

    TFiltroReporteBoletas* FFiltroReporte = nullptr;
    std::vector<TDocumentoPorConocer> FPorConocer;
    QString FTablaFechas;
    std::unique_ptr<TDataSet> FComprobantesReporte;
};

// The company's report on GVA12 and its companions, with REPORTES_CONSUMO_FOLIOS and RELACION_DTES_CONSUMO_FOLIOS.
class TdmReporteConsumoFoliosBoletas : public TdmReporteDiario {
public:
    using TdmReporteDiario::TdmReporteDiario;

    // A day range the daily summary fills and reads; the consumption report does not read it.
    TDateTime FechaDesde = 0;
    TDateTime FechaHasta = 0;

    QString TablaComprobantes() const override { return QStringLiteral("GVA12"); }
    QString TablaLibros() const override { return QStringLiteral("REPORTES_CONSUMO_FOLIOS"); }
    QString NombreLibro() const override { return QStringLiteral("sus reportes diarios"); }
    bool LibrosConPeriodo() const override { return false; }
    QString TablaRelacion() const override { return QStringLiteral("RELACION_DTES_CONSUMO_FOLIOS"); }

    // The statement pieces (public for the daily summary and the tests).
    QString SQLSelect() const override;
    QString SQLFrom() const override;
    virtual QString SQLFiltroFechas() const;
    QString SQLFiltro() const override;
    virtual QString SQLFiltroTipos() const;
    // The documents whose state the report reads (the condition of SQLDocumentoPorConocer).
    virtual QString SQLLeeEstado() const;
    // Among those, the ones the send run sends (never an annulled one): never sent, they keep their day waiting too.
    virtual QString SQLSeEnvia() const;
    QString SQLFiltroVendedor() const;
    QString SQLDesdeSinReporte() const;
    db::ProceduralBatch SQLTablaDias() const override;
    QString SQLTablaFechas() const override;
    QString SQLDiasSinDatos() const override;

protected:
    QString SQLFromReporte(double IdLibro) const override;
    // The unreported documents of the run's days that wait for their state (SQLLeeEstado).
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const override;
    // GVA12, GVA12DE, GVA14 and GVA38 are joined on their unique keys, the rate on its distinct values.
    bool FilasUnicas() const override { return true; }

private:
    // The grouped tables of the receipts' figures: their tax sums (IMP39), the net of their taxed lines (NETO53)
    // and the day's last sequence (SEC); Restriccion is an "AND ..." on the documents a grouped table reads, %1 its
    // alias.
    QString SQLAgregados(const QString& Restriccion) const;
};
