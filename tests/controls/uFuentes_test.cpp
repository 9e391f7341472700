// The forms' font names on Linux.

#include "ControlesPrueba.h"

#include "gui/uFuentes.h"

#include <QFont>
#include <QFontInfo>

using namespace controlesprueba;

TEST_F(ControlesTest, LasFuentesDeLosFormulariosTienenSustituta)
{
    // The application installed the table; each form font resolves to its metric-compatible font.
    for (const auto& [forma, sustituta] : SustitucionesDeFuentes())
        EXPECT_EQ(QFontInfo(QFont(forma)).family(), sustituta) << forma.toStdString();
    EXPECT_EQ(FlechaWingdings(QChar(0xE7)), QChar(0x2190));
    EXPECT_EQ(FlechaWingdings(QChar(0xE8)), QChar(0x2192));
    EXPECT_EQ(FlechaWingdings(QChar(0xE9)), QChar(0x2191));
    EXPECT_EQ(FlechaWingdings(QChar(0xEA)), QChar(0x2193));
    EXPECT_EQ(FlechaWingdings(u'a'), QChar(u'a'));
}
