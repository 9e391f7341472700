/*
 * Turns numbers into text by picture masks or in a general format, and reads numbers back from
 * text, with the separators of the TFormatSettings passed in. Formatting goes through TDecimal:
 * ToDecimal fills it from a double, TryFormatDecimal from decimal text, and RoundDigits then
 * rounds the digits themselves. FormatSections picks the mask section, FormatWithSection rounds
 * and pads for it, and RenderSection walks the mask and writes the result. Parsing rewrites the
 * text with a "." for std::from_chars, which ignores the locale. The functions share no mutable
 * state.
 */
#include "platform/rtl/FloatFormat.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// A finite double as a decimal digit string: value = 0.Digits x 10^Exponent (Digits without leading zeros;
// empty when the value is zero). Exponent is the number of digits left of the decimal point.
struct TDecimal {
    std::string Digits;
    // 1234.5 is held as Digits "12345" with Exponent 4, and 0.005 as Digits "5" with Exponent -2,
    // so a negative Exponent counts the zeros right after the point.
    int Exponent = 0;
    // Can be true together with empty Digits, since ToDecimal reads the sign bit of -0.0; whoever
    // prints a sign has to test for zero first.
    bool Negative = false;
};

// Enough digits to show which side of a half the binary value lies on: 1.005 is stored as
// 1.00499999999999989, so "0.00" rounds it to 1.00, while TryFormatDecimal, working on the text
// "1.005", gets 1.01.
constexpr int kSignificantDigits = 18;

// The value with kSignificantDigits significant digits, correctly rounded from the binary value.
TDecimal ToDecimal(double value)
{
    TDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0.0) {
        return d;
    }
    char buf[64];
    // The precision counts digits after the point and scientific notation puts one before it,
    // hence the minus 1. The longest result is about 24 characters, well within the buffer.
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, kSignificantDigits - 1);
    std::string text(buf, res.ptr);  // d.dddddddddddddddddde+XX
    const auto ePos = text.find('e');
    int exp10 = 0;
    // from_chars rejects a leading "+", so that sign is skipped, while a "-" is left for it to
    // read.
    std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
    d.Digits.reserve(kSignificantDigits);
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.') {
            d.Digits.push_back(text[i]);
        }
    }
    // Scientific text has one digit before the point and TDecimal has none, so the exponent grows
    // by one: 1.2345e+03 becomes 0.12345 x 10^4.
    d.Exponent = exp10 + 1;
    return d;
}

void StripTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
}

// Keeps the first `keep` digits, rounding half away from zero on the next digit. keep <= 0 leaves either
// nothing (zero) or a single "1" one position up.
void RoundDigits(TDecimal& d, int keep)
{
    // With nothing to cut, the trailing zeros still go, so that digits leave this function in one
    // form and FormatWithSection can pad them as its section needs.
    if (d.Digits.empty() || keep >= static_cast<int>(d.Digits.size())) {
        StripTrailingZeros(d.Digits);
        return;
    }
    // The first dropped place lies above the leading digit, so the value is under a tenth of the
    // rounding unit and becomes zero: 0.04 to 0 decimals has Exponent -1 and keep -1.
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    // With keep 0 the leading digit itself decides: 0.6 to 0 decimals leaves no digits, then the
    // carry below inserts "1" and raises Exponent to 1, giving 1.
    const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') {
            d.Digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.Digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran through all the kept digits: 9.96 to 1 decimal keeps "99", which turns
            // to "00", becomes "100" with Exponent 2, and is stripped to "1", that is 10.
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    StripTrailingZeros(d.Digits);
    // Empty Digits is how callers recognise a value that rounded to zero.
    if (d.Digits.empty()) {
        d.Exponent = 0;
    }
}

// Rounds to `decimals` places after the decimal point.
void RoundToDecimals(TDecimal& d, int decimals) { RoundDigits(d, d.Exponent + decimals); }

QString NonFiniteText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---------------------------------------------------------------------------------------------------------------
// Picture masks

