/*
 * Tests the conversion of numbers to text and back: masks, the general format without a mask,
 * parsing, and decimal text formatted without passing through a double. Most tests are tables of
 * cases compared as exact strings, because rounding, signs and separators are what can go wrong.
 * Most calls are given their settings explicitly and so do not depend on the process-wide ones.
 * The one test that changes those resets them itself, as there is no fixture here to do it.
 */
#include "platform/rtl/FloatFormat.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct FormatCase {
    const char* mask;
    double value;
    const char* expected;
};

// A point for decimals and a comma for thousands.
TFormatSettings Dotted() { return TFormatSettings::Defaults(); }

// The two separators swapped, so code that writes either one as a fixed character fails.
TFormatSettings CommaDecimals()
{
    TFormatSettings fs = TFormatSettings::Defaults();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

}  // namespace

TEST(FloatFormatTest, MasksOfTheProgram)
{
    // A 0 in the mask always prints a digit, while a # prints one only if the number has it: 0.5
    // is "0.50" under #0.00 but ".5" under #.##. One comma among the integer places turns on
    // grouping by threes for the whole number, including digits beyond the mask. Digits that
    // outnumber the places before the point are still printed, never cut.
    const std::vector<FormatCase> cases = {
        // amount mask, grouping
        {"##,###,###,##0.00", 0.0, "0.00"},
        {"##,###,###,##0.00", 5.0, "5.00"},
        {"##,###,###,##0.00", 999.999, "1,000.00"},
        {"##,###,###,##0.00", 1234567.891, "1,234,567.89"},
        {"##,###,###,##0.00", 99999999999.99, "99,999,999,999.99"},
        {"##,###,###,##0.00", -1234.5, "-1,234.50"},
        {"##,###,###,##0.00", 123456789012345.0, "123,456,789,012,345.00"},  // more digits than placeholders
        // integer mask ending in the point: no decimal separator, rounded integer
        {"#,###,###,###,##0.", 0.0, "0"},
        {"#,###,###,###,##0.", 1234567.0, "1,234,567"},
        {"#,###,###,###,##0.", 1234567.5, "1,234,568"},
        {"#,###,###,###,##0.", -1234.5, "-1,235"},
        {"#,###,###,###,##0.", 0.4, "0"},
        // plain masks
        {"0.00", 0.125, "0.13"},
        {"0.00", 1.0, "1.00"},
        {"0.00", 1234.5, "1234.50"},
        {"#0.00", 0.5, "0.50"},
        {"##0.00", 12.345678, "12.35"},
        {"##0.00", 100.0, "100.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.49, "0"},
        {"00", 7.0, "07"},
        {"00", 123.0, "123"},
        {"###,###,###,##0.0000", 1234.56785, "1,234.5678"},  // 1234.56784999999991...
        {"###,###,###,##0.0000", 1234.56795, "1,234.5680"},  // 1234.56795000000011...
        {"###,###,###,##0.0000", 0.00005, "0.0001"},
        {"#.##", 0.5, ".5"},
        {"#.##", 3.0, "3"},
        {"0.0#", 3.0, "3.0"},
        {"0.0#", 3.456, "3.46"},
    };
    for (const auto& c : cases) {
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, Dotted()).toStdString(), c.expected)
            << c.mask << " " << c.value;
    }
}

