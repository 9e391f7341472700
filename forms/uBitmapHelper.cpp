#include "forms/uBitmapHelper.h"

#include <QPainter>
#include <QPixmap>

void TBitmapHelper::DisabledImage(QImage& ABitmap)
{
    ABitmap = ABitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < ABitmap.height(); ++y) {
        auto linea = reinterpret_cast<QRgb*>(ABitmap.scanLine(y));
        for (int x = 0; x < ABitmap.width(); ++x) {
            const int g = qGray(linea[x]);
            linea[x] = qRgba(g, g, g, qAlpha(linea[x]));
        }
    }
}

void TBitmapHelper::MergeDisabledImage(QImage& ABitmap)
{
    const QImage original = ABitmap.convertToFormat(QImage::Format_ARGB32);
    QImage gris = original;
    DisabledImage(gris);
    QImage tira(original.width() * 2, original.height(), QImage::Format_ARGB32);
    tira.fill(Qt::transparent);
    QPainter p(&tira);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, original);
    p.drawImage(original.width(), 0, gris);
    p.end();
    ABitmap = tira;
}

QIcon IconoDeDosGlifos(const QImage& aTira)
{
    const int ancho = aTira.width() / 2;
    QIcon icono;
    icono.addPixmap(QPixmap::fromImage(aTira.copy(0, 0, ancho, aTira.height())), QIcon::Normal);
    icono.addPixmap(QPixmap::fromImage(aTira.copy(ancho, 0, ancho, aTira.height())), QIcon::Disabled);
    return icono;
}
