// The shortcut dialog.

#include "forms/UfrmConfigureKeysERP.h"

#include "forms/uShortcutToTextJW.h"
#include "forms/udmConfigureKeys.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInitApplication.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QCloseEvent>
#include <algorithm>
#include <QVBoxLayout>

namespace {

// The first text that is not empty wins: status tip, text, tool tip, object name. A status tip is
// returned as it stands; the others lose their first ampersand, so "Teclas &General" is listed as
// "Teclas General".
QString DescripcionAccion(const QAction& a)
{
    if (!a.statusTip().isEmpty())
        return a.statusTip();
    // A button that shows only its image keeps its name in the tip.
    QString texto = a.text().isEmpty() ? a.toolTip() : a.text();
    if (const qsizetype i = texto.indexOf(QLatin1Char('&')); i >= 0)
        texto.remove(i, 1);
    return texto.isEmpty() ? a.objectName() : texto;
}

}  // namespace

// --- TListaTeclas ---------------------------------------------------------------------------------------------------

void TListaTeclas::Llenar(const QList<QList<QAction*>>& aListas, TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    aKeys.InicializarFormTeclas();
    // Unsaved edits go with the old rows; CancelarDatos relies on this to undo them.
    Filas.clear();
    QSet<QAction*> listadas;
    // An action without a "Tag" property gives an invalid QVariant, whose toInt is 0, so it is
    // listed; a Tag other than 0 keeps the action out.
    for (const auto& lista : aListas)
        for (QAction* a : lista) {
            // An action of two lists is one row.
            if (!a || a->property("Tag").toInt() != 0 || !a->isVisible() || listadas.contains(a))
                continue;
            listadas.insert(a);
            TFilaAccionTeclas f;
            f.Descripcio = DescripcionAccion(*a);
            f.Accion = a->objectName();
            // The object name is the row's key both here and in Escribir, so renaming an action
            // parts it from the keys stored under its former name.
            f.Teclas = aKeys.GetTeclas(f.Accion, aOwnerKey);
            // Without a row of its own the action keeps the keys the window gave it.
            if (f.Teclas.isEmpty() && !a->shortcut().isEmpty())
                f.Teclas = ShortCutToText(a->shortcut()[0]).trimmed();
            // Ties the row to its action. Escribir sets shortcuts only on rows with Objeto, and
            // the rows of LlenarAdicional leave it unset.
            f.Objeto = a;
            Filas << f;
        }
    // Rows with equal descriptions keep the order of the action lists. The order fixed here is
    // also that of the tree: Pintar adds one item per row, and the item's index is what Borrar and
    // Asignar receive.
    std::stable_sort(Filas.begin(), Filas.end(), [](const TFilaAccionTeclas& x, const TFilaAccionTeclas& y) {
        return QString::localeAwareCompare(x.Descripcio, y.Descripcio) < 0;
    });
}

// True only when the row had keys to lose. A row already empty, or an index out of range such as
// -1, is left unmarked, so the caller does not enter edit mode for nothing.
bool TListaTeclas::Borrar(int aFila)
{
    if (aFila < 0 || aFila >= Filas.size() || Filas[aFila].Teclas.isEmpty())
        return false;
    Filas[aFila].Teclas.clear();
    Filas[aFila].Modificado = true;
    return true;
}

