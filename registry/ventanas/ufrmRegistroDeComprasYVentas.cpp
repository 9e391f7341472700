#include "registry/ventanas/ufrmRegistroDeComprasYVentas.h"

#include "registry/ventanas/uAjustesVentanasRegistro.h"

#include "registry/uReglasConciliacion.h"
#include "registry/udmRegistroDeComprasYVentasCentralizado.h"
#include "registry/ventanas/ufrmDetalleResumenPorTipoDocumento.h"
#include "registry/ventanas/ufrmGeneradorArchivoRegistroComprasVentas.h"
#include "registry/ventanas/ufrmSeleccionArchivosCSVConciliacion.h"

#include "books/ventanas/ufrmSeleccionadorSucursales.h"
#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWPeriod.h"
#include "controls/core/DatasetTableModel.h"
#include "environment/uInicializacion.h"
#include "forms/uQxRepositoryImages.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SystemFolders.h"
#include "printing/ventanas/UCWPrntDestDlgJw.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

template <class F> void Proteger(QObject* aEmisor, F&& aPaso)
{
    try {
        aPaso();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(aEmisor, e);
    }
}

// The summary columns (field, caption) of the sales view and of the four purchase views.
using TColumnas = QList<std::pair<const char*, const char*>>;

const TColumnas& ColumnasVentas()
{
    static const TColumnas c = {{"TIPO_DOCUMENTO", "Tipo documento"},
                                {"TOTAL_DOCUMENTO", "Total documento"},
                                {"MONTO_EXENTO", "Monto exento"},
                                {"MONTO_NETO", "Monto neto"},
                                {"MONTO_IVA", "Monto IVA"},
                                {"MONTO_TOTAL", "Monto total"},
                                {"DETALLE", "Documentos"}};
    return c;
}

TColumnas ColumnasCompras(const char* aTotal, const char* aNeto)
{
    return {{"TIPO_DOCUMENTO", "Tipo documento"},
            {"TOTAL_DOCUMENTO", aTotal},
            {"MONTO_EXENTO", "Monto exento"},
            {"MONTO_NETO", aNeto},
            {"IVA_RECUPERABLE", "IVA recuperable"},
            {"IVA_USO_COMUN", "IVA uso común"},
            {"IVA_NO_RECUPERABLE", "IVA no recuperable"},
            {"MONTO_TOTAL", "Monto total"},
            {"DETALLE", "Documentos"}};
}

}  // namespace

TTitulosRegistro TitulosRegistro(bool EsCompras, bool EsCentral)
{
    if (EsCompras)
        return {EsCentral ? QStringLiteral("Registro de Compras consolidado") : QStringLiteral("Registro de Compras "),
                EsCentral ? QStringLiteral("Registro de compras consolidado - Resúmenes por tipo de documento")
                          : QStringLiteral("Registro de compras - Resúmenes por tipo de documento"),
                QStringLiteral("Generar archivo de Documentos NO Electrónicos recibidos"),
                QStringLiteral("Generar archivo de Caracterización de Compra")};
    return {EsCentral ? QStringLiteral("Registro de Ventas consolidado ") : QStringLiteral("Registro de Ventas "),
            EsCentral ? QStringLiteral("Registro de ventas consolidado - Resúmenes por tipo de documento")
                      : QStringLiteral("Registro de ventas - Resúmenes por tipo de documento"),
            QStringLiteral("Generar archivo de Documentos NO Electrónicos emitidos"),
            QStringLiteral("Generar archivo de Resúmenes de Venta")};
}

QString TituloPestanaCompras(const QString& aTitulo, int aFilas)
{
    return aFilas > 0 ? aTitulo + QStringLiteral(" (") + QString::number(aFilas) + u')' : aTitulo;
}

