#pragma once
// The background colour of a picture, for the windows that take their colour from the picture they show.

#include <QColor>

class QLabel;

class TPictureUtils {
public:
    TPictureUtils() = delete;

    // Paints the label's picture into a 24-bit bitmap of the picture's size (transparent parts over black, as a new
    // bitmap starts) and answers the colour of the pixel at column 1, row 1 (the second pixel of the second row).
    // An invalid colour when the label has no picture or it is smaller than 2 by 2 pixels.
    static QColor GetBackgroundColorFromPicture(const QLabel* APicture);
};