// Every check comes before the first write, so a duplicate throws with the row still holding its
// former keys. The row itself is skipped: with F5 on row 2, giving F5 to row 2 again passes, while
// giving it to row 4 throws with the description of row 2.
void TListaTeclas::Asignar(int aFila, QKeyCombination aTeclas, const QList<const TListaTeclas*>& aOtras)
{
    if (aFila < 0 || aFila >= Filas.size())
        return;
    // Duplicates are found by comparing texts, so the text is trimmed here just as it is in
    // Llenar; a stray space would let the same combination in twice.
    const QString texto = ShortCutToText(aTeclas).trimmed();
    if (!texto.isEmpty()) {
        for (int i = 0; i < Filas.size(); ++i)
            if (i != aFila && Filas[i].Teclas == texto)
                throw Exception(MensajeTeclaDuplicada(Filas[i].Descripcio, texto));
        // No row is skipped in these lists, so the caller must leave this list out of aOtras;
        // otherwise the row's own keys would count as a duplicate.
        for (const TListaTeclas* otra : aOtras)
            for (const TFilaAccionTeclas& f : otra->Filas)
                if (f.Teclas == texto)
                    throw Exception(MensajeTeclaDuplicada(f.Descripcio, texto));
    }
    // A combination with an empty text skips the search for duplicates and leaves the row without
    // keys, marked as modified.
    Filas[aFila].Teclas = texto;
    Filas[aFila].Modificado = true;
}

// Builds rows that have a code and no action object. They stay in the order received, unlike those
// of Llenar, which are sorted by description.
void TListaTeclas::LlenarAdicional(const QList<TFilaAdicional>& aFilas, const QString& aClasificacion)
{
    Filas.clear();
    for (const TFilaAdicional& a : aFilas) {
        TFilaAccionTeclas f;
        // A row without an action name gets one made from the classification and the code: "X" and
        // "12" give "X12". Escribir saves the keys under that name.
        f.Accion = a.Accion.isEmpty() ? aClasificacion + a.Codigo : a.Accion;
        f.Descripcio = a.Descripcion;
        f.Codigo = a.Codigo;
        f.Teclas = a.Teclas;
        Filas << f;
    }
}

// --- TListaAdicionalPage --------------------------------------------------------------------------------------------

TItemPage& TListaAdicionalPage::Add(std::unique_ptr<TItemPage> aItem)
{
    // The items live behind pointers, so the reference returned stays valid when later pages make
    // the vector grow.
    FItems.push_back(std::move(aItem));
    return *FItems.back();
}

// Compares the whole description, case included, and gives the first match or -1.
int TListaAdicionalPage::ObtenerIndice(const QString& aDescripcion) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->Descripcion == aDescripcion)
            return i;
    return -1;
}

// The list keeps ownership of the item; nullptr means that no page has that description.
TItemPage* TListaAdicionalPage::ObtenerItem(const QString& aDescripcion) const
{
    const int i = ObtenerIndice(aDescripcion);
    return i < 0 ? nullptr : FItems[i].get();
}

// Works in two passes: the modified rows go to the data module, then every row with an action gets
// its shortcut, modified or not. It leaves Modificado set; the callers clear it once the save has
// returned.
void TListaTeclas::Escribir(TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    for (const TFilaAccionTeclas& f : Filas)
        if (f.Modificado) {
            // The action's own key goes along with the new keys. It stays empty for a row without
            // an action or an action without a key of its own, and only the first combination of a
            // sequence counts: "Ctrl+K, Ctrl+C" gives the text of Ctrl+K.
            QString defecto;
            if (f.Objeto)
                if (const QKeySequence propio = AtajoPropio(*f.Objeto); !propio.isEmpty())
                    defecto = ShortCutToText(propio[0]).trimmed();
            aKeys.Datamodule().ActualizarAccion(f.Accion, aOwnerKey, f.Teclas, defecto);
        }
    // Starts only after all the writes of this list have returned, so one that throws leaves these
    // actions with the shortcuts they had.
    for (const TFilaAccionTeclas& f : Filas)
        if (f.Objeto) {
            const auto atajo = TextToShortCut(f.Teclas);
            // Keys that TextToShortCut cannot turn into a combination clear the action's shortcut.
            f.Objeto->setShortcut(atajo ? QKeySequence(*atajo) : QKeySequence());
        }
}

