/*
 * Paints the footer texts straight from the callback on each paintEvent and stores none, so a
 * changed text shows at the next repaint. Column resizes and horizontal scrolling ask for that
 * repaint by signal.
 */
#include "controls/uPieGrillaJw.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TPieGrillaJw::TPieGrillaJw(QTableView* aGrid, std::function<QString(int)> aTexto)
    : QWidget(aGrid), FGrid(aGrid), FTexto(std::move(aTexto))
{
    setFixedHeight(fontMetrics().height() + 6);
    connect(aGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
    connect(aGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

// The cell painted is the section less MargenCelda pixels.
namespace {
constexpr int MargenCelda = 3;
}

int TPieGrillaJw::AnchoNecesario(int aColumna) const
{
    const QString texto = Texto(aColumna);
    // A 40 px text asks for 45: the painted cell is then 42 wide, 2 px more than the text.
    return texto.isEmpty() ? 0 : fontMetrics().horizontalAdvance(texto) + MargenCelda + 2;
}

void TPieGrillaJw::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF7, 0xF7, 0xF7));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, width(), 0);
    const QHeaderView* h = FGrid->horizontalHeader();
    // Left edge of the viewport in footer coordinates, taken through the parent: viewport at 30
    // and footer at 1 give 29.
    const int x0 = FGrid->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    p.setPen(Qt::black);
    for (int c = 0; c < h->count(); ++c) {
        const QString texto = Texto(c);
        if (texto.isEmpty() || h->isSectionHidden(c))
            continue;
        const QRect celda(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c) - MargenCelda, height() - 1);
        p.drawText(celda, Qt::AlignRight | Qt::AlignVCenter, texto);
    }
}
