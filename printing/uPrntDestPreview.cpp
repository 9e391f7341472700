#include "printing/uPrntDestPreview.h"

#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"

#include <QPainter>

#include <cmath>

void TBitmap::Draw(QPainter& aPainter, const QRectF& aTarget) const
{
    if (IsEmpty() || aTarget.isEmpty())
        return;
    if (!Image.isNull())
        aPainter.drawImage(aTarget, Image);
    if (Bars.isEmpty())
        return;
    const double sx = aTarget.width() / Width, sy = aTarget.height() / Height;
    aPainter.save();
    aPainter.setPen(Qt::NoPen);
    const QBrush brush(BarColor);
    for (const QRectF& r : Bars)
        aPainter.fillRect(
            QRectF(aTarget.left() + r.left() * sx, aTarget.top() + r.top() * sy, r.width() * sx, r.height() * sy),
            brush);
    aPainter.restore();
}

TPrntDestPreview::TPrntDestPreview() = default;
TPrntDestPreview::~TPrntDestPreview() = default;

int TPrntDestPreview::PaperSize()
{
    int code = 0;
    if (!CanAccessDefaultPrinter() || !Printer().PaperCode(code))
        return 1;
    return code;
}

double TPrntDestPreview::GetPaperDimension(bool aLargo)
{
    double w = 0, l = 0;
    if (!Printer().PaperDimensionMm(w, l))
        return 0;
    return aLargo ? l : w;
}

int RoundHalfEven(double aValue) { return int(std::nearbyint(aValue)); }
