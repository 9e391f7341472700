// The colour combo's table and snapping.

#include "controls/core/CombosJWReglas.h"

#include <gtest/gtest.h>

TEST(ControlesColores, TablaYCercania)
{
    ASSERT_EQ(CantidadColores, 68);
    EXPECT_EQ(NombreColor(0), QStringLiteral("Negro"));
    EXPECT_EQ(NombreColor(30), QStringLiteral("Añil"));
    EXPECT_EQ(ColorDeTabla(45).Valor, 0xC5A784);
    EXPECT_EQ(NombreColor(67), QStringLiteral("Ninguno"));
    EXPECT_EQ(ColorDeTabla(67).Valor, clNone);
    struct Caso {
        qint64 Valor;
        int Fila;
    };
    const Caso casos[] = {
        {0x000081, 1},  // nearest: "Rojo Oscuro"
        {0x000000, 0},    {0x0000FF, 2}, {0xFFFFFF, 39},
        {0x1FFFFFFF, 67}, {0x000040, 0},  // 0x40 from "Negro" and from "Rojo Oscuro": the lower row wins
        {-5, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FilaColorCercano(c.Valor), c.Fila) << std::hex << c.Valor;
    // Every row is its own nearest colour and found exactly.
    for (int i = 0; i < CantidadColores; ++i) {
        EXPECT_EQ(FilaDeColor(ColorDeTabla(i).Valor), i);
        EXPECT_EQ(FilaColorCercano(ColorDeTabla(i).Valor), i);
    }
    EXPECT_EQ(FilaDeColor(0x123456), -1);
}
