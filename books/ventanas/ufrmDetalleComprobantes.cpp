#include "books/ventanas/ufrmDetalleComprobantes.h"

#include "books/udmLibroDespacho.h"
#include "books/ventanas/uColumnasDocumentos.h"
#include "books/ventanas/ufrmAncestroLibros.h"
#include "books/ventanas/uLibrosReglas.h"
#include "books/ventanas/uListasLookup.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWMaskEdit.h"
#include "controls/UCWNumEdit.h"
#include "controls/core/DatasetTableModel.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicarMascaras.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/dataset/DataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An amount bound: the library's numeric edit in the installation's amount format (its masks are applied when the
// window is shown), empty meaning no bound.
TNumEditJw* Monto(QWidget* Padre, const QString& Nombre)
{
    auto* e = new TNumEditJw(Padre);
    e->setObjectName(Nombre);
    e->SetDecimalPlaces(2);
    e->SetSeparator(true);
    e->SetEditFormatJW(QStringLiteral("IMPORTE"));
    // As wide as the database's largest amount (13 whole digits and two decimals), which the edit paints
    // right-aligned and would otherwise show without its first digits; the filters still fit a 1366-pixel screen.
    QStyleOptionFrame marco;
    marco.initFrom(e);
    const int texto = e->fontMetrics().horizontalAdvance(FormatFloat(QStringLiteral("#,##0.00"), 9999999999999.99));
    const QSize contenido(texto + 12, e->sizeHint().height());
    e->setFixedWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &marco, contenido, e).width());
    return e;
}

QGroupBox* Rango(QWidget* Padre, const QString& Titulo, QWidget* Desde, QWidget* Hasta,
                 const QString& EtiquetaDesde = QStringLiteral("Desde:"),
                 const QString& EtiquetaHasta = QStringLiteral("Hasta:"))
{
    auto* g = new QGroupBox(Titulo, Padre);
    auto* c = new QHBoxLayout(g);
    c->addWidget(new QLabel(EtiquetaDesde, g));
    c->addWidget(Desde);
    c->addWidget(new QLabel(EtiquetaHasta, g));
    c->addWidget(Hasta);
    return g;
}

// Runs a step of an action and shows its failure.
void Mostrando(const std::function<void()>& Paso)
{
    try {
        Paso();
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        KolvyMessageBoxActiveForm(texto, TituloAplicacion(), 0x30);
    }
}

}  // namespace

