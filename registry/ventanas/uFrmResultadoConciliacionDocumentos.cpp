#include "registry/ventanas/uFrmResultadoConciliacionDocumentos.h"

#include "registry/uReglasConciliacion.h"

#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/UControlesCliente.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SystemFolders.h"
#include "printing/ventanas/UCWPrntDestDlgJw.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QFontMetrics>
#include <QVBoxLayout>

namespace {

// A step of a control's event: its failure goes to the application's handler, which shows it.
template <class F> void Proteger(QObject* aEmisor, F&& aPaso)
{
    try {
        aPaso();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(aEmisor, e);
    }
}

}  // namespace

TFrmResultadoConciliacionDocumentos::TFrmResultadoConciliacionDocumentos(QWidget* aOwner)
    : TfrmAncestroImpresionERP(aOwner), FdstResultados(std::make_unique<TClientDatasetJW>()),
      FdsResultados(std::make_unique<TDataSource>(FdstResultados.get()))
{
    setObjectName(QStringLiteral("FrmResultadoConciliacionDocumentos"));
    FEsConsolidado = false;
    FdstResultados->SetCanModify(false);

    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    auto* arriba = new QHBoxLayout;
    grpVisualizar = new QGroupBox(QStringLiteral("Visualizar documentos"), panel);
    grpVisualizar->setObjectName(QStringLiteral("grpVisualizar"));
    auto* capaVer = new QHBoxLayout(grpVisualizar);
    rbSoloConDiferencia = new QRadioButton(QStringLiteral("Solo con diferencia"), grpVisualizar);
    rbSoloConDiferencia->setObjectName(QStringLiteral("rbSoloConDiferencia"));
    rbTodos = new QRadioButton(QStringLiteral("Todos"), grpVisualizar);
    rbTodos->setObjectName(QStringLiteral("rbTodos"));
    capaVer->addWidget(rbSoloConDiferencia);
    capaVer->addWidget(rbTodos);
    actActualizarResultados = new QAction(QStringLiteral("Actualizar"), this);
    actActualizarResultados->setObjectName(QStringLiteral("actActualizarResultados"));
    btnActualizar = new QPushButton(QStringLiteral("Actualizar"), grpVisualizar);
    btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
    capaVer->addWidget(btnActualizar);
    arriba->addWidget(grpVisualizar);

    auto* contadores = new QGroupBox(panel);
    auto* capaCont = new QVBoxLayout(contadores);
    lblCantidadProcesados = new QLabel(QStringLiteral("Documentos procesados:"), contadores);
    lblCantidadProcesados->setObjectName(QStringLiteral("lblCantidadProcesados"));
    lblCantidadDiferencias = new QLabel(QStringLiteral("Documentos con diferencias:"), contadores);
    lblCantidadDiferencias->setObjectName(QStringLiteral("lblCantidadDiferencias"));
    auto* filaDif = new QHBoxLayout;
    lblDiferencias = new QLabel(QStringLiteral("Diferencias:"), contadores);
    lblLinkGuiaImplementacion =
        new QLabel(QStringLiteral("Haga clic aquí para conocer cómo solucionarlas"), contadores);
    lblLinkGuiaImplementacion->setObjectName(QStringLiteral("lblLinkGuiaImplementacion"));
    lblLinkGuiaImplementacion->setStyleSheet(QStringLiteral("color: blue;"));
    lblLinkGuiaImplementacion->setCursor(Qt::PointingHandCursor);
    lblLinkGuiaImplementacion->setToolTip(QStringLiteral("(Ctrl+F3)"));
    lblLinkGuiaImplementacion->installEventFilter(this);
    filaDif->addWidget(lblDiferencias);
    filaDif->addWidget(lblLinkGuiaImplementacion);
    filaDif->addStretch();
    capaCont->addWidget(lblCantidadProcesados);
    capaCont->addWidget(lblCantidadDiferencias);
    capaCont->addLayout(filaDif);
    arriba->addWidget(contadores);
    arriba->addStretch();
    capa->addLayout(arriba);

    grdResultado = new TDBGridJw(panel);
    grdResultado->setObjectName(QStringLiteral("grdResultado"));
    grdResultado->SetReadOnly(true);
    grdResultado->CanInsert = false;
    grdResultado->CanDelete = false;
    grdResultado->setWordWrap(true);
    capa->addWidget(grdResultado, 1);
    setCentralWidget(panel);

    auto* guia = new QAction(this);
    guia->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    addAction(guia);
    connect(guia, &QAction::triggered, this, [this] { Proteger(this, [this] { AbrirGuiaSoluciones(); }); });
    connect(btnActualizar, &QPushButton::clicked, actActualizarResultados, &QAction::trigger);
    connect(actActualizarResultados, &QAction::triggered, this,
            [this] { Proteger(this, [this] { CargarResultados(); }); });
    grdResultado->SetColumnaMultilinea(QStringLiteral("DETALLE"));
    // "Dif." as a check box the user cannot change (the dataset is read-only).
    grdResultado->SetColumnaMarca(QStringLiteral("DIF"));
    // The link folio (purchase mode): black and dead when the document exists only in the registry file, blue
    // otherwise; coloured only while the grid holds rows.
    grdResultado->OnEstiloCelda = [this](const TRegistroGrilla& r, TField* campo, TEstiloCelda& e) {
        if (!FColumnasCreadas || !FEsCompras || FEsConsolidado ||
            campo->FieldName().compare(QStringLiteral("FOLIO"), Qt::CaseInsensitive) != 0)
            return;
        const bool negro = SoloEnRegistroDetalle(r.Texto(QStringLiteral("DETALLE")));
        e.Color = negro ? QColor(Qt::black) : QColor(Qt::blue);
        if (negro)
            e.Enlace = false;
    };
    grdResultado->OnClickEnlace = [this](const TRegistroGrilla& r, const QString&) {
        Proteger(this, [this, r] { AbrirDocumento(r.Fila); });
    };
}

