#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

namespace {

QByteArray AllBytes()
{
    QByteArray all;
    for (int b = 0; b <= 0xFF; ++b)
        all.append(char(b));
    return all;
}

TEST(Codecs, Cp1252EveryByteRoundTrips)
{
    const QByteArray all = AllBytes();
    const QString text = DecodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeCp1252(text), all);
    EXPECT_TRUE(IsCp1252Representable(text));
}

TEST(Codecs, Cp1252TableEntries)
{
    struct Case {
        quint8 byte;
        char16_t codePoint;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
        {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x96, 0x2013}, {0x99, 0x2122},
        {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xD1, 0x00D1}, {0xF1, 0x00F1}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        const QByteArray one(1, char(c.byte));
        EXPECT_EQ(DecodeCp1252(one), QString(QChar(c.codePoint))) << int(c.byte);
        EXPECT_EQ(EncodeCp1252(QString(QChar(c.codePoint))), one) << int(c.byte);
    }
    EXPECT_EQ(EncodeCp1252(QStringLiteral("Peñalolén €10")), QByteArray("Pe\xF1"
                                                                        "alol\xE9n \x80"
                                                                        "10"));
}

// Long texts of plain characters take a quicker road than the table; one character or byte that needs the table,
// wherever it stands (first, at the edges of the blocks looked at together, last), gives what it gives alone.
TEST(Codecs, LongTextsGiveWhatEachCharacterGives)
{
    const QString ascii = QString(300, u'x');
    for (const qsizetype pos : {0, 1, 255, 256, 257, 299}) {
        for (int b = 0; b <= 0xFF; ++b) {
            QByteArray bytes = ascii.toLatin1();
            bytes[pos] = char(b);
            const QString alone = DecodeCp1252(QByteArray(1, char(b)));
            ASSERT_EQ(DecodeCp1252(bytes), ascii.left(pos) + alone + ascii.mid(pos + 1)) << pos << " " << b;
            ASSERT_EQ(EncodeCp1252(DecodeCp1252(bytes)), bytes) << pos << " " << b;
            ASSERT_EQ(DecodeLatin1(bytes), ascii.left(pos) + QChar(char16_t(b)) + ascii.mid(pos + 1));
        }
        const char16_t chars[] = {0x00,  0x41,  0x7F,   0x80,   0x81,   0x9F,   0xA0,   0xF1,  0xFF,
                                  0x100, 0x152, 0x20AC, 0x2013, 0x2122, 0x03A9, 0xD800, 0xFFFD};
        for (const char16_t c : chars) {
            QString text = ascii;
            text[pos] = QChar(c);
            const QByteArray x = ascii.left(pos).toLatin1();
            const QByteArray y = ascii.mid(pos + 1).toLatin1();
            ASSERT_EQ(EncodeCp1252(text), x + EncodeCp1252(QString(QChar(c))) + y) << pos << " " << int(c);
            ASSERT_EQ(EncodeLatin1(text), x + EncodeLatin1(QString(QChar(c))) + y) << pos << " " << int(c);
        }
    }
    // A pair of surrogates is one "?", in a long text too.
    EXPECT_EQ(EncodeCp1252(ascii + QString::fromUtf8("\xF0\x9F\x98\x80")), ascii.toLatin1() + "?");
    // Empty input gives an empty, not a null, result.
    EXPECT_FALSE(DecodeCp1252(QByteArray()).isNull());
    EXPECT_FALSE(EncodeCp1252(QString()).isNull());
}

TEST(Codecs, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // U+0080 and U+009F have no byte in Windows-1252 (0x80 is the euro sign, 0x9F is Ÿ); Greek, Cyrillic and an
    // emoji (a surrogate pair, written as a single "?") neither.
    const QString text =
        QStringLiteral("a\u0080\u009F\u03A9\u0416b") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("c");
    EXPECT_EQ(EncodeCp1252(text), QByteArray("a????b?c"));
    EXPECT_FALSE(IsCp1252Representable(text));
    EXPECT_EQ(EncodeCp1252(QString(QChar(char16_t(0xD800)))), QByteArray("?"));  // a lone surrogate
}

TEST(Codecs, Latin1)
{
    const QByteArray all = AllBytes();
    const QString text = DecodeLatin1(all);
    ASSERT_EQ(text.size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(text.at(i).unicode(), i);
    EXPECT_EQ(EncodeLatin1(text), all);
    EXPECT_EQ(EncodeLatin1(QStringLiteral("Ñ€–x")), QByteArray("\xD1??x"));
    EXPECT_EQ(EncodeLatin1(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("?"));
    EXPECT_TRUE(EncodeCp1252(QString()).isEmpty());
    EXPECT_TRUE(DecodeLatin1(QByteArray()).isEmpty());
}

}  // namespace
