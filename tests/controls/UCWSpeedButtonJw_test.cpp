// The speed button's states and how each is drawn.

#include "ControlesPrueba.h"

#include "controls/UCWSpeedButtonJw.h"

#include <QEvent>

using namespace controlesprueba;

// Each row starts from a flat button, changes only the fields it names and states the four results
// DibujoSpeedButton must give. The row's name is streamed into every check, so a failure in the
// shared loop still tells which state broke.
TEST(ControlesSpeedButton, Dibujo)
{
    struct Caso {
        const char* Nombre;
        TEstadoSpeed Estado;
        bool Plataforma;
        TBordeSpeed Borde;
        bool Interior;
        bool Relleno;
    };
    // Fields a row leaves alone keep the defaults of TEstadoSpeed, so changing a default there can
    // change what these rows test. Flat is set before f runs, which lets the "not flat" row turn
    // it off again.
    auto estado = [](auto f) {
        TEstadoSpeed e;
        e.Flat = true;
        f(e);
        return e;
    };
    const Caso casos[] = {
        {"not flat", estado([](TEstadoSpeed& e) { e.Flat = false; }), true, TBordeSpeed::Ninguno, false, false},
        {"disabled", estado([](TEstadoSpeed& e) {
             e.Enabled = false;
             // Set on purpose along with Enabled = false: disabled wins over chosen, so the
             // platform draws and no sunken border appears.
             e.PressedJW = true;
         }),
         true, TBordeSpeed::Ninguno, false, false},
        {"flat, at rest", estado([](TEstadoSpeed&) {}), true, TBordeSpeed::Ninguno, false, false},
        {"chosen", estado([](TEstadoSpeed& e) { e.PressedJW = true; }), false, TBordeSpeed::Hundido, true, false},
        {"chosen, outer", estado([](TEstadoSpeed& e) {
             e.PressedJW = true;
             // Only the inner border goes; the button is still drawn sunken.
             e.SunkenBorderOuter = false;
         }),
         false, TBordeSpeed::Hundido, false, false},
        {"opaque", estado([](TEstadoSpeed& e) { e.Transparent = false; }), false, TBordeSpeed::Hundido, true, true},
        {"highlighted", estado([](TEstadoSpeed& e) { e.FocusedJW = true; }), false, TBordeSpeed::Elevado, false, false},
        {"held down", estado([](TEstadoSpeed& e) { e.Down = true; }), false, TBordeSpeed::Hundido, true, false},
        {"hover, glyph", estado([](TEstadoSpeed& e) {
             e.MouseOver = true;
             // The glyph decides here: with it, hovering raises the border; the next row hovers
             // without one and is left to the platform.
             e.TieneGlifo = true;
         }),
         false, TBordeSpeed::Elevado, false, false},
        {"hover, no glyph", estado([](TEstadoSpeed& e) { e.MouseOver = true; }), true, TBordeSpeed::Ninguno, false,
         false},
    };
    for (const Caso& c : casos) {
        const TDibujoSpeed d = DibujoSpeedButton(c.Estado);
        EXPECT_EQ(d.Plataforma, c.Plataforma) << c.Nombre;
        EXPECT_EQ(d.Borde, c.Borde) << c.Nombre;
        EXPECT_EQ(d.BordeInterior, c.Interior) << c.Nombre;
        EXPECT_EQ(d.Relleno, c.Relleno) << c.Nombre;
    }
}

TEST(ControlesSpeedButton, LugarDelCaption)
{
    struct Caso {
        TButtonLayout Layout;
        int Margin;
        bool Rtl;
        QRect Rect;
    };
    // With these sizes a centred caption sits at x = (100 - 30) / 2 = 35 and y = (40 - 10) / 2 =
    // 15.
    const QSize cliente(100, 40), texto(30, 10);
    // Margin -1 centres the caption on both axes; 3 pushes it against the layout's side, so right
    // gives 100 - 30 - 3 = 67 and bottom 40 - 10 - 3 = 27. Right-to-left mirrors the left layout
    // to 67.
    const Caso casos[] = {
        {blGlyphLeft, -1, false, QRect(35, 15, 30, 10)},   {blGlyphLeft, 3, false, QRect(3, 15, 30, 10)},
        {blGlyphRight, 3, false, QRect(67, 15, 30, 10)},   {blGlyphLeft, 3, true, QRect(67, 15, 30, 10)},
        {blGlyphTop, 3, false, QRect(35, 3, 30, 10)},      {blGlyphBottom, 3, false, QRect(35, 27, 30, 10)},
        {blGlyphBottom, -1, false, QRect(35, 15, 30, 10)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RectanguloCaption(cliente, texto, c.Layout, c.Margin, c.Rtl), c.Rect) << c.Layout << " " << c.Margin;
}

TEST_F(ControlesTest, SpeedButtonEstados)
{
    TSpeedButtonJw b;
    b.SetFlat(true);
    b.setText(QStringLiteral("Pantalla"));
    EXPECT_FALSE(b.PressedJW());
    EXPECT_TRUE(b.SunkenBorderOuter());
    EXPECT_FALSE(b.RaisedBorderOuter());
    int salidas = 0;
    struct TFiltro : QObject {
        int* n;
        explicit TFiltro(int* a) : n(a) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Leave)
                ++*n;
            // False lets the event go on to the button, so counting does not alter its behaviour.
            return false;
        }
    } filtro(&salidas);
    b.installEventFilter(&filtro);
    b.SetFocusedJW(true);
    EXPECT_TRUE(b.FocusedJW());
    b.SetPressedJW(true);
    EXPECT_FALSE(b.FocusedJW());  // choosing clears the highlight
    EXPECT_EQ(salidas, 0);
    b.SetPressedJW(false);
    b.SetFocusedJW(true);
    b.SetFocusedJW(false);
    EXPECT_EQ(salidas, 1);  // the mouse is told it left
    EXPECT_FALSE(b.grab().isNull());
}
