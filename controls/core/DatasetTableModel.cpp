/*
 * Turns the notices of a data link into Qt model signals. Changes of layout, data, cursor or state
 * go to Revisar, which compares the dataset with what was last announced and chooses between one
 * row inserted, one row removed, a full reset or nothing, then reports a moved cursor. Field edits
 * take a shorter way to dataChanged. Reads go by view position through Vista, because the record
 * being inserted has a row that the dataset's view does not count. Row count and columns may
 * change only between the begin and end calls, or the views would hold wrong indexes.
 */
#include "controls/core/DatasetTableModel.h"

#include <QVariant>

// The model's link with the data source.
class DatasetTableModel::TEnlace : public TDataLink {
public:
    explicit TEnlace(DatasetTableModel& aModelo) : FModelo(aModelo) {}

protected:
    void ActiveChanged() override
    {
        // Forced: the model resets even if version and row count equal those last recorded.
        FModelo.Revisar(true);
        emit FModelo.LinkActiveChanged();
    }
    void LayoutChanged() override { FModelo.Revisar(true); }
    void DataSetChanged() override { FModelo.Revisar(false); }
    void DataSetScrolled(int) override { FModelo.Revisar(false); }
    // The start and the cancelling of an insertion are seen here, by the state entering or leaving
    // dsInsert.
    void EditingChanged() override { FModelo.Revisar(false); }
    void UpdateData() override
    {
        if (FModelo.OnUpdateData)
            FModelo.OnUpdateData();
    }
    void RecordChanged(TField* aCampo) override
    {
        const int fila = FModelo.CurrentRow();
        if (fila < 0 || fila >= FModelo.FFilas) {
            FModelo.Revisar(false);
            return;
        }
        // Another version means the announced rows are out of date, so a dataChanged on them could
        // point at the wrong record; Revisar resets first.
        if (FModelo.FVersion != (DataSet() ? DataSet()->DataVersion() : 0)) {
            FModelo.Revisar(false);
            return;
        }
        // Without a field, or with one that is not a column, the range stays the whole row.
        int desde = 0, hasta = int(FModelo.FCampos.size()) - 1;
        if (aCampo) {
            for (int c = 0; c < int(FModelo.FCampos.size()); ++c)
                if (FModelo.FCampos[size_t(c)] == aCampo)
                    desde = hasta = c;
        }
        if (hasta >= 0)
            emit FModelo.dataChanged(FModelo.index(fila, desde), FModelo.index(fila, hasta));
    }

private:
    DatasetTableModel& FModelo;
};

namespace {

// Null becomes an invalid QVariant. Types without a case here, Decimal among them, go out as text.
QVariant AQVariant(const Variant& v)
{
    if (v.IsClear())
        return QVariant();
    switch (v.Type()) {
    case VarType::Boolean:
        return v.ToBool();
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return v.ToInt64();
    case VarType::Double:
    case VarType::Currency:
        return v.ToDouble();
    case VarType::Date:
        return ToQDateTime(v.ToDateTime());
    default:
        return v.ToString();
    }
}

}  // namespace

DatasetTableModel::DatasetTableModel(QObject* parent)
    : QAbstractTableModel(parent), FEnlace(std::make_unique<TEnlace>(*this))
{}

DatasetTableModel::~DatasetTableModel()
{
    // No notices while the model goes: its views may be going too.
    blockSignals(true);
    // Detached while the members that the notices touch still exist: FEnlace is declared before
    // them and so destroyed after them.
    FEnlace->SetDataSource(nullptr);
}

TDataSource* DatasetTableModel::DataSource() const { return FEnlace->DataSource(); }

void DatasetTableModel::SetDataSource(TDataSource* v)
{
    FEnlace->SetDataSource(v);
    Revisar(true);
    emit LinkActiveChanged();
}

void DatasetTableModel::SetFieldNames(const QStringList& v)
{
    FNombres = v;
    Revisar(true);
}

TField* DatasetTableModel::FieldOfColumn(int aColumna) const
{
    return aColumna >= 0 && aColumna < int(FCampos.size()) ? FCampos[size_t(aColumna)] : nullptr;
}

void DatasetTableModel::Columnas()
{
    FCampos.clear();
    TDataSet* ds = FEnlace->DataSet();
    if (!ds || !ds->Active())
        return;
    if (FNombres.isEmpty()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible())
                FCampos.push_back(ds->Fields(i));
        return;
    }
    // Names that the dataset lacks are skipped, so a column number is not a position in FNombres:
    // with A, X, B and no field X, B is column 1. Named fields are taken even when not visible.
    for (const QString& n : FNombres)
        if (TField* f = ds->FindField(n))
            FCampos.push_back(f);
}

