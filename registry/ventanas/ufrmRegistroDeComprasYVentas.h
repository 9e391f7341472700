#pragma once
// "Registro de Ventas" (or "Registro de Compras", which no menu opens in this program): the registry of one month
// as summaries by document type, the documents behind each summary row ("Detalle"), the complement files, the
// reconciliation with the authority's files and, in the head office's consolidated form, the choice of branches.
// The window works on the data module it is given (the consolidated variant for menu 3162) and never queries the
// database itself.

#include "printing/ventanas/ufrmAncestroImpresionERP.h"
#include "registry/udmRegistroDeComprasYVentas.h"

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TCalendarPopupJw;
class TDBGridJw;
class TDateJw;

// The window caption, the title and the two file buttons' captions of a registry.
struct TTitulosRegistro {
    QString Ventana;
    QString Titulo;
    QString ArchivoNoElectronicos;
    QString ArchivoResumen;
};
TTitulosRegistro TitulosRegistro(bool EsCompras, bool EsCentral);
// A purchase tab's caption: "Registro (3)", or the bare caption without rows.
QString TituloPestanaCompras(const QString& aTitulo, int aFilas);

class TfrmRegistroComprasVentas : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmRegistroComprasVentas(QWidget* aOwner = nullptr);
    ~TfrmRegistroComprasVentas() override;

    TdmRegistroDeComprasYVentas* DataModule() const { return FDataModule; }
    void SetDataModule(TdmRegistroDeComprasYVentas* v) { FDataModule = v; }
    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    bool EsCentral() const { return FEsCentral; }
    void SetEsCentral(bool v) { FEsCentral = v; }
    QString Sucursales() const { return FSucursales; }

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    // The period as the editor holds it: raises the empty-period or the August-2017 message.
    void ValidarPeriodo();
    // "Consultar": the month's summaries.
    void actConsultarResumenExecute();
    // The two file buttons.
    void btnGenerarArchivoClick();
    void btnGenerarArchivoResumenClick();
    // The period's ellipsis button: the calendar popup under the editor.
    void edtPeriodoButtonClick();
    void actConciliarComprobantesExecute();
    void actSeleccionarSucursalesExecute();
    // A "Detalle" link of a grid's row (the grid's record position).
    void AbrirDetalle(TDBGridJw* aGrilla, int aFila);
    void MostrarDetalleResumen(const QString& aTipo, bool aEsCompras, TTipoFiltro aTipoFiltro);
    void Imprimir() override;
    void actAyudaExecute() override;
    // The grid of the visible view (the active purchase tab's, or the sales one).
    TDBGridJw* GrillaActiva() const;

    // Shows an opened window (generator, detail, reconciliation) modally; tests replace it to look at the window.
    std::function<void(TfrmAncestroInicialERP&)> EjecutarVentana;
    // The branch chooser: given the owner, the module's query dataset and the preselection (comma-separated),
    // true with the chosen branch numbers when it closed with OK.
    std::function<bool(QWidget* aOwner, TDataSet* aConsultas, const QString& aPreseleccion, QStringList& aElegidas)>
        ElegirSucursales;
    // The detail of a summary row (MostrarDetalleResumen by default; tests record the arguments).
    std::function<void(const QString& aTipo, bool aEsCompras, TTipoFiltro aTipoFiltro)> MostrarDetalle;

    QGroupBox* GroupTitulo = nullptr;
    QGroupBox* GroupVentas = nullptr;
    QGroupBox* GroupCompras = nullptr;
    QLabel* lblPeriodo = nullptr;
    QLabel* lblTitulo = nullptr;
    TDateJw* edtPeriodo = nullptr;
    TCalendarPopupJw* calpt = nullptr;
    QPushButton* btnConsultar = nullptr;
    QAction* actConsultarResumen = nullptr;
    QTabWidget* pcCompra = nullptr;
    TDBGridJw* grdComprobantes = nullptr;
    TDBGridJw* grdRegistro = nullptr;
    TDBGridJw* grdPendientes = nullptr;
    TDBGridJw* grdNoIncluir = nullptr;
    TDBGridJw* grdReclamados = nullptr;
    QWidget* PanelBotones = nullptr;
    QWidget* PanelBotonesVentas = nullptr;
    QPushButton* btnGenerarArchivo = nullptr;
    QPushButton* btnGenerarArchivoResumen = nullptr;
    // The actions of the two file buttons (their captions are the buttons').
    QAction* actGenerarArchivo = nullptr;
    QAction* actGenerarArchivoResumen = nullptr;
    QPushButton* btnConciliarDocumentos = nullptr;
    QPushButton* btnSeleccionarSucursales = nullptr;
    QAction* actConciliarComprobantes = nullptr;
    QAction* actSeleccionarSucursales = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void CargarImagenes() override;

private:
    void AsignarTitulos();
    void ConfigurarCentral();
    void GenerarArchivo(TipoArchivoAGenerar aTipo);
    TDBGridJw* CrearGrilla(QWidget* aPadre, const char* aNombre);
    void ColumnasResumen(TDBGridJw* aGrilla, const QStringList& aCampos);
    TDateTime PeriodoElegido() const;

    TdmRegistroDeComprasYVentas* FDataModule = nullptr;
    bool FEsCompras = false;
    bool FEsCentral = false;
    QString FSucursales;
};
