#include "controls/uGridContainerQx.h"

#include "controls/UCWDBGridJw.h"
#include "controls/uControlesEntorno.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int MB_ICONERROR = 0x10;

QIcon Imagen11(const char* aNombre)
{
    const QPixmap p = ImagenControl(QString::fromLatin1(aNombre));
    if (p.isNull())
        return QIcon();
    return QIcon(p.scaled(11, 11, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
}  // namespace

// --- The six actions --------------------------------------------------------------------------------------------

TAccionesGrilla::TAccionesGrilla(QWidget* aContenedor, TDataSource* aDataSource)
    : QObject(aContenedor), FContenedor(aContenedor), FDataSource(aDataSource)
{
    FToolbar = new QToolBar(aContenedor);
    FToolbar->setObjectName(QStringLiteral("Toolbar"));
    FToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FToolbar->setIconSize(QSize(11, 11));
    FToolbar->setMovable(false);
    FToolbar->setFixedHeight(14);
    FToolbar->setContentsMargins(0, 0, 0, 0);
    FToolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 0px; padding: 0px; }"));
    for (int i = 0; i < int(AccionesGrilla().size()); ++i) {
        const TAccionGrilla& a = AccionesGrilla()[size_t(i)];
        FImagenes << Imagen11(a.Nombre);
        auto accion = new QAction(FImagenes.back(), QString::fromUtf8(a.Caption), this);
        accion->setToolTip(QString::fromUtf8(a.Hint));
        accion->setStatusTip(QString::fromUtf8(a.Hint));
        accion->setEnabled(i < iaUltimo);
        connect(accion, &QAction::triggered, this, [this, i] { Ejecutar(TIndiceAccion(i)); });
        FAcciones << accion;
        FToolbar->addAction(accion);
        if (auto b = qobject_cast<QToolButton*>(FToolbar->widgetForAction(accion))) {
            b->setFixedSize(12, 12);
            b->setAutoRaise(true);
        }
    }
    EliminarFilas = [this] {
        if (FGrid)
            FGrid->DeleteRows();
    };
    Actualizar();
}

TAccionesGrilla::~TAccionesGrilla()
{
    for (const auto& c : FConexiones)
        disconnect(c);
}

void TAccionesGrilla::SetGrid(TDBGridJw* aGrid)
{
    for (const auto& c : FConexiones)
        disconnect(c);
    FConexiones.clear();
    FGrid = aGrid;
    if (FGrid) {
        auto* m = FGrid->Modelo();
        const auto actualizar = [this] { Actualizar(); };
        FConexiones << connect(m, &QAbstractItemModel::modelReset, this, actualizar)
                    << connect(m, &QAbstractItemModel::dataChanged, this, actualizar)
                    << connect(m, &QAbstractItemModel::rowsInserted, this, actualizar)
                    << connect(m, &QAbstractItemModel::rowsRemoved, this, actualizar)
                    << connect(m, &DatasetTableModel::CurrentRowChanged, this, actualizar)
                    << connect(m, &DatasetTableModel::LinkActiveChanged, this, actualizar)
                    << connect(FGrid, &QObject::destroyed, this, [this] { FGrid = nullptr; });
    }
    Actualizar();
}

TDataSet* TAccionesGrilla::DataSet() const
{
    TDataSource* ds = FGrid && FGrid->DataSource() ? FGrid->DataSource() : FDataSource;
    return ds ? ds->DataSet() : nullptr;
}

TEstadoGrilla TAccionesGrilla::Estado() const
{
    TEstadoGrilla e;
    e.HayGrilla = FGrid != nullptr;
    TDataSet* ds = DataSet();
    e.Abierto = e.HayGrilla && ds && ds->Active();
    if (FGrid) {
        e.CanDelete = FGrid->CanDelete;
        e.CanInsert = FGrid->CanInsert;
        e.ReadOnly = FGrid->ReadOnly();
    }
    if (e.Abierto) {
        e.RecNo = ds->RecNo();
        e.CanModify = ds->CanModify();
    }
    return e;
}

void TAccionesGrilla::Actualizar()
{
    const TEstadoGrilla e = Estado();
    TDataSet* ds = e.Abierto ? DataSet() : nullptr;
    FAcciones[iaEliminar]->setEnabled(PuedeEliminarFila(e) && (!PuedeEliminarExtra || PuedeEliminarExtra()));
    FAcciones[iaInsertar]->setEnabled(PuedeInsertarFila(e));
    const bool hayDatos = ds && !ds->IsEmpty();
    FAcciones[iaUltimo]->setEnabled(hayDatos && !ds->Eof() && ds->RecNo() < ds->RecordCount());
    FAcciones[iaSiguiente]->setEnabled(hayDatos && !ds->Eof() && ds->RecNo() < ds->RecordCount());
    FAcciones[iaAnterior]->setEnabled(hayDatos && !ds->Bof() && ds->RecNo() > 1);
    FAcciones[iaPrimero]->setEnabled(hayDatos && !ds->Bof() && ds->RecNo() > 1);
}

void TAccionesGrilla::Ejecutar(TIndiceAccion a)
{
    if (FGrid && FGrid->isEnabled() && FGrid->isVisible())
        FGrid->setFocus();
    else
        FContenedor->setFocus();
    TDataSet* ds = DataSet();
    try {
        switch (a) {
        case iaEliminar:
            if (OnDeleteRows)
                OnDeleteRows(FContenedor);
            else if (EliminarFilas)
                EliminarFilas();
            break;
        case iaPrimero:
            if (ds)
                ds->SetRecNo(1);
            break;
        case iaInsertar:
            if (FGrid)
                FGrid->clearSelection();
            if (ds)
                ds->Insert();
            break;
        case iaUltimo:
            if (ds)
                ds->Last();
            break;
        case iaSiguiente:
            if (ds)
                ds->Next();
            break;
        case iaAnterior:
            if (ds)
                ds->Prior();
            break;
        }
    } catch (const Exception& e) {
        KolvyMessageBox(e.Message(), FContenedor->window()->windowTitle(), MB_ICONERROR);
    } catch (const std::exception& e) {
        KolvyMessageBox(QString::fromLocal8Bit(e.what()), FContenedor->window()->windowTitle(), MB_ICONERROR);
    }
    Actualizar();
}

// --- The container ----------------------------------------------------------------------------------------------

TGridContainerQx::TGridContainerQx(QWidget* parent) : TPanelJw(parent), FDatasource(std::make_unique<TDataSource>())
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto caja = new QVBoxLayout(this);
    caja->setContentsMargins(1, 1, 1, 1);
    caja->setSpacing(0);
    FAcciones = std::make_unique<TAccionesGrilla>(this, FDatasource.get());
    FAcciones->setParent(nullptr);
    caja->addStretch();
    caja->addWidget(FAcciones->Toolbar());
}

