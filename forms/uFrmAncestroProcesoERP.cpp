// The process form.

#include "forms/uFrmAncestroProcesoERP.h"

#include "controls/uAccionesSinValores.h"
#include "controls/uEdicionPendiente.h"
#include "environment/uInicializacion.h"
#include "forms/UFrmLog.h"
#include "forms/uFrmAncestroReglas.h"
#include "forms/uCommercialName.h"
#include "foundation/uLogueoJW.h"
#include "forms/URadPureThemeStyler.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"
#include "controls/uLockWindowUpdate.h"
#include "forms/ImageList.h"
#include "forms/uRadRepositoryImages.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The action belongs to `aDueno` and is freed with it. Nothing is connected or shown here: the
// picture is kept as a number in the property "ImageIndex" until `AsignarImagenesBarra` turns it
// into an icon, and the one hint serves as both status tip and tooltip.
QAction* Accion(QObject* aDueno, const char* aNombre, const QString& aTexto, const QString& aHint,
                const QKeySequence& aAtajo, int aImagen, bool aVisible = true)
{
    auto* a = new QAction(aTexto, aDueno);
    a->setObjectName(QString::fromLatin1(aNombre));
    a->setStatusTip(aHint);
    a->setToolTip(aHint);
    a->setShortcut(aAtajo);
    a->setProperty("ImageIndex", aImagen);
    a->setVisible(aVisible);
    return a;
}

// Keeps a toolbar's separators where they separate something: at every change of the bar's actions (one added,
// removed, shown or hidden) each separator shows or hides by the rule of SeparadoresVisibles, so hiding a group
// of actions never leaves a bar starting or ending with a separator, or two in a row.
class TSeparadoresBarra : public QObject {
public:
    // The watcher is a child of the bar it filters, so it lives exactly as long as the bar and
    // needs no other owner. The filter is installed before the first adjustment; the events that
    // adjustment raises are stopped by `FAjustando`.
    explicit TSeparadoresBarra(QToolBar* aBarra) : QObject(aBarra)
    {
        setObjectName(QStringLiteral("SeparadoresBarra"));
        aBarra->installEventFilter(this);
        Ajustar(*aBarra, nullptr);
    }

    // Watches a toolbar (once) and puts its separators right now.
    static void Vigilar(QToolBar* aBarra)
    {
        // An existing watcher is reused, so calling this at creation and again at each showing
        // never puts two filters on a bar. The search uses `dynamic_cast` because the class has no
        // Q_OBJECT and `qobject_cast` needs it.
        for (QObject* hijo : aBarra->children())
            if (auto* vigia = dynamic_cast<TSeparadoresBarra*>(hijo)) {
                vigia->Ajustar(*aBarra, nullptr);
                return;
            }
        new TSeparadoresBarra(aBarra);
    }

    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        const QEvent::Type tipo = aEvento->type();
        // For a removal the leaving action is handed on, so it is left out of the count whether or
        // not the bar still lists it. The event then goes on to the bar as usual; the filter
        // swallows nothing.
        if (tipo == QEvent::ActionAdded || tipo == QEvent::ActionRemoved || tipo == QEvent::ActionChanged)
            if (auto* barra = qobject_cast<QToolBar*>(aObjeto))
                Ajustar(*barra,
                        tipo == QEvent::ActionRemoved ? static_cast<QActionEvent*>(aEvento)->action() : nullptr);
        return QObject::eventFilter(aObjeto, aEvento);
    }

private:
    void Ajustar(QToolBar& aBarra, const QAction* aQuitada)
    {
        // `setVisible` on a separator raises ActionChanged on the same bar and would come straight
        // back here; the flag ends that inner call at once.
        if (FAjustando)
            return;  // the separators' own changes
        FAjustando = true;
        QList<QAction*> acciones = aBarra.actions();
        // With no action leaving, `aQuitada` is null and nothing is taken from the list. The cast
        // only drops const for the comparison; the action itself is not changed.
        acciones.removeAll(const_cast<QAction*>(aQuitada));
        QList<bool> separador, visible;
        // Both lists run parallel to `acciones`, and the answer is read by the same index, so the
        // three must stay the same length. `isVisible` is the action's own flag, not whether the
        // bar is on the screen, so the rule also works before the window shows.
        for (const QAction* a : acciones) {
            separador << a->isSeparator();
            visible << a->isVisible();
        }
        const QList<bool> mostrar = SeparadoresVisibles(separador, visible);
        // A separator is touched only when its state differs from the wanted one. With Aceptar
        // shown, a separator, Nuevo hidden, another separator and Buscar shown, two separators
        // would meet, so one of them is hidden; showing Nuevo again brings it back.
        for (qsizetype i = 0; i < acciones.size(); ++i)
            if (separador[i] && acciones[i]->isVisible() != mostrar[i])
                acciones[i]->setVisible(mostrar[i]);
        FAjustando = false;
    }

    bool FAjustando = false;
};

