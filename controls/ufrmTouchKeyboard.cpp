/*
 * Places the panel in an area, picks the keyboard frame for the current kind and passes settings
 * on to it. FrameKeyboard is the hub: it creates the frame when first needed and fits it to the
 * group, and nearly every other call goes through it. ShowKeyboard sets the kind, places the
 * panel, lets the frame choose its width and then centres the group. The two kinds have separate
 * frames, so handlers and options given to one do not reach the other.
 */
#include "controls/ufrmTouchKeyboard.h"

#include "controls/uGraphics.h"
#include "controls/uLockWindowUpdate.h"
#include "controls/uframeAlphaKeyboard.h"
#include "controls/uframeNumericKeyboard.h"

#include <QLabel>
#include <QPainter>

TfrmTouchKeyboard::TfrmTouchKeyboard(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("frmTouchKeyboard"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(76, 76, 76));
    setPalette(p);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(600, 300);
    FgrpContainer = new QWidget(this);
    FgrpContainer->setObjectName(QStringLiteral("grpContainer"));
    FgrpContainer->setGeometry(0, 0, 600, 300);
    FgrpContainer->setAttribute(Qt::WA_TranslucentBackground);
    // A child hidden explicitly does not appear when its parent is shown; it waits for
    // ShowKeyboard.
    hide();
}

// Each call also stretches the frame over the whole group, even when it comes from one of the
// setters below.
TframeBaseKeyboard* TfrmTouchKeyboard::FrameKeyboard()
{
    TframeBaseKeyboard* frame = nullptr;
    if (FKeyboardType == kt_Num) {
        if (!FframeNumericKeyboard)
            FframeNumericKeyboard = new TframeNumericKeyboard(FgrpContainer);
        frame = FframeNumericKeyboard;
    } else if (FKeyboardType == kt_AlfaNum) {
        if (!FframeAlphaKeyboard)
            FframeAlphaKeyboard = new TframeAlphaKeyboard(FgrpContainer);
        frame = FframeAlphaKeyboard;
    }
    if (frame) {
        // Aligned to fill the container.
        frame->setGeometry(FgrpContainer->rect());
        FFrameKeyboard = frame;
    }
    return frame;
}

void TfrmTouchKeyboard::ShowKeyboard(TKeyboardType KeyboardType, const QRect& ContainerRect)
{
    // Painting stays suspended while the panel and its keys move. The guard resumes it on the
    // early return too, when the kind has no keyboard.
    SuspenderRepintado(this);
    struct Reanudar {
        QWidget* w;
        ~Reanudar() { ReanudarRepintado(w, mrInvalidarYActualizar); }
    } reanudar{this};
    // A child is placed in its parent's coordinates, so the screen corner is converted; without a
    // parent the panel is a window and screen coordinates apply. In an area 768 high starting at y
    // = 0, a panel 300 high goes to 768 - 300 - 5 = 463.
    const QPoint p = parentWidget() ? parentWidget()->mapFromGlobal(ContainerRect.topLeft()) : ContainerRect.topLeft();
    FContainerRect = QRect(p, ContainerRect.size());
    FKeyboardType = KeyboardType;
    // Along the bottom of the area, 5 pixels above its lower edge, as wide as the area.
    setGeometry(p.x(), p.y() + FContainerRect.height() - height() - 5, FContainerRect.width(), height());
    TframeBaseKeyboard* frame = FrameKeyboard();
    if (!frame)
        return;
    // Comes before the centring because it sets the width of the group, which is the frame's
    // parent.
    frame->ChangeSize(FContainerRect, 0.82, 0.70);
    CenterInnerKeyboard();
    show();
    raise();
    frame->show();
    frame->raise();
}

// The group keeps its left edge here; centring it again takes a call to CenterInnerKeyboard.
void TfrmTouchKeyboard::ChangeSize(const QRect& ContainerRect)
{
    if (TframeBaseKeyboard* frame = FrameKeyboard())
        frame->ChangeSize(ContainerRect, 0.82, 0.70);
}

void TfrmTouchKeyboard::CenterInnerKeyboard()
{
    // A panel 1000 wide with the keypad's group of 402 puts the group at x = 299.
    FgrpContainer->move(std::abs(width() - FgrpContainer->width()) / 2, FgrpContainer->y());
}

void TfrmTouchKeyboard::ConfigKeyboard(int Width, int Height)
{
    (void)Height;
    // Only the group changes; the frame inside follows at the next FrameKeyboard call.
    FgrpContainer->resize(Width, FgrpContainer->height());
}

QRect TfrmTouchKeyboard::Bounds() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void TfrmTouchKeyboard::SetBackground(QLabel* v)
{
    FBackground = v;
    update();
}

// This and the setters below act on the frame of the current kind and create it if need be, so
// choose the kind first. For a kind without a keyboard the value is dropped.
void TfrmTouchKeyboard::SetOnHideKeyboard(TframeBaseKeyboard::TEvento v)
{
    if (TframeBaseKeyboard* f = FrameKeyboard())
        f->SetOnHideKeyboard(std::move(v));
}

void TfrmTouchKeyboard::SetOnAcceptAction(TframeBaseKeyboard::TEvento v)
{
    if (TframeBaseKeyboard* f = FrameKeyboard())
        f->SetOnAcceptAction(std::move(v));
}

void TfrmTouchKeyboard::SetOnCancelAction(TframeBaseKeyboard::TEvento v)
{
    if (TframeBaseKeyboard* f = FrameKeyboard())
        f->SetOnCancelAction(std::move(v));
}

void TfrmTouchKeyboard::SetShowAcceptAction(bool v)
{
    if (TframeBaseKeyboard* f = FrameKeyboard())
        f->SetShowAcceptAction(v);
}

void TfrmTouchKeyboard::SetShowCancelAction(bool v)
{
    if (TframeBaseKeyboard* f = FrameKeyboard())
        f->SetShowCancelAction(v);
}

void TfrmTouchKeyboard::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (!FBackground)
        return;
    // Read again at each paint, so a new picture in the label shows at the panel's next repaint.
    // Without a label or picture the plain grey background remains.
    const QPixmap fondo = FBackground->pixmap();
    if (fondo.isNull())
        return;
    QPainter p(this);
    const QImage imagen = fondo.toImage();
    TGraphics::PaintTileImage(p, imagen, imagen.width(), imagen.height(), width(), height());
}
