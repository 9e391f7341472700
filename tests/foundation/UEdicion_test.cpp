/*
 * Checks the object that gives each kind of number its display mask, edit mask and largest value,
 * together with the static helpers that count decimals, round and apply masks. Most tests build
 * the object from a set of decimal counts and then ask for formats by keyword; others set masks by
 * hand to force ties or odd shapes. Applying a mask uses the process-wide format settings, which
 * some tests change, so the fixture resets them before and after each test.
 */
#include "foundation/UEdicion.h"

#include "foundation/uFormato.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An edition object built the way the environment builds it, from a company's decimal counts.
std::unique_ptr<TEdicion> EdicionDe(const TFormatos& f)
{
    // The masks come first and the maximums after them, in the same order of kinds, except that
    // the date has a mask but no maximum. Within each group the arguments look alike to the
    // compiler, so a swapped pair would still build.
    return std::make_unique<TEdicion>(f.MaskFech(), f.MaskCan(), f.MaskImp(), f.MaskUni(), f.MaskCon(), f.MaskPre(),
                                      f.MaskCot(), f.MaskCotCN(), f.MaxCant(), f.MaxImp(), f.MaxUni(), f.MaxCon(),
                                      f.MaxPre(), f.MaxCot(), f.MaxCotCN());
}

class TEdicionTest : public ::testing::Test {
protected:
    // Reset on both sides: the test starts from the default separators whatever ran before, and
    // TearDown runs even when an assertion has failed.
    void SetUp() override { ResetFormatSettings(); }
    void TearDown() override { ResetFormatSettings(); }

    // quantities 3, amounts 0 (pesos), units 2, accounting 2, prices 4, rates 6
    TFormatos formatos{LChile, 3, 0, 2, 2, 4, 6};
};

}  // namespace

TEST_F(TEdicionTest, KeywordsGiveTheCompanyFormats)
{
    const auto e = EdicionDe(formatos);
    // Keywords match in any case. Other text is taken as a mask itself: it comes back in upper
    // case for display and editing, with "0" as its maximum.
    struct Case {
        const char* keyword;
        const char* display;
        const char* edit;
        const char* max;
    };
    // For the combined kinds the mask and the maximum are chosen apart. PREUNI takes the price
    // mask, 4 decimals against 2, but the unit maximum, because 99999999999.99 is larger than
    // 999999999.9999.
    const std::vector<Case> cases = {
        {"CANTIDAD", "#,###,###,##0.000", "#########0.000", "9999999999.999"},
        {"IMPORTE", "#,###,###,###,##0.", "############0.", "99999999999999"},
        {"importe", "#,###,###,###,##0.", "############0.", "99999999999999"},
        {"Precio", "###,###,##0.0000", "########0.0000", "999999999.9999"},
        {"COTIZ", "#,###,##0.000000", "######0.000000", "9999999.999999"},
        {"UNIDAD", "##,###,###,##0.00", "##########0.00", "99999999999.99"},
        {"PORCEN", "##0.00", "##0.00", "999.99"},
        {"PREUNI", "###,###,##0.0000", "########0.0000", "99999999999.99"},  // 4 decimals beat 2; max the larger
        {"IMPORCONTA", "##,###,###,##0.00", "##########0.00", "99999999999.99"},
        {"COTIZCONTA", "#,###,##0.000000", "######0.000000", "9999999.999999"},
        {"IMPUNI", "##,###,###,##0.00", "##########0.00", "99999999999999"},  // 2 decimals beat 0
        {"hora", "hh:nn", "HORA", "0"},                                       // display only
        {"#,##0.00", "#,##0.00", "#,##0.00", "0"},
        {"dd/mm/yyyy", "DD/MM/YYYY", "DD/MM/YYYY", "0"},
        {"", "", "", "0"},
        {"importe ", "IMPORTE ", "IMPORTE ", "0"},  // not trimmed: not a keyword
    };
    for (const auto& c : cases) {
        const QString k = QString::fromLatin1(c.keyword);
        EXPECT_EQ(e->GetDisplayFormat(k).toStdString(), c.display) << c.keyword;
        EXPECT_EQ(e->GetEditFormat(k).toStdString(), c.edit) << c.keyword;
        EXPECT_EQ(e->GetMaxValue(k).toStdString(), c.max) << c.keyword;
    }
    // The getters follow the same choice: price over unit (4 against 2), and unit over amount (2
    // against 0).
    EXPECT_EQ(e->MaskPreUni(), e->MaskPre());
    EXPECT_EQ(e->MaskImpUni(), e->MaskUni());
}

