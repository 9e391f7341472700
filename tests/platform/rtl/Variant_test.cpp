#include "platform/rtl/Variant.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

TEST(Variant, NullAndEmptyStayApart)
{
    const Variant empty;
    const Variant null = Variant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_NE(empty, null);
    EXPECT_EQ(null, Variant::Null());
    EXPECT_EQ(null.ToString(), u"");
    EXPECT_EQ(null.DebugText(), u"Null");
    EXPECT_EQ(empty.DebugText(), u"Unassigned");
    EXPECT_THROW(null.ToInt(), EVariantTypeCastError);
    EXPECT_THROW(empty.ToDouble(), EVariantTypeCastError);
    EXPECT_THROW(null.ToDateTime(), EVariantTypeCastError);
}

TEST(Variant, ConversionsFollowThePlatform)
{
    ResetFormatSettings();
    EXPECT_EQ(Variant(2.5).ToInt(), 2);  // halves to even
    EXPECT_EQ(Variant(3.5).ToInt(), 4);
    EXPECT_EQ(Variant(-2.5).ToInt64(), -2);
    EXPECT_EQ(Variant(QStringLiteral("42")).ToInt(), 42);
    EXPECT_THROW(Variant(QStringLiteral("4x")).ToInt(), EConvertError);
    EXPECT_EQ(Variant(true).ToInt(), -1);
    EXPECT_EQ(Variant(QStringLiteral("12.5")).ToDouble(), 12.5);
    EXPECT_EQ(Variant(QStringLiteral("True")).ToBool(), true);
    EXPECT_EQ(Variant(0).ToBool(), false);
    EXPECT_EQ(Variant(true).ToString(), u"True");
    EXPECT_EQ(Variant(qint64(-7)).ToString(), u"-7");
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2021, 2, 1)).ToString(), u"01/02/2021");
    EXPECT_EQ(Variant::FromDateTime(EncodeDateTime(2021, 2, 1, 10, 30, 0, 0)).ToString(), u"01/02/2021 10:30");
    EXPECT_THROW(Variant(QList<Variant>{1}).ToInt(), EVariantTypeCastError);
}

TEST(Variant, DecimalsAreExact)
{
    const Variant d = Variant::FromDecimal(QStringLiteral("0012.3400"));
    EXPECT_EQ(d.Type(), VarType::Decimal);
    EXPECT_EQ(d.DecimalText(), u"12.3400");
    EXPECT_EQ(d.ToString(), u"12.34");
    EXPECT_EQ(d.ToCurrency().Raw(), 123400);
    EXPECT_EQ(Variant::FromDecimal(QStringLiteral("-0.00")).DecimalText(), u"0.00");
    EXPECT_EQ(Variant::FromDecimal(QStringLiteral("0.1")).ToCurrency(), Currency::FromRaw(1000));
    EXPECT_EQ(Variant::FromDecimal(QStringLiteral("2.5")).ToInt(), 2);
    // Equality across numeric kinds compares values, exactly where no double is involved.
    EXPECT_EQ(Variant::FromDecimal(QStringLiteral("12.50")), Variant(Currency::FromRaw(125000)));
    EXPECT_EQ(Variant::FromDecimal(QStringLiteral("3")), Variant(3));
    EXPECT_NE(Variant::FromDecimal(QStringLiteral("3.0001")), Variant(3));
    EXPECT_NE(Variant(QStringLiteral("3")), Variant(3));
    EXPECT_THROW(Variant::FromDecimal(QStringLiteral("1e3")), EConvertError);
    // Text already normalised is kept as it is; any other form is normalised the same way.
    const struct {
        const char* In;
        const char* Out;
    } forms[] = {{"0", "0"},
                 {"-0", "0"},
                 {"-0.000", "0.000"},
                 {"-0.010", "-0.010"},
                 {"007", "7"},
                 {"-007.50", "-7.50"},
                 {"5.", "5"},
                 {".5", "0.5"},
                 {"-.5", "-0.5"},
                 {"+12.0", "12.0"},
                 {" 12 ", "12"},
                 {"0.0", "0.0"},
                 {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
                 {"-9", "-9"},
                 {"10", "10"}};
    for (const auto& f : forms)
        EXPECT_EQ(Variant::FromDecimal(QString::fromLatin1(f.In)).DecimalText(), QString::fromLatin1(f.Out)) << f.In;
    for (const char* bad : {"-", ".", "1.2.3", "1-2", "--1", "1 2", "0x1"})
        EXPECT_THROW(Variant::FromDecimal(QString::fromLatin1(bad)), EConvertError) << bad;
    EXPECT_THROW(Variant::FromDecimal(QStringLiteral("")), EConvertError);
    // The process's decimal separator applies to text only.
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(d.ToString(), u"12,34");
    EXPECT_EQ(Variant(QStringLiteral("1,5")).ToCurrency().Raw(), 15000);
    ResetFormatSettings();
}
