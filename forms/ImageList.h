#pragma once
// A list of images of one fixed size, addressed by index: what toolbars, action lists, trees and grid navigators
// take their pictures from. An image of another size is scaled to the list's size when it is added. The list
// belongs to its owner (Qt parent).

#include <QBitmap>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>

#include <vector>

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* AOwner = nullptr, int AWidth = 16, int AHeight = 16);

    int Width() const { return FSize.width(); }
    int Height() const { return FSize.height(); }
    QSize Size() const { return FSize; }
    int Count() const { return int(FImages.size()); }

    // Appends the image and answers its index. A mask, when given, keeps the pixels it sets and makes the others
    // transparent (Qt's convention: color1 is opaque).
    int Add(const QPixmap& AImage, const QBitmap& AMask = QBitmap());
    int AddIcon(const QIcon& AIcon);
    // Replaces the entry at AIndex; an index outside the list raises EInvalidOperation.
    void Replace(int AIndex, const QPixmap& AImage, const QBitmap& AMask = QBitmap());
    void ReplaceIcon(int AIndex, const QIcon& AIcon);
    void Clear() { FImages.clear(); }

    // The entry at AIndex (mask applied); an index outside the list raises EInvalidOperation.
    QPixmap Pixmap(int AIndex) const;
    QIcon Icon(int AIndex) const { return QIcon(Pixmap(AIndex)); }

private:
    QPixmap Fit(const QPixmap& AImage, const QBitmap& AMask) const;
    QPixmap FromIcon(const QIcon& AIcon) const;
    void Check(int AIndex) const;

    QSize FSize;
    std::vector<QPixmap> FImages;
};