// What a section of a mask asks for.
struct TSectionInfo {
    int IntPlaceholders = 0;   // "0"/"#" before the decimal point
    int FirstZeroInt = -1;     // index (among the integer placeholders) of the first "0"
    int FracPlaceholders = 0;  // "0"/"#" after the decimal point
    int LastZeroFrac = 0;      // count of fractional placeholders up to and including the last "0"
    bool HasPoint = false;
    bool Thousands = false;
    bool Scientific = false;
};

// Splits the mask in sections at ";" outside quotes.
QStringList SplitSections(const QString& format)
{
    // Quote marks stay in the section text, because ScanSection and RenderSection track quotes
    // again on their own. An unclosed quote runs to the end of the mask and takes later ";" with
    // it. The last section is added even when empty, so the list has at least one entry.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

bool IsExponentAt(const QString& s, qsizetype i)
{
    // The sign is required, so an "E" without one is printed as a literal. The caller guarantees
    // that i is a valid index.
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

TSectionInfo ScanSection(const QString& s)
{
    // The quote handling and the meaning of each mark must match RenderSection, which relies on
    // these counts to place the digits. For "#,##0.00" the result is IntPlaceholders 4,
    // FirstZeroInt 3, both fractional counts 2 and Thousands set.
    TSectionInfo info;
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (info.HasPoint) {
                ++info.FracPlaceholders;
                if (c == u'0') {
                    // Placeholders up to this one are forced to print, even a "#" that comes
                    // before the last "0".
                    info.LastZeroFrac = info.FracPlaceholders;
                }
            } else {
                if (c == u'0' && info.FirstZeroInt < 0) {
                    info.FirstZeroInt = info.IntPlaceholders;
                }
                ++info.IntPlaceholders;
            }
        } else if (c == u'.') {
            info.HasPoint = true;
        } else if (c == u',') {
            if (!info.HasPoint) {
                info.Thousands = true;
            }
        } else if (IsExponentAt(s, i)) {
            info.Scientific = true;
            // Without the stop, the zeros of "E+00" would be counted as digit placeholders and
            // change the rounding.
            break;  // the exponent and what follows are written as they come
        }
    }
    return info;
}

QString DigitsToQString(const std::string& digits)
{
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

// Writes the section for a value already rounded to the section's precision. `intDigits` and `fracDigits` are
// the digits to print (already padded/trimmed), `exponent` is used only by scientific sections.
QString RenderSection(const QString& s, const TSectionInfo& info, const std::string& intDigits,
                      const std::string& fracDigits, int exponent, bool minus, const TFormatSettings& fs)
{
    QString out;
    if (minus) {
        out += u'-';
    }
    const int len = static_cast<int>(intDigits.size());
    // Negative when the number has fewer digits than the mask has placeholders; the leading
    // placeholders then print nothing.
    const int extra = len - info.IntPlaceholders;  // digits beyond the placeholders go to the first one
    int intIndex = 0;                              // integer placeholders seen
    int fracIndex = 0;                             // fractional placeholders seen
    bool inFraction = false;
    bool pointWritten = false;
    QChar quote;

    auto writeDigit = [&](int digitIndex) {
        out += QChar(QLatin1Char(intDigits[static_cast<std::size_t>(digitIndex)]));
        // Grouping counts from the right end of the number and not from the position of the "," in
        // the mask, so one comma anywhere before the point groups the whole integer part.
        const int remaining = len - 1 - digitIndex;
        if (info.Thousands && remaining > 0 && remaining % 3 == 0) {
            out += fs.ThousandSeparator;
        }
    };

    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                out += c;
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !inFraction) {
            // The first placeholder takes the surplus digits and each later one takes a single
            // digit. For 1234567 in "#,##0", extra is 3: the first writes digits 0 to 3 and the
            // other three write 4, 5 and 6. For 5, extra is -3, so only the last placeholder finds
            // a digit. Literals between placeholders thus keep their place counted from the right.
            const int from = intIndex == 0 ? 0 : intIndex + extra;
            const int to = intIndex + extra;  // inclusive
            for (int k = std::max(from, 0); k <= to && k < len; ++k) {
                writeDigit(k);
            }
            ++intIndex;
        } else if ((c == u'0' || c == u'#') && inFraction) {
            if (fracIndex < static_cast<int>(fracDigits.size())) {
                // The separator waits for the first fractional digit, so 5 in "0.##" prints as "5"
                // with no dangling separator.
                if (!pointWritten) {
                    out += fs.DecimalSeparator;
                    pointWritten = true;
                }
                out += QChar(QLatin1Char(fracDigits[static_cast<std::size_t>(fracIndex)]));
            }
            ++fracIndex;
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
            // A mask with no integer placeholder still prints the integer digits (if any) here.
            if (info.IntPlaceholders == 0) {
                // This is why 12.5 in ".00" prints its 12, while 0.5, which has no integer digits,
                // starts at the separator.
                for (int k = 0; k < len; ++k) {
                    writeDigit(k);
                }
            }
        } else if (c == u'.' || c == u',') {
            // further points and the grouping marks are not printed
        } else if (info.Scientific && IsExponentAt(s, i)) {
            out += c;
            // "E+" prints a sign for every exponent, "E-" just for negative ones. An exponent of 3
            // gives "E+03" under "E+00" and "E3" under "E-0".
            const bool alwaysSign = s[i + 1] == u'+';
            ++i;
            int minDigits = 0;
            // Each zero sets a minimum width and is consumed here, so the main loop does not take
            // it for a placeholder; at most four are taken. A longer exponent is written in full.
            while (i + 1 < s.size() && s[i + 1] == u'0' && minDigits < 4) {
                ++minDigits;
                ++i;
            }
            if (exponent < 0) {
                out += u'-';
            } else if (alwaysSign) {
                out += u'+';
            }
            QString e = QString::number(std::abs(exponent));
            if (e.size() < minDigits) {
                e = QString(minDigits - e.size(), u'0') + e;
            }
            out += e;
        } else {
            out += c;
        }
    }
    // Integer digits with no placeholder at all in the section (e.g. a literal-only section) are not printed,
    // as the mask asks for none.
    return out;
}

