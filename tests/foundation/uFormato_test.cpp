/*
 * Checks that display masks, largest values and order numbers follow from a width, a count of
 * decimals or a fixed text layout. Tables drive the static functions first; whole objects are then
 * built to show that each count reaches its own mask and maximum. The decimal separator is shared
 * by the process, so the tests that depend on it reset it first, and the one that changes it
 * resets it again at the end.
 */
#include "foundation/uFormato.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TFormatosTest, Formatear)
{
    struct Case {
        int longitud;
        int decimales;
        const char* expected;
    };
    // The width counts the decimal point, so longitud - decimales - 1 integer places remain: {7,
    // 2} leaves 4 and gives #,##0.00. One 0 stays before the point even when that count is zero or
    // negative, as in {14, 20}.
    const std::vector<Case> cases = {
        {14, 0, "#,###,###,###,##0."},
        {14, 1, "###,###,###,##0.0"},
        {14, 2, "##,###,###,##0.00"},
        {14, 3, "#,###,###,##0.000"},
        {14, 4, "###,###,##0.0000"},
        {3, 2, "0.00"},  // one integer position: nothing prepended
        {4, 2, "0.00"},
        {5, 2, "#0.00"},
        {7, 2, "#,##0.00"},
        {8, 2, "##,##0.00"},
        {14, 13, "0.0000000000000"},
        {14, 20, "0.00000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFormatos::Formatear(c.longitud, c.decimales).toStdString(), c.expected)
            << c.longitud << "," << c.decimales;
    }
}

TEST(TFormatosTest, Maxima)
{
    ResetFormatSettings();
    struct Case {
        int decimales;
        const char* texto;
        double valor;
    };
    // The separator takes one of the 14 characters, so 2 decimals leave 11 nines before it. With 0
    // decimals there is no separator and all 14 are nines.
    const std::vector<Case> cases = {
        {0, "99999999999999", 99999999999999.0}, {1, "999999999999.9", 999999999999.9},
        {2, "99999999999.99", 99999999999.99},   {4, "999999999.9999", 999999999.9999},
        {13, ".9999999999999", 0.9999999999999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFormatos::TextoMaximo(14, c.decimales), QString::fromLatin1(c.texto)) << c.decimales;
        EXPECT_EQ(TFormatos::ValorMaximo(14, c.decimales), c.valor) << c.decimales;
    }
    // Built with the separator it is read with.
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(TFormatos::TextoMaximo(14, 2), "99999999999,99");
    EXPECT_EQ(TFormatos::ValorMaximo(14, 2), 99999999999.99);
    ResetFormatSettings();
}

TEST(TFormatosTest, MasksAndMaximaFromTheCounts)
{
    ResetFormatSettings();
    // The counts go in the order Can, Imp, Uni, Con, Pre, Cot; the numeric masks all have width
    // 14.
    const TFormatos f(LChile, 3, 0, 2, 2, 4, 6);
    EXPECT_EQ(f.Legislacion(), LChile);
    EXPECT_EQ(f.MaskFech(), "dd/mm/yyyy");
    EXPECT_EQ(f.MaskCan(), "#,###,###,##0.000");
    EXPECT_EQ(f.MaskImp(), "#,###,###,###,##0.");
    EXPECT_EQ(f.MaskUni(), "##,###,###,##0.00");
    EXPECT_EQ(f.MaskCon(), "##,###,###,##0.00");
    EXPECT_EQ(f.MaskPre(), "###,###,##0.0000");
    EXPECT_EQ(f.MaskCot(), "#,###,##0.000000");
    EXPECT_EQ(f.MaskCotCN(), f.MaskCot());
    EXPECT_EQ(f.MaxCant(), 9999999999.999);
    EXPECT_EQ(f.MaxImp(), 99999999999999.0);
    EXPECT_EQ(f.MaxUni(), 99999999999.99);
    EXPECT_EQ(f.MaxPre(), 999999999.9999);
    EXPECT_EQ(f.MaxCot(), 9999999.999999);
    EXPECT_EQ(f.MaxCotCN(), f.MaxCot());
    EXPECT_EQ(f.DecCan(), 3);
    EXPECT_EQ(f.DecImp(), 0);
    EXPECT_EQ(f.DecCot(), 6);

    // The restaurant module's price decimals replace only the price.
    const TFormatos r(LChile, 3, 0, 2, 2, 4, 6, 1);
    EXPECT_EQ(r.DecPre(), 1);
    EXPECT_EQ(r.MaskPre(), "###,###,###,##0.0");
    EXPECT_EQ(r.MaxPre(), 999999999999.9);
    EXPECT_EQ(r.MaskUni(), f.MaskUni());

    EXPECT_EQ(TFormatos::MascaraComprobante(), "a99999-99999999;0;");
    EXPECT_EQ(TFormatos::MascaraComprobantePV4(), "a9999-99999999;0;");
}

TEST(TFormatosTest, NumeroDePedido)
{
    EXPECT_EQ(TFormatos::NroPedidoAsInteger("A0001000001234"), 1234);
    EXPECT_EQ(TFormatos::NroPedidoAsInteger("X1234999999999"), 999999999);
    EXPECT_EQ(TFormatos::NroPedidoAsInteger("A000100000123499"), 1234);  // only characters 6-14 count
    // ABC is no number and A000 ends before character 6; both raise instead of giving 0.
    EXPECT_THROW(TFormatos::NroPedidoAsInteger("A0001ABC"), EConvertError);
    EXPECT_THROW(TFormatos::NroPedidoAsInteger("A000"), EConvertError);

    // One space and 13 zero-padded digits fill the 14 characters of the layout read above.
    EXPECT_EQ(TFormatos::NroPedidoAsString(1234), " 0000000001234");
    EXPECT_EQ(TFormatos::NroPedidoAsString(0), " 0000000000000");
    EXPECT_EQ(TFormatos::NroPedidoAsString(2147483647), " 0002147483647");
}
