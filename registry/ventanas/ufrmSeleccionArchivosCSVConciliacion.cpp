/*
 * Lets the user choose a month and the CSV summary files to reconcile, runs the comparison through
 * TConciliacionDocumentos and opens a second window with the differences. One window serves
 * purchases (four files) and sales (one file): FEsCompras and FEsConsolidado must hold their
 * values before SetearFormSegunModulo adapts the texts and rows and before FormShow passes the
 * consolidated flag to the data module. SetDataModule has to come before a run, since it builds
 * the comparator. The rule functions return an error text, Fallar turns it into an exception, and
 * Proteger, which wraps the button and action handlers, hands that to the application.
 */
#include "registry/ventanas/ufrmSeleccionArchivosCSVConciliacion.h"

#include "registry/uConciliacionDocumentos.h"
#include "registry/uReglasConciliacion.h"
#include "registry/udmRegistroDeComprasYVentas.h"
#include "registry/ventanas/uFrmResultadoConciliacionDocumentos.h"

#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDialogs.h"
#include "controls/UCWPeriod.h"
#include "environment/uInicializacion.h"
#include "forms/uQxRepositoryImages.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SystemFolders.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A step of a control's event: its failure goes to the application's handler, which shows it.
template <class F> void Proteger(QObject* aEmisor, F&& aPaso)
{
    // The catch ends the exception here, so it does not unwind through Qt's signal dispatch, which
    // does not support that. Only types derived from std::exception are caught.
    try {
        aPaso();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(aEmisor, e);
    }
}

// An empty message means that the rule found nothing wrong, so a check can be passed in directly
// and execution simply goes on to the next line.
void Fallar(const QString& aMensaje)
{
    if (!aMensaje.isEmpty())
        throw Exception(aMensaje);
}

// Closes the window's busy window on every way out of the run.
class TAvisoEsperaAbierto {
public:
    TAvisoEsperaAbierto(TfrmAncestroInicialERP& aForm, const QString& aTexto) : FForm(aForm)
    {
        FForm.MostrarAvisoEspera(true, aTexto, QStringLiteral("ControlDeProgreso.avi"));
    }
    // Runs during stack unwinding too: when the comparison throws, the busy window is hidden
    // before Proteger's catch reports the error.
    ~TAvisoEsperaAbierto() { FForm.OcultarAvisoEspera(); }
    // A copy would hide the busy window a second time, and possibly while the run is still going.
    TAvisoEsperaAbierto(const TAvisoEsperaAbierto&) = delete;
    TAvisoEsperaAbierto& operator=(const TAvisoEsperaAbierto&) = delete;

private:
    TfrmAncestroInicialERP& FForm;
};

// The rows are placed by hand in pixels, without a layout; the group's size, CrearFila and the row
// positions all follow from these three values.
constexpr int AltoFila = 30;
constexpr int IzquierdaEdit = 170;
constexpr int AnchoEdit = 740;

}  // namespace

