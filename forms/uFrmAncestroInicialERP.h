// The root of every working window: created in two steps (the constructor, then `FormCreate` through `Crear`, so
// the descendants' overrides run and a failing creation reaches the creator), shown through `Mostrar` (a database
// error while the form shows gives one message, closes the company connection and the form; any other error goes
// to the caller), closed with Escape by the rule of `DecidirEscape`, and run modally on a local event loop.
//
// Creation takes the form's help context from the environment when it has none, puts the installation's terms on
// the form (again at every showing), and places the window where the user left it (Form.ini, section: the user's
// name). Every form carries the actions F12 (next field), the on-screen keyboards, the context menu, help and the
// shortcut dialog; a counted busy cursor (`TCursorEspera` restores it on every way out) and the busy window.
// Every message box of a form carries the application's title (`TituloAplicacion`).
#pragma once

#include "forms/uFormPrincipalReglas.h"
#include "forms/uOrdenLookupReglas.h"
#include "forms/uQxKeyboard.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TAdministraVentanas;
class TDBLookupComboBoxJw;
class TConfigureKeys;
class TfrmConfigureKeysERP;
class TfrmKolvySplash;
class TGanchosFormPrincipal;
class TRadPureThemeStyler;
class TThreadedSplash;

// The application's title as the program set it at start-up (`TAplicacion::SetTitle`); the display name while none
// is set. The forms' message boxes show it.
QString TituloAplicacion();

// One bar's place, kept across the loading of a stored layout: its dock area (none for a bar the layout left
// nowhere), whether it floats, where, whether it is shown and whether it starts a row of its own.
struct TDetailDefaultsBars {
    QString Nombre;
    Qt::ToolBarArea DockingStyle = Qt::NoToolBarArea;
    bool Flotante = false;
    QRect Geometria;
    bool Visible = true;
    bool Salto = false;
};
using TListaEstadoBarras = QList<TDetailDefaultsBars>;

