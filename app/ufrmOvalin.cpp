/*
 * Builds and drives a tabbed window that lists electronic sales documents, sends, prints and
 * reopens them, and can repeat that work unattended on a timer. Buttons and actions run through
 * Ejecutar, which reports exceptions and refreshes what is enabled; a tab's list goes from
 * Consultar to the data module FDm and back through Columnas and Agrupar to its grid.
 * AutomationController reaches the window only through TVista and the timer through TTemporizador,
 * starting when the window is minimised and stopping when it comes back. FDm and the controller
 * exist only from FormCreate on, so handlers that may fire earlier test for them first.
 */
#include "app/ufrmOvalin.h"

#include "admin/uDmAdminTalonarios.h"
#include "admin/udmOvln.h"
#include "admin/ventanas/uAdminFoliosReglas.h"
#include "admin/ventanas/uPopUpAviso.h"
#include "admin/ventanas/uTrayIconJw.h"
#include "admin/ventanas/ufrmAdminTalonarios.h"
#include "admin/ventanas/ufrmCertificados.h"
#include "admin/ventanas/ufrmConfiguracion.h"
#include "admin/ventanas/ufrmSelectDestinosEnvio.h"
#include "app/uOvalinReglas.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "controls/core/UCWPeriodReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/signature/uCertificadoActivo.h"
#include "environment/uInicializacion.h"
#include "forms/uFabricaVentanas.h"
#include "forms/uFrmLogResultados.h"
#include "foundation/UEdicion.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAdministraVentanas.h"
#include "gui/uAplicarMascaras.h"
#include "gui/uAbrirEnEscritorio.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"
#include "forms/ImageList.h"
#include "forms/uRadRepositoryImages.h"

#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

// Gives the Spanish name of the process that a menu identifier stands for, three identifiers
// sharing one name. An empty result means the menu has no secondary process, and
// EjecutarProcesoSecundario then returns without doing anything; an identifier added here
// therefore also needs a window registered for it, or the plain dialog with the name appears.
QString ProcesoSecundarioDeMenu(const QString& IdMenu)
{
    if (IdMenu == QLatin1String("2558") || IdMenu == QLatin1String("2559") || IdMenu == QLatin1String("2560"))
        return QStringLiteral("Libro de ventas, variante declaración jurada 3328");
    if (IdMenu == QLatin1String("3107"))
        return QStringLiteral("Libro consolidado de ventas");
    if (IdMenu == QLatin1String("3154"))
        return QStringLiteral("Conciliación consolidada de DTEs de ventas");
    if (IdMenu == QLatin1String("3161"))
        return QStringLiteral("Reporte consumo de folios centralizado");
    if (IdMenu == QLatin1String("3162"))
        return QStringLiteral("Registro de ventas centralizado");
    if (IdMenu == QLatin1String("9949"))
        return QStringLiteral("Resumen de ventas diarias centralizado");
    return QString();
}

// The date is compared as text, which follows the calendar only because yyyymmdd has a fixed width
// and puts the year first. With stage "P", "20201231" sorts below "20210101" and gives false,
// while "20210101" itself gives true; with another stage the date does not matter. Callers must
// pass exactly that format.
bool ResumenDiarioEnVigencia(const QString& EtapaBoleta, const QString& HoyAAAAMMDD)
{
    return !(EtapaBoleta == QLatin1String("P") && HoyAAAAMMDD < QLatin1String("20210101"));
}

namespace {

// A grid's columns fitted again when its titles change their look (the window's theme, applied once the lists are
// loaded, draws them bold and with more room): otherwise the captions come out cut.
class TAjusteColumnas : public QObject {
public:
    // The grid is both the filter's parent and its target, so the filter is destroyed with the
    // grid and FGrilla stays valid for as long as events can arrive.
    explicit TAjusteColumnas(QTableView* aGrilla) : QObject(aGrilla), FGrilla(aGrilla) {}

protected:
    bool eventFilter(QObject*, QEvent* aEvento) override
    {
        // A filter sees the event before the header handles it, so measuring here would still use
        // the old font; the zero timer measures after the change. FPendiente merges a burst of
        // style and font events into one resize.
        if ((aEvento->type() == QEvent::StyleChange || aEvento->type() == QEvent::FontChange) && !FPendiente) {
            FPendiente = true;
            QTimer::singleShot(0, this, [this] {
                FPendiente = false;
                FGrilla->resizeColumnsToContents();
            });
        }
        // Returning false lets the header process the event itself; true would swallow the style
        // change.
        return false;
    }

private:
    QTableView* FGrilla;
    bool FPendiente = false;
};

// The issue-date edits take a date typed from the day wherever the caret stood (after a click, Home or Ctrl+A), not
// only a section chosen first or the arrow keys: a digit the plain edit would drop is typed again into the section
// under the caret, or into the day when the caret is at either end or everything is selected. A character no date
// takes leaves the date as it was and says so.
class TEdicionFecha : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // Lets the plain edit handle the key first and steps in only if a digit left the text
    // unchanged. Everything about the caret and the selection is read before that first attempt,
    // because the base call may move them.
    void keyPressEvent(QKeyEvent* aEvento) override
    {
        const QString tecla = aEvento->text();
        // Shift and the keypad count as plain typing; with Ctrl, Alt or another modifier the key
        // is a command, so it is neither refused nor typed a second time.
        const bool simple = !(aEvento->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        const bool digito = simple && tecla.size() == 1 && tecla.at(0).isDigit();
        // Characters found in the display format are let through as well. With dd/MM/yyyy, "/" and
        // "d" go on to the base class, while "x" is refused; the test is case sensitive, so "D" is
        // refused too.
        const bool rechazable = simple && tecla.size() == 1 && tecla.at(0).isPrint() && !tecla.at(0).isDigit() &&
                                !tecla.at(0).isSpace() && !displayFormat().contains(tecla.at(0));
        QLineEdit* linea = lineEdit();
        const bool todo = linea->hasSelectedText() && linea->selectedText() == linea->text();
        const bool libre = !linea->hasSelectedText() || todo;
        const int caret = linea->cursorPosition();
        const QString antes = text();
        if (rechazable && !isReadOnly()) {
            // The error is handed to the application's handler instead of being thrown, since Qt
            // does not support exceptions that leave an event handler. Returning here keeps the
            // date untouched.
            Aplicacion().HandleException(this, EZelvoControl(ZelvoCodigoFecha::CaracterInvalido,
                                                             QStringLiteral("El caracter ingresado es inválido."),
                                                             QString()));
            return;
        }
        QDateEdit::keyPressEvent(aEvento);
        // An unchanged text is the sign that the base edit dropped the digit. A digit it took
        // changed the text and must not be entered twice, and a partial selection is left to the
        // base behaviour.
        if (!digito || !libre || isReadOnly() || text() != antes)
            return;
        // Example with 05/03/2024, ten characters long: a caret at 0 or at 10, or the whole text
        // selected, sends the digit to the day, which is the section at index 0; a caret at 4
        // sends it to the month under it.
        const bool desdeElDia = todo || caret == 0 || caret >= linea->text().size();
        setSelectedSection(desdeElDia ? sectionAt(0) : currentSection());
        QDateEdit::keyPressEvent(aEvento);
    }
};

QStringList Argumentos()
{
    // Counting starts at 1 because, by the RTL convention, index 0 is the program itself. The mode
    // checks for automation and the single send receive this list.
    QStringList a;
    for (int i = 1; i <= ParamCount(); ++i)
        a << ParamStr(i);
    return a;
}

// The cells that act as buttons and the caption that makes them act.
bool EsBoton(const QString& Campo)
{
    // The comparison is exact and in upper case, so a caller holding a field name in another case
    // must convert it first, as BotonPulsado does. The same list decides which columns Agrupar
    // turns into buttons and which clicks are acted on.
    static const QStringList botones = {"XML", "PDF", "XML_RES_SI", "RESULTADO_WS", "REENVIAR", "LOADXML"};
    return botones.contains(Campo);
}

}  // namespace

// --- Automation binding -----------------------------------------------------------------------------------------

class TfrmOvalin::TTemporizador : public ITemporizadorAutomatizacion {
public:
    // Only a reference is kept. The timer is a child of the window, and the window's members are
    // destroyed before its Qt children, so the timer outlives this wrapper.
    explicit TTemporizador(QTimer& t) : FTimer(t) {}
    void Iniciar(int ms) override
    {
        // An interval of zero or less starts nothing: a QTimer at zero would fire on each pass of
        // the event loop and run cycles back to back. A timer that is already running is restarted
        // with the new interval.
        if (ms > 0)
            FTimer.start(ms);
    }
    void Detener() override { FTimer.stop(); }

private:
    QTimer& FTimer;
};

// The controller's view of the window: each call turns a request of the automation into changes of
// the tray icon, the notice, the foot panel or the window state. It holds a reference to the
// window, which owns it, and reaches members such as FAutomatizacion that are set only in
// FormCreate.
class TfrmOvalin::TVista : public IVistaAutomatizacion {
public:
    explicit TVista(TfrmOvalin& f) : F(f) {}
    void ActivarIcono(bool a) override { F.FTray->SetActive(a); }
    void SetHintIcono(const QString& h) override { F.FTray->SetHint(h); }
    void HabilitarAbrir(bool h) override { F.itmAbrir->setEnabled(h); }
    // Hidden only where its icon is in the notification area to bring it back; else the window waits minimised
    // (restoring it stops the automation), and whether the desktop took it out of view is known a moment later.
    void OcultarAplicacion() override
    {
        if (F.FTray->Disponible() && F.FTray->Added()) {
            F.hide();
            // Hidden, it no longer waits minimised: where the platform keeps a minimised state of its own (no
            // window manager) it would report it again once the window is brought back, and start the wait again.
            F.setWindowState(F.windowState() & ~Qt::WindowMinimized);
            ManagedLog().Write(ltAudit, QStringLiteral("La automatización espera con la ventana oculta; se abre desde "
                                                       "su icono en el área de notificación"));
            return;
        }
        // Set before the state changes, because the change event can arrive at once and
        // EstadoVentanaCambiado must already know that the desktop is still placing the window.
        // ComprobarMinimizada clears it.
        F.FAsentandoMinimizada = true;
        if (!(F.windowState() & Qt::WindowMinimized))
            F.setWindowState(F.windowState() | Qt::WindowMinimized);
        // The window is the timer's context object, so the check is dropped if the window is
        // destroyed before the delay ends.
        QTimer::singleShot(F.EsperaMinimizar, &F, [f = &F] { f->ComprobarMinimizada(); });
    }
    void CerrarAvisos() override { F.FPopUp->close(); }
    void MostrarAviso(const TAvisoAutomatizacion& a) override
    {
        F.FPopUp->Title = a.Titulo;
        F.FPopUp->From = a.De;
        F.FPopUp->Text = a.Texto;
        F.FPopUp->TimeOut = a.TimeOut;
        F.FPopUp->Mostrar();
    }
    void RestaurarAplicacion() override
    {
        // RestaurarAplicacion is a replaceable hook; when it is set, it takes the place of showing
        // the window maximised.
        if (F.RestaurarAplicacion)
            F.RestaurarAplicacion();
        else
            F.showMaximized();
        // Coming back may already have stopped the wait through EstadoVentanaCambiado, but that
        // method ignores a window that is not visible when its state changes. Asking again here
        // ends the wait in both cases without stopping it twice.
        if (F.FAutomatizacion->Esperando())
            F.FAutomatizacion->Detener();
    }
    void VolverAVentana() override
    {
        // For 1.5 seconds a reported minimised state is taken as the platform's and not as the
        // user's, so that bringing the window back does not start the automation again. It must be
        // set before the window is shown.
        F.FVolviendo = true;
        QTimer::singleShot(1500, &F, [f = &F] { f->FVolviendo = false; });
        F.EnVistaSinMinimizar(false);
        // CargarPestana skips a list that is still open, so the lists are closed first; the active
        // one is then read now and the other closed ones when their tab is chosen.
        F.CerrarTablas();
        F.CargarPestana(F.PestanaActiva());
        if (!F.RestaurarAplicacion) {
            F.showMaximized();
            // Maximised by its own geometry too, as at its first showing: where no window manager maximises it the
            // state alone would leave it at its design size in the screen's corner.
            const QRect area = AreaDisponible(&F);
            if (!area.isEmpty() && F.geometry() != area) {
                // The state is kept and put back because moving a maximised window by its geometry
                // can drop the maximised state.
                const Qt::WindowStates estado = F.windowState();
                F.setGeometry(area);
                F.setWindowState(estado);
            }
        }
        F.raise();
        F.activateWindow();
        // Clearing the flag makes the certificate check run again on each return from the
        // automation, since the window may have been waiting for days and the check otherwise runs
        // only once.
        F.VigenciaValidada = false;
        F.ValidarVigenciaCertificado();
    }
    void MostrarResultados(const QStringList& l) override { F.MostrarResultados(l); }
    // Pending events run in the middle of a cycle, so clicks, window changes and timers can come
    // in while it works. A handler that must not act then has to ask, as ComprobarMinimizada does
    // with EnCiclo.
    void ProcesarMensajes() override { QApplication::processEvents(); }
    void MostrarUltimoCiclo(const QString& Texto, const QString& Tip) override
    {
        F.FlblUltimoCiclo->setText(Texto);
        F.FlblUltimoCiclo->setVisible(true);
        F.FTray->SetHint(Tip);
    }
    void RefrescarListas() override { F.RefrescarListas(); }

private:
    TfrmOvalin& F;
};

