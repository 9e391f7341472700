#include "controls/UdxDBGRidJW.h"

#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"
#include "platform/rtl/Exceptions.h"

#include <QKeyEvent>
#include <QPointer>

namespace {
constexpr int MB_ICONERROR = 0x10;

bool EsFecha(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }
}  // namespace

TDxDbgridJW::TDxDbgridJW(QWidget* parent) : TDBGridJw(parent) {}

int TDxDbgridJW::RecNoActual() const
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    return ds && ds->Active() ? ds->RecNo() : 0;
}

void TDxDbgridJW::CalcularColumnas()
{
    FPrimeraColumna = model()->columnCount();
    FUltimaColumna = 0;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c) && !ColumnOf(c).ReadOnly) {
            FPrimeraColumna = std::min(FPrimeraColumna, c);
            FUltimaColumna = std::max(FUltimaColumna, c);
        }
}

void TDxDbgridJW::IrAColumna(int aColumna)
{
    const int fila = std::max(0, currentIndex().row());
    setCurrentIndex(model()->index(fila, aColumna));
}

void TDxDbgridJW::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!enter || state() == QAbstractItemView::EditingState || model()->columnCount() == 0) {
        TDBGridJw::keyPressEvent(e);
        return;
    }
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    CalcularColumnas();
    const QModelIndex actual = currentIndex();
    int fila = std::max(0, actual.row());
    int columna = actual.column();
    const int paso = shift ? -1 : 1;
    do {
        columna += paso;
    } while (columna >= 0 && columna < model()->columnCount() &&
             (isColumnHidden(columna) || ColumnOf(columna).ReadOnly));
    if (columna > FUltimaColumna || columna >= model()->columnCount()) {
        columna = FPrimeraColumna;
        if (fila + 1 < model()->rowCount())
            ++fila;
    } else if (columna < FPrimeraColumna || columna < 0) {
        columna = FUltimaColumna;
        if (fila > 0)
            --fila;
    }
    FEnter = !shift;
    setCurrentIndex(model()->index(fila, columna));
    FEnter = false;
    e->accept();
}

void TDxDbgridJW::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The dataset follows the grid before the notices below read its record number.
    const int fila = current.isValid() ? FilaModelo(current.row()) : -1;
    if (fila >= 0 && current.row() != previous.row() && Modelo()->CurrentRow() != fila)
        Modelo()->SetCurrentRow(fila);
    TDBGridJw::currentChanged(current, previous);
    if (ChangingColumn)
        return;
    if (current.column() != previous.column()) {
        if (FEnter && previous.isValid()) {
            const int recno = OldRecno;
            const int columna = OldColumn;
            QPointer<TDxDbgridJW> yo(this);
            QMetaObject::invokeMethod(
                this,
                [yo, recno, columna] {
                    if (!yo)
                        return;
                    try {
                        yo->Comprobar(recno, columna);
                    } catch (const Exception& e) {
                        KolvyMessageBox(e.Message(), yo->window()->windowTitle(), MB_ICONERROR);
                    }
                },
                Qt::QueuedConnection);
        }
        if (OnChangeColumn)
            OnChangeColumn(this);
        OldColumn = current.column();
        OldRecno = RecNoActual();
    } else if (current.row() != previous.row() && !FEnter) {
        OldRecno = RecNoActual();
    }
}

void TDxDbgridJW::Comprobar(int aOldRecno, int aOldColumn)
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || aOldColumn < 0 || aOldColumn >= model()->columnCount())
        return;
    struct TCambiando {
        bool& b;
        explicit TCambiando(bool& v) : b(v) { b = true; }
        ~TCambiando() { b = false; }
    } cambiando(ChangingColumn);

    CalcularColumnas();
    TField* campo = Modelo()->FieldOfColumn(aOldColumn);
    // A required field left Null, or a required text left empty (blanks are a value).
    const bool vacio = campo && campo->Required() &&
                       (campo->IsNull() || (campo->DataType() == ftString && campo->AsString().isEmpty()));
    if (vacio) {
        IrAColumna(aOldColumn);
        OldColumn = aOldColumn;
        const TColumnJw columna = ColumnOf(aOldColumn);
        if (!columna.PickList.isEmpty() && !EsFecha(campo->DataType())) {
            edit(currentIndex());
            return;
        }
        throw Exception(QStringLiteral("Valor obligatorio"));
    }
    const int actual = currentIndex().column();
    if (aOldColumn == FUltimaColumna && actual == FPrimeraColumna &&
        (aOldRecno == ds->RecordCount() || aOldRecno == 0)) {
        if (CanAppend) {
            if ((ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified())
                ds->Post();
            ds->Append();
        }
        return;
    }
    if (aOldColumn == actual)
        IrAColumna(FPrimeraColumna);
}
