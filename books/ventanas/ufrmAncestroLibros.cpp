#include "books/ventanas/ufrmAncestroLibros.h"

#include "books/ventanas/uAyudaLibros.h"
#include "books/ventanas/uListasLookup.h"
#include "books/ventanas/ufrmComprobantesConErrores.h"
#include "books/ventanas/ufrmComprobantesGen.h"
#include "books/ventanas/ufrmDetalleComprobantes.h"
#include "controls/FileCtrlJw.h"
#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWMaskEdit.h"
#include "controls/UCWNumEdit.h"
#include "controls/UCWPeriod.h"
#include "controls/core/DatasetTableModel.h"
#include "dte/sending/uDTEComprobantes.h"
#include "forms/UFrmLog.h"
#include "foundation/UDulanException.h"
#include "foundation/UEdicion.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uFormato.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAbrirEnEscritorio.h"
#include "gui/uAplicarMascaras.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/DataSet.h"

#include <QDir>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cerrno>

#include <algorithm>

namespace {

constexpr int Informacion = 0x40;
constexpr int Exclamacion = 0x30;

// A month editor of the library: "mm/yyyy" shown and typed through the mask "00/0000", empty allowed (so a missing
// period is refused by the window's checks); its ellipsis validates the text and opens the month calendar.
TDateJw* EditorMes(QWidget* Padre, const QString& Nombre)
{
    auto* e = new TDateJw(Padre);
    e->setObjectName(Nombre);
    e->SetDisplayDate(QStringLiteral("mm/yyyy"));
    e->SetEditDate(QStringLiteral("mm/yyyy"));
    e->SetMaskDate(QStringLiteral("00/0000"));
    e->SetEditPeriod(true);
    e->SetEmptyDate(true);
    e->SetLinkStyle(lsEllipsis);
    e->setFixedWidth(100);
    return e;
}

std::optional<TDateTime> FechaDe(const TDateJw* e)
{
    if (e->IsEmpty())
        return std::nullopt;
    return e->DateTime().ToDateTime();
}

void PonerMes(TDateJw* e, TDateTime f) { e->SetDateTime(Variant::FromDateTime(f)); }

}  // namespace

TRadioGrupo::TRadioGrupo(const QString& Titulo, const QStringList& Items, QWidget* Padre) : QWidget(Padre)
{
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    if (!Titulo.isEmpty())
        capa->addWidget(new QLabel(Titulo.trimmed(), this));
    for (const QString& item : Items) {
        auto* b = new QRadioButton(item, this);
        capa->addWidget(b);
        FBotones << b;
        connect(b, &QRadioButton::toggled, this, [this](bool marcado) {
            if (marcado && !FSilencio)
                emit Cambio();
        });
    }
    capa->addStretch();
    if (!FBotones.isEmpty())
        FBotones.first()->setChecked(true);
}

int TRadioGrupo::Indice() const
{
    for (int i = 0; i < FBotones.size(); ++i)
        if (FBotones[i]->isChecked())
            return i;
    return -1;
}

void TRadioGrupo::SetIndice(int i, bool Avisar)
{
    FSilencio = !Avisar;
    if (i >= 0 && i < FBotones.size())
        FBotones[i]->setChecked(true);
    FSilencio = false;
}

QString TRadioGrupo::Texto() const
{
    const int i = Indice();
    return i < 0 ? QString() : FBotones[i]->text();
}

// --- The window ------------------------------------------------------------------------------------------------------