// --- The window -------------------------------------------------------------------------------------------------

TfrmOvalin::TfrmOvalin(QWidget* parent, db::Connection* Conexion)
    : TfrmAncestroImpresionERP(parent), FConexion(Conexion)
{
    setWindowTitle(QStringLiteral("Administración de documentos electrónicos de ventas"));
    resize(1100, 680);
    // The actions come first because the tabs build their buttons from them. No data exists yet:
    // the data module and the controller are made in FormCreate, so nothing built here may use
    // them until then.
    CrearAcciones();
    CrearPestanas();

    auto timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("TimerAutomatizacion"));
    FTemporizador = std::make_unique<TTemporizador>(*timer);
    FTray = new TTrayIconJw(this);
    // Out of the notification area until the automation waits; then with the program's icon.
    FTray->SetActive(false);
    QIcon iconoBandeja;
    // The 32-pixel icon is preferred and the 16-pixel one is used only when the first comes back
    // null.
    TRadRepositoryImages::GetIcon(ieProductoVandrel, iconoBandeja, is32p);
    if (iconoBandeja.isNull())
        TRadRepositoryImages::GetIcon(ieProductoVandrel, iconoBandeja, is16p);
    FTray->SetIcon(iconoBandeja);
    FTray->SetHint(HintAutomatizacion);
    FMenuTray = new QMenu(this);
    FMenuTray->setObjectName(QStringLiteral("pmnuAutomatiz"));
    itmAbrir = FMenuTray->addAction(QStringLiteral("Abrir \"Administración DTE\""));
    FTray->SetPopupMenu(FMenuTray);
    // Made without a parent, so Qt does not destroy it with the window; the destructor deletes it
    // and closeEvent closes it.
    FPopUp = new TPopUpAviso(nullptr);
    FVista = std::make_unique<TVista>(*this);
    // The cycle runs inside Ejecutar, so an error in it reaches the application's handler and does
    // not escape from the timer's signal.
    connect(timer, &QTimer::timeout, this, [this] { Ejecutar([this] { FAutomatizacion->Ciclo(); }); });
    FTray->OnDblClick = [this] { FAutomatizacion->DobleClick(); };
    connect(itmAbrir, &QAction::triggered, this, [this] { FAutomatizacion->Abrir(); });

    // Without an initialised environment the window falls back to Chile's legislation and, a few
    // lines below, to the key "Ovln" for its saved position, so it can be created on its own.
    Internacionalizar(this, HayInicializacion() ? Inicializacion().Legislacion() : LChile);
    FVentanas = new TAdministraVentanas;
    FVentanas->SetSender(this);
    FVentanas->SetInitialID(HayInicializacion() ? Inicializacion().NameModuleConfigKeys() : QStringLiteral("Ovln"));
    FVentanas->SetSectionId(QStringLiteral("Principal"));
}

TfrmOvalin::~TfrmOvalin()
{
    delete FPopUp;
    delete FVentanas;
    // The grids are Qt children and are destroyed after the members, among them FDm, which holds
    // the data sources. Detaching the models first keeps them from reaching a source that is
    // already gone.
    for (TPestanaOvalin& p : Pestanas)
        if (p.Modelo)
            p.Modelo->SetDataSource(nullptr);
}

// Creates every action of the window, then the tool bar and the menu that show them. The object
// names are part of the contract: ActualizarAcciones finds actions by name, and the buttons are
// named after them, actEnvRecSII giving btnEnvRecSII.
void TfrmOvalin::CrearAcciones()
{
    // The helper fills the member passed by reference, wraps the slot in Ejecutar and registers
    // the action. An action made without it would lose the shared error handling and the refresh
    // of the enabled states that follows each run.
    const auto accion = [this](QAction*& a, const char* nombre, const char* texto, auto slot) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        connect(a, &QAction::triggered, this, [this, slot] { Ejecutar([this, slot] { slot(); }); });
        RegistrarAccion(a);
    };
    accion(actActualizarCompPendSII, "actActualizarCompPendSII", "Actualizar", [this] { Consultar(tbPendSII); });
    accion(actEnvRecSII, "actEnvRecSII", "Enviar y recibir información del SII", [this] { EnviarRecibirSII(); });
    accion(actActualizarCompPendCLI, "actActualizarCompPendCLI", "Obtener documentos",
           [this] { Consultar(tbPendCli); });
    accion(actEnviarCli, "actEnviarCli", "Enviar a ", [this] {
        if (!HayMarcados(tbPendCli, MensajeNadaEnviadoCliente))
            return;
        MostrarAvisoEspera(true, QStringLiteral("Enviando/Recibiendo mail..."),
                           QStringLiteral("ControlDeProgreso.avi"));
        // The destructor hides the waiting notice on each way out, an exception included;
        // otherwise a failed send would leave it on the screen.
        struct Ocultar {
            TfrmOvalin* f;
            ~Ocultar() { f->OcultarAvisoEspera(); }
        } ocultar{this};
        // The result list is shared between operations, so it is emptied first and shows only the
        // lines of this run.
        ListaResultados().clear();
        FDm->Enviar_Recibir_CLI(ConfigOvln().RecepAutMails, true);
        // The ticks say which documents to work on, so they are cleared only after the work. If
        // sending throws, this line is not reached and the selection stays for another attempt.
        Marcar(false);
        MostrarResultados(ListaResultados());
    });
    accion(actCambiarEstadoCLI, "actCambiarEstadoCLI", "Cambiar estado", [this] {
        if (!HayMarcados(tbPendCli, MensajeNingunEstadoCambiado))
            return;
        {
            // The inner block ends before the results are shown, which restores the normal cursor
            // while the user reads them.
            TCursorEspera espera(*this);
            ListaResultados().clear();
            FDm->CambiarEstadosCli(cbCambiarEstado->currentText());
        }
        // Each ticked document's line: its new state, or why it kept its own.
        MostrarResultados(ListaResultados());
    });
    accion(actActualizarCompPendImp, "actActualizarCompPendImp", "Obtener documentos",
           [this] { Consultar(tbPendImp); });
    accion(actImprimirComp, "actImprimirComp", "Imprimir", [this] {
        if (!HayMarcados(tbPendImp, MensajeNadaImpreso))
            return;
        TCursorEspera espera(*this);
        ListaResultados().clear();
        FDm->ImprimirDocumentos(true);
        Marcar(false);
        MostrarResultados(ListaResultados());
    });
    accion(actActualizarCompAcept, "actActualizarCompAcept", "Obtener documentos", [this] { Consultar(tbAceptCli); });
    accion(actEnviarAceptados, "actEnviarAceptados", "Enviar a ", [this] { Reenviar(false); });
    accion(actReciboLey19983, "actReciboLey19983", "Recepción manual del Recibo Ley 19.983",
           [this] { ReciboLey19983(); });
    accion(actActualizarCompBoletas, "actActualizarCompBoletas", "Obtener documentos",
           [this] { Consultar(tbBoletas); });
    accion(actEnviarBoletas, "actEnviarBoletas", "Enviar a", [this] { Reenviar(true); });
    // Several tabs have an action of the same caption: the shortcut dialog lists each under its tab's name.
    const std::pair<QAction*, const char*> porPestana[] = {
        {actActualizarCompPendSII, "Actualizar: pendientes de aprobar por el SII"},
        {actActualizarCompPendCLI, "Obtener documentos: pendientes de aceptar por los clientes"},
        {actActualizarCompPendImp, "Obtener documentos: pendientes de imprimir"},
        {actActualizarCompAcept, "Obtener documentos: aceptados"},
        {actActualizarCompBoletas, "Obtener documentos: boletas"},
        {actEnviarCli, "Enviar: pendientes de aceptar por los clientes"},
        {actEnviarAceptados, "Enviar: aceptados"},
        {actEnviarBoletas, "Enviar: boletas"},
        {actImprimirComp, "Imprimir: pendientes de imprimir"},
    };
    for (const auto& [a, descripcion] : porPestana)
        a->setStatusTip(QString::fromUtf8(descripcion));
    accion(actSIIAceptar, "actSIIAceptar", "Aceptar", [this] { CambiarEstadoSIIManual(true); });
    accion(actSIIRechazar, "actSIIRechazar", "Rechazar", [this] { CambiarEstadoSIIManual(false); });
    accion(actSelectAll, "actSelectAll", "Marcar todos", [this] { Marcar(true); });
    accion(actUnSelectAll, "actUnSelectAll", "Desmarcar todos", [this] { Marcar(false); });
    accion(actLimpiarFiltro, "actLimpiarFiltro", "Reestablecer filtros", [this] { LimpiarFiltros(PestanaActiva()); });
    accion(actAdmFolios, "actAdmFolios", "Admin. folios", [this] {
        // The connection given to the constructor wins over the environment's, and the folio
        // window receives the same one, so both work on the same data. When the window closes, the
        // number books are queried again and the active tab is reloaded, as the dialog may have
        // changed what they show.
        db::Connection& con = FConexion ? *FConexion : Inicializacion().dbConnection();
        std::unique_ptr<TfrmAdminTalonarios> v(
            TfrmAncestroInicialERP::Crear<TfrmAdminTalonarios>(this, &con, LeerConfigAdminFolios(con, true)));
        v->showModal();
        FDm->ConsultarTalonarios();
        CerrarTablas();
        CargarPestana(PestanaActiva());
    });
    accion(actABMCertificados, "actABMCertificados", "Admin. certificados", [this] {
        std::unique_ptr<TfrmCertificados> v(TfrmAncestroInicialERP::Crear<TfrmCertificados>(this));
        v->showModal();
    });
    accion(actConfiguracion, "actConfiguracion", "Configuración", [this] {
        std::unique_ptr<TfrmConfiguracion> v(TfrmAncestroInicialERP::Crear<TfrmConfiguracion>(this));
        if (v->showModal() == 1) {
            // The settings are reset before the screen is configured, since ConfigurarPantalla
            // reads them again. Closing the dialog with a result other than 1 changes nothing.
            ResetConfigOvln();
            ConfigurarPantalla();
        }
    });
    accion(actLibrosElectVta, "actLibrosElectVta", "Inf. electrónica ventas", [this] {
        AbrirPorFabrica(int(TVentanaProceso::LibroVentas), false,
                        EsMenu(QStringLiteral("2558")) || EsMenu(QStringLiteral("2559")) ||
                            EsMenu(QStringLiteral("2560")));
    });
    accion(actLibrosElectDes, "actLibrosElectDes", "Libro guías despacho",
           [this] { AbrirPorFabrica(int(TVentanaProceso::LibroDespacho), false, false); });
    accion(actLibroBoletas, "actLibroBoletas", "Libro de boletas",
           [this] { AbrirPorFabrica(int(TVentanaProceso::LibroBoletas), false, false); });
    accion(actReporteConsumoFolios, "actReporteConsumoFolios", "Reporte consumo de folios", [this] {
        AbrirPorFabrica(int(TVentanaProceso::ReporteConsumoFolios), EsMenu(QStringLiteral("3161")), false);
    });
    accion(actRegComprasVentas, "actRegComprasVentas", "Registro de Ventas", [this] {
        AbrirPorFabrica(int(TVentanaProceso::RegistroComprasVentas), EsMenu(QStringLiteral("3162")), false);
    });
    accion(actResumenVentasDiarias, "actResumenVentasDiarias", "Resumen de Ventas Diarias", [this] {
        // Asked at the moment of use, with today's date, so a window left open past the limit date
        // starts to allow the summary without a restart.
        if (!ResumenDiarioEnVigencia(FDm->ParametrosVentas().EtapaBoleta(),
                                     FormatDateTime(QStringLiteral("yyyymmdd"), Date()))) {
            MostrarMensaje({MensajeResumenSinVigencia, Aplicacion().Title(), 0, 0, false, nullptr});
            return;
        }
        AbrirPorFabrica(int(TVentanaProceso::ResumenVentasDiarias), EsMenu(QStringLiteral("9949")), false);
    });
    // The window's actions on its own tool bar.
    auto barra = new QToolBar(QStringLiteral("Acciones"), this);
    barra->setObjectName(QStringLiteral("dockCtrolCompPendCLI"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {actSelectAll, actUnSelectAll, actLimpiarFiltro, actABMCertificados, actAdmFolios,
                       actConfiguracion, actLibrosElectVta, actLibrosElectDes, actLibroBoletas, actReporteConsumoFolios,
                       actRegComprasVentas, actResumenVentasDiarias})
        barra->addAction(a);
    addToolBar(Qt::TopToolBarArea, barra);
    // The books, reports and registry in a menu too: the tool bar may not have room to show them.
    auto* libros = new QMenu(QStringLiteral("&Libros y reportes"), this);
    libros->setObjectName(QStringLiteral("mnuLibrosReportes"));
    libros->addActions({actLibrosElectVta, actLibrosElectDes, actLibroBoletas, actReporteConsumoFolios,
                        actRegComprasVentas, actResumenVentasDiarias});
    // The menu goes in front of the help menu; when there is none, the null action makes Qt append
    // it at the end of the bar.
    menuBar()->insertMenu(MenuAyuda() ? MenuAyuda()->menuAction() : nullptr, libros);
}

