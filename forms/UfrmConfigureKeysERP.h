// The shortcut dialog "Configuración de teclas": the owner window's actions with their keys, a key combination
// captured for the focused row (refused when another action has it), the changes saved in one transaction and
// applied to the owner's actions at once, and the defaults put back for the window or for the whole table.
// `TListaTeclas` holds the rows and their rules without the window.
#pragma once

#include "forms/uFrmAncestroProcesoERP.h"

#include <QKeyCombination>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class TConfigureKeys;
struct TFilaAdicional;

struct TFilaAccionTeclas {
    QString Descripcio;
    QString Accion;
    QString Teclas;
    bool Modificado = false;
    QPointer<QAction> Objeto;
    QString Codigo;  // the article's code (article pages)
};

class TListaTeclas {
public:
    QList<TFilaAccionTeclas> Filas;

    // Every visible action with tag 0 of the lists: its hint (status tip), else its caption without the first "&",
    // else its name; its keys from the shortcut table for the owner's form key.
    void Llenar(const QList<QList<QAction*>>& aListas, TConfigureKeys& aKeys, const QString& aOwnerKey);
    // Delete without modifiers: a row with keys loses them and is marked. False when nothing changed.
    bool Borrar(int aFila);
    // The combination's text for the row; another row with the same keys (here or in aOtras) raises the duplicate
    // message and nothing changes.
    void Asignar(int aFila, QKeyCombination aTeclas, const QList<const TListaTeclas*>& aOtras = {});
    // An article page's rows: the action (the classification and the code when it has no row yet), described by
    // the code and the article's description.
    void LlenarAdicional(const QList<TFilaAdicional>& aFilas, const QString& aClasificacion);
    // Writes every marked row with its keys (inside the data module's transaction, see `Guardar`) and gives every
    // row's action the shortcut of its keys.
    void Escribir(TConfigureKeys& aKeys, const QString& aOwnerKey);
    // Runs `Escribir` in one transaction; the marks go when it committed.
    void Guardar(TConfigureKeys& aKeys, const QString& aOwnerKey);
    bool HayCambios() const;
};

// An article page of the dialog: the articles of a lookup table with the keys of their actions (the
// classification followed by the article's code) in the form key of the associated form; after the dialog, the
// module's actions of those articles are built again from the table.
struct TItemPage {
    QString Descripcion;    // the page's caption
    QString Clasificacion;  // the actions' prefix
    QString FormAsociado;   // the form key of the rows
    QString Lookup;         // the article table ("STA11")
    int indice = 0;         // the page's place among the tabs
    QTreeWidget* GrillaAsociada = nullptr;
    TListaTeclas Teclas;
    // The module's actions of the page and their owner (none: nothing is rebuilt), with their handlers.
    QList<QAction*>* Actlst = nullptr;
    QObject* DuenoAcciones = nullptr;
    std::function<void(QAction*)> OnExecute;
    std::function<void(QAction*)> OnUpdate;
};

// The dialog's article pages; it frees them.
class TListaAdicionalPage {
public:
    TItemPage& Add(std::unique_ptr<TItemPage> aItem);
    int Count() const { return int(FItems.size()); }
    TItemPage& GetItem(int aIndice) const { return *FItems.at(aIndice); }
    // The page of a caption (-1 / nullptr when none has it).
    int ObtenerIndice(const QString& aDescripcion) const;
    TItemPage* ObtenerItem(const QString& aDescripcion) const;

private:
    std::vector<std::unique_ptr<TItemPage>> FItems;
};

class TfrmConfigureKeysERP : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    TfrmConfigureKeysERP(QWidget* aOwner, QString aIDOwner, QList<QList<QAction*>> aActionList);

    QAction *actValoresAnteriores, *actValoresAnteriorSistema, *actVerTeclasGenerales;
    // "Teclas &Artículos": visible only while a page "Artículos" exists.
    QAction* actVerTeclasArticulos;
    QTabWidget* PageControl() const { return FPaginas; }
    // Adds an article page captioned aDescripcion and answers it (filled at the next filling of the lists).
    TItemPage& AddPage(const QString& aDescripcion, const QString& aClasificacion, const QString& aFormAsociado,
                       const QString& aLookup, int aIndice, QList<QAction*>* aActlst, QObject* aDuenoAcciones,
                       std::function<void(QAction*)> aOnExecute, std::function<void(QAction*)> aOnUpdate);
    // The article columns of a page's list: "Código", "Descripción", "Teclas Rápidas" and the hidden action.
    static void ConfigureGrilla(QTreeWidget* aTreeList, const QString& aLookup);
    const TListaAdicionalPage& Paginas() const { return FAdicionalPage; }
    // A quick search found a row on the general page or on an article page.
    bool EncontroAccion = false;
    bool EncontroArticulo = false;
    // Choosing the quick search's value: the first row it shows on the current page is focused, the search is
    // cleared and the list gets the focus.
    void ElegirBusqueda();
    QTreeWidget* lbxAcciones() const { return FLista; }
    QLineEdit* BusquedaRapida() const { return FBusqueda; }
    const TListaTeclas& Lista() const { return FTeclas; }
    // The module in use (the environment's unless given).
    TConfigureKeys* Keys = nullptr;

    void LlenarListas();
    // A key pressed on the current page's focused row; true when it was taken.
    bool TeclaEnLista(QKeyCombination aTecla);
    // After the dialog: each article page's module actions built again from the table.
    void ReconstruirAccionesAdicionales();
    // The defaults of the owner form, or (after the question) of the whole table.
    void RestaurarForm();
    void RestaurarSistema();

protected:
    void FormShow() override;
    void AceptarDatos() override;
    void CancelarDatos() override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    TConfigureKeys& K();
    void Pintar();
    void Pintar(QTreeWidget* aGrilla, const TListaTeclas& aLista);
    void Filtrar();
    // The list and rows of the page shown.
    QTreeWidget* GrillaActual() const;
    TListaTeclas& TeclasActuales();
    TListaAdicionalPage FAdicionalPage;
    QTabWidget* FPaginas = nullptr;
    QString FOwnerIDConfigKey;
    QList<QList<QAction*>> FActionList;
    TListaTeclas FTeclas;
    QTreeWidget* FLista = nullptr;
    QLineEdit* FBusqueda = nullptr;
};