// Every toolbar of the form keeps its separators right.
void VigilarSeparadores(QMainWindow& aForm)
{
    for (QToolBar* barra : aForm.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        TSeparadoresBarra::Vigilar(barra);
}

// A menu shows a visible item (separators aside).
bool TieneItemVisible(const QMenu* aMenu)
{
    // `ActualizarAcciones` uses this to hide a whole menu whose items were all hidden; an empty
    // menu also answers false.
    for (const QAction* a : aMenu->actions())
        if (!a->isSeparator() && a->isVisible())
            return true;
    return false;
}

}  // namespace

// Builds the actions first, then the menus and the toolbar that share them, then the connections.
// `ActPopUp`, the keyboard actions, `actConfigurarTeclas` and `actAyuda` come from the inherited
// class and must exist by now. One action serves menu, bar and shortcut, so hiding or disabling it
// acts on all of them.
TfrmAncestroProcesoERP::TfrmAncestroProcesoERP(QWidget* aOwner) : TfrmAncestroInicialERP(aOwner)
{
    actAceptar = Accion(this, "ActAceptar", QStringLiteral("Aceptar"), QStringLiteral("Aceptar"),
                        QKeySequence(Qt::CTRL | Qt::Key_A), 8);
    actCancelar = Accion(this, "actCancelar", QStringLiteral("Cancelar"), QStringLiteral("Cancelar"),
                         QKeySequence(Qt::CTRL | Qt::Key_L), 9);
    actEliminar = Accion(this, "actEliminar", QStringLiteral("Eliminar"), QStringLiteral("Eliminar"),
                         QKeySequence(Qt::CTRL | Qt::Key_E), 106);
    actBuscar = Accion(this, "actBuscar", QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                       QKeySequence(Qt::CTRL | Qt::Key_B), 12);
    actNuevo = Accion(this, "actNuevo", QStringLiteral("Nuevo"), QStringLiteral("Nuevo"),
                      QKeySequence(Qt::CTRL | Qt::Key_N), 10);
    actFirst = Accion(this, "actFirst", QStringLiteral("Primer registro"), QStringLiteral("Primer registro"),
                      QKeySequence(Qt::CTRL | Qt::Key_F9), 14);
    actPrior = Accion(this, "actPrior", QStringLiteral("Registro anterior"), QStringLiteral("Registro anterior"),
                      QKeySequence(Qt::CTRL | Qt::Key_F10), 15);
    actNext = Accion(this, "actNext", QStringLiteral("Siguiente registro"), QStringLiteral("Siguiente registro"),
                     QKeySequence(Qt::CTRL | Qt::Key_F11), 16);
    actLast = Accion(this, "actLast", QStringLiteral("Último registro"), QStringLiteral("Último registro"),
                     QKeySequence(Qt::CTRL | Qt::Key_F12), 17);
    actSalir = Accion(this, "actSalir", QStringLiteral("Salir"), QStringLiteral("Salir"),
                      QKeySequence(Qt::ALT | Qt::Key_F4), 24);
    // Imprimir and Editar start hidden, and nothing in this class shows them; a window that offers
    // them makes them visible itself.
    actImprimir = Accion(this, "actImprimir", QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
                         QKeySequence(Qt::CTRL | Qt::Key_I), 18, false);
    actActualizar = Accion(this, "actActualizar", QStringLiteral("Actualizar"), QStringLiteral("Actualizar datos"),
                           QKeySequence(Qt::Key_F5), 11);
    actEditar = Accion(this, "actEditar", QStringLiteral("Editar"), QStringLiteral("Editar"), {}, 74, false);
    // Leaving the window uses no value of its edits: a text an edit refuses never keeps the user in.
    NoUsaValores(actSalir);
    NoUsaValores(actCancelar);

    // Archivo: Aceptar, Cancelar, Actualizar | Imprimir, Salir.
    FArchivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    FArchivo->setObjectName(QStringLiteral("Archivo1"));
    FArchivo->addActions({actAceptar, actCancelar, actActualizar});
    FArchivo->addSeparator();
    FArchivo->addActions({actImprimir, actSalir});
    // Ver: Buscar and the navigation | Nuevo, Eliminar | the context menu and the keyboards.
    FVer = menuBar()->addMenu(QStringLiteral("&Ver"));
    FVer->setObjectName(QStringLiteral("Ver1"));
    FVer->addActions({actBuscar, actFirst, actPrior, actNext, actLast});
    FVer->addSeparator();
    FVer->addActions({actNuevo, actEliminar});
    FVer->addSeparator();
    FVer->addActions({ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard});
    // The menu's own action is kept because hiding it takes the whole entry off the menu bar.
    actVerItemMenu = FVer->menuAction();
    actVerItemMenu->setObjectName(QStringLiteral("actVerItemMenu"));
    FConfig = menuBar()->addMenu(QStringLiteral("&Configuración"));
    FConfig->setObjectName(QStringLiteral("dxBarConfig"));
    FConfig->addAction(actConfigurarTeclas);
    actConfigItemMenu = FConfig->menuAction();
    actConfigItemMenu->setObjectName(QStringLiteral("actConfigItemMenu"));
    FAyuda = menuBar()->addMenu(QStringLiteral("Ayuda"));
    FAyuda->setObjectName(QStringLiteral("Ayuda1"));
    FAyuda->addAction(actAyuda);

    // Utiles: Aceptar, Cancelar, Actualizar | Nuevo, Eliminar, Editar | Buscar and the navigation | Imprimir | the
    // context menu and the keyboards | the shortcut dialog, help, Salir.
    FUtiles = addToolBar(QStringLiteral("Utiles"));
    // The object name is needed twice: Qt's `saveState` and `restoreState` recognise a bar by it,
    // and `AgregarBotonesUtiles` and `RestaurarBarras` look the bar up by it.
    FUtiles->setObjectName(QStringLiteral("Utiles"));
    FUtiles->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FUtiles->addActions({actAceptar, actCancelar, actActualizar});
    FUtiles->addSeparator();
    FUtiles->addActions({actNuevo, actEliminar, actEditar});
    FUtiles->addSeparator();
    FUtiles->addActions({actBuscar, actFirst, actPrior, actNext, actLast});
    FUtiles->addSeparator();
    FUtiles->addAction(actImprimir);
    FUtiles->addSeparator();
    FUtiles->addActions({ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard});
    FUtiles->addSeparator();
    FUtiles->addActions({actConfigurarTeclas, actAyuda, actSalir});
    TSeparadoresBarra::Vigilar(FUtiles);
    // The loop variable is a reference to the pointer, so the labels are stored in `FPaneles`
    // itself; `MostrarDatosBarraEstado` relies on finding four of them there.
    for (auto*& panel : FPaneles) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel);
    }

    // `addAction` ties the shortcut to the window and puts the action in `actions()`, the list the
    // icons are assigned from. `RegistrarAccion` puts it among those that are timed and take their
    // keys from the shortcut table.
    for (QAction* a : {actAceptar, actCancelar, actNuevo, actEditar, actEliminar, actBuscar, actFirst, actPrior,
                       actNext, actLast, actImprimir, actActualizar, actSalir}) {
        addAction(a);
        RegistrarAccion(a);
    }
    // The triggered slots all run inside `EjecutarAccion`, so that a standard exception ends as a
    // message and does not travel into Qt's event loop. Most steps also pass the focus check of
    // `Ejecutar`; Aceptar and Eliminar make it inside their own methods, while Cancelar and Salir
    // leave it out.
    connect(actAceptar, &QAction::triggered, this, [this] { EjecutarAccion([this] { Aceptar(); }); });
    connect(actCancelar, &QAction::triggered, this, [this] { EjecutarAccion([this] { Cancelar(); }); });
    connect(actNuevo, &QAction::triggered, this, [this] {
        EjecutarAccion([this] {
            Ejecutar(false, [this] {
                // The mode flag is set after the record was added: when `NuevoRegistro` throws,
                // `SetModoEdit(true)` is not reached and the default control is not focused.
                CambioModoEdicion(true);
                NuevoRegistro();
                SetModoEdit(true);
                FocoControlPorDefecto();
            });
        });
    });
    connect(actEditar, &QAction::triggered, this,
            [this] { EjecutarAccion([this] { Ejecutar(false, [this] { actEditarExecute(actEditar); }); }); });
    connect(actEliminar, &QAction::triggered, this, [this] { EjecutarAccion([this] { Eliminar(); }); });
    connect(actBuscar, &QAction::triggered, this,
            [this] { EjecutarAccion([this] { Ejecutar(false, [this] { Buscar(); }); }); });
    connect(actImprimir, &QAction::triggered, this,
            [this] { EjecutarAccion([this] { Ejecutar(false, [this] { Imprimir(); }); }); });
    connect(actActualizar, &QAction::triggered, this, [this] {
        EjecutarAccion([this] {
            Ejecutar(true, [this] {
                // Refreshing can move the focus or destroy the control that had it. The QPointer
                // becomes null in the second case, and the focus is given back only when it really
                // moved.
                QPointer<QWidget> activo = QApplication::focusWidget();
                RefrescarDatos();
                if (activo && QApplication::focusWidget() != activo)
                    EnfocarControl(activo);
            });
        });
    });
    connect(actFirst, &QAction::triggered, this, [this] {
        EjecutarAccion([this] {
            Navegar([this] {
                IrAlPrimero();
                // Until the next update pass re-evaluates them.
                actFirst->setEnabled(false);
                actPrior->setEnabled(false);
            });
        });
    });
    connect(actLast, &QAction::triggered, this, [this] {
        EjecutarAccion([this] {
            Navegar([this] {
                IrAlUltimo();
                // The mirror of the first-record case: after a move to the end, going forward has
                // no target until `ActualizarAcciones` looks at the dataset again.
                actLast->setEnabled(false);
                actNext->setEnabled(false);
            });
        });
    });
    connect(actPrior, &QAction::triggered, this,
            [this] { EjecutarAccion([this] { Navegar([this] { IrAlAnterior(); }); }); });
    connect(actNext, &QAction::triggered, this,
            [this] { EjecutarAccion([this] { Navegar([this] { IrAlSiguiente(); }); }); });
    connect(actSalir, &QAction::triggered, this, [this] { EjecutarAccion([this] { Salir(); }); });
}