// Builds the filter row shared by the four tabs other than the tax-authority one and stores its
// widgets in P, where Filtros reads them, LimpiarFiltros resets them and FormCreate fills the
// combos. The tax-authority tab has no such widgets, so code that touches them must leave that tab
// out.
QWidget* TfrmOvalin::CrearFiltros(TPestanaOvalin& P, bool Boletas)
{
    auto panel = new QWidget(P.Hoja);
    auto fila = new QHBoxLayout(panel);
    fila->setContentsMargins(0, 0, 0, 0);
    auto busquedas = new QWidget(panel);
    auto lb = new QVBoxLayout(busquedas);
    lb->setContentsMargins(0, 0, 0, 0);
    const auto combo = [&](QComboBox*& c, const char* etiqueta) {
        auto linea = new QHBoxLayout;
        auto l = new QLabel(QString::fromUtf8(etiqueta), busquedas);
        l->setMinimumWidth(70);
        linea->addWidget(l);
        c = new QComboBox(busquedas);
        c->setMinimumWidth(220);
        linea->addWidget(c, 1);
        lb->addLayout(linea);
    };
    combo(P.Cliente, "Cliente:");
    combo(P.Vendedor, "Vendedor:");
    combo(P.Talonario, "Talonario:");
    fila->addWidget(busquedas);
    auto documento = new QGroupBox(QStringLiteral(" Documento "), panel);
    auto ld = new QVBoxLayout(documento);
    P.Tipo = new QComboBox(documento);
    ld->addWidget(P.Tipo);
    // Every position of the mask is optional, so the field can stay blank, but its text still
    // holds the dash then. Filtros therefore passes the text through NumeroFiltro and does not
    // test it for emptiness directly. A complete entry looks like A00001-00000123.
    const auto numero = [&](QLineEdit*& e, const char* etiqueta) {
        auto linea = new QHBoxLayout;
        linea->addWidget(new QLabel(QString::fromUtf8(etiqueta), documento));
        e = new QLineEdit(documento);
        // As wide as a number as the list shows it: a letter, the five digits of its point of sale, eight digits.
        e->setInputMask(QStringLiteral("x00000-00000000; "));
        CursorAlPrimerLibre(e);
        linea->addWidget(e);
        ld->addLayout(linea);
    };
    numero(P.NumeroDesde, "Desde:");
    numero(P.NumeroHasta, "Hasta:");
    fila->addWidget(documento);
    auto fechas = new QGroupBox(QStringLiteral(" Fecha de emisión "), panel);
    auto lf = new QVBoxLayout(fechas);
    // The loop goes through pointers to the two members so that it can assign them. Both dates
    // begin at today, so the first query of a tab covers only documents issued today.
    for (QDateEdit** e : {&P.FechaDesde, &P.FechaHasta}) {
        *e = new TEdicionFecha(ToQDate(Date()), fechas);
        (*e)->setCalendarPopup(true);
        (*e)->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        lf->addWidget(*e);
    }
    fila->addWidget(fechas);
    Q_UNUSED(Boletas);
    return panel;
}

void TfrmOvalin::CrearPestanas()
{
    pcFacturaElect = new QTabWidget(this);
    pcFacturaElect->setObjectName(QStringLiteral("pcFacturaElect"));
    // These arrays, the column lists and the refresh actions below are all read with the same tab
    // index. Their order must match the values of TIndicePestana, or a tab would get another one's
    // title, grid name or action.
    const char* nombres[] = {"tbPendSII", "tbPendCli", "tbPendImp", "tbAceptCli", "tbBoletas"};
    const char* titulos[] = {"Pendientes de aprobar por el SII", "Pendientes de aceptar por los clientes",
                             "Pendientes de imprimir", "Aceptados", "Boletas"};
    const char* grillas[] = {"grdPendSII", "grdCompPendCLI", "grdImp", "grdCompAceptados", "grdCompBoletas"};
    using C = QList<QPair<QString, QString>>;
    const C comunes = {{"DOCUMENTO", "Documento"}, {"TALONARIO", "Talonario"}, {"N_COMP", "Folio"}};
    // Each pair is a field name and its caption, in display order. The list is a wish and not a
    // requirement: Columnas shows only the fields that the open dataset really has.
    Pestanas[tbPendSII].Columnas = C{{"SELECCIONADO", " "}, {"ESTADO", "Estado"}} + comunes +
                                   C{{"FECHA_EMIS", "Fecha Emisión"},
                                     {"HORA_COMP", "Hora emisión"},
                                     {"COD_CLIENT", "Cliente"},
                                     {"RAZON_SOCI", "Razón social"},
                                     {"IMPORTE", "Importe"},
                                     {"RECIBE_DE", "Receptor electrónico"},
                                     {"DESTINO", "Destino"},
                                     {"N_ENV_SII", "Nro. envío (SII)"},
                                     {"XML_RES_SI", "XML respuesta (SII)"},
                                     {"MO_RECHAZO", "Motivo de rechazo (SII)"},
                                     {"PDF", "PDF"}};
    // LOADXML sits at position 3, after SELECCIONADO, ESTADO and REENVIAR at 0, 1 and 2.
    // ConfigurarPantalla takes it out and puts it back at that same number, so a column added
    // before it means changing the number there.
    Pestanas[tbPendCli].Columnas =
        C{{"SELECCIONADO", " "}, {"ESTADO", "Estado"}, {"REENVIAR", "Reenviar"}, {"LOADXML", "Cargar XML"}} + comunes +
        C{{"RECHAZ_CLI", "Motivo rechazo"},
          {"FECHA_EMIS", "Fecha emisión"},
          {"FE_ENV_SII", "Fecha recepción SII"},
          {"COD_CLIENT", "Cliente"},
          {"RAZON_SOCI", "Razón social"},
          {"IMPORTE", "Importe"},
          {"RESULTADO_WS", "Resultado Servicio FE"},
          {"RECIBE_DE", "Receptor electrónico"},
          {"DESTINO", "Destino"},
          {"COD_VENDED", "Vendedor"},
          {"CANT_IMP", "Cant. impresiones"},
          {"CANT_MAIL", "Cant. correo"},
          {"ULT_IMP", "Última impresión"},
          {"ULT_MAIL", "Último correo"},
          {"FE_ENV_CLI", "Fecha envío"},
          {"FE_LEI_CLI", "Fecha leído"},
          {"FE_RES_CLI", "Fecha respuesta"},
          {"N_ENV_SII", "Nro. envío (SII)"},
          {"XML", "XML"},
          {"PDF", "PDF"}};
    Pestanas[tbPendImp].Columnas = C{{"SELECCIONADO", " "}} + comunes +
                                   C{{"FECHA_EMIS", "Fecha emisión"},
                                     {"COD_CLIENT", "Cliente"},
                                     {"RAZON_SOCI", "Razón social"},
                                     {"IMPORTE", "Importe"},
                                     {"RECIBE_DE", "Receptor electrónico"},
                                     {"DESTINO", "Destino"},
                                     {"COD_VENDED", "Vendedor"},
                                     {"N_ENV_SII", "Nro. envío (SII)"},
                                     {"XML", "XML"},
                                     {"PDF", "PDF"}};
    Pestanas[tbAceptCli].Columnas = C{{"SELECCIONADO", " "}} + comunes +
                                    C{{"ESTADO", "Estado"},
                                      {"GLOSA", "Glosa"},
                                      {"FECHA_EMIS", "Fecha emisión"},
                                      {"COD_CLIENT", "Cliente"},
                                      {"RAZON_SOCI", "Razón social"},
                                      {"IMPORTE", "Importe"},
                                      {"RECIBE_DE", "Receptor electrónico"},
                                      {"DESTINO", "Destino"},
                                      {"COD_VENDED", "Vendedor"},
                                      {"CANT_IMP", "Cant. impresiones"},
                                      {"CANT_MAIL", "Cant. correo"},
                                      {"ULT_IMP", "Última impresión"},
                                      {"ULT_MAIL", "Último correo"},
                                      {"FE_ENV_CLI", "Fecha envío"},
                                      {"FE_LEI_CLI", "Fecha leído"},
                                      {"FE_RES_CLI", "Fecha respuesta"},
                                      {"N_ENV_SII", "Nro. envío (SII)"},
                                      {"FECHA_RECIBOLEY", "Recibo Ley 19.983"},
                                      {"RECINTO_RECIBOLEY", "Recinto"},
                                      {"XML", "XML"},
                                      {"PDF", "PDF"}};
    Pestanas[tbBoletas].Columnas = C{{"SELECCIONADO", " "}} + comunes +
                                   C{{"ESTADO", "Estado"},
                                     {"COD_VENDED", "Vendedor"},
                                     {"FECHA_EMIS", "Fecha emisión"},
                                     {"COD_CLIENT", "Cliente"},
                                     {"RAZON_SOCI", "Razón social"},
                                     {"IMPORTE", "Importe"},
                                     {"FE_ENV_SII", "Fecha envío SII"},
                                     {"N_ENV_SII", "Nro. envío SII"},
                                     {"RECIBE_DE", "Receptor electrónico"},
                                     {"DESTINO", "Forma de envío"},
                                     {"CANT_IMP", "Cant. impresiones"},
                                     {"ULT_IMP", "Última impresión"},
                                     {"CANT_MAIL", "Cant. correo"},
                                     {"ULT_MAIL", "Último correo"},
                                     {"XML", "XML"},
                                     {"PDF", "PDF"}};
    QAction* actualizar[] = {actActualizarCompPendSII, actActualizarCompPendCLI, actActualizarCompPendImp,
                             actActualizarCompAcept, actActualizarCompBoletas};

    for (int i = 0; i < 5; ++i) {
        TPestanaOvalin& p = Pestanas[i];
        p.Hoja = new QWidget(pcFacturaElect);
        p.Hoja->setObjectName(QString::fromLatin1(nombres[i]));
        auto layout = new QVBoxLayout(p.Hoja);
        auto arriba = new QHBoxLayout;
        if (i == tbPendSII) {
            auto grupo = new QGroupBox(QStringLiteral(" Visualizar documentos "), p.Hoja);
            auto lg = new QHBoxLayout(grupo);
            // Consultar and ActualizarAcciones read these boxes by position: 0 pending, 1 sent, 2
            // rejected and, on the customer tab, 3 read. Reordering the captions alone would make
            // a box filter by another state.
            for (const char* t : {"Pendientes", "Enviados", "Rechazados"}) {
                auto c = new QCheckBox(QString::fromLatin1(t), grupo);
                c->setChecked(true);
                lg->addWidget(c);
                p.Estados << c;
            }
            arriba->addWidget(grupo);
        } else {
            arriba->addWidget(CrearFiltros(p, i == tbBoletas));
            if (i == tbPendCli) {
                auto grupo = new QGroupBox(QStringLiteral(" Visualizar "), p.Hoja);
                auto lg = new QVBoxLayout(grupo);
                for (const char* t : {"Pendientes", "Enviados", "Rechazados", "Leídos"}) {
                    auto c = new QCheckBox(QString::fromUtf8(t), grupo);
                    c->setChecked(true);
                    lg->addWidget(c);
                    p.Estados << c;
                }
                arriba->addWidget(grupo);
            }
        }
        for (QCheckBox* c : p.Estados)
            connect(c, &QCheckBox::toggled, this, [this] { ActualizarAcciones(); });
        p.actActualizar = actualizar[i];
        // The button only triggers its action, so the work, its error handling and its enabled
        // state live in one place. The action's changed signal keeps the button's enabled state in
        // step.
        auto boton = new QPushButton(p.Hoja);
        boton->setObjectName(QStringLiteral("btn") + p.actActualizar->objectName().mid(3));
        boton->setText(p.actActualizar->text());
        connect(boton, &QPushButton::clicked, p.actActualizar, &QAction::trigger);
        connect(p.actActualizar, &QAction::changed, boton,
                [boton, a = p.actActualizar] { boton->setEnabled(a->isEnabled()); });
        arriba->addWidget(boton, 0, Qt::AlignBottom);
        arriba->addStretch();
        layout->addLayout(arriba);

        p.Grilla = new TDBGridJw(p.Hoja);
        p.Grilla->setObjectName(QString::fromLatin1(grillas[i]));
        p.Grilla->SetReadOnly(true);
        p.Grilla->CanInsert = false;
        p.Grilla->CanDelete = false;
        p.Modelo = p.Grilla->Modelo();
        p.Grilla->setSelectionBehavior(QAbstractItemView::SelectRows);
        p.Grilla->setSelectionMode(QAbstractItemView::SingleSelection);
        p.Grilla->verticalHeader()->setDefaultSectionSize(22);
        layout->addWidget(p.Grilla, 1);
        const auto indice = TIndicePestana(i);
        // The tab's index is captured by value because the loop variable is gone by the time of a
        // click. The handler reads the values from the dataset's current record and not from the
        // row passed in.
        p.Grilla->OnClickBoton = [this, indice](const TRegistroGrilla&, const QString& campo) {
            Ejecutar([this, indice, campo] { BotonPulsado(indice, campo); });
        };

        auto abajo = new QHBoxLayout;
        abajo->addStretch();
        // Makes the button for an action of the bottom row. Visibility is deliberately not among
        // the things copied from the action, so a button hidden after creation, such as the one of
        // actEnviarCli, stays hidden when its action changes.
        const auto botonDe = [&](QAction* a) {
            auto b = new QPushButton(a->text(), p.Hoja);
            b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            // The button follows its action: enabled, caption, image and tip (a button that shows only its image
            // keeps its name in the tip).
            const auto seguir = [b, a] {
                b->setEnabled(a->isEnabled());
                b->setText(a->text());
                b->setIcon(a->icon());
                b->setToolTip(a->toolTip());
            };
            seguir();
            connect(a, &QAction::changed, b, seguir);
            abajo->addWidget(b);
            return b;
        };
        if (i == tbPendSII)
            botonDe(actEnvRecSII);
        else if (i == tbPendCli) {
            botonDe(actEnviarCli)->setVisible(false);
            abajo->addWidget(new QLabel(QStringLiteral("Cambiar estado a:"), p.Hoja));
            cbCambiarEstado = new QComboBox(p.Hoja);
            cbCambiarEstado->setObjectName(QStringLiteral("cbCambiarEstado"));
            abajo->addWidget(cbCambiarEstado);
            botonDe(actCambiarEstadoCLI);
        } else if (i == tbPendImp)
            botonDe(actImprimirComp);
        else if (i == tbAceptCli) {
            botonDe(actEnviarAceptados);
            botonDe(actReciboLey19983)->setVisible(false);
        } else
            botonDe(actEnviarBoletas);
        layout->addLayout(abajo);
        pcFacturaElect->addTab(p.Hoja, QString::fromUtf8(titulos[i]));
    }
    // The tax-authority grid's menu.
    auto menu = new QMenu(Pestanas[tbPendSII].Grilla);
    menu->setObjectName(QStringLiteral("mnuPendSII"));
    menu->addAction(actSIIAceptar);
    menu->addAction(actSIIRechazar);
    Pestanas[tbPendSII].Grilla->SetPopupMenu(menu);

    auto central = new QWidget(this);
    auto lc = new QVBoxLayout(central);
    lc->addWidget(pcFacturaElect, 1);
    gbxPie = new QGroupBox(central);
    gbxPie->setObjectName(QStringLiteral("gbxPie"));
    auto lp = new QHBoxLayout(gbxPie);
    FlblPie = new QLabel(
        QStringLiteral("Para comenzar con la comunicación automática con el SII, minimice esta pantalla."), gbxPie);
    // What the automation's last cycle did, and the way to stop an automation that waits in view.
    auto lv = new QVBoxLayout;
    FlblUltimoCiclo = new QLabel(gbxPie);
    FlblUltimoCiclo->setObjectName(QStringLiteral("lblUltimoCiclo"));
    FlblUltimoCiclo->setWordWrap(true);
    FlblUltimoCiclo->setVisible(false);
    lv->addWidget(FlblPie);
    lv->addWidget(FlblUltimoCiclo);
    lp->addLayout(lv, 1);
    FbtnDetenerAutomatizacion = new QPushButton(QStringLiteral("Detener la automatización"), gbxPie);
    FbtnDetenerAutomatizacion->setObjectName(QStringLiteral("btnDetenerAutomatizacion"));
    FbtnDetenerAutomatizacion->setVisible(false);
    lp->addWidget(FbtnDetenerAutomatizacion, 0, Qt::AlignVCenter);
    connect(FbtnDetenerAutomatizacion, &QPushButton::clicked, this, [this] { FAutomatizacion->Abrir(); });
    gbxPie->setVisible(false);
    lc->addWidget(gbxPie);
    setCentralWidget(central);
    // Connected only after the five tabs were added, because adding the first one already emits
    // the signal. From here on, choosing a tab whose list is closed triggers its query, which is
    // how lists closed by CerrarTablas are read again.
    connect(pcFacturaElect, &QTabWidget::currentChanged, this, [this](int) {
        Ejecutar([this] {
            const TIndicePestana i = PestanaActiva();
            if (FDm && !Pestanas[i].Fuente->DataSet()->Active())
                Pestanas[i].actActualizar->trigger();
            // Printing and report titles follow the active tab, so both are set again at each
            // change; otherwise a report would print the grid of the tab just left.
            SetComponenteAImpremir(Pestanas[i].Grilla);
            SetSubTitulosReporte(pcFacturaElect->tabText(i));
            ActualizarAcciones();
        });
    });
}