TfrmDetalleComprobantes::TfrmDetalleComprobantes(QWidget* aOwner, TFiltro& aFiltro, TdmLibro& aDmLibro)
    : TfrmAncestroImpresionERP(aOwner), FFiltro(aFiltro), FdmLibro(aDmLibro)
{
    setObjectName(QStringLiteral("frmDetalleComprobantes"));
    FdsComprobantes = std::make_unique<TDataSource>();
    FdsCompSelec = std::make_unique<TDataSource>();
    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    gbxFiltros = new QGroupBox(panel);
    gbxFiltros->setObjectName(QStringLiteral("gbxFiltros"));
    auto* capaFiltros = new QVBoxLayout(gbxFiltros);
    gbxTopComp = new QGroupBox(gbxFiltros);
    gbxTopComp->setObjectName(QStringLiteral("gbxTopComp"));
    // Two rows: the documents, then the total and the receiver.
    auto* capaTop = new QGridLayout(gbxTopComp);
    neMontoDesde = Monto(gbxTopComp, QStringLiteral("neMontoDesde"));
    neMontoHasta = Monto(gbxTopComp, QStringLiteral("neMontoHasta"));
    capaTop->addWidget(Rango(gbxTopComp, QStringLiteral(" Monto total "), neMontoDesde, neMontoHasta), 1, 0);
    auto* gbxComprobantes = new QGroupBox(QStringLiteral(" Documentos "), gbxTopComp);
    {
        auto* c = new QHBoxLayout(gbxComprobantes);
        cbxCompEnv = new QCheckBox(QStringLiteral("Enviados"), gbxComprobantes);
        cbxCompEnv->setObjectName(QStringLiteral("cbxCompEnv"));
        cbxCompNoEnv = new QCheckBox(QStringLiteral("No Enviados"), gbxComprobantes);
        cbxCompNoEnv->setObjectName(QStringLiteral("cbxCompNoEnv"));
        lkpTipoComp = CrearLookup(gbxComprobantes, QStringLiteral("lkpTipoComp"), CamposTiposComp(), 320);
        lkpTipoComp->setFixedWidth(90);
        edtDesdeComp = CrearEditorFolio(gbxComprobantes, QStringLiteral("edtDesdeComp"));
        edtHastaComp = CrearEditorFolio(gbxComprobantes, QStringLiteral("edtHastaComp"));
        c->addWidget(cbxCompEnv);
        c->addWidget(cbxCompNoEnv);
        c->addWidget(new QLabel(QStringLiteral("Documento:"), gbxComprobantes));
        c->addWidget(lkpTipoComp);
        c->addWidget(new QLabel(QStringLiteral("Desde:"), gbxComprobantes));
        c->addWidget(edtDesdeComp);
        c->addWidget(new QLabel(QStringLiteral("Hasta:"), gbxComprobantes));
        c->addWidget(edtHastaComp);
    }
    capaTop->addWidget(gbxComprobantes, 0, 0, 1, 2);
    // The customers by code; a long name widens the open list, not the window.
    lkpDesdeCli = CrearLookup(gbxTopComp, QStringLiteral("lkpDesdeCli"), CamposClientes(), 520);
    lkpHastaCli = CrearLookup(gbxTopComp, QStringLiteral("lkpHastaCli"), CamposClientes(), 520);
    for (TDBLookupComboBoxJw* c : {lkpDesdeCli, lkpHastaCli})
        c->setMinimumWidth(130);
    capaTop->addWidget(Rango(gbxTopComp, QStringLiteral(" Datos receptor "), lkpDesdeCli, lkpHastaCli,
                             QStringLiteral("Desde cliente:"), QStringLiteral("Hasta cliente:")),
                       1, 1);
    capaTop->setColumnStretch(1, 1);
    capaFiltros->addWidget(gbxTopComp);
    auto* propios = new QWidget(gbxFiltros);
    auto* capaPropios = new QHBoxLayout(propios);
    capaPropios->setContentsMargins(0, 0, 0, 0);
    capaFiltros->addWidget(propios);
    CrearFiltrosPropiosArea = propios;

    Splitter = new QSplitter(Qt::Vertical, panel);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    auto* arriba = new QWidget(Splitter);
    // Above the splitter, the filters and the offered documents keep more than 280 pixels: it is dragged no
    // further up.
    arriba->setMinimumHeight(AltoMinimoArriba);
    auto* capaArriba = new QVBoxLayout(arriba);
    capaArriba->setContentsMargins(0, 0, 0, 0);
    capaArriba->addWidget(gbxFiltros);
    grdComp = new TDBGridJw(arriba);
    grdComp->setObjectName(QStringLiteral("grdComp"));
    grdComp->SetReadOnly(true);
    grdComp->CanInsert = false;
    grdComp->CanDelete = false;
    grdComp->SetDataSource(FdsComprobantes.get());
    capaArriba->addWidget(grdComp);
    gbxAgregar = new QGroupBox(arriba);
    auto* capaAgregar = new QHBoxLayout(gbxAgregar);
    auto* btnMarcar = new QPushButton(gbxAgregar);
    auto* btnDesmarcar = new QPushButton(gbxAgregar);
    auto* btnAgregar = new QPushButton(gbxAgregar);
    btnAgregar->setObjectName(QStringLiteral("btnAddComp"));
    capaAgregar->addWidget(btnMarcar);
    capaAgregar->addWidget(btnDesmarcar);
    capaAgregar->addStretch();
    capaAgregar->addWidget(btnAgregar);
    capaArriba->addWidget(gbxAgregar);
    gbxSelec = new QGroupBox(QStringLiteral("Documentos seleccionados"), Splitter);
    gbxSelec->setObjectName(QStringLiteral("gbxSelec"));
    auto* capaSelec = new QVBoxLayout(gbxSelec);
    grdCompSelec = new TDBGridJw(gbxSelec);
    grdCompSelec->setObjectName(QStringLiteral("grdCompSelec"));
    grdCompSelec->SetReadOnly(true);
    grdCompSelec->CanInsert = false;
    grdCompSelec->SetDataSource(FdsCompSelec.get());
    capaSelec->addWidget(grdCompSelec);
    // The chosen documents may be closed by dragging the splitter down; its hint says what dragging it does.
    Splitter->setCollapsible(0, false);
    Splitter->setCollapsible(1, true);
    ActualizarHintSplitter();
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { ActualizarHintSplitter(); });
    capa->addWidget(Splitter, 1);
    setCentralWidget(panel);

    const auto accion = [this](const char* nombre, const QString& texto, QPushButton* boton) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        RegistrarAccion(a);
        boton->setText(texto);
        connect(boton, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, boton, [a, boton] { boton->setEnabled(a->isEnabled()); });
        return a;
    };
    actAddComp = accion("actAddComp", QStringLiteral("Agregar documentos seleccionados"), btnAgregar);
    actSelectAll = accion("actSelectAll", QStringLiteral("Marcar todos"), btnMarcar);
    actUnSelectAll = accion("actUnSelectAll", QStringLiteral("Desmarcar todos"), btnDesmarcar);
    connect(actAddComp, &QAction::triggered, this, [this] {
        Mostrando([this] {
            // The refusals of this addition only: a document refused before and ticked again is listed once.
            FdmLibro.LimpiarErrores();
            AgregarSeleccionados();
            if (!FdmLibro.ComprobantesConErrores().empty() && FAlRechazar)
                FAlRechazar();
        });
    });
    connect(actSelectAll, &QAction::triggered, this, [this] { MarcarTodos(true); });
    connect(actUnSelectAll, &QAction::triggered, this, [this] { MarcarTodos(false); });
    connect(grdComp, &QTableView::clicked, this, [this](const QModelIndex& i) { ClickOfrecido(i); });
    resize(1100, 700);
}

