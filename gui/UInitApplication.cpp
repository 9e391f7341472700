/*
 * Carries the program from its command line to a running main window, and holds the keyboard rule
 * and exception handler used meanwhile. Inicializar installs the handlers, logs the user on and,
 * unless the logon was cancelled, hands over to CargarAplicacion, which checks the database, lets
 * the descendant create its form and runs the message loop. The touch logon reaches the same
 * loading step through OnSuccessful. The wait notice lives in FTransient and is closed on success
 * and failure alike. For Enter as Tab, DatosControlEnter gathers facts from a widget,
 * DecidirEnterPorTab decides on them alone, and OnMsgTabTranslate acts on the answer.
 */
#include "gui/UInitApplication.h"

#include "environment/uInicializacion.h"
#include "environment/uParamsLectura.h"
#include "foundation/UDulanException.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxSysInfoGW.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"
#include "gui/uDialogosArchivo.h"
#include "gui/uModalesEncima.h"
#include "gui/uQxFrmTransient.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// Compared exactly with the logon's error text: on a match no second logon is tried and no message
// is shown.
const QString kCancelo = QStringLiteral("Cancelo");

// Every slot the start-up runs leaves a line, so the log shows the sequence.
void Paso(const char* aSlot) { ManagedLog().Write(ltAudit, QStringLiteral("TInitApp.") + QLatin1String(aSlot)); }

}  // namespace

bool MostrarVentanasEspera(const QStringList& aParametros)
{
    // The index test lets short argument lists be asked about safely; a missing argument counts as
    // not marked.
    const auto marca = [&](int i) {
        return i < aParametros.size() && aParametros.at(i).toUpper() == QLatin1String("XXX");
    };
    // "xxx", "XXX" and six more arguments hide the windows; the same two marks with five or seven
    // more do not.
    return !(marca(0) && marca(1) && aParametros.size() == 8);
}

bool MostrarVentanasEspera()
{
    QStringList parametros;
    // Starts at 1 because ParamStr(0) is the program, so argument 1 lands at index 0 as the other
    // overload expects.
    for (int i = 1; i <= ParamCount(); ++i)
        parametros << ParamStr(i);
    return MostrarVentanasEspera(parametros);
}

bool EsMenuLogueoTactil(const QString& IdMenu)
{
    return IdMenu == QLatin1String("1764") || IdMenu == QLatin1String("2062") || IdMenu == QLatin1String("1765") ||
           IdMenu == QLatin1String("2564");
}

// --- Enter as Tab ---------------------------------------------------------------------------------------------------

