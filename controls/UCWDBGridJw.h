#pragma once
// TDBGridJw: the data grid over a data source (one row per record, one column per visible field, through
// DatasetTableModel). A click on a column title sorts (TitleSort): a memory table by its sorted field, a table
// dataset by its index, a query by rewriting its ORDER BY (controls/core/UCWDBGridJwReglas.h); the header shows the
// sort arrow. Delete and Ctrl+Delete delete the current or the selected rows after a Yes/No question (the message
// service); CanInsert false keeps Down on the last row and Insert from adding rows; OnArrowUp/OnArrowDown may take
// the arrow keys; ViewColHint shows one line of Hint per column.
//
// Not here yet: the cell editor and its pop-up lists, the frozen fixed data columns and the custom-draw strategy.

#include "controls/core/DatasetTableModel.h"

#include <QTableView>
#include <functional>

class TDBGridJw : public QTableView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TDblClickTitleEvent = std::function<void(QObject* Sender, int ColJw)>;
    using TNotifyEventContinue = std::function<void(QObject* Sender, bool& Continue)>;

    explicit TDBGridJw(QWidget* parent = nullptr);
    ~TDBGridJw() override;

    TDataSource* DataSource() const { return FModelo->DataSource(); }
    void SetDataSource(TDataSource* v) { FModelo->SetDataSource(v); }
    DatasetTableModel* Modelo() const { return FModelo; }

    bool CanInsert = true;
    bool CanDelete = true;
    bool ConfirmDelete = true;
    bool ReadOnly = false;
    bool TitleSort = false;
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool v);
    int ColSorted() const { return FColSorted; }
    bool SortedDesc() const { return FDesc; }
    // The text the hints are taken from, one line per data column.
    QString Hint() const { return FHint; }
    void SetHint(const QString& v) { FHint = v; }
    bool ViewColHint() const { return FViewColHint; }
    void SetViewColHint(bool v);

    // Sorts by grid column ColJw (from 1).
    void SortByCol(int ColJw, bool desc);
    virtual void DeleteRows();
    void LlenaColHint();
    // The selected field's text ("" when there is none).
    QString FocusedCellText() const;

    TDblClickTitleEvent OnDblClickTitle;
    TNotifyEventContinue OnDeleteRows;
    TNotifyEvent OnArrowUp;
    TNotifyEvent OnArrowDown;
    std::function<void(QObject* Sender, int Column)> OnTitleClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void TituloPulsado(int aColumna);
    void MostrarFlecha();
    DatasetTableModel* FModelo;
    int FColSorted = -2;
    bool FDesc = false;
    QString FHint;
    QStringList FColHintList;
    bool FViewColHint = false;
    int FColActual = -1;
    bool FSincronizando = false;
};