TfrmDetalleComprobantes::~TfrmDetalleComprobantes()
{
    if (grdComp)
        grdComp->SetDataSource(nullptr);
    if (grdCompSelec)
        grdCompSelec->SetDataSource(nullptr);
    if (!FAceptado)
        FdmLibro.LimpiarTemporales();
}

TfrmAncestroInicialERP* TfrmDetalleComprobantes::VentanaDelLibro() const
{
    return parentWidget() ? qobject_cast<TfrmAncestroInicialERP*>(parentWidget()->window()) : nullptr;
}

void TfrmDetalleComprobantes::actAyudaExecute()
{
    // The book's help file at the book's context (the window opened from it has none of its own).
    if (TfrmAncestroInicialERP* libro = VentanaDelLibro()) {
        libro->actAyudaExecute();
        return;
    }
    TfrmAncestroImpresionERP::actAyudaExecute();
}

void TfrmDetalleComprobantes::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    SetTituloReporte(QStringLiteral("Detalle de documentos"));
    // The documents of a book: its help is the book's.
    if (auto* libro = VentanaDelLibro(); libro && HelpContext() == 0)
        SetHelpContext(libro->HelpContext());
    CrearFiltrosPropios(CrearFiltrosPropiosArea);
    FManual = DeboSeleccionarComp(FFiltro);
    ConfigurarFuentesDatos();
    if (FManual) {
        gbxTopComp->setVisible(true);
        FdmLibro.CopiarCompSelecATemporal();
        grdCompSelec->CanDelete = true;
        grdCompSelec->setProperty("PermiteEliminar", true);
        Reenlazar();
    } else {
        gbxFiltros->setVisible(false);
        grdComp->parentWidget()->setVisible(false);
        RefrescarDatos();
    }
    setWindowState(Qt::WindowMaximized);
}

void TfrmDetalleComprobantes::LlenarLookup(TDBLookupComboBoxJw* Lookup, TDataSet* Datos)
{
    if (TListaLookup* lista = ListaDe(Lookup))
        lista->Llenar(Datos);
}

TNumEditJw* TfrmDetalleComprobantes::CrearMonto(QWidget* Padre, const QString& Nombre) { return Monto(Padre, Nombre); }

double TfrmDetalleComprobantes::ValorMonto(const TNumEditJw* Edit)
{
    // The window's text, read whether or not the edit was left (an action may run while it is being typed in), by the
    // edit's own rule: "92,000" is 92000 whatever separators the installation shows.
    return Edit->ValorTexto();
}

