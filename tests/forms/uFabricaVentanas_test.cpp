// The process-window factory: openers by kind, and the windows of the single-process menus.

#include "forms/uFabricaVentanas.h"

#include <gtest/gtest.h>

TEST(FabricaVentanas, AbreSoloLoRegistrado)
{
    OlvidarVentanas();
    TPedidoVentana pedido;
    pedido.IdMenu = QStringLiteral("2558");
    pedido.EsDJ3328 = true;
    EXPECT_FALSE(VentanaRegistrada(TVentanaProceso::LibroVentas));
    EXPECT_FALSE(AbrirVentana(TVentanaProceso::LibroVentas, pedido));

    int abiertas = 0;
    TPedidoVentana recibido;
    RegistrarVentana(TVentanaProceso::LibroVentas, [&](const TPedidoVentana& p) {
        ++abiertas;
        recibido = p;
        // An opener that forgets every opener while open does not pull the ground from under itself.
        OlvidarVentanas();
    });
    EXPECT_TRUE(VentanaRegistrada(TVentanaProceso::LibroVentas));
    EXPECT_FALSE(VentanaRegistrada(TVentanaProceso::LibroDespacho));
    EXPECT_TRUE(AbrirVentana(TVentanaProceso::LibroVentas, pedido));
    EXPECT_EQ(abiertas, 1);
    EXPECT_EQ(recibido.IdMenu, QStringLiteral("2558"));
    EXPECT_TRUE(recibido.EsDJ3328);
    EXPECT_FALSE(VentanaRegistrada(TVentanaProceso::LibroVentas));

    RegistrarVentana(TVentanaProceso::LibroDespacho, [](const TPedidoVentana&) {});
    RegistrarVentana(TVentanaProceso::LibroDespacho, TAbridorVentana());
    EXPECT_FALSE(VentanaRegistrada(TVentanaProceso::LibroDespacho));
}

TEST(FabricaVentanas, VentanaDeCadaMenu)
{
    const struct {
        const char* menu;
        TVentanaProceso ventana;
        bool dj;
        bool centralizado;
    } casos[] = {
        {"2558", TVentanaProceso::LibroVentas, true, false},
        {"2559", TVentanaProceso::LibroVentas, true, false},
        {"2560", TVentanaProceso::LibroVentas, true, false},
        {"3107", TVentanaProceso::LibroConsolidado, false, false},
        {"3154", TVentanaProceso::ConciliacionConsolidada, false, true},
        {"3161", TVentanaProceso::ReporteConsumoFolios, false, true},
        {"3162", TVentanaProceso::RegistroComprasVentas, false, true},
        {"9949", TVentanaProceso::ResumenVentasDiarias, false, true},
    };
    for (const auto& c : casos) {
        const auto v = VentanaDeMenu(QString::fromLatin1(c.menu));
        ASSERT_TRUE(v.has_value()) << c.menu;
        EXPECT_EQ(v->Ventana, c.ventana) << c.menu;
        EXPECT_EQ(v->Pedido.EsDJ3328, c.dj) << c.menu;
        EXPECT_EQ(v->Pedido.Centralizado, c.centralizado) << c.menu;
        EXPECT_EQ(v->Pedido.IdMenu, QString::fromLatin1(c.menu));
    }
    for (const char* otro : {"", "3054", "1764", "25580"})
        EXPECT_FALSE(VentanaDeMenu(QString::fromLatin1(otro)).has_value()) << otro;
}
