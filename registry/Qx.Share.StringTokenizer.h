#pragma once
// The reader of the tax authority's registry files: any ";"-separated text file becomes a disconnected recordset
// of text columns named by its first line. Every name and value is trimmed of characters with a code of 32 or less.
// The authority's files quote some values: a value that starts with a double quote runs to its closing quote, may
// hold ";" and writes a quote as two (""), and is stored without its quotes ("" is an empty value).
//
// Encoding: a byte-order mark picks UTF-8, UTF-16LE or UTF-16BE; without one, a file that is valid UTF-8 is read
// as UTF-8, any other as Windows-1252. Lines end at CR LF, LF or CR; a final line break adds no line. The file is
// mapped and read line by line; a file above MaximoBytesRegistro is refused before any of it is read.

#include "platform/db/Recordset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

using TStringTokens = QStringList;

// The tokens of Line: as many as CountTokens gives, each trimmed.
TStringTokens Tokenize(const QString& Line, const QString& Separator);
// 0 for an empty line, otherwise the occurrences of Separator plus 1.
int CountTokens(const QString& Line, const QString& Separator);
// The Index-th token (from 1) of Line, trimmed.
QString GetToken(const QString& Line, const QString& Separator, int Index);

// The values of one line of a registry file, quoted values read as above. A quote left open runs to the end of
// the line.
TStringTokens TokenizarCSV(const QString& Line);

// The largest registry file read: about 200,000 rows (a month of 50,000 documents is 8 MB), whose recordset takes
// some 340 MB of memory.
inline constexpr qint64 MaximoBytesRegistro = qint64(32) * 1024 * 1024;

// How the bytes of a file are read.
enum class TCodificacionCSV { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The encoding of a file's first bytes (with the length of its byte-order mark, 0 without one). Without a mark,
// AContenido is checked whole for valid UTF-8.
TCodificacionCSV DetectarCodificacion(const char* AContenido, qint64 ALargo, int& ALargoMarca);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool EsUtf8Valido(const char* AContenido, qint64 ALargo);

class TStringTokenizer {
public:
    // Reads the file named pCSVPath into a new open recordset: one VarChar(255) updatable column per header token,
    // in header order, and one row per data line, in file order. Blank lines are skipped; a data line with fewer
    // values than the header, an empty file, NUL bytes outside UTF-16, a repeated column name and a file above the
    // bound are refused with a message that names the file. Failures raise Exception; nothing is returned then.
    static std::unique_ptr<db::Recordset> GetRecordsetFromCSV(const QString& pCSVPath);
};
