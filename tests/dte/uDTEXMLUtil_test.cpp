#include "dte/xml/uDTEXMLUtil.h"

#include "foundation/uQxStrUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Puts the process-wide formats and clock back after each test.
class DTEXMLUtilTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetFormatSettings();
        ResetClock();
    }
    static void UsarComaDecimal()
    {
        FormatSettings().DecimalSeparator = u',';
        FormatSettings().ThousandSeparator = u'.';
        FormatSettings().DateSeparator = u'/';
        FormatSettings().TimeSeparator = u'.';
    }
};

}  // namespace

TEST_F(DTEXMLUtilTest, DatesAndTimeStampsIgnoreRegionalSettings)
{
    UsarComaDecimal();
    const TDateTime t = EncodeDateTime(2021, 2, 26, 14, 5, 9, 0);
    EXPECT_EQ(TDTEXMLUtil::DateTimeToStr(t), "2021-02-26");
    EXPECT_EQ(FormatearFechaSQL(t), "20210226");
    EXPECT_EQ(FechaHoraXML(t), "2021-02-26T14:05:09");
    EXPECT_EQ(FechaHoraXML(EncodeDateTime(987, 1, 2, 0, 0, 0, 0)), "0987-01-02T00:00:00");
    EXPECT_EQ(FechaHoraXML(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31T23:59:59");
    EXPECT_EQ(TDTEXMLUtil::DateTimeToStr(EncodeDate(987, 1, 2)), "0987-01-02");
    // The writers' form appends the same text, over the widths of each part.
    for (const TDateTime f : {EncodeDate(1, 1, 1), EncodeDate(99, 9, 9), EncodeDate(987, 10, 31),
                              EncodeDate(2021, 12, 1), EncodeDate(9999, 12, 31), TDateTime(0), t}) {
        int y = 0, m = 0, d = 0;
        DecodeDate(f, y, m, d);
        QString linea = QStringLiteral("<FE>");
        AgregarFechaXml(linea, f);
        EXPECT_EQ(linea, QStringLiteral("<FE>%1-%2-%3")
                             .arg(y, 4, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(d, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(TDTEXMLUtil::DateTimeToStr(f), linea.mid(4));
    }

    SetClock([t] { return t; });
    EXPECT_EQ(TDTEXMLUtil::GetTimeStamp(), "2021-02-26T14:05:09");
}

TEST_F(DTEXMLUtilTest, ReadsXmlDatesStrictly)
{
    EXPECT_EQ(TDTEXMLUtil::XmlStringToDateTime("2021-02-26"), EncodeDate(2021, 2, 26));
    for (const char* malo : {"26/02/2021", "2021-02-30", "2021-13-01", "", "2021-02-26T10:00:00", "21-02-26"}) {
        try {
            TDTEXMLUtil::XmlStringToDateTime(QString::fromUtf8(malo));
            ADD_FAILURE() << malo;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es una fecha válida").arg(QString::fromUtf8(malo)));
        }
    }
}

TEST_F(DTEXMLUtilTest, NumbersArePlainDecimalsWithAPointAndNeverAnExponent)
{
    UsarComaDecimal();
    struct Caso {
        double valor;
        const char* texto;
    };
    const Caso casos[] = {
        {19, "19"},
        {0.19, "0.19"},
        {1234.5, "1234.5"},
        {2380, "2380"},
        {1000.1235, "1000.1235"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits hide the binary noise
        {1.0 / 3.0, "0.333333333333333"},
        {0.000001, "0.000001"},  // the general format would say 1E-6
        {1.5e-7, "0.00000015"},
        {1e15, "1000000000000000"},  // the general format would say 1E15
        {1e20, "100000000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {99999999999.99, "99999999999.99"},
        {-0.0, "0"},
        {0.0, "0"},
        {-42, "-42"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e14, "100000000000000"},
        {4503599627370497.0, "4503599627370500"},  // past 15 digits the rule rounds
    };
    for (const Caso& c : casos) {
        const QString s = TDTEXMLUtil::FloatToXmlString(c.valor);
        EXPECT_EQ(s, QString::fromLatin1(c.texto)) << c.texto;
        EXPECT_FALSE(s.contains(u'E') || s.contains(u'e') || s.contains(u',')) << c.texto;
    }
    EXPECT_THROW(TDTEXMLUtil::FloatToXmlString(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(TDTEXMLUtil::FloatToXmlString(std::numeric_limits<double>::infinity()), EConvertError);

    // The longest forms: the smallest subnormal (323 zeros after the point) and the largest double.
    EXPECT_EQ(TDTEXMLUtil::FloatToXmlString(-5e-324),
              QStringLiteral("-0.") + QString(323, u'0') + QStringLiteral("494065645841247"));
    EXPECT_EQ(TDTEXMLUtil::FloatToXmlString(1.7976931348623157e308),
              QStringLiteral("179769313486232") + QString(294, u'0'));

    // The writers' form appends the same text, and nothing when the value has no decimal form.
    for (const double v : {0.0, 19.0, 1234.5, -2.5, 1.0 / 3.0, 1e20, 0.000001, -5e-324}) {
        QString linea = QStringLiteral("<MNT>");
        AgregarFloatXml(linea, v);
        EXPECT_EQ(linea, QStringLiteral("<MNT>") + TDTEXMLUtil::FloatToXmlString(v)) << v;
    }
    QString linea = QStringLiteral("<MNT>");
    EXPECT_THROW(AgregarFloatXml(linea, std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_EQ(linea, QStringLiteral("<MNT>"));
}

TEST_F(DTEXMLUtilTest, ReadsXmlNumbersWithAPointWhateverTheSettings)
{
    UsarComaDecimal();
    EXPECT_DOUBLE_EQ(TDTEXMLUtil::XmlStringToExtended("0.19"), 0.19);
    EXPECT_DOUBLE_EQ(TDTEXMLUtil::XmlStringToExtended("-1234.5"), -1234.5);
    EXPECT_THROW(TDTEXMLUtil::XmlStringToExtended("1,5"), EConvertError);
    EXPECT_THROW(TDTEXMLUtil::XmlStringToExtended("abc"), EConvertError);
    // An amount as a received DTE carries it is read whole past a 32-bit integer, and up to 2^53 (16 digits), where
    // the model's doubles stop holding every whole number; the writer writes it back with the same digits up to 15.
    for (const char* monto : {"2147483647", "2147483648", "3570021206", "999999999999999", "1000000000000000"}) {
        const double v = TDTEXMLUtil::XmlStringToExtended(QString::fromLatin1(monto));
        EXPECT_EQ(v, double(QByteArray(monto).toLongLong())) << monto;
        EXPECT_EQ(TDTEXMLUtil::FloatToXmlString(v), QString::fromLatin1(monto));
    }
    EXPECT_EQ(TDTEXMLUtil::XmlStringToExtended(QStringLiteral("9007199254740992")), 9007199254740992.0);
}

TEST_F(DTEXMLUtilTest, TwoLevelsOfEscaping)
{
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QStringLiteral("a<b> & Peñalolén")),
              QStringLiteral("a&lt;b&gt; &amp; Pe&#xF1;alol&#xE9;n"));
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QStringLiteral("Los Almendros 55")), QStringLiteral("Los Almendros 55"));
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QStringLiteral("a>b")), QStringLiteral("a&gt;b"));
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QStringLiteral("x&y")), QStringLiteral("x&amp;y"));
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QStringLiteral("Ü")), QStringLiteral("&#xDC;"));
    EXPECT_EQ(TDTEXMLUtil::StringToXmlString(QString()), QString());
    EXPECT_EQ(TDTEXMLUtil::StringToXmlEscapedString(QStringLiteral("O'Higgins \"Cía\" <&>")),
              QStringLiteral("O&apos;Higgins &quot;Cía&quot; &lt;&amp;&gt;"));
}

// The one-pass escaper gives what the two levels of escaping give one after the other, character by character and
// over texts that mix them.
TEST_F(DTEXMLUtilTest, OnePassEscapingMatchesTheTwoLevels)
{
    const auto dosNiveles = [](const QString& s) { return EscapeLtGt(EscapeXMLAccents(s)); };
    for (char32_t c = 0; c < 0x3000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QString s = QStringLiteral("a") + QString::fromUcs4(&c, 1) + QStringLiteral("b");
        ASSERT_EQ(TDTEXMLUtil::StringToXmlString(s), dosNiveles(s)) << uint(c);
    }
    const QString textos[] = {
        QString(),
        QStringLiteral("Los Almendros 55"),
        QStringLiteral("Comercial Peñalolén & Cía. <Ltda> \"Ñuñoa\" 'Ü' ÁÇÉÍÑÓÔÚÜáçéíñóôúü"),
        QStringLiteral("&&<<>>&amp;&lt;&#xC1;"),
        QStringLiteral("à è ì ò ù ÿ ß Œ € 東京 \U0001F600"),  // accents left as they are, non-Latin-1 too
        QStringLiteral("\t\r\n\x01 fin\x1F"),
        QStringLiteral("ñ"),
        QString(200, u'é'),
    };
    for (const QString& t : textos) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(TDTEXMLUtil::StringToXmlString(t), dosNiveles(t));
        QString salida = QStringLiteral("<X>");
        AgregarXmlString(salida, t);
        EXPECT_EQ(salida, QStringLiteral("<X>") + dosNiveles(t));
        EXPECT_EQ(LargoXmlString(t), dosNiveles(t).size());
    }
    // A text appended to itself (it grows while it is read).
    QString s = QStringLiteral("a&ñ<");
    AgregarXmlString(s, s);
    EXPECT_EQ(s, QStringLiteral("a&ñ<a&amp;&#xF1;&lt;"));
    AgregarXmlString(s, QStringView(s).mid(1, 2));
    EXPECT_EQ(s, QStringLiteral("a&ñ<a&amp;&#xF1;&lt;&amp;&#xF1;"));
}

