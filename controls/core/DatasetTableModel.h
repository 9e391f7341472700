#pragma once
// DatasetTableModel: one table model over a data source, for every list of the control library (grids, pop-up
// lists, the lookup combo's list). Rows are the dataset's records in view order, read by position without moving
// the cursor; columns are the visible fields (or the fields named). The model resets when the records or the view
// change (open, close, post, delete, filter, sort: the dataset's DataVersion), reports a field edit of the current
// record as dataChanged, and follows the cursor (CurrentRowChanged); SetCurrentRow moves the cursor without the
// change coming back as a second notice.
//
// While the dataset inserts a record, the record being inserted is a row of its own: at the row the insertion was
// prepared for (PrepararInsercion: the grid's Insert at the current row), else after the last row (an append); the
// rows from there on move down one place until the record is posted or cancelled.

#include "platform/dataset/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>

class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetTableModel(QObject* parent = nullptr);
    ~DatasetTableModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* v);
    // The columns by field name; empty: every visible field.
    QStringList FieldNames() const { return FNombres; }
    void SetFieldNames(const QStringList& v);
    TField* FieldOfColumn(int aColumna) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the field's display text; EditRole: the value; TextAlignmentRole: the field's alignment.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's caption is its field's display label: setting it relabels the field.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Editable while Editable is on and the field can be written.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the text into the field of that row (the cursor moves there; the dataset enters edit state). Failures
    // travel on to the caller.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool Editable = false;
    // Asked when the dataset is about to post: the view writes the value still open in its cell editor.
    std::function<void()> OnUpdateData;

    // The cursor's row (-1 without one); moving it moves the dataset's cursor.
    int CurrentRow() const;
    void SetCurrentRow(int aFila);
    // The row the next inserted record shows at (-1: after the last row). Call it before Insert or Append.
    void PrepararInsercion(int aFila) { FPedida = aFila; }
    // The row of the record being inserted (-1 when the dataset is not inserting).
    int FilaInsertada() const { return FNueva; }

signals:
    void CurrentRowChanged(int aFila);
    // The data source was set or its dataset opened or closed (the grid's link became active or inactive).
    void LinkActiveChanged();

private:
    class TEnlace;
    void Revisar(bool aForzar);
    void Columnas();
    // The dataset's view position of a row (-1 for the row being inserted).
    int Vista(int aFila) const { return FNueva < 0 || aFila < FNueva ? aFila : aFila == FNueva ? -1 : aFila - 1; }

    std::unique_ptr<TEnlace> FEnlace;
    QStringList FNombres;
    std::vector<TField*> FCampos;
    quint64 FVersion = 0;
    int FFilas = 0;
    int FFilaActual = -1;
    int FPedida = -1;
    int FNueva = -1;
    bool FMoviendo = false;
};