// Saves this list alone; AceptarDatos follows the same steps for all the lists of the dialog
// together.
void TListaTeclas::Guardar(TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    TdmConfigureKeys& dm = aKeys.Datamodule();
    // The lambda holds references to the arguments and to this list, so it must not outlive the
    // call. The destructor of soltar takes it off the data module even when Grabar throws.
    dm.OnScrollActions = [this, &aKeys, &aOwnerKey] { Escribir(aKeys, aOwnerKey); };
    struct TSoltar {
        TdmConfigureKeys& Dm;
        ~TSoltar() { Dm.OnScrollActions = nullptr; }
    } soltar{dm};
    dm.Grabar();
    // Reached only when Grabar returns; after a failure the rows stay marked and the next save
    // sends them again.
    for (TFilaAccionTeclas& f : Filas)
        f.Modificado = false;
    aKeys.InicializarFormTeclas();
}

// A row given its former keys again still counts as a change, because Modificado records the edit
// and compares nothing.
bool TListaTeclas::HayCambios() const
{
    return std::any_of(Filas.begin(), Filas.end(), [](const TFilaAccionTeclas& f) { return f.Modificado; });
}

// --- TfrmConfigureKeysERP -------------------------------------------------------------------------------------------

TfrmConfigureKeysERP::TfrmConfigureKeysERP(QWidget* aOwner, QString aIDOwner, QList<QList<QAction*>> aActionList)
    : TfrmAncestroProcesoERP(aOwner), FOwnerIDConfigKey(std::move(aIDOwner)), FActionList(std::move(aActionList))
{
    setWindowTitle(QStringLiteral("Configuración de teclas"));
    for (QAction* a :
         {actConfigurarTeclas, actEliminar, actBuscar, actNuevo, actFirst, actPrior, actNext, actLast, actActualizar})
        a->setVisible(false);
    actValoresAnteriores = new QAction(QStringLiteral("Restaurar teclas "), this);
    actValoresAnteriores->setObjectName(QStringLiteral("actValoresAnteriores"));
    actValoresAnteriores->setStatusTip(QStringLiteral("Restituir teclas anteriores pantalla actual."));
    actValoresAnteriorSistema = new QAction(QStringLiteral("Restaurar teclas sistema"), this);
    actValoresAnteriorSistema->setObjectName(QStringLiteral("actValoresAnteriorSistema"));
    actValoresAnteriorSistema->setStatusTip(QStringLiteral("Restituir teclas anteriores de todo el sistema"));
    actVerTeclasGenerales = new QAction(QStringLiteral("Teclas &General"), this);
    actVerTeclasGenerales->setObjectName(QStringLiteral("actVerTeclasGenerales"));
    BarraUtiles()->addActions({actValoresAnteriores, actValoresAnteriorSistema});
    for (QAction* a : {actValoresAnteriores, actValoresAnteriorSistema, actVerTeclasGenerales})
        RegistrarAccion(a);
    // Turns a step of the dialog into a slot that logs and shows any standard exception. Qt does
    // not support exceptions that leave a slot, and the restore steps can throw, for one when K()
    // finds no keys module.
    auto protegido = [this](void (TfrmConfigureKeysERP::*aPaso)()) {
        return [this, aPaso] {
            try {
                (this->*aPaso)();
            } catch (const std::exception& e) {
                ManagedLog().Write(ltError,
                                   QStringLiteral("TfrmConfigureKeysERP: %1").arg(QString::fromUtf8(e.what())));
                KolvyMessageBoxActiveForm(QString::fromUtf8(e.what()), TituloAplicacion(), 0x10);
            }
        };
    };
    connect(actValoresAnteriores, &QAction::triggered, this, protegido(&TfrmConfigureKeysERP::RestaurarForm));
    connect(actValoresAnteriorSistema, &QAction::triggered, this, protegido(&TfrmConfigureKeysERP::RestaurarSistema));

    actVerTeclasArticulos = new QAction(QStringLiteral("Teclas &Artículos"), this);
    actVerTeclasArticulos->setObjectName(QStringLiteral("actVerTeclasArticulos"));
    // Stays hidden until AddPage adds the page with the description "Artículos".
    actVerTeclasArticulos->setVisible(false);
    RegistrarAccion(actVerTeclasArticulos);
    MenuVer()->addSeparator();
    MenuVer()->addActions({actVerTeclasGenerales, actVerTeclasArticulos});
    // Index 0 is the general page for good, since AddPage never inserts a tab before position 1.
    connect(actVerTeclasGenerales, &QAction::triggered, this, [this] { FPaginas->setCurrentIndex(0); });
    connect(actVerTeclasArticulos, &QAction::triggered, this, [this] {
        // The parent of the grid is the tab page itself, as AddPage builds it.
        if (const int i = FAdicionalPage.ObtenerIndice(QStringLiteral("Artículos")); i >= 0)
            FPaginas->setCurrentWidget(FAdicionalPage.GetItem(i).GrillaAsociada->parentWidget());
    });

    auto* central = new QWidget(this);
    auto* capa = new QVBoxLayout(central);
    auto* busqueda = new QHBoxLayout;
    busqueda->addWidget(new QLabel(QStringLiteral("Busqueda Rápida:"), central));
    FBusqueda = new QLineEdit(central);
    FBusqueda->setObjectName(QStringLiteral("cxLookupCmbBusquedaRapida"));
    FBusqueda->setToolTip(QStringLiteral("Doble Click Para Limpiar"));
    // Enter with text chooses the row found; on an empty search it moves on.
    FBusqueda->setProperty(kPropiedadBuscadorRapido, true);
    busqueda->addWidget(FBusqueda);
    capa->addLayout(busqueda);
    auto* titulo =
        new QLabel(QStringLiteral("Seleccione la acción e ingrese el conjunto de teclas a asignar:"), central);
    titulo->setObjectName(QStringLiteral("lblTitle"));
    capa->addWidget(titulo);
    FPaginas = new QTabWidget(central);
    FPaginas->setObjectName(QStringLiteral("PageControl"));
    FPaginas->setTabPosition(QTabWidget::East);
    auto* general = new QWidget(FPaginas);
    general->setObjectName(QStringLiteral("TsGeneral"));
    auto* capaGeneral = new QVBoxLayout(general);
    capaGeneral->setContentsMargins(0, 0, 0, 0);
    FLista = new QTreeWidget(general);
    FLista->setObjectName(QStringLiteral("lbxAcciones"));
    FLista->setRootIsDecorated(false);
    FLista->setColumnCount(3);
    FLista->setHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Teclas rápidas"), QString()});
    // The hidden column carries the action's name, which Pintar writes as the last text of each
    // item.
    FLista->setColumnHidden(2, true);
    FLista->header()->resizeSection(0, 456);
    capaGeneral->addWidget(FLista);
    FPaginas->addTab(general, QStringLiteral("General"));
    capa->addWidget(FPaginas);
    setCentralWidget(central);
    resize(680, 480);
    connect(FBusqueda, &QLineEdit::textChanged, this, [this] { Filtrar(); });
    connect(FBusqueda, &QLineEdit::returnPressed, this, [this] { ElegirBusqueda(); });
    // Changing pages empties the search and gives it the focus.
    connect(FPaginas, &QTabWidget::currentChanged, this, [this] {
        FBusqueda->clear();
        FBusqueda->setFocus();
    });
}