TFrmResultadoConciliacionDocumentos::~TFrmResultadoConciliacionDocumentos()
{
    if (grdResultado)
        grdResultado->SetDataSource(nullptr);
}

TDataSet& TFrmResultadoConciliacionDocumentos::dstResultados() { return *FdstResultados; }

void TFrmResultadoConciliacionDocumentos::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    SetTituloReporte(QStringLiteral("Resultados de la conciliación"));
    OcultarNavegacion();
    OcultarAccionesRegistro();
    actActualizar->setVisible(false);
}

void TFrmResultadoConciliacionDocumentos::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    grdResultado->SetDataSource(nullptr);
    rbSoloConDiferencia->setChecked(FSoloDiferencias);
    rbTodos->setChecked(!FSoloDiferencias);
    grpVisualizar->setEnabled(!FSoloDiferencias);
    btnActualizar->setEnabled(!FSoloDiferencias);
    actActualizarResultados->setEnabled(!FSoloDiferencias);
    CargarResultados();
    // Maximised; the screen's working area also where no window manager maximises it.
    if (QScreen* pantalla = screen())
        setGeometry(pantalla->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    SetComponenteAImpremir(grdResultado);
    if (FEsConsolidado)
        SetTituloReporte(QStringLiteral("Resultados de la conciliación consolidada"));
}

void TFrmResultadoConciliacionDocumentos::CargarResultados()
{
    FColumnasCreadas = false;
    grdResultado->SetDataSource(nullptr);
    FdstResultados->Close();
    std::shared_ptr<db::Recordset> rs = CrearRecordsetResultados();
    if (FListaResultados)
        LlenarRecordsetResultados(*rs, *FListaResultados, rbTodos->isChecked(), FEsConsolidado);
    FdstResultados->SetRecordset(rs);
    FdstResultados->Open();
    for (const QString& campo : CamposImporteResultado())
        if (auto* f = dynamic_cast<TBCDField*>(FdstResultados->FindField(campo)))
            f->SetDisplayFormat(FormatoImporteResultado());
    grdResultado->SetDataSource(FdsResultados.get());
    AplicarColumnas();

    const int conDiferencias = FListaResultados ? CantidadConDiferencias(*FListaResultados) : 0;
    lblCantidadProcesados->setText(TextoDocumentosProcesados(FCantidadDocumentosProcesados));
    lblCantidadDiferencias->setText(TextoDocumentosConDiferencias(conDiferencias));

    FColumnasCreadas = FdstResultados->RecordCount() > 0;
    if (FColumnasCreadas) {
        FdstResultados->First();
        grdResultado->setCurrentIndex(grdResultado->model()->index(grdResultado->FilaDeRegistro(0), 0));
    }
}

void TFrmResultadoConciliacionDocumentos::AplicarColumnas()
{
    const QList<TColumnaResultado> columnas = ColumnasResultado(FEsCompras, FEsConsolidado);
    QStringList campos;
    QList<TColumnaResultado> visibles;
    for (const TColumnaResultado& c : columnas)
        if (c.Visible) {
            campos << c.Campo;
            visibles << c;
        }
    for (const TColumnaResultado& c : columnas)
        if (TField* f = FdstResultados->FindField(c.Campo); f && c.Visible)
            f->SetDisplayLabel(c.Titulo);
    grdResultado->Modelo()->SetFieldNames(campos);
    bool enlace = false;
    for (const TColumnaResultado& c : visibles)
        enlace = enlace || c.Enlace;
    grdResultado->SetColumnaEnlace(QStringLiteral("FOLIO"), enlace);
    // The sums, once per window: the grid footer (and the group footers, unused: the grid is never grouped) in the
    // amounts' format.
    if (!FTotalesCreados) {
        FTotalesCreados = true;
        for (const QString& importe : CamposImporteResultado())
            if (campos.contains(importe))
                grdResultado->AgregarResumen({importe, trSuma, FormatoImporteResultado()});
    }
    grdResultado->resizeColumnsToContents();
    // Fitted to the content and to the title, which the grid's header draws in bold.
    QFont negrita = grdResultado->horizontalHeader()->font();
    negrita.setBold(true);
    const QFontMetrics titulo(negrita);
    for (int i = 0; i < visibles.size(); ++i) {
        // An amount's width is a least one: its cells and its total show whole, whatever their digits.
        if (visibles[i].Ancho > 0 && CamposImporteResultado().contains(visibles[i].Campo))
            grdResultado->setColumnWidth(i, qMax(grdResultado->columnWidth(i), visibles[i].Ancho));
        else if (visibles[i].Ancho > 0)
            grdResultado->setColumnWidth(i, visibles[i].Ancho);
        else
            grdResultado->setColumnWidth(
                i, qMax(grdResultado->columnWidth(i), titulo.horizontalAdvance(visibles[i].Titulo) + 16));
    }
}