void DatasetTableModel::Revisar(bool aForzar)
{
    TDataSet* ds = FEnlace->DataSet();
    const bool activo = ds && ds->Active();
    const quint64 version = activo ? ds->DataVersion() : 0;
    const bool insertando = activo && ds->State() == dsInsert;
    const int vista = activo ? ds->ViewRecordCount() : 0;
    // An insertion under way keeps its row. A new one takes the requested row if it lies within 0
    // and the record count, else the end: with 5 records a request for 2 gives 2, and a request
    // for 9 gives 5.
    const int nueva = !insertando ? -1 : FNueva >= 0 ? FNueva : FPedida >= 0 && FPedida <= vista ? FPedida : vista;
    // A request lasts until the next pass that finds no insertion, so PrepararInsercion has to
    // come right before Insert or Append.
    if (!insertando)
        FPedida = -1;
    const int filas = vista + (nueva >= 0 ? 1 : 0);
    // A reopened dataset may have new field objects (the notices come late while its controls were disabled).
    const std::vector<TField*> antes = FCampos;
    // Columnas works on FCampos itself; the old list is put back at once because the views must
    // see the old columns until beginResetModel.
    Columnas();
    const bool camposNuevos = antes != FCampos;
    FCampos = antes;
    const bool mismaVista = !aForzar && !camposNuevos && version == FVersion;
    // With 5 rows and the new one at 2, the former rows 2 to 4 become 3 to 5 and keep their
    // selection and scroll position.
    if (mismaVista && FNueva < 0 && nueva >= 0 && filas == FFilas + 1) {
        // An insert begins: one row more, the others as they were.
        beginInsertRows(QModelIndex(), nueva, nueva);
        FFilas = filas;
        FNueva = nueva;
        endInsertRows();
        FFilaActual = -2;  // the views moved their current row with the rows: tell them again
    } else if (mismaVista && FNueva >= 0 && nueva < 0 && filas == FFilas - 1) {
        // The insert is cancelled: its row goes.
        beginRemoveRows(QModelIndex(), FNueva, FNueva);
        FFilas = filas;
        FNueva = nueva;
        endRemoveRows();
        // -2 is no row CurrentRow can return, so the comparison below finds a difference and
        // notifies.
        FFilaActual = -2;
    } else if (aForzar || camposNuevos || version != FVersion || filas != FFilas || nueva != FNueva) {
        beginResetModel();
        Columnas();
        FVersion = version;
        FFilas = filas;
        FNueva = nueva;
        endResetModel();
    }
    const int actual = CurrentRow();
    if (actual != FFilaActual) {
        // Recorded even while SetCurrentRow silences the signal; otherwise the next pass would
        // announce that move late.
        FFilaActual = actual;
        if (!FMoviendo)
            emit CurrentRowChanged(actual);
    }
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFilas; }

int DatasetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FCampos.size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    TDataSet* ds = FEnlace->DataSet();
    TField* f = FieldOfColumn(index.column());
    if (!ds || !ds->Active() || !f)
        return QVariant();
    // The record being edited or inserted shows its pending values.
    const int fila = Vista(index.row());
    // The field object holds the pending values of the current record; other rows are read from
    // the dataset by position, without moving the cursor.
    const bool editando = fila < 0 || (ds->State() == dsEdit && fila == ds->CurrentViewIndex());
    switch (role) {
    case Qt::DisplayRole:
        // A text column shows its text on one line (a memo field's display text would be "(MEMO)").
        if (dynamic_cast<const TMemoField*>(f)) {
            QString texto = editando ? f->AsString() : ds->FieldValueAt(fila, f).ToString();
            // The pair goes first, so that a Windows line end gives one blank and not two.
            texto.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
            return texto;
        }
        return editando ? f->DisplayText() : ds->DisplayTextAt(fila, f);
    case Qt::EditRole:
        return AQVariant(editando ? f->AsVariant() : ds->ValueAt(fila, f));
    case Qt::TextAlignmentRole:
        return int((f->Alignment() == taRightJustify ? Qt::AlignRight
                    : f->Alignment() == taCenter     ? Qt::AlignHCenter
                                                     : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // The indicator marks the row being inserted with "*".
    if (orientation == Qt::Vertical)
        return section == FNueva ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
    TField* f = FieldOfColumn(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

bool DatasetTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    TField* f = orientation == Qt::Horizontal ? FieldOfColumn(section) : nullptr;
    if (!f || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    f->SetDisplayLabel(value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

int DatasetTableModel::CurrentRow() const
{
    TDataSet* ds = FEnlace->DataSet();
    if (!ds || !ds->Active())
        return -1;
    // The record being inserted has no view position, so its own row answers for the cursor.
    if (FNueva >= 0)
        return FNueva;
    return ds->CurrentViewIndex();
}

void DatasetTableModel::SetCurrentRow(int aFila)
{
    TDataSet* ds = FEnlace->DataSet();
    // The inserted row is refused as a target, having no view position to go to.
    if (!ds || !ds->Active() || aFila < 0 || aFila >= FFilas || aFila == CurrentRow() || Vista(aFila) < 0)
        return;
    FMoviendo = true;
    // The flag is cleared on leaving the scope, also when the move raises; left on, it would
    // silence CurrentRowChanged for good.
    struct TFin {
        bool& f;
        ~TFin() { f = false; }
    } fin{FMoviendo};
    ds->GotoBookmark(ds->BookmarkAt(Vista(aFila)));
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    TField* campo = FieldOfColumn(index.column());
    if (Editable && campo && campo->CanModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = FEnlace->DataSet();
    TField* campo = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !ds || !ds->Active() || !campo || !index.isValid())
        return false;
    // An insertion in progress is not left: the cursor stays on the new record.
    if (index.row() != CurrentRow() && ds->State() != dsInsert)
        SetCurrentRow(index.row());
    if (ds->State() == dsBrowse)
        ds->Edit();
    // No dataChanged is emitted here; it comes through the link's RecordChanged.
    campo->SetText(value.toString());
    return true;
}
