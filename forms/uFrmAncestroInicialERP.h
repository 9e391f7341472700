// The root of every working window: created in two steps (the constructor, then `FormCreate` through `Crear`, so
// the descendants' overrides run and a failing creation reaches the creator), shown through `Mostrar` (a database
// error while the form shows gives one message, closes the company connection and the form; any other error goes
// to the caller), closed with Escape by the rule of `DecidirEscape`, and run modally on a local event loop.
#pragma once

#include "forms/uFormPrincipalReglas.h"
#include "forms/uOrdenLookupReglas.h"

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
class TDBLookupComboBoxJw;
class TConfigureKeys;
class TGanchosFormPrincipal;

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

    // "Ovln_" followed by the class name.
    QString IDConfigKey() const;

    // Shows the form and runs its showing steps under the error rule above. False when the form was closed.
    bool Mostrar();
    // Modal run on a local event loop; answers the modal result.
    int showModal();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int aResultado);

    // One line: a message box; more lines: the log window "Resultados "; none: nothing.
    void MostrarResultados(const QStringList& aLista);

    virtual bool PuedeCerrarConEscape() { return true; }
    virtual bool PermiteEscape() { return true; }
    virtual void CerrarConEscape() { close(); }

    bool PrimeraVezMostrado() const { return FConfigurado; }

    // The form's actions: each run is timed, and the first update pass after it writes the "Tiempos" line. They are
    // the actions whose shortcuts the shortcut table sets at the first showing.
    void RegistrarAccion(QAction* aAccion);
    QList<QList<QAction*>> ListasDeAcciones() const { return {FAcciones}; }
    // Ctrl+F1: the shortcut dialog (tag 1: it keeps its shortcut whatever the table holds).
    QAction* actConfigurarTeclas = nullptr;
    // Opens the shortcut dialog for this form's actions; putting back the whole table's defaults is offered only
    // when asked.
    virtual void AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema);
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
    // The settings folder of a class: <per-user root>/<module>/<company>/<class>/ (empty without an environment).
    static QString PathConfigFormClase(const QString& aClase);
    QString PathConfigForm() const { return PathConfigFormClase(QString::fromLatin1(metaObject()->className())); }

    // The on-screen keyboard the form opens with and where it stands (the work-area fit leaves room for it).
    TTipoTeclado TipoTeclado = NINGUNO;
    TPosicionTeclado PosicionTeclado = TS_RIGHT;
    bool MostrarTecladoAlIniciar = false;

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

protected:
    // Creation, after the constructor (descendants call the inherited step first).
    virtual void FormCreate();
    // The form's showing steps; the first showing also sets up the controls once.
    virtual void FormShow() {}
    virtual void ConfigurarUnaVez() {}
    virtual void AplicarEstiloAlMostrar();
    // Closes the company's database connection; failures are ignored.
    virtual void CerrarConexionBase();
    // The main form's steps: the work-area fit, the application's hooks, "CierreCorrecto;1;" and the window handle
    // in the audit log, the toolbar reset after a version change and the calling-process letter.
    void PasosFormularioPrincipal();
    virtual void AjustarAAreaDeTrabajo();

    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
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
    QList<TOrdenCombo> FOrdenes;
    TGanchosFormPrincipal* FGanchos = nullptr;
    QList<QAction*> FAcciones;
    bool FShortCutsInicializados = false;
    bool Escape(QWidget* aFoco);
    bool FConfigurado = false;
    bool FEstilado = false;
    int FModalResult = 0;
    QEventLoop* FBucleModal = nullptr;
    QAction* FAccionMedida = nullptr;
    qint64 FInicioAccion = 0;
    qint64 FUltimaActualizacion = -1;
};
