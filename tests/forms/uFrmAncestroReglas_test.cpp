// The base form's rules: Escape, results, the shortcut help text and the errors that close a showing form.

#include "forms/uFrmAncestroReglas.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(FrmAncestroReglas, TablaDeEscape)
{
    const struct {
        const char* caso;
        bool puede, permite;
        TControlEscape control;
        bool cerrar, limpiar, vaciar;
    } casos[] = {
        {"ningún control", true, true, {}, true, false, false},
        {"edit sin cambios", true, true, {true, false, false, false}, true, false, false},
        {"edit modificado: se vacía, no cierra", true, true, {true, false, true, false}, false, true, true},
        {"memo modificado: cierra y conserva el texto", true, true, {true, true, true, false}, true, true, false},
        {"combo desplegado: sólo su lista", true, true, {false, false, false, true}, false, false, false},
        {"grilla editando celda", true, true, {true, false, false, true}, false, false, false},
        {"el formulario no cierra con Escape", false, true, {}, false, false, false},
        {"Escape no permitido", true, false, {true, false, true, false}, false, true, true},
    };
    for (const auto& c : casos) {
        const TDecisionEscape d = DecidirEscape(c.puede, c.permite, c.control);
        EXPECT_EQ(d.Cerrar, c.cerrar) << c.caso;
        EXPECT_EQ(d.LimpiarModificado, c.limpiar) << c.caso;
        EXPECT_EQ(d.Vaciar, c.vaciar) << c.caso;
    }
    // The emptied edit is no longer modified: the second Escape closes.
    EXPECT_TRUE(DecidirEscape(true, true, {true, false, false, false}).Cerrar);
}

TEST(FrmAncestroReglas, DestinoDeResultados)
{
    EXPECT_EQ(DestinoResultados(0), TDestinoResultados::Nada);
    EXPECT_EQ(DestinoResultados(1), TDestinoResultados::Mensaje);
    EXPECT_EQ(DestinoResultados(3), TDestinoResultados::Ventana);
}

TEST(FrmAncestroReglas, TextoDeAtajos)
{
    EXPECT_EQ(TextoShortcutAccion("&Aceptar", "Ctrl+A"), QStringLiteral("Aceptar (Ctrl+A) - "));
    EXPECT_EQ(TextoShortcutAccion("S&alir", "Alt+F4"), QStringLiteral("Salir (Alt+F4) - "));
    EXPECT_TRUE(TextoShortcutAccion("&Aceptar", "").isEmpty());

    const QList<TShortcutOrden> partes{{2, TextoShortcutAccion("&Cancelar", "Ctrl+L")},
                                       {0, TextoShortcutAccion("&Nuevo", "Ctrl+N")},
                                       {1, TextoShortcutAccion("&Aceptar", "Ctrl+A")}};
    EXPECT_EQ(TextoShortcuts(partes, "base"), QStringLiteral("Aceptar (Ctrl+A) - Cancelar (Ctrl+L)"));
    EXPECT_EQ(TextoShortcuts({{0, "Nuevo (Ctrl+N) - "}}, "base"), QStringLiteral("base"));
    EXPECT_EQ(TextoShortcuts({}, ""), QString());
    EXPECT_EQ(UnirTextosAtajos({"Salir (Alt+F4) - ", "", "Aceptar (Ctrl+A) - "}),
              QStringLiteral("Salir (Alt+F4) - Aceptar (Ctrl+A)"));
}

TEST(FrmAncestroReglas, ErroresQueCierranAlMostrar)
{
    const EDatabaseError db(QStringLiteral("Tabla inexistente"));
    const EOleException ole(QStringLiteral("Login failed"), 0x80004005, QStringLiteral("Provider"));
    const EConvertError otro(QStringLiteral("No es un número"));
    EXPECT_TRUE(CierraAlMostrar(db));
    EXPECT_TRUE(CierraAlMostrar(ole));
    EXPECT_FALSE(CierraAlMostrar(otro));
    EXPECT_FALSE(CierraAlMostrar(std::runtime_error("x")));
    EXPECT_TRUE(MensajeErrorAlMostrar(db).endsWith(QStringLiteral(" No se pudo realizar la acción solicitada.")));
    EXPECT_NE(MensajeErrorAlMostrar(db), QStringLiteral(" No se pudo realizar la acción solicitada."))
        << MensajeErrorAlMostrar(db).toStdString();
}