// Rounds `d` for the section and returns its text, plus whether the rounded value is zero.
QString FormatWithSection(const QString& s, TDecimal d, bool minusAllowed, const TFormatSettings& fs, bool& isZero)
{
    // The number comes in by value, so rounding it here leaves the caller's digits intact for a
    // second attempt with another section.
    const TSectionInfo info = ScanSection(s);
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;

    if (info.Scientific) {
        const int intPh = info.IntPlaceholders;
        // A scientific section has a fixed number of significant digits. In "0.00E+00" that is 3,
        // so 1234.5 becomes "123" with Exponent 4, split into "1" and "23", and the exponent shown
        // is 4 - 1 = 3: 1.23E+03. The minimum of 1 covers a section with no placeholders.
        const int total = std::max(1, intPh + info.FracPlaceholders);
        RoundDigits(d, total);
        isZero = d.Digits.empty();
        std::string all = d.Digits;
        // RoundDigits stripped the trailing zeros, so they are put back before the split; for zero
        // this yields all zeros.
        all.resize(static_cast<std::size_t>(total), '0');
        // With neither a point nor an integer placeholder one digit still counts as integer; with
        // a point and no integer placeholder all digits go to the fraction.
        const int intCount = std::min(std::max(intPh, info.HasPoint ? 0 : 1), total);
        intDigits = all.substr(0, static_cast<std::size_t>(intCount));
        fracDigits = all.substr(static_cast<std::size_t>(intCount));
        // "#" after the point drops trailing zeros beyond the last "0".
        while (static_cast<int>(fracDigits.size()) > info.LastZeroFrac && !fracDigits.empty() &&
               fracDigits.back() == '0') {
            fracDigits.pop_back();
        }
        exponent = isZero ? 0 : d.Exponent - intCount;
    } else {
        // After this the fraction has no more digits than the section has fractional placeholders,
        // so RenderSection drops none.
        RoundToDecimals(d, info.FracPlaceholders);
        isZero = d.Digits.empty();
        if (!isZero) {
            if (d.Exponent > 0) {
                // Stripped zeros are restored up to the point: 1200 is held as "12" with Exponent
                // 4 and becomes "1200".
                intDigits =
                    d.Digits.substr(0, std::min<std::size_t>(d.Digits.size(), static_cast<std::size_t>(d.Exponent)));
                intDigits.resize(static_cast<std::size_t>(d.Exponent), '0');
                if (static_cast<int>(d.Digits.size()) > d.Exponent) {
                    fracDigits = d.Digits.substr(static_cast<std::size_t>(d.Exponent));
                }
            } else {
                // The value is below 1, so the zeros after the point are rebuilt: 0.05 has
                // Exponent -1 and gives "05". The integer part stays empty until the padding
                // below.
                fracDigits = std::string(static_cast<std::size_t>(-d.Exponent), '0') + d.Digits;
            }
        }
        // Every integer placeholder from the first "0" on must print: "#,##0" forces one digit and
        // "0###" four.
        const int minInt = info.FirstZeroInt < 0 ? 0 : info.IntPlaceholders - info.FirstZeroInt;
        if (static_cast<int>(intDigits.size()) < minInt) {
            intDigits.insert(0, static_cast<std::size_t>(minInt) - intDigits.size(), '0');
        }
        if (static_cast<int>(fracDigits.size()) < info.LastZeroFrac) {
            fracDigits.resize(static_cast<std::size_t>(info.LastZeroFrac), '0');
        }
    }
    // A value that rounds to zero prints without a sign, so -0.001 in "0.00" never shows as
    // "-0.00".
    const bool minus = minusAllowed && d.Negative && !isZero;
    return RenderSection(s, info, intDigits, fracDigits, exponent, minus, fs);
}

