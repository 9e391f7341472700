// The lookup combo's rules.

#include "controls/core/UCWDBCombosReglas.h"

#include <gtest/gtest.h>

TEST(ControlesLookup, TextoDeBusqueda)
{
    struct Caso {
        const char* Texto;
        int Inicio, Largo;
        char16_t Tecla;
        const char* Busqueda;
        bool Vaciar;
    };
    // Keys 8, 13, 22 and 27 are Backspace, Enter, Ctrl+V and Escape. A typed character goes to the
    // end, not to the caret: "abc" with "b" selected loses it and then gains the key, "acx". The
    // arrow character adds nothing to the search.
    const Caso casos[] = {
        {"ab", 2, 0, 8, "a", false},     {"ABC", 3, 0, 22, "ABC", false},  // a paste searches the whole text
        {"ab", 2, 0, 13, "ab", false},   {"ab", 2, 0, 27, "", true},        {"ab", 2, 0, u'c', "abc", false},
        {"xyz", 0, 3, u'a', "a", false}, {"abc", 1, 1, u'x', "acx", false}, {"", 0, 0, 0x2192, "", false},
    };
    for (const Caso& c : casos) {
        // Reset for each case, so that a true left by Escape cannot leak into the next one.
        bool vaciar = false;
        EXPECT_EQ(TextoBusquedaLookup(QString::fromLatin1(c.Texto), c.Inicio, c.Largo, QChar(c.Tecla), vaciar),
                  QString::fromLatin1(c.Busqueda))
            << c.Texto << " " << int(c.Tecla);
        EXPECT_EQ(vaciar, c.Vaciar);
    }
    bool vaciar = false;
    // 32 characters is the longest search; one more gives an empty search, not a truncated one.
    EXPECT_EQ(TextoBusquedaLookup(QString(31, u'a'), 31, 0, u'b', vaciar).size(), 32);
    EXPECT_TRUE(TextoBusquedaLookup(QString(32, u'a'), 32, 0, u'b', vaciar).isEmpty());  // the 33rd character
}

TEST(ControlesLookup, BusquedaNumerica)
{
    const QList<qint64> valores = {1, 12, 130};
    // The result is a row index, and digits are matched as a prefix, not by size: 12 shares two
    // digits with "125" and 130 only one, although 130 is nearer in value.
    EXPECT_EQ(BusquedaNumericaLookup(valores, QStringLiteral("125")), 1);
    EXPECT_EQ(BusquedaNumericaLookup(valores, QStringLiteral("13")), 2);
    EXPECT_EQ(BusquedaNumericaLookup(valores, QStringLiteral("1")), 0);
    // Nothing matches: no row (the key stays).
    EXPECT_FALSE(BusquedaNumericaLookup(valores, QStringLiteral("9")).has_value());
    EXPECT_FALSE(BusquedaNumericaLookup({}, QStringLiteral("1")).has_value());
}

TEST(ControlesLookup, UbicacionDeLaLista)
{
    const QRect pantalla(0, 0, 1024, 768);
    struct Caso {
        QRect Control;
        QSize Lista;
        TDropdownPosition Posicion;
        TDropDownAlign Alineacion;
        QRect Usable, Area;
        QPoint Esperado;
    };
    // Vertical room is judged by Usable and horizontal room by Area. With Usable ending at 700, a
    // list from 621 to 741 flips to 600 - 120 = 480. Right alignment gives 100 + 145 - 205 = 40.
    // Against a side the list stays 1 px inside: 1024 - 200 - 1 = 823, and 200 + 1 = 201. An
    // explicit dpUp is kept even where it yields a negative y.
    const Caso casos[] = {
        {{100, 100, 145, 21}, {200, 120}, dpDown, daLeft, pantalla, pantalla, {100, 121}},
        {{100, 100, 145, 21}, {200, 120}, dpUp, daLeft, pantalla, pantalla, {100, -20}},
        {{100, 700, 145, 21}, {200, 120}, dpDown, daLeft, pantalla, pantalla, {100, 580}},  // up near the bottom
        {{100, 600, 145, 21}, {200, 120}, dpDown, daLeft, {0, 0, 1024, 700}, pantalla, {100, 480}},  // taskbar
        {{100, 100, 145, 21}, {205, 120}, dpDown, daRight, pantalla, pantalla, {40, 121}},
        {{100, 100, 145, 21}, {205, 120}, dpDown, daCenter, pantalla, pantalla, {70, 121}},
        {{950, 100, 60, 21}, {200, 120}, dpDown, daLeft, pantalla, pantalla, {823, 121}},  // right edge
        {{210, 100, 60, 21}, {200, 120}, dpDown, daRight, pantalla, {200, 0, 824, 768}, {201, 121}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(UbicacionListaLookup(c.Control, c.Lista, c.Posicion, c.Alineacion, c.Usable, c.Area), c.Esperado)
            << c.Control.x() << "," << c.Control.y();
}
