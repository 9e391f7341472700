#include "data/uCase.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

TEST(TCase, FoldsAccentsButNeverTheEnye)
{
    EXPECT_EQ(TCase::NormalizeText(QStringLiteral("ÁRBOL Ñandú")), u"arbol ñandu");
    EXPECT_EQ(TCase::NormalizeTextSensitive(QStringLiteral("ÁRBOL Ñandú")), u"ARBOL Ñandu");
    EXPECT_EQ(TCase::NormalizeText(QStringLiteral("ÐÝŠŽŸ šžƒ ÇØ")), u"dyszy szf co");
    EXPECT_EQ(TCase::NormalizeTextSensitive(QStringLiteral("ÐÝŠŽŸ šžƒ ÇØ ýÿð")), u"ÐÝŠŽŸ szf CO yyd");
}

TEST(TCase, ComparesAndTestsPrefixes)
{
    struct Case {
        const char* a;
        const char* b;
        bool insensitive;
        int expected;  // sign
    };
    const Case three[] = {
        {"Pérez", "PEREZ", true, 0}, {"Pérez", "PEREZ", false, 1}, {"Pérez", "Perez", false, 0},
        {"abc", "abd", true, -1},    {"Ábaco", "abaco", true, 0},  {"b", "A", true, 1},
    };
    for (const Case& c : three) {
        const int r = TCase::CompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.insensitive);
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " / " << c.b;
    }
    // Four arguments: a prefix comparison.
    EXPECT_EQ(TCase::CompareText(QStringLiteral("ABCD"), QStringLiteral("ab"), true, true), 0);
    EXPECT_NE(TCase::CompareText(QStringLiteral("ABCD"), QStringLiteral("ab"), true, false), 0);  // exact decides
    EXPECT_EQ(TCase::CompareText(QStringLiteral("Pérez"), QStringLiteral("PEREZ"), false, true), 0);
    EXPECT_NE(TCase::CompareText(QStringLiteral("Pérez"), QStringLiteral("Perez"), false, false), 0);

    EXPECT_TRUE(TCase::StartsWithText(QStringLiteral("Ábaco"), QStringLiteral("ab"), true));
    EXPECT_FALSE(TCase::StartsWithText(QStringLiteral("Ábaco"), QStringLiteral("ab"), false));
    EXPECT_TRUE(TCase::StartsWithText(QStringLiteral("x"), QString(), false));
    EXPECT_TRUE(TCase::StartsWithText(QStringLiteral("abaco"), QStringLiteral("ab"), true, false));
    EXPECT_FALSE(TCase::StartsWithText(QStringLiteral("Ábaco"), QStringLiteral("ab"), true, false));
    EXPECT_TRUE(TCase::StartsWithText(QStringLiteral("Ábaco"), QStringLiteral("ab"), true, true));
    EXPECT_FALSE(TCase::StartsWithText(QStringLiteral("x"), QString(), true, true));
}

TEST(TCase, ComparesNumbersByTheFirstValuesType)
{
    ResetFormatSettings();
    EXPECT_EQ(TCase::Compare(Variant(10), Variant(QStringLiteral("9")), true), 1);  // as numbers, not texts
    EXPECT_EQ(TCase::Compare(Variant(QStringLiteral("10")), Variant(QStringLiteral("9")), true), -1);  // as texts
    EXPECT_EQ(TCase::CompareNumber(Variant(QStringLiteral("1.5")), Variant(1.5), VarType::Double), 0);
    EXPECT_EQ(TCase::CompareNumber(Variant(QStringLiteral("abc")), Variant(0), VarType::Integer),
              0);                                                                                  // not a number: 0
    EXPECT_EQ(TCase::CompareNumber(Variant(QList<Variant>{1}), Variant(0), VarType::Integer), 1);  // conversion fails
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(TCase::CompareNumber(Variant(QStringLiteral("1,5")), Variant(1.4), VarType::Double), 1);
    ResetFormatSettings();
}

TEST(TCase, InsensitiveFieldList)
{
    EXPECT_TRUE(IsInsensitiveField(QStringLiteral("gva14"), QStringLiteral(" razon_soci ")));
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("GVA14"), QStringLiteral("COD_CLIENT")));
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("GVA19"), QStringLiteral("COD_CLIENT")));  // "GVA14 and GVA19"
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("GVA12"), QStringLiteral("RAZON_SOCI")));  // not in the list
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("CPA121"), QStringLiteral("N_ORDEN_CO")));
    EXPECT_TRUE(IsInsensitiveField(QStringLiteral("CPA41"), QStringLiteral("DESCRIPCIO")));
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("SBA18"), QStringLiteral("ult_t_comp")));
    EXPECT_TRUE(IsInsensitiveField(QStringLiteral("SBA15"), QStringLiteral("OBSERVACIO")));
    EXPECT_FALSE(IsInsensitiveField(QStringLiteral("TRA125"), QStringLiteral("TIPO_FECHA")));
    EXPECT_FALSE(
        IsInsensitiveField(QStringLiteral(" GVA14"), QStringLiteral("RAZON_SOCI")));  // the table is not trimmed
}
