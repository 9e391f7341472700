/*
 * Shows the branches as table rows with a tick box and lets the user settle on a subset. The
 * constructor builds the table and the two mark-all actions. FormCreate then loads rows from the
 * data module and FormShow adds those of the caller's query, both through AgregarFilas, which
 * applies the preselection. From then on the ticks live only in the grid: MarcarTodas changes them
 * there, and Filas reads them back when the user accepts.
 */
#include "books/ventanas/ufrmSeleccionadorSucursales.h"

#include "books/udmLibro.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/ADODataSet.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>

namespace {

// The order must match the header labels, and the count must match the column count, both set in
// the constructor.
enum Columna { colSeleccionado, colNroSucursal, colDescripcion, colRUT };

// Leaves out the editable and user-checkable flags, so the cell can be selected but not changed.
// The table takes ownership once the item is passed to setItem.
QTableWidgetItem* Celda(const QString& Texto)
{
    auto* c = new QTableWidgetItem(Texto);
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return c;
}

}  // namespace

TfrmSeleccionadorSucursales::TfrmSeleccionadorSucursales(QWidget* Owner, TdmLibro* dmLibro,
                                                         const QString& SucursalesSeleccionadas,
                                                         bool AFiltraSucursalesSinRutOFecha)
    : TfrmAncestroProcesoERP(Owner), FdmLibro(dmLibro), FFiltraSucursalesSinRutOFecha(AFiltraSucursalesSinRutOFecha)
{
    setObjectName(QStringLiteral("frmSeleccionadorSucursales"));
    setWindowTitle(QStringLiteral("Selección de sucursales"));
    // An empty text leaves the list empty, which is how AplicarSeleccionSucursales is told that
    // there is no preselection.
    if (!SucursalesSeleccionadas.isEmpty())
        FSucursalesSeleccionadas = SepararSucursales(SucursalesSeleccionadas);

    cxSucursales = new QTableWidget(this);
    cxSucursales->setObjectName(QStringLiteral("cxSucursales"));
    cxSucursales->setColumnCount(4);
    cxSucursales->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Número"), QStringLiteral("Nombre"), QStringLiteral("Rut")});
    cxSucursales->horizontalHeader()->setStretchLastSection(true);
    cxSucursales->verticalHeader()->hide();
    cxSucursales->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxSucursales->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editing only. The tick boxes still react, because their toggling depends on
    // the item's user-checkable flag.
    cxSucursales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(cxSucursales);

    actAceptar->setShortcut(QKeySequence(Qt::Key_F10));
    actSeleccionarTodos = new QAction(QStringLiteral("Seleccionar todos"), this);
    actSeleccionarTodos->setObjectName(QStringLiteral("actSeleccionarTodos"));
    actSeleccionarTodos->setProperty("ImageIndex", 81);
    actDeseleccionarTodos = new QAction(QStringLiteral("Deseleccionar todos"), this);
    actDeseleccionarTodos->setObjectName(QStringLiteral("actDeseleccionarTodos"));
    actDeseleccionarTodos->setProperty("ImageIndex", 80);
    BarraUtiles()->addAction(actSeleccionarTodos);
    BarraUtiles()->addAction(actDeseleccionarTodos);
    connect(actSeleccionarTodos, &QAction::triggered, this, [this] { MarcarTodas(true); });
    connect(actDeseleccionarTodos, &QAction::triggered, this, [this] { MarcarTodas(false); });
    resize(560, 400);
}

void TfrmSeleccionadorSucursales::FormCreate()
{
    TfrmAncestroProcesoERP::FormCreate();
    // Drops the rows but keeps the four columns and their headers, so AgregarFilas can append from
    // row 0.
    cxSucursales->setRowCount(0);
    if (FdmLibro)
        if (TDataSet* d = FdmLibro->CargarSucursales(FFiltraSucursalesSinRutOFecha))
            AgregarFilas(FilasSucursales(*d));
}

