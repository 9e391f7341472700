/*
 * Converts a tagged value between the program's types. FType says how to read FData, and several
 * tags share one representation: the integer kinds use qint64, Double and Date use double, Decimal
 * and String use QString. Each conversion switches on the tag and ends in CastError when the type
 * has no such form. Decimals are normalised when they enter through FromDecimal, so later code can
 * rely on their shape, and equality goes through the same decimal text. ToString follows the
 * format settings, whereas ToDecimalText writes a point.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <limits>

namespace {

// True when `t` is already in the normalised form: an optional minus on a value other than zero, whole digits
// without leading zeros, and a fraction only after a point with digits. The database sends most values so.
bool IsNormalisedDecimal(const QString& t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    const bool negative = n > 0 && t.at(0) == u'-';
    if (negative)
        ++i;
    const qsizetype startWhole = i;
    while (i < n && t.at(i) >= u'0' && t.at(i) <= u'9')
        ++i;
    const qsizetype wholeLength = i - startWhole;
    // A lone "0" may stand before the point, so "0.5" passes, while "00.5" and ".5" go to the full
    // normalisation.
    if (wholeLength == 0 || (wholeLength > 1 && t.at(startWhole) == u'0'))
        return false;
    // A whole part of several digits cannot start with "0" here, so it is already known to be
    // nonzero.
    bool nonZero = wholeLength > 1 || t.at(startWhole) != u'0';
    if (i < n) {
        if (t.at(i) != u'.' || i + 1 == n)
            return false;
        for (++i; i < n; ++i) {
            const QChar c = t.at(i);
            if (c < u'0' || c > u'9')
                return false;
            nonZero = nonZero || c != u'0';
        }
    }
    // "-0.00" is refused here so that the slower path can drop its minus.
    return !negative || nonZero;
}

// Normalises the database form of a decimal; false when the text is not one.
bool NormaliseDecimal(const QString& in, QString& out)
{
    // The common case needs no rebuilding. Trailing fraction zeros are kept on both paths: "1.50"
    // stays "1.50".
    if (IsNormalisedDecimal(in)) {
        out = in;
        return true;
    }
    const QString t = in.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    QString whole, frac;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        (point ? frac : whole) += c;
    }
    // Refuses "", "-" and ".", which have no digit at all; "5." and ".5" pass and become "5" and
    // "0.5".
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    int lead = 0;
    // Stops before the last digit, so "000" keeps one zero and "007.50" becomes "7.50".
    while (lead < whole.size() - 1 && whole.at(lead) == u'0')
        ++lead;
    whole = whole.mid(lead);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    out = whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    bool zero = true;
    for (QChar c : out)
        if (c != u'0' && c != u'.')
            zero = false;
    // Zero never carries a sign: "-0.00" comes out as "0.00".
    if (negative && !zero)
        out.prepend(u'-');
    return true;
}

// Canonical form for comparisons: no trailing fraction zeros.
QString CanonicalDecimal(const QString& normalised)
{
    QString s = normalised;
    // Zeros are cut only behind a point; without this test "100" would shrink to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    // "-0.0" has been cut to "-0" by now; folding it into "0" leaves a single text for zero, which
    // equality and ToBool depend on.
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// Seventeen significant digits are enough to read the same double back, so 0.1 gives
// "0.10000000000000001". Very large or very small values come out with an exponent.
QString ShortestDouble(double v) { return QString::number(v, 'g', std::numeric_limits<double>::max_digits10); }

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
qint64 RoundHalfEven(double v)
{
    const double r = std::nearbyint(v);
    // The bounds are not symmetric because 2^63 is exact as a double but one too large for qint64,
    // while -2^63 fits. NaN and infinities are stopped too, as casting them would be undefined.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw EVariantTypeCastError(QStringLiteral("Desbordamiento al convertir un valor a entero"));
    return static_cast<qint64>(r);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new type lacks a name. These names
// appear in the cast error messages.
QString VarTypeName(VarType t)
{
    switch (t) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::SmallInt:
        return QStringLiteral("SmallInt");
    case VarType::Integer:
        return QStringLiteral("Integer");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::Decimal:
        return QStringLiteral("Decimal");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Bytes:
        return QStringLiteral("Array Byte");
    case VarType::Array:
        return QStringLiteral("Array Variant");
    }
    return QStringLiteral("Unknown");
}

Variant Variant::Null()
{
    Variant v;
    v.FType = VarType::Null;
    return v;
}

// The value is widened because all integer tags are read back as qint64; only the tag remembers
// the smaller type.
Variant Variant::FromSmallInt(qint16 value)
{
    Variant v{qint64(value)};
    v.FType = VarType::SmallInt;
    return v;
}

Variant Variant::FromDateTime(TDateTime value)
{
    Variant v(value);
    v.FType = VarType::Date;
    return v;
}

Variant Variant::FromDecimal(const QString& text)
{
    QString n;
    if (!NormaliseDecimal(text, n))
        throw EConvertError(QStringLiteral("'%1' no es un valor decimal válido").arg(text));
    // Built as a String and then retagged, so the normalised text itself is the stored value and
    // no digit is lost to a binary number.
    Variant v(n);
    v.FType = VarType::Decimal;
    return v;
}

// Boolean and Date are left out although they convert to numbers, so equality never compares them
// with a number.
bool Variant::IsNumeric() const
{
    switch (FType) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
        return true;
    default:
        return false;
    }
}

// Always throws, which is why the conversions can end with a call to it where a return value would
// be due.
void Variant::CastError(const char* target) const
{
    throw EVariantTypeCastError(QStringLiteral("No se puede convertir un Variant de tipo (%1) al tipo (%2)")
                                    .arg(VarTypeName(FType), QString::fromLatin1(target)));
}

QString Variant::DecimalText() const { return FType == VarType::Decimal ? std::get<QString>(FData) : QString(); }

// Empty and Null give "" here, whereas the numeric, Boolean and date conversions throw for them.
QString Variant::ToString() const
{
    const TFormatSettings& fs = FormatSettings();
    switch (FType) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::Boolean:
        return std::get<bool>(FData) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return QString::number(std::get<qint64>(FData));
    case VarType::Double:
        return FloatToStr(std::get<double>(FData), fs);
    case VarType::Currency:
        return std::get<Currency>(FData).ToString(fs.DecimalSeparator);
    case VarType::Decimal: {
        // Trailing zeros are dropped before the separator is put in, because CanonicalDecimal
        // looks for a point: "1.50" shows as "1,5" when the separator is a comma.
        QString s = CanonicalDecimal(std::get<QString>(FData));
        s.replace(u'.', fs.DecimalSeparator);
        return s;
    }
    case VarType::Date:
        return DateTimeToStr(std::get<double>(FData), fs);
    case VarType::String:
        return std::get<QString>(FData);
    case VarType::Bytes:
        // Latin-1 maps each byte to one character, so ToBytes can restore the same bytes from this
        // text.
        return QString::fromLatin1(std::get<QByteArray>(FData));
    case VarType::Array:
        break;
    }
    CastError("String");
}

qint64 Variant::ToInt64() const
{
    switch (FType) {
    case VarType::Boolean:
        // True counts as -1, not 1, in each numeric conversion of this class.
        return std::get<bool>(FData) ? -1 : 0;
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return std::get<qint64>(FData);
    case VarType::Double:
    case VarType::Date:
        return RoundHalfEven(std::get<double>(FData));
    case VarType::Currency:
        return std::get<Currency>(FData).Round();
    case VarType::Decimal: {
        Currency c;
        // Currency is tried first to stay clear of binary rounding; text it refuses goes through a
        // double, which cannot hold every digit of a long number.
        if (Currency::TryParse(std::get<QString>(FData), c))
            return c.Round();
        return RoundHalfEven(std::get<QString>(FData).toDouble());
    }
    case VarType::String: {
        const QString& s = std::get<QString>(FData);
        qint64 v = 0;
        // The integer reading comes first so that long whole numbers keep all their digits, and it
        // also admits hexadecimal text: "$FF" gives 255.
        if (TryStrToInt64(s, v))
            return v;
        double d = 0;
        if (TryStrToFloat(s, d))
            return RoundHalfEven(d);
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
    }
    default:
        break;
    }
    CastError("Int64");
}

int Variant::ToInt() const
{
    const qint64 v = ToInt64();
    // Checked after rounding, so a Double of 2147483647.4 still fits, while 2147483647.6 becomes
    // 2147483648 and throws.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EVariantTypeCastError(QStringLiteral("Desbordamiento al convertir %1 a Integer").arg(v));
    return static_cast<int>(v);
}

double Variant::ToDouble() const
{
    switch (FType) {
    case VarType::Boolean:
        return std::get<bool>(FData) ? -1.0 : 0.0;
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return static_cast<double>(std::get<qint64>(FData));
    case VarType::Double:
    case VarType::Date:
        return std::get<double>(FData);
    case VarType::Currency:
        return std::get<Currency>(FData).ToDouble();
    case VarType::Decimal:
        return std::get<QString>(FData).toDouble();
    case VarType::String:
        return StrToFloat(std::get<QString>(FData));
    default:
        break;
    }
    CastError("Double");
}

Currency Variant::ToCurrency() const
{
    switch (FType) {
    case VarType::Boolean:
        return Currency::FromInt(std::get<bool>(FData) ? -1 : 0);
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return Currency::FromInt(std::get<qint64>(FData));
    case VarType::Double:
    case VarType::Date:
        return Currency::FromDouble(std::get<double>(FData));
    case VarType::Currency:
        return std::get<Currency>(FData);
    case VarType::Decimal:
        return Currency::Parse(std::get<QString>(FData));
    case VarType::String: {
        const QString& s = std::get<QString>(FData);
        Currency c;
        // Reading the text directly avoids a detour through a double; only text refused here takes
        // that detour.
        if (Currency::TryParse(s, c, FormatSettings().DecimalSeparator))
            return c;
        return Currency::FromDouble(StrToFloat(s));
    }
    default:
        break;
    }
    CastError("Currency");
}

bool Variant::ToBool() const
{
    switch (FType) {
    case VarType::Boolean:
        return std::get<bool>(FData);
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return std::get<qint64>(FData) != 0;
    case VarType::Double:
    case VarType::Date:
        return std::get<double>(FData) != 0.0;
    case VarType::Currency:
        return std::get<Currency>(FData).Raw() != 0;
    case VarType::Decimal:
        // The stored text may be "0.00", so it is reduced to "0" before the test.
        return CanonicalDecimal(std::get<QString>(FData)) != u"0";
    case VarType::String: {
        const QString& s = std::get<QString>(FData);
        // The words are the ones ToString writes for a Boolean, accepted in any ASCII case; other
        // text must read as a number.
        if (SameText(s, QStringLiteral("True")))
            return true;
        if (SameText(s, QStringLiteral("False")))
            return false;
        double d = 0;
        if (TryStrToFloat(s, d))
            return d != 0.0;
        throw EConvertError(QStringLiteral("'%1' no es un valor booleano válido").arg(s));
    }
    default:
        break;
    }
    CastError("Boolean");
}

TDateTime Variant::ToDateTime() const
{
    switch (FType) {
    case VarType::Date:
    case VarType::Double:
        return std::get<double>(FData);
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return static_cast<double>(std::get<qint64>(FData));
    case VarType::Currency:
        return std::get<Currency>(FData).ToDouble();
    case VarType::Decimal:
        return std::get<QString>(FData).toDouble();
    case VarType::String:
        return StrToDateTime(std::get<QString>(FData));
    default:
        break;
    }
    CastError("Date");
}

QByteArray Variant::ToBytes() const
{
    switch (FType) {
    case VarType::Bytes:
        return std::get<QByteArray>(FData);
    case VarType::String:
        // Characters outside Latin-1 do not survive this step.
        return std::get<QString>(FData).toLatin1();
    default:
        break;
    }
    CastError("Array Byte");
}

QString Variant::ToDecimalText() const
{
    switch (FType) {
    case VarType::Boolean:
        return std::get<bool>(FData) ? QStringLiteral("-1") : QStringLiteral("0");
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return QString::number(std::get<qint64>(FData));
    case VarType::Double:
        return ShortestDouble(std::get<double>(FData));
    case VarType::Currency:
        return std::get<Currency>(FData).ToString();
    case VarType::Decimal:
        // Unlike ToString, this keeps the trailing zeros, so "1.50" retains its scale.
        return std::get<QString>(FData);
    case VarType::String: {
        QString n;
        QString s = std::get<QString>(FData);
        // Works on a copy so that the error can quote the text as given. With a comma as separator
        // "1,5" becomes "1.5", while "1.234,5" ends up with two points and is refused.
        s.replace(FormatSettings().DecimalSeparator, u'.');
        if (NormaliseDecimal(s, n))
            return n;
        throw EConvertError(QStringLiteral("'%1' no es un valor decimal válido").arg(std::get<QString>(FData)));
    }
    default:
        break;
    }
    CastError("Decimal");
}

// The reference points into this Variant, so it must not outlive it or be used after a new value
// is assigned.
const QList<Variant>& Variant::ToArray() const
{
    if (FType != VarType::Array)
        CastError("Array Variant");
    return std::get<QList<Variant>>(FData);
}

bool operator==(const Variant& a, const Variant& b)
{
    // Null equals Null and Empty equals Empty, but neither equals the other or any value. Deciding
    // this first keeps both away from the conversions below.
    if (a.FType == VarType::Empty || b.FType == VarType::Empty || a.FType == VarType::Null || b.FType == VarType::Null)
        return a.FType == b.FType;
    if (a.IsNumeric() && b.IsNumeric()) {
        // One Double is enough to compare as doubles. Other numbers compare as exact decimal text,
        // so Integer 2 equals Decimal "2.00" because both reduce to "2".
        if (a.FType == VarType::Double || b.FType == VarType::Double)
            return a.ToDouble() == b.ToDouble();
        return CanonicalDecimal(a.ToDecimalText()) == CanonicalDecimal(b.ToDecimalText());
    }
    // No conversion is attempted between other types: the String "1" differs from the Integer 1.
    if (a.FType != b.FType)
        return false;
    switch (a.FType) {
    case VarType::Boolean:
        return std::get<bool>(a.FData) == std::get<bool>(b.FData);
    case VarType::Date:
        return std::get<double>(a.FData) == std::get<double>(b.FData);
    case VarType::String:
        return std::get<QString>(a.FData) == std::get<QString>(b.FData);
    case VarType::Bytes:
        return std::get<QByteArray>(a.FData) == std::get<QByteArray>(b.FData);
    case VarType::Array:
        // Compares length and then element by element with this same operator, so nested arrays
        // and mixed numeric types follow the rules above.
        return std::get<QList<Variant>>(a.FData) == std::get<QList<Variant>>(b.FData);
    default:
        return false;
    }
}

QString Variant::DebugText() const
{
    // Null and Empty are named here because ToString would show both as "".
    if (IsNull())
        return QStringLiteral("Null");
    if (IsEmpty())
        return QStringLiteral("Unassigned");
    // Arrays must be handled before the final call, since ToString throws for them. Nested arrays
    // recurse into their own brackets.
    if (IsArray()) {
        QStringList parts;
        for (const Variant& v : ToArray())
            parts << v.DebugText();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    return ToString();
}
