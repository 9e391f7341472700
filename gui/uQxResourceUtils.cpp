#include "gui/uQxResourceUtils.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

QColor TPictureUtils::GetBackgroundColorFromPicture(const QLabel* APicture)
{
    const QPixmap imagen = APicture ? APicture->pixmap() : QPixmap();
    if (imagen.isNull() || imagen.width() < 2 || imagen.height() < 2)
        return QColor();
    QImage mapa(imagen.size(), QImage::Format_RGB888);
    mapa.fill(Qt::black);
    {
        QPainter pintor(&mapa);
        pintor.drawPixmap(0, 0, imagen);
    }
    return mapa.pixelColor(1, 1);
}
