/*
 * Edits a number whose only store is the text itself: Value parses it on each call and SetValue
 * writes it back formatted, so the arrows, the buttons and typing all work on the same text. A key
 * press goes through a chain of tests (step, clipboard, character, sign, length) before the base
 * edit sees it. The two buttons are children laid over the right edge and placed again at each
 * resize.
 */
#include "controls/uCWSpinJW.h"

#include "controls/UCWNumEdit.h"
#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/uCWSpinJWReglas.h"
#include "controls/uControlesEntorno.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

namespace {
constexpr int AnchoBoton = 15;
}

TSpinEditJW::TSpinEditJW(QWidget* parent) : QLineEdit(parent)
{
    FArriba = new QToolButton(this);
    FAbajo = new QToolButton(this);
    FArriba->setArrowType(Qt::UpArrow);
    FAbajo->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {FArriba, FAbajo}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->setAutoRepeat(true);
    }
    connect(FArriba, &QToolButton::clicked, this, [this] {
        setFocus(Qt::OtherFocusReason);
        UpClick();
    });
    connect(FAbajo, &QToolButton::clicked, this, [this] {
        setFocus(Qt::OtherFocusReason);
        DownClick();
    });
    setMinimumHeight(AlturaMinima());
    SetValue(FMinValue);
}

void TSpinEditJW::SetDecimals(int v)
{
    // The text holds the number, so a new count of decimals shows only once the number is read and
    // written again.
    const double valor = Value();
    FDecimals = v;
    SetValue(valor);
}

double TSpinEditJW::Value() const { return ValorSpin(text(), FMinValue, FMaxValue); }

void TSpinEditJW::SetValue(double v) { setText(TextoSpin(v, FDecimals, FMinValue, FMaxValue)); }

bool TSpinEditJW::IsValidChar(QChar Key)
{
    return IsValidCharSpin(Key, FEditorEnabled, FormatSettings().DecimalSeparator);
}

void TSpinEditJW::UpClick()
{
    if (isReadOnly()) {
        Pitido();
        return;
    }
    // The step starts from the text as it stands, typed digits included: 1.5 with the default
    // increment of 0.1 gives 1.6. The handler runs afterwards, so it already reads the new value.
    SetValue(Value() + FIncrement);
    if (OnUpClick)
        OnUpClick(this);
}

void TSpinEditJW::DownClick()
{
    if (isReadOnly()) {
        Pitido();
        return;
    }
    SetValue(Value() - FIncrement);
    if (OnDownClick)
        OnDownClick(this);
}

void TSpinEditJW::keyPressEvent(QKeyEvent* e)
{
    // Key down: the arrows step, then the key goes on.
    if (e->key() == Qt::Key_Up)
        UpClick();
    else if (e->key() == Qt::Key_Down)
        DownClick();
    // Settled before the character filter, by whether the text can be edited; otherwise the key is
    // dropped without a beep.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
        if (PuedeEditar())
            QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar ch = CaracterDeTecla(e);
    if (ch.isNull() || ch == QChar(CaracterControl::CtrlC)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (!IsValidChar(ch)) {
        Pitido();
        return;
    }
    // A sign changes the number's sign wherever the cursor is. With the whole text selected, or no
    // text at all, the comparison is equal and the sign goes on as a plain character.
    if ((ch == u'-' || ch == u'+') && selectedText() != text()) {
        setText(AlternarSigno(text(), ch));
        // setText clears the modified flag, so it is set again for what is a change by the user.
        setModified(true);
        QKeyEvent fin(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &fin);
        return;
    }
    if (ch.isDigit() && DigitoExcedeSpin(text(), hasSelectedText(), FDecimals, FMinValue, FMaxValue))
        return;
    QLineEdit::keyPressEvent(e);
}

void TSpinEditJW::contextMenuEvent(QContextMenuEvent* e)
{
    // Paste and cut only when the text can be edited.
    QMenu* menu = createStandardContextMenu();
    if (!PuedeEditar())
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") || a->objectName() == QLatin1String("edit-cut"))
                a->setEnabled(false);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TSpinEditJW::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A press of the left button places the cursor, and selecting everything would undo that.
    if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

int TSpinEditJW::AlturaMinima() const
{
    const int borde = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) > 0 ? 1 : 0;
    const int sistema = QFontMetrics(QApplication::font()).height();
    const int propia = fontMetrics().height();
    // With a frame and both fonts 16 pixels high: 4 + 16 / 4 + 16 + 2 = 26.
    return 4 * borde + qMin(sistema, propia) / 4 + propia + 2;
}

void TSpinEditJW::UbicarBotones()
{
    const int marco = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int alto = height() - 2 * marco;
    const int x = width() - AnchoBoton - marco;
    FArriba->setGeometry(x, marco, AnchoBoton, alto / 2);
    // The lower button takes the odd pixel: a height of 21 is split into 10 and 11.
    FAbajo->setGeometry(x, marco + alto / 2, AnchoBoton, alto - alto / 2);
    setTextMargins(0, 0, AnchoBoton + 2, 0);
}

void TSpinEditJW::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    UbicarBotones();
}
