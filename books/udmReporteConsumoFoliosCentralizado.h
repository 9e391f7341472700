#pragma once
// The head office's folio-consumption reports: the taxpayers (RUTs) of the company's branches, each with its
// branches and the receipts resolution its reports carry on their cover.

#include "books/udmReporteConsumoFoliosBoletas.h"
#include "platform/rtl/DateTime.h"

#include <QString>

#include <memory>
#include <vector>

namespace db {
class Connection;
}

// One taxpayer of the head office: its RUT, its branch numbers joined by ", ", and the date and number of the
// receipts resolution (the first branch's).
struct TRut_Item {
    QString Rut;
    QString Sucursales;
    TDateTime FechaIncBoleta = 0;
    qint32 NroResolucionBoleta = 0;
};

// The taxpayers of a head-office run, in the order they were added.
class TLista_Ruts {
public:
    // The first item of that RUT (compared as written, blanks around it aside), or nullptr.
    TRut_Item* BuscarPorRut(const QString& Rut);
    // The index of the first item of that RUT, or -1.
    int IndiceDeRut(const QString& Rut) const;
    TRut_Item& AddItem(const TRut_Item& Item);
    // The item at Indice, or nullptr past the end.
    TRut_Item* GetItem(int Indice);
    int Count() const { return static_cast<int>(FItems.size()); }

    // Adds a branch: a new RUT becomes an item with the branch's receipts resolution; a known one gets the branch
    // number appended and keeps its first branch's resolution.
    void AgregarSucursal(const QString& Rut, int NroSucursal, TDateTime FechaIncBoleta, qint32 NroResolucionBoleta);

private:
    std::vector<TRut_Item> FItems;
};

// The head office's taxpayers from SUCURSAL: one item per RUT (blank and "-" are no RUT), in branch-number order,
// with its branches and the receipts resolution of its first branch; a date or number the branch lacks is the
// company's (GVA16).
TLista_Ruts ListaDeRutsYSucursales(db::Connection& Conexion);

// The head office's customer picker: its consolidated customers (CTA_CLIENTE) under the names of the company's.
QString SQLClientesCasaCentral();

// The head office's folio-consumption reports: one report per day and per taxpayer RUT over the consolidated copies
// of its branches' documents (CTA02 and its companions), with CTA_REPORTES_CONSUMO_FOLIOS (its RUT) and
// CTA_RELACION_DTES_CONSUMO_FOLIOS (each document's branch). A run is one RUT (the filter's Rut, with
// EsReporteCentralizado) and its branches (Sucursales); the days and the sequences are that RUT's only, and only the
// documents of those branches make a day pending. Credit notes cancelling a receipt count whatever their state, but
// only an accepted one ("A" or "O") keeps its day out of the days without data; one sent and not yet answered keeps
// its day waiting, as in the company's report (SQLComprobantesPorConocer). The cover carries the RUT's receipts
// resolution (its first branch's in SUCURSAL, else the company's).
class TdmReporteConsumoFoliosCentralizado : public TdmReporteDiario {
public:
    using TdmReporteDiario::TdmReporteDiario;

    // The branch numbers of the current RUT separated by commas: only integers are taken (ListaSucursalesSQL),
    // anything else is refused with its reason before any statement runs.
    QString Sucursales;

    QString TablaComprobantes() const override { return QStringLiteral("CTA02"); }
    QString TablaLibros() const override { return QStringLiteral("CTA_REPORTES_CONSUMO_FOLIOS"); }
    QString NombreLibro() const override { return QStringLiteral("los reportes diarios"); }
    QString TablaRelacion() const override { return QStringLiteral("CTA_RELACION_DTES_CONSUMO_FOLIOS"); }

    // The branches, and those without RUT or first receipt day.
    void GetCantidadSucursales_CantidadSucursalesImcompletas(int& ACantidadSucursales, int& ACantidadIncompletos);
    // The taxpayers of the branches (ListaDeRutsYSucursales).
    TLista_Ruts GetListaDeRutsYSucursales();
    // The customers of the head office (SQLClientesCasaCentral).
    TDataSet* ConsultarClientes() override;

    // The statement pieces (public for the daily summary and the tests).
    QString SQLSelect() const override;
    QString SQLFrom() const override;
    virtual QString SQLFiltroFechas() const;
    QString SQLFiltro() const override;
    virtual QString SQLFiltroTipos() const;
    db::ProceduralBatch SQLTablaDias() const override;
    QString SQLTablaFechas() const override;
    QString SQLDiasSinDatos() const override;

protected:
    QString SQLFromReporte(double IdLibro) const override;
    // The run's branches' unreported credit notes cancelling a receipt whose state the branch has not learnt yet.
    QString SQLComprobantesPorConocer(const TFiltro& Filtro) const override;
    QString ColumnaOrden() const override { return QStringLiteral("N_COMP_A_ORDENAR"); }
    QString CondicionSecuencia() const override;
    QString ColumnasReporte() const override { return QStringLiteral(", RUT"); }
    QString ValoresReporte() const override;
    QString ColumnasRelacion() const override { return QStringLiteral(", NRO_SUCURS"); }
    QString ValoresRelacion(TDataSet& Documento) const override;
    void PrepararFiltro(TFiltroReporteBoletas& Filtro) override;
    bool ListaConRut() const override { return true; }

    // The head office's documents of the days to report, not reported yet, without a final state yet
    // (SQLDocumentoPorConocer), among those that Documentos (a condition on CTA02) names, by day. With
    // NoEnviadosEsperan a document never sent (and not annulled) waits too: the report would leave it out; without
    // it only one sent and not yet answered does (the report declares the others whatever their state), and a
    // receipt never sent (SQLBoletaSinEnviar): the report would declare a folio the authority never received.
    QString SQLConsolidadosPorConocer(const QString& Documentos, bool NoEnviadosEsperan) const;

private:
    // The grouped tables of the receipts' figures (IMP39, NETO03, SEC); Restriccion is an "AND ..." on the documents
    // a grouped table reads, %1 its alias.
    QString SQLAgregados(const QString& Restriccion) const;

    std::unique_ptr<TDataSet> FClientesCasaCentral;
    // The filter's RUT quoted.
    QString RutSQL() const;
    // The branches as the text of an IN list.
    QString SucursalesSQL() const { return ListaSucursalesSQL(Sucursales); }
};