void TfrmDetalleComprobantes::ActualizarHintSplitter()
{
    const QList<int> alturas = Splitter->sizes();
    const bool cerrado = alturas.size() > 1 && alturas[1] == 0 && Splitter->isVisible();
    const QString hint = HintSplitterSeleccionados(cerrado);
    Splitter->setToolTip(hint);
    if (QSplitterHandle* h = Splitter->handle(1))
        h->setToolTip(hint);
}

TMaskEditJw* CrearEditorFolio(QWidget* Padre, const QString& Nombre)
{
    auto* e = new TMaskEditJw(Padre);
    e->setObjectName(Nombre);
    e->SetEditMask(MascaraFolio());
    // As wide as a folio: the room left on the row stays beside it.
    e->setFixedWidth(140);
    return e;
}

QGroupBox* TfrmDetalleComprobantes::CrearRango(QWidget* Padre, const QString& Titulo, QWidget* Desde, QWidget* Hasta)
{
    return Rango(Padre, Titulo, Desde, Hasta);
}

void TfrmDetalleComprobantes::ConfigurarFuentesDatos()
{
    try {
        LlenarLookup(lkpTipoComp, FdmLibro.ConsultarTiposComp());
        TDataSet* clientes = FdmLibro.ConsultarClientes();
        LlenarLookup(lkpDesdeCli, clientes);
        LlenarLookup(lkpHastaCli, clientes);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmDetalleComprobantes.ConfigurarFuentesDatos: ") +
                                        QString::fromLocal8Bit(e.what()));
    }
}

void TfrmDetalleComprobantes::Reenlazar()
{
    FdsComprobantes->SetDataSet(nullptr);
    FdsCompSelec->SetDataSet(nullptr);
    const bool ajuste = FFiltro.TipoEnvio() == QStringLiteral("Ajuste");
    if (FManual) {
        TDataSet* ofrecidos = FdmLibro.ConsultaComp();
        if (ofrecidos->Active()) {
            PresentarColumnasDocumentos(*ofrecidos);
            if (TField* c = ofrecidos->FindField(QStringLiteral("CORRECCION"))) {
                c->SetDisplayLabel(QStringLiteral("Corrección"));
                c->SetVisible(ajuste);
            }
            FdsComprobantes->SetDataSet(ofrecidos);
            // The tick and the correction first, then the documents' visible columns.
            QStringList columnas{QStringLiteral("Seleccionado")};
            if (ajuste)
                columnas << QStringLiteral("CORRECCION");
            for (int i = 0; i < ofrecidos->FieldCount(); ++i) {
                const TField* f = ofrecidos->Fields(i);
                if (f->Visible() && !columnas.contains(f->FieldName()) &&
                    f->FieldName() != QStringLiteral("CORRECCION"))
                    columnas << f->FieldName();
            }
            grdComp->Modelo()->SetFieldNames(columnas);
            grdComp->SetColumnaMarca(QStringLiteral("Seleccionado"));
        }
        if (TDataSet* temporal = FdmLibro.TemporalCompSelec()) {
            PresentarColumnasDocumentos(*temporal);
            if (TField* c = temporal->FindField(QStringLiteral("CORRECCION"))) {
                c->SetDisplayLabel(QStringLiteral("Corrección"));
                c->SetVisible(ajuste);
            }
            FdsCompSelec->SetDataSet(temporal);
        }
    } else if (TDataSet* docs = FdmLibro.Comprobantes()) {
        PresentarColumnasDocumentos(*docs);
        FdsCompSelec->SetDataSet(docs);
    }
    grdComp->resizeColumnsToContents();
    grdCompSelec->resizeColumnsToContents();
    ActualizarAcciones();
}

void TfrmDetalleComprobantes::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    if (!FMascarasAplicadas) {
        FMascarasAplicadas = true;
        AplicarMascaras2(MascarasLibros(this), this);
    }
    OcultarAccionesTeclado();
    OcultarPopUp();
    for (QAction* a : {actAceptar, actCancelar, actImprimir})
        a->setVisible(true);
    SetComponenteAImpremir(grdCompSelec);
    SetOrientacionVertical(false);
    // The filters keep their height whatever the splitter does: the part above it is dragged no further up than
    // the filters, the buttons and a few rows of the offered documents need (and never under 281 pixels).
    gbxFiltros->setSizePolicy(gbxFiltros->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    if (QWidget* arriba = Splitter->widget(0); arriba && arriba->layout())
        arriba->setMinimumHeight(std::max(AltoMinimoArriba, arriba->layout()->minimumSize().height() + 60));
    ActualizarAcciones();
}