// The inherited creation runs first, since the settings path and the inherited actions are used
// below. The stored layout is applied to the bars that exist at this point; a bar added after this
// step gets its separator watcher in `FormShow`, but its actions get no icon from here.
void TfrmAncestroProcesoERP::FormCreate()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroProcesoERP.FormCreate inicio"));
    TfrmAncestroInicialERP::FormCreate();
    SetModoEdit(false);
    // From here the first control passed to `EnfocarControl` becomes the default one. A default
    // set before this step is lost, so a descendant sets its own after the inherited call.
    DefaultControl = nullptr;
    if (ArchivoBarras.isEmpty())
        ArchivoBarras = PathConfigToolbarForm();
    // The layout is read once, here: a showing keeps what the user changed since (it is saved on closing).
    CargarConfiguracionBarras();
    // The bars the descendants added are watched as well.
    VigilarSeparadores(*this);
    // The lists must be loaded before the icons are assigned: with a null list
    // `AsignarImagenesBarra` returns without touching the bar.
    CargarImagenes();
    AsignarImagenesBarra();
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroProcesoERP.FormCreate fin"));
}

void TfrmAncestroProcesoERP::CargarImagenes()
{
    FImageList1 = TRadRepositoryImages::ImageList1(this);
    FImgLstTbLargeIcon = TRadRepositoryImages::ImgLstTbLargeIcon(this);
    FImageStatusBar = TRadRepositoryImages::imgStatusBar(this);
}

