// The base form.

#include "forms/uFrmAncestroInicialERP.h"

#include "gui/uModalesEncima.h"

#include "forms/uConfigurarComponentes.h"

#include "controls/UCWDBCombos.h"
#include "controls/UCWMaskEdit.h"
#include "data/UControlesKolvy_SQL.h"
#include "data/uCustomMemDataJw.h"
#include "environment/uInicializacion.h"
#include "forms/UFrmLog.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "forms/udmConfigureKeys.h"
#include "forms/uGanchosFormPrincipal.h"
#include "forms/uQxKeyboard.h"
#include "forms/Qx.Share.ThreadedSplash.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAdministraVentanas.h"
#include "gui/ufrmKolvySplash.h"
#include "controls/uLockWindowUpdate.h"
#include "forms/uShortcutToTextJW.h"
#include "controls/uAccionesSinValores.h"
#include "controls/uControlesEntorno.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxRadUtils.h"
#include "gui/UInitApplication.h"
#include "platform/services/LogOnService.h"
#include "forms/URadPureThemeStyler.h"
#include "forms/uFrmAncestroReglas.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/Exceptions.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// One clock for all forms, started at the first call. Its readings mean nothing by themselves: the
// code stores one and later subtracts it, as it does with FInicioAccion and FUltimaActualizacion.
QElapsedTimer& RelojFormularios()
{
    static QElapsedTimer reloj = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return reloj;
}

// The environment's order table ("SELECT * FROM orden WHERE descripcio <> ''").
QList<TFilaOrden> FilasOrdenEntorno()
{
    QList<TFilaOrden> filas;
    if (!HayInicializacion() || !Inicializacion().TieneDbConnection())
        return filas;
    TCustomADODataSet& t = Inicializacion().tblOrden();
    // The table belongs to the environment and stays open after the loop. First() is needed
    // because an earlier pass leaves it at the end.
    if (!t.Active())
        t.Open();
    for (t.First(); !t.Eof(); t.Next())
        filas << TFilaOrden{t.FieldByName(QStringLiteral("ARCHIVO"))->AsString().trimmed(),
                            t.FieldByName(QStringLiteral("CAMPO"))->AsString().trimmed(),
                            t.FieldByName(QStringLiteral("DESCRIPCIO"))->AsString().trimmed()};
    return filas;
}

// The frame a control sits in: the nearest container below the form with the property "EsFrame".
QWidget* FrameDe(QWidget* aControl, QWidget* aForm)
{
    for (QWidget* p = aControl->parentWidget(); p && p != aForm; p = p->parentWidget())
        if (p->property("EsFrame").toBool())
            return p;
    return nullptr;
}

// Menu texts may carry a mnemonic mark; without it "&Nombre" compares equal to the "Nombre" of the
// order table.
QString SinAmpersand(QString aTexto) { return aTexto.remove(QLatin1Char('&')); }

}  // namespace

QString TituloAplicacion()
{
    const QString titulo = Aplicacion().Title();
    return titulo.isEmpty() && qApp ? QGuiApplication::applicationDisplayName() : titulo;
}

namespace {

// The object name matters beyond logging: TextoShortcuts looks the action up in the key table by
// it, so renaming an action detaches it from its stored order. The owner deletes the action, and
// an empty aAtajo leaves it without a key.
QAction* NuevaAccion(QObject* aDueno, const char* aNombre, const QString& aTexto, const QString& aHint,
                     const QKeySequence& aAtajo = {})
{
    auto* a = new QAction(aTexto, aDueno);
    a->setObjectName(QString::fromLatin1(aNombre));
    a->setStatusTip(aHint);
    a->setToolTip(aHint);
    a->setShortcut(aAtajo);
    return a;
}

// The class by which the keyboard rules know a control: the plain Qt editors stand for the pack's text and rich
// editors, the line edit of a combo for the pack's inner editor.
QString ClaseTeclado(const QWidget* aControl)
{
    const QString clase = QString::fromLatin1(aControl->metaObject()->className());
    // Tested before the class names, since the editor of an editable combo can be a plain
    // QLineEdit and would otherwise pass for a free-standing text edit.
    if (qobject_cast<const QLineEdit*>(aControl) && qobject_cast<const QComboBox*>(aControl->parentWidget()))
        return QStringLiteral("TcxCustomInnerTextEdit");
    if (clase == QLatin1String("QLineEdit"))
        return QStringLiteral("TcxTextEdit");
    if (clase == QLatin1String("QTextEdit") || clase == QLatin1String("QPlainTextEdit"))
        return QStringLiteral("TcxRichEdit");
    // Any other control keeps its own class name, subclasses of the Qt editors included, because
    // the names are compared exactly.
    return clase;
}

}  // namespace

// Sets up the keyboard listener, the shared actions, the event filter and the idle update.
// Whatever depends on the concrete class waits for FormCreate: during this constructor
// metaObject() still answers for the base class, so the class name, the settings folder and the
// configuration key would come out wrong.
TfrmAncestroInicialERP::TfrmAncestroInicialERP(QWidget* aOwner)
    : QMainWindow(aOwner), TecladoConfigurado(MostrarTecladoConfigurado)
{
    // Every form hears what the keyboard sends (the answer to its position request).
    FOyenteTeclado = QxKeyboard().Escuchar([this](const TAvisoTeclado& aAviso) { AvisoTeclado(aAviso); });
    actSiguienteCampo = NuevaAccion(this, "actSiguienteCampo", QStringLiteral("Siguiente campo"),
                                    QStringLiteral("Siguiente campo"), QKeySequence(Qt::Key_F12));
    actConfigurarTeclas =
        NuevaAccion(this, "actConfigurarTeclas", QStringLiteral("Configurar teclas"),
                    QStringLiteral("Configurar teclas de acceso rápido."), QKeySequence(Qt::CTRL | Qt::Key_F1));
    actConfigurarTeclas->setProperty("ImageIndex", 29);
    ActOnScreenKeyboard = NuevaAccion(this, "ActOnScreenKeyboard", QStringLiteral("Teclado alfanumérico"),
                                      QStringLiteral("Teclado alfanumérico"));
    ActOnScreenKeyboard->setProperty("ImageIndex", 29);
    ActOnScreenNumPad =
        NuevaAccion(this, "ActOnScreenNumPad", QStringLiteral("Teclado numérico"), QStringLiteral("Teclado numérico"));
    ActOnScreenNumPad->setProperty("ImageIndex", 52);
    ActPopUp = NuevaAccion(this, "ActPopUp", QStringLiteral("Menú"), QStringLiteral("Menú"));
    ActPopUp->setProperty("ImageIndex", 51);
    ActOnScreenKeyboardFull =
        NuevaAccion(this, "ActOnScreenKeyboardFull", QStringLiteral("Teclado alfanumérico completo"),
                    QStringLiteral("Teclado alfanumérico completo"));
    // F1 while the shortcut table gives it no other key; listed in the shortcut dialog like the window's other
    // actions, and never held back by a value an edit refuses.
    actAyuda =
        NuevaAccion(this, "actAyuda", QStringLiteral("A&yuda"), QStringLiteral("Ayuda"), QKeySequence(Qt::Key_F1));
    actAyuda->setProperty("ImageIndex", 19);
    NoUsaValores(actAyuda);
    for (QAction* a : {actSiguienteCampo, actConfigurarTeclas, ActOnScreenKeyboard, ActOnScreenNumPad, ActPopUp,
                       ActOnScreenKeyboardFull, actAyuda}) {
        addAction(a);
        // Registered before the handlers are connected below. Qt calls slots in connection order,
        // so the start time is taken before the action's own work begins.
        RegistrarAccion(a);
    }
    // Each handler shows its failure: nothing reaches the event loop.
    const auto conectar = [this](QAction* aAccion, std::function<void()> aPaso) {
        connect(aAccion, &QAction::triggered, this, [this, aAccion, aPaso] {
            try {
                aPaso();
            } catch (const std::exception& e) {
                QString texto;
                TranslateExc(e, texto);
                ManagedLog().Write(ltAudit,
                                   QStringLiteral("%1.%2: %3").arg(objectName(), aAccion->objectName(), texto));
                KolvyMessageBoxActiveForm(texto, TituloAplicacion(), 0x10);
            }
        });
    };
    conectar(actSiguienteCampo, [this] { focusNextChild(); });
    conectar(actConfigurarTeclas, [this] {
        ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ConfigurarTeclas"));
        TCursorEspera espera(*this);
        AbrirConfiguracionTeclas(!EsFormularioSecundario());
    });
    conectar(ActOnScreenKeyboard, [this] { ActOnScreenKeyboardExecute(); });
    conectar(ActOnScreenKeyboardFull, [this] { ActOnScreenKeyboardFullExecute(); });
    conectar(ActPopUp, [this] { ActPopUpExecute(); });
    conectar(actAyuda, [this] { actAyudaExecute(); });
    // The form sees the keys before its controls.
    qApp->installEventFilter(this);
    // aboutToBlock fires when the event loop has run out of work, which makes it the form's idle
    // pass. Without a dispatcher there is no such pass, and then this connection neither updates
    // nor times the actions.
    if (auto* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            const qint64 ahora = RelojFormularios().elapsed();
            // At most one pass in 100 ms while the form is visible: a pass at 5000 holds back
            // those before 5100. A negative FUltimaActualizacion lets the first one through.
            if (!isVisible() || (FUltimaActualizacion >= 0 && ahora - FUltimaActualizacion < 100))
                return;
            // Stored before the work, so a failing update also waits its 100 ms rather than
            // filling the log at each pass.
            FUltimaActualizacion = ahora;
            try {
                ActualizarAcciones();
            } catch (const std::exception& e) {
                ManagedLog().Write(
                    ltError,
                    QStringLiteral("%1.ActualizarAcciones: %2").arg(objectName(), QString::fromUtf8(e.what())));
            }
        });
}