void TfrmDetalleComprobantes::ActualizarAcciones()
{
    TfrmAncestroImpresionERP::ActualizarAcciones();
    if (!actAddComp)
        return;
    const TDataSet* ofrecidos = FdsComprobantes->DataSet();
    actAddComp->setEnabled(ofrecidos && ofrecidos->Active() && !ofrecidos->IsEmpty());
    const TDataSet* elegidos = FdsCompSelec->DataSet();
    actImprimir->setEnabled(elegidos && elegidos->Active() && !elegidos->IsEmpty());
    actAceptar->setEnabled(true);
    actCancelar->setEnabled(true);
}

void TfrmDetalleComprobantes::CargarFiltroDetalle()
{
    FFiltro.LimpiarFiltros();
    FFiltro.SetReceptorDesde(ClaveLookup(lkpDesdeCli));
    FFiltro.SetReceptorHasta(ClaveLookup(lkpHastaCli));
    FFiltro.SetEnviados(cbxCompEnv->isChecked());
    FFiltro.SetNoEnviados(cbxCompNoEnv->isChecked());
    FFiltro.SetTipoComp(ClaveLookup(lkpTipoComp));
    const auto folio = [](const QLineEdit* e) {
        const QString texto = FolioFiltro(e->text());
        return texto.isEmpty() ? Variant() : Variant(texto);
    };
    FFiltro.SetNCompDesde(folio(edtDesdeComp));
    FFiltro.SetNCompHasta(folio(edtHastaComp));
    FFiltro.SetMontoTotalDesde(ValorMonto(neMontoDesde));
    FFiltro.SetMontoTotalHasta(ValorMonto(neMontoHasta));
}

void TfrmDetalleComprobantes::RefrescarDatos()
{
    CargarFiltroDetalle();
    FdsComprobantes->SetDataSet(nullptr);
    FdsCompSelec->SetDataSet(nullptr);
    FdmLibro.ConsultarComprobantes(FFiltro);
    Reenlazar();
    OrdenarElegidos();
}

void TfrmDetalleComprobantes::OrdenarElegidos()
{
    // The order stays with the grid while its documents change (the working copy comes with the first addition).
    const TDataSet* elegidos = FdsCompSelec->DataSet();
    QList<TOrdenCampo> orden;
    for (const char* c : {"fecha_emis", "t_doc_dte", "n_comp"}) {
        const QString campo = QString::fromLatin1(c);
        if (elegidos && !elegidos->FindField(campo)) {
            // A column these documents do not have (the dispatch guides' list has no document type): left out of
            // the order, and no failure.
            ManagedLog().Write(ltTech, QStringLiteral("SetGridColumnOrder: sin la columna ") + campo);
            continue;
        }
        orden << TOrdenCampo(campo);
    }
    grdCompSelec->OrdenarPor(orden);
}

void TfrmDetalleComprobantes::MarcarTodos(bool Valor)
{
    if (!FManual)
        return;
    TDataSet* ofrecidos = FdmLibro.ConsultaComp();
    if (!ofrecidos->Active())
        return;
    for (ofrecidos->First(); !ofrecidos->Eof(); ofrecidos->Next()) {
        ofrecidos->Edit();
        ofrecidos->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(Valor);
        ofrecidos->Post();
    }
    ofrecidos->First();
}

void TfrmDetalleComprobantes::AgregarSeleccionados()
{
    if (!FManual) {
        // A book of every document of the period: none is chosen, each goes through the pre-check.
        FdmLibro.RevisarComprobantesDelLibro();
        return;
    }
    FdmLibro.AgregarCompSelecATemporal();
    Reenlazar();
}

void TfrmDetalleComprobantes::Aceptar()
{
    if (FManual)
        FdmLibro.CopiarTemporalACompSelec();
    FAceptado = true;
    FdsComprobantes->SetDataSet(nullptr);
    FdsCompSelec->SetDataSet(nullptr);
    FdmLibro.LimpiarTemporales();
}