// Takes the keys module from the environment at first use and keeps it. It throws when there is
// none, so callers need no null check but must expect the exception.
TConfigureKeys& TfrmConfigureKeysERP::K()
{
    if (!Keys)
        Keys = TConfigureKeys::DelEntorno();
    if (!Keys)
        throw Exception(QStringLiteral("No hay módulo de teclas rápidas configurado."));
    return *Keys;
}

// Adds a tab with its own grid and key list. The page has no rows until the next LlenarListas, so
// pages are best added before the dialog is shown. aActlst is kept as a plain pointer and used
// again when the lists are filled and when the window closes, so the caller's list must outlive
// the dialog.
TItemPage& TfrmConfigureKeysERP::AddPage(const QString& aDescripcion, const QString& aClasificacion,
                                         const QString& aFormAsociado, const QString& aLookup, int aIndice,
                                         QList<QAction*>* aActlst, QObject* aDuenoAcciones,
                                         std::function<void(QAction*)> aOnExecute,
                                         std::function<void(QAction*)> aOnUpdate)
{
    auto item = std::make_unique<TItemPage>();
    item->Descripcion = aDescripcion;
    item->Clasificacion = aClasificacion;
    item->FormAsociado = aFormAsociado;
    item->Lookup = aLookup;
    item->indice = aIndice;
    item->Actlst = aActlst;
    item->DuenoAcciones = aDuenoAcciones;
    item->OnExecute = std::move(aOnExecute);
    item->OnUpdate = std::move(aOnUpdate);
    auto* pagina = new QWidget(FPaginas);
    auto* capa = new QVBoxLayout(pagina);
    capa->setContentsMargins(0, 0, 0, 0);
    // The grid must remain a direct child of the page: GrillaActual recognises the visible page by
    // the grid's parent.
    item->GrillaAsociada = new QTreeWidget(pagina);
    // The item is not in the list yet, so the count is its future index and the first grid is
    // lbxArticulos0.
    item->GrillaAsociada->setObjectName(QStringLiteral("lbxArticulos%1").arg(FAdicionalPage.Count()));
    item->GrillaAsociada->setRootIsDecorated(false);
    ConfigureGrilla(item->GrillaAsociada, aLookup);
    capa->addWidget(item->GrillaAsociada);
    // The position is held between 1 and the number of tabs: with three tabs, 0 goes to 1, 2 stays
    // and 9 goes to 3. The General tab from the constructor keeps the upper bound at 1 or more, as
    // clamp needs.
    FPaginas->insertTab(std::clamp(aIndice, 1, FPaginas->count()), pagina, aDescripcion);
    if (aDescripcion == QStringLiteral("Artículos"))
        actVerTeclasArticulos->setVisible(true);
    return FAdicionalPage.Add(std::move(item));
}

