#pragma once
// The electronic receipts book data module: the sales book of the company's receipts (types 39 and 41 only), with
// its own tables (LIBRO_BOLETAS_ELECTRONICAS, RELACION_COMPROBANTES_LIBRO_BOLETAS, both keyed from
// p_ProviderId_Serializable, the rejection reason in motivo_rech), the count of show tickets of each receipt
// (gva12de_ticket_espectaculo) and its customer code. Only special books are generated (the window refuses the
// other types); the file is the LibroBoleta, signed with its Signature in the DTE namespace by its own generator.

#include "books/udmLibroVentas.h"

// The statements of the receipts book.
class TSQLLibroBoletas {
public:
    // Algorithm 1: the issue date only (no service period).
    static QString SQLFiltroFechas(const TFiltro& Filtro);
    // The sales book's select list with CANTIDAD_TICKETS and COD_CLIENT.
    static QString SQLSelect(const TFiltro& Filtro);
    // Algorithm 3: the receipt is in a monthly receipts book that was sent or accepted.
    static QString SQLComprobanteEnLibro();
    // Algorithm 2.
    static QString SQLFiltro(const TFiltro& Filtro);
    // The receipts of a run, with the filter's amount ranges.
    static QString SQLComprobantes(const TFiltroVentas& Filtro);
    static QString SQLCantidadComprobantes(const TFiltro& Filtro);
    // Algorithm 4: the receipts of one stored book.
    static QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro);
    // Algorithm 5: the books holding a type and number range.
    static QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp, const QString& HastaComp);
    // The receipts of the run's filter that keep the book waiting (TSQLLibroVentas::SQLSelectPorConocer's columns).
    static QString SQLComprobantesPorConocer(const TFiltro& Filtro);
    // The document-type picker: 39 and 41.
    static QString SQLTiposComp();
    // The run's other-tax lines, in document order.
    static QString SQLImpuestos(const TFiltro& Filtro);
};

class TdmLibroBoletas : public TdmLibroVentas {
public:
    explicit TdmLibroBoletas(db::Connection& Conexion);
    ~TdmLibroBoletas() override;

    QString TablaLibros() const override { return QStringLiteral("LIBRO_BOLETAS_ELECTRONICAS"); }
    QString NombreLibro() const override { return QStringLiteral("el libro de boletas electrónicas"); }
    QString CampoMotivoRechazo() const override { return QStringLiteral("motivo_rech"); }
    QString TablaRelacion() const override { return QStringLiteral("RELACION_COMPROBANTES_LIBRO_BOLETAS"); }

    TDataSet* ConsultarTiposComp() override;
    void ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro) override;

protected:
    QString SQLComprobantes(const TFiltro& Filtro) const override;
    // The book lists every receipt of the period whatever its state, but declares only what the authority got: a
    // receipt never sent that the send run sends keeps it waiting (TSQLLibroVentas::SQLBoletaSinEnviar).
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const override
    {
        return TSQLLibroBoletas::SQLComprobantesPorConocer(Filtro);
    }
    QString SQLCantidadComprobantes(const TFiltro& Filtro) const override
    {
        return TSQLLibroBoletas::SQLCantidadComprobantes(Filtro);
    }
    QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const override
    {
        return TSQLLibroBoletas::SQLComprobantesDeLibro(Filtro, IdLibro);
    }
    QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                  const QString& HastaComp) const override
    {
        return TSQLLibroBoletas::SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp);
    }
    QString SQLImpuestosCorrida(const TFiltro& Filtro) const override { return TSQLLibroBoletas::SQLImpuestos(Filtro); }
    QString SQLListaLibros(TDateTime Desde, TDateTime Hasta) const override;
    // Only receipts (39 and 41) are detailed.
    bool IncluirEnDetalleDe(TDataSet& Documentos) const override;
    double AgregarLibro() override;
    bool RelacionConClavePropia() const override { return true; }
    double ObtenerNuevoIdRelacion() override;
    void ConfigurarCampos(TDataSet& Documentos) override;

private:
    double NuevoId(const QString& Tabla);
    std::unique_ptr<TDataSet> FTipos;
};
