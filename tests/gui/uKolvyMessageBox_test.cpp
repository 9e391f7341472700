// The message boxes: the routines' rules over the recording service, and the suite box's buttons, icon and
// count-down.

#include "GuiPrueba.h"

#include "gui/uKolvyMessageBox.h"
#include "gui/ufrmMsjBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace guiprueba;

TEST_F(GuiTest, UnTextoEnBlancoNoSeMuestraEnLaCajaConDueno)
{
    EXPECT_EQ(KolvyMessageBoxWnd(nullptr, QStringLiteral("   "), QStringLiteral("T"), 0, 0x24), 1);
    EXPECT_TRUE(Mensajes->Cajas.isEmpty());
    // The plain box shows it anyway, flags unchanged.
    KolvyMessageBox(QStringLiteral("   "), QStringLiteral("T"), 0x24);
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Flags, 0x24);
}

TEST_F(GuiTest, LaCajaLocalizaTextoYTituloYEsModalDelSistema)
{
    Entorno();
    KolvyMessageBoxWnd(nullptr, QStringLiteral("C.U.I.T. inválido"), QStringLiteral("Provincia"), 0, 0x30);
    KolvyMessageBox(QStringLiteral("Sin Stock"), QStringLiteral("Provincia"), 0);
    ASSERT_EQ(Mensajes->Cajas.size(), 2);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("R.U.T. inválido"));
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Región"));
    EXPECT_EQ(Mensajes->Cajas[0].Flags, 0x1030);
    EXPECT_FALSE(Mensajes->Cajas[0].Suite);
    EXPECT_EQ(Mensajes->Cajas[1].Texto, QStringLiteral("Sin Inventario"));
    EXPECT_EQ(Mensajes->Cajas[1].Titulo, QStringLiteral("Provincia"));  // the plain box leaves the caption alone
    EXPECT_EQ(Mensajes->Cajas[1].Flags, 0);
}

namespace {
// Answers with what it saw of Enter-as-Tab, or throws.
struct ServicioEspia : IServicioMensajes {
    QList<bool> EnterPorTab;
    QList<TCajaMensaje> Cajas;
    bool Falla = false;
    int Mostrar(const TCajaMensaje& c) override
    {
        Cajas << c;
        EnterPorTab << Inicializacion().EnterPorTab;
        if (Falla && c.Suite)
            throw Exception(QStringLiteral("sin pantalla"));
        return 6;
    }
};
}  // namespace

TEST_F(GuiTest, ConElModuloDeRestauranteLaCajaEsLaDeLaSuiteSinEnterPorTab)
{
    Servicio->Modulos = QStringLiteral("VCO");
    auto espia = std::make_shared<ServicioEspia>();
    SetServicioMensajes(espia);
    Entorno().EnterPorTab = true;

    EXPECT_EQ(KolvyMessageBoxWnd(nullptr, QStringLiteral("¿Seguir?"), QString(), 5, 0x24), 6);
    ASSERT_EQ(espia->Cajas.size(), 1);
    EXPECT_TRUE(espia->Cajas[0].Suite);
    EXPECT_EQ(espia->Cajas[0].Timeout, 5);
    EXPECT_FALSE(espia->EnterPorTab[0]);
    EXPECT_TRUE(Inicializacion().EnterPorTab);

    // A box that fails: the text and the error in a plain box, result 1, Enter-as-Tab back.
    espia->Falla = true;
    EXPECT_EQ(KolvyMessageBoxWnd(nullptr, QStringLiteral("¿Seguir?"), QString(), 0, 0x24), 1);
    ASSERT_EQ(espia->Cajas.size(), 3);
    EXPECT_EQ(espia->Cajas[2].Texto, QStringLiteral("¿Seguir? sin pantalla"));
    EXPECT_FALSE(espia->Cajas[2].Suite);
    EXPECT_TRUE(Inicializacion().EnterPorTab);
}

TEST(MensajesDesatendidos, RespondenLaOpcionQueNoAceptaNada)
{
    const int casos[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 2}, {4, 7}, {5, 2}, {0x24, 7}, {0x1031, 2}};
    for (const auto& c : casos)
        EXPECT_EQ(RespuestaDesatendida(c[0]), c[1]) << c[0];
}

TEST(MsjBox, BotonesIconoYAlto)
{
    const struct {
        int flags;
        QList<int> botones;
        int icono;
    } casos[] = {
        {0, {1}, 0},       {0x10, {1}, 1},    {0x21, {1, 2}, 2}, {0x43, {6, 7, 2}, 3},
        {0x24, {6, 7}, 2}, {0x35, {4, 2}, 0}, {0x02, {4, 2}, 0},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(BotonesMsjBox(c.flags), c.botones) << c.flags;
        EXPECT_EQ(IconoMsjBox(c.flags), c.icono) << c.flags;
    }
    // One line, then three lines (one and a half line more for each two).
    EXPECT_EQ(AltoMsjBox(100, 300, 18), 18 + 187);
    EXPECT_EQ(AltoMsjBox(700, 300, 18), 18 * 3 + 18 + 187);
}