void TfrmConfigureKeysERP::ConfigureGrilla(QTreeWidget* aTreeList, const QString&)
{
    // Code, description (as wide as the general list's), keys, and the hidden action.
    aTreeList->setColumnCount(4);
    // The order must match the texts Pintar writes for a page, and Filtrar counts on the
    // description in column 1 with the keys right after it.
    aTreeList->setHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descripción"), QStringLiteral("Teclas Rápidas"), QString()});
    aTreeList->header()->resizeSection(1, 456);
    aTreeList->header()->resizeSection(2, 150);
    aTreeList->setColumnHidden(3, true);
}

void TfrmConfigureKeysERP::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    // The lists are read anew at each show, so edits left unsaved from an earlier one do not come
    // back.
    LlenarListas();
    ActOnScreenNumPad->setVisible(false);
    ActPopUp->setVisible(false);
    FBusqueda->setFocus();
    DefaultControl = FBusqueda;
}

// Rebuilds all lists through the keys module, dropping unsaved edits. The general list is filled
// first, each page then takes its own actions out of it, and only after that is it painted.
void TfrmConfigureKeysERP::LlenarListas()
{
    FTeclas.Llenar(FActionList, K(), FOwnerIDConfigKey);
    // The actions of an article page are listed on their page, not among the general ones.
    for (int i = 0; i < FAdicionalPage.Count(); ++i) {
        TItemPage& p = FAdicionalPage.GetItem(i);
        if (p.Actlst)
            FTeclas.Filas.removeIf([&p](const TFilaAccionTeclas& f) { return p.Actlst->contains(f.Objeto.data()); });
        // A page without an action list takes nothing from the general rows but still gets its
        // own.
        p.Teclas.LlenarAdicional(K().GetAdicionalQuery(p.FormAsociado, p.Lookup, p.Clasificacion), p.Clasificacion);
        Pintar(p.GrillaAsociada, p.Teclas);
    }
    Pintar();
    // The general list goes back to its first row, whatever row Pintar had restored; the other
    // pages keep theirs. A current row is needed for the key capture to work.
    if (FLista->topLevelItemCount() > 0)
        FLista->setCurrentItem(FLista->topLevelItem(0));
}

