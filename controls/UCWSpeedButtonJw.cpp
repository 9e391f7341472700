#include "controls/UCWSpeedButtonJw.h"

#include <QApplication>
#include <QPainter>

TDibujoSpeed DibujoSpeedButton(const TEstadoSpeed& e)
{
    TDibujoSpeed d;
    if (!e.Enabled || !e.Flat)
        return d;
    auto hundido = [&] {
        d.Plataforma = false;
        d.Borde = TBordeSpeed::Hundido;
        d.BordeInterior = e.SunkenBorderOuter;
        d.Relleno = !e.Transparent;
    };
    if (e.PressedJW || !e.Transparent) {
        hundido();
        return d;
    }
    if (!(e.Down || e.FocusedJW || (e.MouseOver && e.TieneGlifo)))
        return d;
    if (e.Down) {
        hundido();
    } else {
        d.Plataforma = false;
        d.Borde = TBordeSpeed::Elevado;
        d.BordeInterior = e.RaisedBorderOuter;
    }
    d.Reducir = true;
    return d;
}

QRect RectanguloCaption(QSize Cliente, QSize Texto, TButtonLayout Layout, int Margin, bool DerechaAIzquierda)
{
    if (DerechaAIzquierda) {
        if (Layout == blGlyphLeft)
            Layout = blGlyphRight;
        else if (Layout == blGlyphRight)
            Layout = blGlyphLeft;
    }
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    QPoint p;
    if (horizontal)
        p.setY((Cliente.height() - Texto.height() + 1) / 2);
    else
        p.setX((Cliente.width() - Texto.width() + 1) / 2);
    if (Margin == -1)
        Margin = horizontal ? (Cliente.width() - Texto.width()) / 2 : (Cliente.height() - Texto.height()) / 2;
    switch (Layout) {
    case blGlyphLeft:
        p.setX(Margin);
        break;
    case blGlyphRight:
        p.setX(Cliente.width() - Margin - Texto.width());
        break;
    case blGlyphTop:
        p.setY(Margin);
        break;
    case blGlyphBottom:
        p.setY(Cliente.height() - Margin - Texto.height());
        break;
    }
    return QRect(p, Texto);
}

TSpeedButtonJw::TSpeedButtonJw(QWidget* parent) : QToolButton(parent) {}

void TSpeedButtonJw::SetPressedJW(bool v)
{
    if (v == FPressedJw)
        return;
    FPressedJw = v;
    if (v)
        FFocusedJw = false;
    update();
}

void TSpeedButtonJw::SetFocusedJW(bool v)
{
    if (v == FFocusedJw)
        return;
    FFocusedJw = v;
    if (!v) {
        QEvent salida(QEvent::Leave);
        QCoreApplication::sendEvent(this, &salida);
    }
    repaint();
}

TEstadoSpeed TSpeedButtonJw::Estado() const
{
    TEstadoSpeed e;
    e.Enabled = isEnabled();
    e.Flat = Flat();
    e.Transparent = FTransparent;
    e.PressedJW = FPressedJw;
    e.FocusedJW = FFocusedJw;
    e.Down = isDown() || isChecked();
    e.MouseOver = underMouse();
    e.TieneGlifo = !icon().isNull();
    e.SunkenBorderOuter = FSunkenBorderOuter;
    e.RaisedBorderOuter = FRaisedBorderOuter;
    return e;
}

void TSpeedButtonJw::paintEvent(QPaintEvent* e)
{
    const TEstadoSpeed estado = Estado();
    const TDibujoSpeed d = DibujoSpeedButton(estado);
    if (estado.TieneGlifo || d.Plataforma)
        QToolButton::paintEvent(e);
    QPainter p(this);
    QRect r = rect();
    if (estado.TieneGlifo) {
        // The frame in the brush colour around a button with a glyph.
        p.setPen(palette().color(QPalette::Button));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (d.Plataforma)
        return;
    if (d.Relleno && !estado.TieneGlifo)
        p.fillRect(r, palette().button());
    const bool hundido = d.Borde == TBordeSpeed::Hundido;
    // The outer edge in the light and shadow colours, the inner one in the midlight and dark colours.
    const QPalette pal = palette();
    QColor claro = d.BordeInterior ? pal.color(QPalette::Midlight) : pal.color(QPalette::Light);
    QColor oscuro = d.BordeInterior ? pal.color(QPalette::Dark) : pal.color(QPalette::Shadow);
    if (hundido)
        std::swap(claro, oscuro);
    p.setPen(claro);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(oscuro);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (d.Reducir)
        r.adjust(1, 1, -1, -1);
    if (!estado.TieneGlifo) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.setFont(font());
        const QSize texto = fontMetrics().size(Qt::TextShowMnemonic, text());
        const QRect caption = RectanguloCaption(r.size(), texto, FLayout, FMargin, isRightToLeft());
        p.drawText(caption.translated(r.topLeft()), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
}