class TfrmAncestroInicialERP : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmAncestroInicialERP(QWidget* aOwner = nullptr);
    ~TfrmAncestroInicialERP() override;

    // Builds a form and runs its creation; a failing creation frees the form and reaches the caller.
    template <class T, class... A> static T* Crear(QWidget* aOwner, A&&... aArgs)
    {
        std::unique_ptr<T> f(new T(aOwner, std::forward<A>(aArgs)...));
        static_cast<TfrmAncestroInicialERP*>(f.get())->FormCreate();
        return f.release();
    }

    // The form's keys in the shortcut table: "<module>_<class>" until another key is set.
    QString IDConfigKey() const;
    void SetIDConfigKey(const QString& aClave) { FIDConfigKey = aClave; }
    QString IDForm() const;
    void SetIDForm(const QString& aClave) { FIDForm = aClave; }

    // Shows the form and runs its showing steps under the error rule above. False when the form was closed.
    bool Mostrar();
    // Modal run on a local event loop; answers the modal result. The owner's on-screen keyboards are closed while
    // it runs and started again after it.
    int showModal();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int aResultado);

    // One line: a message box; more lines: the log window "Resultados "; none: nothing. Windows that show their
    // results otherwise (the book windows) override it.
    virtual void MostrarResultados(const QStringList& aLista);

    // Whether the window keeps its minimise button while it runs modally (set before it shows: a flag changed on a
    // shown window hides it).
    virtual bool MinimizableEnModal() const { return false; }

    virtual bool PuedeCerrarConEscape() { return true; }
    virtual bool PermiteEscape() { return true; }
    virtual void CerrarConEscape() { close(); }

    bool PrimeraVezMostrado() const { return FConfigurado; }

    // The form's actions: each run is timed, and the first update pass after it writes the "Tiempos" line. They are
    // the actions whose shortcuts the shortcut table sets at the first showing.
    void RegistrarAccion(QAction* aAccion);
    QList<QList<QAction*>> ListasDeAcciones() const { return {FAcciones}; }
    // The registered action, enabled and shown, whose key this is (nullptr for none): it runs whatever control has
    // the focus, before the control's own use of the key.
    QAction* AccionDeTecla(QKeyCombination aTecla) const;
    // F12: the focus goes to the next control in tab order.
    QAction* actSiguienteCampo = nullptr;
    // Ctrl+F1: the shortcut dialog.
    QAction* actConfigurarTeclas = nullptr;
    // The on-screen keyboards: alphanumeric (shows or closes it), numeric (no action of its own), the full one.
    QAction* ActOnScreenKeyboard = nullptr;
    QAction* ActOnScreenNumPad = nullptr;
    QAction* ActOnScreenKeyboardFull = nullptr;
    // The context menu of the focused control.
    QAction* ActPopUp = nullptr;
    // "A&yuda" (F1): the help page of the form's help context.
    QAction* actAyuda = nullptr;
    // "Abrir calendario" (Ctrl+Enter): the calendar of the focused date edit, as its "…" button opens it. Only in a
    // window with an edit that has that button (made at the first showing, so the shortcut dialog lists it and the
    // shortcut table sets its key); enabled while such an edit has the focus, so elsewhere the key is the control's.
    QAction* actCalendario = nullptr;
    // While set, every action of the form is disabled at each update pass.
    bool NoEjecutarAcciones = false;

    // Opens the shortcut dialog for this form's actions; putting back the whole table's defaults is offered only
    // when asked. `PrepararConfiguracionTeclas` gets the dialog before it shows (nothing here).
    virtual void AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema);
    virtual void PrepararConfiguracionTeclas(TfrmConfigureKeysERP* aDialogo) { (void)aDialogo; }
    // The shortcut help line: the actions whose rows in the shortcut table carry an ORDEN, in that order ("Aceptar
    // (Ctrl+A) - Salir (Alt+F4)"); `TextoAccionesBase` when none does.
    QString TextoShortcuts(TConfigureKeys* aKeys = nullptr);  // nullptr: the environment's module
    virtual QString TextoAccionesBase() { return QString(); }
    // One action's part: caption without "&", " (", its shortcut's display text, ") - "; empty without shortcut.
    static QString TextoShortcutAccion(const QAction& aAccion);
    // The main window or another instance of its class.
    bool EsFormularioSecundario() const;

    // The application's main form: no main form yet and no owner, or the main form itself. Such a
    // form takes over the application's hooks when it is created (`PasosFormularioPrincipal`).
    bool EsFormularioPrincipal() const;
    // The hooks of the main form (nullptr on any other form).
    TGanchosFormPrincipal* Ganchos() const { return FGanchos; }

    // Settings files. Without an environment every path is empty (nothing is kept).
    // The settings folder of a class: <per-user root>/<module>/<company>/<class>/.
    static QString PathConfigFormClase(const QString& aClase);
    // The form's folder: its class name followed by `SufijoConfigForm`.
    QString PathConfigForm() const;
    // "Toolbar.ini", "Toolbar_Def.ini", "ConfigPaneles.ini" and "ConfigPaneles_Def.ini" in the form's folder (the
    // two panel paths make the folder when asked for).
    QString PathConfigToolbarForm() const;
    QString PathConfigToolbar_DefForm() const;
    QString PathConfigPanels() const;
    QString PathConfigPanelsDef() const;
    // "<module>/" and "<module>_USER.INI", relative to the per-user root.
    static QString PathConfigUserModule();
    static QString IniConfigUserModule();

    // The help context of the form (the environment's for the form when creation found 0).
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int aContexto) { FHelpContext = aContexto; }

    // The suite's splash form, made on first use and freed with the form.
    TfrmKolvySplash* frmKolvySplash();

    // The counted busy cursor: the first start shows the hourglass, the end that brings the depth back to 0 the
    // default cursor. `TCursorEspera` pairs them on every way out of a block.
    void IniciarCursorEspera();
    void FinalizarCursorEspera();
    int ProfundidadEspera() const { return FEnEspera; }

    // The busy window over the form with its text, while a long run blocks the window (Flag and Animacion are
    // kept for the callers and not used); hidden and freed by `OcultarAvisoEspera`. A busy window that cannot be
    // shown is dropped and the run goes on.
    void MostrarAvisoEspera(bool aFlag, const QString& aTexto, const QString& aAnimacion = QString());
    void OcultarAvisoEspera();
    virtual void ManejarAvisoEspera(QObject* aOwner, bool aCerrar, bool aFlag, const QString& aTexto,
                                    const QString& aAnimacion);
    TThreadedSplash* AvisoEspera() const { return FfrmAvi.get(); }

    // The on-screen keyboard the form opens with and where it stands (the work-area fit leaves room for it).
    TTipoTeclado TipoTeclado = NINGUNO;
    TPosicionTeclado PosicionTeclado = TS_RIGHT;
    bool MostrarTecladoAlIniciar = false;
    // The keyboard's fixed position, the positions the user gave it per control, and the controls that take the
    // numeric keyboard (named by descendants).
    TConfigTeclado ConfigTeclado;
    QStringList FNumericControls;
    // The user's keyboard setting (the system-information service's "MostrarTeclado"); replaceable in tests.
    std::function<bool()> TecladoConfigurado;
    // The setting, asked once per form; an unreachable service counts as off (logged).
    bool TecladoActivo();

    // The keyboard's side of the form.
    // The alphanumeric keyboard action: closes a showing keyboard, else shows it for the focused control, at the
    // fixed position (fixed keyboard or not an input control) or at the control's place.
    virtual void ActOnScreenKeyboardExecute();
    // The full keyboard: the keyboard program under the alias "<class>FULL" with the focused control's parameters
    // and " F".
    void ActOnScreenKeyboardFullExecute();
    // Bound by descendants to their input controls' focus: with the setting on, an input control shows the
    // keyboard (at the next activation for a maximised form not yet activated), any other control closes it.
    void ShowKeyboardForInput();
    // Binds `ShowKeyboardForInput` to the focus of every control of this window (once; a descendant calls it for
    // its own controls): each time the focus lands on a control of the window, the keyboard follows it.
    void SeguirFocoConTeclado();
    // Whether a control takes the keyboard (all of them here).
    virtual bool MostrarTecladoParaControl(QWidget* aControl);
    // The library's numeric edit and lookup combo and the plain text editors (standing for the pack's text, mask
    // and rich editors); a combo's inner editor answers for its combo.
    bool EsControlDeEntrada(QWidget* aControl);
    // A numeric edit or a control named in FNumericControls; an inner editor answers for its combo.
    bool EsControlNumerico(QWidget* aControl);
    // The bottom-right corner of the control's client area on the screen, unless the user gave the control (or its
    // parent, for a control without name) a position of its own.
    QPoint PosicionTecladoControl(QWidget* aControl);
    // "top height right width" of the focused control on the screen (a form's top without its caption).
    virtual QString ParametrosTecladoControl();
    // "top 0 right 0 N" of `ControlReferenciaTeclado`: the top of its client area (a form's less its caption) and
    // its right edge (the client area's left plus its width), for a numeric keyboard beside it.
    virtual QString ParametrosTecladoFormulario();
    // The control the form's keyboard stands beside: the form itself here.
    virtual QWidget* ControlReferenciaTeclado() { return this; }
    // Whether the form's keyboard is the keyboard program outside the window (true here).
    virtual bool UsaTecladoExterno() { return true; }
    // Shows or moves the keyboard for the focused control.
    void MostrarTecladoEnFoco();
    // Closes the keyboard when it shows.
    void CerrarTeclado();
    // Asks the keyboard where it stands; the answer comes back through the driver (`AvisoTeclado`).
    void PedirPosicionTeclado();
    // What the keyboard sent, as the driver hands it to every form: a position is taken as the fixed position
    // while a request is outstanding. The main window's hooks take the rest while it is the active window.
    void AvisoTeclado(const TAvisoTeclado& aAviso);
    void PosicionTecladoRecibida(const QPoint& aPunto);
    bool EsperandoRespuestaTeclado() const { return FEsperandoRespuesta; }
    QWidget* UltimoControlDeEntrada() const { return FLastInputFocusedControl; }

    // The form's General.ini ([MAIN]: the lookup orders and the on-screen keyboard's positions); empty: not kept.
    QString ArchivoGeneral;
    // The rows of the order table (the environment's, unless replaced).
    std::function<QList<TFilaOrden>()> FilasOrden;
    // The ordering popup of a lookup combo listing several fields (nullptr for none).
    QMenu* PopupOrden(TDBLookupComboBoxJw* aCombo) const;
    // Lookup ordering: a combo listing several fields of a table or memory table gets a popup of the orders and the
    // saved choice; a combo inside a frame (a container with the property "EsFrame") is keyed "<frame>.<combo>".
    void ConfigurarLookupComboBox(TDBLookupComboBoxJw* aCombo);
    // Writes every combo's checked order into General.ini, but those of frames (run at destruction).
    void GrabandoConfigUsuarioAlSalir();
    // The update pass, run when the application is about to wait for events (at most every 100 ms) while the form
    // is visible; descendants set their actions' state and call the inherited step.
    virtual void ActualizarAcciones();

    // The control's context menu (the popup its right click opens): one it has gets a separator at its end, a
    // control without one gets a new one. Answers the menu.
    virtual QMenu* AddPopupToControl(QWidget* aControl);
    // The control's context menu, nullptr when it has none.
    static QMenu* PopupDeControl(QWidget* aControl);
    // The control's height becomes aAlto + 3.
    virtual void AjustarAltoControl(QWidget* aControl, int aAlto);
    // A double click on a lookup combo clears its choice.
    virtual void DBLookupComboBoxDblClick(TDBLookupComboBoxJw* aCombo);
    // Focuses the control when it can take the focus.
    virtual void EnfocarControl(QWidget* aControl);
    // The section of the window positions: the session's user name.
    virtual QString SeccionVentanas();
    // What follows the class name in the form's settings folder (nothing here).
    virtual QString SufijoConfigForm() const { return QString(); }
    // F1 and the help action: the application's help at the form's help context.
    virtual void MostrarAyuda();
    virtual void actAyudaExecute() { MostrarAyuda(); }

    // The flat theme: `AplicarEstilo` styles the form's content; the others hand one part to the form's styler.
    virtual void AplicarEstilo();
    void AplicarEstiloGroupBox(QWidget* aControl);
    void AplicarEstiloTabControl(QWidget* aControl);
    // The form's bars: the menu bar as main menu and every toolbar.
    void AplicarEstiloAdministradorBarras();
    void AplicarEstiloMenuPrincipal(QMenuBar* aMenu);
    void AplicarEstiloBarraEstado(QStatusBar* aBarra);
    void AplicarEstiloBarraHerramientas(QToolBar* aBarra);

    // The place of every toolbar, kept across the loading of a stored layout: `RestaurarEstadoBarras` puts it back
    // on the bars the layout left nowhere; `LiberarEstadoBarras` forgets it.
    void GuardarEstadoBarras(TListaEstadoBarras& aLista);
    void RestaurarEstadoBarras(const TListaEstadoBarras& aLista);
    static void LiberarEstadoBarras(TListaEstadoBarras& aLista) { aLista.clear(); }