void TfrmConfigureKeysERP::Pintar() { Pintar(FLista, FTeclas); }

// Recreates the items one for one with aLista.Filas, so an item's index is its row's index. Hiding
// rows keeps that match; sorting the tree or leaving items out would send keys to the wrong row.
void TfrmConfigureKeysERP::Pintar(QTreeWidget* aGrilla, const TListaTeclas& aLista)
{
    // The position is saved as an index because clear deletes the items. If the new list is too
    // short for it, no row is chosen here.
    const int actual = aGrilla->currentItem() ? aGrilla->indexOfTopLevelItem(aGrilla->currentItem()) : -1;
    aGrilla->clear();
    for (const TFilaAccionTeclas& f : aLista.Filas)
        if (aGrilla == FLista)
            new QTreeWidgetItem(aGrilla, {f.Descripcio, f.Teclas, f.Accion});
        else
            new QTreeWidgetItem(aGrilla, {f.Codigo, f.Descripcio, f.Teclas, f.Accion});
    if (actual >= 0 && actual < aGrilla->topLevelItemCount())
        aGrilla->setCurrentItem(aGrilla->topLevelItem(actual));
    // New items start visible, so the search text has to be applied again. Filtrar works on the
    // grid of the page shown, whichever grid was painted.
    Filtrar();
}

// The general list is the answer whenever the current tab belongs to no added page.
QTreeWidget* TfrmConfigureKeysERP::GrillaActual() const
{
    for (int i = 0; i < FAdicionalPage.Count(); ++i)
        if (FAdicionalPage.GetItem(i).GrillaAsociada->parentWidget() == FPaginas->currentWidget())
            return FAdicionalPage.GetItem(i).GrillaAsociada;
    return FLista;
}

// Follows GrillaActual, so that a row index taken from the visible grid fits the list returned.
TListaTeclas& TfrmConfigureKeysERP::TeclasActuales()
{
    for (int i = 0; i < FAdicionalPage.Count(); ++i)
        if (FAdicionalPage.GetItem(i).GrillaAsociada == GrillaActual())
            return FAdicionalPage.GetItem(i).Teclas;
    return FTeclas;
}

void TfrmConfigureKeysERP::Filtrar()
{
    // The rows whose description or keys hold the search text, without regard to case.
    QTreeWidget* grilla = GrillaActual();
    // The general grid has no code column, so its description is at 0 and its keys at 1; on the
    // other pages they are at 1 and 2.
    const int desc = grilla == FLista ? 0 : 1;
    const QString texto = FBusqueda->text();
    for (int i = 0; i < grilla->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grilla->topLevelItem(i);
        item->setHidden(!texto.isEmpty() && !item->text(desc).contains(texto, Qt::CaseInsensitive) &&
                        !item->text(desc + 1).contains(texto, Qt::CaseInsensitive));
    }
}