// Makes an action known to the form: FAcciones is what AccionDeTecla searches and what
// ActualizarAcciones disables. A null action is ignored.
void TfrmAncestroInicialERP::RegistrarAccion(QAction* aAccion)
{
    // Once: an action registered again would be timed twice and listed twice in the shortcut dialog.
    if (!aAccion || FAcciones.contains(aAccion))
        return;
    FAcciones << aAccion;
    // Its key reaches it from any control of the window, a button's action as much as a toolbar's.
    if (!actions().contains(aAccion))
        addAction(aAccion);
    connect(aAccion, &QAction::triggered, this, [this, aAccion] {
        // Only the latest action is remembered; one triggered before the idle pass has measured
        // the previous one takes its place.
        FAccionMedida = aAccion;
        FInicioAccion = RelojFormularios().elapsed();
    });
}

// Runs on the idle pass. With NoEjecutarAcciones set it disables the registered actions at each
// pass, so enabling one elsewhere does not last. Once the flag is clear, only actSiguienteCampo is
// enabled again here; the others keep the state they have.
void TfrmAncestroInicialERP::ActualizarAcciones()
{
    if (NoEjecutarAcciones)
        for (QAction* a : FAcciones)
            a->setEnabled(false);
    else
        actSiguienteCampo->setEnabled(true);
    if (!FAccionMedida)
        return;
    // The time runs from the trigger to the first idle pass afterwards, so it covers the handler
    // and the events it left behind, and may include the 100 ms spacing between passes.
    const qint64 ms = RelojFormularios().elapsed() - FInicioAccion;
    // With the text "Menú", the name ActPopUp and 35 ms the entry reads "Menú (ActPopUp) 35".
    RegistrarMensaje(QStringLiteral("Tiempos"),
                     FAccionMedida->text() + QStringLiteral(" (") + FAccionMedida->objectName() + QStringLiteral(") ") +
                         QString::number(ms),
                     QStringLiteral("TI"));
    // Cleared so that one trigger is reported once, not at every later pass.
    FAccionMedida = nullptr;
}

// Detaches the callbacks first, then saves. The menus and combos below this form are deleted later
// by the base destructors, so the saving steps can still read them. Each step has its own try: one
// failure must not skip the others, and an exception leaving a destructor ends the program.
TfrmAncestroInicialERP::~TfrmAncestroInicialERP()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormDestroy inicio"));
    // This callback and the one cleared below capture the form; left in place they could be called
    // after it is destroyed.
    QxKeyboard().DejarDeEscuchar(FOyenteTeclado);
    if (FGanchos)
        FGanchos->AlAvisoTeclado = {};
    try {
        CerrarTeclado();
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError,
                           QStringLiteral("TfrmAncestroInicialERP.CerrarTeclado: ") + QString::fromUtf8(e.what()));
    }
    try {
        GrabandoConfigUsuarioAlSalir();
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.GrabandoConfigUsuarioAlSalir: ") +
                                        QString::fromUtf8(e.what()));
    }
    try {
        if (FAdministraVentanas)
            FAdministraVentanas->SavePosition();
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError,
                           QStringLiteral("TfrmAncestroInicialERP.SavePosition: ") + QString::fromUtf8(e.what()));
    }
    // The busy window and its helper go with the form.
    FfrmAvi.reset();
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormDestroy fin"));
}

QString TfrmAncestroInicialERP::IDConfigKey() const
{
    // Forms with the same key share their entries in the key table. A class "TfrmX" without a key
    // of its own gets "Ovln_TfrmX".
    return FIDConfigKey.isEmpty() ? QStringLiteral("Ovln_") + QString::fromLatin1(metaObject()->className())
                                  : FIDConfigKey;
}

QString TfrmAncestroInicialERP::IDForm() const { return FIDForm.isEmpty() ? IDConfigKey() : FIDForm; }

// Second half of the construction, to be called once the object is complete. It names the form
// after its class, makes the settings folder, runs the main-window steps where they apply,
// translates the texts and restores the window's position. Mostrar relies on what it leaves, such
// as FPosicionCreada.
void TfrmAncestroInicialERP::FormCreate()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormCreate inicio"));
    setObjectName(QString::fromLatin1(metaObject()->className()));
    const QString carpeta = PathConfigForm();
    if (!carpeta.isEmpty())
        QDir().mkpath(carpeta);
    NoEjecutarAcciones = false;
    FRadPureThemeStyler = std::make_unique<TRadPureThemeStyler>();
    if (EsFormularioPrincipal())
        PasosFormularioPrincipal();
    // Zero means that the form set no help topic of its own, so the environment is asked for one.
    if (FHelpContext == 0 && HayInicializacion())
        FHelpContext = Inicializacion().GetHelpContext(this);
    Localizar();
    // Reset after PasosFormularioPrincipal, whose fit to the work area still reads the keyboard
    // kind set before FormCreate.
    TipoTeclado = NINGUNO;
    // Window positions: where the user left the window, kept per company and user.
    if (HayInicializacion() && Inicializacion().Logueo().LogOnSvr()) {
        // Company, section and sender are all given before SetWindowState is called. Without a
        // logon there is no manager, which is why Mostrar and the destructor test the pointer.
        FAdministraVentanas = std::make_unique<TAdministraVentanas>();
        FAdministraVentanas->SetInitialID(Inicializacion().Logueo().ActiveCompanyId());
        FAdministraVentanas->SetSectionId(SeccionVentanas());
        FAdministraVentanas->SetSender(this);
        FAdministraVentanas->SetWindowState();
    }
    ConfigTeclado.Posicion = QPoint(0, 0);
    ConfigTeclado.Fijo = false;
    // Taken last, after the fit and the restored position, because Mostrar compares it with pos()
    // to learn whether code moved the form afterwards.
    FPosicionCreada = pos();
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormCreate fin"));
}

void TfrmAncestroInicialERP::Localizar()
{
    if (HayInicializacion())
        Internacionalizar(this, Inicializacion().Legislacion());
}

QString TfrmAncestroInicialERP::SeccionVentanas()
{
    return HayInicializacion() && Inicializacion().Logueo().LogOnSvr() ? Inicializacion().Logueo().ActiveUserName()
                                                                       : QString();
}

bool TfrmAncestroInicialERP::EsFormularioPrincipal() const
{
    QWidget* principal = Aplicacion().MainForm();
    // While no main form is set, a form without a parent counts as the main one, which lets the
    // first window qualify before it has been made known as such.
    if (!principal)
        return parentWidget() == nullptr;
    // (Another instance of the main window's class is a secondary form, never a second main form.)
    return principal == this;
}

// Builds module/company/class/ below HKCUPath(), for example Mod/01/TfrmX/. The closing slash is
// needed, since EnCarpeta appends the file name directly. The company part is empty without a
// logon, and the whole result is empty without an environment, so callers test for that before
// making folders.
QString TfrmAncestroInicialERP::PathConfigFormClase(const QString& aClase)
{
    if (!HayInicializacion())
        return QString();
    TInicializacion& e = Inicializacion();
    const QString empresa = e.Logueo().LogOnSvr() ? e.Logueo().ActiveCompanyId() : QString();
    return TRadUtils().HKCUPath() + e.NameModuleConfigKeys() + QLatin1Char('/') + empresa + QLatin1Char('/') + aClase +
           QLatin1Char('/');
}