TEST_F(GuiTest, LaCajaDeLaSuiteMuestraSusBotonesDeDerechaAIzquierda)
{
    TfrmMsjBox box;
    box.Preparar(QStringLiteral("¿Confirma la anulación?"), 0, 0x23);
    EXPECT_EQ(box.lblMensaje()->text(), QStringLiteral("¿Confirma la anulación?"));
    EXPECT_EQ(box.Icono(), 2);
    EXPECT_EQ(box.Boton(0)->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(box.Boton(1)->text(), QStringLiteral("&No"));
    EXPECT_EQ(box.Boton(2)->text(), QStringLiteral("&Si"));
    EXPECT_GT(box.Boton(0)->x(), box.Boton(1)->x());
    EXPECT_EQ(box.Boton(1)->x() - box.Boton(2)->x(), 108);

    box.Preparar(QStringLiteral("Reintentar"), 0, 5);
    EXPECT_EQ(box.Boton(0)->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(box.Boton(1)->text(), QStringLiteral("&Reintentar"));
    EXPECT_TRUE(box.Boton(2)->isHidden());

    // Esc answers Cancel.
    box.Preparar(QStringLiteral("¿Seguir?"), 0, 0x24);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &esc);
    EXPECT_EQ(box.result(), 2);
}

TEST_F(GuiTest, LaCuentaRegresivaCierraLaCajaConSuPrimerBoton)
{
    for (int vuelta = 0; vuelta < 2; ++vuelta) {  // a second box starts its own count-down
        TfrmMsjBox& box = *TfrmMsjBox::Instancia();
        box.setResult(0);
        box.Preparar(QStringLiteral("Se cierra solo"), 3, 0);
        EXPECT_EQ(box.Boton(0)->text(), QStringLiteral("&Aceptar   "));
        QStringList textos;
        for (int i = 0; i < 3; ++i) {
            box.Tick();
            textos << box.Boton(0)->text();
        }
        EXPECT_EQ(textos, (QStringList{"&Aceptar (3)", "&Aceptar (2)", "&Aceptar (1)"}));
        EXPECT_EQ(box.result(), 0);
        box.Tick();
        EXPECT_EQ(box.result(), 1);
    }

    // On a Yes/No box the count-down names the answer it gives.
    TfrmMsjBox box;
    box.Preparar(QStringLiteral("¿Seguir?"), 1, 0x24);
    EXPECT_EQ(box.Boton(0)->text(), QStringLiteral("&No   "));
    box.Tick();
    EXPECT_EQ(box.Boton(0)->text(), QStringLiteral("&No (1)"));
    box.Tick();
    EXPECT_EQ(box.result(), 7);
}

// A box with the caller's buttons: one per entry, the first rightmost, its caption wrapped, its result the box's
// answer, its tab order when it gives one; the standard buttons hidden; the buttons freed when it closes.
TEST_F(GuiTest, LaCajaPersonalizadaMuestraLosBotonesDelLlamador)
{
    const QList<TBotonMsjBox> lista = {{QStringLiteral("Guardar y salir"), 10, 2},
                                       {QStringLiteral("Salir sin guardar"), 11, 1},
                                       {QStringLiteral("Volver"), 12, 0}};
    TfrmMsjBox box;
    box.PrepararPersonalizado(QStringLiteral("Hay cambios sin guardar."), 1, lista);
    EXPECT_EQ(box.Icono(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(box.Boton(i)->isHidden());
    const QList<QPushButton*>& botones = box.BotonesPersonalizados();
    ASSERT_EQ(botones.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(botones[i]->accessibleName(), lista[i].Titulo);
        const QLabel* texto = botones[i]->findChild<QLabel*>();
        ASSERT_NE(texto, nullptr);
        EXPECT_TRUE(texto->wordWrap());
        EXPECT_EQ(texto->text(), lista[i].Titulo);
    }
    EXPECT_EQ(botones[0]->x() - botones[1]->x(), 108);
    EXPECT_EQ(botones[1]->x() - botones[2]->x(), 108);
    EXPECT_EQ(botones[0]->x(), box.Boton(0)->x());  // where the rightmost standard button stands
    // Tab order 1 then 2: "Salir sin guardar" then "Guardar y salir".
    QWidget* siguiente = botones[1]->nextInFocusChain();
    while (siguiente && !qobject_cast<QPushButton*>(siguiente))
        siguiente = siguiente->nextInFocusChain();
    EXPECT_EQ(siguiente, botones[0]);
    botones[1]->click();
    EXPECT_EQ(box.result(), 11);

    // Shown as the process's box: the pressed button answers, and the buttons are gone afterwards.
    QTimer::singleShot(0, [] {
        TfrmMsjBox* unica = TfrmMsjBox::Instancia();
        if (unica->BotonesPersonalizados().size() == 3)
            unica->BotonesPersonalizados()[2]->click();
    });
    EXPECT_EQ(TfrmMsjBox::MensajePersonalizado(QStringLiteral("¿Qué hace?"), QStringLiteral("Cambios"), 2, lista), 12);
    EXPECT_TRUE(TfrmMsjBox::Instancia()->BotonesPersonalizados().isEmpty());
    EXPECT_TRUE(TfrmMsjBox::Instancia()->findChildren<QPushButton*>(QStringLiteral("btnPersonalizado0")).isEmpty());
    TfrmMsjBox::Liberate();
}