// Takes the first row that Filtrar left visible; when every row is hidden, the search and the
// focus stay as they are.
void TfrmConfigureKeysERP::ElegirBusqueda()
{
    QTreeWidget* grilla = GrillaActual();
    QTreeWidgetItem* elegido = nullptr;
    for (int i = 0; i < grilla->topLevelItemCount() && !elegido; ++i)
        if (!grilla->topLevelItem(i)->isHidden())
            elegido = grilla->topLevelItem(i);
    if (!elegido)
        return;
    (grilla == FLista ? EncontroAccion : EncontroArticulo) = true;
    // The filter goes off; the chosen row stays focused, and the list takes the focus.
    FBusqueda->clear();
    // Clearing the search only shows the rows again and rebuilds nothing, so elegido is still
    // valid, and the scroll is worked out with the whole list in view.
    grilla->setCurrentItem(elegido);
    grilla->scrollToItem(elegido);
    grilla->setFocus();
    // Both flags are true only while the focus moves to the list.
    EncontroAccion = EncontroArticulo = false;
}

// True means the key was used up and must go no further. Clearing a row that has no keys also
// counts as used, though it does not turn edit mode on.
bool TfrmConfigureKeysERP::TeclaEnLista(QKeyCombination aTecla)
{
    QTreeWidget* grilla = GrillaActual();
    TListaTeclas& teclas = TeclasActuales();
    QTreeWidgetItem* item = grilla->currentItem();
    if (!item)
        return false;
    const int fila = grilla->indexOfTopLevelItem(item);
    switch (ClasificarTecla(aTecla)) {
    case TCapturaTecla::Ignorar:
        return false;
    case TCapturaTecla::Borrar:
        if (teclas.Borrar(fila)) {
            SetModoEdit(true);
            // Painting deletes the items, so item must not be touched from here on.
            Pintar(grilla, teclas);
        }
        return true;
    case TCapturaTecla::Asignar: {
        TCursorEspera espera(*this);
        // Every other list counts for the duplicates.
        QList<const TListaTeclas*> otras;
        if (&teclas != &FTeclas)
            otras << &FTeclas;
        for (int i = 0; i < FAdicionalPage.Count(); ++i)
            if (&FAdicionalPage.GetItem(i).Teclas != &teclas)
                otras << &FAdicionalPage.GetItem(i).Teclas;
        // Comes before SetModoEdit, so a rejected combination does not put the dialog into edit
        // mode.
        teclas.Asignar(fila, aTecla, otras);  // a duplicate raises; the row keeps its keys
        SetModoEdit(true);
        Pintar(grilla, teclas);
        return true;
    }
    }
    return false;
}

bool TfrmConfigureKeysERP::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    // On a row of the list a combination the capture takes is the row's new key, not this dialog's action with that
    // key (Ctrl+A is Aceptar's here too).
    if (aEvento->type() == QEvent::ShortcutOverride && aObjeto == GrillaActual() && GrillaActual()->currentItem() &&
        ClasificarTecla(static_cast<QKeyEvent*>(aEvento)->keyCombination()) != TCapturaTecla::Ignorar) {
        // Once a ShortcutOverride is accepted, Qt delivers the combination as an ordinary KeyPress
        // instead of firing a shortcut, and the branch below then receives it.
        aEvento->accept();
        return true;
    }
    if (aObjeto == GrillaActual() && aEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(aEvento);
        // The exception of a duplicate stops here, since it must not cross Qt's event loop. The
        // key still counts as handled, so the tree does not act on it as well.
        try {
            if (TeclaEnLista(k->keyCombination()))
                return true;
        } catch (const std::exception& e) {
            KolvyMessageBoxActiveForm(QString::fromUtf8(e.what()), TituloAplicacion(), 0x10);
            return true;
        }
    }
    return TfrmAncestroProcesoERP::eventFilter(aObjeto, aEvento);
}

