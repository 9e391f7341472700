#pragma once
// TGridContainerQx: a panel that hosts exactly one data grid (TDBGridJw) with a small navigation toolbar along its
// bottom edge (delete, insert, last, next, previous and first row) and the same six commands at the end of every
// column's pop-up menu (built the first time the grid's link becomes active with columns).
//
// TAccionesGrilla holds the six actions, their 11-pixel images (the repository's grid-navigation images) and the
// toolbar (12 x 12 buttons, 14 high); every grid container of the program uses it. Delete and insert are enabled
// by the rules of controls/core/uGridContainerQxReglas.h, the moves while the dataset is open and has somewhere to
// go. A failure while an action runs (deleting a row the database refuses, say) is shown through the message
// service and the action stops there.

#include "controls/UCWStdJw.h"
#include "controls/core/uGridContainerQxReglas.h"

#include <QIcon>
#include <QList>
#include <functional>
#include <memory>

class QAction;
class QToolBar;
class TDBGridJw;
class TDataSource;
class TDataSet;

class TAccionesGrilla : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // The actions act on the grid's dataset, or on the data source given while the grid has none.
    TAccionesGrilla(QWidget* aContenedor, TDataSource* aDataSource);
    ~TAccionesGrilla() override;

    QAction* Accion(TIndiceAccion a) const { return FAcciones.at(a); }
    const QList<QAction*>& Acciones() const { return FAcciones; }
    QToolBar* Toolbar() const { return FToolbar; }
    const QList<QIcon>& ImageList() const { return FImagenes; }

    TDBGridJw* Grid() const { return FGrid; }
    void SetGrid(TDBGridJw* aGrid);
    TDataSet* DataSet() const;

    // Enables the actions for the grid's state now (also run on every change of the grid's data).
    void Actualizar();
    void Ejecutar(TIndiceAccion a);

    // Replaces the grid's own deletion for the delete action.
    TNotifyEvent OnDeleteRows;
    // The deletion when OnDeleteRows is not set (default: the grid's DeleteRows, with its question).
    std::function<void()> EliminarFilas;
    // An extra condition for delete (the summaries container: the focused row is a data row).
    std::function<bool()> PuedeEliminarExtra;

private:
    TEstadoGrilla Estado() const;
    QWidget* FContenedor;
    TDataSource* FDataSource;
    TDBGridJw* FGrid = nullptr;
    QList<QAction*> FAcciones;
    QList<QIcon> FImagenes;
    QToolBar* FToolbar;
    QList<QMetaObject::Connection> FConexiones;
};

class TGridContainerQx : public TPanelJw {
    Q_OBJECT
public:
    explicit TGridContainerQx(QWidget* parent = nullptr);
    ~TGridContainerQx() override;

    // Places a grid in the container. Raises Exception for a control that is not a TDBGridJw and for a second
    // grid; the refused control is not added.
    void InsertarGrilla(QWidget* aControl);
    // The first child that is a TDBGridJw (none: nullptr).
    TDBGridJw* Grid() const;
    void SetGridProperties(TDBGridJw* aGrid);

    TAccionesGrilla& Acciones() const { return *FAcciones; }
    QToolBar* Toolbar() const;
    bool PopupsCreated() const { return FPopupsCreated; }

    // Replaces the grid's own deletion for the delete action.
    TAccionesGrilla::TNotifyEvent& OnDeleteRows() { return FAcciones->OnDeleteRows; }

private:
    void GridLinkActive();
    void MostrarMenuColumna(const QPoint& aGlobal, int aColumna);
    std::unique_ptr<TDataSource> FDatasource;
    bool FPopupsCreated = false;
    std::unique_ptr<TAccionesGrilla> FAcciones;
};