TEST_F(DTEXMLUtilTest, TextsAreCutByCharactersBeforeEscaping)
{
    struct Caso {
        QString texto;
        int longitud;
        QString cortado;
    };
    const Caso casos[] = {
        {QStringLiteral("Peñalolén"), 4, QStringLiteral("Peña")},  // 4 characters, 5 bytes in UTF-8
        {QStringLiteral("Peñalolén"), 40, QStringLiteral("Peñalolén")},     {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("a\U0001F600b"), 2, QStringLiteral("a\U0001F600")},  // a pair is one character
        {QStringLiteral("a\U0001F600b"), 1, QStringLiteral("a")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CortarTexto(c.texto, c.longitud), c.cortado) << c.texto.toStdString() << " " << c.longitud;

    // The writers' form appends what the rule returns: around the cut limit, with "&", accents, a pair of
    // surrogates and Windows-1252 extras at the limit.
    const QString textos[] = {
        QStringLiteral("A&B Ñuñoa"),
        QStringLiteral("abcd"),
        QStringLiteral("ab&d"),
        QStringLiteral("abc\U0001F600e"),
        QStringLiteral("ab€d"),
        QStringLiteral("a“b”…"),
        QStringLiteral("Peñalolén <1> & 2"),
        QString(40, u'ñ') + u'&',
        QStringLiteral(" \t\r\n "),
        QString(),
    };
    for (const QString& t : textos) {
        for (const int longitud : {-1, 0, 1, 2, 3, 4, 5, 39, 40, 41}) {
            SCOPED_TRACE(t.toStdString() + " " + std::to_string(longitud));
            const QString esperado = TDTEXMLUtil::StringToXmlString(CortarTexto(TextoIso88591(t), longitud));
            EXPECT_EQ(TextoElementoXml(t, longitud), esperado);
            QString salida = QStringLiteral("<RSR>");
            AgregarTextoElementoXml(salida, t, longitud);
            EXPECT_EQ(salida, QStringLiteral("<RSR>") + esperado);
            EXPECT_EQ(UnidadesCortadas(t, longitud), CortarTexto(t, longitud).size());
        }
    }

    // The "&" counts as one character of the limit; the escaped form may be longer.
    EXPECT_EQ(TextoElementoXml(QStringLiteral("A&B Ñuñoa"), 3), QStringLiteral("A&amp;B"));
    EXPECT_EQ(TextoElementoXml(QStringLiteral("Ñuñoa <1>"), 7), QStringLiteral("&#xD1;u&#xF1;oa &lt;"));
}

// The one rule of the files that declare ISO-8859-1: the Windows-1252 extras become plain equivalents, anything else
// outside ISO-8859-1 (and the C1 controls) "?", counted for the document in whose scope it happens.
TEST(TextoIso88591, ReplacesWhatIsNotIso88591AndCountsItForTheDocument)
{
    struct Caso {
        QString Entrada;
        QString Salida;
        int Reemplazos;
    };
    const Caso casos[] = {
        {QStringLiteral("Peña Ñuñoa ¿Café? ½ ß ÿ"), QStringLiteral("Peña Ñuñoa ¿Café? ½ ß ÿ"), 0},
        {QStringLiteral("“comillas” ‘simples’ ‚bajas„"), QStringLiteral("\"comillas\" 'simples' 'bajas\""), 6},
        {QStringLiteral("a–b—c…"), QStringLiteral("a-b-c..."), 3},
        {QStringLiteral("5€"), QStringLiteral("5EUR"), 1},
        {QStringLiteral("™ Œ œ Š š Ž ž Ÿ ƒ • ‹› ˆ ˜ † ‡ ‰"), QStringLiteral("(TM) OE oe S s Z z Y f * <> ^ ~ + + %o"),
         17},
        {QStringLiteral("東京 Ω"), QStringLiteral("?? ?"), 3},
        {QString::fromUtf16(u"x\U0001F600y"), QStringLiteral("x?y"), 1},  // a pair of surrogates: one character
        {QString(QChar(0x80)) + QChar(0x9F), QStringLiteral("??"), 2},    // C1 controls: no text
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Entrada.toStdString());
        const TAmbitoIso88591 ambito(QStringLiteral("prueba"));
        EXPECT_EQ(TextoIso88591(c.Entrada), c.Salida);
        EXPECT_EQ(ambito.Reemplazos(), c.Reemplazos);
        for (const QChar ch : TextoIso88591(c.Entrada))
            EXPECT_TRUE(ch.unicode() < 0x80 || (ch.unicode() >= 0xA0 && ch.unicode() <= 0xFF));
    }
    // The innermost scope counts; outside every scope nothing is counted.
    const TAmbitoIso88591 externo(QStringLiteral("externo"));
    {
        const TAmbitoIso88591 interno(QStringLiteral("interno"));
        TextoIso88591(QStringLiteral("€"));
        EXPECT_EQ(interno.Reemplazos(), 1);
    }
    EXPECT_EQ(externo.Reemplazos(), 0);
    // The rule comes before the cut: an element's 40 characters are 40 characters of the text as written.
    EXPECT_EQ(TextoElementoXml(QString(38, u'a') + QStringLiteral("…b"), 40), QString(38, u'a') + QStringLiteral(".."));
}
