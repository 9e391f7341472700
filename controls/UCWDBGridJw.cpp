#include "controls/UCWDBGridJw.h"

#include "controls/core/UCWDBGridJwReglas.h"
#include "controls/uControlesEntorno.h"
#include "data/UControlesKolvy_SQL.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

TDBGridJw::TDBGridJw(QWidget* parent) : QTableView(parent), FModelo(new DatasetTableModel(this))
{
    setModel(FModelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TituloPulsado(c); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int c) {
        if (OnDblClickTitle)
            OnDblClickTitle(this, c + 1);
    });
    // The grid's row and the dataset's cursor move together, without echoing each other.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (FSincronizando || !i.isValid())
            return;
        FSincronizando = true;
        FModelo->SetCurrentRow(i.row());
        FSincronizando = false;
    });
    const auto seguir = [this] {
        if (FSincronizando)
            return;
        FSincronizando = true;
        const int fila = FModelo->CurrentRow();
        if (fila >= 0)
            selectionModel()->setCurrentIndex(FModelo->index(fila, qMax(0, currentIndex().column())),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FSincronizando = false;
    };
    connect(FModelo, &DatasetTableModel::CurrentRowChanged, this, seguir);
    connect(FModelo, &QAbstractItemModel::modelReset, this, seguir);
}

TDBGridJw::~TDBGridJw() { disconnect(FModelo, nullptr, this, nullptr); }

void TDBGridJw::SetMultiSelect(bool v)
{
    setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TDBGridJw::MostrarFlecha()
{
    const bool flecha = TitleSort || FColSorted != -2;
    horizontalHeader()->setSortIndicatorShown(flecha && FColSorted >= 0);
    if (FColSorted >= 0)
        horizontalHeader()->setSortIndicator(FColSorted, FDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDBGridJw::TituloPulsado(int aColumna)
{
    if (TitleSort) {
        TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
        FDesc = SiguienteOrdenDescendente(FDesc, dynamic_cast<TCustomCB4TableJW*>(ds) != nullptr);
        FColSorted = aColumna;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            SortByCol(FColSorted + 1, FDesc);
        } catch (const std::exception& error) {
            QApplication::restoreOverrideCursor();
            Aplicacion().HandleException(this, error);
            MostrarFlecha();
            return;
        }
        QApplication::restoreOverrideCursor();
        MostrarFlecha();
    }
    selectionModel()->setCurrentIndex(FModelo->index(qMax(0, FModelo->CurrentRow()), aColumna),
                                      QItemSelectionModel::NoUpdate);
    if (OnTitleClick)
        OnTitleClick(this, aColumna);
}

void TDBGridJw::SortByCol(int ColJw, bool desc)
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    TField* f = FModelo->FieldOfColumn(ColJw - 1);
    if (!f || f->Lookup() || f->IsBlob() || f->FieldKind() != fkData)
        return;
    if (auto tabla = dynamic_cast<TCustomCB4TableJW*>(ds)) {
        tabla->SetIndexName(f->FieldName());
        return;
    }
    if (auto memoria = dynamic_cast<TMemData*>(ds)) {
        memoria->SetSortOptions(desc ? TMemDataSortOptions(soDesc) : TMemDataSortOptions());
        memoria->SetSortedField(f->FieldName());
        return;
    }
    if (auto consulta = dynamic_cast<TCustomADODataSet*>(ds)) {
        // The field objects go with the close: keep the name.
        const QString nombre = f->FieldName();
        ds->DisableControls();
        struct THabilitar {
            TDataSet* d;
            ~THabilitar() { d->EnableControls(); }
        } habilitar{ds};
        consulta->Close();
        consulta->SetCommandText(OrdenarSql(consulta->CommandText(), nombre, desc));
        consulta->Open();
        return;
    }
    KolvyMessageBox(QStringLiteral("Tipo dataware invalido"), QString(), 0x10);
}

void TDBGridJw::DeleteRows()
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!CanDelete || ReadOnly || !ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify())
        return;
    const QModelIndexList filas = selectionModel()->selectedRows();
    const int seleccionadas = MultiSelect() ? int(filas.size()) : 0;
    if (ConfirmDelete && !Confirmar(PreguntaBorrarFilas(seleccionadas)))
        return;
    bool seguir = true;
    if (OnDeleteRows)
        OnDeleteRows(this, seguir);
    if (!seguir)
        return;
    if (seleccionadas < 2) {
        ds->Delete();
        return;
    }
    QList<TBookmark> marcas;
    for (const QModelIndex& i : filas)
        marcas << ds->BookmarkAt(i.row());
    ds->DisableControls();
    struct THabilitar {
        TDataSet* d;
        ~THabilitar() { d->EnableControls(); }
    } habilitar{ds};
    for (const TBookmark& b : marcas)
        if (ds->BookmarkValid(b)) {
            ds->GotoBookmark(b);
            ds->Delete();
        }
}

void TDBGridJw::LlenaColHint() { FColHintList = ::LlenaColHint(FHint); }

void TDBGridJw::SetViewColHint(bool v)
{
    FViewColHint = v;
    if (v) {
        FColActual = -1;
        LlenaColHint();
    }
}

QString TDBGridJw::FocusedCellText() const
{
    const QModelIndex i = currentIndex();
    TField* f = FModelo->FieldOfColumn(i.isValid() ? i.column() : -1);
    try {
        return f ? f->Text() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

void TDBGridJw::mouseMoveEvent(QMouseEvent* e)
{
    if (FViewColHint) {
        const int columna = columnAt(int(e->position().x()));
        if (columna != FColActual) {
            FColActual = columna;
            setToolTip(HintDeColumna(FColHintList, columna));
        }
    }
    QTableView::mouseMoveEvent(e);
}

void TDBGridJw::keyPressEvent(QKeyEvent* e)
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (ReadOnly || !ds || !ds->Active()) {
        QTableView::keyPressEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    try {
        switch (e->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
            if (ctrl)
                return;
            break;
        case Qt::Key_Up:
            if (ctrl) {
                ds->First();
                return;
            }
            if (OnArrowUp) {
                OnArrowUp(this);
                return;
            }
            break;
        case Qt::Key_Down:
            if (ctrl) {
                ds->Last();
                return;
            }
            if (OnArrowDown) {
                OnArrowDown(this);
                return;
            }
            if (FModelo->CurrentRow() == FModelo->rowCount() - 1) {
                // Down on the last row appends a row only when rows may be inserted.
                if (CanInsert && ds->CanModify())
                    ds->Append();
                return;
            }
            break;
        case Qt::Key_Insert:
            if (ctrl && CanInsert && ds->CanModify())
                ds->Insert();
            return;
        case Qt::Key_Delete:
            DeleteRows();
            return;
        default:
            break;
        }
    } catch (const std::exception& error) {
        Aplicacion().HandleException(this, error);
        return;
    }
    QTableView::keyPressEvent(e);
}
