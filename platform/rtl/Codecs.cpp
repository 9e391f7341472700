#include "platform/rtl/Codecs.h"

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

QByteArray EncodeCp1252(const QString& s) { return Encode(s, Cp1252Byte); }

QString DecodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes.at(i));
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray EncodeLatin1(const QString& s) { return Encode(s, Latin1Byte); }

QString DecodeLatin1(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(char16_t(quint8(bytes.at(i))));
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
