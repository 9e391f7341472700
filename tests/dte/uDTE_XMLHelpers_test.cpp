#include "dte/xml/uDTE_XMLHelpers.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

class XMLHelpersTest : public ::testing::Test {
protected:
    void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(XMLHelpersTest, FormattersGiveTheElementTextOrNothing)
{
    // Regional settings must not leak into the documents.
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';

    struct Caso {
        const char* que;
        QString obtenido;
        QString esperado;
    };
    const Caso casos[] = {
        {"alfa: trimmed, accents as references, & escaped",
         TAlfa::ToString(QStringLiteral("  \tCompañía Lúcida & Díaz \r\n"), 40),
         QStringLiteral("Compa&#xF1;&#xED;a L&#xFA;cida &amp; D&#xED;az")},
        {"alfa: cut before escaping (12 -> 10 kept, 14 written)", TAlfa::ToString(QStringLiteral("AB&DEFGHIJKL"), 10),
         QStringLiteral("AB&amp;DEFGHIJ")},
        {"alfa: < and > escaped, quotes kept", TAlfa::ToString(QStringLiteral("a<b>\"c'"), 20),
         QStringLiteral("a&lt;b&gt;\"c'")},
        {"alfa: null gives nothing", TAlfa::ToString(Variant::Null(), 10), QString()},
        {"alfa: blanks only give nothing", TAlfa::ToString(QStringLiteral("   "), 10), QString()},
        {"alfa: a number is written as text", TAlfa::ToString(12, 10), QStringLiteral("12")},
        {"num: half away from zero", TNum::ToString(1234.5, 10, true), QStringLiteral("1235")},
        {"num: negative half", TNum::ToString(-1234.5, 10, true), QStringLiteral("-1235")},
        {"num: zero kept", TNum::ToString(0, 10, false), QStringLiteral("0")},
        {"num: zero dropped with NoZero", TNum::ToString(0.0, 10, true), QString()},
        {"num: -0.3 rounds to zero and is dropped", TNum::ToString(-0.3, 10, true), QString()},
        {"num: text is not a number", TNum::ToString(QStringLiteral("12"), 10, false), QString()},
        {"num: Boolean is not a number", TNum::ToString(true, 10, false), QString()},
        {"num: currency", TNum::ToString(Currency::FromDouble(99.5), 10, false), QStringLiteral("100")},
        {"num: exact decimal", TNum::ToString(Variant::FromDecimal(QStringLiteral("15000.4999")), 18, true),
         QStringLiteral("15000")},
        {"num: MaxLength not applied", TNum::ToString(123456789012.0, 3, true), QStringLiteral("123456789012")},
        {"num: infinity has no form", TNum::ToString(std::numeric_limits<double>::infinity(), 10, false), QString()},
        {"dec: 19.999 to 2", TDec::ToString(19.999, 5, 2, false), QStringLiteral("20")},
        {"dec: 0.125 to 2", TDec::ToString(0.125, 5, 2, false), QStringLiteral("0.13")},
        {"dec: 12.10 to 2", TDec::ToString(12.10, 5, 2, false), QStringLiteral("12.1")},
        {"dec: 0.004 to 2 with NoZero", TDec::ToString(0.004, 5, 2, true), QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.obtenido, c.esperado) << c.que;
}

TEST_F(XMLHelpersTest, BuildersWriteAttributesRawAndInOrder)
{
    TXMLAttributes attrs;
    EXPECT_EQ(attrs.Add(QStringLiteral("ID"), QStringLiteral("REME")), 0);
    EXPECT_EQ(attrs.Add(QStringLiteral("version"), QStringLiteral("1.0")), 1);
    EXPECT_EQ(XMLStartTag(QStringLiteral("SetRecibos"), &attrs), "<SetRecibos ID=\"REME\" version=\"1.0\">");
    EXPECT_EQ(XMLElement(QStringLiteral("A"), QStringLiteral("x"), &attrs), "<A ID=\"REME\" version=\"1.0\">x</A>");
    EXPECT_EQ(XMLElement(QStringLiteral("Folio"), QString()), "");
    EXPECT_EQ(XMLElementInt(QStringLiteral("EstadoDTE"), 0), "<EstadoDTE>0</EstadoDTE>");
    EXPECT_EQ(XMLEndTag(QStringLiteral("A")), "</A>");
    EXPECT_EQ(XMLAttributesToStr(nullptr), "");

    EXPECT_EQ(attrs.Remove(attrs.Items(0)), 0);
    EXPECT_EQ(attrs.Remove(nullptr), -1);
    EXPECT_EQ(XMLAttributesToStr(&attrs), " version=\"1.0\"");
    attrs.ClearAll();
    EXPECT_EQ(attrs.Count(), 0);
    EXPECT_EQ(XMLStartTag(QStringLiteral("A"), &attrs), "<A>");
}

TEST_F(XMLHelpersTest, DateFormsAndReaders)
{
    FormatSettings().TimeSeparator = u'.';  // the documents always use ":"
    const TDateTime t = EncodeDateTime(2021, 2, 26, 10, 11, 12, 0);
    EXPECT_EQ(XMLDateTimeToStr(t), "2021-02-26T10:11:12");
    EXPECT_EQ(XMLDateToStr(t), "2021-02-26");
    EXPECT_EQ(XMLPeriodToStr(t), "2021-02");

    EXPECT_DOUBLE_EQ(XMLStrToDateTime(QStringLiteral("2021-02-26T10:11:12")), t);
    EXPECT_DOUBLE_EQ(XMLStrToDateTime(QStringLiteral("2021-02-26 10:11:12")), t);
    EXPECT_DOUBLE_EQ(XMLStrToDate(QStringLiteral("2021-02-26")), EncodeDate(2021, 2, 26));
    for (const char* malo : {"2021-02-26", "", "2021-02-26T25:00:00", "26/02/2021T10:11:12", "2021-02-30T10:00:00"})
        EXPECT_THROW(XMLStrToDateTime(QString::fromUtf8(malo)), EConvertError) << malo;
    EXPECT_THROW(XMLStrToDate(QStringLiteral("2021/02/26")), EConvertError);
}

TEST_F(XMLHelpersTest, UniqueFileNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("DocRbo.xml"));
    EXPECT_EQ(GetUniqueFileName(base), base + "1");
    for (const char* n : {"1", "2"}) {
        QFile f(base + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A dangling link is not a free name: writing there would follow it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nada")), base + "3"));
    EXPECT_EQ(GetUniqueFileName(base), base + "4");
}