TfrmAncestroLibros::TfrmAncestroLibros(QWidget* aOwner, const TContextoLibros& aContexto)
    : TfrmAncestroImpresionERP(aOwner), FContexto(aContexto)
{
    setObjectName(QStringLiteral("frmAncestroLibros"));
    setWindowTitle(QStringLiteral("frmAncestroLibros"));
    if (!FContexto.EjecutarModal)
        FContexto.EjecutarModal = [](TfrmAncestroInicialERP& f) { return f.showModal(); };
    if (!FContexto.AbrirArchivo)
        FContexto.AbrirArchivo = [this](const QString& a) { AbrirEnEscritorioAvisando(a, this); };
    FdsLibros = std::make_unique<TDataSource>();
    FdsLibrosComp = std::make_unique<TDataSource>();

    pcLibros = new QTabWidget(this);
    pcLibros->setObjectName(QStringLiteral("pcLibros"));

    // Generation tab.
    tsGenerar = new QWidget(pcLibros);
    tsGenerar->setObjectName(QStringLiteral("tsGenerar"));
    auto* capaGenerar = new QVBoxLayout(tsGenerar);
    gbDestinoArchivos = new QGroupBox(QStringLiteral("Destino de archivos "), tsGenerar);
    gbDestinoArchivos->setObjectName(QStringLiteral("gbDestinoArchivos"));
    {
        auto* c = new QVBoxLayout(gbDestinoArchivos);
        c->addWidget(new QLabel(QStringLiteral("A continuación ingrese el directorio donde desea grabar el archivo "
                                               "generado. Por ejemplo %1.")
                                    .arg(QDir::homePath() + QStringLiteral("/Documentos")),
                                gbDestinoArchivos));
        auto* fila = new QHBoxLayout;
        edtDirectorio = new QLineEdit(gbDestinoArchivos);
        edtDirectorio->setObjectName(QStringLiteral("edtDirectorio"));
        auto* examinar = new QPushButton(QStringLiteral("Examinar"), gbDestinoArchivos);
        examinar->setObjectName(QStringLiteral("btnExaminar"));
        connect(examinar, &QPushButton::clicked, this, [this] { Ejecutar([this] { Examinar(); }); });
        fila->addWidget(edtDirectorio);
        fila->addWidget(examinar);
        c->addLayout(fila);
    }
    capaGenerar->addWidget(gbDestinoArchivos);
    rgxTipoLibro = new TRadioGrupo(QStringLiteral(" Tipo de libro "), TiposLibro(), tsGenerar);
    rgxTipoLibro->setObjectName(QStringLiteral("rgxTipoLibro"));
    rgxTipoEnvio = new TRadioGrupo(QStringLiteral(" Tipo de envío "), TiposEnvio(), tsGenerar);
    rgxTipoEnvio->setObjectName(QStringLiteral("rgxTipoEnvio"));
    capaGenerar->addWidget(rgxTipoLibro);
    capaGenerar->addWidget(rgxTipoEnvio);
    gbxEnvio = new QGroupBox(QStringLiteral(" Período a generar "), tsGenerar);
    {
        auto* c = new QHBoxLayout(gbxEnvio);
        deDesdePeriodo = EditorMes(gbxEnvio, QStringLiteral("deDesdePeriodo"));
        deHastaPeriodo = EditorMes(gbxEnvio, QStringLiteral("deHastaPeriodo"));
        c->addWidget(new QLabel(QStringLiteral("Desde:"), gbxEnvio));
        c->addWidget(deDesdePeriodo);
        c->addWidget(new QLabel(QStringLiteral("Hasta:"), gbxEnvio));
        c->addWidget(deHastaPeriodo);
        c->addStretch();
    }
    capaGenerar->addWidget(gbxEnvio);
    gbxLibroEspecial = new QGroupBox(QStringLiteral(" Libro especial "), tsGenerar);
    gbxLibroEspecial->setObjectName(QStringLiteral("gbxLibroEspecial"));
    {
        auto* c = new QGridLayout(gbxLibroEspecial);
        lblNroNotif = new QLabel(QStringLiteral("Nro. notificación:"), gbxLibroEspecial);
        neNotif = new TNumEditJw(gbxLibroEspecial);
        neNotif->setObjectName(QStringLiteral("neNotif"));
        neNotif->SetDecimalPlaces(0);
        neNotif->SetSeparator(false);
        neNotif->SetMaxLength(10);
        neNotif->setMaximumWidth(140);
        meNotif = new TMaskEditJw(gbxLibroEspecial);
        meNotif->setObjectName(QStringLiteral("meNotif"));
        meNotif->SetEditMask(MascaraCodigoAutorizacion());
        cbxDocElect = new QCheckBox(QStringLiteral("Genera detalle con documentos electrónicos"), gbxLibroEspecial);
        cbxDocElect->setObjectName(QStringLiteral("cbxDocElect"));
        cbxDocNoElect =
            new QCheckBox(QStringLiteral("Genera detalle con documentos no electrónicos"), gbxLibroEspecial);
        cbxDocNoElect->setObjectName(QStringLiteral("cbxDocNoElect"));
        rgxDJ3328 = new QRadioButton(QStringLiteral("DJ3328"), gbxLibroEspecial);
        rgxDJ3328->setObjectName(QStringLiteral("rgxDJ3328"));
        c->addWidget(lblNroNotif, 0, 0);
        c->addWidget(neNotif, 0, 1);
        c->addWidget(meNotif, 0, 2);
        c->addWidget(cbxDocElect, 1, 0, 1, 3);
        c->addWidget(cbxDocNoElect, 2, 0, 1, 3);
        c->addWidget(rgxDJ3328, 3, 0);
        // The number and the code keep their width beside the label; the room left stays at the right.
        c->setColumnStretch(3, 1);
    }
    capaGenerar->addWidget(gbxLibroEspecial);
    {
        auto* fila = new QHBoxLayout;
        btnConsultarComp = new QPushButton(tsGenerar);
        btnConsultarComp->setObjectName(QStringLiteral("btnConsultarComp"));
        btnGenerarLibro = new QPushButton(tsGenerar);
        btnGenerarLibro->setObjectName(QStringLiteral("btnGenerarLibro"));
        fila->addStretch();
        fila->addWidget(btnConsultarComp);
        fila->addWidget(btnGenerarLibro);
        capaGenerar->addLayout(fila);
    }
    capaGenerar->addStretch();
    pcLibros->addTab(tsGenerar, QStringLiteral("Generación de libros"));

    // Query tab.
    tsPendientes = new QWidget(pcLibros);
    tsPendientes->setObjectName(QStringLiteral("tsPendientes"));
    auto* capaConsulta = new QVBoxLayout(tsPendientes);
    rgrTipoConsulta = new TRadioGrupo(QStringLiteral(" Tipo de Consulta "),
                                      {QStringLiteral("Por libro"), QStringLiteral("Por documento")}, tsPendientes);
    rgrTipoConsulta->setObjectName(QStringLiteral("rgrTipoConsulta"));
    capaConsulta->addWidget(rgrTipoConsulta);
    gbxLibros = new QGroupBox(QStringLiteral(" Libros "), tsPendientes);
    gbxLibros->setObjectName(QStringLiteral("gbxLibros"));
    auto* btnActualizarLibros = new QPushButton(gbxLibros);
    auto* btnEnvRec = new QPushButton(gbxLibros);
    btnEnvRec->setObjectName(QStringLiteral("btnEnvRecSII"));
    {
        auto* c = new QVBoxLayout(gbxLibros);
        auto* fila = new QHBoxLayout;
        edtDesdeFechaLibro = EditorMes(gbxLibros, QStringLiteral("edtDesdeFechaLibro"));
        edtHastaFechaLibro = EditorMes(gbxLibros, QStringLiteral("edtHastaFechaLibro"));
        fila->addWidget(new QLabel(QStringLiteral("Desde:"), gbxLibros));
        fila->addWidget(edtDesdeFechaLibro);
        fila->addWidget(new QLabel(QStringLiteral("Hasta:"), gbxLibros));
        fila->addWidget(edtHastaFechaLibro);
        fila->addWidget(btnActualizarLibros);
        fila->addStretch();
        c->addLayout(fila);
        grdLibros = new TDBGridJw(gbxLibros);
        grdLibros->setObjectName(QStringLiteral("grdLibros"));
        grdLibros->SetReadOnly(true);
        grdLibros->CanInsert = false;
        grdLibros->CanDelete = false;
        grdLibros->SetDataSource(FdsLibros.get());
        c->addWidget(grdLibros);
        auto* abajo = new QHBoxLayout;
        abajo->addStretch();
        abajo->addWidget(btnEnvRec);
        c->addLayout(abajo);
    }
    capaConsulta->addWidget(gbxLibros);
    gbxComp = new QGroupBox(QStringLiteral(" Documentos "), tsPendientes);
    gbxComp->setObjectName(QStringLiteral("gbxComp"));
    auto* btnActualizarComp = new QPushButton(gbxComp);
    {
        auto* c = new QVBoxLayout(gbxComp);
        auto* fila = new QHBoxLayout;
        // The document types: searched by their code, listed with their description.
        lkpTComp = CrearLookup(gbxComp, QStringLiteral("lkpTComp"), CamposTiposComp(), 320);
        lkpTComp->setFixedWidth(90);
        lblDescTComp = new QLabel(gbxComp);
        edtDesdeCompCons = CrearEditorFolio(gbxComp, QStringLiteral("edtDesdeCompCons"));
        edtHastaCompCons = CrearEditorFolio(gbxComp, QStringLiteral("edtHastaCompCons"));
        fila->addWidget(new QLabel(QStringLiteral("Documento:"), gbxComp));
        fila->addWidget(lkpTComp);
        fila->addWidget(lblDescTComp);
        fila->addWidget(new QLabel(QStringLiteral("Desde:"), gbxComp));
        fila->addWidget(edtDesdeCompCons);
        fila->addWidget(new QLabel(QStringLiteral("Hasta:"), gbxComp));
        fila->addWidget(edtHastaCompCons);
        fila->addWidget(btnActualizarComp);
        c->addLayout(fila);
        grdComp = new TDBGridJw(gbxComp);
        grdComp->setObjectName(QStringLiteral("grdComp"));
        grdComp->SetReadOnly(true);
        grdComp->CanInsert = false;
        grdComp->CanDelete = false;
        grdComp->SetDataSource(FdsLibrosComp.get());
        c->addWidget(grdComp);
    }
    capaConsulta->addWidget(gbxComp);
    pcLibros->addTab(tsPendientes, SolapaConsulta());
    // The tabs scroll when the screen is lower than their content (the sworn statement's on a 768-pixel screen), so
    // the window always fits and nothing is out of reach.
    auto* desplazable = new QScrollArea(this);
    desplazable->setObjectName(QStringLiteral("sbxLibros"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    desplazable->setWidget(pcLibros);
    setCentralWidget(desplazable);

    const auto accion = [this](const char* nombre, const QString& texto, QPushButton* boton) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        RegistrarAccion(a);
        if (boton) {
            boton->setText(texto);
            connect(boton, &QPushButton::clicked, a, &QAction::trigger);
            connect(a, &QAction::changed, boton, [a, boton] {
                boton->setText(a->text());
                boton->setEnabled(a->isEnabled());
                boton->setVisible(a->isVisible());
            });
        }
        return a;
    };
    actEnvRecSII = accion("actEnvRecSII", QStringLiteral("Enviar y recibir información de SII"), btnEnvRec);
    actConsultarComp = accion("actConsultarComp", QStringLiteral("Consultar documentos"), btnConsultarComp);
    actGenerarLibro = accion("actGenerarLibro", QStringLiteral("Generar libro"), btnGenerarLibro);
    actConsultarLibro = accion("actConsultarLibro", QStringLiteral("Actualizar"), btnActualizarLibros);
    // The two "Actualizar" told apart by their hints (the shortcut dialog lists an action by its hint).
    actConsultarLibro->setToolTip(QStringLiteral("Actualizar consulta por libro"));
    actConsultarLibro->setStatusTip(actConsultarLibro->toolTip());
    actConsultarLibroComp = accion("actConsultarLibroComp", QStringLiteral("Actualizar"), btnActualizarComp);
    actConsultarLibroComp->setToolTip(QStringLiteral("Actualizar consulta por documento"));
    actConsultarLibroComp->setStatusTip(actConsultarLibroComp->toolTip());
    connect(actEnvRecSII, &QAction::triggered, this, [this] { Ejecutar([this] { EnviarRecibirSII(); }); });
    connect(actConsultarComp, &QAction::triggered, this, [this] { Ejecutar([this] { ConsultarComp(); }); });
    connect(actGenerarLibro, &QAction::triggered, this, [this] { Ejecutar([this] { GenerarLibro(); }); });
    connect(actConsultarLibro, &QAction::triggered, this, [this] { Ejecutar([this] { ConsultarLibro(); }); });
    connect(actConsultarLibroComp, &QAction::triggered, this, [this] { Ejecutar([this] { ConsultarLibroComp(); }); });

    connect(rgxTipoLibro, &TRadioGrupo::Cambio, this, [this] { Ejecutar([this] { ConfigurarSegunTipoLibro(); }); });
    connect(rgxTipoEnvio, &TRadioGrupo::Cambio, this, [this] { ConfigurarSegunTipoEnvio(); });
    connect(rgrTipoConsulta, &TRadioGrupo::Cambio, this, [this] { MostrarGrupoConsulta(); });
    deDesdePeriodo->OnChange = [this](QObject*) {
        AlinearHasta();
        CambioPeriodo();
    };
    deHastaPeriodo->OnChange = [this](QObject*) { CambioPeriodo(); };
    // The calendar of the month editors: months of the year, no clock; picking one writes it into the editor.
    calMes = new TCalendarPopupJw(this);
    calMes->SetCalendar(true);
    calMes->SetStdCalendar(false);
    calMes->SetClock(false);
    for (TDateJw* e : {deDesdePeriodo, deHastaPeriodo, edtDesdeFechaLibro, edtHastaFechaLibro})
        e->OnButtonClick = [this, e](QObject*) { Ejecutar([this, e] { AbrirCalendario(e); }); };
    bdgDirectorio = new TBrowseFolderDlgJW(this);
    bdgDirectorio->SetBrowseKind(bfFolders);
    bdgDirectorio->Title = QStringLiteral("Buscar Carpeta");
    grdLibros->OnClickBoton = [this](const TRegistroGrilla&, const QString& Campo) { ClickLibro(Campo); };
    // The chosen type's description beside it: on every choice (typed, picked, emptied) and every new text.
    const auto descripcion = [this](QObject*) {
        lblDescTComp->setText(CampoElegido(lkpTComp, QStringLiteral("desc_dte")));
    };
    lkpTComp->OnClick = descripcion;
    lkpTComp->OnKeyValueAccepted = descripcion;
    connect(lkpTComp, &QLineEdit::textChanged, this, [descripcion] { descripcion(nullptr); });
    connect(pcLibros, &QTabWidget::currentChanged, this, [this] { ActualizarAcciones(); });
    resize(1000, 640);
}

TfrmAncestroLibros::~TfrmAncestroLibros()
{
    if (grdLibros)
        grdLibros->SetDataSource(nullptr);
    if (grdComp)
        grdComp->SetDataSource(nullptr);
}

namespace {

const TEdicion& MascarasUsuales()
{
    static const TEdicion usuales = [] {
        const QString dos = TFormatos::Formatear(14, 2);
        const QString cero = TFormatos::Formatear(14, 0);
        return TEdicion(QStringLiteral("dd/mm/yyyy"), dos, cero, dos, cero, dos, dos, QString(), 99999999999.99,
                        99999999999999, 99999999999.99, 99999999999999, 99999999999.99, 99999999999.99, 0);
    }();
    return usuales;
}

}  // namespace

const TEdicion& MascarasLibros(const TContextoLibros& Contexto)
{
    return Contexto.Edicion ? *Contexto.Edicion : MascarasUsuales();
}

const TEdicion& MascarasLibros(const QWidget* Ventana)
{
    for (const QWidget* w = Ventana; w; w = w->parentWidget())
        if (auto* libro = qobject_cast<const TfrmAncestroLibros*>(w))
            return MascarasLibros(libro->Contexto());
    return MascarasUsuales();
}

void TfrmAncestroLibros::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    CrearDataModule();
    // A book or report another run of the company is making or sending is not waited for: the user is told at once
    // and the window stays free (the other run's end is what to wait for, and nothing was written).
    FdmLibros->RechazarSiOcupado = true;
    // Every list of documents the module opens shows its amounts in the installation's format.
    FdmLibros->AplicarMascaras = [&mascaras = MascarasLibros(FContexto)](TDataSet& Documentos) {
        ApplyMaskToDataset(mascaras, Documentos);
    };
    CrearFiltro();
    FdmLibros->CertificadoActivo = FContexto.Certificado;
    FdmLibros->DatosEmisor = FContexto.DatosEmisor;
    SetHelpContext(ContextoAyuda());
}

