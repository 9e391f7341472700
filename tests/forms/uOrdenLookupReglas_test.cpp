// The lookup combos' ordering popup: items from the order table, the saved choice and its key.

#include "forms/uOrdenLookupReglas.h"

#include <gtest/gtest.h>

TEST(OrdenLookupReglas, ItemsYEleccionGuardada)
{
    const QList<TFilaOrden> orden{{"GVA14", "COD_CLIENT", "Por &Código"}, {"gva14", "razon_soci ", "Por Razón Social"}};
    EXPECT_EQ(SepararCampos(" COD_CLIENT ; RAZON_SOCI;"), QStringList({"COD_CLIENT", "RAZON_SOCI"}));

    // One name: no popup.
    EXPECT_TRUE(ItemsOrdenLookup("GVA14", {"COD_CLIENT"}, orden, 8).isEmpty());
    // Two names on a table without order rows: an empty popup.
    EXPECT_TRUE(ItemsOrdenLookup("STA11", {"COD_ARTICU", "DESCRIPCIO"}, orden, 8).isEmpty());
    const QStringList items = ItemsOrdenLookup("Gva14", {"COD_CLIENT", "RAZON_SOCI"}, orden, 8);
    EXPECT_EQ(items, QStringList({"Por &Código", "Por Razón Social"}));
    EXPECT_EQ(ItemsOrdenLookup("GVA14", {"COD_CLIENT", "RAZON_SOCI"}, orden, 12),
              QStringList({"Por &Código", "-", "Por Razón Social"}));

    // A saved caption in other letter case selects its item; a caption of nothing selects none.
    EXPECT_EQ(ItemDelOrdenGuardado(items, "POR RAZÓN SOCIAL"), 1);
    EXPECT_EQ(ItemDelOrdenGuardado(items, "Por Nombre"), -1);
    // What was saved from a caption with "&" selects that caption again.
    EXPECT_EQ(ItemDelOrdenGuardado(items, TextoOrdenAGuardar(items, 0)), 0);
    EXPECT_EQ(ItemDelOrdenGuardado({"-", "Uno"}, "-"), -1);

    EXPECT_EQ(TextoOrdenAGuardar(items, 0), QStringLiteral("Por Código"));
    EXPECT_EQ(TextoOrdenAGuardar(items, -1), QString());
    EXPECT_EQ(ClaveOrdenLookup("cmbCliente", ""), QStringLiteral("cmbCliente"));
    EXPECT_EQ(ClaveOrdenLookup("cmbCliente", "frmCabecera"), QStringLiteral("frmCabecera.cmbCliente"));
}
