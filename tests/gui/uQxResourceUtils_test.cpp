#include "GuiPrueba.h"

#include "gui/uQxResourceUtils.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

using guiprueba::GuiTest;

// The colour of the second pixel of the second row, the picture painted over a new 24-bit bitmap.
TEST_F(GuiTest, ColorDeFondoEsElDelPixelUnoUno)
{
    QImage imagen(4, 3, QImage::Format_ARGB32);
    imagen.fill(QColor(0x1F, 0x4E, 0x79));
    imagen.setPixelColor(0, 0, Qt::red);
    imagen.setPixelColor(1, 1, QColor(0x8B, 0x2E, 0x16));
    QLabel etiqueta;
    etiqueta.setPixmap(QPixmap::fromImage(imagen));
    EXPECT_EQ(TPictureUtils::GetBackgroundColorFromPicture(&etiqueta), QColor(0x8B, 0x2E, 0x16));

    // A transparent pixel shows the new bitmap's black; half transparent, half of its colour.
    imagen.setPixelColor(1, 1, QColor(0, 0, 0, 0));
    etiqueta.setPixmap(QPixmap::fromImage(imagen));
    EXPECT_EQ(TPictureUtils::GetBackgroundColorFromPicture(&etiqueta), QColor(Qt::black));
    imagen.setPixelColor(1, 1, QColor(200, 100, 50, 128));
    etiqueta.setPixmap(QPixmap::fromImage(imagen));
    const QColor mitad = TPictureUtils::GetBackgroundColorFromPicture(&etiqueta);
    EXPECT_NEAR(mitad.red(), 100, 2);
    EXPECT_NEAR(mitad.green(), 50, 2);
    EXPECT_NEAR(mitad.blue(), 25, 2);

    // No picture, or one without a second row.
    QLabel vacia;
    EXPECT_FALSE(TPictureUtils::GetBackgroundColorFromPicture(&vacia).isValid());
    etiqueta.setPixmap(QPixmap::fromImage(QImage(5, 1, QImage::Format_RGB32)));
    EXPECT_FALSE(TPictureUtils::GetBackgroundColorFromPicture(&etiqueta).isValid());
    EXPECT_FALSE(TPictureUtils::GetBackgroundColorFromPicture(nullptr).isValid());
}