void TfrmAncestroLibros::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    actActualizar->setVisible(false);
    OcultarAccionesTeclado();
    OcultarPopUp();
    AplicarMascaras2(MascarasLibros(FContexto), this);
    CargarValoresDefecto();
    pcLibros->setCurrentIndex(0);
    ConfigurarSegunTipoLibro();
    ConfigurarSegunTipoEnvio();
    MostrarGrupoConsulta();
    const bool dj = EsDeclaracionJurada(*Filtro);
    gbDestinoArchivos->setVisible(dj);
    actConsultarComp->setVisible(!dj);
    SetComponenteAImpremir(grdLibros);
    SetSubTitulosReporte(SolapaConsulta());
    if (Filtro->NroNotificacion() != 0)
        neNotif->SetValue(Filtro->NroNotificacion());
    if (dj) {
        neNotif->setEnabled(false);
        resize(width(), height() + 107);
    }
    // The document types of the query tab.
    try {
        ListaDe(lkpTComp)->Llenar(FdmLibros->ConsultarTiposComp());
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        ManagedLog().Write(ltAudit, QStringLiteral("TfrmAncestroLibros.FormShow: ") + texto);
    }
    ActualizarAcciones();
}

void TfrmAncestroLibros::ActualizarAcciones()
{
    TfrmAncestroImpresionERP::ActualizarAcciones();
    if (!Filtro || !FdmLibros)
        return;
    const QString libro = rgxTipoLibro->Texto();
    const QString envio = rgxTipoEnvio->Texto();
    actGenerarLibro->setEnabled(
        GenerarHabilitado(libro, envio, EsDeclaracionJurada(*Filtro), FdmLibros->ComprobantesSeleccionados()));
    const TDataSet* libros = FdmLibros->Libros();
    actEnvRecSII->setEnabled(libros && libros->Active() && !libros->IsEmpty());
    actImprimir->setVisible(pcLibros->currentWidget() == tsPendientes);
}