// Rough decimal magnitude of a normalised number text ("-12.5e3"): > 0 when the value is at least 1.
long long DecimalMagnitude(const std::string& ascii)
{
    // The result has the meaning of TDecimal::Exponent: "12.5e3" gives 5 and "0.001" gives -2. The
    // text must not be empty; TryStrToFloat calls this after it has found at least one mantissa
    // digit.
    std::size_t i = ascii[0] == '-' ? 1 : 0;
    long long magnitude = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
        const char c = ascii[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!seenNonZero && c == '0') {
            if (afterPoint) {
                --magnitude;
            }
        } else if (!seenNonZero) {
            seenNonZero = true;
            if (!afterPoint) {
                ++magnitude;
            }
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    if (i < ascii.size()) {
        bool negative = false;
        ++i;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
            negative = ascii[i] == '-';
            ++i;
        }
        long long e = 0;
        for (; i < ascii.size(); ++i) {
            // The cap keeps an exponent of any length from overflowing, while staying large enough
            // to decide the sign of the result for ordinary mantissas.
            e = std::min<long long>(e * 10 + (ascii[i] - '0'), 1000000000LL);
        }
        magnitude += negative ? -e : e;
    }
    return magnitude;
}

// A number by the sections of a mask: the positive one, else the negative one (without the sign) when there is one
// for a negative number, else the zero one for a number that is zero or rounds to zero (with the first section and
// no sign when there is none).
QString FormatSections(const QString& positive, const QString& negative, const QString& zero, const TDecimal& d,
                       const TFormatSettings& fs)
{
    bool isZero = false;
    if (d.Digits.empty()) {
        return FormatWithSection(zero.isEmpty() ? positive : zero, TDecimal(), false, fs, isZero);
    }
    QString text;
    // An empty negative section counts as absent: in "0.00;;-" the value -5 uses the first section
    // and gets its minus sign from there.
    if (d.Negative && !negative.isEmpty()) {
        TDecimal absoluto = d;
        // The negative section supplies its own marks for the sign, such as the parentheses of
        // "(0.00)", so the number goes in without one.
        absoluto.Negative = false;
        text = FormatWithSection(negative, absoluto, false, fs, isZero);
    } else {
        text = FormatWithSection(positive, d, true, fs, isZero);
    }
    // Whether the number is zero is known only after rounding to the chosen section. With
    // "0.00;(0.00);-" the value -0.004 is first tried in the second section, rounds to zero there
    // and ends up as "-".
    if (isZero) {
        return FormatWithSection(zero.isEmpty() ? positive : zero, TDecimal(), false, fs, isZero);
    }
    return text;
}

}  // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs)
{
    // Tested before the non-finite check, which is harmless because FloatToStr gives the same text
    // for NaN and infinities.
    if (format.isEmpty()) {
        return FloatToStr(value, fs);
    }
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    const QStringList sections = SplitSections(format);
    // Sections after the third are ignored.
    const QString positive = sections.value(0);
    const QString negative = sections.size() > 1 ? sections.at(1) : QString();
    const QString zero = sections.size() > 2 ? sections.at(2) : QString();

    // Numbers of 19 or more integer digits are beyond the 18 digits the masks work with: general format.
    if (std::fabs(value) >= 1e18 && !ScanSection(positive).Scientific) {
        return FloatToStr(value, fs);
    }

    // Zero bypasses ToDecimal so that -0.0 loses its sign bit as well.
    return FormatSections(positive, negative, zero, value == 0.0 ? TDecimal() : ToDecimal(value), fs);
}