TfrmRegistroComprasVentas::TfrmRegistroComprasVentas(QWidget* aOwner) : TfrmAncestroImpresionERP(aOwner)
{
    setObjectName(QStringLiteral("frmRegistroComprasVentas"));
    EjecutarVentana = [](TfrmAncestroInicialERP& f) { f.showModal(); };
    // The books' branch picker: no book module, the current choice preselected, every branch listed.
    ElegirSucursales = [](QWidget* aOwner, TDataSet* aConsultas, const QString& aPreseleccion, QStringList& aElegidas) {
        std::unique_ptr<TfrmSeleccionadorSucursales> selector(
            TfrmAncestroInicialERP::Crear<TfrmSeleccionadorSucursales>(aOwner, nullptr, aPreseleccion, false));
        selector->DstConsultas = dynamic_cast<TCustomADODataSet*>(aConsultas);
        if (selector->showModal() != 1)
            return false;
        aElegidas = selector->SucursalesSeleccionadas();
        return true;
    };
    MostrarDetalle = [this](const QString& t, bool c, TTipoFiltro f) { MostrarDetalleResumen(t, c, f); };

    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    QFont negrita = font();
    negrita.setBold(true);

    GroupTitulo = new QGroupBox(panel);
    GroupTitulo->setObjectName(QStringLiteral("GroupTitulo"));
    auto* capaTitulo = new QHBoxLayout(GroupTitulo);
    lblTitulo = new QLabel(GroupTitulo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setFont(negrita);
    lblPeriodo = new QLabel(QStringLiteral("Período:"), GroupTitulo);
    lblPeriodo->setFont(negrita);
    edtPeriodo = new TDateJw(GroupTitulo);
    edtPeriodo->setObjectName(QStringLiteral("edtPeriodo"));
    edtPeriodo->SetDisplayDate(QStringLiteral("mm/yyyy"));
    edtPeriodo->SetEditDate(QStringLiteral("mm/yyyy"));
    edtPeriodo->SetMaskDate(QStringLiteral("00/0000"));
    edtPeriodo->SetEditPeriod(true);
    edtPeriodo->SetEmptyDate(true);
    edtPeriodo->SetLinkStyle(lsEllipsis);
    edtPeriodo->setFixedWidth(90);
    edtPeriodo->OnButtonClick = [this](QObject*) { Proteger(this, [this] { edtPeriodoButtonClick(); }); };
    actConsultarResumen = new QAction(QStringLiteral("Consultar"), this);
    actConsultarResumen->setObjectName(QStringLiteral("actConsultarResumen"));
    actConsultarResumen->setStatusTip(QStringLiteral("Consultar el período"));
    // The window's refresh is its consultation: F5 consults the period shown, as "Consultar" does.
    actConsultarResumen->setShortcut(QKeySequence(Qt::Key_F5));
    btnConsultar = new QPushButton(actConsultarResumen->text(), GroupTitulo);
    btnConsultar->setObjectName(QStringLiteral("btnConsultar"));
    connect(btnConsultar, &QPushButton::clicked, actConsultarResumen, &QAction::trigger);
    connect(actConsultarResumen, &QAction::triggered, this,
            [this] { Proteger(this, [this] { actConsultarResumenExecute(); }); });
    // The period stays right-aligned before the consult button.
    capaTitulo->addWidget(lblTitulo, 1);
    capaTitulo->addWidget(lblPeriodo);
    capaTitulo->addWidget(edtPeriodo);
    capaTitulo->addWidget(btnConsultar);
    capa->addWidget(GroupTitulo);

    // The buttons, made once and placed on the purchases' first tab or under the sales grid.
    actConciliarComprobantes = new QAction(QStringLiteral("Conciliar documentos"), this);
    actConciliarComprobantes->setObjectName(QStringLiteral("actConciliarComprobantes"));
    actConciliarComprobantes->setToolTip(QStringLiteral("Conciliación de documentos"));
    actSeleccionarSucursales = new QAction(QStringLiteral("Seleccionar sucursales"), this);
    actSeleccionarSucursales->setObjectName(QStringLiteral("actSeleccionarSucursales"));
    actSeleccionarSucursales->setVisible(false);
    connect(actConciliarComprobantes, &QAction::triggered, this,
            [this] { Proteger(this, [this] { actConciliarComprobantesExecute(); }); });
    connect(actSeleccionarSucursales, &QAction::triggered, this,
            [this] { Proteger(this, [this] { actSeleccionarSucursalesExecute(); }); });

    GroupCompras = new QGroupBox(panel);
    GroupCompras->setObjectName(QStringLiteral("GroupCompras"));
    auto* capaCompras = new QVBoxLayout(GroupCompras);
    pcCompra = new QTabWidget(GroupCompras);
    pcCompra->setObjectName(QStringLiteral("pcCompra"));
    auto* tsRegistro = new QWidget(pcCompra);
    auto* capaRegistro = new QVBoxLayout(tsRegistro);
    grdRegistro = CrearGrilla(tsRegistro, "grdRegistro");
    capaRegistro->addWidget(grdRegistro, 1);
    PanelBotones = new QWidget(tsRegistro);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    capaRegistro->addWidget(PanelBotones);
    pcCompra->addTab(tsRegistro, QStringLiteral("Registro"));
    grdPendientes = CrearGrilla(pcCompra, "grdPendientes");
    pcCompra->addTab(grdPendientes, QStringLiteral("Pendientes"));
    grdNoIncluir = CrearGrilla(pcCompra, "grdNoIncluir");
    pcCompra->addTab(grdNoIncluir, QStringLiteral("No incluir"));
    grdReclamados = CrearGrilla(pcCompra, "grdReclamados");
    pcCompra->addTab(grdReclamados, QStringLiteral("Reclamados"));
    capaCompras->addWidget(pcCompra);
    capa->addWidget(GroupCompras, 1);

    GroupVentas = new QGroupBox(panel);
    GroupVentas->setObjectName(QStringLiteral("GroupVentas"));
    auto* capaVentas = new QVBoxLayout(GroupVentas);
    grdComprobantes = CrearGrilla(GroupVentas, "grdComprobantes");
    capaVentas->addWidget(grdComprobantes, 1);
    PanelBotonesVentas = new QWidget(GroupVentas);
    PanelBotonesVentas->setObjectName(QStringLiteral("PanelBotonesVentas"));
    capaVentas->addWidget(PanelBotonesVentas);
    capa->addWidget(GroupVentas, 1);
    setCentralWidget(panel);

    btnConciliarDocumentos = new QPushButton(actConciliarComprobantes->text(), PanelBotones);
    btnConciliarDocumentos->setObjectName(QStringLiteral("btnConciliarDocumentos"));
    btnSeleccionarSucursales = new QPushButton(actSeleccionarSucursales->text(), PanelBotones);
    btnSeleccionarSucursales->setObjectName(QStringLiteral("btnSeleccionarSucursales"));
    btnSeleccionarSucursales->setToolTip(QStringLiteral("Seleccionar sucursales"));
    btnGenerarArchivo = new QPushButton(PanelBotones);
    btnGenerarArchivo->setObjectName(QStringLiteral("btnGenerarArchivo"));
    btnGenerarArchivoResumen = new QPushButton(PanelBotones);
    btnGenerarArchivoResumen->setObjectName(QStringLiteral("btnGenerarArchivoResumen"));
    // The two file buttons are the window's actions as well: listed with a key the user may give them.
    actGenerarArchivo = new QAction(this);
    actGenerarArchivo->setObjectName(QStringLiteral("actGenerarArchivo"));
    actGenerarArchivoResumen = new QAction(this);
    actGenerarArchivoResumen->setObjectName(QStringLiteral("actGenerarArchivoResumen"));
    for (auto [accion, boton] : {std::pair{actGenerarArchivo, btnGenerarArchivo},
                                 std::pair{actGenerarArchivoResumen, btnGenerarArchivoResumen}}) {
        connect(boton, &QPushButton::clicked, accion, &QAction::trigger);
        connect(accion, &QAction::changed, boton, [a = accion, b = boton] {
            b->setText(a->text());
            b->setEnabled(a->isEnabled());
        });
    }
    connect(btnConciliarDocumentos, &QPushButton::clicked, actConciliarComprobantes, &QAction::trigger);
    connect(btnSeleccionarSucursales, &QPushButton::clicked, actSeleccionarSucursales, &QAction::trigger);
    connect(actConciliarComprobantes, &QAction::changed, this,
            [this] { btnConciliarDocumentos->setVisible(actConciliarComprobantes->isVisible()); });
    connect(actSeleccionarSucursales, &QAction::changed, this,
            [this] { btnSeleccionarSucursales->setVisible(actSeleccionarSucursales->isVisible()); });
    connect(actGenerarArchivo, &QAction::triggered, this,
            [this] { Proteger(this, [this] { btnGenerarArchivoClick(); }); });
    connect(actGenerarArchivoResumen, &QAction::triggered, this,
            [this] { Proteger(this, [this] { btnGenerarArchivoResumenClick(); }); });
    for (QAction* a : {actConsultarResumen, actConciliarComprobantes, actSeleccionarSucursales, actGenerarArchivo,
                       actGenerarArchivoResumen})
        RegistrarAccion(a);

    calpt = new TCalendarPopupJw(this);
    calpt->SetFirstYear(2017);
    calpt->SetCalendar(true);
    calpt->SetStdCalendar(false);
    calpt->SetClock(false);
    calpt->OnClick = [this](QObject*) {
        if (!edtPeriodo->IsEmpty())
            if (const QString e = ErrorPeriodoConciliacion(false, edtPeriodo->DateTime().ToDateTime()); !e.isEmpty())
                throw Exception(e);
    };
    resize(1000, 560);
}

TfrmRegistroComprasVentas::~TfrmRegistroComprasVentas()
{
    for (TDBGridJw* g : {grdComprobantes, grdRegistro, grdPendientes, grdNoIncluir, grdReclamados})
        if (g)
            g->SetDataSource(nullptr);
}

TDBGridJw* TfrmRegistroComprasVentas::CrearGrilla(QWidget* aPadre, const char* aNombre)
{
    auto* g = new TDBGridJw(aPadre);
    g->setObjectName(QString::fromLatin1(aNombre));
    g->SetReadOnly(true);
    g->CanInsert = false;
    g->CanDelete = false;
    g->OnClickEnlace = [this, g](const TRegistroGrilla& r, const QString&) {
        Proteger(this, [this, g, r] { AbrirDetalle(g, r.Fila); });
    };
    return g;
}

void TfrmRegistroComprasVentas::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    OcultarNavegacion();
    OcultarAccionesRegistro();
    actActualizar->setVisible(false);
    actAceptar->setVisible(false);
    actCancelar->setVisible(false);
    actNuevo->setVisible(false);
    actEliminar->setVisible(false);
    actBuscar->setVisible(false);
    if (QToolBar* barra = BarraUtiles())
        barra->insertAction(actImprimir, actConciliarComprobantes);
    // The reconciliation is in the "Archivo" menu too, before printing.
    if (QMenu* archivo = MenuArchivo())
        archivo->insertAction(actImprimir, actConciliarComprobantes);
}

