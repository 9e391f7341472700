// The wait window's picture and text, and the splash's caption.

#include "GuiPrueba.h"

#include "gui/uQxFrmTransient.h"
#include "gui/ufrmKolvySplash.h"

#include <QLabel>

using namespace guiprueba;

// Checks how the wait window picks its picture and its text, then reads both windows after they
// are set up.
TEST(Transient, ImagenPorEdicionYFamilia)
{
    // Type and country match in either case and the type may carry a blank: "g " with "cl" gives
    // 1. An empty or unlisted type gives -1 whatever the country.
    const struct {
        const char* tipo;
        const char* pais;
        int imagen;
    } casos[] = {
        {"G", "", 2}, {"g ", "cl", 1}, {"R", "AR", 3}, {"P", "UY", 8}, {"E", "CL", 10}, {"", "CL", -1}, {"X", "AR", -1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ImagenTransient(QString::fromLatin1(c.tipo), QString::fromLatin1(c.pais)), c.imagen)
            << c.tipo << c.pais;

    // An empty title gets the standard text up to 299999 and nothing from 300000 on; a given title
    // comes back as it is.
    EXPECT_EQ(TextoTransient(QString(), 299999), QStringLiteral("Aguarde un momento..."));
    EXPECT_EQ(TextoTransient(QString(), 300000), QString());
    EXPECT_EQ(TextoTransient(QStringLiteral("Título"), 10), QStringLiteral("Título"));
}

TEST_F(GuiTest, VentanaDeEsperaYPresentacion)
{
    TQxFrmTransient espera;
    // Lower case on purpose: TipoSistema() must return "R", and with "cl" the picture is 4, where
    // R with AR gives 3.
    espera.SetTipoSistema(QStringLiteral("r"));
    espera.SetCountryCustomization(QStringLiteral("cl"));
    espera.SetApplicationName(QStringLiteral("Administración de documentos electrónicos"));
    espera.Init();
    EXPECT_EQ(espera.TipoSistema(), QStringLiteral("R"));
    EXPECT_EQ(espera.ImagenVisible(), 4);
    EXPECT_TRUE(espera.lblNomAplic()->text().contains(QStringLiteral("Administración de documentos electrónicos")));
    EXPECT_EQ(espera.lblNomAplic()->y(), 90);
    EXPECT_EQ(espera.height(), 131);

    TfrmKolvySplash splash;
    splash.SetAppTitle(QStringLiteral("Ovalin"));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Iniciando... Ovalin"));
    EXPECT_EQ(splash.lblIniciando()->text(), QStringLiteral("Iniciando proceso..."));
    EXPECT_EQ(splash.size(), QSize(309, 87));
}
