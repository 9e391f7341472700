/*
 * Draws an ellipsis icon and puts it as a trailing action in a line edit, whose trigger calls
 * OnButtonClick. Leaving the edit runs BeforeExit, then Qt's own focus handling, then OnExit.
 */
#include "controls/uQxButtonEdit.h"

#include "controls/uControlesEntorno.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
// Three black squares, as the library's ellipsis buttons draw them.
QIcon IconoElipsis()
{
    QPixmap imagen(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before drawing.
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    for (int x : {3, 7, 11})
        p.fillRect(x, 10, 2, 2, Qt::black);
    return QIcon(imagen);
}
}  // namespace

TQxButtonEdit::TQxButtonEdit(QWidget* parent) : QLineEdit(parent)
{
    FBoton = addAction(IconoElipsis(), QLineEdit::TrailingPosition);
    FBoton->setText(QStringLiteral("…"));
    FBoton->setToolTip(QStringLiteral("…"));
    connect(FBoton, &QAction::triggered, this, [this] {
        if (OnButtonClick)
            OnButtonClick(this);
    });
}

void TQxButtonEdit::keyPressEvent(QKeyEvent* e)
{
    // Returning without ignoring the event leaves it accepted, so the parent does not receive the
    // arrows either.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
        return;
    QLineEdit::keyPressEvent(e);
}

void TQxButtonEdit::focusOutEvent(QFocusEvent* e)
{
    const bool sale = SaleDelControl(e);
    if (sale && BeforeExit)
        BeforeExit(this);
    QLineEdit::focusOutEvent(e);
    if (sale && OnExit)
        OnExit(this);
}
