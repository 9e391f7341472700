#pragma once
// "Reporte de consumo de folios": the receipt folio-consumption reports of the days not yet reported, written into
// a folder the user chooses (remembered in Ovalin.ini), and the list of the stored reports by day with their XML,
// documents and deletion. In head-office mode ("Reporte consumo de folios consolidado") the user picks branches;
// one run per taxpayer RUT of the chosen branches writes under the folder followed by the RUT, each RUT's reports
// committed on their own, and all the result lines are shown at the end. The book window with the book choices
// hidden; the daily sales summary window derives from it.

#include "books/udmReporteConsumoFoliosCentralizado.h"
#include "books/ventanas/uReporteConsumoReglas.h"
#include "books/ventanas/uSeleccionadorSucursalesReglas.h"
#include "books/ventanas/ufrmAncestroLibros.h"

class QLabel;

class TfrmReporteConsumoFoliosBoletas : public TfrmAncestroLibros {
    Q_OBJECT
public:
    TfrmReporteConsumoFoliosBoletas(QWidget* aOwner, const TContextoLibros& aContexto, bool EsReporteCentralizado);

    bool EsReporteCentralizado() const { return FEsReporteCentralizado; }
    // The chosen branch numbers joined by "," and the taxpayers they make (head-office mode).
    const QString& Sucursales() const { return FSucursales; }
    const TLista_Ruts& ListaRuts() const { return FListaRuts; }
    // The picker's outcome: the chosen numbers and the ticked rows in grid order.
    void AplicarSucursales(const QStringList& Elegidas, const std::vector<TFilaSucursal>& Filas);

    // The settings file (Ovalin.ini in the working folder unless set).
    QString ArchivoIni;

    // The window's operations as the actions run them.
    void GenerarReportes();
    void SeleccionarSucursales();
    void ConsultarDocumentos();
    // "Actualizar" of the report list: the stored reports of the two days, grouped by day.
    void ConsultarReportes();

    // The update pass: generation with a folder (and, in head-office mode, a branch).
    void ActualizarAcciones() override;
    // The report keeps its minimise button while it runs.
    bool MinimizableEnModal() const override { return true; }

    QAction* actSeleccionarSucursales = nullptr;
    QLabel* lblInfo = nullptr;

protected:
    void CrearDataModule() override;
    void CrearFiltro() override;
    void CargarFiltro() override;
    void InicializarControles() override;
    TfrmDetalleComprobantes* CrearFormDetalleComprobantes() override;
    int ContextoAyuda() const override { return FEsReporteCentralizado ? 14502 : 1004251; }
    bool AyudaCasaCentral() const override { return FEsReporteCentralizado; }
    void FormShow() override;
    void closeEvent(QCloseEvent* aEvento) override;

    // What the window makes and where its folder is remembered.
    virtual TReporteDiario Reporte() const { return TReporteDiario::ConsumoFolios; }
    QString CarpetaPorDefecto();
    QString SeccionIni() const { return SeccionIniReporte(Reporte(), FEsReporteCentralizado); }
    virtual void CargarDatosFiltro();
    // Before each run and each look at its documents: the day range of the summary.
    virtual void PrepararGeneracion() {}
    // The checks before the generation; false stops it (the window has shown why).
    virtual bool PuedeGenerar() { return true; }

    bool FEsReporteCentralizado;

private:
    void GenerarUno();
    void ClickReporte(const QString& Campo);
    void MostrarListaPorDia();
    QString FSucursales;
    TLista_Ruts FListaRuts;
    bool FCarpetaLista = false;
};
