#include "platform/rtl/Codecs.h"

#include <algorithm>

namespace {

// Code points of the bytes 0x80-0x9F. The five bytes Windows leaves undefined keep their own C1 control code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char kUnmappable = '?';

// The Windows-1252 byte of a UTF-16 code unit, or -1 when the code page has none.
int Cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u)
            return 0x80 + i;
    }
    return -1;
}

int Latin1Byte(char16_t u) { return u <= 0xFF ? u : -1; }

// Most texts are ASCII and Latin-1 letters: they are checked first, in blocks without an early exit inside (so the
// compiler can look at many characters at a time), and converted by Qt's own Latin-1 conversions when they hold
// nothing else. Block by block, so a text that needs the table is sent to it soon.
constexpr qsizetype Bloque = 256;

// True when every character of `s` is at most U+00FF and, with `sinC1`, none lies in U+0080-U+009F: the Latin-1
// byte of each is then also its byte in the code page.
bool SoloLatin1(const QString& s, bool sinC1)
{
    const auto* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    const char16_t tope = sinC1 ? 0x20 : 0;
    for (qsizetype desde = 0; desde < n; desde += Bloque) {
        const qsizetype hasta = std::min(n, desde + Bloque);
        unsigned otras = 0;
        for (qsizetype i = desde; i < hasta; ++i)
            otras |= unsigned(p[i] >= 0x100) | unsigned(char16_t(p[i] - 0x80) < tope);
        if (otras)
            return false;
    }
    return true;
}

// True when no byte lies in 0x80-0x9F (the only bytes Windows-1252 and Latin-1 read differently).
bool SinBytesC1(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const quint8*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype desde = 0; desde < n; desde += Bloque) {
        const qsizetype hasta = std::min(n, desde + Bloque);
        unsigned c1 = 0;
        for (qsizetype i = desde; i < hasta; ++i)
            c1 |= unsigned(quint8(p[i] - 0x80) < 0x20);
        if (c1)
            return false;
    }
    return true;
}

// Encodes with `byteOf`, writing one "?" for every character without a byte (a surrogate pair counts as one).
template <typename ByteOf> QByteArray Encode(const QString& s, ByteOf byteOf)
{
    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
            out.append(kUnmappable);
            ++i;
            continue;
        }
        const int b = byteOf(u);
        out.append(b < 0 ? kUnmappable : char(b));
    }
    return out;
}

}  // namespace

// An empty text takes the general road, which answers an empty (not a null) result, as it always has.
QByteArray EncodeCp1252(const QString& s)
{
    return !s.isEmpty() && SoloLatin1(s, true) ? s.toLatin1() : Encode(s, Cp1252Byte);
}

QString DecodeCp1252(const QByteArray& bytes)
{
    if (!bytes.isEmpty() && SinBytesC1(bytes))
        return QString::fromLatin1(bytes);
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes.at(i));
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray EncodeLatin1(const QString& s)
{
    return !s.isEmpty() && SoloLatin1(s, false) ? s.toLatin1() : Encode(s, Latin1Byte);
}

QString DecodeLatin1(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        return QString::fromLatin1(bytes);
    QString out;
    out.resize(0);
    return out;
}

bool IsCp1252Representable(const QString& s)
{
    for (const QChar c : s) {
        if (Cp1252Byte(c.unicode()) < 0)
            return false;
    }
    return true;
}
