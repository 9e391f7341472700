#pragma once
// What the head office's consolidated books share: the chosen branches, the book generated in one transaction with
// its key from the key procedure (p_ProviderId_Serializable) and relation rows that name each document by all its
// key columns (its branch among them), the document's own tax lines handed to the generator, and the book list with
// the rejection reason in motivo_rech.
//
// The consolidated tables hold the copies of every branch's documents: two branches may hold the same document
// type and number, so a document is always its type, number and branch (and, on purchases, its supplier).

#include "books/udmLibro.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class TCustomMemDataJw;

// The book list of a consolidated book table (its rejection reason is motivo_rech), months from Desde's to
// Hasta's, key as id_libro.
QString SQLConsultaLibrosConsolidados(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta);

// The statement that asks the key procedure for the next key of a table.
QString SQLNuevoIdLibro(const QString& TablaLibros);

// The base's run over these tables: a caller holding a TdmLibro& reaches these books' run, book list, state update
// and selection (a document being all its key columns).
class TdmLibroConsolidado : public TdmLibro {
public:
    explicit TdmLibroConsolidado(db::Connection& Conexion);
    ~TdmLibroConsolidado() override;

    // The chosen branch numbers, comma-separated ("1,3"). Only integers separated by commas are taken
    // (ListaSucursalesSQL): anything else raises with the reason and leaves the property as it was.
    QString Sucursales() const { return FSucursales; }
    void SetSucursales(const QString& Value);

    // Generates the filter's book in one transaction (the base's run, with this module's key and relation rows):
    // a monthly total over the filter's documents, an adjustment over the selection starting from the books
    // already sent (refused as the period's books require), a special or rectifying book over the selection, a
    // sworn statement as one book per month of the selection's documents (by CampoFechaDeclaracion). Nothing is
    // written when anything fails.
    void GenerarLibro(TFiltro& Filtro) override;

    // The state after an upload or a track-id answer, the reason in motivo_rech whatever filter the module last
    // ran; "G" writes nothing. EDatabaseError "Los datos fueron modificados por otro usuario." when no row changed.
    void ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro) override;

protected:
    QString CampoMotivoRechazo() const override { return QStringLiteral("motivo_rech"); }
    // The branches as the text of an IN list; raises when none was chosen.
    QString ListaSucursales() const;

    // The document's key columns (its branch among them), as the document datasets spell them.
    QStringList CamposRelacion() const override = 0;
    // The columns that tie a document to its tax lines, in the documents and in the tax lines.
    virtual QStringList CamposImpuesto() const = 0;
    // The tax lines of every document of the filter, ordered by document, or of the current document only.
    virtual QString SQLImpuestosDelFiltro(const TFiltro& Filtro) const = 0;
    virtual QString SQLImpuestosDelComprobante(TDataSet& Documento) const = 0;
    // The totals of the period's books (or of a final book) and their tax lines (by type and SII code).
    virtual QString SQLResumenPeriodo(const TFiltro& Filtro) const = 0;
    virtual QString SQLImpuestosPeriodo(const TFiltro& Filtro) const = 0;
    virtual QString SQLResumenPeriodoLibro(double IdLibroFinal) const = 0;
    virtual QString SQLImpuestosPeriodoLibro(double IdLibroFinal) const = 0;
    // A new generator of the module's kind (its tax dataset is set by this class).
    virtual std::unique_ptr<TGeneradorLibros> NuevoGenerador(const TFiltro& Filtro) = 0;

    // Writes the statement to the log at audit level and answers it.
    static QString Auditado(const QString& Sql);
    QString Sentencia(const QString& Sql) const override { return Auditado(Sql); }
    // The book list with the reason in motivo_rech.
    QString SQLListaLibros(TDateTime Desde, TDateTime Hasta) const override;
    // Every key column of the document.
    QString ClaveSeleccion(TDataSet& Documento) const override;
    // The key from the key procedure, then the book row with it.
    double AgregarLibro() override;

    std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) override;
    void RefrescarComprobantes(const TFiltro& Filtro) override;
    void PosicionarImpuestos(TDataSet& Documentos) override;
    TDataSet* ConsultarResumenPeriodo(const TFiltro& Filtro) override;
    TDataSet* ConsultarResumenPeriodoLibro(double IdLibroFinal) override;

    // The tax lines the generators read: the current document's only.
    TDataSet* ImpuestosDelComprobante() const;

private:
    QString ClaveImpuesto(TDataSet& Ds) const;
    // The current document's lines copied from Origen (from record Desde, while they are the document's).
    void CargarActual(TDataSet& Origen, int Desde, const QString& Clave);
    // The period's tax lines become the current lines (the generator reads them from there); returns the summary.
    TDataSet* ResumenConImpuestosPeriodo();

    QString FSucursales;
    std::unique_ptr<TDataSet> FImpuestos;       // the lines of every document of the run, ordered by document
    std::unique_ptr<TDataSet> FImpuestosUno;    // the lines of one document read by themselves
    std::unique_ptr<TCustomMemDataJw> FActual;  // the current document's lines (what the generator reads)
    std::unique_ptr<TDataSet> FResumen;
    std::unique_ptr<TDataSet> FImpuestosPeriodo;
    TDataSet* FEstructuraActual = nullptr;  // the dataset whose fields FActual has
    QHash<QString, int> FPrimera;           // each document's first line in FImpuestos (record number)
    bool FImpuestosDelFiltro = false;
    QString FClaveActual;
    const TFiltro* FFiltroLibro = nullptr;  // the filter of the book being generated
};