// Builds the controls with provisional texts, because the purchase and consolidated flags are not
// known yet; SetearFormSegunModulo replaces the texts later.
TfrmSeleccionArchivosCSVConciliacion::TfrmSeleccionArchivosCSVConciliacion(QWidget* aOwner)
    : TfrmAncestroImpresionERP(aOwner)
{
    setObjectName(QStringLiteral("frmSeleccionArchivosCSVConciliacion"));
    FEsConsolidado = false;
    // Held as a replaceable function so that a caller can receive the filled result window without
    // the modal loop.
    EjecutarResultado = [](TFrmResultadoConciliacionDocumentos& f) { f.showModal(); };

    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);

    auto* periodo = new QWidget(panel);
    auto* capaPeriodo = new QHBoxLayout(periodo);
    capaPeriodo->setContentsMargins(0, 0, 0, 0);
    QFont negrita = font();
    negrita.setBold(true);
    lblInstruccion = new QLabel(TextosSeleccionConciliacion(false, false).Instruccion, periodo);
    lblInstruccion->setObjectName(QStringLiteral("lblInstruccion"));
    lblInstruccion->setFont(negrita);
    auto* lblPeriodo = new QLabel(QStringLiteral("Período:"), periodo);
    lblPeriodo->setFont(negrita);
    lblPeriodo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtPeriodo = new TDateJw(periodo);
    edtPeriodo->setObjectName(QStringLiteral("edtPeriodo"));
    edtPeriodo->SetDisplayDate(QStringLiteral("mm/yyyy"));
    edtPeriodo->SetEditDate(QStringLiteral("mm/yyyy"));
    edtPeriodo->SetMaskDate(QStringLiteral("00/0000"));
    edtPeriodo->SetEditPeriod(true);
    edtPeriodo->SetEmptyDate(true);
    edtPeriodo->SetLinkStyle(lsEllipsis);
    edtPeriodo->setFixedWidth(90);
    edtPeriodo->OnButtonClick = [this](QObject*) { Proteger(this, [this] { ElegirPeriodo(); }); };
    capaPeriodo->addWidget(lblInstruccion, 1);
    capaPeriodo->addWidget(lblPeriodo);
    // The period edit stays 62 pixels right of the left edge of its label.
    lblPeriodo->setFixedWidth(62);
    capaPeriodo->addWidget(edtPeriodo);
    capa->addWidget(periodo);

    grpArchivos = new QGroupBox(panel);
    grpArchivos->setObjectName(QStringLiteral("grpArchivos"));
    // Four rows of 30 plus 20 give 140 pixels; the last row starts at 12 + 3 * 30 = 102 and its
    // button ends at 127.
    grpArchivos->setFixedHeight(4 * AltoFila + 20);
    // 170 + 740 + 100 = 1010, while the "Examinar" buttons end at 170 + 740 + 5 + 80 = 995, so
    // they fit with 15 pixels to spare.
    grpArchivos->setMinimumWidth(IzquierdaEdit + AnchoEdit + 100);
    // The row order is a contract: EditsArchivos returns the edits in this order and
    // ConciliarDocumentos pairs them by index with the document states.
    FFilas << CrearFila(grpArchivos, 0, QStringLiteral("REGISTRO"), "edtRegistro")
           << CrearFila(grpArchivos, 1, QStringLiteral("PENDIENTES"), "edtPendiente")
           << CrearFila(grpArchivos, 2, QStringLiteral("NO INCLUIR"), "edtNoIncluir")
           << CrearFila(grpArchivos, 3, QStringLiteral("RECLAMADOS"), "edtReclamados");
    lblRegistro = FFilas[0].Etiqueta;
    edtRegistro = FFilas[0].Edit;
    edtPendiente = FFilas[1].Edit;
    edtNoIncluir = FFilas[2].Edit;
    edtReclamados = FFilas[3].Edit;
    capa->addWidget(grpArchivos);

    auto* opciones = new QHBoxLayout;
    chkProcesaSoloDiferencias = new QCheckBox(QStringLiteral("Informa solo las diferencias"), panel);
    chkProcesaSoloDiferencias->setObjectName(QStringLiteral("chkProcesaSoloDiferencias"));
    actConciliarDocumentos = new QAction(QStringLiteral("Conciliar documentos Registro de Compras"), this);
    actConciliarDocumentos->setObjectName(QStringLiteral("actConciliarDocumentos"));
    btnConciliar = new QPushButton(actConciliarDocumentos->text(), panel);
    btnConciliar->setObjectName(QStringLiteral("btnConciliar"));
    // A QPushButton does not follow a QAction by itself, so the caption and the enabled state are
    // copied at each change; ActualizarAcciones and SetearFormSegunModulo therefore touch only the
    // action.
    connect(actConciliarDocumentos, &QAction::changed, btnConciliar, [this] {
        btnConciliar->setText(actConciliarDocumentos->text());
        btnConciliar->setEnabled(actConciliarDocumentos->isEnabled());
    });
    connect(btnConciliar, &QPushButton::clicked, actConciliarDocumentos, &QAction::trigger);
    connect(actConciliarDocumentos, &QAction::triggered, this,
            [this] { Proteger(this, [this] { ConciliarDocumentos(); }); });
    opciones->addWidget(chkProcesaSoloDiferencias);
    opciones->addStretch();
    opciones->addWidget(btnConciliar);
    capa->addLayout(opciones);

    auto* info = new QWidget(panel);
    info->setObjectName(QStringLiteral("pnlInfo"));
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("#pnlInfo { background-color: #FFFFE1; }"));
    auto* capaInfo = new QHBoxLayout(info);
    auto* icono = new QLabel(info);
    icono->setObjectName(QStringLiteral("imgInfo"));
    icono->setFixedSize(16, 16);
    icono->setAlignment(Qt::AlignTop);
    lblInfo = new QLabel(info);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    capaInfo->addWidget(icono, 0, Qt::AlignTop);
    capaInfo->addWidget(lblInfo, 1);
    capa->addWidget(info);
    capa->addStretch();
    setCentralWidget(panel);

    OpenDialog = new TOpenDialogJw(this);
    // The filter without the stray apostrophe of the original resource.
    OpenDialog->Filter = QStringLiteral("Archivos CSV (*.csv)|*.csv");
    calpt = new TCalendarPopupJw(this);
    calpt->SetFirstYear(2017);
    calpt->SetCalendar(true);
    calpt->SetStdCalendar(false);
    calpt->SetClock(false);
    // The month picked in the calendar (already in the edit): one before August 2017 is refused.
    calpt->OnClick = [this](QObject*) {
        if (!edtPeriodo->IsEmpty())
            Fallar(ErrorPeriodoConciliacion(false, edtPeriodo->DateTime().ToDateTime()));
    };
    resize(1027, 421);
}

