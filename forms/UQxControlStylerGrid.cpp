/*
 * Gives table views their frame, title colours and cell painter, and strips the frame from the
 * containers that hold them. Both SetStyle methods replace the inherited one without calling it,
 * so neither whitens the control nor sets the bordered sheet. The read-only hooks go to the shared
 * helpers, which lets the inherited SetControlReadOnly switch a grid and recolour it.
 */
#include "forms/UQxControlStylerGrid.h"

#include "controls/UCWDBGridJw.h"

#include <QHeaderView>
#include <QLayout>
#include <QTableView>

QString HojaTitulosGrilla()
{
    // Sections draw only their right and bottom edges, so neighbours share one line instead of
    // showing two side by side.
    return QStringLiteral("QHeaderView::section { background-color: #f7f7f7; color: #000000; border: none;"
                          " border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; padding: 2px 4px; }"
                          "QTableCornerButton::section { background-color: #f7f7f7; border: none; }");
}

void AplicarPintorGrilla(TDBGridJw* aGrid)
{
    aGrid->SetDrawingStyle(gdsClassic);
    aGrid->SetEstiloDibujoFijo(true);
    // The titles and the indicator are the headers' (style sheet above); the grid paints every data cell, through
    // the painter its window gave it when it has one (styled after a window filled its grid, it keeps its cells).
    if (!aGrid->DibujoCelda())
        aGrid->SetDibujoCelda(
            [](TDBGridJw*, QPainter&, const QStyleOptionViewItem&, const QModelIndex&) { return false; });
}

QStringList TQxControlStylerGrid::AddControlClasses()
{
    return {QStringLiteral("TcxGrid"),   QStringLiteral("TcxDBPivotGrid"), QStringLiteral("TDBGrid"),
            QStringLiteral("TDBGridJw"), QStringLiteral("TdxDBGrid"),      QStringLiteral("TDxDbgridJW")};
}

void TQxControlStylerGrid::SetStyle(QWidget* AComponent)
{
    auto vista = qobject_cast<QTableView*>(AComponent);
    if (!vista)
        return;
    // Only the direct parent counts: a grid with another widget between it and its container still
    // gets the box.
    const QWidget* padre = vista->parentWidget();
    const bool enContenedor = padre && (ClaseDeEstilo(padre) == QLatin1String("TGridContainerQx") ||
                                        ClaseDeEstilo(padre) == QLatin1String("TDxDbGridContainerQx") ||
                                        ClaseDeEstilo(padre) == QLatin1String("TDxDbGridContainerToolbarQx"));
    if (enContenedor) {
        vista->setFrameShape(QFrame::NoFrame);
    } else {
        vista->setFrameShape(QFrame::Box);
        vista->setFrameShadow(QFrame::Plain);
        // A plain QFrame draws its line in the WindowText colour, so the grey goes there. Starting
        // from the view's own palette keeps its other roles.
        QPalette p = vista->palette();
        p.setColor(QPalette::WindowText, tema::GrisLinea);
        vista->setPalette(p);
    }
    vista->horizontalHeader()->setStyleSheet(HojaTitulosGrilla());
    vista->verticalHeader()->setStyleSheet(HojaTitulosGrilla());
    // The corner button is a child of the view, not of either header, so the header sheets above
    // cannot reach it.
    vista->setStyleSheet(QStringLiteral("QTableCornerButton::section { background-color: #f7f7f7; border: none; }"));
    if (auto g = qobject_cast<TDBGridJw*>(vista)) {
        AplicarPintorGrilla(g);
        // The fixed view exists only in some grids and has headers of its own, which need the same
        // sheet.
        if (g->VistaFija()) {
            g->VistaFija()->horizontalHeader()->setStyleSheet(HojaTitulosGrilla());
            g->VistaFija()->verticalHeader()->setStyleSheet(HojaTitulosGrilla());
        }
    }
}

bool TQxControlStylerGrid::EsSoloLectura(QWidget* c) { return SoloLecturaDe(c); }

void TQxControlStylerGrid::SetReadOnlyValueToComponent(QWidget* c, bool v) { PonerSoloLectura(c, v); }

QStringList TQxControlStylerGridContainer::AddControlClasses()
{
    return {QStringLiteral("TDxDbGridContainerQx"), QStringLiteral("TDxDbGridContainerToolbarQx"),
            QStringLiteral("TGridContainerQx")};
}

void TQxControlStylerGridContainer::SetStyle(QWidget* AComponent)
{
    if (auto f = qobject_cast<QFrame*>(AComponent))
        f->setFrameShape(QFrame::NoFrame);
    // Each call takes one more pixel from what is left: a margin of 2 becomes 1, then 0, where the
    // max holds it, since 0 - 1 would be negative.
    QMargins m = AComponent->contentsMargins();
    AComponent->setContentsMargins(std::max(0, m.left() - 1), std::max(0, m.top() - 1), std::max(0, m.right() - 1),
                                   std::max(0, m.bottom() - 1));
}
