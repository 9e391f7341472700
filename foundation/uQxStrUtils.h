#pragma once
// Small text routines shared by the whole program: the hexadecimal codec for byte strings (passwords and settings
// stored as hex text), padding and replacing, the blank test, the removal of leading zeros from a tax identifier
// and the escaping of text for the electronic documents' XML. Plain functions without state.
//
// "ANSI" text is Windows-1252 (platform/rtl/Codecs.h): a character the code page cannot hold is written as "?".

#include <QByteArray>
#include <QChar>
#include <QString>

// ---- Hexadecimal codec ------------------------------------------------------------------------------------------

// Every byte becomes two upper-case hexadecimal digits ("00" to "FF"), in order.
QByteArray AnsiStrToHex(const QByteArray& Value);

// Every pair of characters is read as a hexadecimal number (either case) and becomes one byte; a pair that is not
// valid hexadecimal gives byte 0; an odd last character is ignored.
QByteArray HexToAnsiStr(const QByteArray& Value);

// The text in Windows-1252, then AnsiStrToHex.
QString StrToHex(const QString& Value);

// HexToAnsiStr of the text's Windows-1252 form, read back as Windows-1252.
QString HexToStr(const QString& Value);

// ---- Padding, cutting, replacing, testing -----------------------------------------------------------------------

// Ch repeated (Length - length of Text) times in front of Text; Text unchanged when not shorter.
QString PadLeft(const QString& Text, int Length, QChar Ch);

// Ch put in front until the text is Length long; Text unchanged when not shorter.
QString LPad(const QString& Text, int Length, QChar Ch);

// As PadLeft, with a byte-sized length.
QString LPadChar(const QString& Text, QChar Ch, quint8 Length);

// LPadChar with a blank.
QString LPadBlanks(const QString& Text, quint8 Length);

// Blanks after Text up to Length; Text unchanged when not shorter.
QString StrPadRight(const QString& Text, int Length);
QString RPadBlanks(const QString& Text, int Length);

// The first Count characters / Count characters from the 1-based position From (clamped like Copy).
QString StrLeft(const QString& Text, int Count);
QString StrMid(const QString& Text, int From, int Count);

// Every occurrence of OldPattern (exact case), from left to right, replaced by NewPattern; the inserted text is not
// searched again; an empty OldPattern changes nothing.
QString ReplaceAll(const QString& Source, const QString& OldPattern, const QString& NewPattern);
QString StringReplaceAll(const QString& Source, const QString& OldPattern, const QString& NewPattern);

// Text trimmed (every character <= U+0020 removed from both ends) is empty.
bool IsBlank(const QString& Text);

// "0" to "9" among the first 256 code points; above them, any character of the Unicode decimal-digit category.
bool IsDigitChar(QChar Ch);

// Trim, then drop every leading "0"; an empty result becomes "00000000-0" (the empty tax identifier).
QString QuitarCerosIzquierda(const QString& Text);

// ---- XML escaping -----------------------------------------------------------------------------------------------

// Every "<" becomes "&lt;", then every ">" becomes "&gt;".
QString EscapeLtGt(const QString& Text);

// Every "&lt;" becomes "<", then every "&gt;" becomes ">"; no other entity is decoded.
QString UnescapeLtGt(const QString& Text);

// Every "&" becomes "&amp;", then EscapeLtGt.
QString EscapeXMLText(const QString& Text);

// One pass: "&" becomes "&amp;"; each of Á Ç É Í Ñ Ó Ô Ú Ü á ç é í ñ ó ô ú ü becomes "&#x" + its code point in
// upper-case hexadecimal + ";" (Á is "&#xC1;"); every other character, "<" and ">" included, is copied.
QString EscapeXMLAccents(const QString& Text);

// True for the letters EscapeXMLAccents writes as numeric character references.
bool IsEscapedAccent(char16_t u);

// ---- File names -------------------------------------------------------------------------------------------------

// A new random GUID as 32 upper-case hexadecimal digits (no braces, no dashes), followed by "." and the trimmed
// Extension when that is not empty. Never fails.
QString GenerarNombreArchivoGUID(const QString& Extension);