// Defined here, where TConciliacionDocumentos is a complete type, as the unique_ptr needs in order
// to delete the comparator.
TfrmSeleccionArchivosCSVConciliacion::~TfrmSeleccionArchivosCSVConciliacion() = default;

TfrmSeleccionArchivosCSVConciliacion::TFilaArchivo
TfrmSeleccionArchivosCSVConciliacion::CrearFila(QWidget* aPadre, int aFila, const QString& aTipo, const char* aNombre)
{
    TFilaArchivo f;
    // Row 1 gives top = 12 + 30 = 42: the edit sits at 42, the label 3 pixels lower at 45 and the
    // taller button 2 pixels higher at 40.
    const int top = 12 + aFila * AltoFila;
    f.Etiqueta = new QLabel(QStringLiteral("RESUMEN \"") + aTipo + QStringLiteral("\":"), aPadre);
    f.Etiqueta->setGeometry(10, top + 3, IzquierdaEdit - 15, 17);
    f.Edit = new QLineEdit(aPadre);
    f.Edit->setObjectName(QString::fromLatin1(aNombre));
    f.Edit->setGeometry(IzquierdaEdit, top, AnchoEdit, 23);
    f.Boton = new QPushButton(QStringLiteral("Examinar"), aPadre);
    // Tab moves from one file edit to the next without stopping at the buttons.
    f.Boton->setFocusPolicy(Qt::NoFocus);
    f.Boton->setGeometry(IzquierdaEdit + AnchoEdit + 5, top - 2, 80, 27);
    // The lambda needs its own copy of the pointer, because f is a local that is gone by the time
    // the button is clicked.
    QLineEdit* edit = f.Edit;
    connect(f.Boton, &QPushButton::clicked, this, [this, edit] { Proteger(this, [this, edit] { Examinar(edit); }); });
    return f;
}