// Joins the widgets to their data. The order matters: the data module first, then the sources, the
// combos and the controller, which keeps references to the operations, the timer and the view, and
// only then the start mode, since the single send and the automation need all of these.
void TfrmOvalin::FormCreate()
{
    ManagedLog().Write(ltStart, QStringLiteral("TfrmOvalin.FormCreate"));
    TfrmAncestroImpresionERP::FormCreate();
    setObjectName(QStringLiteral("frmOvalin"));
    // With the keyboard setting on, the keyboard follows the focus into the window's text fields.
    SeguirFocoConTeclado();
    if (HayInicializacion())
        Aplicacion().HelpFile = ArchivoAyudaOvalin(Inicializacion().Logueo().SystemDir(),
                                                   Inicializacion().Logueo().InstalledModules(), ArchivosAyuda());
    // With no configuration folder both file names keep the value they had, so no path without a
    // folder is formed.
    const QString carpeta = PathConfigForm();
    if (!carpeta.isEmpty()) {
        ArchivoGeneral = carpeta + QStringLiteral("General.ini");
        ArchivoBarras = carpeta + QStringLiteral("Toolbar.ini");
    }
    FDm = std::make_unique<TdmOvln>(FConexion);
    FDm->SetEsBoleta(false);
    // The environment's masks, read once (a company without them leaves the amounts as listed; the log says why).
    Mascaras = [leidas = false, mascaras = static_cast<const TEdicion*>(nullptr)]() mutable {
        if (!leidas && HayInicializacion()) {
            // Marked as read before the attempt, so a failed read is logged once and not repeated
            // for each list; the pointer then stays null and Columnas leaves the amounts
            // unformatted.
            leidas = true;
            try {
                mascaras = &Inicializacion().Edicion();
            } catch (const std::exception& e) {
                ManagedLog().Write(ltError, QStringLiteral("TfrmOvalin.Mascaras: ") + QString::fromLocal8Bit(e.what()));
            }
        }
        return mascaras;
    };
    // In the order of the tab indexes, as the loop below pairs source i with tab i.
    TDataSource* fuentes[] = {&FDm->dsCompPendSII, &FDm->dsCompPendCLI, &FDm->dsCompPendIMP, &FDm->dsCompAcept,
                              &FDm->dsCompBoleta};
    for (int i = 0; i < 5; ++i) {
        Pestanas[i].Fuente = fuentes[i];
        Pestanas[i].Modelo->SetDataSource(fuentes[i]);
        Pestanas[i].Grilla->horizontalHeader()->installEventFilter(new TAjusteColumnas(Pestanas[i].Grilla));
        // A listing reopened by the data module alone (the automation's cycle, a run's refresh) gets the tab's
        // columns and captions back once the event that reopened it ends.
        connect(Pestanas[i].Modelo, &QAbstractItemModel::modelReset, this, [this, i] {
            // One reopening can reset the model several times. The set of pending tabs keeps a
            // single deferred run for each of them.
            if (FRotularPendientes.contains(i))
                return;
            FRotularPendientes.insert(i);
            QTimer::singleShot(0, this, [this, i] {
                // The mark goes away before the columns are rebuilt, so a reset caused by Columnas
                // itself can schedule one more run. That run finds ColumnasAlDia true and stops,
                // which keeps this from going round for ever.
                FRotularPendientes.remove(i);
                TPestanaOvalin& p = Pestanas[i];
                const TDataSet* d = p.Fuente->DataSet();
                if (d && d->Active() && !ColumnasAlDia(p))
                    Columnas(p);
            });
        });
        if (i == tbPendSII)
            continue;
        // The first item is blank with no value and means "no filter"; the others carry the
        // trimmed key as data and show key and text, so key "12" with the text "Facturas" reads
        // "12 - Facturas". When the dataset is closed, only the blank item remains.
        const auto llenar = [](QComboBox* c, TDataSet& d, const char* clave, const char* texto) {
            c->clear();
            c->addItem(QString(), QVariant());
            if (!d.Active())
                return;
            for (d.First(); !d.Eof(); d.Next()) {
                const QString k = d.FieldByName(QString::fromLatin1(clave))->AsString().trimmed();
                c->addItem(k + QStringLiteral(" - ") + d.FieldByName(QString::fromLatin1(texto))->AsString().trimmed(),
                           k);
            }
        };
        TPestanaOvalin& p = Pestanas[i];
        llenar(p.Cliente, FDm->dstCliente, "cod_client", "razon_soci");
        llenar(p.Vendedor, FDm->dstVendedor, "cod_vended", "nombre_ven");
        llenar(p.Talonario, FDm->dstTalonario, "talonario", "descrip");
        llenar(p.Tipo, i == tbBoletas ? FDm->dstTipoCompBoleta : FDm->dstTipoComp, "t_doc_dte", "desc_dte");
    }
    FOperaciones = std::make_unique<TOperacionesAutomatizacionOvln>(*FDm);
    FAutomatizacion = std::make_unique<AutomationController>(*FOperaciones, *FTemporizador, *FVista);
    VigenciaValidada = false;
    // The single send runs to its end here, before the window is shown; FormShow only closes the
    // window afterwards.
    if (EjecutarEnvioDTEOnLine())
        EnvioUnico();
    if (PuedoEjecutarAutomatizacionOnLine()) {
        // The settings must be in place before the window is minimised: EstadoVentanaCambiado
        // ignores the change unless the automation is marked as configured. The start itself waits
        // until the window has been shown.
        ConfigurarPantalla();
        setWindowState(Qt::WindowMinimized);
    } else
        setWindowState(Qt::WindowMaximized);
    ManagedLog().Write(ltDown, QStringLiteral("TfrmOvalin.FormCreate"));
}

bool TfrmOvalin::EsModoAutomatizacion() const { return ::EsModoAutomatizacion(Argumentos()); }

bool TfrmOvalin::PuedoEjecutarAutomatizacionOnLine() const
{
    // Both conditions are needed, the argument of the start and the setting. When only the
    // argument is present, FormShow closes the window, because the run has nothing it may do.
    // LeerAjustes, when set, stands in for the stored settings.
    return EsModoAutomatizacion() && (LeerAjustes ? LeerAjustes().Automatiza : ConfigOvln().Automatiza);
}

bool TfrmOvalin::EjecutarEnvioDTEOnLine() const { return EsEnvioDTEOnLine(Argumentos()); }

TArchivosAyuda TfrmOvalin::ArchivosAyuda()
{
    TArchivosAyuda a;
    try {
        // The key is opened for reading only, so no administrator rights to write are needed. If
        // it does not exist, the three names stay empty, and an exception is logged and has the
        // same effect on the caller.
        TRegistry r(HKEY_LOCAL_MACHINE);
        if (r.OpenKeyReadOnly(ClaveAjustesAyuda)) {
            a.Restaurante = r.ReadString(QStringLiteral("ArchivoAyudaRestaurante"));
            a.SistemaX = r.ReadString(QStringLiteral("ArchivoAyudaSistemaX"));
            a.PorDefecto = r.ReadString(QStringLiteral("ArchivoAyuda"));
        }
    } catch (const Exception& e) {
        // Unreadable settings leave the default help file; the window still opens.
        ManagedLog().Write(ltError, QStringLiteral("TfrmOvalin.ArchivosAyuda"), e);
    }
    return a;
}

