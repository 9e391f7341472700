// The quick finder's match, titles and panel placement.

#include "controls/core/uQuickFinderReglas.h"

#include <gtest/gtest.h>

// Checks the quick finder's text matching, the splitting of display-field entries into field and
// title, and the rectangle of its results panel. The two search functions count differently:
// PosicionCoincidencia returns a position from 1, with 0 for no match, while Coincidencias returns
// pairs of a start from 0 and a length.
TEST(QuickFinderReglas, MatchFoldsVowelAccentsAndCaseButNotEnye)
{
    const struct {
        const char16_t* buscado;
        const char16_t* celda;
        int posicion;
    } casos[] = {
        {u"jose", u"María José Pérez", 7},
        {u"JOSÉ", u"jose", 1},
        {u"perez", u"PÉREZ", 1},
        {u"pingüino", u"PINGUINO", 1},
        {u"ñu", u"Ñu", 0},
        {u"Ñ", u"ñ", 0},
        {u"ñ", u"Ñandú ñandú", 7},
        {u"x", u"abc", 0},
        {u"", u"abc", 0},
        {u"Ç", u"ç", 0},  // only A to Z change case
    };
    for (const auto& c : casos)
        EXPECT_EQ(PosicionCoincidencia(QString::fromUtf16(c.buscado), QString::fromUtf16(c.celda)), c.posicion)
            << QString::fromUtf16(c.buscado).toStdString() << " / " << QString::fromUtf16(c.celda).toStdString();
}

TEST(QuickFinderReglas, EveryOccurrenceWithoutOverlapping)
{
    using L = QList<QPair<int, int>>;
    // The "ana" that starts at 3 shares a letter with the first match, so the search resumes after
    // it and next finds the one at 9.
    EXPECT_EQ(Coincidencias(QStringLiteral("ana"), QStringLiteral("Banana y ANÁ")), (L{{1, 3}, {9, 3}}));
    EXPECT_EQ(Coincidencias(QStringLiteral("aa"), QStringLiteral("aaaaa")), (L{{0, 2}, {2, 2}}));
    // Punctuation is not skipped: the "1.2" at the start does not match "12".
    EXPECT_EQ(Coincidencias(QStringLiteral("12"), QStringLiteral("1.212.120")), (L{{3, 2}, {6, 2}}));
    EXPECT_TRUE(Coincidencias(QString(), QStringLiteral("abc")).isEmpty());
}

TEST(QuickFinderReglas, TitlesFromTheDisplayFields)
{
    // An entry reads field=title. The title's underscores become spaces and only its first letter
    // stays upper case; without "=", the field name serves as the title.
    EXPECT_EQ(EtiquetaFormateada(QStringLiteral("RAZON=NOMBRE_CLIENTE")), u"Nombre cliente");
    EXPECT_EQ(EtiquetaFormateada(QStringLiteral("CODIGO")), u"Codigo");
    EXPECT_EQ(EtiquetaFormateada(QStringLiteral("X=mONTO_TOTAL_neto")), u"Monto total neto");
    EXPECT_EQ(CampoDeEntrada(QStringLiteral("RAZON=NOMBRE_CLIENTE")), u"RAZON");
    EXPECT_TRUE(CampoVisible(QStringLiteral("razon"), {QStringLiteral("CODIGO"), QStringLiteral("RAZON=Nombre")}));
    // Only the part before "=" is compared, ignoring case, so a title does not make a field
    // visible.
    EXPECT_FALSE(CampoVisible(QStringLiteral("NOMBRE"), {QStringLiteral("RAZON=Nombre")}));
}

TEST(QuickFinderReglas, PanelPlacement)
{
    // The geometry set here is common to all the cases; the loop changes only type, position and
    // grid width.
    TDatosPanelResultados d;
    d.X = 600;
    d.Y = 10;
    d.AnchoFinder = 160;
    d.EditTop = 1;
    d.EditAlto = 20;
    d.AnchoDueno = 1000;
    d.FondoDueno = 700;
    d.BordePanel = 2;
    struct Caso {
        TQuickFinderType tipo;
        TQuickFinderPosition posicion;
        int grilla;
        // Left, top, width and height: the first case ends at 598 + 402 = 1000, the owner's right
        // edge, and at 36 + 643 = 679 below.
        QRect esperado;
    };
    // Naming Caso in the entries lets the braced list be deduced as an initializer_list. In the
    // last one a grid of 500 still gives 402, where the main finder widens to 504.
    for (const Caso& c : {
             // Main finder at 600 of 1000: right-aligned, min(max(402, grid + 4), 750) wide.
             Caso{qftMainFinder, qfpDefault, 300, QRect(598, 36, 402, 643)},
             Caso{qftMainFinder, qfpDefault, 500, QRect(496, 36, 504, 643)},
             Caso{qftMainFinder, qfpDefault, 900, QRect(250, 36, 750, 643)},
             Caso{qftMenuFinder, qfpDefault, 300, QRect(597, 48, 402, 631)},
             Caso{qftSecondaryFinder, qfpDefault, 300, QRect(0, 32, 760, 667)},
             Caso{qftSecondaryFinder, qfpLeft, 300, QRect(0, 32, 757, 667)},
             Caso{qftSecondaryFinder, qfpCenterLeft, 300, QRect(0, 32, 920, 667)},
             Caso{qftSecondaryFinder, qfpCenterRight, 300, QRect(440, 32, 560, 667)},
             Caso{qftSecondaryFinder, qfpRight, 300, QRect(598, 32, 300, 667)},
             Caso{qftMenuVorpFinder, qfpDefault, 500, QRect(598, 32, 402, 667)},
         }) {
        d.Tipo = c.tipo;
        d.Posicion = c.posicion;
        d.AnchoGrilla = c.grilla;
        EXPECT_EQ(UbicacionPanelResultados(d), c.esperado) << int(c.tipo) << "/" << int(c.posicion);
    }
}