QString TfrmAncestroInicialERP::PathConfigForm() const
{
    // The suffix lets forms of one class keep separate folders. The version reset in
    // PasosFormularioPrincipal uses the bare class name, so it reaches only the folder without a
    // suffix.
    return PathConfigFormClase(QString::fromLatin1(metaObject()->className()) + SufijoConfigForm());
}

namespace {

QString EnCarpeta(const QString& aCarpeta, const char* aArchivo, bool aCrear)
{
    // An empty folder must give an empty path; the bare file name would point into the working
    // directory.
    if (aCarpeta.isEmpty())
        return QString();
    if (aCrear)
        QDir().mkpath(aCarpeta);
    return aCarpeta + QString::fromLatin1(aArchivo);
}

}  // namespace

QString TfrmAncestroInicialERP::PathConfigToolbarForm() const
{
    return EnCarpeta(PathConfigForm(), "Toolbar.ini", false);
}

QString TfrmAncestroInicialERP::PathConfigToolbar_DefForm() const
{
    return EnCarpeta(PathConfigForm(), "Toolbar_Def.ini", false);
}

QString TfrmAncestroInicialERP::PathConfigPanels() const
{
    // Asking for this path also makes the folder, so the file can be written at once; the toolbar
    // paths above create nothing.
    return EnCarpeta(PathConfigForm(), "ConfigPaneles.ini", true);
}

QString TfrmAncestroInicialERP::PathConfigPanelsDef() const
{
    return EnCarpeta(PathConfigForm(), "ConfigPaneles_Def.ini", true);
}

QString TfrmAncestroInicialERP::PathConfigUserModule()
{
    // A relative name, without HKCUPath(): module Mod gives "Mod/" here and "Mod_USER.INI" in the
    // next method.
    return HayInicializacion() ? Inicializacion().NameModuleConfigKeys() + QLatin1Char('/') : QString();
}

QString TfrmAncestroInicialERP::IniConfigUserModule()
{
    return HayInicializacion() ? Inicializacion().NameModuleConfigKeys() + QStringLiteral("_USER.INI") : QString();
}

void TfrmAncestroInicialERP::AjustarAAreaDeTrabajo()
{
    TDatosAjusteArea d;
    const QRect area = RectanguloPantalla(this);
    // QRect's right() and bottom() are the last pixel inside, one less than the edges the rule
    // expects: an area 1920 wide starting at 0 has right() 1919 and R 1920.
    d.Area = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    d.Tamano = size();
    d.Normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The order of the && keeps a form that shows no keyboard at its start from asking for the
    // setting.
    d.TecladoConfigurado = MostrarTecladoAlIniciar && MostrarTecladoConfigurado();
    d.MostrarTecladoAlIniciar = MostrarTecladoAlIniciar;
    d.TipoTeclado = TipoTeclado;
    d.PosicionTeclado = PosicionTeclado;
    // The leading :: picks the rule function, not this method of the same name. PosicionDisenada
    // was left false, so the form moves only to make room for a keyboard or when it does not fit.
    if (const auto punto = ::AjustarAAreaDeTrabajo(d))
        move(*punto);
}

// Called by FormCreate for the main window: it fits the window, hooks the application's message,
// exception and help handlers, listens to the keyboard and clears toolbar layouts after a version
// change. The last steps need an environment, and the toolbar reset a logon as well.
void TfrmAncestroInicialERP::PasosFormularioPrincipal()
{
    AjustarAAreaDeTrabajo();
    TAplicacion& app = Aplicacion();
    app.OnMessage = &TInitApp::OnMsgTabTranslate;
    app.OnException = &TInitApp::AppException;
    app.OnHelp = &TInitApp::HtmlHelpHook;
    FGanchos = new TGanchosFormPrincipal(this);
    FGanchos->Minimizada = [this] { return isMinimized(); };
    // What the keyboard sends while this window is the active one: the fixed flag, and the position for the last
    // focused input control.
    FGanchos->AlAvisoTeclado = [this](const TAvisoTeclado& aAviso) {
        // The parent's name goes along because the focused control may be an unnamed inner editor;
        // PosicionTecladoControl falls back on the parent in the same way.
        QWidget* control = FLastInputFocusedControl;
        TomarAvisoTecladoPrincipal(
            aAviso, QApplication::activeWindow() == this, control ? control->objectName() : QString(),
            control && control->parentWidget() ? control->parentWidget()->objectName() : QString(), ConfigTeclado);
    };
    // Installed after both callbacks are set, so no hook runs with one of them missing.
    FGanchos->Instalar();
    // winId() creates the native window if it does not exist yet, so this log line also has an
    // effect on the form.
    ManagedLog().Write(ltAudit, QStringLiteral("CierreCorrecto;1;") + QString::number(quint64(winId())));
    if (!HayInicializacion())
        return;
    TInicializacion& e = Inicializacion();
    if (auto servicio = e.Logueo().LogOnSvr()) {
        try {
            TMemIniFile config(TRadUtils().HKCUPath() + QStringLiteral("Config.ini"));
            const QStringList borrados =
                ReiniciarBarrasPorVersion(config, e.Logueo().ActiveCompanyId(), servicio->SuiteVersion().trimmed(),
                                          [](const QString& aClase) { return PathConfigFormClase(aClase); });
            for (const QString& b : borrados)
                ManagedLog().Write(ltTech, QStringLiteral("ReiniciarBarrasPorVersion: ") + b);
        } catch (const std::exception& ex) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.ReiniciarBarrasPorVersion: ") +
                                            QString::fromUtf8(ex.what()));
        }
    }
    // Starts at 0 with the program's own name because LeerProcesoLlamador counts positions that
    // way and looks from index 6 on.
    QStringList argumentos;
    for (int i = 0; i <= ParamCount(); ++i)
        argumentos << ParamStr(i);
    e.SetProcesoLlamador(LeerProcesoLlamador(argumentos));
}

void TfrmAncestroInicialERP::AplicarEstiloAlMostrar()
{
    if (FEstilado)
        return;
    // Set before styling, so a style that throws is not tried again at the next showing.
    FEstilado = true;
    AplicarEstilo();
}

void TfrmAncestroInicialERP::AplicarEstilo()
{
    // Created here too for a form styled before FormCreate has run. The other style methods do not
    // do this and need the styler to exist.
    if (!FRadPureThemeStyler)
        FRadPureThemeStyler = std::make_unique<TRadPureThemeStyler>();
    FRadPureThemeStyler->SetStyleToForm(this);
}

void TfrmAncestroInicialERP::CerrarConexionBase()
{
    try {
        if (Inicializacion().TieneDbConnection())
            Inicializacion().dbConnection().SetConnected(false);
    } catch (...) {
        // The form closes whatever the connection does.
    }
}

// Shows the form; false when it refused to open or closed on an error. The first showing places
// and configures it, and each showing runs FormShow. True does not promise a visible window, since
// a step may have closed it, so showModal checks that too. An error that CierraPorErrorAlMostrar
// does not accept goes on to the caller.
bool TfrmAncestroInicialERP::Mostrar()
{
    if (CerrarAlMostrar()) {
        close();
        return false;
    }
    // The first showing places the window on its screen: where the user left it, or centred on its owner (unless
    // the code placed it), and always inside the available area.
    const bool primera = !FConfigurado;
    // A window with an owner stands over it, whatever the window manager: its owner's transient (before it is
    // placed: the platform window is made again).
    if (primera)
        FijarDueno(this);
    if (primera && (windowState() & Qt::WindowMaximized) && !(windowState() & Qt::WindowMinimized)) {
        // A maximised window covers the available area by its own geometry too: where no window manager maximises
        // it (the platform only passes the state on), it would keep its design size at the screen's corner, and
        // the windows centred on it would open there.
        // (Setting the geometry clears the state: set again.)
        const QRect area = AreaDisponible(this);
        if (!area.isEmpty()) {
            const Qt::WindowStates estado = windowState();
            setGeometry(area);
            setWindowState(estado);
        }
    } else if (primera)
        ColocarVentana(this,
                       !(FAdministraVentanas && FAdministraVentanas->PosicionCargada()) && pos() == FPosicionCreada);
    // Reset before show(), since closeEvent sets it again if one of the steps below closes the
    // form; that tells a closed window from one merely hidden by a change of flags.
    FCerradaAlMostrar = false;
    show();
    try {
        ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormShow inicio"));
        if (!FConfigurado) {
            // Set before the steps, so a nested or later showing does not configure the controls
            // twice, even if one of the steps throws.
            FConfigurado = true;
            SetControlsProperties();
            // Must come before SetearShortcuts: the key table is applied once, to the actions that
            // exist by then, and the calendar action is created here.
            PrepararAccionCalendario();
            SetearShortcuts();
            ConfigurarUnaVez();
        }
        // The terms again: texts the form set after its creation.
        Localizar();
        FormShow();
        ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.FormShow fin"));
        AplicarEstiloAlMostrar();
        // A showing step that changed the window's flags hid it (the platform hides a window whose flags change):
        // it shows again, unless a step closed it.
        if (!isVisible() && !FCerradaAlMostrar)
            show();
        // Kept inside with the frame the platform gave it and the size the showing steps left it (a window that
        // grows for one of its modes).
        if (primera && isVisible())
            ColocarVentana(this, false);
    } catch (const std::exception& e) {
        if (!CierraPorErrorAlMostrar(e))
            throw;
        // An abort closes the form without a word.
        if (!dynamic_cast<const EAbort*>(&e)) {
            const QString texto = MensajeErrorAlMostrar(e);
            ManagedLog().Write(ltError, QStringLiteral("%1.Mostrar: %2").arg(objectName(), texto));
            KolvyMessageBox(texto, TituloAplicacion(), 0);
        }
        // Tested apart from CierraPorErrorAlMostrar, so closing the form and dropping the database
        // connection remain two decisions.
        if (CierraAlMostrar(e))
            CerrarConexionBase();
        close();
        return false;
    }
    return true;
}