TEST_F(TEdicionTest, TiesGoToTheUnitMask)
{
    // prices and units with 2 decimals, amounts and units both with 2: the unit mask and maximum win ties.
    TFormatos iguales(LChile, 2, 2, 2, 2, 2, 2);
    const auto e = EdicionDe(iguales);
    // With equal decimals only the text can show which mask was picked, so the price and amount
    // masks are made to differ from the unit mask.
    e->SetMaskPre(QStringLiteral("0.00"));  // same decimals, different text
    e->SetMaskImp(QStringLiteral("#0.00"));
    // The edit masks are set separately, because setting a display mask leaves its edit mask
    // alone.
    e->MaskEditPre = QStringLiteral("0.00");
    e->MaskEditImp = QStringLiteral("#0.00");
    e->SetMaxPre(e->MaxUni());
    e->SetMaxImp(e->MaxUni());
    EXPECT_EQ(e->GetDisplayFormat("PREUNI"), e->MaskUni());
    EXPECT_EQ(e->GetDisplayFormat("IMPUNI"), e->MaskUni());
    EXPECT_EQ(e->GetEditFormat("PREUNI"), e->MaskEditUni);
    EXPECT_EQ(e->GetEditFormat("IMPUNI"), e->MaskEditUni);
    // A larger maximum wins whatever the decimals.
    e->SetMaxPre(1e12);
    // 1e12 is above the unit maximum, and it must be written out in digits, without an exponent.
    EXPECT_EQ(e->GetMaxValue("PREUNI"), "1000000000000");
    // Now the unit maximum is the larger one, so the answer changes sides.
    e->SetMaxUni(5e12);
    EXPECT_EQ(e->GetMaxValue("preuni"), "5000000000000");
}

TEST_F(TEdicionTest, EditMasks)
{
    // An edit mask is the display mask up to the first semicolon with the commas taken out:
    // "#,##0.000;(#,##0.000)" becomes "###0.000". The maximums 1 to 7 play no part here.
    const TEdicion e(QStringLiteral("dd/mm/yyyy;1"), QStringLiteral("#,##0.000;(#,##0.000)"),
                     QStringLiteral("#,###,###,###,##0."), QStringLiteral("##,##0.00"), QStringLiteral("#,##0.00"),
                     QStringLiteral("#,##0.0000"), QStringLiteral("0.000000"), QStringLiteral("#,##0.000000;;'-'"), 1,
                     2, 3, 4, 5, 6, 7);
    EXPECT_EQ(e.MaskEditFech, "dd/mm/yyyy;1");  // the date mask is not cut
    EXPECT_EQ(e.MaskEditCant, "###0.000");
    EXPECT_EQ(e.MaskEditImp, "############0.");
    EXPECT_EQ(e.MaskEditUni, "####0.00");
    EXPECT_EQ(e.MaskEditCon, "###0.00");
    EXPECT_EQ(e.MaskEditPre, "###0.0000");
    EXPECT_EQ(e.MaskEditCot, "0.000000");
    EXPECT_EQ(e.MaskEditCotCN, "###0.000000");
    // The percentage mask is fixed; it is not among the constructor arguments.
    EXPECT_EQ(e.MaskPor(), "##0.00");
    // The display mask keeps its section for negative values.
    EXPECT_EQ(e.MaskCant(), "#,##0.000;(#,##0.000)");

    // Reassigning a display mask does not rebuild its edit mask.
    TEdicion f = e;
    f.SetMaskImp(QStringLiteral("#,##0.00"));
    EXPECT_EQ(f.GetDisplayFormat("IMPORTE"), "#,##0.00");
    EXPECT_EQ(f.GetEditFormat("IMPORTE"), "############0.");
}

TEST_F(TEdicionTest, DecimalsOfMasksAndNumbers)
{
    // Only the run of 0 and # right after the first point counts. "0.0,00" stops at the comma and
    // gives 1, and "##0.0000;(0.0)" stops at the semicolon and gives 4.
    const std::vector<std::pair<const char*, int>> masks = {
        {"##,###,###,##0.00", 2},
        {"#,###,###,###,##0.", 0},
        {"0", 0},
        {"", 0},
        {"0.0#", 2},
        {"0.00 %", 2},
        {"0.0,00", 1},
        {"##0.0000;(0.0)", 4},
    };
    for (const auto& [mask, decimals] : masks) {
        EXPECT_EQ(TEdicion::GetDecimalsFromNumericMask(QString::fromLatin1(mask)), decimals) << mask;
    }
    // Decimals are counted in the number's text, after the point.
    const std::vector<std::pair<double, int>> numbers = {
        {1.5, 1},   {99999999999.99, 2},    {9999999999.999, 3}, {0.125, 3},
        {100.0, 3},  // no point: the length of the whole text
        {7.0, 1},   {99999999999999.0, 14},
    };
    for (const auto& [number, decimals] : numbers) {
        EXPECT_EQ(TEdicion::GetDecimalsFromNumber(number), decimals) << number;
    }
    // The text is read with "." whatever the settings say.
    FormatSettings().DecimalSeparator = u',';
    // The comma set above must not matter; TearDown puts the setting back.
    EXPECT_EQ(TEdicion::GetDecimalsFromNumber(1.25), 2);
}

