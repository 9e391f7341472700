#include "controls/core/DatasetTableModel.h"

#include <QVariant>

// The model's link with the data source.
class DatasetTableModel::TEnlace : public TDataLink {
public:
    explicit TEnlace(DatasetTableModel& aModelo) : FModelo(aModelo) {}

protected:
    void ActiveChanged() override
    {
        FModelo.Revisar(true);
        emit FModelo.LinkActiveChanged();
    }
    void LayoutChanged() override { FModelo.Revisar(true); }
    void DataSetChanged() override { FModelo.Revisar(false); }
    void DataSetScrolled(int) override { FModelo.Revisar(false); }
    void EditingChanged() override { FModelo.Revisar(false); }
    void RecordChanged(TField* aCampo) override
    {
        const int fila = FModelo.CurrentRow();
        if (fila < 0 || fila >= FModelo.FFilas) {
            FModelo.Revisar(false);
            return;
        }
        if (FModelo.FVersion != (DataSet() ? DataSet()->DataVersion() : 0)) {
            FModelo.Revisar(false);
            return;
        }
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
    for (const QString& n : FNombres)
        if (TField* f = ds->FindField(n))
            FCampos.push_back(f);
}

void DatasetTableModel::Revisar(bool aForzar)
{
    TDataSet* ds = FEnlace->DataSet();
    const bool activo = ds && ds->Active();
    const quint64 version = activo ? ds->DataVersion() : 0;
    const int filas = activo ? ds->ViewRecordCount() : 0;
    // A reopened dataset may have new field objects (the notices come late while its controls were disabled).
    const std::vector<TField*> antes = FCampos;
    Columnas();
    const bool camposNuevos = antes != FCampos;
    FCampos = antes;
    if (aForzar || camposNuevos || version != FVersion || filas != FFilas) {
        beginResetModel();
        Columnas();
        FVersion = version;
        FFilas = filas;
        endResetModel();
    }
    const int actual = CurrentRow();
    if (actual != FFilaActual) {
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
    // The record being edited shows its pending values.
    const bool editando = (ds->State() == dsEdit || ds->State() == dsInsert) && index.row() == ds->CurrentViewIndex();
    switch (role) {
    case Qt::DisplayRole:
        return editando ? f->DisplayText() : ds->DisplayTextAt(index.row(), f);
    case Qt::EditRole:
        return AQVariant(editando ? f->AsVariant() : ds->ValueAt(index.row(), f));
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
    if (orientation == Qt::Vertical)
        return section + 1;
    TField* f = FieldOfColumn(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

int DatasetTableModel::CurrentRow() const
{
    TDataSet* ds = FEnlace->DataSet();
    return ds && ds->Active() ? ds->CurrentViewIndex() : -1;
}

void DatasetTableModel::SetCurrentRow(int aFila)
{
    TDataSet* ds = FEnlace->DataSet();
    if (!ds || !ds->Active() || aFila < 0 || aFila >= FFilas || aFila == CurrentRow())
        return;
    FMoviendo = true;
    struct TFin {
        bool& f;
        ~TFin() { f = false; }
    } fin{FMoviendo};
    ds->GotoBookmark(ds->BookmarkAt(aFila));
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
    if (index.row() != CurrentRow() && ds->State() != dsInsert)
        SetCurrentRow(index.row());
    if (ds->State() == dsBrowse)
        ds->Edit();
    campo->SetText(value.toString());
    return true;
}