bool TfrmAncestroInicialERP::CierraPorErrorAlMostrar(const std::exception& E) { return CierraAlMostrar(E); }

namespace {

// The owner's keyboards start again only for the owner: while another modal window still runs (one the owner does
// not hold), they wait for it to close, rather than open behind it.
void ReabrirTecladosCuandoLibre(const QList<TTecladoCerrado>& aCerrados, QWidget* aDueno)
{
    if (aCerrados.isEmpty())
        return;
    // Guarded pointer: the owner may be deleted while the timer waits.
    QPointer<QWidget> dueno(aDueno);
    const auto libre = [dueno] {
        // Free means that no modal window is showing, or that the owner belongs to the one that is
        // and so is not blocked by it.
        QWidget* modal = QApplication::activeModalWidget();
        return !modal || !modal->isVisible() || (dueno && PerteneceAModal(dueno, modal));
    };
    // The list is captured by copy, since showModal's own list is gone by the time the timer
    // fires. Errors stop here because the call comes from a destructor or a timer slot.
    const auto reabrir = [aCerrados] {
        try {
            ReabrirTeclados(ProgramasTeclado(), aCerrados);
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError,
                               QStringLiteral("TfrmAncestroInicialERP.ShowModal: ") + QString::fromUtf8(e.what()));
        }
    };
    if (libre() || !qApp) {
        reabrir();
        return;
    }
    // Child of the application, not of the modal form, which may be gone long before the owner is
    // free. It looks every 100 ms and deletes itself once the keyboards are started.
    auto* reloj = new QTimer(qApp);
    reloj->setInterval(100);
    QObject::connect(reloj, &QTimer::timeout, reloj, [reloj, dueno, libre, reabrir] {
        // With the owner deleted there is no window to reopen the keyboards for, so the wait ends
        // without starting them.
        if (!dueno) {
            reloj->deleteLater();
            return;
        }
        if (!libre())
            return;
        // Stopped first: if starting the programs ran the event loop, a live timer could tick
        // again and open them twice.
        reloj->stop();
        reloj->deleteLater();
        reabrir();
    });
    reloj->start();
}

}  // namespace

// Blocks until the form closes and answers FModalResult, which is 0 when no result was set. The
// owner's keyboards are closed first and come back through TReabrir on every way out, exceptions
// included.
int TfrmAncestroInicialERP::showModal()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ShowModal inicio"));
    FModalResult = 0;
    // Set before the showing, like the flag below: a change of modality has no effect on a visible
    // window, and a change of flags hides one.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowMinimizeButtonHint, MinimizableEnModal());
    // The owner's touch keyboards would stand over the modal window: closed, and started again after it.
    QWidget* dueno = parentWidget() ? parentWidget()->window() : nullptr;
    const QList<TTecladoCerrado> cerrados =
        dueno ? CerrarTecladosDelDueno(ProgramasTeclado(), QString::fromLatin1(dueno->metaObject()->className()))
              : QList<TTecladoCerrado>();
    struct TReabrir {
        // A reference is enough here, because cerrados is declared earlier and so is destroyed
        // after this object.
        const QList<TTecladoCerrado>& Cerrados;
        QWidget* Dueno;
        ~TReabrir()
        {
            ReabrirTecladosCuandoLibre(Cerrados, Dueno);
            if (Dueno)
                Dueno->update();
        }
    } reabrir{cerrados, dueno};
    // FormShow may already have closed the form. Entering the loop then would hang, since the
    // close that should end it is past.
    if (Mostrar() && isVisible()) {
        QEventLoop bucle;
        // Points to a local loop, so it is valid only while exec runs; SetModalResult and
        // closeEvent read null as a form without a modal loop.
        FBucleModal = &bucle;
        bucle.exec(QEventLoop::DialogExec);
        FBucleModal = nullptr;
    }
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ShowModal fin"));
    return FModalResult;
}

void TfrmAncestroInicialERP::SetModalResult(int aResultado)
{
    // Stored before close(), because showModal returns it once the loop ends. Zero only clears the
    // result and leaves the window open.
    FModalResult = aResultado;
    if (aResultado != 0 && FBucleModal)
        close();
}

void TfrmAncestroInicialERP::closeEvent(QCloseEvent* aEvento)
{
    // The base class runs first so that its verdict is known. A refused close leaves the modal
    // loop running.
    QMainWindow::closeEvent(aEvento);
    if (aEvento->isAccepted())
        FCerradaAlMostrar = true;
    if (aEvento->isAccepted() && FBucleModal)
        FBucleModal->quit();
}

void TfrmAncestroInicialERP::MostrarResultados(const QStringList& aLista)
{
    switch (DestinoResultados(int(aLista.size()))) {
    case TDestinoResultados::Nada:
        return;
    case TDestinoResultados::Mensaje:
        KolvyMessageBoxActiveForm(aLista.join(QLatin1Char('\n')), TituloAplicacion(), 0);
        return;
    case TDestinoResultados::Ventana: {
        TFrmLogRepos log(this);
        log.GridTitle = QStringLiteral("Resultados ");
        log.ShowLog(aLista);
        return;
    }
    }
}

// Finds the enabled, visible action bound to a key, or nullptr. eventFilter uses it to decide who
// gets a key, so a disabled action leaves its key to the focused control. If two actions share a
// key, the one registered first wins.
QAction* TfrmAncestroInicialERP::AccionDeTecla(QKeyCombination aTecla) const
{
    // A key of the numeric pad also answers as the plain key, as the shortcut map matches it.
    const QKeySequence tecla(aTecla);
    // Both forms are compared: Ctrl+5 on the pad arrives with the keypad modifier and still
    // matches an action bound to plain Ctrl+5, while one bound to the pad key matches through
    // tecla.
    const QKeySequence sinTeclado(
        QKeyCombination(aTecla.keyboardModifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier), aTecla.key()));
    for (QAction* a : FAcciones)
        if (a && a->isEnabled() && a->isVisible())
            for (const QKeySequence& atajo : a->shortcuts())
                if (atajo == tecla || atajo == sinTeclado)
                    return a;
    return nullptr;
}

// Installed on the application, so it also sees events of other windows; each branch first checks
// that the target belongs to this form. Returning true ends the event here, and the rest goes to
// the base class.
bool TfrmAncestroInicialERP::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    // A key the window lists acts wherever the focus is: the focused control does not keep it for its own use (an
    // edit's Ctrl+A selecting its text), as the window's shortcuts come before the controls' standard keys.
    if (aEvento->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(aObjeto);
        if (w && w->window() == this && w == QApplication::focusWidget() &&
            AccionDeTecla(static_cast<QKeyEvent*>(aEvento)->keyCombination())) {
            // An accepted ShortcutOverride tells Qt to deliver the key to the control as plain
            // input. Ignoring it and stopping it here lets the shortcuts have the key.
            aEvento->ignore();
            return true;
        }
    }
    if (aEvento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(aEvento)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(aEvento)->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(aObjeto);
        // Once per key: where the key is first delivered, the focused control of this form (or the form).
        if (w && w->window() == this && (w == QApplication::focusWidget() || (w == this && !focusWidget())))
            return Escape(w);
    }
    // The double click is not consumed: after the clearing, the event still goes on to the combo.
    if (aEvento->type() == QEvent::MouseButtonDblClick)
        if (auto* combo = qobject_cast<TDBLookupComboBoxJw*>(aObjeto);
            combo && combo->window() == this && combo->property("LimpiarConDobleClick").toBool())
            DBLookupComboBoxDblClick(combo);
    return QMainWindow::eventFilter(aObjeto, aEvento);
}

