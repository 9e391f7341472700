#pragma once
// Colour and tiling routines of the touch panels.

#include <QColor>

class QPainter;
class QImage;

class TGraphics {
public:
    TGraphics() = delete;
    // The text colour that reads well on AColor: black when (largest + smallest channel) / 2 is at least 150,
    // otherwise white.
    static QColor GetColorContrast(const QColor& AColor);
    // Each channel c becomes min(255, max(0, round(c + c * Factor))), halves rounded to even; a negative factor
    // darkens.
    static QColor LightenUp(const QColor& MyColor, double Factor);
    // Covers (0, 0)-(DestW, DestH) with copies of the block (0, 0)-(OriW, OriH) of the source, row by row from the
    // top; a source without width or height paints nothing.
    static void PaintTileImage(QPainter& Dest, const QImage& Ori, int OriW, int OriH, int DestW, int DestH);
};
