/*
 * Converts and calculates amounts held as whole ten-thousandths in a 64-bit integer. Arithmetic
 * and numeric conversions throw through Overflow when a result does not fit, whereas TryParse
 * answers false and Parse turns that into an exception. Rounding depends on the path: FromDouble
 * and Round take halves to the even neighbour, while text and products round them away from zero.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void Overflow() { throw EConvertError(QStringLiteral("Desbordamiento en una operación de moneda")); }

// The builtin reports overflow instead of performing it, since signed overflow is undefined
// behaviour.
qint64 CheckedAdd(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_add_overflow(a, b, &r))
        Overflow();
    return r;
}

}  // namespace

Currency Currency::FromInt(qint64 units)
{
    qint64 r;
    if (__builtin_mul_overflow(units, Scale, &r))
        Overflow();
    return FromRaw(r);
}

Currency Currency::FromDouble(double value)
{
    // NaN must be caught here: it compares false with both limits below and would reach the cast.
    if (!std::isfinite(value))
        Overflow();
    // In the default rounding mode nearbyint takes halves to even: 0.03125 scales to 312.5 and
    // becomes 312, that is 0.0312.
    const double scaled = std::nearbyint(value * static_cast<double>(Scale));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        Overflow();
    return FromRaw(static_cast<qint64>(scaled));
}

// `value` is written only on success. Tracing "12.34567": the digits up to the fourth decimal give
// -123456, the 7 is kept as the rounding digit and moves it to -123457, and the sign change yields
// 12.3457.
bool Currency::TryParse(const QString& text, Currency& value, QChar decimalSeparator)
{
    int i = 0;
    int n = text.size();
    while (i < n && text.at(i).unicode() <= 32)
        ++i;
    while (n > i && text.at(n - 1).unicode() <= 32)
        --n;
    if (i >= n)
        return false;
    bool negative = false;
    if (text.at(i) == u'+' || text.at(i) == u'-') {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Accumulate as a negative magnitude so that the most negative amount parses too.
    qint64 acc = 0;
    int digits = 0;
    int fraction = -1;  // number of fraction digits taken, -1 before the separator
    int roundDigit = -1;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        // A second separator fails this test and is then refused as a non-digit.
        if (c == decimalSeparator && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        const int d = c.unicode() - u'0';
        ++digits;
        if (fraction >= 4) {
            // The fifth decimal alone decides the rounding; later ones are still checked to be
            // digits.
            if (roundDigit < 0)
                roundDigit = d;
            continue;
        }
        if (__builtin_mul_overflow(acc, qint64(10), &acc) || __builtin_sub_overflow(acc, qint64(d), &acc))
            return false;
        if (fraction >= 0)
            ++fraction;
    }
    // Refuses a lone sign or separator, while ".5" and "5." pass.
    if (digits == 0)
        return false;
    // Fills up to four decimals: "3" goes from -3 to -30000.
    for (int f = fraction < 0 ? 0 : fraction; f < 4; ++f)
        if (__builtin_mul_overflow(acc, qint64(10), &acc))
            return false;
    if (roundDigit >= 5 && __builtin_sub_overflow(acc, qint64(1), &acc))
        return false;
    if (!negative) {
        // The lowest value has no positive counterpart, so 922337203685477.5808 is refused
        // although its negative parses.
        if (acc == std::numeric_limits<qint64>::min())
            return false;
        acc = -acc;
    }
    value = FromRaw(acc);
    return true;
}

Currency Currency::Parse(const QString& text, QChar decimalSeparator)
{
    Currency c;
    if (!TryParse(text, c, decimalSeparator))
        throw EConvertError(QStringLiteral("'%1' no es un valor de moneda válido").arg(text));
    return c;
}

QString Currency::ToFixed(int decimals, QChar decimalSeparator) const
{
    decimals = qBound(0, decimals, 4);
    // Work on the magnitude as unsigned so the most negative amount is handled.
    const bool negative = FRaw < 0;
    quint64 mag = negative ? quint64(0) - quint64(FRaw) : quint64(FRaw);
    quint64 unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    // Rounds the magnitude: 12.3456 to two decimals has unit 100 and rest 56, so 123456 becomes
    // 123500 and prints "12.35".
    if (unit > 1) {
        const quint64 rest = mag % unit;
        mag -= rest;
        if (rest * 2 >= unit)
            mag += unit;
    }
    const quint64 whole = mag / quint64(Scale);
    quint64 frac = mag % quint64(Scale);
    QString s = QString::number(whole);
    if (decimals > 0) {
        for (int k = decimals; k < 4; ++k)
            frac /= 10;
        s += decimalSeparator;
        s += QStringLiteral("%1").arg(frac, decimals, 10, QChar(u'0'));
    }
    // An amount rounded to nothing loses its sign: -0.004 with two decimals is "0.00".
    if (negative && mag != 0)
        s.prepend(u'-');
    return s;
}

// Relies on ToFixed(4) writing a separator, so zeros are stripped only after it: "12.5000" becomes
// "12.5" and "3.0000" loses the separator too.
QString Currency::ToString(QChar decimalSeparator) const
{
    QString s = ToFixed(4, decimalSeparator);
    const int sep = s.indexOf(decimalSeparator);
    int end = s.size();
    while (end > sep + 1 && s.at(end - 1) == u'0')
        --end;
    if (end == sep + 1)
        end = sep;
    s.truncate(end);
    return s;
}

qint64 Currency::Round() const
{
    qint64 q = FRaw / Scale;
    const qint64 r = FRaw % Scale;
    const qint64 twice = (r < 0 ? -r : r) * 2;
    // 2.5 leaves q at 2 because it is even; 3.5 moves q from 3 to 4, and -3.5 from -3 to -4.
    if (twice > Scale || (twice == Scale && (q % 2) != 0))
        q += (FRaw < 0 ? -1 : 1);
    return q;
}

Currency Currency::operator-() const
{
    if (FRaw == std::numeric_limits<qint64>::min())
        Overflow();
    return FromRaw(-FRaw);
}

Currency& Currency::operator+=(Currency other)
{
    FRaw = CheckedAdd(FRaw, other.FRaw);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    qint64 r;
    // Subtracts directly, since negating `other` first would overflow for the lowest amount.
    if (__builtin_sub_overflow(FRaw, other.FRaw, &r))
        Overflow();
    FRaw = r;
    return *this;
}

Currency operator*(Currency a, Currency b)
{
    // The raw product carries the scale twice and may exceed 64 bits, hence 128 bits until it is
    // divided. 1.5 by 0.0001 is 15000, which gives 1 with rest 5000 and rounds to 0.0002.
    const __int128 p = static_cast<__int128>(a.FRaw) * b.FRaw;
    const __int128 s = Currency::Scale;
    __int128 q = p / s;
    const __int128 r = p % s;
    if ((r < 0 ? -r : r) * 2 >= s)
        q += (p < 0 ? -1 : 1);
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        Overflow();
    return Currency::FromRaw(static_cast<qint64>(q));
}
