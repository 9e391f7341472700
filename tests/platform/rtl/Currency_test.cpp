/*
 * Pins down a decimal amount held as a 64-bit integer of ten-thousandths, so that 12.34 is stored
 * as 123400. Text is parsed into that raw value, arithmetic works on it, and formatting turns it
 * back into text. The tests compare raw values or exact strings, with no tolerance, and expect
 * EConvertError wherever a result does not fit.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Currency, ParsesDecimalTextExactly)
{
    struct Case {
        const char* text;
        qint64 raw;
    };
    // A fifth decimal is rounded into the fourth: 1.23455 is 12345.5 units and becomes 12346,
    // while 0.00004 is 0.4 units and becomes 0.
    const Case cases[] = {
        {"0", 0},
        {"12.34", 123400},
        {"-12.3456", -123456},
        {" +7 ", 70000},
        {".5", 5000},
        {"1.23455", 12346},
        {"-1.23455", -12346},
        {"0.00004", 0},
        {"922337203685477.5807", std::numeric_limits<qint64>::max()},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min()},
        {"0.1", 1000},  // never 0.1 as a double
    };
    for (const Case& c : cases) {
        Currency v;
        ASSERT_TRUE(Currency::TryParse(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(v.Raw(), c.raw) << c.text;
    }
    // The positive limit ends in 5807, so 5808 is refused here although its negative is accepted
    // above.
    for (const char* bad : {"", "-", "1.2.3", "1e5", "12a", "922337203685477.5808", "1,5"}) {
        Currency v;
        EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), v)) << bad;
    }
    EXPECT_THROW(Currency::Parse(QStringLiteral("x")), EConvertError);
    Currency comma;
    EXPECT_TRUE(Currency::TryParse(QStringLiteral("1,5"), comma, u','));
    EXPECT_EQ(comma.Raw(), 15000);
}

TEST(Currency, FormatsAndRounds)
{
    EXPECT_EQ(Currency::FromRaw(123400).ToString(), u"12.34");
    EXPECT_EQ(Currency::FromRaw(-1).ToString(), u"-0.0001");
    EXPECT_EQ(Currency::FromRaw(30000).ToString(), u"3");
    EXPECT_EQ(Currency::FromRaw(125000).ToFixed(2), u"12.50");
    EXPECT_EQ(Currency::FromRaw(123450).ToFixed(1), u"12.3");
    // ToFixed takes halves away from zero: 12.345 gives 12.35, where halves to even would give
    // 12.34. Round, below, does use halves to even.
    EXPECT_EQ(Currency::FromRaw(123450).ToFixed(2), u"12.35");
    EXPECT_EQ(Currency::FromRaw(-123450).ToFixed(2), u"-12.35");
    EXPECT_EQ(Currency::FromRaw(-4).ToFixed(2), u"0.00");  // no "-0.00"
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<qint64>::min()).ToString(), u"-922337203685477.5808");
    EXPECT_EQ(Currency::FromRaw(25000).Round(), 2);  // 2.5 -> 2 (halves to even)
    EXPECT_EQ(Currency::FromRaw(35000).Round(), 4);
    EXPECT_EQ(Currency::FromRaw(-25000).Round(), -2);
    EXPECT_EQ(Currency::FromDouble(0.1).Raw(), 1000);
    EXPECT_EQ(Currency::FromDouble(-2.25).Raw(), -22500);
    EXPECT_THROW(Currency::FromDouble(1e30), EConvertError);
}

TEST(Currency, ArithmeticChecksOverflow)
{
    const Currency a = Currency::Parse(QStringLiteral("10.25"));
    const Currency b = Currency::Parse(QStringLiteral("0.75"));
    EXPECT_EQ((a + b).ToString(), u"11");
    EXPECT_EQ((a - b).ToString(), u"9.5");
    EXPECT_EQ((a * b).ToString(), u"7.6875");
    // The product is half a unit (0.00005) and rounds up to 1; halves to even would lose it.
    EXPECT_EQ((Currency::Parse(QStringLiteral("0.0001")) * Currency::Parse(QStringLiteral("0.5"))).Raw(), 1);
    EXPECT_TRUE(b < a);
    EXPECT_THROW(Currency::FromRaw(std::numeric_limits<qint64>::max()) + Currency::FromRaw(1), EConvertError);
    // The smallest value has no positive counterpart in 64 bits.
    EXPECT_THROW(-Currency::FromRaw(std::numeric_limits<qint64>::min()), EConvertError);
}
