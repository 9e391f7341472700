#include "controls/uGradientPanel.h"

#include "controls/core/uGradientPanelReglas.h"

#include <QPainter>

TGradientPanel::TGradientPanel(QWidget* parent) : QFrame(parent) { setAutoFillBackground(true); }

void TGradientPanel::SetColoresCabecera(const QColor& aColor1, const QColor& aColor2)
{
    FColor_1 = aColor1;
    FColor_2 = aColor2;
    repaint();
}

void TGradientPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    const QRect area = contentsRect();
    const int largo = FHorizontal ? area.width() : area.height();
    if (FColor_1 == FColor_2 || largo <= 0 || area.isEmpty())
        return;
    const int franja = FranjaGradiente(largo, FPercent);
    const QColor a = FColor_1.toRgb(), b = FColor_2.toRgb();
    QPainter p(this);
    for (const TBanda& banda :
         BandasGradiente(largo - franja, {a.red(), a.green(), a.blue()}, {b.red(), b.green(), b.blue()})) {
        const QColor color(banda.Color.R, banda.Color.G, banda.Color.B);
        const int desde = franja + banda.Desde;
        const QRect r = FHorizontal ? QRect(area.left() + desde, area.top(), banda.Largo, area.height())
                                    : QRect(area.left(), area.top() + desde, area.width(), banda.Largo);
        p.fillRect(r, color);
    }
}