void TfrmRegistroComprasVentas::CargarImagenes()
{
    TfrmAncestroImpresionERP::CargarImagenes();
    QIcon icono;
    QxRepositoryImages().GetIcon(ieActSeleccionarComprobantes, icono, is16p);
    if (actConciliarComprobantes)
        actConciliarComprobantes->setIcon(icono);
}

void TfrmRegistroComprasVentas::AsignarTitulos()
{
    const TTitulosRegistro t = TitulosRegistro(FEsCompras, FEsCentral);
    setWindowTitle(t.Ventana);
    lblTitulo->setText(t.Titulo);
    actGenerarArchivo->setText(t.ArchivoNoElectronicos);
    actGenerarArchivoResumen->setText(t.ArchivoResumen);
}

void TfrmRegistroComprasVentas::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    AsignarTitulos();
    const TDateTime hoy = Date();
    edtPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(YearOf(hoy), MonthOf(hoy), 1)));
    // The buttons: reconcile and branches on the left, the two file buttons on the right.
    QWidget* destino = FEsCompras ? PanelBotones : PanelBotonesVentas;
    delete destino->layout();
    auto* fila = new QHBoxLayout(destino);
    fila->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b :
         {btnSeleccionarSucursales, btnConciliarDocumentos, btnGenerarArchivo, btnGenerarArchivoResumen}) {
        b->setParent(destino);
        if (b == btnGenerarArchivo)
            fila->addStretch();
        fila->addWidget(b);
    }
    btnConciliarDocumentos->setVisible(actConciliarComprobantes->isVisible());
    btnSeleccionarSucursales->setVisible(actSeleccionarSucursales->isVisible());
    btnGenerarArchivo->show();
    btnGenerarArchivoResumen->show();
    GroupVentas->setVisible(!FEsCompras);
    GroupCompras->setVisible(FEsCompras);
    if (FEsCompras)
        pcCompra->setCurrentIndex(0);
    FSucursales.clear();
    if (FEsCentral)
        ConfigurarCentral();
    calpt->SetDoubleSize(false);
    actConsultarResumenExecute();
}