// Gathers what the focused control is doing, lets DecidirEscape judge, and carries out the
// verdict. An open combo list or a cell editor counts as the control's own use of the key. The
// result tells eventFilter whether the key is used up.
bool TfrmAncestroInicialERP::Escape(QWidget* aFoco)
{
    TControlEscape c;
    auto* linea = qobject_cast<QLineEdit*>(aFoco);
    auto* plano = qobject_cast<QPlainTextEdit*>(aFoco);
    auto* rico = qobject_cast<QTextEdit*>(aFoco);
    if (!plano && !rico && aFoco) {
        // The inner viewport of a memo has the focus for some events.
        plano = qobject_cast<QPlainTextEdit*>(aFoco->parentWidget());
        rico = qobject_cast<QTextEdit*>(aFoco->parentWidget());
    }
    if (linea) {
        c.Edit = true;
        c.Modificado = linea->isModified();
    } else if (plano) {
        c.Edit = c.Memo = true;
        c.Modificado = plano->document()->isModified();
    } else if (rico) {
        c.Edit = c.Memo = true;
        c.Modificado = rico->document()->isModified();
    }
    // The chain of parents is searched because the focus is often on an inner part, such as a
    // combo's line edit or an editor within a grid's viewport.
    for (QWidget* p = aFoco; p && p != this; p = p->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(p); combo && combo->view() && combo->view()->isVisible())
            c.EnEdicionPropia = true;
        // A control inside a grid or list is its cell editor.
        if (p != aFoco && qobject_cast<QAbstractItemView*>(p))
            c.EnEdicionPropia = true;
    }
    // A line edit inside a grid is the grid's cell editor.
    if (c.EnEdicionPropia && linea) {
        // With both flags down the cell editor no longer counts as a changed edit of the form, and
        // EnEdicionPropia alone speaks for it.
        c.Edit = false;
        c.Modificado = false;
    }
    // The control's own use of Escape is judged first, so a form whose permission runs its exit (the process
    // form's Salir) is not asked while an edit or a list holds the key.
    const TDecisionEscape d = DecidirEscape(true, PermiteEscape(), c);
    // PuedeCerrarConEscape is asked only after the decision to close; if it says no, the key is
    // still used up.
    if (d.Cerrar && PuedeCerrarConEscape())
        CerrarConEscape();
    if (d.LimpiarModificado) {
        if (linea) {
            if (d.Vaciar)
                linea->clear();
            // Comes after clear(), which itself counts as a change. With the flag down, the next
            // Escape finds an unmodified edit.
            linea->setModified(false);
        } else if (plano) {
            plano->document()->setModified(false);
        } else if (rico) {
            rico->document()->setModified(false);
        }
    }
    return d.Cerrar || d.LimpiarModificado;
}

// --- Shortcuts --------------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::SetearShortcuts()
{
    if (FShortCutsInicializados)
        return;
    FShortCutsInicializados = true;
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.SetearShortcuts inicio"));
    // Without a key table in the environment the actions keep the keys given in the code.
    if (TConfigureKeys* keys = TConfigureKeys::DelEntorno())
        keys->GetShortCuts(ListasDeAcciones(), IDConfigKey());
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.SetearShortcuts fin"));
}

QString TfrmAncestroInicialERP::TextoShortcutAccion(const QAction& aAccion)
{
    if (aAccion.shortcut().isEmpty())
        return QString();
    // Only the first combination is shown; a two-step sequence such as Ctrl+K, Ctrl+C would read
    // as Ctrl+K.
    return ::TextoShortcutAccion(aAccion.text(), TextoAtajo(aAccion.shortcut()[0]));
}

QString TfrmAncestroInicialERP::TextoShortcuts(TConfigureKeys* aKeys)
{
    // Collects a text for each action the key table gives an order; 0 means not listed and is
    // skipped. The free function of the same name then joins them with the text of the base
    // actions.
    QList<TShortcutOrden> partes;
    if (TConfigureKeys* keys = aKeys ? aKeys : TConfigureKeys::DelEntorno())
        for (const auto& lista : ListasDeAcciones())
            for (QAction* a : lista)
                if (const int orden = keys->GetOrden(a->objectName(), IDConfigKey()); orden != 0)
                    partes << TShortcutOrden{orden, TextoShortcutAccion(*a)};
    return ::TextoShortcuts(partes, TextoAccionesBase());
}

bool TfrmAncestroInicialERP::EsFormularioSecundario() const
{
    // Compares configuration keys, not windows, so any form that shares the main form's key
    // qualifies. With no main form, or one outside this class family, the answer is false.
    auto* principal = qobject_cast<TfrmAncestroInicialERP*>(Aplicacion().MainForm());
    return principal && principal->IDConfigKey() == IDConfigKey();
}

void TfrmAncestroInicialERP::AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema)
{
    std::unique_ptr<TfrmConfigureKeysERP> dialogo(Crear<TfrmConfigureKeysERP>(this, IDConfigKey(), ListasDeAcciones()));
    // Closing must not delete the dialog: the unique_ptr does that, and showModal still reads its
    // members after the close.
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    PrepararConfiguracionTeclas(dialogo.get());
    dialogo->actValoresAnteriorSistema->setVisible(aMostrarRestaurarSistema);
    dialogo->showModal();
}

// --- Lookup ordering ------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::SetControlsProperties()
{
    ManagedLog().Write(ltStart, QStringLiteral("TfrmAncestroInicialERP.SetControlsProperties"));
    for (TDBLookupComboBoxJw* combo : findChildren<TDBLookupComboBoxJw*>())
        ConfigurarLookupComboBox(combo);
    ConfigurarComponentes(this);
    ManagedLog().Write(ltDown, QStringLiteral("TfrmAncestroInicialERP.SetControlsProperties"));
}

QMenu* TfrmAncestroInicialERP::PopupOrden(TDBLookupComboBoxJw* aCombo) const
{
    for (const TOrdenCombo& o : FOrdenes)
        if (o.Combo == aCombo)
            return o.Menu;
    return nullptr;
}

// Gives a lookup combo its double-click clearing and, when its list has more than one field to
// sort by, a menu of orders. The saved choice is read here, applied by OrdenElegido and written
// back by GrabandoConfigUsuarioAlSalir.
void TfrmAncestroInicialERP::ConfigurarLookupComboBox(TDBLookupComboBoxJw* aCombo)
{
    ManagedLog().Write(ltTech,
                       QStringLiteral("TfrmAncestroInicialERP.ConfigurarLookupComboBox ") + aCombo->objectName());
    // A double click empties the choice, unless the combo handles it itself (the property set to false).
    if (!aCombo->property("LimpiarConDobleClick").isValid())
        aCombo->setProperty("LimpiarConDobleClick", true);
    if (aCombo->toolTip().trimmed().isEmpty())
        aCombo->setToolTip(QStringLiteral("Doble click para limpiar"));
    // The list may be missing altogether; both casts then give null and the combo ends up with the
    // clearing alone.
    TDataSet* lista = aCombo->ListSource() ? aCombo->ListSource()->DataSet() : nullptr;
    auto* tabla = dynamic_cast<TCustomCB4TableJW*>(lista);
    auto* memoria = dynamic_cast<TMemData*>(lista);
    if (!tabla && !memoria)
        return;
    const QStringList campos = SepararCampos(aCombo->ListField());
    // One field leaves nothing to choose, and a combo that already has its order menu must not get
    // the items twice.
    if (campos.size() <= 1 || PopupOrden(aCombo))
        return;

    TOrdenCombo orden;
    orden.Combo = aCombo;
    orden.Campos = campos;
    QWidget* frame = FrameDe(aCombo, this);
    orden.DeFrame = frame != nullptr;
    orden.Clave = ClaveOrdenLookup(aCombo->objectName(), frame ? frame->objectName() : QString());
    orden.Menu = AddPopupToControl(aCombo);
    const int tamano = aCombo->font().pointSize();
    if (tabla) {
        orden.Tabla = tabla->TableName();
        QList<TFilaOrden> filas;
        try {
            // FilasOrden, when set, replaces the environment's table. OrdenElegido makes the same
            // choice, and both must use one source or a caption of the menu might not be found
            // again.
            filas = FilasOrden ? FilasOrden() : FilasOrdenEntorno();
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.CreateItemsOrder: ") +
                                            QString::fromUtf8(e.what()));
        }
        for (const QString& c : ItemsOrdenLookup(orden.Tabla, campos, filas, tamano))
            if (c == QLatin1String("-"))
                orden.Menu->addSeparator();
            else
                orden.Menu->addAction(c)->setCheckable(true);
    } else {
        // For a memory table the caption is only for display: the object name carries the field,
        // which OrdenElegido reads back. With the other kind of list it is the caption that leads
        // to the field.
        for (qsizetype i = 0; i < campos.size(); ++i) {
            TField* f = memoria->FindField(campos[i]);
            QAction* a = orden.Menu->addAction(f ? f->DisplayLabel() : campos[i]);
            a->setObjectName(campos[i]);
            a->setCheckable(true);
            // Fonts above 11 points get a separator between items but none after the last, so
            // three fields make five entries.
            if (tamano > 11 && i + 1 < campos.size())
                orden.Menu->addSeparator();
        }
    }
    QMenu* menu = orden.Menu;
    FOrdenes << orden;
    // The lambda keeps the index, not a reference, because appending further combos may move the
    // list's elements. For the same reason entries must not be removed or reordered while the
    // menus live.
    const qsizetype indice = FOrdenes.size() - 1;
    connect(menu, &QMenu::triggered, this, [this, indice](QAction* a) {
        try {
            OrdenElegido(FOrdenes[indice], a);
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.OnDBLookupOrderClick: ") +
                                            QString::fromUtf8(e.what()));
        }
    });

    // The saved choice (default: the first item), matched without regard to letter case.
    QStringList captions;
    // Separators are kept as "-" so that positions here equal positions in menu->actions(), from
    // which the saved item is fetched below.
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QString guardado;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
            guardado = SinAmpersand(a->text());
            break;
        }
    if (!ArchivoGeneral.isEmpty()) {
        TMemIniFile ini(ArchivoGeneral);
        // The first caption goes in as the default, so a combo that was never saved starts with
        // its first order.
        guardado = ini.ReadString(QStringLiteral("MAIN"), orden.Clave, guardado);
    }
    const int item = ItemDelOrdenGuardado(captions, guardado);
    if (item >= 0)
        OrdenElegido(FOrdenes[indice], menu->actions().at(item));
}

