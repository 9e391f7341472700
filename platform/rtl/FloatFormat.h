#pragma once
// Formatting and parsing of floating-point numbers with the program's number semantics.
// Nothing here reads the C locale: separators come from TFormatSettings only.

#include "platform/rtl/FormatSettings.h"

#include <QString>

// Formats `value` with a picture mask of up to three sections separated by ";" (positive; negative; zero).
// In a section: "0" digit placeholder, "#" optional digit, "." the decimal point (the first one; printed as
// fs.DecimalSeparator), "," anywhere in the integer part turns on thousands grouping with fs.ThousandSeparator,
// "E+", "E-", "e+", "e-" scientific notation, '...' and "..." literals, any other character copied.
// The value is taken to 18 significant decimal digits and that digit string is rounded half away from zero to
// the number of decimal placeholders. A mask that ends in "." prints the integer part only. A value that rounds
// to zero is written as zero: with the zero section when there is one, else with the first section and no sign.
// An empty section (";;") falls back to the first one (a negative value then gets a leading "-").
// Values of 1e18 and more (19+ integer digits) with a non-scientific mask give FloatToStr(value, fs).
// An empty format gives FloatToStr(value, fs).
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs = FormatSettings());

// FormatFloat of a number written in decimal ("-1234.56", with `decimalSeparator`; blanks around, an optional sign,
// no grouping, no exponent) from its own digits, never through a double: an amount of 18 digits (or more) keeps every
// one, and a half is rounded away from zero as written ("2.675" to two decimals is "2.68"). An empty format gives
// the number as written without the zeros that say nothing. False, `text` untouched, when `number` is not such a
// number.
bool TryFormatDecimal(const QString& format, const QString& number, QChar decimalSeparator, QString& text,
                      const TFormatSettings& fs = FormatSettings());

// General format: 15 significant digits, no trailing zeros, no trailing decimal point.
// Plain notation when the value, rounded to 15 digits, has at most 15 integer digits and at most three zeros
// between the decimal point and its first significant digit: 0.0001 <= |v| < 1e15 ("0.0001", "999999999999999").
// Outside that range scientific notation, mantissa as above, "E", exponent without "+" or leading zeros:
// 1e15 -> "1E15", 123456789012345678 -> "1.23456789012346E17", 0.00001 -> "1E-5", 1.5e-7 -> "1.5E-7".
// NaN gives "NAN", infinities "INF" and "-INF".
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());

// Parses a decimal number: leading and trailing blanks allowed, optional sign, digits with fs.DecimalSeparator,
// optional exponent ("E"/"e", optional sign, digits). Anything else throws EConvertError
// "'<text>' no es un valor de punto flotante válido".
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());

// Same as StrToFloat without throwing: false and `value` untouched on bad input.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings());

// StrToFloat with a fallback instead of an exception.
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs = FormatSettings());