// Picks the large or the small list, sizes the bar's icons to it and walks the window's actions.
// It can be run again after the choice of size or the set of actions changes.
void TfrmAncestroProcesoERP::AsignarImagenesBarra()
{
    ImageList* lista = UsarIconosGrandes() ? FImgLstTbLargeIcon : FImageList1;
    if (!lista)
        return;
    FUtiles->setIconSize(lista->Size());
    for (QAction* a : actions()) {
        bool ok = false;
        // An action without the property fails the conversion and keeps the icon it has, as does
        // one whose number lies outside the list. Eliminar carries 106, so it gets a picture only
        // from a list of at least 107.
        const int indice = a->property("ImageIndex").toInt(&ok);
        if (ok && indice >= 0 && indice < lista->Count())
            a->setIcon(lista->Icon(indice));
    }
}

// Takes a fresh snapshot of the master dataset for the enabling rules and for `Salir`. Without a
// dataset the default state is returned. A closed one gives Existe true, Abierto, Bof, Eof and
// Editando false, and Vacio true; position and state are read only from an open dataset.
TEstadoMaestro TfrmAncestroProcesoERP::Maestro() const
{
    TEstadoMaestro m;
    if (!DstMaestro)
        return m;
    m.Existe = true;
    m.Abierto = DstMaestro->Active();
    m.Bof = m.Abierto && DstMaestro->Bof();
    m.Eof = m.Abierto && DstMaestro->Eof();
    m.Vacio = !m.Abierto || DstMaestro->IsEmpty();
    m.Editando = m.Abierto && (DstMaestro->State() == dsEdit || DstMaestro->State() == dsInsert);
    return m;
}

// These queries work out the rule anew from the current mode and dataset, so there is no stored
// result to keep in step. `ActualizarAcciones` asks them one by one.
bool TfrmAncestroProcesoERP::NuevoHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Nuevo; }
bool TfrmAncestroProcesoERP::BuscarHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Buscar; }
bool TfrmAncestroProcesoERP::AnteriorHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Anterior; }
bool TfrmAncestroProcesoERP::UltimoHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Ultimo; }
bool TfrmAncestroProcesoERP::SiguienteHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Siguiente; }
bool TfrmAncestroProcesoERP::PrimeroHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Primero; }
bool TfrmAncestroProcesoERP::EliminarHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Eliminar; }
bool TfrmAncestroProcesoERP::EditarHabilitado() { return HabilitacionAcciones(FModoEdit, Maestro()).Editar; }

// A missing or closed dataset makes this a no-op, so `Cancelar` still leaves edit mode in a window
// without data of its own.
void TfrmAncestroProcesoERP::CancelarDatos()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->Cancel();
}

void TfrmAncestroProcesoERP::NuevoRegistro()
{
    if (DstMaestro)
        DstMaestro->Append();
}

