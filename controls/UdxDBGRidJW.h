#pragma once
// TDxDbgridJW: the data grid for keyboard entry with Enter. Enter moves to the next column (from the last one to
// the first column of the next record, or back to the first column on the last record); Shift+Enter moves back.
// After each column change made with Enter (never with Shift+Enter) the grid checks the column just left, once the
// move has settled (a queued call):
//   - a required field left Null or, for text, empty (blanks are not empty), brings the focus back to its
//     column and raises "Valor obligatorio" (shown through the message service); a pick-list column that is not a
//     date opens its editor instead;
//   - Enter on the last column of the last record appends a record when CanAppend allows it, posting the edited
//     record first;
//   - otherwise, when the focus did not leave the checked column, it goes to the first column.

#include "controls/UCWDBGridJw.h"

class TDxDbgridJW : public TDBGridJw {
    Q_OBJECT
public:
    explicit TDxDbgridJW(QWidget* parent = nullptr);

    // Enter on the last column of the last record may append a record.
    bool CanAppend = true;
    // Absolute index of the column focused before the last column change.
    int OldColumn = -1;
    // The pack's column-change notification.
    TNotifyEvent OnChangeColumn;

    // The check of a column left with Enter (run queued after the move); raises "Valor obligatorio".
    void Comprobar(int aOldRecno, int aOldColumn);
    int PrimeraColumna() const { return FPrimeraColumna; }
    int UltimaColumna() const { return FUltimaColumna; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int RecNoActual() const;
    void CalcularColumnas();
    void IrAColumna(int aColumna);
    int OldRecno = 0;
    int FPrimeraColumna = 0;
    int FUltimaColumna = 0;
    bool ChangingColumn = false;
    bool FEnter = false;  // the Enter key is down (without Shift) while the grid moves
};