bool TryFormatDecimal(const QString& format, const QString& number, QChar decimalSeparator, QString& text,
                      const TFormatSettings& fs)
{
    // The digits are taken straight from the text and never pass through a double, so numbers
    // longer than 18 digits keep all of them. decimalSeparator applies to the input, fs to the
    // output.
    const QString t = number.trimmed();
    TDecimal d;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        d.Negative = t.at(i) == u'-';
        ++i;
    }
    std::string entera;
    std::string fraccion;
    // isDigit also accepts the digits of other scripts; the limit of 128 keeps to ASCII, so the
    // cast to char is exact.
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
        entera.push_back(static_cast<char>(t.at(i).unicode()));
    }
    if (i < t.size() && t.at(i) == decimalSeparator) {
        for (++i; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
            fraccion.push_back(static_cast<char>(t.at(i).unicode()));
        }
    }
    // Any leftover character fails the call, including grouping marks and exponents, and text is
    // then left untouched. "5." and ".5" pass with "." as the separator, a lone sign or separator
    // does not.
    if (i != t.size() || (entera.empty() && fraccion.empty())) {
        return false;
    }
    // find_first_not_of returns npos when there are just zeros, and min turns that into erasing
    // the whole string. "007.50" leaves "7", so Digits is "750" with Exponent 1, stripped next to
    // "75".
    entera.erase(0, std::min(entera.find_first_not_of('0'), entera.size()));
    if (!entera.empty()) {
        d.Digits = entera + fraccion;
        d.Exponent = static_cast<int>(entera.size());
    } else {
        // Zeros after the point move into the exponent: "0.0050" has two of them, giving Digits
        // "5" and Exponent -2 once stripped.
        const std::size_t ceros = std::min(fraccion.find_first_not_of('0'), fraccion.size());
        d.Digits = fraccion.substr(ceros);
        d.Exponent = -static_cast<int>(ceros);
    }
    StripTrailingZeros(d.Digits);
    if (d.Digits.empty()) {
        // Starting afresh drops the sign too, so "-0.00" is treated as plain zero.
        d = TDecimal();
    }
    if (format.isEmpty()) {
        // The number as written, without the zeros that say nothing.
        QString digitos = DigitsToQString(d.Digits);
        if (d.Digits.empty()) {
            text = QStringLiteral("0");
        } else if (d.Exponent <= 0) {
            text = QStringLiteral("0") + fs.DecimalSeparator + QString(-d.Exponent, u'0') + digitos;
        } else if (d.Exponent >= digitos.size()) {
            // Covers whole numbers, whose stripped zeros are written back: "12" with Exponent 4
            // gives "1200".
            text = digitos + QString(d.Exponent - digitos.size(), u'0');
        } else {
            text = digitos.left(d.Exponent) + fs.DecimalSeparator + digitos.mid(d.Exponent);
        }
        if (d.Negative && !d.Digits.empty()) {
            text.prepend(u'-');
        }
        return true;
    }
    const QStringList sections = SplitSections(format);
    text = FormatSections(sections.value(0), sections.size() > 1 ? sections.at(1) : QString(),
                          sections.size() > 2 ? sections.at(2) : QString(), d, fs);
    return true;
}

