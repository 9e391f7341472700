#pragma once
// Two touches the registry's windows share: the minimise button of the head office's windows, and the fit of a
// grid's columns to their content and to their titles (drawn in bold by the grid's header).

#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QWidget>

// Adds the minimise button to the window's border; a window already on screen is shown again, since changing its
// flags hides it.
inline void AgregarBotonMinimizar(QWidget& aVentana)
{
    const bool visible = aVentana.isVisible();
    aVentana.setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    if (visible)
        aVentana.show();
}

inline void AjustarColumnasRegistro(TDBGridJw& aGrilla)
{
    aGrilla.resizeColumnsToContents();
    QFont negrita = aGrilla.horizontalHeader()->font();
    negrita.setBold(true);
    const QFontMetrics titulo(negrita);
    QAbstractItemModel* modelo = aGrilla.model();
    for (int i = 0; i < modelo->columnCount(); ++i) {
        const QString texto = modelo->headerData(i, Qt::Horizontal).toString();
        aGrilla.setColumnWidth(i, qMax(aGrilla.columnWidth(i), titulo.horizontalAdvance(texto) + 16));
    }
}