void TfrmAncestroLibros::LimpiarFiltros() { Filtro->LimpiarFiltros(); }

void TfrmAncestroLibros::CargarValoresDefecto()
{
    LimpiarFiltros();
    Filtro->ValoresDefecto();
    PonerMes(deDesdePeriodo, Filtro->FechaDesde());
    PonerMes(deHastaPeriodo, Filtro->FechaHasta());
    if (!dynamic_cast<TFiltroLibroBoletas*>(Filtro.get()))
        rgxTipoLibro->SetIndice(0, false);
    rgxTipoEnvio->SetIndice(0, false);
    const bool dj = EsDeclaracionJurada(*Filtro);
    rgxDJ3328->setVisible(dj);
    PonerMes(edtDesdeFechaLibro, Filtro->FechaDesde());
    PonerMes(edtHastaFechaLibro, Filtro->FechaHasta());
    if (dj) {
        if (dynamic_cast<TFiltroDJ3327*>(Filtro.get()))
            rgxDJ3328->setText(QStringLiteral("DJ3327"));
        if (auto* v = dynamic_cast<TFiltroDJ3328*>(Filtro.get()))
            v->Directorio = FContexto.DirComunes;
        if (auto* c = dynamic_cast<TFiltroDJ3327*>(Filtro.get()))
            c->Directorio = FContexto.DirComunes;
        edtDirectorio->setText(FContexto.DirComunes);
        rgxTipoLibro->SetIndice(1, false);
        rgxDJ3328->setChecked(true);
        rgxTipoLibro->setEnabled(false);
        rgxDJ3328->setEnabled(false);
        neNotif->SetValue(Filtro->NroNotificacion());
        cbxDocElect->setChecked(Filtro->DetalleDocElect());
        cbxDocNoElect->setChecked(Filtro->DetalleDocNoElect());
        actEnvRecSII->setVisible(false);
    }
}

