// The shortcut dialog "Configuración de teclas": the owner window's actions with their keys, a key combination
// captured for the focused row (refused when another action has it), the changes saved in one transaction and
// applied to the owner's actions at once, and the defaults put back for the window or for the whole table.
// `TListaTeclas` holds the rows and their rules without the window.
#pragma once

#include "forms/uFrmAncestroProcesoERP.h"

#include <QKeyCombination>
#include <QList>
#include <QPointer>

class QAction;
class QLineEdit;
class QTreeWidget;
class TConfigureKeys;

struct TFilaAccionTeclas {
    QString Descripcio;
    QString Accion;
    QString Teclas;
    bool Modificado = false;
    QPointer<QAction> Objeto;
};

class TListaTeclas {
public:
    QList<TFilaAccionTeclas> Filas;

    // Every visible action with tag 0 of the lists: its hint (status tip), else its caption without the first "&",
    // else its name; its keys from the shortcut table for the owner's form key.
    void Llenar(const QList<QList<QAction*>>& aListas, TConfigureKeys& aKeys, const QString& aOwnerKey);
    // Delete without modifiers: a row with keys loses them and is marked. False when nothing changed.
    bool Borrar(int aFila);
    // The combination's text for the row; another row with the same keys raises the duplicate message and nothing
    // changes.
    void Asignar(int aFila, QKeyCombination aTeclas);
    // Writes every marked row with its keys (inside the data module's transaction, see `Guardar`) and gives every
    // row's action the shortcut of its keys.
    void Escribir(TConfigureKeys& aKeys, const QString& aOwnerKey);
    // Runs `Escribir` in one transaction; the marks go when it committed.
    void Guardar(TConfigureKeys& aKeys, const QString& aOwnerKey);
    bool HayCambios() const;
};

class TfrmConfigureKeysERP : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    TfrmConfigureKeysERP(QWidget* aOwner, QString aIDOwner, QList<QList<QAction*>> aActionList);

    QAction *actValoresAnteriores, *actValoresAnteriorSistema, *actVerTeclasGenerales;
    QTreeWidget* lbxAcciones() const { return FLista; }
    QLineEdit* BusquedaRapida() const { return FBusqueda; }
    const TListaTeclas& Lista() const { return FTeclas; }
    // The module in use (the environment's unless given).
    TConfigureKeys* Keys = nullptr;

    void LlenarListas();
    // A key pressed on the list's focused row; true when it was taken.
    bool TeclaEnLista(QKeyCombination aTecla);
    // The defaults of the owner form, or (after the question) of the whole table.
    void RestaurarForm();
    void RestaurarSistema();

protected:
    void FormShow() override;
    void AceptarDatos() override;
    void CancelarDatos() override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    TConfigureKeys& K();
    void Pintar();
    void Filtrar();
    QString FOwnerIDConfigKey;
    QList<QList<QAction*>> FActionList;
    TListaTeclas FTeclas;
    QTreeWidget* FLista = nullptr;
    QLineEdit* FBusqueda = nullptr;
};