void TfrmOvalin::CargarImagenes()
{
    TfrmAncestroImpresionERP::CargarImagenes();
    // The window's own list for its actions: the refresh image, then the accept image.
    FImagenesAcciones = TRadRepositoryImages::ImgToolBar(this);
    // The position in this list is the image's index below: 0 is refresh and 1 is accept. Changing
    // the order here would swap the two pictures.
    for (TImageEnum imagen : {ieNavRefresh, ieNavAccept}) {
        QIcon icono;
        TRadRepositoryImages::GetIcon(imagen, icono, is16p);
        FImagenesAcciones->AddIcon(icono);
    }
    actActualizarCompPendSII->setIcon(FImagenesAcciones->Icon(0));
    actCambiarEstadoCLI->setIcon(FImagenesAcciones->Icon(1));
    // The accept button shows its image only; its name stays in the tip.
    actCambiarEstadoCLI->setToolTip(actCambiarEstadoCLI->text());
    // Emptied only after the text has been copied to the tip. The changed signal carries caption,
    // icon and tip to the button, so this is what leaves it with the picture alone.
    actCambiarEstadoCLI->setText(QString());
    for (QAction* a : {actReporteConsumoFolios, actResumenVentasDiarias}) {
        a->setProperty("ImageIndex", 116);
        // Index 116 exists only when the list holds at least 117 images, so a shorter or absent
        // list leaves the actions without an icon.
        if (GetImageList1() && GetImageList1()->Count() > 116)
            a->setIcon(GetImageList1()->Icon(116));
    }
}

void TfrmOvalin::EnvioUnico()
{
    // Nobody sees this run: no box waits, every failure goes to the log and to the exit code.
    SetModoDesatendido(true);
    TOperacionesEnvioUnicoOvln operaciones(*FDm);
    // The log may already hold lines from before. Remembering its size makes the loop below print
    // only those added by this run; simplified() also folds inner line breaks, so one entry stays
    // one line.
    const qsizetype antes = Log_Automatizacion.size();
    const TResultadoEnvioUnico r = EjecutarEnvioUnico(operaciones, Argumentos(), Log_Automatizacion);
    // As every unattended message, each failure goes to standard error too: the caller that started the run reads
    // it there.
    // One line each, as the caller reads them.
    for (qsizetype i = antes; i < Log_Automatizacion.size(); ++i)
        std::fprintf(stderr, "ovalin: %s\n", Log_Automatizacion.at(i).simplified().toUtf8().constData());
    std::fflush(stderr);
    // The exit code the caller of the single send sees: 0 after success, 3 after a failure.
    FCodigoSalidaEnvioUnico = r.Exito ? 0 : 3;
    hide();
}

// Brings the window to its starting filters and applies the settings. It runs at the start and
// again after the settings dialog is accepted, so each step must give the same result when
// repeated.
void TfrmOvalin::ConfigurarPantalla()
{
    for (QCheckBox* c : Pestanas[tbPendSII].Estados)
        c->setChecked(true);
    for (TIndicePestana i : {tbPendCli, tbAceptCli, tbPendImp, tbBoletas})
        LimpiarFiltros(i);
    const bool automatico = LeerAjustes ? LeerAjustes().RecepAutMails : ConfigOvln().RecepAutMails;
    actEnviarCli->setText(automatico ? QStringLiteral("Enviar y recibir mails manualmente")
                                     : QStringLiteral("Enviar a "));
    // The "Cargar XML" column is hidden while answers are read from the mailbox.
    Pestanas[tbPendCli].Columnas.removeIf([](const auto& c) { return c.first == QLatin1String("LOADXML"); });
    // The column was removed just above in either case, so repeated calls cannot add it twice.
    // When answers are handled by hand it returns to position 3, right after REENVIAR.
    if (!automatico)
        Pestanas[tbPendCli].Columnas.insert(3, {QStringLiteral("LOADXML"), QStringLiteral("Cargar XML")});
    Columnas(Pestanas[tbPendCli]);
    ConfigurarAutomatizacion();
}

void TfrmOvalin::ConfigurarAutomatizacion()
{
    // The hook wins when it is set; otherwise the fields are taken from the stored settings by
    // position, so their order must match the members of TAjustesAutomatizacion.
    const TAjustesAutomatizacion a = LeerAjustes ? LeerAjustes() : [] {
        const TConfigOvln& c = ConfigOvln();
        return TAjustesAutomatizacion{c.Automatiza,   c.AutIntervalo, c.AutRecepSII,
                                      c.AutEnvioMail, c.AutImpresion, c.RecepAutMails};
    }();
    FAutomatizacion->Ajustes = a;
    // Kept apart because EstadoVentanaCambiado asks it before it lets a minimised window start the
    // automation; the foot panel with the instructions appears under the same condition.
    FAutomatizacionConfigurada = a.Automatiza;
    gbxPie->setVisible(a.Automatiza);
}

void TfrmOvalin::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    OcultarAccionesABM();
    OcultarAccionesTeclado();
    TecladoEnBarra();
    OcultarPopUp();
    // Cleared before filling, since showing the form again would otherwise repeat the six states.
    cbCambiarEstado->clear();
    cbCambiarEstado->addItems({QStringLiteral("Aceptado"), QStringLiteral("Aceptado c/ discrepancia"),
                               QStringLiteral("Rechazado"), QStringLiteral("Pendiente"), QStringLiteral("Enviado"),
                               QStringLiteral("Leído")});
    cbCambiarEstado->setCurrentIndex(0);
    actActualizar->setVisible(false);
    SetComponenteAImpremir(Pestanas[PestanaActiva()].Grilla);
    SetSubTitulosReporte(pcFacturaElect->tabText(PestanaActiva()));
    // A company that does not issue receipts sees neither the receipt book, nor the folio report,
    // nor the receipts tab; all three follow this one parameter.
    const bool boletas = FDm->ParametrosVentas().EmiteBoletas() == QLatin1String("S");
    actLibroBoletas->setVisible(boletas);
    actReporteConsumoFolios->setVisible(boletas);
    pcFacturaElect->setTabVisible(tbBoletas, actReporteConsumoFolios->isVisible());
    actLibroBoletas->setEnabled(VentanaRegistrada(TVentanaProceso::LibroBoletas));
    // Two starts have nothing to show: the single send, already finished in FormCreate, and an
    // automation start whose setting is off. The close is put off to the next pass of the event
    // loop so that it does not happen in the middle of being shown.
    if (EjecutarEnvioDTEOnLine() || (EsModoAutomatizacion() && !PuedoEjecutarAutomatizacionOnLine())) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // An automation start was already configured in FormCreate and waits minimised. Only a normal
    // start loads the first list and warns about the certificate here.
    if (!EsModoAutomatizacion()) {
        ConfigurarPantalla();
        Pestanas[tbPendSII].Estados.first()->setFocus();
        if (!FDm->mdstCompPendSII.Active())
            Ejecutar([this] { Consultar(tbPendSII); });
        ValidarVigenciaCertificado();
    }
}

void TfrmOvalin::TecladoEnBarra()
{
    // Both actions carry the keyboard picture; on the bar it stands for the keyboard, which on a touch terminal is
    // the one way to type into the filters. The numeric keypad has no action of its own and stays hidden.
    ActOnScreenKeyboard->setVisible(true);
    // The "Ver" menu holds it too, so that menu shows now.
    actVerItemMenu->setVisible(true);
    // The key-assignment action is taken off the bar only; the action itself continues to exist.
    if (QToolBar* barra = BarraUtiles())
        barra->removeAction(actConfigurarTeclas);
}

void TfrmOvalin::showEvent(QShowEvent* e)
{
    // The placing is done at the first showing only. Later ones, such as the return from the
    // automation, must not move the window back to its saved place.
    if (!FUbicada) {
        FUbicada = true;
        // A start in automation mode waits minimised whatever place and state were saved (the window comes back
        // maximised): the saved ones are not applied, a maximised state would end the wait as soon as it shows.
        if (PuedoEjecutarAutomatizacionOnLine()) {
            if (!(windowState() & Qt::WindowMinimized))
                setWindowState(windowState() | Qt::WindowMinimized);
        } else {
            // Where the user left the window; the first time it stays maximised as it was made (centring it would
            // move it and so drop that state).
            const Qt::WindowStates estado = windowState();
            // While the flag is up, changeEvent ignores state changes. A saved state that is
            // applied here is not an act of the user and must not start or stop the automation.
            FUbicando = true;
            FVentanas->SetWindowState();
            FUbicando = false;
            if (!FVentanas->PosicionCargada() && (estado & Qt::WindowMaximized))
                setWindowState(estado);
        }
        // Once shown: a window hidden while it is being shown would show anyway.
        QTimer::singleShot(0, this, [this] {
            if (FAutomatizacion)
                EstadoVentanaCambiado();
        });
    }
    TfrmAncestroImpresionERP::showEvent(e);
    // Nobody is there to close the normal window in an unattended run: it closes once shown, which ends the loop.
    // The automation's window stays (it waits minimised); the single send closes through its own rule.
    if (ModoDesatendido() && !EsModoAutomatizacion() && !EjecutarEnvioDTEOnLine())
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmOvalin::closeEvent(QCloseEvent* e)
{
    // Saved before the base class handles the close, while place and state are still those the
    // user left.
    FVentanas->SavePosition();
    // The notice is a window without a parent, so it would stay on the screen after this one
    // closed.
    FPopUp->close();
    TfrmAncestroImpresionERP::closeEvent(e);
}

void TfrmOvalin::changeEvent(QEvent* e)
{
    TfrmAncestroImpresionERP::changeEvent(e);
    // State changes also arrive during construction, before the controller exists, and while the
    // saved position is being applied; neither says anything about what the user wants.
    if (e->type() != QEvent::WindowStateChange || !FAutomatizacion || FUbicando)
        return;
    EstadoVentanaCambiado();
}

// Turns window states into starts and stops of the automation. It acts on the change against
// FMinimizado: normal to minimised starts the wait, minimised to normal ends it, and the same
// state reported twice does nothing. Called by changeEvent and once more after the first showing.
void TfrmOvalin::EstadoVentanaCambiado()
{
    const bool minimizado = windowState() & Qt::WindowMinimized;
    // The early returns in this branch leave FMinimizado unchanged on purpose. A window minimised
    // before it is visible is thus still seen as newly minimised when showEvent asks again, and
    // only then starts the automation.
    if (minimizado && !FMinimizado && FAutomatizacionConfigurada && !FAutomatizacion->Esperando()) {
        // A window minimised before it shows starts once shown (showEvent asks again).
        if (!isVisible())
            return;
        // Just brought back, the minimised state is the platform's own of before (without a window manager it
        // reports it again once the window shows), not the user's: the window stays in view.
        if (FVolviendo) {
            // Deferred, so that the state is not changed again while its own change event is being
            // handled; the condition is tested anew because it may no longer hold by then.
            QTimer::singleShot(0, this, [this] {
                if (!FAutomatizacion->Esperando() && (windowState() & Qt::WindowMinimized))
                    setWindowState(windowState() & ~Qt::WindowMinimized);
            });
            return;
        }
        Ejecutar([this] { FAutomatizacion->Iniciar(); });
    }
    // Back only when the window shows again: a hidden window that leaves the minimised state (some platforms do so
    // on hiding) has not come back.
    else if (!minimizado && FMinimizado && FAutomatizacion->Esperando() && isVisible()) {
        // While the desktop is still placing the minimised window (some window managers map it normally at
        // first) it was not the user who brought it back: minimised again.
        if (FAsentandoMinimizada) {
            // Here too the return skips the update of FMinimizado, which stays true, so a later
            // real return by the user is still recognised as a change and stops the automation.
            QTimer::singleShot(0, this, [this] {
                if (FAutomatizacion->Esperando() && !(windowState() & Qt::WindowMinimized))
                    setWindowState(windowState() | Qt::WindowMinimized);
            });
            return;
        }
        FAutomatizacion->Detener();
    }
    // Reached only when the change was accepted; from now on this is the state the next event is
    // compared with.
    FMinimizado = minimizado;
}

void TfrmOvalin::ArrancarAutomatizacion()
{
    // The window waits out of view from the start: the start-up's loop does not show it again once the automation
    // hid it behind its icon.
    Aplicacion().ShowMainForm = false;
    // Minimised before Mostrar, so that the first showing already finds that state and starts the
    // wait without flashing the window in front of the user.
    if (!(windowState() & Qt::WindowMinimized))
        setWindowState(windowState() | Qt::WindowMinimized);
    Mostrar();
}

bool TfrmOvalin::FueraDeVista() const
{
    // MinimizadaDeVerdad is a hook that replaces the question to the window system. Without it, a
    // window that is hidden, has no native window yet or is not exposed counts as out of view.
    if (MinimizadaDeVerdad)
        return MinimizadaDeVerdad();
    // Minimised by the desktop: its native window is no longer drawn. Where nothing minimises it (no window
    // manager) it stays exposed, whatever state it was asked for.
    return !isVisible() || !windowHandle() || !windowHandle()->isExposed();
}

// Runs once the desktop has had time to minimise the window and decides what the user is told: a
// minimised window only leaves a line in the log, one that stayed in view gets the other foot text
// and a button to stop.
void TfrmOvalin::ComprobarMinimizada()
{
    // Cleared whatever the outcome; left set, EstadoVentanaCambiado would send the window back to
    // minimised each time the user restored it.
    FAsentandoMinimizada = false;
    // There is nothing to tell when the wait has ended, when a cycle is running or when the window
    // is hidden behind its icon.
    if (!FAutomatizacion->Esperando() || FAutomatizacion->EnCiclo() || !isVisible())
        return;
    if (FueraDeVista()) {
        ManagedLog().Write(ltAudit, QStringLiteral("El escritorio no tiene área de notificación: la ventana queda "
                                                   "minimizada mientras la automatización espera"));
        return;
    }
    ManagedLog().Write(ltAudit, QStringLiteral("El escritorio no tiene área de notificación ni minimizó la ventana: la "
                                               "ventana queda a la vista mientras la automatización espera"));
    EnVistaSinMinimizar(true);
}

// Switches the foot panel between its two situations. Every return to normal use calls it with
// false, which restores the instructions and hides the stop button again.
void TfrmOvalin::EnVistaSinMinimizar(bool EnVista)
{
    FlblPie->setText(EnVista
                         ? QStringLiteral("La comunicación automática con el SII está en curso. Esta pantalla no se "
                                          "pudo minimizar; para usarla, detenga la automatización.")
                         : QStringLiteral("Para comenzar con la comunicación automática con el SII, minimice esta "
                                          "pantalla."));
    FbtnDetenerAutomatizacion->setVisible(EnVista);
    // In view, the active tab shows its list (and its captions) while the automation waits.
    if (EnVista)
        RefrescarListas();
}

void TfrmOvalin::RefrescarListas()
{
    // The cycle listed only what it works on, as it was before its runs: a window in view reads the lists again,
    // the active one now, the others when their tab is chosen. A hidden window does so when it comes back.
    if (!isVisible())
        return;
    // Consultar is called directly and not through Ejecutar, because this can run while the
    // automation works alone: a failure goes to the log and no error box waits for an answer. The
    // enabled states are therefore refreshed by hand at the end.
    try {
        CerrarTablas();
        Consultar(PestanaActiva());
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmOvalin.RefrescarListas"), e);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmOvalin.RefrescarListas ") + QString::fromLocal8Bit(e.what()));
    }
    ActualizarAcciones();
}