protected:
    // Creation, after the constructor (descendants call the inherited step first).
    virtual void FormCreate();
    // The form's showing steps; the first showing also sets up the controls once.
    virtual void FormShow() {}
    virtual void ConfigurarUnaVez() {}
    // Runs `AplicarEstilo` at the first showing.
    virtual void AplicarEstiloAlMostrar();
    // The error that closes the form while it shows with the standard message (the database layer's here).
    virtual bool CierraPorErrorAlMostrar(const std::exception& E);
    // Set when the form must close as soon as it shows.
    virtual bool CerrarAlMostrar() { return false; }
    // Closes the company's database connection; failures are ignored.
    virtual void CerrarConexionBase();
    // The main form's steps: the work-area fit, the application's hooks, "CierreCorrecto;1;" and the window handle
    // in the audit log, the toolbar reset after a version change and the calling-process letter.
    void PasosFormularioPrincipal();
    virtual void AjustarAAreaDeTrabajo();
    // Activation: the keyboard shown when asked for, put where it stood; losing it asks the keyboard's position.
    virtual void FormActivate();
    virtual void FormDeactivate();
    void changeEvent(QEvent* aEvento) override;

    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    void PrepararAccionCalendario();
    struct TOrdenCombo {
        QPointer<TDBLookupComboBoxJw> Combo;
        QMenu* Menu = nullptr;
        QString Clave;
        bool DeFrame = false;
        QStringList Campos;
        QString Tabla;  // empty for a memory table
    };
    void SetearShortcuts();
    void SetControlsProperties();
    void OrdenElegido(TOrdenCombo& aOrden, QAction* aItem);
    void ActPopUpExecute();
    TControlTeclado ControlTecladoDe(QWidget* aControl);
    void Localizar();
    QList<TOrdenCombo> FOrdenes;
    TGanchosFormPrincipal* FGanchos = nullptr;
    QList<QAction*> FAcciones;
    bool FShortCutsInicializados = false;
    bool Escape(QWidget* aFoco);
    bool FConfigurado = false;
    bool FEstilado = false;
    // Set when the window was closed (the showing steps may close it); the position creation left it at.
    bool FCerradaAlMostrar = false;
    QPoint FPosicionCreada;
    int FModalResult = 0;
    QEventLoop* FBucleModal = nullptr;
    QAction* FAccionMedida = nullptr;
    qint64 FInicioAccion = 0;
    qint64 FUltimaActualizacion = -1;
    QString FIDConfigKey;
    QString FIDForm;
    int FHelpContext = 0;
    int FEnEspera = 0;
    std::unique_ptr<TThreadedSplash> FfrmAvi;
    std::unique_ptr<TfrmKolvySplash> FfrmKolvySplash;
    std::unique_ptr<TAdministraVentanas> FAdministraVentanas;
    std::unique_ptr<TRadPureThemeStyler> FRadPureThemeStyler;
    bool FTecladoLeido = false;
    bool FTecladoActivo = false;
    bool FEsperandoRespuesta = false;
    bool FShowKeyboardOnActivate = false;
    bool FPrimeraActivacion = true;
    QPointer<QWidget> FLastInputFocusedControl;
    int FOyenteTeclado = 0;
    bool FSiguiendoFoco = false;
};

// The busy cursor of a form for one block: started at construction, ended at destruction (also when the block
// ends by an exception).
class TCursorEspera {
public:
    explicit TCursorEspera(TfrmAncestroInicialERP& aForm) : FForm(aForm) { FForm.IniciarCursorEspera(); }
    ~TCursorEspera() { FForm.FinalizarCursorEspera(); }
    TCursorEspera(const TCursorEspera&) = delete;
    TCursorEspera& operator=(const TCursorEspera&) = delete;

private:
    TfrmAncestroInicialERP& FForm;
};