// Take 1.115: its 18 digits are 1.11499999999999999, the third decimal is 4, and the result is
// 1.11. Rounding from a shorter text such as 1.115 would give 1.12, so the number of digits used
// is part of the result.
TEST(FloatFormatTest, RoundsHalfAwayFromZeroOnTheEighteenDigitText)
{
    // Values exact in binary round half away from zero; a double just below the half (its 18 digits show it)
    // rounds down, as the text of the value says.
    const std::vector<FormatCase> cases = {
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.0", 0.25, "0.3"},
        {"0.0", -0.25, "-0.3"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0.000", 1.0625, "1.063"},
        {"0.00", 1.005, "1.00"},             // 1.00499999999999989...
        {"0.00", 2.675, "2.67"},             // 2.67499999999999982...
        {"0.00", 0.285, "0.28"},             // 0.284999999999999976...
        {"0.00", 1.115, "1.11"},             // 1.11499999999999999...
        {"0.00", 999999.996, "1000000.00"},  // carry through every digit
        {"0.0", 9.96, "10.0"},               // carry into a new digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, Dotted()).toStdString(), c.expected)
            << c.mask << " " << c.value;
    }
}

TEST(FloatFormatTest, NegativeThatRoundsToZeroHasNoSign)
{
    // The sign is settled after rounding: -0.001 at two decimals is zero, and zero prints without
    // a minus.
    EXPECT_EQ(FormatFloat("0.00", -0.001, Dotted()), "0.00");
    EXPECT_EQ(FormatFloat("#,###,###,###,##0.", -0.4, Dotted()), "0");
    EXPECT_EQ(FormatFloat("0.00", -0.0, Dotted()), "0.00");
    // With a zero section the rounded zero uses it.
    EXPECT_EQ(FormatFloat("0.00;(0.00);cero", -0.001, Dotted()), "cero");
}

TEST(FloatFormatTest, SectionsAndLiterals)
{
    // Sections stand for positive, negative and zero, in that order. A negative section shows the
    // number without its minus, since the mask brings its own mark, here the parentheses. When the
    // section is empty the first one is used and the minus returns. Literals may stand between
    // digit places: 1234 under 00-00 fills the places from the right and gives 12-34.
    const std::vector<FormatCase> cases = {
        {"#,##0.00;(#,##0.00);'Cero'", 1234.5, "1,234.50"},
        {"#,##0.00;(#,##0.00);'Cero'", -1234.5, "(1,234.50)"},
        {"#,##0.00;(#,##0.00);'Cero'", 0.0, "Cero"},
        {"0.00;;'nada'", -3.0, "-3.00"},  // empty negative section: the first one with the sign
        {"0.00;-0.00;", 0.0, "0.00"},     // empty zero section: the first one
        {"'$ '#,##0.00", 1500.0, "$ 1,500.00"},
        {"\"Total: \"0", 42.0, "Total: 42"},
        {"0.00' %'", 12.5, "12.50 %"},
        {"'a;b' 0", 1.0, "a;b 1"},  // ";" inside quotes is not a section mark
        {"00-00", 1234.0, "12-34"},
        {"0.00 CLP", 10.0, "10.00 CLP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, Dotted()).toStdString(), c.expected)
            << c.mask << " " << c.value;
    }
}

TEST(FloatFormatTest, Scientific)
{
    // The places before the point set how many integer digits are shown, and the exponent makes up
    // for them: 12345 is 1.23E+04 with one place and 12.3E+3 with two. E+ writes the plus sign of
    // the exponent and E- leaves it out. Rounding can add a digit, so -9.999 becomes -10.00 and
    // has to be shifted to -1.00E+01.
    const std::vector<FormatCase> cases = {
        {"0.00E+00", 12345.0, "1.23E+04"}, {"0.00E+00", 0.00012345, "1.23E-04"}, {"0.00E-00", 12345.0, "1.23E04"},
        {"0.00E+00", -9.999, "-1.00E+01"}, {"0.00E+00", 0.0, "0.00E+00"},        {"00.0E+0", 12345.0, "12.3E+3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, Dotted()).toStdString(), c.expected)
            << c.mask << " " << c.value;
    }
}

TEST(FloatFormatTest, UsesTheSeparatorsOfTheSettings)
{
    EXPECT_EQ(FormatFloat("##,###,###,##0.00", 1234567.891, CommaDecimals()), "1.234.567,89");
    EXPECT_EQ(FormatFloat("#,###,###,###,##0.", 1234567.0, CommaDecimals()), "1.234.567");
    EXPECT_EQ(FloatToStr(0.5, CommaDecimals()), "0,5");
    EXPECT_DOUBLE_EQ(StrToFloat("1234,5", CommaDecimals()), 1234.5);
    // The point is the thousands separator of these settings, yet parsing refuses it: grouping is
    // written but not read back.
    EXPECT_THROW(StrToFloat("1234.5", CommaDecimals()), EConvertError);
}

TEST(FloatFormatTest, EmptyMaskHugeAndNonFiniteValues)
{
    // An empty mask means the general format, the one FloatToStr gives.
    EXPECT_EQ(FormatFloat("", 1234567.89, Dotted()), "1234567.89");
    // A value this large ignores the mask and comes out in general format, without the two
    // decimals.
    EXPECT_EQ(FormatFloat("0.00", 1e20, Dotted()), "1E20");
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), Dotted()), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), Dotted()), "-INF");
}

TEST(FloatFormatTest, FloatToStrGeneralFormat)
{
    // Fixed notation is kept while the integer part fits in 15 digits, so 999999999999999 is
    // written in full and 1E15 is not. Small numbers change to an exponent between 0.0001 and
    // 0.00001. Trailing zeros are dropped, and negative zero prints as plain 0.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1234567.89, "1234567.89"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits hide the binary tail
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {99999999999.99, "99999999999.99"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},  // 16 integer digits: more than the precision
        {123456789012345678.0, "1.23456789012346E17"},
        {-1e20, "-1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {0.000012345, "1.2345E-5"},
        {1e-300, "1E-300"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FloatToStr(value, Dotted()).toStdString(), expected) << value;
    }
}

