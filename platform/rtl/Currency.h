#pragma once
// Currency: a fixed-point amount held as a 64-bit integer scaled by 10,000 (four decimals), as the platform's
// currency type. Text in and out is exact: amounts read from DECIMAL columns never pass through binary floating
// point.

#include <QString>
#include <QtGlobal>
#include <compare>

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    // The raw scaled value (12.3456 is 123456).
    static constexpr Currency FromRaw(qint64 raw)
    {
        Currency c;
        c.FRaw = raw;
        return c;
    }
    constexpr qint64 Raw() const { return FRaw; }

    // Whole units; throws EConvertError when the amount does not fit.
    static Currency FromInt(qint64 units);

    // Nearest amount with four decimals, halves to the even neighbour (the platform's floating-point to
    // currency conversion); throws EConvertError for NaN, infinities and amounts that do not fit.
    static Currency FromDouble(double value);

    // Exact decimal text: optional blanks around, optional sign, digits with an optional fraction separated by
    // `decimalSeparator`. More than four decimals are rounded half away from zero. No exponent, no grouping.
    static bool TryParse(const QString& text, Currency& value, QChar decimalSeparator = u'.');
    // Same, throwing EConvertError "'<text>' no es un valor de moneda válido".
    static Currency Parse(const QString& text, QChar decimalSeparator = u'.');

    // Shortest exact text: "12.5", "-0.0001", "3" (no trailing zeros, no decimal point for whole amounts).
    QString ToString(QChar decimalSeparator = u'.') const;
    // Fixed text with exactly `decimals` (0-4) decimals, rounded half away from zero: "12.50".
    QString ToFixed(int decimals, QChar decimalSeparator = u'.') const;

    double ToDouble() const { return static_cast<double>(FRaw) / Scale; }
    // Rounded to whole units, halves to the even neighbour.
    qint64 Round() const;
    // Whole units toward zero.
    qint64 Trunc() const { return FRaw / Scale; }

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    // Product of two amounts, rounded half away from zero to four decimals.
    friend Currency operator*(Currency a, Currency b);

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    qint64 FRaw = 0;
};
