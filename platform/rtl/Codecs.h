#pragma once
// Byte-for-byte text codecs used at the program's edges. Windows-1252 ("ANSI") uses our own table, so the
// result never depends on the system's locale or on which codecs the platform ships.
//
// Windows-1252: 0x00-0x7F and 0xA0-0xFF map to the same code point; 0x80-0x9F map as Windows defines them
// (0x80 = U+20AC "€", 0x96 = U+2013 "–", ...). The five bytes Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) decode to the control characters U+0081, U+008D, U+008F, U+0090, U+009D and encode back to the same
// byte, so every byte string survives a decode/encode round trip unchanged.
//
// Encoding: a character that the code page cannot represent (for Latin-1, anything above U+00FF; for
// Windows-1252, anything without an entry in the table above) is written as "?" (0x3F). A character outside the
// Basic Multilingual Plane (a surrogate pair) becomes a single "?".

#include <QByteArray>
#include <QString>

QByteArray EncodeCp1252(const QString& s);
QString DecodeCp1252(const QByteArray& bytes);

QByteArray EncodeLatin1(const QString& s);
QString DecodeLatin1(const QByteArray& bytes);

// True when every character of `s` has a Windows-1252 byte (EncodeCp1252 would write no "?" of its own).
bool IsCp1252Representable(const QString& s);