// Replaces the comparator together with the module, so the two never refer to different modules.
// Null drops both, and Conciliacion then throws.
void TfrmSeleccionArchivosCSVConciliacion::SetDataModule(TdmRegistroDeComprasYVentas* v)
{
    FDataModule = v;
    FComparador = v ? std::make_unique<TConciliacionDocumentos>(*v) : nullptr;
}

TConciliacionDocumentos& TfrmSeleccionArchivosCSVConciliacion::Conciliacion()
{
    if (!FComparador)
        throw Exception(QStringLiteral("TfrmSeleccionArchivosCSVConciliacion: sin módulo de datos"));
    return *FComparador;
}

QList<QLineEdit*> TfrmSeleccionArchivosCSVConciliacion::EditsArchivos() const
{
    return {edtRegistro, edtPendiente, edtNoIncluir, edtReclamados};
}

// Blank edits stay in the list as empty strings, so that index i still means row i.
QStringList TfrmSeleccionArchivosCSVConciliacion::TextosArchivos() const
{
    QStringList textos;
    for (QLineEdit* e : EditsArchivos())
        textos << e->text();
    return textos;
}

void TfrmSeleccionArchivosCSVConciliacion::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    setWindowTitle(QStringLiteral("Conciliación de documentos"));
    chkProcesaSoloDiferencias->setChecked(false);
    if (auto* icono = findChild<QLabel*>(QStringLiteral("imgInfo"))) {
        QIcon info;
        QxRepositoryImages().GetIcon(ieDialogInfo, info, is16p);
        icono->setPixmap(info.pixmap(16, 16));
    }
    OcultarNavegacion();
    OcultarAccionesRegistro();
    actActualizar->setVisible(false);
}

// Call it once the flags are final: the sales branch hides three rows and moves the first, and the
// purchase branch does not put them back.
void TfrmSeleccionArchivosCSVConciliacion::SetearFormSegunModulo()
{
    const TTextosSeleccionConciliacion t = TextosSeleccionConciliacion(FEsCompras, FEsConsolidado);
    setWindowTitle(t.Caption);
    actConciliarDocumentos->setText(t.Accion);
    lblInfo->setText(t.Informacion);
    lblInstruccion->setText(t.Instruccion);
    if (FEsCompras)
        return;
    for (int i = 1; i < FFilas.size(); ++i) {
        FFilas[i].Etiqueta->hide();
        FFilas[i].Edit->hide();
        FFilas[i].Boton->hide();
    }
    TFilaArchivo& f = FFilas[0];
    f.Etiqueta->setText(QStringLiteral("RESUMEN:"));
    const TFilaCentrada c = FilaVentasCentrada(grpArchivos->height(), f.Etiqueta->height());
    f.Etiqueta->move(f.Etiqueta->x(), c.TopEtiqueta);
    // The wider edit ends at 80 + 785 = 865 and the button takes 870 to 950, inside the group's
    // minimum width of 1010.
    f.Edit->setGeometry(80, c.TopEdit, 785, f.Edit->height());
    f.Boton->move(80 + 785 + 5, c.TopBoton);
}

void TfrmSeleccionArchivosCSVConciliacion::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    actImprimir->setVisible(false);
    calpt->SetDoubleSize(false);
    const TDateTime hoy = Date();
    // The period is kept as the first day of its month: opened on 17 March, the window proposes 1
    // March, shown as month and year.
    edtPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(YearOf(hoy), MonthOf(hoy), 1)));
    if (FDataModule)
        FDataModule->SetEsConsolidado(FEsConsolidado);
}

void TfrmSeleccionArchivosCSVConciliacion::ActualizarAcciones()
{
    TfrmAncestroImpresionERP::ActualizarAcciones();
    // Evaluated on the texts of all four edits, including the rows hidden for sales, which stay
    // blank as the user cannot reach them.
    actConciliarDocumentos->setEnabled(ConciliarDocumentosHabilitado(TextosArchivos()));
}

