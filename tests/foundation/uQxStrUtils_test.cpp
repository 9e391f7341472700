/*
 * Checks the text helpers: hexadecimal coding of bytes and of Windows-1252 text, padding and
 * cutting, replacement, XML escaping, blank and digit tests, and random file names. Most cases are
 * tables of input and expected result, so a new rule is usually one more row. The two hex tests
 * also send all 256 byte values through encoding and decoding, which catches a loss the
 * hand-picked rows would miss.
 */
#include "foundation/uQxStrUtils.h"

#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

namespace {

// Built from numbers because a zero byte inside a string literal would end the array early.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

TEST(uQxStrUtils, HexCodecOfBytes)
{
    struct Case {
        QByteArray hex;
        QByteArray bytes;
    };
    // Each byte becomes two upper-case digits, with the leading zero kept.
    EXPECT_EQ(AnsiStrToHex(Bytes({0x00, 0x7F, 0xFF})), QByteArray("007FFF"));
    EXPECT_EQ(AnsiStrToHex(QByteArray()), QByteArray());
    // Decoding never fails: a bad pair still yields a byte, so the result has half the input's
    // length, rounded down. " 1-1+1" has 6 characters and gives 3 zero bytes, and a single "A"
    // gives none.
    const Case decode[] = {
        {"4a4", Bytes({0x4A})},         // lower case accepted; an odd last character is ignored
        {"ZZ", Bytes({0x00})},          // an invalid pair gives byte 0
        {"0G41", Bytes({0x00, 0x41})},  // one bad digit spoils only its own pair
        {"007FFF", Bytes({0x00, 0x7F, 0xFF})},
        {" 1-1+1", Bytes({0x00, 0x00, 0x00})},  // no blanks, no signs
        {"A", QByteArray()},
        {"", QByteArray()},
    };
    for (const Case& c : decode)
        EXPECT_EQ(HexToAnsiStr(c.hex), c.bytes) << c.hex.constData();

    QByteArray all;
    // The counter is an int because one of a single byte would wrap after 0xFF and the loop would
    // not end.
    for (int b = 0; b <= 0xFF; ++b)
        all.append(char(b));
    EXPECT_EQ(HexToAnsiStr(AnsiStrToHex(all)), all);
}

TEST(uQxStrUtils, HexTextIsWindows1252)
{
    // The euro sign tells the code page apart from Latin-1, which has no such character:
    // Windows-1252 stores it as 80, after D1 for "Ñ" and 75 for "u".
    EXPECT_EQ(StrToHex(QStringLiteral("Ñu€")), QStringLiteral("D17580"));
    EXPECT_EQ(HexToStr(QStringLiteral("D17580")), QStringLiteral("Ñu€"));

    // Every character of the code page survives StrToHex then HexToStr.
    const QString everything = [] {
        QByteArray all;
        for (int b = 0; b <= 0xFF; ++b)
            all.append(char(b));
        return DecodeCp1252(all);
    }();
    const QString hex = StrToHex(everything);
    // 256 characters at two digits each: none was dropped or took more than one byte.
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(HexToStr(hex), everything);

    // A character outside the code page is stored as "?" (3F); non-hex text decodes to NUL characters.
    EXPECT_EQ(StrToHex(QStringLiteral("aΩ")), QStringLiteral("613F"));
    // Two characters form one invalid pair, so the result is a text of length 1 holding a NUL, not
    // an empty text.
    EXPECT_EQ(HexToStr(QStringLiteral("ñ1")), QString(QChar(u'\0')));
}

// Padding only ever adds: a text already longer than the width, or a negative width, comes back
// whole and is never cut. The argument order differs between helpers, since LPadChar takes the
// fill character before the width while LPad takes it after. StrMid counts from 1, so position 3
// with length 2 in "abcdef" is "cd", and a start beyond the end gives empty text.
TEST(uQxStrUtils, TextRoutines)
{
    // The helper runs while the table is being built, so a row keeps only the outcome, and its
    // name is what identifies it in a failure.
    struct Case {
        const char* name;
        QString result;
        QString expected;
    };
    // Replacement is a single pass from the left that does not look again at what it inserted:
    // "aaa" with "aa" to "b" gives "ba", and "b" to "bb" ends at "abbc" where a rescan would never
    // finish. QuitarCerosIzquierda trims blanks and then leading zeros; with nothing left it
    // answers "00000000-0". EscapeXMLText also escapes the ampersand of an existing entity, so
    // escaping twice changes the text. EscapeXMLAccents covers a fixed set of letters plus "&",
    // leaving "<", ">", "à", "ö" and "È" alone.
    const Case cases[] = {
        {"LPad 7", LPad(QStringLiteral("7"), 3, u'0'), QStringLiteral("007")},
        {"LPad longer", LPad(QStringLiteral("1234"), 3, u'0'), QStringLiteral("1234")},
        {"PadLeft longer", PadLeft(QStringLiteral("1234"), 3, u'0'), QStringLiteral("1234")},
        {"PadLeft", PadLeft(QStringLiteral("ab"), 5, u'*'), QStringLiteral("***ab")},
        {"PadLeft negative", PadLeft(QStringLiteral("ab"), -5, u'*'), QStringLiteral("ab")},
        {"LPadChar", LPadChar(QStringLiteral("12"), u'0', 4), QStringLiteral("0012")},
        {"LPadBlanks", LPadBlanks(QStringLiteral("12"), 4), QStringLiteral("  12")},
        {"LPadBlanks 255", LPadBlanks(QString(), 255), QString(255, u' ')},
        {"StrPadRight", StrPadRight(QStringLiteral("ab"), 4), QStringLiteral("ab  ")},
        {"RPadBlanks longer", RPadBlanks(QStringLiteral("abcde"), 4), QStringLiteral("abcde")},
        {"StrLeft", StrLeft(QStringLiteral("abcdef"), 2), QStringLiteral("ab")},
        {"StrLeft beyond", StrLeft(QStringLiteral("ab"), 9), QStringLiteral("ab")},
        {"StrMid", StrMid(QStringLiteral("abcdef"), 3, 2), QStringLiteral("cd")},
        {"StrMid beyond", StrMid(QStringLiteral("abcdef"), 9, 2), QString()},
        {"ReplaceAll aaa", ReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")),
         QStringLiteral("ba")},
        {"ReplaceAll abc", ReplaceAll(QStringLiteral("abc"), QStringLiteral("b"), QStringLiteral("bb")),
         QStringLiteral("abbc")},
        {"ReplaceAll case", ReplaceAll(QStringLiteral("aAa"), QStringLiteral("a"), QStringLiteral("x")),
         QStringLiteral("xAx")},
        {"ReplaceAll empty pattern", ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")),
         QStringLiteral("abc")},
        {"ReplaceAll delete", StringReplaceAll(QStringLiteral("a-b-c"), QStringLiteral("-"), QString()),
         QStringLiteral("abc")},
        {"Quitar padded", QuitarCerosIzquierda(QStringLiteral("  000123-4 ")), QStringLiteral("123-4")},
        {"Quitar 000", QuitarCerosIzquierda(QStringLiteral("000")), QStringLiteral("00000000-0")},
        {"Quitar empty", QuitarCerosIzquierda(QString()), QStringLiteral("00000000-0")},
        {"Quitar inner zeros", QuitarCerosIzquierda(QStringLiteral("0100-0")), QStringLiteral("100-0")},
        {"EscapeXMLAccents", EscapeXMLAccents(QStringLiteral("Peñalolén & Cía")),
         QStringLiteral("Pe&#xF1;alol&#xE9;n &amp; C&#xED;a")},
        {"EscapeXMLAccents set", EscapeXMLAccents(QStringLiteral("ÁÇÉÍÑÓÔÚÜáçéíñóôúü")),
         QStringLiteral("&#xC1;&#xC7;&#xC9;&#xCD;&#xD1;&#xD3;&#xD4;&#xDA;&#xDC;"
                        "&#xE1;&#xE7;&#xE9;&#xED;&#xF1;&#xF3;&#xF4;&#xFA;&#xFC;")},
        {"EscapeXMLAccents others", EscapeXMLAccents(QStringLiteral("<à ö È>")), QStringLiteral("<à ö È>")},
        {"EscapeXMLText", EscapeXMLText(QStringLiteral("a<b & c>d")), QStringLiteral("a&lt;b &amp; c&gt;d")},
        {"EscapeXMLText entity", EscapeXMLText(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;")},
        {"EscapeLtGt", EscapeLtGt(QStringLiteral("<a & b>")), QStringLiteral("&lt;a & b&gt;")},
        {"UnescapeLtGt", UnescapeLtGt(QStringLiteral("&lt;a&gt; &amp; &quot;")), QStringLiteral("<a> &amp; &quot;")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(uQxStrUtils, BlankAndDigitTests)
{
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" x ")));
    // The no-break space counts as visible content, unlike blank, tab and line ends.
    EXPECT_FALSE(IsBlank(QStringLiteral("\u00A0")));

    struct Case {
        char16_t ch;
        bool digit;
    };
    // From U+0100 upwards the decimal digits of other scripts count as well, so a true result does
    // not mean the character lies between "0" and "9".
    const Case cases[] = {
        {u'0', true},    {u'9', true},  {u'a', false},
        {u'/', false},   {u':', false}, {0x00B2, false},  // superscript two, below U+0100: only "0"-"9" count there
        {0x00BD, false},                                  // one half
        {0x0663, true},                                   // Arabic-Indic three
        {0x0967, true},                                   // Devanagari one
        {0xFF15, true},                                   // fullwidth five
        {0x2155, false},                                  // a vulgar fraction is not a decimal digit
        {0x2460, false},                                  // circled one: a number, not a decimal digit
    };
    // The cast prints the character's code as a number in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(IsDigitChar(QChar(c.ch)), c.digit) << int(c.ch);
}

TEST(uQxStrUtils, GenerarNombreArchivoGUID)
{
    // The 32 digits stand without hyphens or braces, in upper case.
    static const QRegularExpression bare(QStringLiteral("^[0-9A-F]{32}$"));
    static const QRegularExpression withExt(QStringLiteral("^[0-9A-F]{32}\\.pfx$"));
    const QString a = GenerarNombreArchivoGUID(QString());
    EXPECT_TRUE(bare.match(a).hasMatch()) << a.toStdString();
    // Eight and four digits come before the version digit, which puts it at index 12 once the
    // hyphens are gone.
    EXPECT_EQ(a.at(12), u'4');  // a random (version 4) GUID
    // An extension made only of blanks counts as none, so no trailing dot is left.
    EXPECT_TRUE(bare.match(GenerarNombreArchivoGUID(QStringLiteral("  \t"))).hasMatch());
    // The blanks around the extension are trimmed and the dot is added by the function.
    const QString b = GenerarNombreArchivoGUID(QStringLiteral(" pfx "));
    EXPECT_TRUE(withExt.match(b).hasMatch()) << b.toStdString();

    // A set keeps one copy of equal names, so any repetition would leave fewer than 100.
    std::set<QString> names;
    for (int i = 0; i < 100; ++i)
        names.insert(GenerarNombreArchivoGUID(QString()));
    EXPECT_EQ(names.size(), 100u);
}

}  // namespace
