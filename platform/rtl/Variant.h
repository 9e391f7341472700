#pragma once
// Variant: the platform's tagged value. Empty (unassigned) and Null are two different states. A variant holds a
// Boolean, an integer (16, 32 or 64 bits, kept as 64), a double, a Currency, an exact decimal held as text (what
// DECIMAL/NUMERIC columns give), a string, a TDateTime, bytes, or an array of variants.
//
// Conversions follow the platform's rules: a string converts to a number with the process's format settings, a
// float converts to an integer by rounding halves to the even neighbour, a date converts to text with the short
// date format (and the long time format when it has a time of day). Converting Null or Empty to a number, a date
// or a Boolean raises EVariantTypeCastError; the callers that want defaults test IsNull()/IsEmpty() first.

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <variant>

OVLN_DECLARE_EXCEPTION(EVariantError, Exception)
OVLN_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)

// The variant type codes of the platform (published values).
enum class VarType : int {
    Empty = 0,
    Null = 1,
    SmallInt = 2,
    Integer = 3,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Decimal = 14,
    Int64 = 20,
    String = 258,
    Bytes = 0x2011,  // array of bytes
    Array = 0x200C,  // array of variants
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool v) : FType(VarType::Boolean), FData(v) {}
    Variant(int v) : FType(VarType::Integer), FData(qint64(v)) {}
    Variant(qint64 v) : FType(VarType::Int64), FData(v) {}
    Variant(double v) : FType(VarType::Double), FData(v) {}
    Variant(Currency v) : FType(VarType::Currency), FData(v) {}
    Variant(const QString& v) : FType(VarType::String), FData(v) {}
    Variant(const char16_t* v) : Variant(QString::fromUtf16(v)) {}
    Variant(const char* v) : Variant(QString::fromUtf8(v)) {}
    Variant(const QByteArray& v) : FType(VarType::Bytes), FData(v) {}
    Variant(const QList<Variant>& v) : FType(VarType::Array), FData(v) {}

    static Variant Null();
    static Variant Empty() { return Variant(); }
    static Variant FromSmallInt(qint16 v);
    static Variant FromDateTime(TDateTime v);
    // Exact decimal text in the database form: optional "-", digits, optional "." and digits. Anything else raises
    // EConvertError. The text is normalised (no "+", no leading zeros, "-0" becomes "0").
    static Variant FromDecimal(const QString& text);

    VarType Type() const { return FType; }
    bool IsEmpty() const { return FType == VarType::Empty; }
    bool IsNull() const { return FType == VarType::Null; }
    // Null or Empty.
    bool IsClear() const { return IsEmpty() || IsNull(); }
    bool IsNumeric() const;
    bool IsString() const { return FType == VarType::String; }
    bool IsArray() const { return FType == VarType::Array; }

    // Text conversion (VarToStr): Null and Empty give "".
    QString ToString() const;
    qint64 ToInt64() const;
    int ToInt() const;
    double ToDouble() const;
    Currency ToCurrency() const;
    bool ToBool() const;
    TDateTime ToDateTime() const;
    QByteArray ToBytes() const;
    // The exact decimal text of a numeric value ("12.3400" stays as stored); a double gives its shortest
    // round-trip text. Raises for non-numeric values.
    QString ToDecimalText() const;
    const QList<Variant>& ToArray() const;

    // Raw access to the decimal text of a Decimal variant ("" otherwise).
    QString DecimalText() const;

    // Strict equality: same kind of value and the same value. Numbers of different kinds compare by value
    // (exactly for integers, currency and decimals); Null equals Null and Empty equals Empty.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

    // Debug/log text: the value as text, "Null" or "Unassigned".
    QString DebugText() const;

private:
    [[noreturn]] void CastError(const char* target) const;

    VarType FType = VarType::Empty;
    std::variant<std::monostate, bool, qint64, double, Currency, QString, QByteArray, QList<Variant>> FData;
};

// The name of a variant type as the platform spells it ("Null", "Integer", "String", ...).
QString VarTypeName(VarType t);