TfrmOvalin::TIndicePestana TfrmOvalin::PestanaActiva() const
{
    // With no tab, Qt gives -1; the floor of 0 keeps the result a valid index into Pestanas.
    return TIndicePestana(qMax(0, pcFacturaElect->currentIndex()));
}

// The common wrapper for work started by a click, a tab change or the timer. An exception ends the
// operation, goes to the application's handler and does not cross Qt's signal code, so methods
// below can simply throw, as ValidarFechas does. The actions are refreshed after success and
// failure alike.
void TfrmOvalin::Ejecutar(const std::function<void()>& Accion)
{
    try {
        Accion();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(this, e);
    }
    ActualizarAcciones();
}

void TfrmOvalin::ActualizarAcciones()
{
    TfrmAncestroImpresionERP::ActualizarAcciones();
    // The base class or a signal can ask for this during construction, before there is a data
    // module to work with.
    if (!FDm)
        return;
    TEstadoAcciones e;
    // value() gives a null pointer for a position the list does not have, so a missing box counts
    // as not ticked.
    const auto caja = [&](int p, int i) { return Pestanas[p].Estados.value(i) && Pestanas[p].Estados[i]->isChecked(); };
    e.SIIPendientes = caja(tbPendSII, 0);
    e.SIIEnviados = caja(tbPendSII, 1);
    e.SIIRechazados = caja(tbPendSII, 2);
    e.CLIPendientes = caja(tbPendCli, 0);
    e.CLIEnviados = caja(tbPendCli, 1);
    e.CLIRechazados = caja(tbPendCli, 2);
    e.CLILeidos = caja(tbPendCli, 3);
    e.FilasSII = Pestanas[tbPendSII].Modelo->rowCount();
    e.FilasCLI = Pestanas[tbPendCli].Modelo->rowCount();
    e.FilasAceptados = Pestanas[tbAceptCli].Modelo->rowCount();
    e.FilasBoletas = Pestanas[tbBoletas].Modelo->rowCount();
    e.FilasActiva = Pestanas[PestanaActiva()].Modelo->rowCount();
    // The rules live in HabilitacionAcciones, which receives only the ticked boxes and the row
    // counts and answers with a map from action name to enabled. A name without an action in the
    // window is skipped.
    const QMap<QString, bool> h = HabilitacionAcciones(e);
    for (auto it = h.begin(); it != h.end(); ++it)
        if (auto* a = findChild<QAction*>(it.key()))
            a->setEnabled(it.value());
    // The process windows depend on something else, whether a window was registered for them, and
    // are set after the map so that this has the last word.
    actLibrosElectVta->setEnabled(VentanaRegistrada(TVentanaProceso::LibroVentas));
    actLibrosElectDes->setEnabled(VentanaRegistrada(TVentanaProceso::LibroDespacho));
    actLibroBoletas->setEnabled(VentanaRegistrada(TVentanaProceso::LibroBoletas));
    actReporteConsumoFolios->setEnabled(VentanaRegistrada(TVentanaProceso::ReporteConsumoFolios));
    actRegComprasVentas->setEnabled(VentanaRegistrada(TVentanaProceso::RegistroComprasVentas));
    actResumenVentasDiarias->setEnabled(VentanaRegistrada(TVentanaProceso::ResumenVentasDiarias));
}

TfrmOvalin::TFiltros TfrmOvalin::Filtros(const TPestanaOvalin& P) const
{
    // Translates the widgets into query parameters. A null Variant means that the filter does not
    // apply, which is what the blank combo item and an empty number give; the two dates are filled
    // in always, so a query is bounded by date in every case.
    TFiltros f;
    const auto combo = [](QComboBox* c) {
        const QString v = c->currentData().toString();
        return v.isEmpty() ? Variant() : Variant(v);
    };
    const auto numero = [](QLineEdit* e) {
        const QString v = NumeroFiltro(e->text());
        return v.isEmpty() ? Variant() : Variant(v);
    };
    const auto fecha = [](QDateEdit* e) {
        const QDate d = e->date();
        return Variant::FromDateTime(EncodeDate(d.year(), d.month(), d.day()));
    };
    f.Cliente = combo(P.Cliente);
    f.Vendedor = combo(P.Vendedor);
    f.Talonario = combo(P.Talonario);
    f.TComp = combo(P.Tipo);
    f.NCompDesde = numero(P.NumeroDesde);
    f.NCompHasta = numero(P.NumeroHasta);
    f.FechaDesde = fecha(P.FechaDesde);
    f.FechaHasta = fecha(P.FechaHasta);
    return f;
}

void TfrmOvalin::ValidarFechas(TPestanaOvalin& P)
{
    const QDate d = P.FechaDesde->date(), h = P.FechaHasta->date();
    // The focus goes to the wrong field first, then the exception stops the query before the data
    // module is called; Ejecutar shows the message.
    if (!FechasEnOrden(EncodeDate(d.year(), d.month(), d.day()), EncodeDate(h.year(), h.month(), h.day()))) {
        P.FechaDesde->setFocus();
        throw Exception(MensajeFechasInvertidas);
    }
}

// Reads one tab's list from the data module and then lays out its columns. The tax-authority tab
// is filtered by its three boxes alone, the customer tab by four boxes and the filter row, the
// others by the filter row only. Exceptions are left to the caller.
void TfrmOvalin::Consultar(TIndicePestana Indice)
{
    TPestanaOvalin& p = Pestanas[Indice];
    TCursorEspera espera(*this);
    if (Indice == tbPendSII) {
        FDm->ConsultarPendientesSII(p.Estados[0]->isChecked(), p.Estados[1]->isChecked(), p.Estados[2]->isChecked());
    } else {
        ValidarFechas(p);
        const TFiltros f = Filtros(p);
        switch (Indice) {
        case tbPendCli:
            FDm->ConsultarPendientesCLI(p.Estados[0]->isChecked(), p.Estados[1]->isChecked(), p.Estados[2]->isChecked(),
                                        p.Estados[3]->isChecked(), f.Cliente, f.Vendedor, f.Talonario, f.TComp,
                                        f.NCompDesde, f.NCompHasta, f.FechaDesde, f.FechaHasta);
            break;
        case tbPendImp:
            FDm->ConsultarPendientesIMP(f.Cliente, f.Vendedor, f.Talonario, f.TComp, f.NCompDesde, f.NCompHasta,
                                        f.FechaDesde, f.FechaHasta);
            break;
        case tbAceptCli:
            FDm->ConsultarAceptados(f.Cliente, f.Vendedor, f.Talonario, f.TComp, f.NCompDesde, f.NCompHasta,
                                    f.FechaDesde, f.FechaHasta);
            break;
        default:
            FDm->ConsultarBoletas(f.Cliente, f.Vendedor, f.Talonario, f.TComp, f.NCompDesde, f.NCompHasta, f.FechaDesde,
                                  f.FechaHasta);
            break;
        }
    }
    // Done after each query, because reopening a dataset brings new field objects that know
    // nothing of the tab's captions and formats.
    Columnas(p);
}

// Gives the grid its fields, captions, amount format, grouping and widths, in that order. A tab
// without a source or with a closed dataset is left as it is, so it can be called at any time.
void TfrmOvalin::Columnas(TPestanaOvalin& P)
{
    TDataSet* d = P.Fuente ? P.Fuente->DataSet() : nullptr;
    if (!d || !d->Active())
        return;
    QStringList nombres, titulos;
    // A field missing from the dataset drops out of both lists together, so name and caption stay
    // at the same position and the header loop below can go by index.
    for (const auto& [campo, titulo] : P.Columnas)
        if (TField* f = d->FindField(campo)) {
            nombres << f->FieldName();
            titulos << titulo;
        }
    // The amount in the installation's format.
    const TEdicion* mascaras = Mascaras ? Mascaras() : nullptr;
    if (auto* importe = dynamic_cast<TNumericField*>(d->FindField(QStringLiteral("IMPORTE"))); importe && mascaras)
        importe->SetDisplayFormat(mascaras->GetDisplayFormat(QStringLiteral("IMPORTE")));
    P.Modelo->SetFieldNames(nombres);
    for (int i = 0; i < titulos.size(); ++i)
        P.Modelo->setHeaderData(i, Qt::Horizontal, titulos[i]);
    // The tab's index is found from its place in the array, so P must be an element of Pestanas; a
    // copy would give a meaningless number.
    Agrupar(P, TIndicePestana(&P - Pestanas));
    // Last, since the widths depend on the captions, the number format and the grouping set above.
    P.Grilla->resizeColumnsToContents();
}

// Tells whether the grid still shows what Columnas would set, comparing the captions and then the
// order of the fields. A closed dataset counts as up to date, because there is nothing to label;
// this answer is what ends the chain of deferred resets in FormCreate.
bool TfrmOvalin::ColumnasAlDia(const TPestanaOvalin& P) const
{
    const TDataSet* d = P.Fuente ? P.Fuente->DataSet() : nullptr;
    if (!d || !d->Active())
        return true;
    QStringList nombres;
    for (const auto& [campo, titulo] : P.Columnas)
        if (const TField* f = d->FindField(campo)) {
            if (f->DisplayLabel() != titulo)
                return false;
            nombres << f->FieldName();
        }
    return P.Modelo->FieldNames() == nombres;
}

