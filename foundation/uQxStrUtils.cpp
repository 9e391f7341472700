/*
 * Converts, pads, replaces and escapes text with functions that keep no state and return new
 * values. The hex routines work on bytes, and their QString forms go through Windows-1252 first,
 * so one character makes two digits. Most of the padding names lead to PadLeft or StrPadRight, and
 * the escaping of "<", ">" and "&" is built on ReplaceAll, where the order of the calls matters.
 */
#include "foundation/uQxStrUtils.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Strings.h"

#include <QUuid>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit, which HexToAnsiStr tests for.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool IsEscapedAccent(char16_t u)
{
    switch (u) {
    case u'Á':
    case u'Ç':
    case u'É':
    case u'Í':
    case u'Ñ':
    case u'Ó':
    case u'Ô':
    case u'Ú':
    case u'Ü':
    case u'á':
    case u'ç':
    case u'é':
    case u'í':
    case u'ñ':
    case u'ó':
    case u'ô':
    case u'ú':
    case u'ü':
        return true;
    default:
        return false;
    }
}

QByteArray AnsiStrToHex(const QByteArray& Value)
{
    QByteArray out;
    out.reserve(Value.size() * 2);
    for (const char c : Value) {
        // char may be signed, and a negative value would index outside the digit table. As
        // unsigned, 0xC1 splits into 12 and 1 and gives "C1".
        const quint8 b = quint8(c);
        out.append(kHexDigits[b >> 4]);
        out.append(kHexDigits[b & 0x0F]);
    }
    return out;
}

QByteArray HexToAnsiStr(const QByteArray& Value)
{
    QByteArray out;
    out.reserve(Value.size() / 2);
    // The i + 1 test keeps the pair inside the array: "4A6" yields the single byte 0x4A.
    for (qsizetype i = 0; i + 1 < Value.size(); i += 2) {
        const int hi = HexValue(Value.at(i));
        const int lo = HexValue(Value.at(i + 1));
        out.append((hi < 0 || lo < 0) ? '\0' : char((hi << 4) | lo));
    }
    return out;
}

QString StrToHex(const QString& Value) { return QString::fromLatin1(AnsiStrToHex(EncodeCp1252(Value))); }

// A character outside Windows-1252 becomes "?", which is no hex digit, so its pair decodes to byte
// 0.
QString HexToStr(const QString& Value) { return DecodeCp1252(HexToAnsiStr(EncodeCp1252(Value))); }

QString PadLeft(const QString& Text, int Length, QChar Ch)
{
    return Text.size() >= Length ? Text : StringOfChar(Ch, Length - int(Text.size())) + Text;
}

QString LPad(const QString& Text, int Length, QChar Ch) { return PadLeft(Text, Length, Ch); }

// The length is a byte, so it cannot exceed 255; a larger int is reduced modulo 256 at the call,
// 300 becoming 44.
QString LPadChar(const QString& Text, QChar Ch, quint8 Length) { return PadLeft(Text, Length, Ch); }

QString LPadBlanks(const QString& Text, quint8 Length) { return LPadChar(Text, u' ', Length); }

QString StrPadRight(const QString& Text, int Length)
{
    return Text.size() >= Length ? Text : Text + StringOfChar(u' ', Length - int(Text.size()));
}

QString RPadBlanks(const QString& Text, int Length) { return StrPadRight(Text, Length); }

QString StrLeft(const QString& Text, int Count) { return Copy(Text, 1, Count); }

QString StrMid(const QString& Text, int From, int Count) { return Copy(Text, From, Count); }

QString ReplaceAll(const QString& Source, const QString& OldPattern, const QString& NewPattern)
{
    // An empty pattern would match at each position without moving forward, and the loop would not
    // end.
    if (OldPattern.isEmpty())
        return Source;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Source.indexOf(OldPattern, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(Source).mid(from, at - from);
        out += NewPattern;
        // Continues after the match in Source, not in the output, so replacing "a" by "aa" ends.
        from = at + OldPattern.size();
    }
    out += QStringView(Source).mid(from);
    return out;
}

QString StringReplaceAll(const QString& Source, const QString& OldPattern, const QString& NewPattern)
{
    return ReplaceAll(Source, OldPattern, NewPattern);
}

bool IsBlank(const QString& Text) { return Trim(Text).isEmpty(); }

bool IsDigitChar(QChar Ch)
{
    if (Ch.unicode() <= 0xFF)
        return Ch >= u'0' && Ch <= u'9';
    return Ch.isDigit();
}

// "0012345-6" gives "12345-6"; zeros after the first other character stay.
QString QuitarCerosIzquierda(const QString& Text)
{
    const QString t = Trim(Text);
    qsizetype first = 0;
    while (first < t.size() && t.at(first) == u'0')
        ++first;
    return first == t.size() ? QStringLiteral("00000000-0") : t.mid(first);
}

QString EscapeLtGt(const QString& Text)
{
    return ReplaceAll(ReplaceAll(Text, QStringLiteral("<"), QStringLiteral("&lt;")), QStringLiteral(">"),
                      QStringLiteral("&gt;"));
}

// "&amp;" is left alone, so this undoes EscapeLtGt but not EscapeXMLText.
QString UnescapeLtGt(const QString& Text)
{
    return ReplaceAll(ReplaceAll(Text, QStringLiteral("&lt;"), QStringLiteral("<")), QStringLiteral("&gt;"),
                      QStringLiteral(">"));
}

// "&" has to go first; afterwards, the "&" of a fresh "&lt;" would be escaped again into
// "&amp;lt;".
QString EscapeXMLText(const QString& Text)
{
    return EscapeLtGt(ReplaceAll(Text, QStringLiteral("&"), QStringLiteral("&amp;")));
}

QString EscapeXMLAccents(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (IsEscapedAccent(c.unicode()))
            out += QStringLiteral("&#x") + IntToHex(c.unicode(), 0) + u';';
        else
            out += c;
    }
    return out;
}

// Extension is passed without its dot, since one is added here. Upper-casing happens before that,
// so the extension keeps its letter case.
QString GenerarNombreArchivoGUID(const QString& Extension)
{
    QString name = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    const QString ext = Trim(Extension);
    if (!ext.isEmpty())
        name += u'.' + ext;
    return name;
}
