// What a drop does to each kind of edit.

#include "controls/core/uArrastreTextoReglas.h"

#include <gtest/gtest.h>

// Checks two rules for text dragged onto an edit: the threshold of each class and the outcome of a
// drop. The drop test is table-driven: each row is copied into a TSoltar, ReglaSoltar works on it
// together with the class, and the result is compared field by field. No real control is involved,
// so text, selection, drop position and mask validation are all supplied by the test.
TEST(ControlesArrastre, Umbrales)
{
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::NumEdit), 4);
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::MaskEdit), 4);
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::Memo), 4);
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::Edit), 3);
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::DBEdit), 3);
    EXPECT_EQ(UmbralArrastre(TClaseArrastre::DBMemo), 3);
}

TEST(ControlesArrastre, ReglaPorClase)
{
    struct Caso {
        const char* Nombre;
        TClaseArrastre Clase;
        const char* Texto;
        int SelStart, SelLength, Posicion;
        const char* Arrastrado;
        // When the text comes from the edit itself it is moved, not copied: "abcdef" with "bc"
        // selected and dropped at 5 first becomes "adef", the position drops by 2 to 3, and
        // "adebcf" results.
        bool DesdeSiMismo;
        bool ConMascara;
        // Zero means no limit. With 8, "XYZ" dropped at 3 in "abcdef" makes nine characters and
        // the last is cut: "abcXYZde". The Memo row goes past its limit of 2 uncut.
        int MaxLength;
        bool Cambia;
        const char* Resultado;
        // Expected only where the text changes and came from another control.
        bool Avisar;
        // Not the opposite of Cambia: a drop onto its own selection changes nothing, yet is not a
        // rejection.
        bool Rechazado;
    };
    const Caso casos[] = {
        {"num: fits, replaces all", TClaseArrastre::NumEdit, "5", 0, 0, 1, "123.45", false, false, 0, true, "123.45",
         true, false},
        {"num: three decimals", TClaseArrastre::NumEdit, "5", 0, 0, 1, "1.234", false, false, 0, false, "", false,
         true},
        {"num: from itself", TClaseArrastre::NumEdit, "123", 0, 2, 3, "12", true, false, 0, true, "12", false, false},
        {"edit: insert and cut", TClaseArrastre::Edit, "abcdef", 0, 0, 3, "XYZ", false, false, 8, true, "abcXYZde",
         true, false},
        {"edit: no limit", TClaseArrastre::Edit, "abc", 0, 0, 0, "XY", false, false, 0, true, "XYabc", true, false},
        {"edit: onto its own selection", TClaseArrastre::Edit, "abcdef", 1, 2, 2, "bc", true, false, 0, false, "",
         false, false},
        {"edit: own text to the left", TClaseArrastre::Edit, "abcdef", 3, 2, 1, "de", true, false, 0, true, "adebcf",
         false, false},
        {"edit: own text to the right", TClaseArrastre::Edit, "abcdef", 1, 2, 5, "bc", true, false, 0, true, "adebcf",
         false, false},
        {"memo: not cut", TClaseArrastre::Memo, "abc", 0, 0, 3, "DEFGH", false, false, 2, true, "abcDEFGH", true,
         false},
        {"mask: from another, replaces", TClaseArrastre::MaskEdit, "  /    ", 0, 0, 2, "03/2026", false, true, 0, true,
         "03/2026", true, false},
        {"mask: from another, invalid", TClaseArrastre::MaskEdit, "  /    ", 0, 0, 2, "3/26", false, true, 0, false, "",
         false, true},
        {"mask: no mask, cut", TClaseArrastre::MaskEdit, "abcd", 0, 0, 4, "efgh", false, false, 6, true, "abcdef", true,
         false},
    };
    for (const Caso& c : casos) {
        TSoltar s;
        s.Texto = QString::fromUtf8(c.Texto);
        s.SelStart = c.SelStart;
        s.SelLength = c.SelLength;
        s.Posicion = c.Posicion;
        s.Arrastrado = QString::fromUtf8(c.Arrastrado);
        s.DesdeSiMismo = c.DesdeSiMismo;
        s.EditFormat = QStringLiteral("###0.00");
        s.ConMascara = c.ConMascara;
        s.MaxLength = c.MaxLength;
        // The date mask's validation: seven characters, the "/" in place, no blank.
        s.Valida = [](const QString& t) { return t.size() == 7 && t[2] == u'/' && !t.contains(u' '); };
        const TResultadoSoltar r = ReglaSoltar(c.Clase, s);
        EXPECT_EQ(r.Cambia, c.Cambia) << c.Nombre;
        // Rows without a change carry "" as a filler, so the text is compared only when a change
        // is expected.
        if (c.Cambia) {
            EXPECT_EQ(r.Texto, QString::fromUtf8(c.Resultado)) << c.Nombre;
        }
        EXPECT_EQ(r.AvisarOrigen, c.Avisar) << c.Nombre;
        EXPECT_EQ(r.Rechazado, c.Rechazado) << c.Nombre;
    }
}
