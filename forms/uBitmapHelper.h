#pragma once
// Images of the theme's buttons: the grey-scale version of a glyph and the two-glyph strip (the glyph on the left,
// its grey version on the right) that a button shows enabled and disabled.

#include <QIcon>
#include <QImage>

class TBitmapHelper {
public:
    // The image becomes its grey-scale version (the alpha channel kept).
    static void DisabledImage(QImage& ABitmap);
    // The image becomes 32 bits per pixel and twice as wide: itself on the left, its grey version on the right.
    static void MergeDisabledImage(QImage& ABitmap);
};

// The icon of a two-glyph strip: the left half for the normal state, the right half for the disabled one.
QIcon IconoDeDosGlifos(const QImage& aTira);
