#pragma once
// TPieGrillaJw: the footer row under a grid's rows. Each visible column's summary text (TextoPie) is written under
// it, right-aligned, following the columns' widths and the horizontal scroll. The grid places it under its rows and
// shows it while any footer summary exists; the grid container's footer is this one.

#include <QWidget>
#include <functional>

class QTableView;

class TPieGrillaJw : public QWidget {
    Q_OBJECT
public:
    TPieGrillaJw(QTableView* aGrid, std::function<QString(int)> aTexto);
    QTableView* Grid() const { return FGrid; }
    QString Texto(int aColumna) const { return FTexto ? FTexto(aColumna) : QString(); }
    // The width a column needs for its footer text to show whole (0 without one): a total wider than its column
    // would lose its first digits, the text being right-aligned in the cell.
    int AnchoNecesario(int aColumna) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTableView* FGrid;
    std::function<QString(int)> FTexto;
};