// Applies one order, both for a click and for the saved choice. The menu behaves as a radio group,
// which matters for saving, since GrabandoConfigUsuarioAlSalir takes the first checked item. An
// empty Tabla marks a memory table.
void TfrmAncestroInicialERP::OrdenElegido(TOrdenCombo& aOrden, QAction* aItem)
{
    if (!aOrden.Combo || aItem->isSeparator())
        return;
    for (QAction* a : aOrden.Menu->actions())
        a->setChecked(a == aItem);
    TDataSet* lista = aOrden.Combo->ListSource() ? aOrden.Combo->ListSource()->DataSet() : nullptr;
    if (!aOrden.Tabla.isEmpty()) {
        const QString caption = SinAmpersand(aItem->text());
        QElapsedTimer reloj;
        reloj.start();
        QString campo;
        // Finds the field behind the caption; the table name is compared without case, the
        // description with it. Given a row CLIENTES, NOMBRE, Nombre, a click on "Nombre" in a
        // combo on table clientes gives the field NOMBRE.
        for (const TFilaOrden& f : FilasOrden ? FilasOrden() : FilasOrdenEntorno())
            if (f.Archivo.trimmed().toUpper() == aOrden.Tabla.toUpper() && f.Descripcio.trimmed() == caption) {
                campo = f.Campo.trimmed();
                break;
            }
        RegistrarMensaje(QStringLiteral("TfrmAncestroInicialERP.OnDBLookupOrderClick"),
                         QStringLiteral("LocateOrden: ") + QString::number(reloj.elapsed()), QStringLiteral("OR"));
        // With no matching row the item stays checked, but the data keeps its order.
        if (campo.isEmpty())
            return;
        // The combo shows the field it is sorted by if that is one of its own; the table's index
        // is set in either case.
        const qsizetype pos = aOrden.Campos.indexOf(campo, 0);
        if (pos >= 0)
            aOrden.Combo->SetListFieldIndex(int(pos));
        if (auto* tabla = dynamic_cast<TCustomADODataSetJW_SQL*>(lista))
            tabla->SetIndexName(campo);
    } else {
        const qsizetype pos = aOrden.Campos.indexOf(aItem->objectName());
        aOrden.Combo->SetListFieldIndex(int(pos >= 0 ? pos : aOrden.Campos.size()));
        if (auto* memoria = dynamic_cast<TMemData*>(lista))
            memoria->SetSortedField(aItem->objectName());
    }
}

// Called from the destructor. Saves the order chosen for the combos that ConfigurarLookupComboBox
// gave a menu; without a file name or such combos it leaves the disk alone.
void TfrmAncestroInicialERP::GrabandoConfigUsuarioAlSalir()
{
    if (ArchivoGeneral.isEmpty() || FOrdenes.isEmpty())
        return;
    ManagedLog().Write(ltTech, QStringLiteral("GrabandoConfigUsuarioAlSalir ") + objectName());
    QDir().mkpath(QFileInfo(ArchivoGeneral).absolutePath());
    TMemIniFile ini(ArchivoGeneral);
    bool escrito = false;
    for (const TOrdenCombo& o : FOrdenes) {
        // A frame's combos are read with its prefix but never written from the form.
        if (o.DeFrame || !o.Combo)
            continue;
        QStringList captions;
        int marcado = -1;
        for (QAction* a : o.Menu->actions()) {
            // captions.size() before the append is this entry's own index: with "Código", "-",
            // "Nombre" and the last one checked, marcado is 2. It stays -1 when none is checked.
            if (a->isChecked() && marcado < 0)
                marcado = int(captions.size());
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        ini.WriteString(QStringLiteral("MAIN"), o.Clave, TextoOrdenAGuardar(captions, marcado));
        escrito = true;
    }
    // TMemIniFile holds its changes in memory; without UpdateFile nothing reaches the disk.
    if (escrito)
        ini.UpdateFile();
}

// --- Controls -------------------------------------------------------------------------------------------------

QMenu* TfrmAncestroInicialERP::PopupDeControl(QWidget* aControl)
{
    return aControl ? qobject_cast<QMenu*>(aControl->property("PopupMenu").value<QObject*>()) : nullptr;
}

QMenu* TfrmAncestroInicialERP::AddPopupToControl(QWidget* aControl)
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.AddPopupToControl ") + aControl->objectName());
    // A control that has a menu keeps it, and the separator sets the new items apart from the old
    // ones.
    if (QMenu* menu = PopupDeControl(aControl)) {
        menu->addSeparator();
        return menu;
    }
    auto* menu = new QMenu(this);
    aControl->setProperty("PopupMenu", QVariant::fromValue<QObject*>(menu));
    // Without this policy the control would handle the event itself and not send
    // customContextMenuRequested.
    aControl->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the menu as context the connection ends when the menu is deleted, so the lambda is not
    // called with a dead menu.
    connect(aControl, &QWidget::customContextMenuRequested, menu,
            [menu, aControl](const QPoint& p) { menu->popup(aControl->mapToGlobal(p)); });
    return menu;
}

void TfrmAncestroInicialERP::AjustarAltoControl(QWidget* aControl, int aAlto)
{
    // The fixed height is 3 pixels more than asked for: 20 gives 23.
    if (aControl)
        aControl->setFixedHeight(aAlto + 3);
}

void TfrmAncestroInicialERP::DBLookupComboBoxDblClick(TDBLookupComboBoxJw* aCombo)
{
    if (aCombo)
        aCombo->SetKeyValue(Variant::Null());
}

void TfrmAncestroInicialERP::EnfocarControl(QWidget* aControl)
{
    // Qt remembers setFocus on a hidden control and gives it the focus when it is shown; the tests
    // avoid such a late jump.
    if (aControl && aControl->isVisible() && aControl->isEnabled() && aControl->focusPolicy() != Qt::NoFocus)
        aControl->setFocus();
}

void TfrmAncestroInicialERP::ActPopUpExecute()
{
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->window() != this)
        return;
    // A grid's menu opens at its top-left corner; any other control gets the context-menu key.
    if (qobject_cast<QAbstractItemView*>(foco))
        if (QMenu* menu = PopupDeControl(foco)) {
            menu->popup(foco->mapToGlobal(QPoint(0, 0)));
            return;
        }
    // Sent as if the context-menu key had been pressed; a control prepared by AddPopupToControl
    // answers with its menu. A grid without a menu of its own ends here too.
    QContextMenuEvent evento(QContextMenuEvent::Keyboard, QPoint(0, 0), foco->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(foco, &evento);
}