void TfrmRegistroComprasVentas::ConfigurarCentral()
{
    actConciliarComprobantes->setVisible(false);
    actSeleccionarSucursales->setVisible(true);
    btnConciliarDocumentos->setVisible(false);
    btnSeleccionarSucursales->setVisible(true);
    // Enabled once branches are chosen.
    actGenerarArchivo->setEnabled(false);
    actGenerarArchivoResumen->setEnabled(false);
    AgregarBotonMinimizar(*this);
}

TDateTime TfrmRegistroComprasVentas::PeriodoElegido() const { return edtPeriodo->DateTime().ToDateTime(); }

void TfrmRegistroComprasVentas::ValidarPeriodo()
{
    edtPeriodo->ValidateEdit();
    const QString e = ErrorPeriodoConciliacion(edtPeriodo->IsEmpty(), edtPeriodo->IsEmpty() ? 0 : PeriodoElegido());
    if (!e.isEmpty())
        throw Exception(e);
}

void TfrmRegistroComprasVentas::ColumnasResumen(TDBGridJw* aGrilla, const QStringList& aCampos)
{
    aGrilla->Modelo()->SetFieldNames(aCampos);
    aGrilla->SetColumnaEnlace(QStringLiteral("DETALLE"));
    AjustarColumnasRegistro(*aGrilla);
}