// Deletes without asking; the question belongs to `Eliminar`. An empty dataset is left alone, as
// there is no current record to delete.
void TfrmAncestroProcesoERP::EliminarRegistro()
{
    if (DstMaestro && DstMaestro->Active() && !DstMaestro->IsEmpty())
        DstMaestro->Delete();
}

void TfrmAncestroProcesoERP::RefrescarDatos()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->Refresh();
}

// The four moves touch only the dataset. The busy cursor, the painting lock and the return of the
// focus come from `Navegar`, so a direct call goes without them.
void TfrmAncestroProcesoERP::IrAlPrimero()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->First();
}

void TfrmAncestroProcesoERP::IrAlUltimo()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->Last();
}

void TfrmAncestroProcesoERP::IrAlSiguiente()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->Next();
}

void TfrmAncestroProcesoERP::IrAlAnterior()
{
    if (DstMaestro && DstMaestro->Active())
        DstMaestro->Prior();
}

void TfrmAncestroProcesoERP::FocoControlPorDefecto()
{
    if (DefaultControl)
        EnfocarControl(DefaultControl);
}

void TfrmAncestroProcesoERP::EnfocarControl(QWidget* aControl)
{
    if (!aControl)
        return;
    // The control is remembered before the inherited call, so it becomes the default even when it
    // cannot take the focus at that moment. Later calls leave the default alone: after focusing A
    // and then B, `FocoControlPorDefecto` goes back to A.
    if (!DefaultControl)
        DefaultControl = aControl;
    TfrmAncestroInicialERP::EnfocarControl(aControl);
}

// Actualizar and Salir stay. The toolbar's separators follow through their watcher, and the menus
// are checked at the next update pass.
void TfrmAncestroProcesoERP::OcultarAccionesABM()
{
    actAceptar->setVisible(false);
    actCancelar->setVisible(false);
    OcultarAccionesRegistro();
    OcultarNavegacion();
}

void TfrmAncestroProcesoERP::OcultarNavegacion()
{
    for (QAction* a : {actFirst, actNext, actPrior, actLast})
        a->setVisible(false);
}

void TfrmAncestroProcesoERP::OcultarAccionesRegistro()
{
    for (QAction* a : {actBuscar, actEliminar, actNuevo})
        a->setVisible(false);
}

// With these, the context-menu action, the navigation and the record actions all hidden, Ver has
// no visible item of this class left and its entry leaves the menu bar, unless a descendant added
// one.
void TfrmAncestroProcesoERP::OcultarAccionesTeclado()
{
    ActOnScreenKeyboard->setVisible(false);
    ActOnScreenNumPad->setVisible(false);
}

void TfrmAncestroProcesoERP::OcultarPopUp() { ActPopUp->setVisible(false); }

void TfrmAncestroProcesoERP::OcultarConfigurarTeclas() { actConfigurarTeclas->setVisible(false); }

// The gate for steps that use what the edits hold: when the focused edit cannot be left, the step
// is not run and the caller is not told. The busy cursor, when asked for, ends with the block,
// also when the step throws.
void TfrmAncestroProcesoERP::Ejecutar(bool aConEspera, const std::function<void()>& aPaso)
{
    if (!FocoPuedeSalir())
        return;
    if (!aConEspera) {
        aPaso();
        return;
    }
    TCursorEspera espera(*this);
    aPaso();
}

void TfrmAncestroProcesoERP::Navegar(const std::function<void()>& aPaso)
{
    // Capturing `aPaso` by reference is sound because `Ejecutar` runs the step before it returns;
    // a deferred run would need a copy.
    Ejecutar(true, [this, &aPaso] {
        // Painting locked while the record moves, released on every way out.
        BloquearRepintado(this);
        // Declared before the focus is handled, so its destructor runs after it: painting is
        // released once the record has moved and the focus is back in place, or while an exception
        // unwinds.
        struct TDesbloqueo {
            ~TDesbloqueo() { BloquearRepintado(nullptr); }
        } desbloqueo;
        QPointer<QWidget> activo = QApplication::focusWidget();
        aPaso();
        if (activo && QApplication::focusWidget() != activo)
            EnfocarControl(activo);
    });
}

// Answers whether the step may go on. With no focus, or with the focus in another window, there is
// nothing to check here. Otherwise pending edits are taken in first, and a plain line edit must
// then hold a text its validator or mask accepts.
bool TfrmAncestroProcesoERP::FocoPuedeSalir()
{
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->window() != this)
        return true;
    // A date or number edit reads what it shows, and a text it refuses is told (its own message), not passed over;
    // so does the one the menu bar holds the keys from.
    if (!AceptarEdicionEnCurso(this))
        return false;
    // An edit of this kind was already dealt with by `AceptarEdicionEnCurso`, so the plain
    // line-edit test below is not applied to it.
    if (dynamic_cast<IEdicionPendiente*>(foco))
        return true;
    auto* linea = qobject_cast<QLineEdit*>(foco);
    // A line edit with neither validator nor mask accepts any text, and controls that are not line
    // edits pass.
    return !linea || linea->hasAcceptableInput();
}

