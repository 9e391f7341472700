#pragma once
// The document-detail window of a book run: the period's documents offered with their filters (amounts, sent / not
// sent, type and folios, customers), ticked and given their correction for an adjustment book, added to the working
// copy of the chosen documents through the pre-check; Accept merges the working copy into the book's choice, Cancel
// leaves the choice as it was. A monthly total book shows only its documents (no filters, no choice). The book
// window also drives it without showing it to prepare a generation.
//
// The sales variant adds the amount ranges (not affected, affected, VAT), the dispatch-guide variant the guide
// kinds, states and transfer indicators, with the type fixed to 52.

#include "books/udmLibro.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSplitter;
class TDBGridJw;
class TDBLookupComboBoxJw;
class TMaskEditJw;
class TNumEditJw;
class TDataSource;

// A folio edit of the book windows: letter, point of sale and number through the folio mask.
TMaskEditJw* CrearEditorFolio(QWidget* Padre, const QString& Nombre);

class TfrmDetalleComprobantes : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    TfrmDetalleComprobantes(QWidget* aOwner, TFiltro& aFiltro, TdmLibro& aDmLibro);
    ~TfrmDetalleComprobantes() override;

    // The hidden run of the book window: the documents queried, every offered one ticked, added, accepted.
    void RefrescarDatos() override;
    void MarcarTodos(bool Valor);
    void AgregarSeleccionados();
    void Aceptar();
    void Cancelar();
    int SeleccionarTodosLosComprobantes() { return FdmLibro.SeleccionarTodosLosComprobantes(); }
    // What the user's "Agregar documentos seleccionados" does when the pre-check refused documents (the book window
    // shows them in the documents-with-errors window); the hidden run of the book window leaves that to its caller.
    void SetAlRechazar(std::function<void()> aAlRechazar) { FAlRechazar = std::move(aAlRechazar); }

    bool UsarIconosGrandes() override { return false; }
    // Help: the book's, at the book's context.
    void actAyudaExecute() override;

    QGroupBox* gbxFiltros = nullptr;
    QGroupBox* gbxTopComp = nullptr;
    TNumEditJw* neMontoDesde = nullptr;
    TNumEditJw* neMontoHasta = nullptr;
    QCheckBox* cbxCompEnv = nullptr;
    QCheckBox* cbxCompNoEnv = nullptr;
    TDBLookupComboBoxJw* lkpTipoComp = nullptr;
    TMaskEditJw* edtDesdeComp = nullptr;
    TMaskEditJw* edtHastaComp = nullptr;
    TDBLookupComboBoxJw* lkpDesdeCli = nullptr;
    TDBLookupComboBoxJw* lkpHastaCli = nullptr;
    TDBGridJw* grdComp = nullptr;
    QGroupBox* gbxAgregar = nullptr;
    QSplitter* Splitter = nullptr;
    QGroupBox* gbxSelec = nullptr;
    TDBGridJw* grdCompSelec = nullptr;
    QAction* actAddComp = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actUnSelectAll = nullptr;

protected:
    // The book window the detail was opened from (nullptr without one).
    TfrmAncestroInicialERP* VentanaDelLibro() const;
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;
    // The variant's filters exist once the window is created (FormCreate).
    void AceptarDatos() override;
    void CancelarDatos() override;
    bool AceptarHabilitado() override { return true; }
    bool CancelarHabilitado() override { return true; }
    void AntesDeImprimir() override;
    void ActualizarAcciones() override;

    virtual QString TituloReporteDetalle() const { return QStringLiteral("DETALLE DE DOCUMENTOS"); }
    virtual void CargarFiltroDetalle();
    virtual void ConfigurarFuentesDatos();
    // The variant's filter controls (added to the filter area).
    virtual void CrearFiltrosPropios(QWidget* Area) { (void)Area; }

    TFiltro& FFiltro;
    TdmLibro& FdmLibro;

    // Where the variant's filters go.
    QWidget* CrearFiltrosPropiosArea = nullptr;

    // The grids shown on the documents of the moment (after a query, an addition, on opening); a variant then sets
    // its columns.
    virtual void Reenlazar();
    // A lookup's list: the rows of the data module's dataset (none for no dataset).
    static void LlenarLookup(TDBLookupComboBoxJw* Lookup, TDataSet* Datos);
    // The variants' filter controls: an amount edit, and a group " Title " with "Desde:" and "Hasta:".
    static TNumEditJw* CrearMonto(QWidget* Padre, const QString& Nombre);
    static QGroupBox* CrearRango(QWidget* Padre, const QString& Titulo, QWidget* Desde, QWidget* Hasta);
    // An amount edit's bound as typed (0 when empty).
    static double ValorMonto(const TNumEditJw* Edit);
    // The least height above the splitter (the filters and the offered documents): more than 280 pixels.
    static constexpr int AltoMinimoArriba = 281;

private:
    void ActualizarHintSplitter();
    void ClickOfrecido(const QModelIndex& Indice);
    // The chosen grid by issue date, type and number (a field the documents lack is logged and left out).
    void OrdenarElegidos();

    std::unique_ptr<TDataSource> FdsComprobantes;
    std::unique_ptr<TDataSource> FdsCompSelec;
    bool FManual = false;
    bool FAceptado = false;
    bool FMascarasAplicadas = false;
    std::function<void()> FAlRechazar;
};

class TfrmDetalleComprobantesVtas : public TfrmDetalleComprobantes {
    Q_OBJECT
public:
    using TfrmDetalleComprobantes::TfrmDetalleComprobantes;

    TNumEditJw* neImpNoAfDesde = nullptr;
    TNumEditJw* neImpNoAfHasta = nullptr;
    TNumEditJw* neMontoNetoDesde = nullptr;
    TNumEditJw* neMontoNetoHasta = nullptr;
    TNumEditJw* neImpIVADesde = nullptr;
    TNumEditJw* neImpIVAHasta = nullptr;

protected:
    QString TituloReporteDetalle() const override
    {
        return QStringLiteral("INFORMACIÓN ELECTRÓNICA DE VENTAS - I.E.V. -: ") +
               TfrmDetalleComprobantes::TituloReporteDetalle();
    }
    void CargarFiltroDetalle() override;
    void ConfigurarFuentesDatos() override;
    void CrearFiltrosPropios(QWidget* Area) override;
};

class TfrmDetalleComprobantesDesp : public TfrmDetalleComprobantes {
    Q_OBJECT
public:
    using TfrmDetalleComprobantes::TfrmDetalleComprobantes;

    QCheckBox* cxcbTipoGuiaVentas = nullptr;
    QCheckBox* cxcbTipoGuiaTraslado = nullptr;
    QCheckBox* cxcbEstadoFacturadas = nullptr;
    QCheckBox* cxcbEstadoEntregadas = nullptr;
    QCheckBox* cxcbEstadoAnuladas = nullptr;
    TDBLookupComboBoxJw* dblkpIndDesde = nullptr;
    TDBLookupComboBoxJw* dblkpIndHasta = nullptr;

protected:
    QString TituloReporteDetalle() const override
    {
        return QStringLiteral("LIBRO DE GUIAS DE DESPACHO ELECTRÓNICAS: ") +
               TfrmDetalleComprobantes::TituloReporteDetalle();
    }
    void FormShow() override;
    void CargarFiltroDetalle() override;
    void CrearFiltrosPropios(QWidget* Area) override;
};