// The base version runs first, so the visibility and enabled states set here are applied on top of
// what it did.
void TfrmSeleccionadorSucursales::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    OcultarAccionesRegistro();
    OcultarNavegacion();
    OcultarAccionesTeclado();
    OcultarPopUp();
    OcultarConfigurarTeclas();
    for (QAction* a : {actAyuda, actActualizar, actImprimir, actSalir})
        if (a)
            a->setVisible(false);
    // These four are used without a null check, so they must all exist before the window shows.
    for (QAction* a : {actAceptar, actCancelar, actSeleccionarTodos, actDeseleccionarTodos}) {
        a->setVisible(true);
        a->setEnabled(true);
    }
    cxSucursales->setColumnWidth(colSeleccionado, 100);
    cxSucursales->setColumnWidth(colNroSucursal, 100);
    // The query is closed before its text is replaced and then opened again. Its rows go below
    // those already loaded by FormCreate.
    if (DstConsultas) {
        DstConsultas->Close();
        DstConsultas->SetCommandText(SentenciaSucursalesSeleccionador());
        DstConsultas->Open();
        AgregarFilas(FilasSucursales(*DstConsultas));
    }
}

// Works on a copy, because the selection is marked in the rows themselves. Each row is inserted at
// the current row count: with 3 rows present, the first new one gets index 3.
void TfrmSeleccionadorSucursales::AgregarFilas(const std::vector<TFilaSucursal>& Nuevas)
{
    std::vector<TFilaSucursal> filas = Nuevas;
    AplicarSeleccionSucursales(filas, FSucursalesSeleccionadas);
    for (const TFilaSucursal& f : filas) {
        const int fila = cxSucursales->rowCount();
        cxSucursales->insertRow(fila);
        auto* marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The state must be set even for an unticked row, since an item without a check state
        // shows no box.
        marca->setCheckState(f.Seleccionado ? Qt::Checked : Qt::Unchecked);
        cxSucursales->setItem(fila, colSeleccionado, marca);
        cxSucursales->setItem(fila, colNroSucursal, Celda(f.Numero));
        cxSucursales->setItem(fila, colDescripcion, Celda(f.Descripcion));
        cxSucursales->setItem(fila, colRUT, Celda(f.Rut));
    }
}

// Relies on AgregarFilas having put an item in all four columns of each row, as item() gives null
// for a cell that was never filled.
std::vector<TFilaSucursal> TfrmSeleccionadorSucursales::Filas() const
{
    std::vector<TFilaSucursal> filas;
    for (int i = 0; i < cxSucursales->rowCount(); ++i)
        filas.push_back({cxSucursales->item(i, colNroSucursal)->text(), cxSucursales->item(i, colDescripcion)->text(),
                         cxSucursales->item(i, colRUT)->text(),
                         cxSucursales->item(i, colSeleccionado)->checkState() == Qt::Checked});
    return filas;
}

void TfrmSeleccionadorSucursales::MarcarTodas(bool Marcar)
{
    for (int i = 0; i < cxSucursales->rowCount(); ++i)
        cxSucursales->item(i, colSeleccionado)->setCheckState(Marcar ? Qt::Checked : Qt::Unchecked);
    // Moves the current cell to the first row; an empty grid has no such cell.
    if (cxSucursales->rowCount() > 0)
        cxSucursales->setCurrentCell(0, colSeleccionado);
}

void TfrmSeleccionadorSucursales::ActAceptarExecute(QObject*)
{
    // The grid is read afresh here, and the stored selection is replaced only after the check for
    // an empty result. Edit mode and modal result are set before close(), so both are in place
    // when closing starts.
    const QStringList elegidas = SucursalesMarcadas(Filas());
    if (elegidas.isEmpty()) {
        KolvyMessageBoxActiveForm(MensajeSinSucursalSeleccionada(), QStringLiteral("Atención"), 0);
        return;
    }
    FSucursalesSeleccionadas = elegidas;
    SetModoEdit(false);
    SetModalResult(1);
    close();
}

void TfrmSeleccionadorSucursales::CancelarDatos()
{
    SetModoEdit(false);
    SetModalResult(2);
    close();
}

// Answers false in every case, after Cancelar() has run. The closing done by this class is in
// CancelarDatos, with result 2.
bool TfrmSeleccionadorSucursales::PuedeCerrarConEscape()
{
    Cancelar();
    return false;
}