void TfrmAncestroProcesoERP::Aceptar()
{
    Ejecutar(false, [this] { ActAceptarExecute(actAceptar); });
}

// Makes no focus check; that is done by `Aceptar`. A throw from `AntesDeAceptar` or `AceptarDatos`
// stops the sequence before the mode changes: the window stays in edit mode, `FDatosAplicados` is
// not set, and `EjecutarAccion` shows the message, or nothing for an EAbort.
void TfrmAncestroProcesoERP::ActAceptarExecute(QObject*)
{
    TCursorEspera espera(*this);
    AntesDeAceptar();
    AceptarDatos();
    SetModoEdit(false);
    // Tells that data was accepted since the window was last shown; `FormShow` clears it, and a
    // later Cancelar does not.
    FDatosAplicados = true;
    FocoControlPorDefecto();
    DespuesDeAceptar();
    CambioModoEdicion(false);
}

void TfrmAncestroProcesoERP::Cancelar()
{
    // What the edits hold is dropped, not read: a text the focused edit would refuse does not stop it.
    TCursorEspera espera(*this);
    // The data is cancelled before the mode is left, so a failure in either of the first two steps
    // keeps the window in edit mode. `DespuesDeCancelar` already runs with the mode off.
    AntesDeCancelar();
    CancelarDatos();
    SetModoEdit(false);
    FocoControlPorDefecto();
    DespuesDeCancelar();
    CambioModoEdicion(false);
}

// Changes the mode of the form and makes no dataset call itself. The focus check is the caller's:
// the action comes here through `Ejecutar`.
void TfrmAncestroProcesoERP::actEditarExecute(QObject*)
{
    CambioModoEdicion(true);
    SetModoEdit(true);
    FocoControlPorDefecto();
}

void TfrmAncestroProcesoERP::Eliminar()
{
    Ejecutar(true, [this] {
        // Any answer but 6 returns before the record is deleted, leaving the mode and the focus as
        // they were.
        if (KolvyMessageBoxActiveForm(MsgEliminar(), QStringLiteral("Eliminar"), 4 /* Yes/No */ | 0x20) != 6)
            return;
        EliminarRegistro();
        SetModoEdit(false);
        FocoControlPorDefecto();
    });
}

// The outer shell of the actions. The EAbort handler must stay ahead of the general one, or a
// deliberate abort would end in an error box. What is not a `std::exception` passes through.
void TfrmAncestroProcesoERP::EjecutarAccion(const std::function<void()>& aPaso)
{
    try {
        aPaso();
    } catch (const EAbort&) {
        // An abort ends the action without a word.
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        // The failure line is TranslateExc's; this detail line names the window.
        ManagedLog().Write(ltAudit, QStringLiteral("%1: %2").arg(objectName(), texto));
        KolvyMessageBoxActiveForm(texto, TituloAplicacion(), 0x10);
    }
}

// One condition for both reading the keyboard positions in `FormShow` and writing them in
// `closeEvent`. `TecladoActivo` stands last because it may have to ask a service; without a file,
// or with the keyboard shown from the start, it is not asked.
bool TfrmAncestroProcesoERP::UsaConfigTeclado()
{
    return !ArchivoGeneral.isEmpty() && !MostrarTecladoAlIniciar && TecladoActivo();
}

// Runs at every showing, so a window shown again starts outside edit mode with nothing marked as
// accepted. The direct call to `ActualizarAcciones` sets the actions now instead of at the next
// update pass.
void TfrmAncestroProcesoERP::FormShow()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroProcesoERP.FormShow inicio"));
    FDatosAplicados = false;
    SetModoEdit(false);
    if (UsaConfigTeclado()) {
        TMemIniFile ini(ArchivoGeneral);
        CargarConfigTeclado(ini, ConfigTeclado);
    }
    MostrarDatosBarraEstado();
    ActualizarAcciones();
    VigilarSeparadores(*this);
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroProcesoERP.FormShow fin"));
}

void TfrmAncestroProcesoERP::MostrarDatosBarraEstado()
{
    QString usuario, empresa, instalacion;
    // The environment is asked for only after `HayInicializacion` confirms it. Without it, or
    // without a session, the first three panels are empty and the version still shows.
    if (HayInicializacion() && Inicializacion().Logueo().LogOnSvr()) {
        TInicializacion& e = Inicializacion();
        usuario = e.Logueo().ActiveUserName();
        empresa = e.Logueo().ActiveCompanyName();
        instalacion = e.NumeroInstalacion();
    }
    const QString version =
        TCommercialName::GetFromFileVersion(TCommercialName::GetFileVersion(QCoreApplication::applicationFilePath()));
    const QString textos[4] = {usuario, empresa, instalacion, version};
    for (int i = 0; i < 4; ++i) {
        FPaneles[i]->setObjectName(QStringLiteral("PanelEstado%1").arg(i));
        FPaneles[i]->setText(textos[i]);
        FPaneles[i]->setToolTip(textos[i]);
    }
    AjustarPanelesEstado();
}