TGridContainerQx::~TGridContainerQx()
{
    // The actions go before the grid and the panel.
    if (TDBGridJw* g = Grid())
        disconnect(g->Modelo(), nullptr, this, nullptr);
    FAcciones.reset();
}

QToolBar* TGridContainerQx::Toolbar() const { return FAcciones->Toolbar(); }

TDBGridJw* TGridContainerQx::Grid() const
{
    for (QObject* o : children())
        if (auto g = qobject_cast<TDBGridJw*>(o))
            return g;
    return nullptr;
}

void TGridContainerQx::InsertarGrilla(QWidget* aControl)
{
    auto grid = qobject_cast<TDBGridJw*>(aControl);
    if (!grid)
        throw Exception(
            QStringLiteral("Lo siento, el componente TGridContainerQx sólo funciona con grillas TDBGridJw"));
    if (Grid() && Grid() != grid)
        throw Exception(TextoSegundaGrilla(QString::fromLatin1(metaObject()->className())));
    grid->setParent(this);
    SetGridProperties(grid);
}

void TGridContainerQx::SetGridProperties(TDBGridJw* aGrid)
{
    if (!aGrid)
        return;
    auto caja = static_cast<QVBoxLayout*>(layout());
    if (caja->indexOf(aGrid) < 0) {
        // The grid fills the container above the toolbar.
        delete caja->takeAt(0);
        caja->insertWidget(0, aGrid, 1);
    }
    aGrid->show();
    FAcciones->SetGrid(aGrid);
    connect(aGrid->Modelo(), &DatasetTableModel::LinkActiveChanged, this, &TGridContainerQx::GridLinkActive,
            Qt::UniqueConnection);
    aGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    aGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(aGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this, aGrid](const QPoint& p) {
        MostrarMenuColumna(aGrid->horizontalHeader()->mapToGlobal(p), aGrid->horizontalHeader()->logicalIndexAt(p));
    });
    connect(aGrid, &QWidget::customContextMenuRequested, this, [this, aGrid](const QPoint& p) {
        MostrarMenuColumna(aGrid->viewport()->mapToGlobal(p), aGrid->columnAt(p.x()));
    });
    GridLinkActive();
}

void TGridContainerQx::GridLinkActive()
{
    TDBGridJw* grid = Grid();
    if (!grid)
        return;
    FAcciones->Actualizar();
    // The column menus, once, as soon as the grid has columns.
    DatasetTableModel* m = grid->Modelo();
    if (FPopupsCreated || m->columnCount() == 0)
        return;
    FPopupsCreated = true;
    for (int c = 0; c < m->columnCount(); ++c) {
        TField* campo = m->FieldOfColumn(c);
        if (!campo)
            continue;
        TColumnJw& columna = grid->Column(campo->FieldName());
        if (!columna.PopupMenu)
            columna.PopupMenu = new QMenu(grid);
        else
            columna.PopupMenu->addSeparator();
        for (int a = int(FAcciones->Acciones().size()) - 1; a >= 0; --a)
            columna.PopupMenu->addAction(FAcciones->Accion(TIndiceAccion(a)));
        columna.PopupMenu->addSeparator();
    }
}

void TGridContainerQx::MostrarMenuColumna(const QPoint& aGlobal, int aColumna)
{
    TDBGridJw* grid = Grid();
    if (!grid || aColumna < 0)
        return;
    TField* campo = grid->Modelo()->FieldOfColumn(aColumna);
    if (!campo)
        return;
    const TColumnJw columna = grid->ColumnOf(aColumna);
    if (columna.PopupMenu) {
        FAcciones->Actualizar();
        columna.PopupMenu->popup(aGlobal);
    }
}
