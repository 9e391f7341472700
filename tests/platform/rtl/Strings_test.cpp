#include "platform/rtl/Strings.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Strings, TrimRemovesEveryControlCharacterAndBlankOnly)
{
    const QString s = QStringLiteral("\t \r\n\x01 a b\u00A0\x1f ");
    EXPECT_EQ(Trim(s), QStringLiteral("a b\u00A0"));  // a no-break space (U+00A0) is above U+0020 and stays
    EXPECT_EQ(TrimLeft(s), QStringLiteral("a b\u00A0\x1f "));
    EXPECT_EQ(TrimRight(s), QStringLiteral("\t \r\n\x01 a b\u00A0"));
    EXPECT_EQ(Trim(QStringLiteral(" \t ")), QString());
    EXPECT_EQ(TrimLeft(QString()), QString());
    EXPECT_EQ(TrimRight(QStringLiteral("\n")), QString());
}

TEST(Strings, CaseMappingTouchesAsciiLettersOnly)
{
    EXPECT_EQ(UpperCase(QStringLiteral("año ñandú zZ-9")), QStringLiteral("AñO ñANDú ZZ-9"));
    EXPECT_EQ(LowerCase(QStringLiteral("ÁRBOL Ñ AbC")), QStringLiteral("Árbol Ñ abc"));
    EXPECT_TRUE(SameText(QStringLiteral("Gva12.N_Comp"), QStringLiteral("GVA12.n_comp")));
    EXPECT_FALSE(SameText(QStringLiteral("Ñ"), QStringLiteral("ñ")));
    EXPECT_FALSE(SameText(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_GT(CompareText(QStringLiteral("_"), QStringLiteral("a")), 0);  // compared as upper case: '_' > 'A'
    EXPECT_LT(CompareText(QStringLiteral("ab"), QStringLiteral("AB c")), 0);
}

TEST(Strings, CopyIsOneBasedAndClamps)
{
    struct Case {
        int index, count;
        const char* expected;
    };
    const QString s = QStringLiteral("abcdef");
    const Case cases[] = {
        {1, 3, "abc"},
        {2, 2, "bc"},
        {0, 2, "ab"},
        {-5, 2, "ab"},
        {6, 1, "f"},
        {6, 9, "f"},
        {7, 1, ""},
        {100, 1, ""},
        {3, 0, ""},
        {3, -1, ""},
        {1, std::numeric_limits<int>::max(), "abcdef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Copy(s, c.index, c.count), QString::fromUtf8(c.expected)) << c.index << "," << c.count;
    }
    EXPECT_EQ(Copy(QString(), 1, 1), QString());
}

TEST(Strings, PosIsOneBasedZeroWhenAbsent)
{
    EXPECT_EQ(Pos(QStringLiteral("c"), QStringLiteral("abcabc")), 3);
    EXPECT_EQ(Pos(QStringLiteral("abc"), QStringLiteral("abcabc")), 1);
    EXPECT_EQ(Pos(QStringLiteral("C"), QStringLiteral("abc")), 0);
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(Pos(QStringLiteral("a"), QString()), 0);
}

TEST(Strings, IntegerTextRoundTrip)
{
    EXPECT_EQ(IntToStr(0), QStringLiteral("0"));
    EXPECT_EQ(IntToStr(-12), QStringLiteral("-12"));
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(IntToHex(0xC1, 2), QStringLiteral("C1"));
    EXPECT_EQ(IntToHex(0xA, 4), QStringLiteral("000A"));
    EXPECT_EQ(IntToHex(0x12345, 2), QStringLiteral("12345"));
}

TEST(Strings, StrToIntAcceptsThePlatformForms)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"033", 33},
        {"  42", 42},
        {"+7", 7},
        {"-7", -7},
        {"$1A", 26},
        {"$ff", 255},
        {"0x10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StrToInt(text), c.expected) << c.text;
        int v = -99;
        EXPECT_TRUE(TryStrToInt(text, v)) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
        EXPECT_EQ(StrToIntDef(text, -99), c.expected) << c.text;
    }
}

TEST(Strings, StrToIntRejectsEverythingElseWithTheMessage)
{
    const char* bad[] = {"",    " ",   "-",   "+",   "$",          "0x",          "12 ",        "1 2", "12a",
                         "a12", "+-1", "- 1", "1.0", "2147483648", "-2147483649", "$100000000", "\t1", "١٢"};
    for (const char* b : bad) {
        const QString text = QString::fromUtf8(b);
        int v = 5;
        EXPECT_FALSE(TryStrToInt(text, v)) << b;
        EXPECT_EQ(v, 5) << b;
        EXPECT_EQ(StrToIntDef(text, -1), -1) << b;
        try {
            StrToInt(text);
            ADD_FAILURE() << "no exception for '" << b << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es un valor entero válido").arg(text));
            EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
        }
    }
}

TEST(Strings, StrToInt64Range)
{
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(StrToInt64(QStringLiteral("2147483648")), 2147483648LL);
    EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
    EXPECT_THROW(StrToInt64(QStringLiteral("9223372036854775808")), EConvertError);
    EXPECT_THROW(StrToInt64(QStringLiteral("-9223372036854775809")), EConvertError);
    EXPECT_THROW(StrToInt64(QStringLiteral("$10000000000000000")), EConvertError);
    qint64 v = 0;
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("x"), v));
    EXPECT_EQ(StrToInt64Def(QStringLiteral("x"), 9), 9);
}

TEST(Strings, StringOfChar)
{
    EXPECT_EQ(StringOfChar(u'0', 3), QStringLiteral("000"));
    EXPECT_EQ(StringOfChar(u'ñ', 2), QStringLiteral("ññ"));
    EXPECT_EQ(StringOfChar(u'0', 0), QString());
    EXPECT_EQ(StringOfChar(u'0', -4), QString());
}

TEST(Strings, NameValueListsFirstMatchIgnoringCase)
{
    const QStringList list = {QStringLiteral("sin separador"), QStringLiteral("Clave=primero"),
                              QStringLiteral("CLAVE=segundo"), QStringLiteral("vacía="),
                              QStringLiteral("url=a=b"),       QStringLiteral("=sin nombre")};
    EXPECT_EQ(IndexOfName(list, QStringLiteral("clave")), 1);
    EXPECT_EQ(ValueOfName(list, QStringLiteral("clave")), QStringLiteral("primero"));
    EXPECT_EQ(ValueOfName(list, QStringLiteral("URL")), QStringLiteral("a=b"));
    EXPECT_EQ(IndexOfName(list, QStringLiteral("vacía")), 3);
    EXPECT_EQ(ValueOfName(list, QStringLiteral("vacía")), QString());
    EXPECT_EQ(IndexOfName(list, QStringLiteral("sin separador")), -1);  // an item without "=" has no name
    EXPECT_EQ(IndexOfName(list, QString()), 5);
    EXPECT_EQ(IndexOfName(list, QStringLiteral("falta")), -1);
    EXPECT_EQ(ValueOfName(list, QStringLiteral("falta")), QString());
    EXPECT_EQ(IndexOfName(QStringList(), QStringLiteral("x")), -1);
}

}  // namespace
