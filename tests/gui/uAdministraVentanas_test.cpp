// Window positions in "Form.ini" and the first placement of a form.

#include "GuiPrueba.h"

#include "foundation/uQxRadUtils.h"
#include "gui/uAdministraVentanas.h"

#include <QCoreApplication>
#include <QFile>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace guiprueba;

namespace {
class TfrmCaja : public QWidget {
    Q_OBJECT
};
class TfrmListado : public QWidget {
    Q_OBJECT
};

QPoint Centro(const QWidget& w)
{
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return {(r.width() - w.width()) / 2, (r.height() - w.height()) / 2};
}
}  // namespace

TEST_F(GuiTest, LaPrimeraVezSeMaximizaSiEstaEnLaListaYSiNoSeCentra)
{
    TfrmCaja caja;
    TfrmListado listado;
    caja.setGeometry(5, 5, 300, 200);
    listado.setGeometry(5, 5, 300, 200);
    for (QWidget* w : {static_cast<QWidget*>(&caja), static_cast<QWidget*>(&listado)}) {
        TAdministraVentanas ventanas;
        ventanas.ListaMaximizar = TAdministraVentanas::ListaDesdeTexto(QStringLiteral(" TfrmCaja ; TfrmOtro;"));
        ventanas.SetSender(w);
        ventanas.SetInitialID(QStringLiteral("Ovln"));
        ventanas.SetSectionId(QStringLiteral("Principal"));
        ventanas.SetWindowState();
    }
    EXPECT_TRUE(caja.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(listado.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(listado.pos(), Centro(listado));
    EXPECT_TRUE(TAdministraVentanas::ListaDesdeTexto(TAdministraVentanas::TextoMaximizados()).isEmpty());
}

TEST_F(GuiTest, CerradoMaximizadoReabreMaximizadoConSusMedidasNormales)
{
    {
        TfrmListado form;
        form.setGeometry(40, 30, 320, 240);
        TMgrFormPosition pos{&form, QStringLiteral("Ovln"), QStringLiteral("S1")};
        EXPECT_FALSE(pos.Exists());
        pos.SavePosition();
        form.showMaximized();
        QCoreApplication::processEvents();
        ASSERT_NE(form.geometry(), QRect(40, 30, 320, 240));
        pos.SavePosition();  // maximised: the bounds stay those of the normal state
    }
    TfrmListado otra;
    otra.setGeometry(1, 1, 100, 100);
    TMgrFormPosition pos{&otra, QStringLiteral("Ovln"), QStringLiteral("S1")};
    EXPECT_TRUE(pos.Exists());
    ASSERT_TRUE(pos.LoadPosition());
    EXPECT_TRUE(otra.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(otra.geometry(), QRect(40, 30, 320, 240));
    EXPECT_TRUE(QFile::exists(RadUtils()->ResolveFileName(pos.Carpeta(), QStringLiteral("Form.ini"), ptHKLM)));
}

TEST_F(GuiTest, UnFormularioCentradoEnPantallaNoSeMueve)
{
    TfrmListado form;
    form.setGeometry(40, 30, 320, 240);
    TMgrFormPosition pos{&form, QString(), QStringLiteral("S2")};
    pos.SavePosition();
    form.setGeometry(7, 8, 200, 100);
    SetPosicionDeForm(&form, poScreenCenter);
    EXPECT_FALSE(pos.LoadPosition());
    EXPECT_EQ(form.geometry(), QRect(7, 8, 200, 100));

    TAdministraVentanas ventanas;
    ventanas.SetSender(&form);
    ventanas.SetSectionId(QStringLiteral("S2"));
    ventanas.SetWindowState();
    EXPECT_EQ(form.geometry(), QRect(7, 8, 200, 100));
}

#include "uAdministraVentanas_test.moc"

TEST(ColocacionTest, UnaVentanaQuedaDentroDelAreaYCentradaEnSuDueno)
{
    const QRect area(0, 0, 1366, 728);  // a 1366x768 screen less a 40-pixel panel
    const struct {
        QRect Marco;
        QRect Dentro;
    } dentro[] = {
        {{100, 100, 600, 400}, {100, 100, 600, 400}},   // inside: left alone
        {{683, 384, 900, 500}, {466, 228, 900, 500}},   // from the centre: moved up and left just enough
        {{1700, 900, 700, 500}, {666, 228, 700, 500}},  // a place left on a larger screen
        {{-300, -50, 400, 300}, {0, 0, 400, 300}},      // off the left and top edges
        {{10, 10, 2057, 800}, {0, 0, 1366, 728}},       // larger than the area: cut to it
    };
    for (const auto& c : dentro)
        EXPECT_EQ(DentroDelArea(c.Marco, area), c.Dentro) << c.Marco.x() << ',' << c.Marco.y();

    // On the owner's centre; without an owner, on the area's; always inside.
    EXPECT_EQ(CentradoEnDueno({600, 400}, QRect(0, 0, 1366, 728), area), QRect(383, 164, 600, 400));
    EXPECT_EQ(CentradoEnDueno({600, 400}, QRect(), area), QRect(383, 164, 600, 400));
    EXPECT_EQ(CentradoEnDueno({600, 400}, QRect(900, 500, 400, 200), area), QRect(766, 328, 600, 400));
    EXPECT_EQ(CentradoEnDueno({1500, 900}, QRect(0, 0, 1366, 728), area), QRect(0, 0, 1366, 728));
}
