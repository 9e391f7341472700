#include "forms/ImageList.h"

#include "platform/rtl/Exceptions.h"

#include <QImage>

ImageList::ImageList(QObject* AOwner, int AWidth, int AHeight) : QObject(AOwner), FSize(AWidth, AHeight) {}

QPixmap ImageList::Fit(const QPixmap& AImage, const QBitmap& AMask) const
{
    QPixmap image = AImage;
    if (!AMask.isNull() && AMask.size() == image.size())
        image.setMask(AMask);
    if (image.isNull()) {
        image = QPixmap(FSize);
        image.fill(Qt::transparent);
    }
    if (image.size() != FSize)
        image = image.scaled(FSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QPixmap ImageList::FromIcon(const QIcon& AIcon) const
{
    // The largest picture the icon holds, so that scaling only ever goes down.
    QSize best;
    for (const QSize& s : AIcon.availableSizes())
        if (s.width() * s.height() > best.width() * best.height())
            best = s;
    return AIcon.pixmap(best.isValid() ? best : FSize);
}

int ImageList::Add(const QPixmap& AImage, const QBitmap& AMask)
{
    FImages.push_back(Fit(AImage, AMask));
    return Count() - 1;
}

int ImageList::AddIcon(const QIcon& AIcon) { return Add(FromIcon(AIcon)); }

void ImageList::Replace(int AIndex, const QPixmap& AImage, const QBitmap& AMask)
{
    Check(AIndex);
    FImages[std::size_t(AIndex)] = Fit(AImage, AMask);
}

void ImageList::ReplaceIcon(int AIndex, const QIcon& AIcon) { Replace(AIndex, FromIcon(AIcon)); }

QPixmap ImageList::Pixmap(int AIndex) const
{
    Check(AIndex);
    return FImages[std::size_t(AIndex)];
}

void ImageList::Check(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EInvalidOperation(QStringLiteral("Índice de imagen fuera de rango (%1)").arg(AIndex));
}
