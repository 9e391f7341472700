/*
 * Draws a captioned rectangle that behaves like a push button. The mouse events set the fill, the
 * pen and the inside and pressed flags, then repaint at once; a left release inside the widget
 * calls OnClick.
 */
#include "controls/ShapeJw.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

QColor AclararColor(const QColor& aColor, int aPorcentaje)
{
    // Only the upper end is capped. Each channel moves p percent of the way to 255: black at 60
    // gives 153 in each, and 100 gives white. Alpha is dropped.
    const int p = std::min(aPorcentaje, 100);
    auto canal = [p](int c) { return c + int(std::lround((255 - c) * p / 100.0)); };
    const QColor c = aColor.toRgb();
    return QColor(canal(c.red()), canal(c.green()), canal(c.blue()));
}

TShapeJw::TShapeJw(QWidget* parent) : QWidget(parent)
{
    resize(35, 35);
    FCaption = objectName();
}

void TShapeJw::SetCaption(const QString& v)
{
    FCaption = v;
    update();
}

QColor TShapeJw::ColorNormal() const
{
    // An invalid colour means "not set", and the palette is then asked on each call.
    return FColorNormal.isValid() ? FColorNormal : palette().color(QPalette::Button);
}

void TShapeJw::SetColorNormal(const QColor& v)
{
    FColorNormal = v;
    FBrush = ColorNormal();
    repaint();
}

QColor TShapeJw::ColorHot() const { return FColorHot.isValid() ? FColorHot : palette().color(QPalette::Dark); }

QColor TShapeJw::ColorPressed() const
{
    return FColorPressed.isValid() ? FColorPressed : palette().color(QPalette::Light);
}

QColor TShapeJw::ColorDisable() const
{
    return FColorDisable.isValid() ? FColorDisable : AclararColor(ColorNormal(), 100);
}

void TShapeJw::Loaded() { FPen = Qt::black; }

void TShapeJw::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor relleno = isEnabled() ? BrushColor() : ColorDisable();
    p.setPen(PenColor());
    p.setBrush(relleno);
    // The outline extends one pixel past the given size, so 35 by 35 must be drawn as 34 by 34 to
    // fit.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics m(font());
    const int x = width() / 2 - m.horizontalAdvance(FCaption) / 2;
    // The text is placed by its baseline, hence the ascent: height 35, font height 16 and ascent
    // 12 give 17 - 8 + 12 = 21.
    const int y = height() / 2 - m.height() / 2 + m.ascent();
    p.drawText(x, y, FCaption);
    if (OnPaint)
        OnPaint(this, p);
}

void TShapeJw::enterEvent(QEnterEvent* e)
{
    // Leaving does not clear FDown, so coming back with the button held shows the pressed colour.
    FBrush = FDown ? ColorPressed() : ColorHot();
    FIn = true;
    repaint();
    QWidget::enterEvent(e);
}

void TShapeJw::leaveEvent(QEvent* e)
{
    FBrush = ColorNormal();
    FIn = false;
    repaint();
    QWidget::leaveEvent(e);
}

void TShapeJw::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        FBrush = ColorPressed();
        FPen = AclararColor(Qt::black, 60);
        FDown = true;
        repaint();
    }
    QWidget::mousePressEvent(e);
}

void TShapeJw::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The press grabbed the mouse, so the release comes here wherever it happens.
        FIn = rect().contains(e->position().toPoint());
        FBrush = FIn ? ColorHot() : ColorNormal();
        FPen = Qt::black;
        FDown = false;
        repaint();
        // Runs after the state is reset and repainted; a release outside cancels the click.
        if (FIn && OnClick)
            OnClick(this);
    }
    QWidget::mouseReleaseEvent(e);
}

void TShapeJw::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (OnDblClick)
        OnDblClick(this);
    // The base version calls mousePressEvent, so the pressed look follows OnDblClick and the next
    // release inside calls OnClick again.
    QWidget::mouseDoubleClickEvent(e);
}

void TShapeJw::wheelEvent(QWheelEvent* e)
{
    FPen = Qt::black;
    repaint();
    QWidget::wheelEvent(e);
}