void TfrmSeleccionArchivosCSVConciliacion::ElegirPeriodo()
{
    edtPeriodo->ValidateEdit();
    calpt->PopupEx(edtPeriodo->DateTime(), edtPeriodo);
}

void TfrmSeleccionArchivosCSVConciliacion::Examinar(QLineEdit* aEdit)
{
    // Cancelling the dialog leaves the path already in the edit untouched.
    if (OpenDialog->Execute(QApplication::activeWindow()))
        aEdit->setText(OpenDialog->FileName);
}

// All the input checks come before the comparator is touched, so a refused period or file leaves
// the previous run's state as it was.
void TfrmSeleccionArchivosCSVConciliacion::ConciliarDocumentos()
{
    edtPeriodo->ValidateEdit();
    // An empty period is passed as a flag with 0 for the date, so the empty editor value is never
    // converted.
    Fallar(ErrorPeriodoConciliacion(edtPeriodo->IsEmpty(),
                                    edtPeriodo->IsEmpty() ? 0 : edtPeriodo->DateTime().ToDateTime()));
    const QStringList archivos = TextosArchivos();
    Fallar(ErrorNombresRepetidos(archivos));
    Fallar(ErrorArchivoInexistente(archivos, [](const QString& a) { return QFileInfo::exists(a); }));
    TConciliacionDocumentos& c = Conciliacion();
    c.Vaciar();
    QList<TArchivoRegistro> lista;
    if (FEsCompras) {
        // Parallel to the order of EditsArchivos. With only the first and third edits filled, the
        // list holds those files as eRegistro and eNoIncluir; skipping a blank does not shift the
        // states of the others.
        const TEnumEstados tipos[] = {eRegistro, ePendiente, eNoIncluir, eReclamado};
        for (int i = 0; i < archivos.size(); ++i)
            if (!archivos[i].isEmpty())
                lista.append({archivos[i], tipos[i]});
    } else if (!archivos[0].isEmpty()) {
        lista.append({archivos[0], eResumenVenta});
    }
    c.SetEsCompras(FEsCompras);
    // A pointer declared outside the block, because the block must end, and the busy window close,
    // before the result window opens.
    TComprobanteChileResultadoComparacionList* resultados = nullptr;
    {
        TAvisoEsperaAbierto aviso(*this, TextosSeleccionConciliacion(FEsCompras, FEsConsolidado).Espera);
        resultados = &c.Conciliar(lista, edtPeriodo->DateTime().ToDateTime());
    }
    // The unique_ptr destroys the window when this method returns, so EjecutarResultado must not
    // return while the window is still in use.
    std::unique_ptr<TFrmResultadoConciliacionDocumentos> resultado(
        TfrmAncestroInicialERP::Crear<TFrmResultadoConciliacionDocumentos>(this));
    resultado->SetColumnasCreadas(false);
    // Passes the address of the list that Conciliar returned by reference; the comparator must not
    // be replaced or emptied while the result window is showing it.
    resultado->SetListaResultados(resultados);
    resultado->SetSoloDiferencias(chkProcesaSoloDiferencias->isChecked());
    resultado->SetCantidadDocumentosProcesados(c.CantidadDocumentosProcesados());
    resultado->SetEsCompras(FEsCompras);
    resultado->SetEsConsolidado(FEsConsolidado);
    EjecutarResultado(*resultado);
}

void TfrmSeleccionArchivosCSVConciliacion::actAyudaExecute()
{
    const TTemaAyudaRegistro t =
        AyudaSeleccionConciliacion(FEsCompras, FEsConsolidado, Inicializacion().ExisteSistema(QLatin1Char('P')));
    HtmlHelpContext(t.Tema, IncludeTrailingPathDelimiter(Inicializacion().SystemDir()) + NombreArchivoAyuda(t.Archivo),
                    this);
}