// The width is a minimum, by whole-number division: a form 1000 wide gives each panel 166, so the
// four ask for 664 and leave the rest of the bar free.
void TfrmAncestroProcesoERP::AjustarPanelesEstado()
{
    // A sixth of the width the form has now: made small, the panels shrink with it and cut their texts instead of
    // lying over one another.
    for (QLabel* panel : FPaneles)
        if (panel)
            panel->setMinimumWidth(width() / 6);
}

void TfrmAncestroProcesoERP::resizeEvent(QResizeEvent* aEvento)
{
    TfrmAncestroInicialERP::resizeEvent(aEvento);
    AjustarPanelesEstado();
}

void TfrmAncestroProcesoERP::AplicarEstilo()
{
    TfrmAncestroInicialERP::AplicarEstilo();
    AplicarEstiloMenuPrincipal(menuBar());
    AplicarEstiloBarraHerramientas(FUtiles);
    AplicarEstiloBarraEstado(statusBar());
}

void TfrmAncestroProcesoERP::ActualizarAcciones()
{
    TfrmAncestroInicialERP::ActualizarAcciones();
    // Done ahead of the early return below, so the menus follow their items even while the actions
    // are blocked.
    actVerItemMenu->setVisible(TieneItemVisible(FVer));
    actConfigItemMenu->setVisible(TieneItemVisible(FConfig));
    // The inherited step has just disabled the actions; going on would enable them again in the
    // same pass.
    if (NoEjecutarAcciones)
        return;
    // Used for Imprimir and Actualizar, which have no query method among those above; the others
    // are asked through theirs.
    const THabilitacionAcciones h = HabilitacionAcciones(FModoEdit, Maestro());
    actAceptar->setEnabled(AceptarHabilitado());
    actCancelar->setEnabled(CancelarHabilitado());
    actNuevo->setEnabled(NuevoHabilitado());
    actEditar->setEnabled(EditarHabilitado());
    actBuscar->setEnabled(BuscarHabilitado());
    actEliminar->setEnabled(EliminarHabilitado());
    actFirst->setEnabled(PrimeroHabilitado());
    actPrior->setEnabled(AnteriorHabilitado());
    actNext->setEnabled(SiguienteHabilitado());
    actLast->setEnabled(UltimoHabilitado());
    actImprimir->setEnabled(h.Imprimir);
    actActualizar->setEnabled(h.Actualizar);
    // These depend on neither mode nor data, but a pass with `NoEjecutarAcciones` set disables
    // them too. Without this loop they would stay disabled once the flag is cleared.
    for (QAction* a : {actSalir, actConfigurarTeclas, actAyuda, ActOnScreenKeyboard, ActOnScreenNumPad,
                       ActOnScreenKeyboardFull, ActPopUp})
        a->setEnabled(true);
}

// The status panels are written again once the inherited step returns.
void TfrmAncestroProcesoERP::AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema)
{
    TfrmAncestroInicialERP::AbrirConfiguracionTeclas(aMostrarRestaurarSistema);
    MostrarDatosBarraEstado();
}

// The fallback for the shortcut help line, in the fixed order of the list. A visible action gives
// a part such as "Salir (Alt+F4) - ", one without a shortcut gives an empty part, and
// `UnirTextosAtajos` makes the line from them.
QString TfrmAncestroProcesoERP::TextoAccionesBase()
{
    QStringList partes;
    for (QAction* a :
         {actSalir, actAceptar, actCancelar, actActualizar, actNuevo, actEliminar, actImprimir, actConfigurarTeclas})
        if (a->isVisible())
            partes << TextoShortcutAccion(*a);
    return UnirTextosAtajos(partes);
}

// Asks only when the master dataset is being edited or inserted into, whatever the form's own mode
// says. The answer returned is the decision to leave, also kept in `FSalir`; any reply but 6 keeps
// the window open.
bool TfrmAncestroProcesoERP::Salir()
{
    FSalir = true;
    const TEstadoMaestro m = Maestro();
    if (m.Existe && m.Editando &&
        KolvyMessageBoxActiveForm(PreguntaSalirEnEdicion(), QStringLiteral("Salir"), 4 /* Yes/No */) != 6)
        FSalir = false;
    if (FSalir)
        close();
    return FSalir;
}