QString FloatToStr(double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    constexpr int kPrecision = 15;
    TDecimal d = ToDecimal(value);
    // Rounding to 15 digits hides binary noise, so 0.1 + 0.2 prints as 0.3. It has to come before
    // the choice of layout, because a carry can raise Exponent: 999999999999999.9 becomes "1" with
    // Exponent 16 and prints as 1E15.
    RoundDigits(d, kPrecision);
    if (d.Digits.empty()) {
        return QStringLiteral("0");
    }
    QString out;
    if (d.Negative) {
        out += u'-';
    }
    const int n = static_cast<int>(d.Digits.size());
    // Plain notation covers Exponent -3 to 15: 0.0001 and 100000000000000 are written out, while
    // 0.00001 becomes 1E-5.
    if (d.Exponent > kPrecision || d.Exponent < -3) {
        out += QChar(QLatin1Char(d.Digits[0]));
        if (n > 1) {
            out += fs.DecimalSeparator;
            out += DigitsToQString(d.Digits.substr(1));
        }
        out += u'E';
        // One digit stands before the separator here, so the exponent shown is one less than the
        // one held in TDecimal.
        out += QString::number(d.Exponent - 1);
        return out;
    }
    if (d.Exponent <= 0) {
        out += u'0';
        out += fs.DecimalSeparator;
        out += QString(-d.Exponent, u'0');
        out += DigitsToQString(d.Digits);
        return out;
    }
    if (n <= d.Exponent) {
        out += DigitsToQString(d.Digits);
        out += QString(d.Exponent - n, u'0');
        return out;
    }
    out += DigitsToQString(d.Digits.substr(0, static_cast<std::size_t>(d.Exponent)));
    out += fs.DecimalSeparator;
    out += DigitsToQString(d.Digits.substr(static_cast<std::size_t>(d.Exponent)));
    return out;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    // Only the space character is trimmed; a tab or another blank makes the text invalid.
    while (i < end && text[i] == u' ') {
        ++i;
    }
    while (end > i && text[end - 1] == u' ') {
        --end;
    }
    std::string ascii;  // normalised for from_chars: sign, digits, ".", exponent
    ascii.reserve(static_cast<std::size_t>(end - i) + 1);
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        // A "+" is dropped because from_chars does not accept one before the mantissa; after the
        // "e" it does, so that sign is copied further down.
        if (text[i] == u'-') {
            ascii.push_back('-');
        }
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            ascii.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (c == fs.DecimalSeparator && !point) {
            point = true;
            ascii.push_back('.');
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < end && (text[i] == u'E' || text[i] == u'e')) {
        ascii.push_back('e');
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            ascii.push_back(static_cast<char>(text[i].unicode()));
            ++i;
        }
        int expDigits = 0;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            ascii.push_back(static_cast<char>(text[i].unicode()));
            ++expDigits;
        }
        // from_chars would stop before an incomplete exponent; "1E" is rejected here instead.
        if (expDigits == 0) {
            return false;
        }
    }
    if (i != end) {
        return false;
    }
    double parsed = 0.0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (res.ptr != ascii.data() + ascii.size()) {
        return false;
    }
    // On a range error from_chars still consumes the whole number but leaves parsed at 0, so the
    // text has to tell the two cases apart: "1e400" has magnitude 401 and is refused, "1e-400" has
    // -399 and becomes zero with its sign kept.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is not a value a double can hold.
        if (DecimalMagnitude(ascii) > 0) {
            return false;
        }
        parsed = ascii[0] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(parsed)) {
        return false;
    }
    // The output is written only on success, so a failed call leaves the caller's variable as it
    // was.
    value = parsed;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs)
{
    double value = 0.0;
    if (!TryStrToFloat(text, value, fs)) {
        // The message quotes the text as received, before any trimming.
        throw EConvertError(QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
    }
    return value;
}

double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs)
{
    double value = defaultValue;
    return TryStrToFloat(text, value, fs) ? value : defaultValue;
}
