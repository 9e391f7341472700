#pragma once
// Text codec of the stored compressed columns: the text's Windows-1252 bytes as one zlib stream (header, deflate
// data, Adler-32 trailer), kept as upper-case hexadecimal text. The string operations never fail: a damaged
// value is logged and gives empty text.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

OVLN_DECLARE_EXCEPTION(EZCompressionError, Exception)
OVLN_DECLARE_EXCEPTION(EZDecompressionError, Exception)

class TCompress {
public:
    TCompress() = delete;

    // Reads the whole input from position 0 and writes one zlib stream (default level) at OutStream's position.
    static void CompressStream(QIODevice& InpStream, QIODevice& OutStream);
    // Inflates InpStream from its current position to its end (nothing when empty) into OutStream, which is left
    // at position 0 in every case. A damaged, truncated or oversized stream raises EZDecompressionError and
    // writes nothing.
    static void DecompressStream(QIODevice& InpStream, QIODevice& OutStream);

    // Text <-> compressed text, one character per byte (Windows-1252). On failure OutPutString is empty and the
    // error is logged ("CompressString" / "DecompressString").
    static void CompressString(const QString& StringToCompress, QString& OutPutString);
    static void DecompressString(const QString& StringToDecompress, QString& OutPutString);

    // The same with the compressed bytes as upper-case hexadecimal text (two characters per byte).
    static void CompressStringToHex(const QString& StringToCompress, QString& OutPutString);
    static void DecompressHexToString(const QString& HexToDecompress, QString& OutPutString);

    // Byte forms used by the above.
    static QByteArray CompressBytes(const QByteArray& data);
    static QByteArray DecompressBytes(const QByteArray& data);

    // Largest inflated size accepted; a stream that would grow beyond it is treated as damaged.
    static constexpr qint64 MaxDecompressedSize = 256LL * 1024 * 1024;
};
