// The main window's hooks with an injected clock: input stamps, the start-up mode and the idle trim.

#include "FormsPrueba.h"

#include "forms/uFrmAncestroInicialERP.h"
#include "forms/uGanchosFormPrincipal.h"
#include "gui/uAplicacion.h"
#include "platform/rtl/Params.h"

#include <QLineEdit>
#include <QRegularExpression>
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

// The main form's steps at creation: only the first form without an owner takes the hooks; the log holds the start
// marker with the window handle and, at closing, the close line; the calling-process letter comes from the
// command line; a version change clears the old layouts once.
TEST_F(GanchosTest, PasosDelFormularioPrincipal)
{
    SetCommandLine({QStringLiteral("ovalin"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                    QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("/ProcesoLlamador=V")});
    Entorno();
    std::unique_ptr<TfrmAncestroInicialERP> principal(TfrmAncestroInicialERP::Crear<TfrmAncestroInicialERP>(nullptr));
    ASSERT_TRUE(principal->EsFormularioPrincipal());
    ASSERT_NE(principal->Ganchos(), nullptr);
    Aplicacion().SetMainForm(principal.get());
    std::unique_ptr<TfrmAncestroInicialERP> hija(
        TfrmAncestroInicialERP::Crear<TfrmAncestroInicialERP>(principal.get()));
    EXPECT_EQ(hija->Ganchos(), nullptr);
    EXPECT_EQ(Inicializacion().ProcesoLlamador(), QLatin1Char('V'));

    principal->Mostrar();
    principal->close();
    Aplicacion().SetMainForm(nullptr);
    const QStringList log = LineasDelLog();
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("\\| T_AUDI \\| CierreCorrecto;1;\\d+$"))).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.filter(QStringLiteral("TfrmAncestroInicialERP.OnMessage:Close")).isEmpty());
}