void TfrmRegistroComprasVentas::actConsultarResumenExecute()
{
    if (!FDataModule)
        return;
    if (FEsCentral)
        if (auto* central = dynamic_cast<TdmRegistroDeComprasYVentasCentralizado*>(FDataModule))
            central->SetSucursales(FSucursales);
    ValidarPeriodo();
    const auto aplicar = [this](TDBGridJw* aGrilla, TDataSource* aFuente, const TColumnas& aColumnas) {
        QStringList campos;
        if (TDataSet* ds = aFuente->DataSet())
            for (const auto& [campo, titulo] : aColumnas)
                if (TField* f = ds->FindField(QLatin1String(campo))) {
                    f->SetDisplayLabel(QString::fromUtf8(titulo));
                    campos << QLatin1String(campo);
                }
        aGrilla->SetDataSource(aFuente);
        ColumnasResumen(aGrilla, campos);
    };
    if (FEsCompras) {
        FDataModule->ActualizarGrillasResumenCompras(PeriodoElegido());
        aplicar(grdRegistro, FDataModule->dsComprasRegistro.get(), ColumnasCompras("Total documento", "Monto Neto"));
        aplicar(grdPendientes, FDataModule->dsComprasPendientes.get(),
                ColumnasCompras("Total documento", "Monto neto"));
        aplicar(grdNoIncluir, FDataModule->dsComprasNoIncluir.get(), ColumnasCompras("Total documentos", "Monto neto"));
        aplicar(grdReclamados, FDataModule->dsComprasReclamados.get(),
                ColumnasCompras("Total documentos", "Monto neto"));
        const std::pair<const char*, TCustomMemDataJw*> pestanas[] = {
            {"Registro", FDataModule->cmdComprasRegistro.get()},
            {"Pendientes", FDataModule->cmdtComprasPendientes.get()},
            {"No incluir", FDataModule->cmdComprasNoIncluir.get()},
            {"Reclamados", FDataModule->cmdComprasReclamados.get()},
        };
        for (int i = 0; i < 4; ++i)
            pcCompra->setTabText(
                i, TituloPestanaCompras(QString::fromUtf8(pestanas[i].first),
                                        pestanas[i].second->Active() ? pestanas[i].second->RecordCount() : 0));
    } else {
        FDataModule->ActualizarGrillaResumenVentas(PeriodoElegido());
        aplicar(grdComprobantes, FDataModule->dsResumenTipoDocVentas.get(), ColumnasVentas());
    }
}

void TfrmRegistroComprasVentas::edtPeriodoButtonClick()
{
    edtPeriodo->ValidateEdit();
    calpt->PopupEx(edtPeriodo->DateTime(), edtPeriodo);
}

void TfrmRegistroComprasVentas::btnGenerarArchivoClick()
{
    ValidarPeriodo();
    GenerarArchivo(FEsCompras ? taNoElectCompras : taNoElectVentas);
}

void TfrmRegistroComprasVentas::btnGenerarArchivoResumenClick()
{
    ValidarPeriodo();
    GenerarArchivo(FEsCompras ? taCaracterizacionCompra : taResumenVenta);
}

void TfrmRegistroComprasVentas::GenerarArchivo(TipoArchivoAGenerar aTipo)
{
    ValidarPeriodo();
    std::unique_ptr<TfrmGeneradorArchivoRegistroComprasVentas> f(
        TfrmAncestroInicialERP::Crear<TfrmGeneradorArchivoRegistroComprasVentas>(this));
    f->SetDataModule(FDataModule);
    f->SetPeriodo(PeriodoElegido());
    if (FDataModule)
        FDataModule->SetTipoArchivoAGenerar(aTipo);
    f->SetTipoArchivoAGenerar(aTipo);
    f->SetEsCentral(FEsCentral);
    EjecutarVentana(*f);
}

