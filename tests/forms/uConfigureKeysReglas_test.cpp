// Loading a form's shortcuts from the table's rows.

#include "forms/uConfigureKeysReglas.h"

#include <gtest/gtest.h>

TEST(ConfigureKeysReglas, CargaDeAtajos)
{
    const QKeyCombination ctrlA(Qt::ControlModifier, Qt::Key_A);
    const QKeyCombination f5(Qt::Key_F5);
    QList<TAccionAtajo> acciones{
        {"ActAceptar", 0, ctrlA},                                       // row with teclas Ctrl+G
        {"actSalir", 1, QKeyCombination(Qt::AltModifier, Qt::Key_F4)},  // tag 1: keeps its own, rows ignored
        {"ActCDImprimir", 0, f5},                                       // kept, no row
        {"actNuevo", 0, ctrlA},                                         // no row: loses it
        {"actBuscar", 0, ctrlA},                                        // empty teclas with a default: none
        {"actEliminar", 0, std::nullopt},                               // row with both empty: does not count
        {"actaceptar", 0, std::nullopt},                                // names compare exactly
    };
    const QList<TFilaAtajo> filas{{"ActAceptar", "Ctrl+G", "Ctrl+A"},
                                  {"actSalir", "Ctrl+Q", "Alt+F4"},
                                  {"actBuscar", "", "Ctrl+B"},
                                  {"actEliminar", "", ""}};
    AplicarAtajos(acciones, filas);
    EXPECT_EQ(acciones[0].Atajo, QKeyCombination(Qt::ControlModifier, Qt::Key_G));
    EXPECT_EQ(acciones[1].Atajo, QKeyCombination(Qt::AltModifier, Qt::Key_F4));
    EXPECT_EQ(acciones[2].Atajo, f5);
    EXPECT_FALSE(acciones[3].Atajo.has_value());
    EXPECT_FALSE(acciones[4].Atajo.has_value());
    EXPECT_FALSE(acciones[5].Atajo.has_value());
    EXPECT_FALSE(acciones[6].Atajo.has_value());
    EXPECT_FALSE(FilaCuenta({"x", "", ""}));
    EXPECT_TRUE(FilaCuenta({"x", "", "F5"}));
}
