// Colours, the key face and the gradient panel.

#include "ControlesPrueba.h"

#include "controls/ShapeJw.h"
#include "controls/uGradientPanel.h"
#include "controls/uGraphics.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace controlesprueba;

// The colour helpers are checked against literal tables, so a change in a threshold, the rounding
// or the clamping fails on a named colour or factor.
TEST(ControlesGraphics, ContrasteYAclarado)
{
    struct Contraste {
        QColor Color;
        QColor Texto;
    };
    // The third and fourth rows differ only by 2 in green (100 against 98) yet expect opposite
    // text colours. They pin the point where the choice flips, so a small change of weights or
    // threshold shows up here.
    const Contraste contrastes[] = {
        {Qt::white, Qt::black},
        {Qt::black, Qt::white},
        {QColor(200, 100, 100), Qt::black},
        {QColor(200, 98, 100), Qt::white},
        {QColor(0x52, 0x96, 0xFE), Qt::black},
        {QColor(0x33, 0x33, 0x33), Qt::white},
    };
    for (const Contraste& c : contrastes)
        EXPECT_EQ(TGraphics::GetColorContrast(c.Color), c.Texto) << c.Color.name().toStdString();

    struct Aclarado {
        QColor Color;
        double Factor;
        QColor Resultado;
    };
    // Each channel is scaled by 1 + factor and held to 0..255. With 0.2, 250 becomes 300 and stops
    // at 255; with -2 the scale is -1, so 100 would become -100 and stops at 0.
    const Aclarado aclarados[] = {
        {QColor(100, 200, 250), 0.2, QColor(120, 240, 255)},
        {QColor(5, 3, 1), 0.5, QColor(8, 4, 2)},  // 7.5 -> 8, 4.5 -> 4, 1.5 -> 2: halves to even
        {QColor(100, 200, 250), -0.5, QColor(50, 100, 125)},
        {QColor(100, 100, 100), -2, QColor(0, 0, 0)},
    };
    for (const Aclarado& a : aclarados)
        EXPECT_EQ(TGraphics::LightenUp(a.Color, a.Factor), a.Resultado) << a.Factor;
    // Black rises by 60 % of 255, which is 153; a scaling like LightenUp would leave it black.
    // Percentages over 100 end at white instead of wrapping.
    EXPECT_EQ(AclararColor(Qt::black, 60), QColor(153, 153, 153));
    EXPECT_EQ(AclararColor(QColor(10, 20, 30), 150), Qt::white);
}

TEST(ControlesGraphics, Mosaico)
{
    // Only the tile's top left pixel is blue, so each blue pixel in the target marks where a copy
    // begins.
    QImage origen(4, 3, QImage::Format_RGB32);
    origen.fill(Qt::red);
    origen.setPixel(0, 0, qRgb(0, 0, 255));
    QImage destino(10, 7, QImage::Format_RGB32);
    destino.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&destino);
        TGraphics::PaintTileImage(p, origen, 4, 3, 9, 7);
    }
    EXPECT_EQ(destino.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(destino.pixel(4, 3), qRgb(0, 0, 255));
    // Copies start at x 0, 4, 8 and y 0, 3, 6. In a 9 x 7 area the last one is cut to a single
    // pixel, the blue one at (8, 6).
    EXPECT_EQ(destino.pixel(8, 6), qRgb(0, 0, 255));
    EXPECT_EQ(destino.pixel(5, 4), qRgb(255, 0, 0));
    EXPECT_EQ(destino.pixel(9, 0), qRgb(255, 255, 255));  // outside the destination rectangle
    QImage intacto = destino;
    {
        QPainter p(&destino);
        // A tile width of 0 gives no step to advance by, so the call must leave the image as it
        // was.
        TGraphics::PaintTileImage(p, origen, 0, 3, 9, 7);
    }
    EXPECT_EQ(destino, intacto);
}

TEST_F(ControlesTest, ShapeJwColores)
{
    QWidget& v = Ventana();
    auto tecla = new TShapeJw(&v);
    tecla->move(300, 200);  // away from the pointer
    tecla->show();
    EXPECT_EQ(tecla->size(), QSize(35, 35));
    EXPECT_TRUE(tecla->Caption().isEmpty());
    // Expected colours come from the widget's own palette, so the test holds under any style or
    // theme.
    const QPalette pal = tecla->palette();
    EXPECT_EQ(tecla->ColorNormal(), pal.color(QPalette::Button));
    EXPECT_EQ(tecla->ColorHot(), pal.color(QPalette::Dark));
    EXPECT_EQ(tecla->ColorDisable(), QColor(Qt::white));
    EXPECT_EQ(tecla->BrushColor(), pal.color(QPalette::Button));

    // The enter event is sent directly, so the hover state does not depend on the real pointer.
    QEnterEvent entrar(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tecla, &entrar);
    EXPECT_EQ(tecla->BrushColor(), pal.color(QPalette::Dark));
    int clics = 0;
    tecla->OnClick = [&](QObject*) { ++clics; };
    QTest::mousePress(tecla, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(tecla->BrushColor(), pal.color(QPalette::Light));
    // The pressed outline is black lightened by 60 %, the same 153 as AclararColor gives above.
    EXPECT_EQ(tecla->PenColor(), QColor(153, 153, 153));
    QTest::mouseRelease(tecla, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The release happens inside the key, so it returns to the hover colour, not the normal one,
    // and counts one click.
    EXPECT_EQ(tecla->BrushColor(), pal.color(QPalette::Dark));
    EXPECT_EQ(tecla->PenColor(), QColor(Qt::black));
    EXPECT_EQ(clics, 1);
    QEvent salir(QEvent::Leave);
    QCoreApplication::sendEvent(tecla, &salir);
    EXPECT_EQ(tecla->BrushColor(), pal.color(QPalette::Button));

    tecla->SetColorNormal(QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(tecla->BrushColor(), QColor(0x75, 0x75, 0x75));
    tecla->setEnabled(false);
    // Disabled, the face paints white even though ColorNormal has just been changed. The pixel is
    // in the middle column of the 35 wide key, near its top.
    EXPECT_EQ(QColor(tecla->grab().toImage().pixel(17, 3)), QColor(Qt::white));
}

TEST_F(ControlesTest, GradientPanelPinta)
{
    TGradientPanel panel;
    panel.resize(200, 50);
    const QColor fondo = panel.palette().color(QPalette::Window);
    // Equal colours: a plain panel.
    QImage img = panel.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(150, 25)), fondo);

    panel.SetColor1(Qt::black);
    panel.SetColor2(Qt::white);
    panel.SetHorizontal(true);
    // Half of the 200 pixel width is strip, so the gradient runs from x = 100 to x = 199.
    panel.SetPercent(50);
    img = panel.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(50, 25)), fondo);       // the strip keeps the panel colour
    EXPECT_EQ(QColor(img.pixel(100, 25)), Qt::black);  // the gradient starts at Color1
    EXPECT_GT(qGray(img.pixel(199, 25)), 240);         // and ends near Color2

    panel.SetPercent(0);
    // The gradient now runs downwards, so the strip is measured in rows: row 0 keeps the panel
    // colour and row 1 is already Color1.
    panel.SetHorizontal(false);
    img = panel.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(100, 0)), fondo);  // one pixel of strip at 0 %
    EXPECT_EQ(QColor(img.pixel(100, 1)), Qt::black);
    panel.SetColoresCabecera(QColor(10, 20, 30), QColor(10, 20, 30));
    EXPECT_EQ(panel.Color1(), QColor(10, 20, 30));
}
