#pragma once
// The statements of the sales book data module: the sales documents of a run (GVA12 with GVA12DE, the customers
// GVA14 and GVA38, the VAT line GVA42, the document classes GVA15), their other-tax lines, the totals of the books
// already sent, and the books that hold given documents. The books are GVA114, their documents GVA115.
//
// Dates are written "dd/mm/yyyy" (the connection runs SET DATEFORMAT dmy); every value from the filter is quoted.
// The tax lines of a run come ordered by document, as the generators read them (uGeneradorLibros.h).

#include "books/uContextoLibros.h"
#include "books/udmLibro.h"

#include <QString>

#include <optional>

// The statements as the sales book data module (TdmLibroVentas) builds them.
class TSQLLibroVentas {
public:
    // Statement 5: service documents (kind 1) by their service period, the others by issue date; for a sworn statement
    // the service kind is not tested.
    static QString SQLFiltroFechas(const TFiltro& Filtro);
    // Statement 1 with the amounts of statement 2 (the generation form, or the detail windows' form when the filter's
    // EsConsultaDeDocumentos) and EstadoLibro (the period's monthly book already holding the document, adjustments).
    static QString SQLSelect(const TFiltro& Filtro);
    // Statement 3.
    static QString SQLFrom(bool ConTabla);
    // Statement 6: electronic documents only when accepted; receipts always.
    static QString SQLCondicionAceptados();
    // The internal seller's ("**") documents stay out of the books and reports, except an electronic one: it used
    // a folio the authority has. Tabla is the documents' table or alias.
    static QString SQLCondicionVendedor(const QString& Tabla);
    // Statement 7: the document is in an accepted or sent monthly book.
    static QString SQLComprobanteEnLibro();
    // Statement 8: type and number range.
    static QString SQLFiltroComprobantes(const TFiltro& Filtro);
    // Statement 4.
    static QString SQLFiltro(const TFiltro& Filtro);
    // The electronic documents (receipts aside) whose state the book reads, as they wait for it, and the receipts
    // never sent that the send run sends (SQLBoletaSinEnviar: the book declares their totals): statement 4 with the
    // acceptance condition turned into "no final state yet" (SQLSelectPorConocer's columns); empty for a sworn
    // statement, which reads no state.
    static QString SQLComprobantesPorConocer(const TFiltro& Filtro);
    // The columns of a statement of the sales documents that wait (over SQLFrom(true) and GVA43): T_COMP, N_COMP,
    // T_DOC_DTE, FECHA_EMIS, the state, the customer's RUT and name, the send run's check of the authorisation and
    // whether the electronic-data row is missing (DocumentosPorConocer).
    static QString SQLSelectPorConocer();
    // A receipt never sent that the send run sends (SQLBoletaSinEnviar on GVA12, the company's receipts' stage).
    static QString SQLBoletaSinEnviar();
    // The documents of a run (algorithm 1): statement 1 over statements 3 and 4, with the filter's amount ranges.
    static QString SQLComprobantes(const TFiltroVentas& Filtro);
    // A run's statement (select list, FROM and filter) wrapped with the filter's total and amount ranges.
    static QString SQLConRangosDeMontos(const TFiltroVentas& Filtro, const QString& Interior);
    // The count of the documents statement 4 takes, the types a book never details (SQLFiltroTiposDetalle) aside.
    static QString SQLCantidadComprobantes(const TFiltro& Filtro);
    // The documents of one stored book (statement 13).
    static QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro);
    // Statement 9: the totals of the period's accepted or sent monthly books (or of a final book and its partial
    // books), a document marked "Eliminar" counted negative.
    static QString SQLResumenPeriodo(const QString& Condicion);
    // Statement 10: their other taxes by document type and SII code.
    static QString SQLImpuestosPeriodo(const QString& Condicion);
    // The two conditions of statements 9 and 10.
    static QString CondicionPeriodo(const TFiltro& Filtro);
    static QString CondicionLibroFinal(double IdLibroFinal);
    // Statement 11: the books that hold documents of a type and number range.
    static QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp, const QString& HastaComp);
    // Statement 12: the other-tax lines of one document, or of every document of the run when both are empty, in
    // document order.
    // Where, when given, takes the place of statement 4 (a module with its own WHERE text).
    static QString SQLImpuestos(const TFiltro& Filtro, const QString& TComp, const QString& NComp,
                                const QString& Where = QString());
};

// The sales book data module: GVA12 documents, books in GVA114, relations in GVA115. The tax lines of a book are
// read once for the documents of the run's query and reached per document through an index; a chosen document the
// query no longer holds (chosen under another filter) reads its own lines.
class TdmLibroVentas : public TdmLibro {
public:
    explicit TdmLibroVentas(db::Connection& Conexion);
    explicit TdmLibroVentas(const TFuenteConexion& Fuente);
    ~TdmLibroVentas() override;

    QString TablaComprobantes() const override { return QStringLiteral("gva12"); }
    QString TablaLibros() const override { return QStringLiteral("GVA114"); }
    QString NombreLibro() const override { return QStringLiteral("el libro de ventas"); }
    QString TablaRelacion() const override { return QStringLiteral("GVA115"); }

    TDataSet* Impuestos() const;

    // The company's receipt values (GVA16: the first electronic-receipt day and the authority's resolution), read
    // on first use; the receipts book window copies them into its filter.
    const TParametrosLibroBoletas& ParametrosLibroBoletas();

protected:
    QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                  const QString& HastaComp) const override
    {
        return TSQLLibroVentas::SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp);
    }
    // The run's other-tax lines (every document of the filter's query), in document order.
    virtual QString SQLImpuestosCorrida(const TFiltro& Filtro) const
    {
        return TSQLLibroVentas::SQLImpuestos(Filtro, QString(), QString());
    }
    QString SQLComprobantes(const TFiltro& Filtro) const override;
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const override
    {
        return TSQLLibroVentas::SQLComprobantesPorConocer(Filtro);
    }
    QString SQLCantidadComprobantes(const TFiltro& Filtro) const override
    {
        return TSQLLibroVentas::SQLCantidadComprobantes(Filtro);
    }
    std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) override;
    void RefrescarComprobantes(const TFiltro& Filtro) override;
    void PosicionarImpuestos(TDataSet& Documentos) override;
    TDataSet* ConsultarResumenPeriodo(const TFiltro& Filtro) override;
    QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const override;
    TDataSet* ConsultarResumenPeriodoLibro(double IdLibroFinal) override;
    // The documents' labels ("Documento", "Folio", "Fecha emisión", "R.U.T.", ...) and the hidden columns (type
    // code, the book's state and the generator's columns).
    void ConfigurarCampos(TDataSet& Documentos) override;
    // A sworn statement refuses a document with a tax rate (code above 10) without the authority's code.
    QStringList MotivosRechazoModulo(const TFiltro& Filtro, TDataSet& Documento) override;

private:
    void AbrirImpuestos(const QString& Sql);

    std::unique_ptr<TDataSet> FImpuestos;
    bool FImpuestosCargados = false;
    QSet<QString> FCubiertos;  // documents of the run's query
    QString FUnoCargado;       // the document whose own lines FImpuestos holds
    std::unique_ptr<TDataSet> FResumenPeriodo;
    TIndiceComprobantes FIndice;
    std::optional<TParametrosLibroBoletas> FParametrosBoletas;
};