TAccionEnter DecidirEnterPorTab(const TControlEnter& c)
{
    // The class is put in upper case before the lookup, so a new entry must be written in upper
    // case or it will not match.
    static const QStringList enterQuedaEnter = {QStringLiteral("TSPEEDBUTTONJW"),
                                                QStringLiteral("TSPEEDBUTTON"),
                                                QStringLiteral("TBUTTON"),
                                                QStringLiteral("TCXBUTTON"),
                                                QStringLiteral("TCALENDARJW"),
                                                QStringLiteral("TLISTVIEW"),
                                                QStringLiteral("TMEMO"),
                                                QStringLiteral("TMEMOJW"),
                                                QStringLiteral("TCXCUSTOMINNERLISTVIEW"),
                                                QStringLiteral("TSMARTBUTTON2"),
                                                QStringLiteral("TCXCUSTOMINNERMEMO"),
                                                QStringLiteral("TRICHEDIT"),
                                                QStringLiteral("TCXRICHINNEREDIT")};
    static const QStringList conLista = {QStringLiteral("TDBGRIDINPLACEEDITJW"),
                                         QStringLiteral("TDXINPLACEDBTREELISTPICKEDIT"),
                                         QStringLiteral("TDXINPLACEDBTREELISTLOOKUPEDIT")};
    const QString clase = c.Clase.toUpper();
    // The refusals come first and outrank the Tab rules below: an edit in a popup or a common
    // dialog keeps its Enter even if it is empty or has its list open.
    if (c.Emergente || c.DialogoComun || enterQuedaEnter.contains(clase))
        return TAccionEnter::Ignorar;
    // Unlike the other class tests, these two owner names are compared with their exact case.
    if (c.TieneDueno &&
        (c.ClaseDueno == QLatin1String("TfrmDateTimeDlg") || c.ClaseDueno == QLatin1String("TfrmPrntDestDlgJw")))
        return TAccionEnter::Ignorar;
    if (clase == QLatin1String("TCXGRID"))
        return TAccionEnter::Ignorar;
    // One grid at any depth among the parents is enough, so editors nested inside a grid's inner
    // widgets keep Enter as well.
    for (const QString& padre : c.ClasesPadres)
        if (padre.toUpper() == QLatin1String("TCXGRID"))
            return TAccionEnter::Ignorar;
    // With its list closed, such an editor falls through to the owner rules below.
    if (conLista.contains(clase) && c.ListaVisible)
        return TAccionEnter::EnviarTab;
    // The general case: whatever was not refused above and does not belong to a quick finder moves
    // on with Tab.
    if (!c.TieneDueno || c.ClaseDueno.toUpper() != QLatin1String("TQUICKFINDER"))
        return TAccionEnter::PublicarTab;
    // Within a quick finder only an empty TEdit moves on; with text typed, Enter is left to the
    // finder.
    if (clase == QLatin1String("TEDIT") && c.TextoVacio)
        return TAccionEnter::PublicarTab;
    return TAccionEnter::Ignorar;
}

namespace {
QString ClaseDe(const QObject* o) { return ClaseDePlataforma(QString::fromLatin1(o->metaObject()->className())); }
}  // namespace

TControlEnter DatosControlEnter(const QWidget* aControl)
{
    TControlEnter datos;
    datos.Clase = ClaseDe(aControl);
    const QWidget* dueno = nullptr;
    // Goes up to the topmost parent, nearest first. The owner is fixed at the first match, but the
    // walk continues because the grid rule needs all the parents.
    for (const QWidget* p = aControl->parentWidget(); p; p = p->parentWidget()) {
        datos.ClasesPadres << ClaseDe(p);
        // Tests the Qt class name as it stands, before ClaseDe turns it into the platform's name.
        if (!dueno && (p->metaObject()->className()[0] == 'T' || p->isWindow()))
            dueno = p;
    }
    if (dueno) {
        datos.TieneDueno = true;
        datos.ClaseDueno = ClaseDe(dueno);
    }
    // Comes after the walk so that it replaces whatever owner was found there.
    if (aControl->property(kPropiedadBuscadorRapido).toBool()) {
        datos.TieneDueno = true;
        datos.ClaseDueno = QStringLiteral("TQuickFinder");
    }
    // A control that publishes this property decides for itself; the combo's own view is asked
    // only when the property is absent.
    const QVariant lista = aControl->property("ListVisible");
    if (lista.isValid())
        datos.ListaVisible = lista.toBool();
    else if (auto combo = qobject_cast<const QComboBox*>(aControl))
        datos.ListaVisible = combo->view() && combo->view()->isVisible();
    // For anything but a line edit TextoVacio stays false, so the empty-box rule cannot apply to
    // it.
    if (auto edit = qobject_cast<const QLineEdit*>(aControl))
        datos.TextoVacio = edit->text().isEmpty();
    const QWidget* ventana = aControl->window();
    for (const char* dialogo :
         {"QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog", "QColorDialog", "QFontDialog"})
        if (ventana && ventana->inherits(dialogo))
            datos.DialogoComun = true;
    // A dialog with a default button: Enter presses it.
    if (ventana && ventana->inherits("QDialog"))
        for (const QPushButton* b : ventana->findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisible() && b->isEnabled())
                datos.DialogoComun = true;
    // A menu, a menu bar and whatever lies in a popup window (a menu, the list of a combo or of a completer, a
    // calendar) choose with Enter; a completer's list also while its line edit keeps the focus.
    datos.Emergente = aControl->inherits("QMenu") || aControl->inherits("QMenuBar") ||
                      (ventana && ventana->windowType() == Qt::Popup);
    if (auto edit = qobject_cast<const QLineEdit*>(aControl);
        edit && edit->completer() && edit->completer()->popup() && edit->completer()->popup()->isVisible())
        datos.Emergente = true;
    if (auto combo = qobject_cast<const QComboBox*>(aControl);
        combo && combo->completer() && combo->completer()->popup() && combo->completer()->popup()->isVisible())
        datos.Emergente = true;
    return datos;
}