void TfrmAncestroLibros::InicializarControles()
{
    cbxDocElect->setChecked(true);
    cbxDocNoElect->setChecked(true);
}

void TfrmAncestroLibros::CargarFiltro()
{
    LimpiarFiltros();
    Filtro->SetFechaDesde(FechaDe(deDesdePeriodo).value_or(TDateTime(0)));
    Filtro->SetFechaHasta(FechaDe(deHastaPeriodo).value_or(TDateTime(0)));
    Filtro->SetTipoLibro(rgxTipoLibro->Texto());
    Filtro->SetTipoEnvio(rgxTipoEnvio->Texto());
    if (rgxTipoLibro->Texto() == QStringLiteral("Rectifica"))
        Filtro->SetCodNotificacion(meNotif->text());
    else
        Filtro->SetNroNotificacion(neNotif->Value());
    Filtro->SetDetalleDocElect(cbxDocElect->isChecked());
    Filtro->SetDetalleDocNoElect(cbxDocNoElect->isChecked());
    if (auto* v = dynamic_cast<TFiltroDJ3328*>(Filtro.get()))
        v->Directorio = edtDirectorio->text();
    if (auto* c = dynamic_cast<TFiltroDJ3327*>(Filtro.get()))
        c->Directorio = edtDirectorio->text();
}

void TfrmAncestroLibros::ConfigurarSegunTipoLibro()
{
    const TConfiguracionTipoLibro k = ConfiguracionTipoLibro(rgxTipoLibro->Texto(), rgxTipoEnvio->Texto());
    if (k.ForzarTotal)
        rgxTipoEnvio->SetIndice(0, false);
    rgxTipoEnvio->setEnabled(k.TipoEnvioHabilitado);
    deDesdePeriodo->setEnabled(k.DesdeHabilitado);
    deHastaPeriodo->setEnabled(k.HastaHabilitado);
    gbxLibroEspecial->setTitle(k.TituloGrupo);
    lblNroNotif->setText(k.EtiquetaNotificacion);
    neNotif->setVisible(k.NumeroVisible);
    meNotif->setVisible(!k.NumeroVisible);
    gbxLibroEspecial->setEnabled(k.GrupoHabilitado || EsDeclaracionJurada(*Filtro));
    actConsultarComp->setText(k.AccionComprobantes);
    actConsultarComp->setToolTip(k.AccionComprobantes);
    if (rgxTipoLibro->Texto() == QStringLiteral("Mensual")) {
        AlinearHasta();
        InicializarControles();
    }
    if (!EsDeclaracionJurada(*Filtro))
        neNotif->SetValue(0.0);
    meNotif->clear();
    CargarFiltro();
    FdmLibros->LimpiarSeleccion();
    ActualizarAcciones();
}

