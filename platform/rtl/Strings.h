#pragma once
// Text routines with the runtime semantics the whole program relies on: 1-based positions, clamping copies,
// ASCII-only case mapping and strict integer parsing.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Remove every character <= U+0020 (blanks and control characters) from both ends / the start / the end.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Map only the ASCII letters a-z / A-Z; accented and other letters stay as they are.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);

// Equality ignoring ASCII case only.
bool SameText(const QString& a, const QString& b);

// Compare ignoring ASCII case only: < 0, 0 or > 0.
int CompareText(const QString& a, const QString& b);

// Up to `count` characters starting at the 1-based `index`. An index below 1 acts as 1, an index beyond the end
// gives "", a count below 1 gives "" and a count past the end stops at the end.
QString Copy(const QString& s, int index, int count);

// 1-based position of the first occurrence of `sub` in `s` (case-sensitive); 0 when absent or when `sub` is empty.
int Pos(const QString& sub, const QString& s);

// Decimal text of an integer ("-12").
QString IntToStr(qint64 value);

// Upper-case hexadecimal text of `value`, left-padded with zeros to at least `digits` digits.
QString IntToHex(qint64 value, int digits);

// Parse an integer: optional leading blanks, optional sign ("+"/"-"), then decimal digits or a hexadecimal number
// introduced by "$", "0x" or "0X". Anything else (also trailing text or a value out of range) throws EConvertError
// with the message "'<text>' no es un valor entero válido".
int StrToInt(const QString& s);
qint64 StrToInt64(const QString& s);

// Same rules without an exception: false (and value left unchanged) when the text is not a valid integer.
bool TryStrToInt(const QString& s, int& value);
bool TryStrToInt64(const QString& s, qint64& value);
int StrToIntDef(const QString& s, int def);
qint64 StrToInt64Def(const QString& s, qint64 def);

// `count` copies of `c` ("" when count < 1).
QString StringOfChar(QChar c, int count);

// name=value lists: the name is the text before the first "=", compared ignoring ASCII case; the first match wins.
// IndexOfName answers the 0-based index or -1; ValueOfName answers the text after the "=" or "" when absent.
int IndexOfName(const QStringList& list, const QString& name);
QString ValueOfName(const QStringList& list, const QString& name);
