// The fixed-size image list.

#include "GuiPrueba.h"

#include "forms/ImageList.h"
#include "platform/rtl/Exceptions.h"

#include <QImage>
#include <QPainter>

TEST(ListaDeImagenes, TamanoFijoMascaraYReemplazo)
{
    guiprueba::AppPrueba();
    QObject owner;
    auto* lista = new ImageList(&owner, 16, 16);
    EXPECT_EQ(lista->parent(), &owner);

    QPixmap rojo(32, 32);
    rojo.fill(Qt::red);
    EXPECT_EQ(lista->Add(rojo), 0);
    EXPECT_EQ(lista->Pixmap(0).size(), QSize(16, 16));

    // The mask keeps what it sets; the rest turns transparent.
    QPixmap verde(16, 16);
    verde.fill(Qt::green);
    QBitmap mascara(16, 16);
    mascara.fill(Qt::color0);
    {
        QPainter p(&mascara);
        p.fillRect(0, 0, 8, 16, Qt::color1);
    }
    EXPECT_EQ(lista->Add(verde, mascara), 1);
    const QImage img = lista->Pixmap(1).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(img.pixel(12, 2)), 0);

    EXPECT_EQ(lista->AddIcon(QIcon(rojo)), 2);
    lista->Replace(2, verde);
    EXPECT_EQ(lista->Pixmap(2).toImage().pixelColor(3, 3), QColor(Qt::green));
    EXPECT_EQ(lista->Count(), 3);

    for (int bad : {-1, 3}) {
        try {
            lista->Pixmap(bad);
            FAIL() << "sin excepción";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Índice de imagen fuera de rango (%1)").arg(bad));
        }
        EXPECT_THROW(lista->Replace(bad, verde), EInvalidOperation);
    }
    lista->Clear();
    EXPECT_EQ(lista->Count(), 0);
}
