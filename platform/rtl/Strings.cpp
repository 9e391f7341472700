/*
 * Implements trimming, case mapping, comparison, slicing and integer parsing on QString without
 * consulting the locale. The integer readers share one parser that answers an empty optional on
 * bad text, and each wrapper turns that into an exception, a false or a default. Name lookups in
 * lists build on the same ASCII-only comparison as the text functions. No state is kept between
 * calls.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/Exceptions.h"

#include <limits>
#include <optional>

namespace {

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QChar AsciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 0x20)) : c;
}

QChar AsciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 0x20)) : c;
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Parses the integer text into a signed value of `bits` bits (32 or 64). Decimal text must fit the signed range;
// hexadecimal text may use the whole unsigned range and is read as two's complement, as the platform does.
std::optional<qint64> ParseInteger(const QString& s, int bits)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Only U+0020 is skipped here; a leading tab makes the text invalid, and so does a trailing
    // blank, which the digit loops refuse.
    while (i < n && s.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && s.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s.at(i) == u'0' && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    // Text that is empty or stops after its sign or prefix, such as "-" or "$", has no digits and
    // is refused.
    if (i >= n)
        return std::nullopt;

    const quint64 signedMax =
        bits == 32 ? quint64(std::numeric_limits<qint32>::max()) : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    if (hex) {
        const quint64 unsignedMax =
            bits == 32 ? quint64(std::numeric_limits<quint32>::max()) : std::numeric_limits<quint64>::max();
        for (; i < n; ++i) {
            const int d = HexDigitValue(s.at(i));
            if (d < 0)
                return std::nullopt;
            // Tested before the shift, which would push the top digit out. For 32 bits the bound
            // is $0FFFFFFF, so a ninth significant digit fails while leading zeros do no harm.
            if (magnitude > (unsignedMax >> 4))
                return std::nullopt;
            magnitude = (magnitude << 4) | quint64(d);
        }
        // Two's complement, as the platform reads hexadecimal text: $FFFFFFFF is -1 for a 32-bit value.
        const quint64 bitsValue = negative ? quint64(0) - magnitude : magnitude;
        return bits == 32 ? qint64(qint32(quint32(bitsValue))) : qint64(bitsValue);
    }

    // The negative side reaches one further: -2147483648 fits 32 bits, 2147483648 does not.
    const quint64 limit = negative ? signedMax + 1 : signedMax;
    for (; i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const quint64 d = u - u'0';
        // Checks magnitude * 10 + d <= limit without computing a product that could overflow. With
        // limit 2147483647 and magnitude 214748364, digit 7 gives a bound of 214748364 and passes;
        // digit 8 gives 214748363 and fails.
        if (magnitude > (limit - d) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    if (!negative)
        return qint64(magnitude);
    // The magnitude 2^63 has no positive qint64, so it cannot be converted and negated like the
    // others.
    return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                        : -qint64(magnitude);
}

[[noreturn]] void ThrowNotInteger(const QString& s)
{
    throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
}

}  // namespace

QString Trim(const QString& s)
{
    qsizetype first = 0;
    qsizetype last = s.size() - 1;
    while (first <= last && IsBlankOrControl(s.at(first)))
        ++first;
    while (last >= first && IsBlankOrControl(s.at(last)))
        --last;
    // For text made only of blanks, first ends one past last, so the length is 0 and the result
    // empty.
    return s.mid(first, last - first + 1);
}

QString TrimLeft(const QString& s)
{
    qsizetype first = 0;
    while (first < s.size() && IsBlankOrControl(s.at(first)))
        ++first;
    return s.mid(first);
}

QString TrimRight(const QString& s)
{
    qsizetype last = s.size() - 1;
    while (last >= 0 && IsBlankOrControl(s.at(last)))
        --last;
    return s.left(last + 1);
}

QString UpperCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = AsciiUpper(c);
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = AsciiLower(c);
    return r;
}

int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Letters are compared as upper case, which fixes their order against the signs between
        // "Z" and "a": "a" sorts before "_".
        const int d = int(AsciiUpper(a.at(i)).unicode()) - int(AsciiUpper(b.at(i)).unicode());
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(const QString& a, const QString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

QString Copy(const QString& s, int index, int count)
{
    // The count is not shortened when the index is raised: Copy("abcdef", 0, 2) gives "ab".
    if (index < 1)
        index = 1;
    if (count < 1 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

int Pos(const QString& sub, const QString& s)
{
    if (sub.isEmpty())
        return 0;
    // indexOf answers -1 when nothing is found, so adding 1 gives both the 1-based position and
    // the 0 for absent.
    return int(s.indexOf(sub, 0, Qt::CaseSensitive)) + 1;
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits)
{
    // The cast makes negative numbers print as 64-bit two's complement: -1 gives sixteen "F"
    // whatever digits asks for, while 255 with 4 digits gives "00FF".
    QString r = QString::number(quint64(value), 16).toUpper();
    if (r.size() < digits)
        r.prepend(QString(digits - r.size(), u'0'));
    return r;
}

int StrToInt(const QString& s)
{
    const auto v = ParseInteger(s, 32);
    if (!v)
        ThrowNotInteger(s);
    return int(*v);
}

qint64 StrToInt64(const QString& s)
{
    const auto v = ParseInteger(s, 64);
    if (!v)
        ThrowNotInteger(s);
    return *v;
}

bool TryStrToInt(const QString& s, int& value)
{
    const auto v = ParseInteger(s, 32);
    if (!v)
        return false;
    value = int(*v);
    return true;
}

bool TryStrToInt64(const QString& s, qint64& value)
{
    const auto v = ParseInteger(s, 64);
    if (!v)
        return false;
    value = *v;
    return true;
}

int StrToIntDef(const QString& s, int def)
{
    const auto v = ParseInteger(s, 32);
    return v ? int(*v) : def;
}

qint64 StrToInt64Def(const QString& s, qint64 def)
{
    const auto v = ParseInteger(s, 64);
    return v ? *v : def;
}

QString StringOfChar(QChar c, int count) { return count < 1 ? QString() : QString(count, c); }

int IndexOfName(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& item = list.at(i);
        const qsizetype eq = item.indexOf(u'=');
        // Entries without "=" are passed over, even when the whole entry equals the name.
        if (eq >= 0 && SameText(item.left(eq), name))
            return int(i);
    }
    return -1;
}

QString ValueOfName(const QStringList& list, const QString& name)
{
    const int i = IndexOfName(list, name);
    if (i < 0)
        return QString();
    const QString& item = list.at(i);
    // Splits at the first "=" only, so "a=b=c" yields "b=c". An absent name and an empty value
    // look alike to the caller.
    return item.mid(item.indexOf(u'=') + 1);
}