void TfrmDetalleComprobantes::Cancelar()
{
    FdsComprobantes->SetDataSet(nullptr);
    FdsCompSelec->SetDataSet(nullptr);
    FdmLibro.LimpiarTemporales();
}

void TfrmDetalleComprobantes::AceptarDatos()
{
    Aceptar();
    SetModalResult(1);
}

void TfrmDetalleComprobantes::CancelarDatos()
{
    Cancelar();
    SetModalResult(2);
}

void TfrmDetalleComprobantes::closeEvent(QCloseEvent* e)
{
    if (!FAceptado)
        Cancelar();
    TfrmAncestroImpresionERP::closeEvent(e);
}

void TfrmDetalleComprobantes::ClickOfrecido(const QModelIndex& Indice)
{
    const TField* f = grdComp->Modelo()->FieldOfColumn(Indice.column());
    TDataSet* ofrecidos = FdsComprobantes->DataSet();
    if (!f || !ofrecidos || !FManual)
        return;
    if (f->FieldName() == QStringLiteral("CORRECCION") && FFiltro.TipoEnvio() == QStringLiteral("Ajuste")) {
        const TField* estado = ofrecidos->FindField(QStringLiteral("EstadoLibro"));
        std::optional<QString> letra;
        if (estado && !estado->IsNull())
            letra = estado->AsString();
        QMenu menu(this);
        for (const QString& item : ItemsCorreccion(letra))
            menu.addAction(item);
        if (QAction* elegida = menu.exec(QCursor::pos())) {
            ofrecidos->Edit();
            ofrecidos->FieldByName(QStringLiteral("CORRECCION"))->SetAsString(elegida->text());
            ofrecidos->Post();
        }
    }
}

void TfrmDetalleComprobantes::AntesDeImprimir()
{
    SetSubTitulosReporte(
        SubtituloDetalle(TituloReporteDetalle(), FFiltro.TipoLibro(), FFiltro.FechaDesde(), FFiltro.FechaHasta()));
}

// --- Sales -------------------------------------------------------------------------------------------------------------

void TfrmDetalleComprobantesVtas::CrearFiltrosPropios(QWidget* Area)
{
    neImpNoAfDesde = Monto(Area, QStringLiteral("neImpNoAfDesde"));
    neImpNoAfHasta = Monto(Area, QStringLiteral("neImpNoAfHasta"));
    neMontoNetoDesde = Monto(Area, QStringLiteral("neMontoNetoDesde"));
    neMontoNetoHasta = Monto(Area, QStringLiteral("neMontoNetoHasta"));
    neImpIVADesde = Monto(Area, QStringLiteral("neImpIVADesde"));
    neImpIVAHasta = Monto(Area, QStringLiteral("neImpIVAHasta"));
    Area->layout()->addWidget(Rango(Area, QStringLiteral(" Importe no afecto "), neImpNoAfDesde, neImpNoAfHasta));
    Area->layout()->addWidget(Rango(Area, QStringLiteral(" Monto afecto "), neMontoNetoDesde, neMontoNetoHasta));
    Area->layout()->addWidget(Rango(Area, QStringLiteral(" Monto I.V.A. "), neImpIVADesde, neImpIVAHasta));
}

void TfrmDetalleComprobantesVtas::ConfigurarFuentesDatos()
{
    TfrmDetalleComprobantes::ConfigurarFuentesDatos();
    // The chosen documents' amounts summed under the grid (and under its groups when grouped), in currency format.
    for (const char* c : {"IMPORTE", "IMPORTE_GR", "IMPORTE_EX", "IMPORTE_IV"})
        grdCompSelec->AgregarResumen({QString::fromLatin1(c), trSuma, FormatoMonedaResumen()});
}

void TfrmDetalleComprobantesVtas::CargarFiltroDetalle()
{
    TfrmDetalleComprobantes::CargarFiltroDetalle();
    if (auto* v = dynamic_cast<TFiltroVentas*>(&FFiltro)) {
        v->ImporteIVADesde = ValorMonto(neImpIVADesde);
        v->ImporteIVAHasta = ValorMonto(neImpIVAHasta);
        v->MontoNetoDesde = ValorMonto(neMontoNetoDesde);
        v->MontoNetoHasta = ValorMonto(neMontoNetoHasta);
        v->NoAfectaDesde = ValorMonto(neImpNoAfDesde);
        v->NoAfectaHasta = ValorMonto(neImpNoAfHasta);
    }
}

