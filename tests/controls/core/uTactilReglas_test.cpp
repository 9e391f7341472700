// The touch controls' measures: the letter bar, the scroll repeat, the function bar's layout and slide, and the
// keyboards' widening.

#include "controls/core/uAlphaNumericScrollbarReglas.h"
#include "controls/core/uGridScrollWrapperReglas.h"
#include "controls/core/uScrollableButtonPanelReglas.h"
#include "controls/core/uframeBaseKeyboardReglas.h"

#include <gtest/gtest.h>

TEST(ControlesTactiles, MedidasYLetras)
{
    const TMedidasLetras chica = MedidasLetras(1024, 768);
    EXPECT_EQ(chica.Separacion, 20);
    EXPECT_EQ(chica.Ancho, 70);
    EXPECT_EQ(chica.FuenteResaltada, 32);
    const TMedidasLetras grande = MedidasLetras(1920, 1080);
    EXPECT_EQ(grande.Separacion, 28);
    EXPECT_EQ(grande.Ancho, 131);

    // The first Separacion pixels give "A"; below "Z" it stays "Z", above the bar "A".
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(LetraEn(y, 20), QLatin1Char('A')) << y;
    EXPECT_EQ(LetraEn(20, 20), QLatin1Char('B'));
    EXPECT_EQ(LetraEn(25 * 20 + 19, 20), QLatin1Char('Z'));
    EXPECT_EQ(LetraEn(40 * 20, 20), QLatin1Char('Z'));
    EXPECT_EQ(LetraEn(-5, 20), QLatin1Char('A'));
}

TEST(ControlesTactiles, RepeticionDelDesplazamiento)
{
    int intervalo = 150;
    std::vector<int> vistos;
    for (int i = 0; i < 4; ++i)
        vistos.push_back(intervalo = SiguienteIntervaloRepeticion(intervalo));
    EXPECT_EQ(vistos, (std::vector<int>{90, 30, 30, 30}));
}

TEST(ControlesTactiles, DisposicionDeLaBarra)
{
    const auto botones = [](std::initializer_list<std::pair<bool, bool>> l) {
        std::vector<TBotonFila> r;
        for (auto [derecha, visible] : l)
            r.push_back({derecha, visible});
        return r;
    };
    // Five buttons of 84 on a panel of 600 (the login's bar): no arrows; left group from 0, right group flush.
    const auto login = botones({{false, true}, {false, true}, {false, true}, {true, true}, {true, true}});
    TDisposicionFila d = DisponerFila(login, 84, false, true, 600, 600, 540);
    EXPECT_FALSE(d.Flechas);
    EXPECT_EQ(d.AnchoTira, 600);
    EXPECT_EQ(d.AnchoBoton, 84);
    EXPECT_EQ(d.Izquierda, (std::vector<int>{0, 94, 188, 422, 516}));

    // A hidden left-group button closes its gap.
    const auto oculto = botones({{false, false}, {false, true}, {false, true}, {true, true}, {true, true}});
    d = DisponerFila(oculto, 84, false, true, 600, 600, 540);
    EXPECT_EQ(d.Izquierda, (std::vector<int>{-1, 0, 94, 422, 516}));

    // Too wide for the panel: the arrows show and the strip is as wide as the row.
    d = DisponerFila(login, 84, false, true, 400, 400, 340);
    EXPECT_TRUE(d.Flechas);
    EXPECT_EQ(d.AnchoTira, 470);
    EXPECT_EQ(d.Izquierda.back(), 470 - 84);

    // Stretched buttons: (600 - 2) / 2 = 299 wide, placed by their own width and 10 apart.
    d = DisponerFila(botones({{false, true}, {false, true}}), 84, true, true, 600, 600, 540);
    EXPECT_EQ(d.AnchoBoton, 299);
    EXPECT_EQ(d.Izquierda, (std::vector<int>{0, 309}));
}

TEST(ControlesTactiles, DeslizamientoDeLaTira)
{
    // Holding "»" moves the strip left by 1, 2, 3 ... pixels until its right end meets the container's.
    std::vector<int> lefts;
    TPasoDeslizamiento p;
    int izquierda = 0;
    do {
        p = PasoDeslizamiento(p.Incremento, izquierda, true, 300, 310);
        izquierda = p.Izquierda;
        lefts.push_back(izquierda);
    } while (!p.Parar);
    EXPECT_EQ(lefts, (std::vector<int>{-1, -3, -6, -10}));

    // Holding "«" at the start stops at once.
    p = PasoDeslizamiento(0, 0, false, 300, 310);
    EXPECT_EQ(p.Izquierda, 0);
    EXPECT_TRUE(p.Parar);
}

TEST(ControlesTactiles, EnsanchadoDelTeclado)
{
    EXPECT_EQ(AnchoProporcional(0.82, 1000), 820);
    EXPECT_EQ(AnchoTeclado(581, 820), 820);
    EXPECT_EQ(AnchoTeclado(581, AnchoProporcional(0.82, 600)), 581);
    const TButtonData w = DatosTecla(50, 42, 581);
    EXPECT_EQ(PosicionTecla(w, 820), (TPosicionTecla{70, 59}));
    // The design width gives the design places back exactly, for every key of the full keyboard's columns.
    for (int left : {4, 50, 96, 143, 191, 238, 285, 332, 379, 426, 473, 521})
        EXPECT_EQ(PosicionTecla(DatosTecla(left, 42, 581), 581), (TPosicionTecla{left, 42})) << left;
    EXPECT_EQ(PosicionTecla(DatosTecla(5, 5, 0), 800), (TPosicionTecla{0, 0}));
}
