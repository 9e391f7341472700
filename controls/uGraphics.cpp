#include "controls/uGraphics.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

QColor TGraphics::GetColorContrast(const QColor& AColor)
{
    const QColor c = AColor.toRgb();
    const int mayor = std::max({c.red(), c.green(), c.blue()});
    const int menor = std::min({c.red(), c.green(), c.blue()});
    return (mayor + menor) / 2 >= 150 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QColor TGraphics::LightenUp(const QColor& MyColor, double Factor)
{
    // nearbyint rounds halves to even in the default rounding mode.
    auto canal = [Factor](int c) { return std::clamp(int(std::nearbyint(c + c * Factor)), 0, 255); };
    const QColor c = MyColor.toRgb();
    return QColor(canal(c.red()), canal(c.green()), canal(c.blue()));
}

void TGraphics::PaintTileImage(QPainter& Dest, const QImage& Ori, int OriW, int OriH, int DestW, int DestH)
{
    if (OriW <= 0 || OriH <= 0)
        return;
    Dest.save();
    Dest.setClipRect(QRect(0, 0, DestW, DestH), Qt::IntersectClip);
    for (int y = 0; y < DestH; y += OriH)
        for (int x = 0; x < DestW; x += OriW)
            Dest.drawImage(QPoint(x, y), Ori, QRect(0, 0, OriW, OriH));
    Dest.restore();
}