void TfrmConfigureKeysERP::AceptarDatos()
{
    // The general list and every article page, in one transaction.
    TdmConfigureKeys& dm = K().Datamodule();
    // The general rows are written under this window's key and each page's rows under its
    // FormAsociado, the same one used to read them in LlenarListas.
    dm.OnScrollActions = [this] {
        FTeclas.Escribir(K(), FOwnerIDConfigKey);
        for (int i = 0; i < FAdicionalPage.Count(); ++i)
            FAdicionalPage.GetItem(i).Teclas.Escribir(K(), FAdicionalPage.GetItem(i).FormAsociado);
    };
    // The step refers to this dialog, so it is removed on every way out, a throwing Grabar
    // included.
    struct TSoltar {
        TdmConfigureKeys& Dm;
        ~TSoltar() { Dm.OnScrollActions = nullptr; }
    } soltar{dm};
    dm.Grabar();
    // The marks are cleared in all lists only after the whole save has returned; a failure keeps
    // every edit pending.
    for (TFilaAccionTeclas& f : FTeclas.Filas)
        f.Modificado = false;
    for (int i = 0; i < FAdicionalPage.Count(); ++i)
        for (TFilaAccionTeclas& f : FAdicionalPage.GetItem(i).Teclas.Filas)
            f.Modificado = false;
    K().InicializarFormTeclas();
}

// Filling the lists again is the whole undo, since edits live only in the rows until they are
// saved.
void TfrmConfigureKeysERP::CancelarDatos() { LlenarListas(); }

// Only pages with an action list and the lookup STA11 take part; the comparison ignores case and
// outer spaces, so " sta11 " counts too.
void TfrmConfigureKeysERP::ReconstruirAccionesAdicionales()
{
    for (int i = 0; i < FAdicionalPage.Count(); ++i) {
        TItemPage& p = FAdicionalPage.GetItem(i);
        if (!p.Actlst || p.Lookup.trimmed().toUpper() != QLatin1String("STA11"))
            continue;
        // The page's list is passed by dereferencing the caller's pointer, so the call works with
        // the caller's own list and not with a copy held by the dialog.
        K().GetAdicionalShortCuts(*p.Actlst, p.DuenoAcciones, p.FormAsociado, p.Lookup, p.Clasificacion,
                                  QStringLiteral("Cod_Articu"), QStringLiteral("Descripcio"), p.OnExecute, p.OnUpdate);
    }
}

void TfrmConfigureKeysERP::closeEvent(QCloseEvent* aEvento)
{
    // A failure while rebuilding is logged and shown, yet the base's closeEvent still runs, so it
    // cannot by itself keep the window open. The rebuild takes place at every close, whether or
    // not keys were changed.
    try {
        if (FAdicionalPage.Count() > 0)
            ReconstruirAccionesAdicionales();
    } catch (const std::exception& e) {
        ManagedLog().Write(
            ltError,
            QStringLiteral("TfrmConfigureKeysERP.ReconstruirAccionesAdicionales: %1").arg(QString::fromUtf8(e.what())));
        KolvyMessageBoxActiveForm(QString::fromUtf8(e.what()), TituloAplicacion(), 0x10);
    }
    TfrmAncestroProcesoERP::closeEvent(aEvento);
}

void TfrmConfigureKeysERP::RestaurarForm()
{
    TCursorEspera espera(*this);
    K().RestaurarTeclas(FOwnerIDConfigKey);
    // Comes before LlenarListas because Llenar falls back on the shortcut the action carries at
    // that moment; in the other order the list could show keys from before the restore.
    K().GetShortCuts(FActionList, FOwnerIDConfigKey);
    LlenarListas();
}

void TfrmConfigureKeysERP::RestaurarSistema()
{
    // Any answer other than 6 leaves before anything is touched.
    if (KolvyMessageBoxActiveForm(QStringLiteral("¿Restaura las Teclas Rápidas Por Defecto?."), TituloAplicacion(),
                                  4 /* Yes/No */) != 6)
        return;
    TCursorEspera espera(*this);
    K().RestaurarTeclas(QString());
    // Same order as in RestaurarForm, and for the same reason.
    K().GetShortCuts(FActionList, FOwnerIDConfigKey);
    LlenarListas();
}
