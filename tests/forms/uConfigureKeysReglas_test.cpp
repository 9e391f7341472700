// Loading a form's shortcuts from the table's rows.

#include "forms/uConfigureKeysReglas.h"

#include <gtest/gtest.h>

TEST(ConfigureKeysReglas, CargaDeAtajos)
{
    const QKeyCombination ctrlA(Qt::ControlModifier, Qt::Key_A);
    const QKeyCombination f5(Qt::Key_F5);
    // Name, tag, the key it has now, the key the window built it with.
    QList<TAccionAtajo> acciones{
        {"ActAceptar", 0, ctrlA, ctrlA},                                              // row with teclas Ctrl+G
        {"actSalir", 1, QKeyCombination(Qt::AltModifier, Qt::Key_F4), std::nullopt},  // tag 1: keeps its own
        {"ActCDImprimir", 0, f5, std::nullopt},                                       // kept, no row
        {"actNuevo", 0, std::nullopt, ctrlA},           // no row: the window's own key, as the window lists it
        {"actActualizar", 0, ctrlA, f5},                // no row: back to its own key, whatever it had
        {"actBuscar", 0, ctrlA, ctrlA},                 // empty teclas with a default: none
        {"actEliminar", 0, std::nullopt, f5},           // row with both empty: the key the user removed stays gone
        {"actaceptar", 0, std::nullopt, std::nullopt},  // names compare exactly
    };
    const QList<TFilaAtajo> filas{{"ActAceptar", "Ctrl+G", "Ctrl+A"},
                                  {"actSalir", "Ctrl+Q", "Alt+F4"},
                                  {"actBuscar", "", "Ctrl+B"},
                                  {"actEliminar", "", ""}};
    AplicarAtajos(acciones, filas);
    EXPECT_EQ(acciones[0].Atajo, QKeyCombination(Qt::ControlModifier, Qt::Key_G));
    EXPECT_EQ(acciones[1].Atajo, QKeyCombination(Qt::AltModifier, Qt::Key_F4));
    EXPECT_EQ(acciones[2].Atajo, f5);
    EXPECT_EQ(acciones[3].Atajo, ctrlA);
    EXPECT_EQ(acciones[4].Atajo, f5);
    EXPECT_FALSE(acciones[5].Atajo.has_value());
    EXPECT_FALSE(acciones[6].Atajo.has_value());
    EXPECT_FALSE(acciones[7].Atajo.has_value());
    EXPECT_FALSE(FilaCuenta({"x", "", ""}));
    EXPECT_TRUE(FilaCuenta({"x", "", "F5"}));
}