void TfrmAncestroInicialERP::MostrarAyuda()
{
    ManagedLog().Write(ltTech, QStringLiteral("%1.MostrarAyuda %2").arg(objectName()).arg(FHelpContext));
    Aplicacion().HelpContext(FHelpContext);
}

TfrmKolvySplash* TfrmAncestroInicialERP::frmKolvySplash()
{
    // Made on first use and kept until the form goes. It has no parent widget, so the unique_ptr
    // alone deletes it.
    if (!FfrmKolvySplash)
        FfrmKolvySplash = std::make_unique<TfrmKolvySplash>(nullptr);
    return FfrmKolvySplash.get();
}

// --- Styles ---------------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::AplicarEstiloGroupBox(QWidget* aControl)
{
    // Needs the styler made by FormCreate or AplicarEstilo, as do the style methods below.
    FRadPureThemeStyler->SetStyleToControlAndDescendants(aControl);
}

void TfrmAncestroInicialERP::AplicarEstiloTabControl(QWidget* aControl)
{
    FRadPureThemeStyler->SetStyleToControlAndDescendants(aControl);
}

void TfrmAncestroInicialERP::AplicarEstiloAdministradorBarras()
{
    // menuBar() creates an empty menu bar for a window that has none.
    AplicarEstiloMenuPrincipal(menuBar());
    for (QToolBar* barra : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        AplicarEstiloBarraHerramientas(barra);
}

void TfrmAncestroInicialERP::AplicarEstiloMenuPrincipal(QMenuBar* aMenu)
{
    FRadPureThemeStyler->SetStyleToMenuMain(aMenu);
}

void TfrmAncestroInicialERP::AplicarEstiloBarraEstado(QStatusBar* aBarra)
{
    FRadPureThemeStyler->SetStyleToStatusBar(aBarra);
}

void TfrmAncestroInicialERP::AplicarEstiloBarraHerramientas(QToolBar* aBarra)
{
    FRadPureThemeStyler->SetStyleToToolBar(aBarra);
}

// --- Bars -----------------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::GuardarEstadoBarras(TListaEstadoBarras& aLista)
{
    aLista.clear();
    for (QToolBar* barra : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        TDetailDefaultsBars d;
        d.Nombre = barra->objectName();
        d.DockingStyle = toolBarArea(barra);
        d.Flotante = barra->isFloating();
        d.Geometria = barra->geometry();
        // isHidden() and not isVisible(): until the window itself is shown no bar is visible, and
        // all would be saved as hidden.
        d.Visible = !barra->isHidden();
        d.Salto = toolBarBreak(barra);
        aLista << d;
    }
}

void TfrmAncestroInicialERP::RestaurarEstadoBarras(const TListaEstadoBarras& aLista)
{
    for (const TDetailDefaultsBars& d : aLista) {
        auto* barra = findChild<QToolBar*>(d.Nombre, Qt::FindDirectChildrenOnly);
        // Only a bar the stored layout left nowhere goes back to its place.
        if (!barra || d.Nombre.isEmpty() || toolBarArea(barra) != Qt::NoToolBarArea)
            continue;
        // The break goes in before the bar, since addToolBar appends the bar to the current line.
        // A bar saved without an area goes to the top.
        if (d.Salto)
            addToolBarBreak(d.DockingStyle == Qt::NoToolBarArea ? Qt::TopToolBarArea : d.DockingStyle);
        addToolBar(d.DockingStyle == Qt::NoToolBarArea ? Qt::TopToolBarArea : d.DockingStyle, barra);
        barra->setVisible(d.Visible);
    }
}

// --- Busy cursor and busy window ------------------------------------------------------------------------------

void TfrmAncestroInicialERP::IniciarCursorEspera()
{
    // Counts nested waits. Qt stacks override cursors, so only the first start sets one and only
    // the last end takes it away: two starts and one end leave the wait cursor on.
    if (FEnEspera++ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmAncestroInicialERP::FinalizarCursorEspera()
{
    // An end without a start is ignored; a negative count would keep the next start from setting
    // the cursor.
    if (FEnEspera <= 0)
        return;
    if (--FEnEspera == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void TfrmAncestroInicialERP::MostrarAvisoEspera(bool aFlag, const QString& aTexto, const QString& aAnimacion)
{
    ManejarAvisoEspera(this, false, aFlag, aTexto, aAnimacion);
    // Lets pending painting happen before the caller's long work. Waiting clicks and timers are
    // handled here too, so callers must be ready for other handlers to run.
    QCoreApplication::processEvents();
}

void TfrmAncestroInicialERP::OcultarAvisoEspera() { ManejarAvisoEspera(this, true, false, QString(), QString()); }

void TfrmAncestroInicialERP::ManejarAvisoEspera(QObject* aOwner, bool aCerrar, bool, const QString& aTexto,
                                                const QString&)
{
    try {
        if (!FfrmAvi) {
            FfrmAvi = std::make_unique<TThreadedSplash>(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
            auto* dueno = qobject_cast<QWidget*>(aOwner);
            FfrmAvi->SetOwner(dueno ? dueno : this);
            FfrmAvi->SetText(aTexto);
            FfrmAvi->Show();
        } else if (!aCerrar) {
            FfrmAvi->SetText(aTexto);
        }
    } catch (const std::exception& e) {
        // The run goes on without its busy window.
        ManagedLog().Write(ltError,
                           QStringLiteral("TfrmAncestroInicialERP.ManejarAvisoEspera: ") + QString::fromUtf8(e.what()));
        // Dropped after a failure, so the next call starts afresh instead of writing to a
        // half-made window.
        FfrmAvi.reset();
    }
    if (aCerrar)
        FfrmAvi.reset();
}

// --- On-screen keyboard ---------------------------------------------------------------------------------------

bool TfrmAncestroInicialERP::TecladoActivo()
{
    // An empty function means no keyboard. That answer is not remembered, so the function may
    // still be set later.
    if (!TecladoConfigurado)
        return false;
    // Asked once per form: a stopped or unreachable service means no keyboard (logged), not a window that fails to
    // open or close.
    if (!FTecladoLeido) {
        // Set before asking, so a failing service is asked once and not at each change of focus.
        FTecladoLeido = true;
        try {
            FTecladoActivo = TecladoConfigurado();
        } catch (const std::exception& e) {
            FTecladoActivo = false;
            ManagedLog().Write(
                ltError,
                QStringLiteral("%1.MostrarTecladoConfigurado: %2").arg(objectName(), QString::fromUtf8(e.what())));
        }
    }
    return FTecladoActivo;
}

bool TfrmAncestroInicialERP::MostrarTecladoParaControl(QWidget*) { return true; }

bool TfrmAncestroInicialERP::EsControlDeEntrada(QWidget* aControl)
{
    if (!aControl)
        return false;
    const QString clase = ClaseTeclado(aControl);
    if (EsClaseDeEntrada(clase))
        return MostrarTecladoParaControl(aControl);
    // An inner editor is only a part of a control, so the question goes to the control around it.
    return EsEditorInterno(clase) && MostrarTecladoParaControl(aControl->parentWidget());
}

bool TfrmAncestroInicialERP::EsControlNumerico(QWidget* aControl)
{
    if (!aControl)
        return false;
    const QString clase = ClaseTeclado(aControl);
    if (clase == QLatin1String("TcxCustomInnerTextEdit"))
        return EsControlNumerico(aControl->parentWidget());
    // FNumericControls names the controls that take numbers without being a TNumEditJw. Unnamed
    // controls are kept out, or one empty entry would match them all.
    return clase == QLatin1String("TNumEditJw") ||
           (!aControl->objectName().isEmpty() && FNumericControls.contains(aControl->objectName()));
}

QPoint TfrmAncestroInicialERP::PosicionTecladoControl(QWidget* aControl)
{
    if (!aControl)
        return ConfigTeclado.Posicion;
    // An unnamed inner editor borrows its parent's name, so a position stored for the whole
    // control is found.
    QString clave = aControl->objectName();
    if (clave.isEmpty() && aControl->parentWidget())
        clave = aControl->parentWidget()->objectName();
    if (!clave.isEmpty() && ConfigTeclado.PorControl.contains(clave))
        return ConfigTeclado.PorControl.value(clave);
    // With no stored place the answer is the bottom-right corner in screen coordinates: a 120x24
    // control at (300, 200) gives (420, 224).
    return aControl->mapToGlobal(QPoint(aControl->width(), aControl->height()));
}

TControlTeclado TfrmAncestroInicialERP::ControlTecladoDe(QWidget* aControl)
{
    TControlTeclado c;
    // Null gives the default value, which is what ActOnScreenKeyboardExecute passes on when the
    // focus is outside this form.
    if (!aControl)
        return c;
    c.Nombre = aControl->objectName();
    c.NombrePadre = aControl->parentWidget() ? aControl->parentWidget()->objectName() : QString();
    c.Entrada = EsControlDeEntrada(aControl);
    c.Numerico = EsControlNumerico(aControl);
    // The control's own point (or the corner of its client area), as `PosicionTecladoControl` gives it.
    c.EsquinaInferiorDerecha = PosicionTecladoControl(aControl);
    return c;
}

void TfrmAncestroInicialERP::ActOnScreenKeyboardExecute()
{
    QWidget* foco = QApplication::focusWidget();
    AccionTeclado(QxKeyboard(), ConfigTeclado, ControlTecladoDe(foco && foco->window() == this ? foco : nullptr));
}

QString TfrmAncestroInicialERP::ParametrosTecladoControl()
{
    QWidget* c = QApplication::focusWidget();
    if (!c || c->window() != this)
        c = this;
    int arriba = c->isWindow() ? c->geometry().top() : c->mapToGlobal(QPoint(0, 0)).y();
    // A window's top is moved up by what the frame adds to its height: client top 130, frame
    // height 630 and client height 600 give 100.
    if (c->isWindow())
        arriba -= frameGeometry().height() - height();
    const int derecha = c->isWindow() ? c->geometry().left() + c->width() : c->mapToGlobal(QPoint(c->width(), 0)).x();
    // Top, height, right edge and width, in that order: an edit of 120x24 at (300, 200) gives "200
    // 24 420 120".
    return QStringLiteral("%1 %2 %3 %4").arg(arriba).arg(c->height()).arg(derecha).arg(c->width());
}

QString TfrmAncestroInicialERP::ParametrosTecladoFormulario()
{
    QWidget* r = ControlReferenciaTeclado();
    if (!r)
        r = this;
    const QPoint origen = r->mapToGlobal(QPoint(0, 0));
    int titulo = 0;
    int ancho = r->width();
    if (r->isWindow()) {
        // A window's width takes its borders; its caption is what the frame holds above the borders.
        const QRect marco = r->frameGeometry();
        // The bottom border is taken to be as wide as the side ones. A frame of 816x639 around
        // 800x600 has borders of 8, so the caption is 639 - 600 - 16 = 23 and the width 816.
        const int borde = (marco.width() - r->width()) / 2;
        titulo = marco.height() - r->height() - 2 * borde;
        ancho = marco.width();
    }
    return ParametrosTecladoReferencia(origen, titulo, ancho);
}

void TfrmAncestroInicialERP::ActOnScreenKeyboardFullExecute()
{
    ProgramasTeclado().Iniciar(QString::fromLatin1(metaObject()->className()) + QStringLiteral("FULL"),
                               ParametrosTecladoControl() + SufijoTeclado(kt_Full));
}

// Called at each focus change within the form once SeguirFocoConTeclado is connected. An input
// control brings the keyboard up, another control of the form closes it, and a focus outside the
// form changes nothing.
void TfrmAncestroInicialERP::ShowKeyboardForInput()
{
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->window() != this || !TecladoActivo())
        return;
    if (!EsControlDeEntrada(foco)) {
        CerrarTeclado();
        return;
    }
    FLastInputFocusedControl = foco;
    // A maximised form still waiting for its first activation only notes the wish here;
    // FormActivate then shows the keyboard.
    if (isMaximized() && FPrimeraActivacion)
        FShowKeyboardOnActivate = true;
    else
        MostrarTecladoEnFoco();
}

namespace {

// An edit of the window whose "…" button opens a calendar or a list.
TCustomMaskEditJw* EditConBoton(QWidget* aControl, const QWidget* aVentana)
{
    auto* e = qobject_cast<TCustomMaskEditJw*>(aControl);
    return e && e->window() == aVentana && e->LinkStyle() == lsEllipsis && !e->isReadOnly() ? e : nullptr;
}

}  // namespace

void TfrmAncestroInicialERP::PrepararAccionCalendario()
{
    if (actCalendario)
        return;
    // The action is made only if some edit qualifies at the first showing; edits added or made
    // writable later do not bring it about.
    bool hay = false;
    for (TCustomMaskEditJw* e : findChildren<TCustomMaskEditJw*>())
        hay = hay || EditConBoton(e, this);
    if (!hay)
        return;
    actCalendario =
        NuevaAccion(this, "actCalendario", QStringLiteral("Abrir calendario"),
                    QStringLiteral("Abrir el calendario del campo de fecha"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    // focusChanged comes only with the next move of the focus, so the starting state is set by
    // hand.
    actCalendario->setEnabled(EditConBoton(QApplication::focusWidget(), this));
    addAction(actCalendario);
    RegistrarAccion(actCalendario);
    connect(actCalendario, &QAction::triggered, this, [this] {
        // The focus is read again at the trigger, and Executing() keeps a second press from
        // opening the calendar over itself.
        if (TCustomMaskEditJw* e = EditConBoton(QApplication::focusWidget(), this); e && !e->Executing())
            e->ButtonClick();
    });
    connect(qApp, &QApplication::focusChanged, actCalendario, [this](QWidget*, QWidget* aAhora) {
        // Focus going to another window, or nowhere, leaves the state untouched, and
        // NoEjecutarAcciones wins over the focus.
        if (aAhora && aAhora->window() == this)
            actCalendario->setEnabled(!NoEjecutarAcciones && EditConBoton(aAhora, this));
    });
}

void TfrmAncestroInicialERP::SeguirFocoConTeclado()
{
    // One connection per form, or each focus change would be handled twice.
    if (FSiguiendoFoco || !qApp)
        return;
    FSiguiendoFoco = true;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aAhora) {
        if (!aAhora || aAhora->window() != this)
            return;
        // A keyboard that cannot be shown never stops the focus from moving.
        try {
            ShowKeyboardForInput();
        } catch (const std::exception& e) {
            ManagedLog().Write(
                ltError, QStringLiteral("%1.ShowKeyboardForInput: %2").arg(objectName(), QString::fromUtf8(e.what())));
        }
    });
}

void TfrmAncestroInicialERP::MostrarTecladoEnFoco()
{
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->window() != this)
        return;
    ::MostrarTecladoEnFoco(QxKeyboard(), ConfigTeclado, ControlTecladoDe(foco));
}

void TfrmAncestroInicialERP::CerrarTeclado()
{
    if (QxKeyboard().ShowingKeyboard())
        QxKeyboard().CloseKeyboard();
}

void TfrmAncestroInicialERP::PedirPosicionTeclado()
{
    // The answer comes later, through AvisoTeclado. Other forms hear it as well, and
    // FEsperandoRespuesta marks this one as having asked.
    QxKeyboard().Teclado().PedirPosicion();
    FEsperandoRespuesta = true;
}

void TfrmAncestroInicialERP::AvisoTeclado(const TAvisoTeclado& aAviso)
{
    TomarPosicionPedida(aAviso, FEsperandoRespuesta, ConfigTeclado.Posicion);
}

void TfrmAncestroInicialERP::PosicionTecladoRecibida(const QPoint& aPunto)
{
    TAvisoTeclado aviso;
    aviso.Punto = aPunto;
    AvisoTeclado(aviso);
}

void TfrmAncestroInicialERP::changeEvent(QEvent* aEvento)
{
    QMainWindow::changeEvent(aEvento);
    if (aEvento->type() != QEvent::ActivationChange)
        return;
    // An exception must not leave an event handler, so a keyboard failure at activation is logged
    // and the window change goes on.
    try {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("%1.Activacion: %2").arg(objectName(), QString::fromUtf8(e.what())));
    }
}

void TfrmAncestroInicialERP::FormActivate()
{
    // The setting as the form read it (at its showing or at a focused input); activation never asks the service.
    if (FTecladoLeido && FTecladoActivo) {
        // Either the keyboard put off by ShowKeyboardForInput comes up now, or the one in use goes
        // back to the place this form remembers.
        if (FShowKeyboardOnActivate)
            MostrarTecladoEnFoco();
        else
            QxKeyboard().SetPosition(ConfigTeclado.Posicion);
    }
    // Cleared even without a keyboard: from now on a maximised form shows its keyboard directly at
    // the focus change.
    FPrimeraActivacion = false;
}

void TfrmAncestroInicialERP::FormDeactivate()
{
    // Asks where the user has left the keyboard, so that the next FormActivate can put it back
    // there. A form that has not read the setting asks nothing.
    if (FTecladoLeido && FTecladoActivo)
        PedirPosicionTeclado();
}