void TfrmAncestroLibros::ConfigurarSegunTipoEnvio()
{
    const QString accion = CaptionAccionComprobantes(rgxTipoLibro->Texto(), rgxTipoEnvio->Texto());
    actConsultarComp->setText(accion);
    actConsultarComp->setToolTip(accion);
    CargarFiltro();
    FdmLibros->LimpiarSeleccion();
    ActualizarAcciones();
}

void TfrmAncestroLibros::AlinearHasta()
{
    const QString libro = rgxTipoLibro->Texto();
    if ((libro == QStringLiteral("Mensual") || libro == QStringLiteral("Rectifica")) &&
        deHastaPeriodo->DateTime() != deDesdePeriodo->DateTime())
        deHastaPeriodo->SetDateTime(deDesdePeriodo->DateTime());
}

void TfrmAncestroLibros::AbrirCalendario(TDateJw* Editor)
{
    // The typed text is read first: an invalid one keeps the focus and opens nothing.
    Editor->ValidateEdit();
    // A month editor picks a month; a day editor (the receipts reports' query) a day of the month's calendar.
    calMes->SetStdCalendar(!Editor->EditPeriod());
    calMes->PopupEx(Editor->DateTime(), Editor);
}

void TfrmAncestroLibros::Examinar()
{
    bdgDirectorio->FolderName = edtDirectorio->text();
    if (bdgDirectorio->Execute(this)) {
        edtDirectorio->setText(bdgDirectorio->FolderName);
        EnfocarControl(edtDirectorio);
    }
}

void TfrmAncestroLibros::CambioPeriodo()
{
    if (FdmLibros)
        FdmLibros->LimpiarSeleccion();
    ActualizarAcciones();
}

void TfrmAncestroLibros::MostrarGrupoConsulta()
{
    const bool porLibro = rgrTipoConsulta->Indice() == 0;
    gbxLibros->setVisible(porLibro);
    gbxComp->setVisible(!porLibro);
}

void TfrmAncestroLibros::Ejecutar(const std::function<void()>& Paso)
{
    try {
        Paso();
    } catch (const ELibroValidacion& e) {
        KolvyMessageBoxActiveForm(e.Message(), TituloAplicacion(), Exclamacion);
        Enfocar(e.Control());
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        // The failure line is TranslateExc's; this detail line names the window.
        ManagedLog().Write(ltAudit, objectName() + QStringLiteral(": ") + texto);
        KolvyMessageBoxActiveForm(texto, TituloAplicacion(), Exclamacion);
    }
    ActualizarAcciones();
}

void TfrmAncestroLibros::Enfocar(TControlLibro Control)
{
    QWidget* w = nullptr;
    switch (Control) {
    case TControlLibro::DesdePeriodo:
        w = deDesdePeriodo;
        break;
    case TControlLibro::HastaPeriodo:
        w = deHastaPeriodo;
        break;
    case TControlLibro::Notificacion:
        w = neNotif;
        break;
    case TControlLibro::CodigoAutorizacion:
        w = meNotif;
        break;
    case TControlLibro::DesdeFechaLibro:
        w = edtDesdeFechaLibro;
        break;
    case TControlLibro::HastaFechaLibro:
        w = edtHastaFechaLibro;
        break;
    case TControlLibro::TipoDocumento:
        w = lkpTComp;
        break;
    case TControlLibro::DesdeFolio:
        w = edtDesdeCompCons;
        break;
    case TControlLibro::HastaFolio:
        w = edtHastaCompCons;
        break;
    case TControlLibro::TipoLibro:
        w = rgxTipoLibro;
        break;
    case TControlLibro::Ninguno:
        break;
    }
    if (w && w->isEnabled())
        w->setFocus();
}

void TfrmAncestroLibros::ConsultarComp()
{
    ValidarPeriodo(FechaDe(deDesdePeriodo), FechaDe(deHastaPeriodo));
    CargarFiltro();
    const QString libro = rgxTipoLibro->Texto();
    Filtro->SetEsConsultaDeDocumentos(libro == QStringLiteral("Mensual") &&
                                      rgxTipoEnvio->Texto() == QStringLiteral("Total"));
    struct Restaurar {
        TFiltro& F;
        ~Restaurar() { F.SetEsConsultaDeDocumentos(false); }
    } restaurar{*Filtro};
    FdmLibros->ValidarGeneracion(*Filtro);
    std::unique_ptr<TfrmDetalleComprobantes> detalle(CrearFormDetalleComprobantes());
    detalle->SetAlRechazar([this, w = detalle.get()] { MostrarComprobantesConErrores(w); });
    FContexto.EjecutarModal(*detalle);
}

void TfrmAncestroLibros::MostrarComprobantesConErrores(QWidget* aDueno)
{
    std::unique_ptr<TfrmComprobantesConErrores> errores(
        TfrmAncestroInicialERP::Crear<TfrmComprobantesConErrores>(aDueno, *FdmLibros, FContexto));
    FContexto.EjecutarModal(*errores);
}