// --- Dispatch guides ---------------------------------------------------------------------------------------------------

void TfrmDetalleComprobantesDesp::CrearFiltrosPropios(QWidget* Area)
{
    // The folios as the guides' list shows them.
    for (TMaskEditJw* e : {edtDesdeComp, edtHastaComp})
        e->SetEditMask(MascaraFolioGuia());
    auto* tipos = new QGroupBox(QStringLiteral(" Tipo guias "), Area);
    auto* ct = new QHBoxLayout(tipos);
    cxcbTipoGuiaVentas = new QCheckBox(QStringLiteral("Ventas"), tipos);
    cxcbTipoGuiaTraslado = new QCheckBox(QStringLiteral("Traslados"), tipos);
    ct->addWidget(cxcbTipoGuiaVentas);
    ct->addWidget(cxcbTipoGuiaTraslado);
    auto* estados = new QGroupBox(QStringLiteral(" Estados "), Area);
    auto* ce = new QHBoxLayout(estados);
    cxcbEstadoFacturadas = new QCheckBox(QStringLiteral("Facturadas"), estados);
    cxcbEstadoEntregadas = new QCheckBox(QStringLiteral("Entregadas"), estados);
    cxcbEstadoAnuladas = new QCheckBox(QStringLiteral("Anuladas"), estados);
    ce->addWidget(cxcbEstadoFacturadas);
    ce->addWidget(cxcbEstadoEntregadas);
    ce->addWidget(cxcbEstadoAnuladas);
    // The transfer indicators: keyed on their number, listed by their text.
    const QList<TCampoLista> indicadores{{QStringLiteral("IdTraslado"), QStringLiteral("Indicador")},
                                         {QStringLiteral("Traslado"), QStringLiteral("Traslado")}};
    dblkpIndDesde = CrearLookup(Area, QStringLiteral("dblkpIndDesde"), indicadores, 0, QStringLiteral("Traslado"));
    dblkpIndHasta = CrearLookup(Area, QStringLiteral("dblkpIndHasta"), indicadores, 0, QStringLiteral("Traslado"));
    for (TDBLookupComboBoxJw* c : {dblkpIndDesde, dblkpIndHasta}) {
        c->setFixedWidth(190);
        if (auto* desp = dynamic_cast<TdmLibroDespacho*>(&FdmLibro))
            LlenarLookup(c, desp->IndicadoresTraslado());
    }
    Area->layout()->addWidget(tipos);
    Area->layout()->addWidget(estados);
    Area->layout()->addWidget(Rango(Area, QStringLiteral(" Indicadores "), dblkpIndDesde, dblkpIndHasta));
}

void TfrmDetalleComprobantesDesp::FormShow()
{
    TfrmDetalleComprobantes::FormShow();
    ListaDe(lkpTipoComp)->Agregar({QStringLiteral("52"), QStringLiteral("Guía de despacho electrónica")});
    lkpTipoComp->SetKeyValue(QStringLiteral("52"));
    lkpTipoComp->setEnabled(false);
}

void TfrmDetalleComprobantesDesp::CargarFiltroDetalle()
{
    TfrmDetalleComprobantes::CargarFiltroDetalle();
    const auto folio = [](const QLineEdit* e) {
        const QString texto = FolioGuiaFiltro(e->text());
        return texto.isEmpty() ? Variant() : Variant(texto);
    };
    FFiltro.SetNCompDesde(folio(edtDesdeComp));
    FFiltro.SetNCompHasta(folio(edtHastaComp));
    if (auto* d = dynamic_cast<TFiltroDespacho*>(&FFiltro)) {
        d->EstadoEntregadas = cxcbEstadoEntregadas->isChecked();
        d->EstadoFacturadas = cxcbEstadoFacturadas->isChecked();
        d->EstadoAnuladas = cxcbEstadoAnuladas->isChecked();
        d->TipoGuiaVta = cxcbTipoGuiaVentas->isChecked();
        d->TipoGuiaTraslado = cxcbTipoGuiaTraslado->isChecked();
        d->IndicadorDesde = ClaveLookup(dblkpIndDesde);
        d->IndicadorHasta = ClaveLookup(dblkpIndHasta);
    }
}