void TfrmOvalin::Agrupar(TPestanaOvalin& P, TIndicePestana Indice)
{
    // Sets up the button columns, the tick column, the drawing of special cells, the sort order
    // and the groups. It runs after each query, so whatever it adds must first be removed or
    // replaced.
    TDataSet* d = P.Fuente->DataSet();
    for (const auto& [campo, titulo] : P.Columnas)
        if (EsBoton(campo) && d->FindField(campo))
            P.Grilla->SetColumnaBoton(d->FindField(campo)->FieldName(), QString());
    P.Grilla->SetColumnaMarca(d->FieldByName(QStringLiteral("Seleccionado"))->FieldName());
    // "Receptor electrónico": "Si" for a true value, "No" otherwise; a text the server gives as a memo (the
    // document's type and description joined, on PostgreSQL) shows its text, the document's type code when the
    // types table does not name it.
    // (The type's field is looked up at each cell: a reopened listing has new field objects.)
    P.Grilla->SetDibujoCelda([d](TDBGridJw* g, QPainter& pintor, const QStyleOptionViewItem& opcion,
                                 const QModelIndex& indice) {
        // The result of this function says who paints: true means the cell is drawn here, false
        // leaves it to the grid. It is false for a column without a field and for ordinary fields.
        const TField* f = g->Modelo()->FieldOfColumn(indice.column());
        if (!f)
            return false;
        const bool receptor = f->FieldName().compare(QLatin1String("RECIBE_DE"), Qt::CaseInsensitive) == 0;
        const bool memo = dynamic_cast<const TMemoField*>(f) != nullptr;
        if (!receptor && !memo)
            return false;
        const bool documento = f->FieldName().compare(QLatin1String("DOCUMENTO"), Qt::CaseInsensitive) == 0;
        const QVariant v = indice.data(Qt::EditRole);
        // (An empty "Documento" still shows its type code.)
        if (!v.isValid() && indice.data(Qt::DisplayRole).toString().isEmpty() && !documento)
            return false;
        QString texto;
        if (receptor)
            texto = v.toBool() || indice.data(Qt::DisplayRole).toString().trimmed() == QLatin1String("1")
                        ? QStringLiteral("Si")
                        : QStringLiteral("No");
        else if (const TField* tipoDte = d->FindField(QStringLiteral("T_DOC_DTE")); documento && tipoDte) {
            // (The lists are read-only: a grid row is the dataset's record of the same position.)
            const QVariant fuente = indice.data(GroupedTableModel::FilaFuenteRole);
            // In a grouped grid the row on the screen is not the dataset's row, as group headings
            // lie between them. The model's role gives the real one; without it the two are the
            // same. A number outside the dataset yields an empty type code.
            const int fila = fuente.isValid() ? fuente.toInt() : indice.row();
            texto = TextoColumnaDocumento(
                v.toString(), fila >= 0 && fila < d->RecordCount() ? d->ValueAt(fila, tipoDte).ToString() : QString());
        } else
            texto = v.toString().trimmed();
        const bool elegida = opcion.state & QStyle::State_Selected;
        // The background has to be painted here too, since the grid's own drawing is skipped; the
        // selected row uses the highlight colours so that it stays recognisable.
        pintor.fillRect(opcion.rect, elegida ? opcion.palette.highlight() : opcion.palette.base());
        pintor.setPen(elegida ? opcion.palette.highlightedText().color() : opcion.palette.text().color());
        pintor.drawText(opcion.rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, texto);
        return true;
    });
    if (Indice == tbPendSII) {
        // By folio, then the hidden order, then the document; the rows of each state counted in the footer.
        P.Grilla->OrdenarPor({{QStringLiteral("N_COMP")}, {QStringLiteral("ID")}, {QStringLiteral("DOCUMENTO")}});
        P.Grilla->AgruparPor({QStringLiteral("Estado")});
        // The old summaries go first, because this method runs at each query and would otherwise
        // add one more count to the footer each time.
        P.Grilla->QuitarResumenes();
        P.Grilla->AgregarResumen({QStringLiteral("N_COMP"), trConteo, QStringLiteral(",0")});
    } else {
        P.Grilla->OrdenarPor({{QStringLiteral("DOCUMENTO")}, {QStringLiteral("N_COMP")}});
        if (Indice == tbPendCli)
            P.Grilla->AgruparPor({QStringLiteral("Estado")});
    }
    // Grouping can leave the groups closed; they are opened so that the documents are visible
    // straight after a query.
    P.Grilla->ExpandirGrupos();
}

// Puts the widgets back to their initial values and does not query, so the list shows the earlier
// result until it is refreshed. The tax-authority tab stops after its boxes, having no filter row.
void TfrmOvalin::LimpiarFiltros(TIndicePestana Indice)
{
    TPestanaOvalin& p = Pestanas[Indice];
    for (QCheckBox* c : p.Estados)
        c->setChecked(true);
    if (Indice == tbPendSII)
        return;
    for (QComboBox* c : {p.Cliente, p.Vendedor, p.Talonario, p.Tipo})
        c->setCurrentIndex(0);
    p.NumeroDesde->clear();
    p.NumeroHasta->clear();
    p.FechaDesde->setDate(ToQDate(Date()));
    p.FechaHasta->setDate(ToQDate(Date()));
}

void TfrmOvalin::Marcar(bool Valor)
{
    TPestanaOvalin& p = Pestanas[PestanaActiva()];
    TDataSet* d = p.Fuente->DataSet();
    if (!d->Active())
        return;
    // The loop moves the dataset to its end, so the current row is noted and restored afterwards;
    // a negative value means there was none. Each record is edited and posted in turn because the
    // tick is a field of the list.
    const int actual = p.Modelo->CurrentRow();
    for (d->First(); !d->Eof(); d->Next()) {
        d->Edit();
        d->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(Valor);
        d->Post();
    }
    if (actual >= 0)
        p.Modelo->SetCurrentRow(actual);
}

// Answers whether a document of the tab is ticked and, when none is, shows the given message
// itself, so callers just return on false. A closed list counts as nothing ticked.
bool TfrmOvalin::HayMarcados(TIndicePestana Indice, const QString& SinMarcados)
{
    TDataSet* d = Pestanas[Indice].Fuente->DataSet();
    const TField* f = d && d->Active() ? d->FindField(QStringLiteral("Seleccionado")) : nullptr;
    if (f) {
        const int actual = d->CurrentViewIndex();
        // The current record is read through its field, since a tick just made may not be posted
        // yet and would be missing from the stored value; the other rows are read by position
        // without moving the cursor.
        for (int i = 0; i < d->ViewRecordCount(); ++i)
            if (i == actual ? f->AsBoolean() : d->FieldValueAt(i, f).ToBool())
                return true;
    }
    MostrarMensaje({SinMarcados, QStringLiteral("Atención"), 0x40, 0, false, this});
    return false;
}

QString TfrmOvalin::Valor(TIndicePestana Indice, const QString& Campo) const
{
    TDataSet* d = Pestanas[Indice].Fuente->DataSet();
    // A closed dataset or an unknown field gives the same empty text as a blank value, so callers
    // need a single test. The value is that of the current record.
    TField* f = d->Active() ? d->FindField(Campo) : nullptr;
    return f ? f->AsString().trimmed() : QString();
}

void TfrmOvalin::BotonPulsado(TIndicePestana Indice, const QString& Campo)
{
    // The names in EsBoton are in upper case while a dataset may spell its fields otherwise, so
    // the click's field name is converted before it is compared.
    const QString nombre = Campo.toUpper();
    // A button whose cell is empty has no document behind it, and the click is ignored.
    if (!EsBoton(nombre) || Valor(Indice, nombre).isEmpty())
        return;
    const QString tComp = Valor(Indice, QStringLiteral("T_COMP"));
    const QString nComp = Valor(Indice, QStringLiteral("N_COMP"));
    const QString tDoc = Valor(Indice, QStringLiteral("T_DOC_DTE"));
    const auto abrir = [this](const QString& archivo) {
        if (!archivo.isEmpty())
            AbrirEnEscritorio(archivo);
    };
    if (nombre == QLatin1String("XML_RES_SI"))
        MostrarXML(QStringLiteral("RTA_SII"), FDm->ConsultarXMLResSII(tComp, nComp), tDoc, tComp, nComp);
    else if (nombre == QLatin1String("PDF")) {
        // Each tab asks its own method of the data module for the PDF. On the tax-authority tab it
        // is asked for only when ESTADO_DE is "S". An empty path opens nothing.
        switch (Indice) {
        case tbPendSII:
            if (Valor(Indice, QStringLiteral("ESTADO_DE")) == QLatin1String("S"))
                abrir(FDm->ConsultarPDFCompEnviados(tComp, nComp));
            break;
        case tbPendCli:
            abrir(FDm->ConsultarPDFCompCLI(tComp, nComp));
            break;
        case tbAceptCli:
            abrir(FDm->ConsultarPDFCompAcept(tComp, nComp));
            break;
        case tbPendImp:
            abrir(FDm->ConsultarPDFCompIMP(tComp, nComp));
            break;
        case tbBoletas:
            abrir(FDm->ConsultarPDFBoleta(tComp, nComp));
            break;
        }
    } else if (nombre == QLatin1String("XML")) {
        if (Indice == tbBoletas) {
            // The receipt's XML is generated on demand when it is not stored yet; the short
            // circuit skips the generation when it is there. If the generation fails, nothing is
            // opened.
            if (FDm->LaBoletaTieneXML(tComp, nComp) || FDm->GenerarXML(tComp, nComp))
                MostrarXML(QStringLiteral("Boleta"), FDm->ConsultarXMLComp(tComp, nComp), tDoc, tComp, nComp);
        } else
            MostrarXML(QStringLiteral("SII"), FDm->ConsultarXMLComp(tComp, nComp), tDoc, tComp, nComp);
    } else if (nombre == QLatin1String("REENVIAR")) {
        ListaResultados().clear();
        FDm->ReenviarComprobante();
        MostrarResultados(ListaResultados());
    } else if (nombre == QLatin1String("LOADXML")) {
        const QString archivo =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("XML Files(*.xml)"));
        if (!archivo.isEmpty())
            FDm->EvaluarXMLRtaCli(archivo);
    } else if (nombre == QLatin1String("RESULTADO_WS")) {
        const QString texto = FDm->GetRESULTADO_WS(tComp, nComp);
        if (texto.trimmed().isEmpty()) {
            MostrarMensaje({QStringLiteral("No existen acciones asociadas a este documento."),
                            QStringLiteral("Atención"), 0x40, 0, false, nullptr});
            return;
        }
        TfrmLog log(this);
        log.setWindowTitle(QStringLiteral("Consulta de resultados – Servicio FE"));
        log.SetLineas(texto.split(u'\n'));
        // An unattended run has nobody to close a modal window, so the text is prepared but not
        // shown.
        if (!ModoDesatendido())
            log.exec();
    }
}

void TfrmOvalin::MostrarXML(const QString& Prefijo, const QString& Texto, const QString& TDocDte, const QString& TComp,
                            const QString& NComp)
{
    if (Texto.trimmed().isEmpty()) {
        MostrarMensaje({MensajeSinInformacion, QStringLiteral("Atención"), 0x40, 0, false, nullptr});
        return;
    }
    QString hoja;
    // Only the tax authority's answer gets a style sheet, and only if the file is really in the
    // system folder; otherwise the name stays empty and the XML is shown without one.
    if (Prefijo == QLatin1String("RTA_SII") && HayInicializacion()) {
        const QString ruta = Inicializacion().Logueo().SystemDir() + QStringLiteral("ResSIIViewer.xsl");
        if (QFile::exists(ruta))
            hoja = ruta;
    }
    const QString archivo = RutaArchivoTemporal(NombreArchivoXML(Prefijo, TDocDte, TComp, NComp));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("No se pudo escribir el archivo %1.").arg(archivo));
    f.write(BytesXMLAMostrar(TextoXMLAMostrar(Prefijo, Texto, hoja)));
    // Closed before the viewer is started, so that the contents are written out completely when
    // the other program reads them.
    f.close();
    AbrirEnEscritorio(archivo);
}

void TfrmOvalin::AbrirEnEscritorio(const QString& Archivo)
{
    // Three ways to open a file, in this order: the hook AbrirArchivo takes over completely, the
    // hook AbrirUrl answers at once with success or failure, and otherwise the desktop is asked
    // and answers later.
    if (AbrirArchivo) {
        AbrirArchivo(Archivo);
        return;
    }
    // The name is captured by value because the desktop may call this after the method has
    // returned.
    const auto avisar = [Archivo](const QString& Motivo) {
        const QString texto = MensajeArchivoNoAbierto(Archivo, Motivo);
        ManagedLog().Write(ltError, QStringLiteral("TfrmOvalin.AbrirEnEscritorio: ") + texto);
        MostrarMensaje({texto, QStringLiteral("Atención"), 0x30, 0, false, nullptr});
    };
    if (!AbrirUrl) {
        // The desktop's opener answers later: a file it cannot open is said then, with its reason.
        ::AbrirEnEscritorio(Archivo, avisar);
        return;
    }
    if (!AbrirUrl(QUrl::fromLocalFile(Archivo)))
        avisar(QString());
}

