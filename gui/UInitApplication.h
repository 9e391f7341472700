#pragma once
// The program's start-up: initialises the application object, installs the application-wide handlers, logs the
// user on to the suite (the touch login for four menu ids, otherwise the session client), proves that the company
// database is reachable, has the descendant create the main form and runs the message loop.
//
// A descendant fills CrearFormPrincipal; the other slots are hooks. The steps that reach outside (the version
// check, the wait window) are virtual too, so that tests can follow the sequence without a database or a display.
//
// Also here: the application exception handler and the Enter-as-Tab keyboard rule, as a pure decision and a thin
// event handler. Main thread only.

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class QEvent;
class QObject;
class QWidget;
class TQxFrmTransient;

// The wait windows show unless arguments 1 and 2 are both "XXX" (any case) and there are exactly eight arguments.
// aParametros holds the arguments without the program.
bool MostrarVentanasEspera(const QStringList& aParametros);
// The same for the process's command line.
bool MostrarVentanasEspera();

// The menu ids that log on through the touch login: "1764", "2062", "1765", "2564".
bool EsMenuLogueoTactil(const QString& IdMenu);

// --- Enter as Tab ---------------------------------------------------------------------------------------------------

enum class TAccionEnter {
    Ignorar,      // Enter stays Enter
    EnviarTab,    // a Tab is sent and handled at once; the Enter goes on too
    PublicarTab,  // a Tab is queued and the Enter is consumed
};

// What the rule looks at: the focused control's class (the platform's name, see ClaseDePlataforma), its owner's
// class, the classes of its parents, whether its drop-down list is open, whether its text is empty, whether it lies
// in one of the platform's common dialogs (file, print, page set-up, colour, font) or in a dialog with a default
// button, where Enter confirms, and whether it is a menu, a menu bar or lies in a popup window (a menu, a combo's or
// a completer's list, a calendar), where Enter chooses what is highlighted.
struct TControlEnter {
    QString Clase;
    bool TieneDueno = false;
    QString ClaseDueno;
    QStringList ClasesPadres;
    bool ListaVisible = false;
    bool TextoVacio = false;
    bool DialogoComun = false;
    bool Emergente = false;
};

// A line edit that searches as the quick finder does carries this property set to true: the rule treats it as a
// quick finder's box (Enter with text is the finder's, an empty one moves on).
inline constexpr const char* kPropiedadBuscadorRapido = "BuscadorRapido";

TAccionEnter DecidirEnterPorTab(const TControlEnter& aControl);
// The facts of a widget: the owner is the nearest parent of one of our own classes (a class named "T..."), or the
// window.
TControlEnter DatosControlEnter(const QWidget* aControl);

class TInitApp {
public:
    TInitApp();
    virtual ~TInitApp();
    TInitApp(const TInitApp&) = delete;
    TInitApp& operator=(const TInitApp&) = delete;

    // --- Virtual operations, in slot order ---------------------------------------------------------------------
    // Run right after the application object is initialised.
    virtual void AntesDeIniciar() {}
    // Run in the loading step once the company database was proved reachable.
    virtual void DespuesDeValidarBase() {}
    // Clears the application's help, idle, exception and message handlers.
    virtual void LimpiarEventosAplicacion();
    // Creates the main form.
    virtual void CrearFormPrincipal() = 0;
    // Runs the message loop.
    virtual void EjecutarAplicacion();

    // The start-up. AMostrarForm: the main window runs its message loop (false for the single-process modes).
    void Inicializar(int Modulo, const QString& Titulo, const QString& IdMenu, bool AMostrarForm);
    // Logs on with the given user, company and menu id and, when the logon was not cancelled, checks the database
    // and runs slot 1. It neither initialises the application nor creates the main form.
    void Inicializar(int Modulo, const QString& Titulo, const QString& IdMenu, const QString& Param3,
                     const QString& Param4, const QString& Param5);
    // The touch login's success callback: logs on, loads and runs the application.
    bool OnSuccessful(const QString& aUser, const QString& aCompanie, QString& Error);
    // The loading step: wait window, version check, slot 1, slot 3, then (run-flag) slot 4.
    void CargarAplicacion(bool AMostrarForm);

    int Modulo() const { return FModulo; }
    const QString& IdMenu() const { return FIdMenu; }

    // The application's exception handler: the translated message under the application title; a lost connection
    // shows the fixed notice and ends the process.
    static void AppException(QObject* Sender, const std::exception& E);
    // Enter moves to the next control (while the environment's EnterPorTab is on). Answers whether the event was
    // handled.
    static bool OnMsgTabTranslate(QObject* Receiver, QEvent* Event);
    // The application's help hook.
    static bool HtmlHelpHook(int Command, qintptr Data, bool& CallHelp);

protected:
    // The version check of the loading step: unless the machine setting DebugDulan is "S", opens the company
    // database's "Version" table and moves to its last row.
    virtual void VerificarBase();
    virtual void MostrarAvisoEspera(const QString& Texto);
    virtual void CerrarAvisoEspera();
    // The program's folder, handed to the logon service.
    virtual QString CarpetaPrograma();

private:
    int FModulo = 0;
    QString FIdMenu;
    std::unique_ptr<TQxFrmTransient> FTransient;
};

// The text when the database connection is lost in a run nobody attends (no box is shown, no OK to press).
inline const QString MensajeConexionPerdidaDesatendido = QStringLiteral(
    "Se perdió la conexión con el servidor de base de datos de la empresa (o no se pudo abrir): la aplicación "
    "termina. Revise que el servidor de base de datos esté disponible y ejecute de nuevo.");

// The text shown when the database connection is lost.
inline const QString MensajeConexionPerdida = QStringLiteral(
    "La terminal no se puede conectar con el servidor. Solucione el problema de su red y vuelva a ingresar. "
    "Pulse OK para cerrar la aplicación");
