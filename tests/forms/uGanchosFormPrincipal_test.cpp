// The main window's hooks with an injected clock: input stamps, the start-up mode and the idle trim.

#include "FormsPrueba.h"

#include "forms/uGanchosFormPrincipal.h"

#include <QLineEdit>
#include <QtTest/QTest>

class GanchosTest : public guiprueba::GuiTest {};

TEST_F(GanchosTest, EntradaOcioYRecorte)
{
    std::uint32_t ahora = 0;
    bool minimizada = false;
    int recortes = 0;
    TGanchosFormPrincipal g;
    g.Reloj = [&] { return ahora; };
    g.Minimizada = [&] { return minimizada; };
    g.Recortar = [&] { ++recortes; };
    g.Instalar();
    EXPECT_TRUE(g.ModoInicio());

    QLineEdit edit;
    ahora = 5000;
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(g.UltimaEntrada(), 5000u);

    // The first idle pass ends the start-up; 60 s after input nothing is trimmed.
    ahora = 65000;
    g.Ocio();
    EXPECT_FALSE(g.ModoInicio());
    EXPECT_EQ(recortes, 0);
    // 2000 s later without input: one trim, then none until another 1800 s pass.
    ahora = 2005000;
    g.Ocio();
    g.Ocio();
    EXPECT_EQ(recortes, 1);
    ahora += 1000000;
    g.Ocio();
    EXPECT_EQ(recortes, 1);
    // Minimised: at most once a second, however many passes.
    minimizada = true;
    g.Ocio();
    g.Ocio();
    ahora += 999;
    g.Ocio();
    EXPECT_EQ(recortes, 2);
    ahora += 1;
    g.Ocio();
    EXPECT_EQ(recortes, 3);
}