TEST(FloatFormatTest, StrToFloatAcceptsDecimalTexts)
{
    // Blanks around the number are allowed, and either side of the point may be empty, though not
    // both. A number too small for a double becomes zero, while one too large, such as 1e400 in
    // the next test, is refused.
    const std::vector<std::pair<const char*, double>> cases = {
        {"0", 0.0},      {"  12.5  ", 12.5}, {"-3", -3.0},      {"+3.25", 3.25}, {".5", 0.5},
        {"5.", 5.0},     {"1e3", 1000.0},    {"1.5E-2", 0.015}, {"2E+2", 200.0}, {"99999999999.99", 99999999999.99},
        {"1e-400", 0.0},  // below the smallest double: zero
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(text), Dotted()), expected) << text;
    }
    // Round trip of the general format.
    for (double v : {0.1, 1234567.89, -0.000123, 99999999999.99, 1.23456789012346E17}) {
        // The texts are compared and not the doubles, because 15 digits are not always enough to
        // restore the same double.
        EXPECT_EQ(FloatToStr(StrToFloat(FloatToStr(v, Dotted()), Dotted()), Dotted()), FloatToStr(v, Dotted()));
    }
}

TEST(FloatFormatTest, StrToFloatRejectsAnythingElse)
{
    // Spaces may surround a number, but a tab may not. NAN and INF are refused although
    // FormatFloat writes them, so such output cannot be read back.
    for (const char* text : {"", "   ", "abc", "1,5", "1.2.3", "1e", "1e+", "--1", "+", ".", "1 2", "12a", "1e400",
                             "0x10", "\t1", "INF", "NAN", "1,000.00"}) {
        // 42 must survive a refused text, since callers may rely on the value they had before.
        double v = 42.0;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), v, Dotted())) << text;
        EXPECT_EQ(v, 42.0) << text;
    }
    try {
        StrToFloat(QStringLiteral("12,5x"), Dotted());
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), QStringLiteral("'12,5x' no es un valor de punto flotante válido"));
    }
    // The fallback is returned in place of an exception.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5, Dotted()), 7.5);
}

TEST(FloatFormatTest, DefaultsComeFromTheProcessSettings)
{
    // The calls below leave out the settings argument, so they read the process-wide ones.
    // Starting from a reset keeps the test independent of whatever ran before it.
    ResetFormatSettings();
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    // Puts the defaults back for the tests that follow, and the line after it shows that the
    // change is really gone.
    ResetFormatSettings();
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
}

// A number written in decimal is formatted from its own digits: every digit of an amount of 18 digits, a half away
// from zero as written, the sections and separators as FormatFloat's; anything but a plain decimal number is refused.
TEST(FloatFormatTest, DecimalTextKeepsEveryDigit)
{
    struct Caso {
        const char* Mascara;
        const char* Numero;
        // The decimal separator of the input text only; the output follows Fs. The "$" case reads
        // with a point and writes with a comma.
        QChar Separador;
        const char* Esperado;  // nullptr: refused
        // Cases that give four values take this default.
        TFormatSettings Fs = Dotted();
    };
    // "2.675" gives 2.68 here, while the double 2.675 gave 2.67 above, because the text is an
    // exact half. Rounding up 999999999999999999,995 carries through all 18 digits and adds a
    // nineteenth. With an empty mask the number is only tidied: extra zeros go, a missing leading
    // zero is added, and "-0" loses its sign. Exponents and thousands separators are refused, even
    // the point in "1.000,5" when the comma is the decimal separator.
    const Caso casos[] = {
        {"#,##0.00", "2147483647", u'.', "2,147,483,647.00"},
        {"#,##0.00", "2147483648", u'.', "2,147,483,648.00"},
        {"#,##0.00", "1000000000000000", u'.', "1,000,000,000,000,000.00"},
        {"$ #,##0.00", "999999999999999999", u'.', "$ 999.999.999.999.999.999,00", CommaDecimals()},
        {"#,##0.00", "999999999999999999,995", u',', "1,000,000,000,000,000,000.00"},
        {"#,##0.00", " -000123,4567 ", u',', "-123.46"},
        {"0.00", "2.675", u'.', "2.68"},
        {"0.00", "+.005", u'.', "0.01"},
        {"0.00;(0.00);cero", "-0.004", u'.', "cero"},
        {"0.00;(0.00)", "-999999999999999999.5", u'.', "(999999999999999999.50)"},
        {"", "00120.500", u'.', "120.5"},
        {"", "-.05", u'.', "-0.05"},
        {"", "-0", u'.', "0"},
        {"0", "1e5", u'.', nullptr},
        {"0", "1,5", u'.', nullptr},
        {"0", "1.000,5", u',', nullptr},
        {"0", "-", u'.', nullptr},
        {"0", "", u'.', nullptr},
        {"0", "١٢", u'.', nullptr},  // digits of another script
    };
    for (const Caso& c : casos) {
        // A refused number must leave the output text untouched, so this marker has to come back
        // in those cases.
        QString texto = QStringLiteral("sin tocar");
        const bool ok =
            TryFormatDecimal(QString::fromUtf8(c.Mascara), QString::fromUtf8(c.Numero), c.Separador, texto, c.Fs);
        EXPECT_EQ(ok, c.Esperado != nullptr) << c.Numero;
        EXPECT_EQ(texto, c.Esperado ? QString::fromUtf8(c.Esperado) : QStringLiteral("sin tocar")) << c.Numero;
    }
}