bool TFrmResultadoConciliacionDocumentos::FolioEnNegro(int aFila) const
{
    TField* detalle = FdstResultados->FindField(QStringLiteral("DETALLE"));
    if (!detalle || aFila < 0 || aFila >= FdstResultados->RecordCount())
        return false;
    return SoloEnRegistroDetalle(FdstResultados->ValueAt(aFila, detalle).ToString());
}

void TFrmResultadoConciliacionDocumentos::AbrirDocumento(int aFila)
{
    if (!FEsCompras || FEsConsolidado || aFila < 0 || aFila >= FdstResultados->RecordCount())
        return;
    const QString tcomp =
        FdstResultados->ValueAt(aFila, FdstResultados->FieldByName(QStringLiteral("TCOMP"))).ToString();
    if (tcomp.isEmpty())
        return;
    const QString ncomp =
        FdstResultados->ValueAt(aFila, FdstResultados->FieldByName(QStringLiteral("NCOMP"))).ToString();
    TInicializacion& e = Inicializacion();
    // The data folder as the logon service gives it, untrimmed.
    QString dataDir;
    if (auto svr = e.Logueo().LogOnSvr())
        if (auto empresa = svr->ActiveCompany())
            dataDir = empresa->DataDir();
    const QString programa = IncludeTrailingPathDelimiter(e.SystemDir()) + ProgramaModuloCompras();
    const QString linea =
        LineaComandoModuloCompras(dataDir, e.UsuarioNombre(), e.Logueo().ActiveCompanyId(), tcomp, ncomp);
    try {
        e.EjecutarNuevoExe(programa, linea);
    } catch (const std::exception& ex) {
        // The program belongs to the suite and may be missing here: the start's own words go to the log, the user
        // is told which document and program.
        ManagedLog().Write(ltError, QStringLiteral("TFrmResultadoConciliacionDocumentos.AbrirDocumento: ") + programa +
                                        QStringLiteral(" (") + QString::fromUtf8(ex.what()) + u')');
        throw Exception(QStringLiteral("No se pudo abrir el comprobante %1 %2: no se pudo iniciar el programa %3. "
                                       "Verifique que esté instalado.")
                            .arg(tcomp.trimmed(), ncomp.trimmed(), programa));
    }
}

void TFrmResultadoConciliacionDocumentos::AbrirAyuda(int aArchivo, int aTema)
{
    const QString archivo = IncludeTrailingPathDelimiter(Inicializacion().SystemDir()) +
                            NombreArchivoAyuda(TArchivoAyudaRegistro(aArchivo));
    HtmlHelpContext(aTema, archivo, this);
}

void TFrmResultadoConciliacionDocumentos::actAyudaExecute()
{
    const TTemaAyudaRegistro t =
        AyudaResultadoConciliacion(FEsCompras, Inicializacion().ExisteSistema(QLatin1Char('P')));
    AbrirAyuda(int(t.Archivo), t.Tema);
}

void TFrmResultadoConciliacionDocumentos::AbrirGuiaSoluciones()
{
    const TTemaAyudaRegistro t =
        AyudaSolucionDiferencias(FEsCompras, FEsConsolidado, Inicializacion().ExisteSistema(QLatin1Char('P')));
    AbrirAyuda(int(t.Archivo), t.Tema);
}

void TFrmResultadoConciliacionDocumentos::Imprimir()
{
    PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmExcel, pmSelection});
    DsGrilla = FdsResultados.get();
    TfrmAncestroImpresionERP::Imprimir();
}

bool TFrmResultadoConciliacionDocumentos::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aObjeto == lblLinkGuiaImplementacion && aEvento->type() == QEvent::MouseButtonRelease) {
        Proteger(this, [this] { AbrirGuiaSoluciones(); });
        return true;
    }
    return TfrmAncestroImpresionERP::eventFilter(aObjeto, aEvento);
}