void TfrmRegistroComprasVentas::actConciliarComprobantesExecute()
{
    std::unique_ptr<TfrmSeleccionArchivosCSVConciliacion> f(
        TfrmAncestroInicialERP::Crear<TfrmSeleccionArchivosCSVConciliacion>(this));
    f->SetEsCompras(FEsCompras);
    f->SetDataModule(FDataModule);
    f->SetearFormSegunModulo();
    EjecutarVentana(*f);
}

void TfrmRegistroComprasVentas::actSeleccionarSucursalesExecute()
{
    QStringList elegidas;
    if (!ElegirSucursales(this, FDataModule ? FDataModule->dstConsultas.get() : nullptr, FSucursales, elegidas))
        return;
    FSucursales = elegidas.join(u',');
    actConsultarResumenExecute();
    actGenerarArchivo->setEnabled(true);
    actGenerarArchivoResumen->setEnabled(true);
}

void TfrmRegistroComprasVentas::AbrirDetalle(TDBGridJw* aGrilla, int aFila)
{
    TDataSet* ds = aGrilla && aGrilla->DataSource() ? aGrilla->DataSource()->DataSet() : nullptr;
    if (!ds || aFila < 0 || aFila >= ds->ViewRecordCount())
        return;
    const QString tipo = ds->ValueAt(aFila, ds->FieldByName(QStringLiteral("T_DOC_DTE"))).ToString();
    if (aGrilla == grdComprobantes)
        MostrarDetalle(tipo, false, tRegistros);
    else if (aGrilla == grdRegistro)
        MostrarDetalle(tipo, true, tRegistros);
    else if (aGrilla == grdPendientes)
        MostrarDetalle(tipo, true, tPendientes);
    else if (aGrilla == grdNoIncluir)
        MostrarDetalle(tipo, true, tNoIncluir);
    else if (aGrilla == grdReclamados)
        MostrarDetalle(tipo, true, tReclamados);
}

void TfrmRegistroComprasVentas::MostrarDetalleResumen(const QString& aTipo, bool aEsCompras, TTipoFiltro aTipoFiltro)
{
    if (!FDataModule)
        return;
    FDataModule->ConsultarDetalleResumenVentaPorTipo(PeriodoElegido(), aTipo, aEsCompras, aTipoFiltro);
    std::unique_ptr<TfrmDetalleResumenPorTipoDocumento> f(
        TfrmAncestroInicialERP::Crear<TfrmDetalleResumenPorTipoDocumento>(this));
    f->SetDataSource(FDataModule->dsDetalleResumenPorTipo.get());
    f->SetTipoDocumanto(aTipo);
    f->SetEsCompras(aEsCompras);
    f->SetEsCentral(FEsCentral);
    if (aEsCompras) {
        f->TituloTipoTransaccionVenta = QStringLiteral("Tipo compra");
        f->TituloRut = QStringLiteral("RUT proveedor");
    }
    EjecutarVentana(*f);
}

TDBGridJw* TfrmRegistroComprasVentas::GrillaActiva() const
{
    if (!FEsCompras)
        return grdComprobantes;
    const TDBGridJw* grillas[] = {grdRegistro, grdPendientes, grdNoIncluir, grdReclamados};
    const int i = pcCompra->currentIndex();
    return const_cast<TDBGridJw*>(i >= 0 && i < 4 ? grillas[i] : grdRegistro);
}

void TfrmRegistroComprasVentas::Imprimir()
{
    PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmTxtFile, pmExcel, pmSelection});
    TDBGridJw* grilla = GrillaActiva();
    DsGrilla = grilla->DataSource();
    // The visible view's grid is what the screen, the printer and the selection print.
    SetComponenteAImpremir(grilla);
    TfrmAncestroImpresionERP::Imprimir();
}

void TfrmRegistroComprasVentas::actAyudaExecute()
{
    const TTemaAyudaRegistro t =
        AyudaRegistro(FEsCompras, FEsCentral, Inicializacion().ExisteSistema(QLatin1Char('P')));
    HtmlHelpContext(t.Tema, IncludeTrailingPathDelimiter(Inicializacion().SystemDir()) + NombreArchivoAyuda(t.Archivo),
                    this);
}
