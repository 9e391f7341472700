#pragma once
// The dispatch-guide book data module: the guides of the stock movements (STA14 with STA14DE: sales guides "RE" and
// "FR" together with the returns to suppliers "DS") or, with the restaurant module, the restaurant's dispatch
// documents (TRA84 with TRA84DE, type "DES"); books in STA40, their guides in STA41. It answers the generator's two
// questions: was a guide returned, and which document refers to it.
//
// The guide numbers and types that the look-ups put into their statements are quoted. The adjustment's state of a
// guide compares the dates of the book table STA40 (the relation table has none).

#include "books/udmLibro.h"

#include <optional>

class TSQLLibroDespacho {
public:
    explicit TSQLLibroDespacho(bool EsDulan) : FEsDulan(EsDulan) {}

    QString TablaComprobantes() const { return FEsDulan ? QStringLiteral("TRA84") : QStringLiteral("STA14"); }

    // The guides of a run (algorithm 1): the sales side and, for the stock source, the returns.
    QString SQLComprobantes(const TFiltro& Filtro) const;
    // The electronic guides of the run's period and ranges that have no final state yet (sent and not yet answered,
    // or never sent and not annulled): T_COMP, N_COMP, T_DOC_DTE ("52"), FECHA_EMIS, ESTADO_DE, the customer's RUT
    // and name, CAF (0).
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const;
    // Their count (both sides of the union, each guide once).
    QString SQLCantidadComprobantes(const TFiltro& Filtro) const;
    // The guides of one stored book (statement 5).
    QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const;
    // Statement 6.
    QString SQLComprobanteEnLibro() const;
    // Statement 7 with the period or the final-book condition.
    QString SQLResumenPeriodo(const QString& Condicion) const;
    QString CondicionPeriodo(const TFiltro& Filtro) const;
    static QString CondicionLibroFinal(double IdLibroFinal);
    // Statement 8; a tax type "52" is searched as the suite's guide type.
    QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp, const QString& HastaComp) const;
    // The returned-guide look-up (a row comes back when the guide was returned).
    QString SQLDespachoDevuelto(const QString& NComp) const;
    // The reference look-up of a guide (statements 9a to 9c), or none.
    static std::optional<QString> SQLDocReferencia(const TConsultaDocRef& Consulta);

private:
    QString Columnas(bool Devoluciones) const;
    QString Uniones(bool Devoluciones) const;
    QString EstadoLibro(const TFiltro& Filtro) const;
    QString Fechas(const TFiltro& Filtro) const;
    // The conditions of a run; CondicionEstado, when given, takes the place of the state condition.
    QString Condiciones(const TFiltro& Filtro, const QString& CondicionEstado = QString()) const;

    bool FEsDulan;
};

// The description of a referenced document's type ("FACTURA ELECTRÓNICA" ...); empty for a type not listed.
QString DescripcionTipoReferencia(int TipoDoc);

class TdmLibroDespacho : public TdmLibro {
public:
    TdmLibroDespacho(db::Connection& Conexion, bool EsDulan);
    ~TdmLibroDespacho() override;

    bool EsDulan() const { return FSQL.TablaComprobantes() == QStringLiteral("TRA84"); }
    QString TablaComprobantes() const override { return FSQL.TablaComprobantes(); }
    QString TablaLibros() const override { return QStringLiteral("STA40"); }
    QString NombreLibro() const override { return QStringLiteral("el libro de guías de despacho"); }
    QString TablaRelacion() const override { return QStringLiteral("STA41"); }
    const TSQLLibroDespacho& SQL() const { return FSQL; }

    // The transfer indicators the selection window offers (IdTraslado 1 to 7 with their texts, Traslado).
    TDataSet* IndicadoresTraslado();

    // The generator's look-ups.
    bool EsDespachoDevuelto(const QString& NComp);
    std::unique_ptr<TInfoCompReferencia> ObtenerDocReferencia(const TConsultaDocRef& Consulta);

protected:
    QString SQLComprobantes(const TFiltro& Filtro) const override;
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const override
    {
        return FSQL.SQLComprobantesPorConocer(Filtro);
    }
    QString SQLCantidadComprobantes(const TFiltro& Filtro) const override
    {
        return FSQL.SQLCantidadComprobantes(Filtro);
    }
    std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) override;
    bool IncluirEnDetalleDe(TDataSet&) const override { return true; }
    TDataSet* ConsultarResumenPeriodo(const TFiltro& Filtro) override;
    QString SQLComprobantesDeLibro(const TFiltro& Filtro, double IdLibro) const override
    {
        return FSQL.SQLComprobantesDeLibro(Filtro, IdLibro);
    }
    TDataSet* ConsultarResumenPeriodoLibro(double IdLibroFinal) override;
    QString CampoFechaDeclaracion() const override { return QStringLiteral("fecha_emis"); }
    QString SQLLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                  const QString& HastaComp) const override
    {
        return FSQL.SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp);
    }
    // A guide's number is shown as the ten digits of its folio (characters 5 to 14 of the stored number).
    void ConfigurarCampos(TDataSet& Documentos) override;

private:
    TSQLLibroDespacho FSQL;
    std::unique_ptr<TDataSet> FIndicadores;
    std::unique_ptr<TDataSet> FResumenPeriodo;
};
