// The rules of the head-office runs: the branch list of an IN list, the taxpayers of the head office and the folios
// a consolidated purchase book can send.

#include "books/udmLibro.h"
#include "books/udmLibrosComprasConsolidado.h"
#include "books/udmReporteConsumoFoliosCentralizado.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(ReglasConsolidadas, ListaDeSucursales)
{
    EXPECT_EQ(ListaSucursalesSQL(QStringLiteral("1")), QStringLiteral("1"));
    // The list is rebuilt from the parsed numbers, not copied: blanks around each number go and
    // leading zeros vanish, so " 1, 2 ,012" comes out as 1,2,12.
    EXPECT_EQ(ListaSucursalesSQL(QStringLiteral(" 1, 2 ,012")), QStringLiteral("1,2,12"));
    // An empty element, a trailing comma, a sign, a decimal point or a blank between digits each
    // reject the whole list. 1234567890 is refused although it would fit a 32-bit integer, and an
    // empty list is an error, not "no branches".
    for (const char* mala :
         {"1,2) OR (1=1", "1;DROP TABLE GVA12", "1,,2", "1,", "-1", "1.5", "uno", "1 2", "1234567890", ""}) {
        SCOPED_TRACE(mala);
        EXPECT_THROW(ListaSucursalesSQL(QString::fromUtf8(mala)), Exception);
    }
    try {
        // The loop above already proves that this text throws; here only the message matters,
        // which must repeat the user's text unchanged.
        ListaSucursalesSQL(QStringLiteral("1,2) OR (1=1"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La lista de sucursales \"1,2) OR (1=1\" no es válida: indique los "
                                              "números de sucursal separados por comas."));
    }
}

TEST(ReglasConsolidadas, RutsDeLaCasaCentral)
{
    TLista_Ruts l;
    l.AgregarSucursal(QStringLiteral("76543210-3"), 1, EncodeDate(2021, 1, 4), 80);
    l.AgregarSucursal(QStringLiteral("77777777-7"), 3, EncodeDate(2022, 5, 2), 12);
    // The blanks around the RUT are ignored, so branch 2 joins the first taxpayer and the list
    // stays at two entries.
    l.AgregarSucursal(QStringLiteral(" 76543210-3 "), 2, EncodeDate(2023, 1, 1), 99);
    ASSERT_EQ(l.Count(), 2);
    const TRut_Item* primero = l.BuscarPorRut(QStringLiteral("76543210-3"));
    ASSERT_NE(primero, nullptr);
    EXPECT_EQ(primero->Sucursales, QStringLiteral("1, 2"));
    EXPECT_EQ(primero->FechaIncBoleta, EncodeDate(2021, 1, 4));  // the first branch's resolution
    EXPECT_EQ(primero->NroResolucionBoleta, 80);
    EXPECT_EQ(l.GetItem(1)->Rut, QStringLiteral("77777777-7"));
    // Indexes start at zero, so with two taxpayers 2 is already out of range and gives null
    // instead of throwing.
    EXPECT_EQ(l.GetItem(2), nullptr);
    EXPECT_EQ(l.GetItem(-1), nullptr);
    EXPECT_EQ(l.BuscarPorRut(QStringLiteral("11111111-1")), nullptr);
}

TEST(ReglasConsolidadas, FoliosDeCompras)
{
    // The folio is the ten characters from the fifth of the full number.
    const struct {
        const char* Folio;
        bool Valido;
    } casos[] = {{"0000012345", true},  {"00000123.5", false}, {"0000012-45", false}, {"000001234A", false},
                 {"00000 1234", false}, {"          ", true},  {"    123456", true}};
    // Leading blanks and a wholly blank folio pass, but a blank between digits does not.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Folio);
        EXPECT_EQ(FolioCompraValido(QStringLiteral("A000") + QString::fromUtf8(c.Folio)), c.Valido);
    }
    // An empty number is treated like a blank folio.
    EXPECT_TRUE(FolioCompraValido(QString()));
}