void TfrmAncestroProcesoERP::GrabarConfiguracionBarras()
{
    if (ArchivoBarras.isEmpty())
        return;
    try {
        // The form's settings folder is made on its first save.
        QDir().mkpath(QFileInfo(ArchivoBarras).absolutePath());
        TMemIniFile ini(ArchivoBarras);
        // Qt's layout state is binary; Base64 makes it plain ASCII that fits one ini value, and
        // `CargarConfiguracionBarras` decodes it the same way.
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("Barras"), QString::fromLatin1(saveState().toBase64()));
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Any failure leaves here as one exception with the standard text, which `closeEvent`
        // catches; the original cause is not carried along.
        throw Exception(MensajeFalloBarras());
    }
}

// True only when a stored layout was read and Qt accepted it. An empty path, a missing value, a
// refused state or an exception all give false, the last one also a log line.
bool TfrmAncestroProcesoERP::CargarConfiguracionBarras()
{
    if (ArchivoBarras.isEmpty())
        return false;
    TListaEstadoBarras estado;
    // The places must be noted before `restoreState`, which can leave a bar unknown to the stored
    // layout without a place. They are put back after a failed load as well.
    GuardarEstadoBarras(estado);
    bool cargado = false;
    try {
        TMemIniFile ini(ArchivoBarras);
        const QString texto = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("Barras"), QString());
        cargado = !texto.isEmpty() && restoreState(QByteArray::fromBase64(texto.toLatin1()));
    } catch (const std::exception& e) {
        ManagedLog().Write(
            ltError, QStringLiteral("%1.CargarConfiguracionBarras: %2").arg(objectName(), QString::fromUtf8(e.what())));
    }
    RestaurarEstadoBarras(estado);
    LiberarEstadoBarras(estado);
    return cargado;
}

// Qt moves an action that is already on the bar to the end, so these four finish last, in this
// order, and are not doubled. Separators left side by side by the move are handled by the bar's
// watcher.
void TfrmAncestroProcesoERP::AgregarBotonesUtiles()
{
    auto* barra = findChild<QToolBar*>(QStringLiteral("Utiles"), Qt::FindDirectChildrenOnly);
    if (!barra)
        return;
    for (QAction* a : {ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard, actSalir}) {
        barra->setUpdatesEnabled(false);
        barra->addAction(a);
        barra->setUpdatesEnabled(true);
    }
}

void TfrmAncestroProcesoERP::RestaurarBarras()
{
    // The layout is read again first, because the placing below starts from where it puts the
    // bars.
    CargarConfiguracionBarras();
    menuBar()->setVisible(true);
    auto* barra = findChild<QToolBar*>(QStringLiteral("Utiles"), Qt::FindDirectChildrenOnly);
    if (!barra)
        return;
    // The first bar of the top row (by its place on the screen), the toolbar going before it on a row of its own.
    QToolBar* primera = nullptr;
    for (QToolBar* otra : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (otra == barra || toolBarArea(otra) != Qt::TopToolBarArea || otra->isFloating())
            continue;
        // Pairs compare the row first and the column second: a bar at y 0, x 300 comes before one
        // at y 26, x 0.
        const auto lugar = [](const QToolBar* t) { return std::pair(t->y(), t->x()); };
        if (!primera || lugar(otra) < lugar(primera))
            primera = otra;
    }
    // Taking the bar out of the layout hides it: it shows again as the layout file left it.
    const bool visible = !barra->isHidden();
    // The flag above is taken with `isHidden`, which tells the bar's own state; `isVisible` would
    // be false for any bar while the window itself is not shown.
    removeToolBar(barra);
    if (primera) {
        // The bar goes in front of the first one, and the break before that one pushes it to the
        // next row; without the break both would share a row.
        insertToolBar(primera, barra);
        insertToolBarBreak(primera);
    } else {
        addToolBar(Qt::TopToolBarArea, barra);
    }
    barra->setVisible(visible);
}

// Saves the keyboard positions and the bar layout, then closes. The two saves have separate
// handlers, so a failure in the first does not stop the second, and neither stops the inherited
// close.
void TfrmAncestroProcesoERP::closeEvent(QCloseEvent* aEvento)
{
    try {
        if (UsaConfigTeclado()) {
            QDir().mkpath(QFileInfo(ArchivoGeneral).absolutePath());
            TMemIniFile ini(ArchivoGeneral);
            GrabarConfigTeclado(ini, ConfigTeclado);
            // The values are written in memory until this call puts them in the file.
            ini.UpdateFile();
        }
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError,
                           QStringLiteral("%1.GrabarConfigTeclado: %2").arg(objectName(), QString::fromUtf8(e.what())));
    }
    try {
        GrabarConfiguracionBarras();
    } catch (const std::exception& e) {
        // The layout is lost, not the close: shown, logged, and the window goes.
        ManagedLog().Write(
            ltError, QStringLiteral("%1.GrabarConfiguracionBarras: %2").arg(objectName(), QString::fromUtf8(e.what())));
        KolvyMessageBox(MensajeFalloBarras(), TituloAplicacion(), 0x10);
    }
    // Last, so that the layout is saved while the bars still stand as the user left them.
    TfrmAncestroInicialERP::closeEvent(aEvento);
}