// Shows the result lines of a run. RutaResultados picks the form from the contents: nothing, a
// message box, an HTML page in the desktop or the log window. The hook PresentarResultados
// replaces all of them.
void TfrmOvalin::MostrarResultados(const QStringList& aLista)
{
    if (PresentarResultados) {
        PresentarResultados(aLista);
        return;
    }
    switch (RutaResultados(aLista)) {
    case TRutaResultados::Ninguno:
        return;
    case TRutaResultados::Caja:
        // first() needs a list with at least one line, here and in the HTML case, so
        // RutaResultados may choose these two only for a list that is not empty.
        MostrarMensaje({aLista.first(), Aplicacion().Title(), 0, 0, false, nullptr});
        return;
    case TRutaResultados::Html: {
        // The name is fixed, so each result overwrites the one before.
        const QString archivo = RutaArchivoTemporal(QStringLiteral("tmpres.html"));
        QFile f(archivo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(aLista.first().toUtf8());
        f.close();
        AbrirEnEscritorio(archivo);
        return;
    }
    case TRutaResultados::Log: {
        // Sorted in a copy because the caller's list is constant. The base class is named in the
        // call below; without it this method would call itself.
        QStringList ordenadas = aLista;
        ordenadas.sort();
        TfrmAncestroImpresionERP::MostrarResultados(ordenadas);
        return;
    }
    }
}

void TfrmOvalin::ValidarVigenciaCertificado()
{
    // The check runs once until VolverAVentana clears the flag. Without an environment there is
    // neither user nor company to look up, and the flag stays clear.
    if (VigenciaValidada || !HayInicializacion())
        return;
    // Set before the work, so a check that throws is not repeated at the next call.
    VigenciaValidada = true;
    TInicializacion& e = Inicializacion();
    TConsultaCertificadosADO consulta(&FDm->dstConsulta);
    TCertificadoActivo certificado(consulta, e.UsuarioNombre(), false, false);
    const TAvisoCertificado aviso =
        AvisoVigenciaCertificado(PathConfigForm(), e.Logueo().ActiveCompanyName(), e.UsuarioNombre(),
                                 !certificado.FileName().isEmpty(), certificado.FechaHasta(), Date());
    if (aviso != TAvisoCertificado::Ninguno)
        MostrarMensaje(
            {TextoAvisoCertificado(aviso, certificado.FechaHasta()), Aplicacion().Title(), 0, 0, false, nullptr});
}

void TfrmOvalin::CambiarEstadoSIIManual(bool Aceptar)
{
    TDataSet* d = Pestanas[tbPendSII].Fuente->DataSet();
    if (!d->Active() || d->RecordCount() == 0)
        return;
    // Works on the current record and not on the ticked ones; the tick is only passed to the rule
    // that decides, together with the state, whether a manual change is allowed.
    const bool seleccionado = d->FieldByName(QStringLiteral("Seleccionado"))->AsBoolean();
    if (!PuedeCambiarEstadoSIIManual(Valor(tbPendSII, QStringLiteral("Estado")), seleccionado))
        return;
    const QString pregunta = Aceptar ? QStringLiteral("Se aceptará manualmente el estado del documento. ¿Confirma?")
                                     : QStringLiteral("Se rechazará manualmente el estado del documento. ¿Confirma?");
    // As the constants in EnviarRecibirSII name them, 4 asks for the yes and no buttons and 6 is
    // the answer yes; any other answer leaves the document as it is.
    if (MostrarMensaje({pregunta, QStringLiteral("Atención"), 4 | 0x20, 0, false, nullptr}) != 6)
        return;
    const QString tComp = Valor(tbPendSII, QStringLiteral("T_COMP"));
    const QString nComp = Valor(tbPendSII, QStringLiteral("N_COMP"));
    // Written before the change, so the user's confirmed decision is in the log even when the
    // operation fails. The list is read again only if the change succeeded.
    ManagedLog().Write(ltAudit, (Aceptar ? QStringLiteral("DTE Aceptado en forma manual (%1 - %2)")
                                         : QStringLiteral("DTE Rechazado en forma manual (%1 - %2)"))
                                    .arg(tComp, nComp));
    const bool ok = Aceptar ? FDm->AceptarCompSIIManual(tComp, nComp) : FDm->RechazarCompSIIManual(tComp, nComp);
    if (ok)
        Consultar(tbPendSII);
}

void TfrmOvalin::EnviarRecibirSII()
{
    ManagedLog().Write(ltStart, QStringLiteral("TfrmOvalin.actEnvRecSIIExecute"));
    {
        MostrarAvisoEspera(true, QStringLiteral("Enviando/Recibiendo información SII..."),
                           QStringLiteral("ControlDeProgreso.avi"));
        struct Ocultar {
            TfrmOvalin* f;
            ~Ocultar() { f->OcultarAvisoEspera(); }
        } ocultar{this};
        // The inner block holds the whole exchange, so the waiting notice is gone before a message
        // box appears, also when the exchange throws.
        ListaResultados().clear();
        FDm->Enviar_Recibir_SII(true);
        // Sets the columns at once in case the run reopened the list; the deferred repair after a
        // model reset would come only when this method has ended.
        Columnas(Pestanas[tbPendSII]);
    }
    // The web service could not be reached: said in a box of its own (its detail on request) before the results.
    if (const QString falla = FDm->FallaServicioSII(); !falla.isEmpty()) {
        constexpr int SiNo = 0x04, Exclamacion = 0x30, Si = 6;
        if (MostrarMensaje({MensajeFallaServicioSII, QStringLiteral("Atención"), SiNo | Exclamacion, 0, false, this}) ==
            Si)
            MostrarMensaje({falla, QStringLiteral("Atención"), Exclamacion, 0, false, this});
    }
    // Comes after the failure box, so the ticks are still visible while the user reads it, and is
    // skipped if the exchange throws, which keeps the selection.
    Marcar(false);
    // A run that had nothing to send or ask (no document ticked) says so instead of ending in silence.
    if (ListaResultados().isEmpty() && FDm->FallaServicioSII().isEmpty())
        MostrarMensaje({MensajeNadaEnviadoSII, QStringLiteral("Atención"), 0x40, 0, false, this});
    else
        MostrarResultados(ListaResultados());
    ManagedLog().Write(ltDown, QStringLiteral("TfrmOvalin.actEnvRecSIIExecute"));
}

void TfrmOvalin::Reenviar(bool Boletas)
{
    // Nothing ticked: said before the destinations are asked, whose choice would then do nothing.
    if (!HayMarcados(Boletas ? tbBoletas : tbAceptCli, MensajeNadaEnviadoCliente))
        return;
    // The flag tells the data module that receipts are being handled. It must be back at false for
    // the other tabs, so the object below resets it on each way out: cancelled dialog, exception
    // or normal end.
    FDm->SetEsBoleta(Boletas);
    struct Restaurar {
        TdmOvln& dm;
        ~Restaurar() { dm.SetEsBoleta(false); }
    } restaurar{*FDm};
    TDestinoEnvio destino = tdeCliente;
    bool aceptado = false;
    // The hook stands in for the dialog. With the dialog, the destination is read whatever the
    // answer, but it is used only if the result was 1.
    if (ElegirDestinos)
        aceptado = ElegirDestinos(destino);
    else {
        std::unique_ptr<TfrmSelectDestinosEnvio> v(TfrmAncestroInicialERP::Crear<TfrmSelectDestinosEnvio>(this, *FDm));
        aceptado = v->showModal() == 1;
        destino = v->GetDestinoEnvio();
    }
    if (!aceptado)
        return;
    TCursorEspera espera(*this);
    ListaResultados().clear();
    if (Boletas)
        FDm->Reenviar_Boletas(destino);
    else
        FDm->Reenviar_Aceptados(destino);
    Marcar(false);
    MostrarResultados(ListaResultados());
}

void TfrmOvalin::ReciboLey19983()
{
    {
        MostrarAvisoEspera(true, QStringLiteral("Leyendo mail..."), QStringLiteral("ControlDeProgreso.avi"));
        struct Ocultar {
            TfrmOvalin* f;
            ~Ocultar() { f->OcultarAvisoEspera(); }
        } ocultar{this};
        TPestanaOvalin& p = Pestanas[tbAceptCli];
        // Checked before the mailbox is read: inverted dates throw here, and the destructor above
        // still hides the notice.
        ValidarFechas(p);
        const TFiltros f = Filtros(p);
        // The customer tab's manager lists the accepted documents (that tab shows them until it is refreshed).
        FDm->ConsultarPendientesCLI(false, false, false, false, f.Cliente, f.Vendedor, f.Talonario, f.TComp,
                                    f.NCompDesde, f.NCompHasta, f.FechaDesde, f.FechaHasta);
        FDm->Enviar_Recibir_CLI(ConfigOvln().RecepAutMails, false);
    }
    // The receipts just read can change what this tab shows, so it is queried again once the
    // notice is gone.
    Consultar(tbAceptCli);
}

void TfrmOvalin::CerrarTablas()
{
    // A closed list is the mark for "read again when needed": the tab change and CargarPestana
    // both query only a closed one. The casts give the list in braces a single pointer type.
    for (TDataSet* d : {static_cast<TDataSet*>(&FDm->mdstCompPendSII), static_cast<TDataSet*>(&FDm->mdstCompPendCLI),
                        static_cast<TDataSet*>(&FDm->mdstCompAcept), static_cast<TDataSet*>(&FDm->mdstCompPendIMP)})
        d->Close();
}

void TfrmOvalin::CargarPestana(TIndicePestana Indice, bool Siempre)
{
    // An open list is kept unless Siempre is set. The query runs through Ejecutar, so a caller
    // does not have to handle its errors.
    if (Siempre || !Pestanas[Indice].Fuente->DataSet()->Active())
        Ejecutar([this, Indice] { Consultar(Indice); });
}

bool TfrmOvalin::EsMenu(const QString& IdMenu) const
{
    // Without an environment there is no menu, and the answer is false instead of an access to
    // data that does not exist.
    return HayInicializacion() && Inicializacion().Logueo().IdMenu == IdMenu;
}

void TfrmOvalin::AbrirPorFabrica(int Ventana, bool Centralizado, bool DJ3328)
{
    // Collects what the process window needs, parent, centralised variant and sworn-statement
    // variant, and hands it to the factory, so this window does not depend on the classes of the
    // others.
    TPedidoVentana pedido;
    pedido.Padre = this;
    pedido.Centralizado = Centralizado;
    pedido.EsDJ3328 = DJ3328;
    AbrirVentana(TVentanaProceso(Ventana), pedido);
}

// Runs the process belonging to the menu the program was started from. A menu without one returns
// at once; the daily summary is first tested against its date; then the registered window is
// tried, and if there is none or it does not open, a dialog only names the process.
void TfrmOvalin::EjecutarProcesoSecundario()
{
    const QString idMenu = HayInicializacion() ? Inicializacion().Logueo().IdMenu : QString();
    const QString proceso = ProcesoSecundarioDeMenu(idMenu);
    if (proceso.isEmpty())
        return;
    // The daily summary waits for the receipt stage.
    if (idMenu == QLatin1String("9949") &&
        !ResumenDiarioEnVigencia(FDm->ParametrosVentas().EtapaBoleta(),
                                 FormatDateTime(QStringLiteral("yyyymmdd"), Date()))) {
        MostrarMensaje({MensajeResumenSinVigencia, Aplicacion().Title(), 0, 0, false, nullptr});
        return;
    }
    // The window of the menu when its library registered it; otherwise the stand-in naming the process.
    if (auto ventana = VentanaDeMenu(idMenu)) {
        ventana->Pedido.Padre = this;
        if (AbrirVentana(ventana->Ventana, ventana->Pedido))
            return;
    }
    const QString texto = QStringLiteral("Proceso: %1 (menú %2).").arg(proceso, idMenu);
    // The dialog below is modal and would wait for ever in an unattended run, so the same text
    // goes through MostrarMensaje instead.
    if (ModoDesatendido()) {
        MostrarMensaje({texto, Aplicacion().Title(), 0x40, 0, false, nullptr});
        return;
    }
    QDialog ventana(this);
    ventana.setObjectName(QStringLiteral("frmProcesoSecundario"));
    ventana.setWindowTitle(Aplicacion().Title());
    auto layout = new QVBoxLayout(&ventana);
    layout->addWidget(new QLabel(texto, &ventana));
    auto botones = new QDialogButtonBox(QDialogButtonBox::Close, &ventana);
    botones->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    connect(botones, &QDialogButtonBox::rejected, &ventana, &QDialog::reject);
    layout->addWidget(botones);
    ventana.exec();
}

namespace {
// The single owner of the main window. Being a static inside a function, it is created at first
// use and does not depend on the order in which other globals are initialised.
std::unique_ptr<TfrmOvalin>& Principal()
{
    static std::unique_ptr<TfrmOvalin> principal;
    return principal;
}
}  // namespace

// Null before CrearFrmOvalin and after LiberarFrmOvalin; the pointer does not pass on ownership.
TfrmOvalin* frmOvalin() { return Principal().get(); }

TfrmOvalin& CrearFrmOvalin()
{
    // A second call replaces the window: the new one is complete before the old one is destroyed,
    // and earlier pointers to the old one become invalid.
    Principal().reset(TfrmAncestroInicialERP::Crear<TfrmOvalin>(nullptr));
    Aplicacion().SetMainForm(Principal().get());
    return *Principal();
}

void LiberarFrmOvalin()
{
    // The application forgets the window before it is destroyed, so it never keeps a pointer to a
    // dead one. If another window has become the main form meanwhile, that one stays registered.
    if (Aplicacion().MainForm() == Principal().get())
        Aplicacion().SetMainForm(nullptr);
    Principal().reset();
}