void TfrmAncestroLibros::GenerarLibro()
{
    ValidarPeriodo(FechaDe(deDesdePeriodo), FechaDe(deHastaPeriodo));
    ValidarLibroEspecial(rgxTipoLibro->Texto(), neNotif->Text(), meNotif->text());
    TCursorEspera espera(*this);
    CargarFiltro();
    FdmLibros->LimpiarErrores();
    {
        // The documents prepared by a detail window that is never shown.
        std::unique_ptr<TfrmDetalleComprobantes> detalle(CrearFormDetalleComprobantes());
        detalle->RefrescarDatos();
        if (MarcarTodosAlGenerar(Filtro->TipoLibro(), Filtro->TipoEnvio(), FContexto.IdMenu))
            detalle->MarcarTodos(true);
        detalle->AgregarSeleccionados();
        detalle->Aceptar();
    }
    if (!FdmLibros->ComprobantesConErrores().empty()) {
        MostrarComprobantesConErrores(this);
        return;
    }
    FdmLibros->GenerarLibro(*Filtro);
    FdmLibros->LimpiarSeleccion();
    // The query tab lists the period just generated.
    edtDesdeFechaLibro->SetDateTime(Variant::FromDateTime(Filtro->FechaDesde()));
    edtHastaFechaLibro->SetDateTime(Variant::FromDateTime(Filtro->FechaHasta()));
    const TClaseFiltro clase = ClaseFiltro(*Filtro);
    if (clase == TClaseFiltro::Reporte) {
        MostrarResultados(ListaResultados());
        return;
    }
    const QString mensaje = MensajeLibroGenerado(clase);
    if (!mensaje.isEmpty())
        KolvyMessageBoxActiveForm(mensaje, QStringLiteral("Atención"), Informacion);
}

void TfrmAncestroLibros::ConsultarLibro()
{
    ValidarConsultaLibros(FechaDe(edtDesdeFechaLibro), FechaDe(edtHastaFechaLibro));
    FdsLibros->SetDataSet(nullptr);
    TDataSet* libros = FdmLibros->ConsultarLibros(*FechaDe(edtDesdeFechaLibro), *FechaDe(edtHastaFechaLibro));
    const std::pair<const char*, const char*> columnas[] = {
        {"Seleccionado", "Enviar"}, {"tipo_envio", "Tipo envío"}, {"fecha_has", "Hasta fecha"},
        {"DescEstado", "Estado"},   {"track_id", "Nro. envío"},   {"ConsXML", "XML"},
        {"Regenerar", "Regenerar"}, {"Eliminar", "Eliminar"},     {"Comprobantes", "Documentos"},
    };
    QStringList nombres;
    for (const auto& [campo, titulo] : columnas)
        if (TField* f = libros->FindField(QString::fromLatin1(campo))) {
            f->SetDisplayLabel(QString::fromUtf8(titulo));
            nombres << f->FieldName();
        }
    if (TField* f = libros->FindField(QStringLiteral("fecha_has")))
        if (auto* d = dynamic_cast<TDateTimeField*>(f))
            d->SetDisplayFormat(QStringLiteral("mm/yyyy"));
    nombres = ColumnasVisibles(nombres, ColumnasOcultasLibros());
    FdsLibros->SetDataSet(libros);
    grdLibros->Modelo()->SetFieldNames(nombres);
    if (nombres.contains(QStringLiteral("Seleccionado"), Qt::CaseInsensitive))
        grdLibros->SetColumnaMarca(QStringLiteral("Seleccionado"));
    for (const char* boton : {"ConsXML", "Regenerar", "Eliminar", "Comprobantes"})
        if (nombres.contains(QString::fromLatin1(boton), Qt::CaseInsensitive))
            grdLibros->SetColumnaBoton(QString::fromLatin1(boton), QString());
    grdLibros->resizeColumnsToContents();
}

void TfrmAncestroLibros::ConsultarLibroComp()
{
    const auto [desde, hasta] = ValidarConsultaComprobantes(ClaveLookup(lkpTComp).ToString(), edtDesdeCompCons->text(),
                                                            edtHastaCompCons->text());
    FdsLibrosComp->SetDataSet(nullptr);
    TDataSet* libros = FdmLibros->ConsultarLibrosComprobantes(ClaveLookup(lkpTComp).ToString(), desde, hasta);
    if (!libros)
        return;
    const std::pair<const char*, const char*> columnas[] = {
        {"t_doc_dte", "Documento "},   {"n_comp", "Número "},         {"tipo_libro", "Tipo libro "},
        {"tipo_envio", "Tipo envío "}, {"fecha_des", "Desde fecha "}, {"fecha_has", "Hasta fecha"},
        {"DescEstado", "Estado"},      {"track_id", "Envío"},         {"correccion", "Corrección "},
    };
    QStringList nombres;
    for (const auto& [campo, titulo] : columnas)
        if (TField* f = libros->FindField(QString::fromLatin1(campo))) {
            f->SetDisplayLabel(QString::fromUtf8(titulo));
            nombres << f->FieldName();
        }
    nombres = ColumnasVisibles(nombres, ColumnasOcultasComprobantes());
    FdsLibrosComp->SetDataSet(libros);
    grdComp->Modelo()->SetFieldNames(nombres);
    grdComp->resizeColumnsToContents();
}