bool TInitApp::OnMsgTabTranslate(QObject* Receiver, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    auto tecla = static_cast<QKeyEvent*>(Event);
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return false;
    // Ctrl+Enter, Alt+Enter are a control's or a window's own keys (Ctrl+Enter presses an edit's ellipsis button).
    if (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The first test keeps Inicializacion() from being called when there is none yet; keys pressed
    // that early stay plain Enter.
    if (!HayInicializacion() || !Inicializacion().EnterPorTab)
        return false;
    auto control = qobject_cast<QWidget*>(Receiver);
    if (!control)
        return false;
    // A combo whose list is open: the list closes keeping the row it shows highlighted.
    if (auto combo = qobject_cast<QComboBox*>(control); combo && combo->view() && combo->view()->isVisible()) {
        // The highlighted row is read while the list is still open. With no row highlighted it is
        // -1, and the combo keeps its current index.
        const int fila = combo->view()->currentIndex().row();
        combo->hidePopup();
        if (fila >= 0)
            combo->setCurrentIndex(fila);
    }
    // The facts are gathered after the list above was closed, so the same Enter that picks a row
    // can also move to the next control.
    switch (DecidirEnterPorTab(DatosControlEnter(control))) {
    case TAccionEnter::Ignorar:
        return false;
    case TAccionEnter::EnviarTab: {
        // sendEvent handles the Tab before it returns and does not take ownership, so the event
        // can live on the stack.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &tab);
        return false;
    }
    case TAccionEnter::PublicarTab:
        // postEvent takes ownership, hence the new. The queued Tab is no Enter key, so it passes
        // through this method untouched when it arrives.
        QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return true;
    }
    return false;
}

// --- The start-up ---------------------------------------------------------------------------------------------------

TInitApp::TInitApp() = default;
TInitApp::~TInitApp() = default;

void TInitApp::LimpiarEventosAplicacion()
{
    TAplicacion& app = Aplicacion();
    app.OnHelp = {};
    app.OnIdle = {};
    app.OnException = {};
    app.OnMessage = {};
}

void TInitApp::EjecutarAplicacion() { Aplicacion().Run(); }

QString TInitApp::CarpetaPrograma()
{
    // applicationDirPath needs an application object; without one the folder is "".
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void TInitApp::Inicializar(int Modulo, const QString& Titulo, const QString& IdMenu, bool AMostrarForm)
{
    TAplicacion& app = Aplicacion();
    app.Initialize();
    const bool espera = MostrarVentanasEspera();
    try {
        Paso("AntesDeIniciar");
        // Runs inside the try and before the handlers are installed, so an exception from the hook
        // ends in the catch blocks below instead of reaching the caller.
        AntesDeIniciar();

        QString titulo = Titulo;
        Internacionalizar(titulo, Inicializacion().Legislacion());
        app.SetTitle(titulo);

        app.OnException = &TInitApp::AppException;
        app.OnHelp = &TInitApp::HtmlHelpHook;
        InstalarModalesEncima();
        InstalarDialogosArchivoEnEspanol();

        // The user and company come from arguments 3 and 4 and serve both kinds of logon.
        QString usuario = ParamStr(3);
        QString empresa = ParamStr(4);
        // Must be set before LogDulan is called: OnSuccessful reads both members to log on.
        FModulo = Modulo;
        FIdMenu = IdMenu;
        TLogueoJw& logueo = Inicializacion().Logueo();
        logueo.IdMenu = IdMenu;
        // Lets the logon keep the windows responding while it works.
        logueo.OnProcessMessages = [] { QCoreApplication::processEvents(); };

        QString error;
        bool tactil = false;
        bool logueado = false;
        if (EsMenuLogueoTactil(IdMenu)) {
            tactil = true;
            logueado = Inicializacion().LogDulan(
                Modulo, CarpetaPrograma(), usuario, empresa, error,
                [this](const QString& u, const QString& c, QString& e) { return OnSuccessful(u, c, e); });
        }
        // Other menus always come in here. A touch menu does so only when its logon failed without
        // being cancelled: "1764" with the error "Cancelo" skips the block, with another error it
        // gets the ordinary logon.
        if (!tactil || (!logueado && error != kCancelo)) {
            // Drops the touch logon's error, so that a message shown below can only come from this
            // attempt.
            error.clear();
            if (espera)
                MostrarAvisoEspera(QStringLiteral("Aguarde un momento..."));
            try {
                Paso("ActivateLogon");
                logueo.ActivateLogon(Modulo, CarpetaPrograma(), usuario, empresa, IdMenu, error);
            } catch (...) {
                // Any failure, whatever its type: undo what this step began, then let it go on.
                CerrarAvisoEspera();
                throw;
            }
            // Closed before loading, because CargarAplicacion puts up its own notice in the same
            // member, and before a message box has to be answered.
            CerrarAvisoEspera();
            // Three outcomes: not cancelled loads the program, cancelled by the user ends quietly,
            // cancelled for another reason shows the error.
            if (!logueo.LogOnCanceled())
                CargarAplicacion(AMostrarForm);
            else if (!logueo.LogOnCanceledByUser() && error != kCancelo)
                KolvyMessageBoxActiveForm(error, QString(), 16);
        }
        Paso("LimpiarEventosAplicacion");
        // Reached once the message loop has ended or the logon was given up. An exception skips
        // it, so handlers already installed are still in place when HandleException is called
        // below.
        LimpiarEventosAplicacion();
    } catch (const std::exception& e) {
        app.HandleException(nullptr, e);
    } catch (...) {
        // Any failure, whatever its type, ends here: this step must not stop its caller.
        app.HandleException(nullptr, Exception(QStringLiteral("Excepción desconocida")));
    }
}

void TInitApp::Inicializar(int Modulo, const QString& Titulo, const QString& IdMenu, const QString& Param3,
                           const QString& Param4, const QString& Param5)
{
    Q_UNUSED(Titulo);
    Q_UNUSED(IdMenu);
    try {
        TLogueoJw& logueo = Inicializacion().Logueo();
        QString error;
        // Param5 goes where the other overload passes its menu id, and FModulo and FIdMenu keep
        // their earlier values.
        logueo.ActivateLogon(Modulo, CarpetaPrograma(), Param3, Param4, Param5, error);
        if (!logueo.LogOnCanceled()) {
            VerificarBase();
            DespuesDeValidarBase();
        } else if (!logueo.LogOnCanceledByUser()) {
            KolvyMessageBoxActiveForm(error, QString(), 16);
        }
    } catch (const std::exception& e) {
        Aplicacion().HandleException(nullptr, e);
    }
}

bool TInitApp::OnSuccessful(const QString& aUser, const QString& aCompanie, QString& Error)
{
    if (Inicializacion().Logueo().ActivateLogon(FModulo, CarpetaPrograma(), aUser, aCompanie, FIdMenu, Error)) {
        // With a main window this runs the message loop inside the logon's callback, so true is
        // returned only after that loop has ended.
        CargarAplicacion(true);
        return true;
    }
    KolvyMessageBoxActiveForm(Error, QString(), 16);
    return false;
}

void TInitApp::CargarAplicacion(bool AMostrarForm)
{
    if (MostrarVentanasEspera())
        MostrarAvisoEspera(Aplicacion().Title());
    try {
        Paso("VerificarBase");
        // The order matters: DespuesDeValidarBase may rely on a reachable database, and the main
        // form is created after both. An exception in one step keeps the later ones from running.
        VerificarBase();
        Paso("DespuesDeValidarBase");
        DespuesDeValidarBase();
        Paso("CrearFormPrincipal");
        CrearFormPrincipal();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        CerrarAvisoEspera();
        throw;
    }
    // Has to come before the message loop, which returns only when the program ends; the notice
    // would otherwise stay up all that time.
    CerrarAvisoEspera();
    if (AMostrarForm) {
        Paso("EjecutarAplicacion");
        EjecutarAplicacion();
    }
}

void TInitApp::VerificarBase()
{
    TRegistry registro(HKEY_LOCAL_MACHINE);
    // The check is skipped only when the key opens and the value is exactly "S"; "s" or a missing
    // key leaves it on.
    const bool depuracion =
        registro.OpenKey(RegKeyLlaves, true) && registro.ReadString(QStringLiteral("DebugDulan")) == QLatin1String("S");
    if (depuracion)
        return;
    auto tabla =
        params::AbrirTabla(QStringLiteral("Version"), Inicializacion().dbConnection().DatabaseName(), QString());
    // No value is read from the row: opening the table and moving in it are themselves the check.
    tabla->Last();
}

void TInitApp::MostrarAvisoEspera(const QString& Texto)
{
    // Assigning here destroys a notice that was still held, so there is at most one at a time.
    FTransient = std::make_unique<TQxFrmTransient>();
    FTransient->SetApplicationName(Texto);
    const QString instalacion = LocalInstallationNumber();
    QString tipo;
    // With no client for this installation the type stays empty and the notice is shown all the
    // same.
    if (TSysClient* cliente = TQxSysInfoGateWay::GetClient(instalacion))
        tipo = cliente->SystemType();
    FTransient->SetTipoSistema(tipo);
    FTransient->Init();
    // Gives the window a chance to paint before the caller starts work that blocks the main
    // thread.
    QCoreApplication::processEvents();
    ManagedLog().Write(ltAudit,
                       QStringLiteral("Aviso de espera: instalación %1, tipo de sistema %2").arg(instalacion, tipo));
}

void TInitApp::CerrarAvisoEspera()
{
    // Makes a second call harmless, so the failure paths can call this without knowing whether a
    // notice was shown.
    if (!FTransient)
        return;
    QCoreApplication::processEvents();
    FTransient->close();
    FTransient.reset();
}

// --- Exceptions -----------------------------------------------------------------------------------------------------

void TInitApp::AppException(QObject* Sender, const std::exception& E)
{
    Q_UNUSED(Sender);
    QString mensaje;
    TranslateExc(E, mensaje);
    // Null for exceptions that are not of our own base class. They cannot count as a lost
    // connection and get the plain message box.
    const auto propia = dynamic_cast<const Exception*>(&E);
    TAplicacion& app = Aplicacion();
    if (propia && ConexionPerdida(*propia)) {
        // Nobody presses OK in a run without a window: its text says what failed and what to do.
        KolvyMessageBoxActiveForm(ModoDesatendido() ? MensajeConexionPerdidaDesatendido : MensajeConexionPerdida,
                                  app.Title(), 0);
        // The process ends also where no message loop runs (the single-process modes): main sees Terminated.
        ManagedLog().Write(ltError, QStringLiteral("Conexión perdida: la aplicación termina"));
        // Terminate is followed by a return, so the general message is not shown after the
        // connection notice.
        app.Terminate(1);
        return;
    }
    KolvyMessageBoxActiveForm(mensaje, app.Title(), 0);
    // Access violations are signals on this platform, never exceptions: the hook is kept for the class name only.
    if (propia && propia->ClassName() == QLatin1String("EAccessViolation") && HayInicializacion() &&
        Inicializacion().OnNotCachedException)
        Inicializacion().OnNotCachedException();
}