TEST_F(TEdicionTest, QuantityEntryExpressions)
{
    const auto e = EdicionDe(formatos);  // MaxCant 9999999999.999
    // The 3 in {1,3} is the number of decimals in the quantity maximum.
    const QString cantidad = QStringLiteral("\\d+*(\\.\\d{1,3})?");
    // Used when a line may take whole quantities only.
    const QString enteros = QStringLiteral("\\d+");
    EXPECT_EQ(e->GetMascaraConDecimalesDeCantidad(), cantidad);

    // An article that is not sold in fractions gets the whole-number expression. A fractional one
    // gets decimals, except in state "P" when quantity and returns are both whole: 2.0 with 1.0
    // returned gives whole numbers, while 2.0 with 0.5 returned gives decimals.
    struct Case {
        bool fraccionada;
        const char* estado;
        double cantidad;
        double devoluciones;
        bool conDecimales;
    };
    const std::vector<Case> cases = {
        {false, "N", 1.5, 0, false}, {false, "P", 1.5, 0.5, false}, {true, "N", 1.0, 0, true},
        {true, "", 2.0, 3.0, true},  {true, "p", 2.0, 0, true},  // only "P" is a pending line
        {true, "P", 1.5, 0, true},   {true, "P", 2.0, 0, false},    {true, "P", 2.0, 1.0, false},
        {true, "P", 2.5, 1.0, true}, {true, "P", 2.0, 0.5, true},   {true, "P", -3.25, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e->DameMascaraParaEditDeCantidadesDeArticulo(c.fraccionada, QString::fromLatin1(c.estado), c.cantidad,
                                                               c.devoluciones),
                  c.conDecimales ? cantidad : enteros)
            << c.fraccionada << " " << c.estado << " " << c.cantidad << " " << c.devoluciones;
    }

    // Whole quantities: the maximum has no point and its whole length is taken.
    const auto enterasE = EdicionDe(TFormatos(LChile, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(enterasE->GetMascaraConDecimalesDeCantidad(), "\\d+*(\\.\\d{1,14})?");
}

TEST_F(TEdicionTest, RoundingByKind)
{
    // Halves round away from zero, and a negative count rounds to tens or hundreds: 1250 with -2
    // gives 1300. Values a hair under a half also go up. The double for 2.675 lies slightly below
    // it yet must give 2.68, and 0.004999995 gives 0.01 while 0.0049999 gives 0.
    struct Case {
        double x;
        int decimals;
        double expected;
    };
    const std::vector<Case> cases = {
        {2.675, 2, 2.68},       {-2.675, 2, -2.68},  {0.5, 0, 1.0},        {-0.5, 0, -1.0},      {2.5, 0, 3.0},
        {0.004999995, 2, 0.01}, {0.0049999, 2, 0.0}, {1234.5, -1, 1230.0}, {1250.0, -2, 1300.0},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the result must be the very double the literal stands for.
        EXPECT_EQ(TEdicion::Redondear(c.x, c.decimals), c.expected) << c.x << " " << c.decimals;
    }

    const auto e = EdicionDe(formatos);  // quantities 3, amounts 0, units 2, accounting 2, prices 4, rates 6
    // Its seventh decimal is a 5, so rounding to six decimals is a half case too: 1234.567892.
    const double v = 1234.5678915;
    EXPECT_EQ(e->RedCant(v), 1234.568);
    EXPECT_EQ(e->RedImp(v), 1235.0);
    EXPECT_EQ(e->RedUni(v), 1234.57);
    EXPECT_EQ(e->RedCot(v), 1234.567892);
    EXPECT_EQ(e->RedPorc(v), 1234.57);
    EXPECT_EQ(e->RedCon(v), 1234.57);
    EXPECT_EQ(e->RedCotCN(v), 1234.567892);
    EXPECT_EQ(e->RedImpUni(v), 1234.57);  // the unit mask has more decimals than the amount mask
    EXPECT_EQ(e->RedImp(-1234.5), -1235.0);
}

TEST_F(TEdicionTest, AplicarMascaraUsesTheCurrentSettings)
{
    // In a mask the comma and point only mark places; the characters printed come from the
    // settings.
    EXPECT_EQ(TEdicion::AplicarMascara("##,###,###,##0.00", 1234567.891), "1,234,567.89");
    // A mask ending in a point prints no separator, and 1500.5 rounds up to 1,501.
    EXPECT_EQ(TEdicion::AplicarMascara("#,###,###,###,##0.", 1500.5), "1,501");
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    EXPECT_EQ(TEdicion::AplicarMascara("##,###,###,##0.00", 1234567.891), "1.234.567,89");
    // The text, accented letter included, comes back unchanged.
    EXPECT_EQ(TEdicion::ConvDosToWin(QStringLiteral("Año")), QStringLiteral("Año"));
}