void TfrmAncestroLibros::EnviarRecibirSII()
{
    if (!FContexto.CrearEnvio)
        throw Exception(QStringLiteral("No hay servicio de envío al SII configurado."));
    // Every listed book comes with its tick: the run needs one ticked.
    const std::vector<TLibroListado> seleccionados = FdmLibros->LibrosSeleccionados();
    if (std::none_of(seleccionados.begin(), seleccionados.end(),
                     [](const TLibroListado& l) { return l.Seleccionado; })) {
        // Nothing ticked: nothing to send or ask, and the user is told so.
        KolvyMessageBoxActiveForm(MensajeNingunLibroMarcado, QStringLiteral("Atención"), Informacion);
        return;
    }
    {
        TCursorEspera espera(*this);
        const std::unique_ptr<IEnvioLibros> envio = FContexto.CrearEnvio();
        FdmLibros->EnviarRecibirSII(seleccionados, *envio);
    }
    MostrarResultados(ListaResultados());
    ConsultarLibro();
}

void TfrmAncestroLibros::ClickLibro(const QString& Campo)
{
    TDataSet* libros = FdmLibros->Libros();
    if (!libros || libros->FieldByName(Campo)->AsString().trimmed().isEmpty())
        return;
    if (Campo == QStringLiteral("ConsXML"))
        Ejecutar([this] { ConsultarXML(); });
    else if (Campo == QStringLiteral("Regenerar"))
        Ejecutar([this] { Regenerar(); });
    else if (Campo == QStringLiteral("Eliminar"))
        Ejecutar([this] { EliminarLibro(); });
    else if (Campo == QStringLiteral("Comprobantes"))
        Ejecutar([this] { DocumentosDelLibro(); });
}

void TfrmAncestroLibros::ConsultarXML()
{
    const double id = FdmLibros->Libros()->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    const QString archivo = FdmLibros->ConsultarXMLLibro(id);
    if (!archivo.isEmpty())
        FContexto.AbrirArchivo(archivo);
}

void TfrmAncestroLibros::Regenerar()
{
    if (!FContexto.CrearEnvio)
        throw Exception(QStringLiteral("No hay servicio de envío al SII configurado."));
    const double id = FdmLibros->Libros()->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    {
        TCursorEspera espera(*this);
        const std::unique_ptr<IEnvioLibros> envio = FContexto.CrearEnvio();
        FdmLibros->Regenerar_EnviarLibro(id, *Filtro, *envio);
    }
    MostrarResultados(ListaResultados());
    ConsultarLibro();
}

void TfrmAncestroLibros::EliminarLibro()
{
    const double id = FdmLibros->Libros()->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    {
        TCursorEspera espera(*this);
        FdmLibros->EliminarLibro(id);
    }
    try {
        ConsultarLibro();
    } catch (const Exception&) {
        // The period has no book left.
        FdsLibros->SetDataSet(nullptr);
    }
}

void TfrmAncestroLibros::DocumentosDelLibro()
{
    TDataSet* libros = FdmLibros->Libros();
    const double id = libros->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    Filtro->SetEsConsultaDeDocumentos(true);
    struct Restaurar {
        TFiltro& F;
        ~Restaurar() { F.SetEsConsultaDeDocumentos(false); }
    } restaurar{*Filtro};
    std::unique_ptr<TfrmComprobantesGen> gen(TfrmAncestroInicialERP::Crear<TfrmComprobantesGen>(
        this, *FdmLibros, id, TituloReporte(), *Filtro, libros->FieldByName(QStringLiteral("tipo_libro"))->AsString(),
        libros->FieldByName(QStringLiteral("fecha_des"))->AsDateTime(),
        libros->FieldByName(QStringLiteral("fecha_has"))->AsDateTime()));
    if (dynamic_cast<const TFiltroReporteBoletas*>(Filtro.get())) {
        // A receipts report's documents: by type only, the columns as they stand.
        gen->Proceso = TProceso::prReporteConsumoFolios;
        gen->AgruparPorFecha = false;
        gen->AnchoAutomatico = false;
        gen->Titulo = TituloDocumentosIncluidos();
    }
    FContexto.EjecutarModal(*gen);
}

void TfrmAncestroLibros::MostrarResultados(const QStringList& aLista)
{
    const bool reporte = dynamic_cast<const TFiltroReporteBoletas*>(Filtro.get()) != nullptr;
    const TResultado r = FormaResultados(aLista, reporte, Filtro->TipoLibro());
    switch (r.Forma) {
    case TFormaResultado::Nada:
        return;
    case TFormaResultado::Mensaje:
        KolvyMessageBoxActiveForm(r.Texto, r.Titulo.isEmpty() ? TituloAplicacion() : r.Titulo, Informacion);
        return;
    case TFormaResultado::Html: {
        const QString archivo = ArchivoTemporalUsuario(QStringLiteral("tmpres.html"));
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("No se pudo escribir %1: %2").arg(archivo, MotivoFallaArchivo(f, errno)));
        f.write(r.Texto.toUtf8());
        f.close();
        FContexto.AbrirArchivo(archivo);
        return;
    }
    case TFormaResultado::VariasLineas:
        MostrarVariasLineas(aLista);
        if (!r.Texto.isEmpty())
            KolvyMessageBoxActiveForm(r.Texto, r.Titulo, Informacion);
        return;
    }
}

void TfrmAncestroLibros::MostrarVariasLineas(const QStringList& aLista)
{
    // The process log window, modal (an unattended run shows nothing).
    TFrmLogRepos log(this);
    log.GridTitle = QStringLiteral("Resultados ");
    log.ShowLog(aLista);
}

void TfrmAncestroLibros::actAyudaExecute()
{
    HtmlHelpContext(ContextoAyuda(), ArchivoAyudaLibros(FContexto.DirSistema, AyudaCasaCentral()), this);
}
