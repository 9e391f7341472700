#include "data/uCompress.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <zlib.h>

#include <limits>

namespace {

void LogFailure(const QString& where, const Exception& e) { ManagedLog().Write(ltFail, where, e); }

// Runs `body`, turning any failure into an empty output and one log line under `where`.
template <typename Body> void Guarded(const QString& where, QString& out, Body body)
{
    try {
        body();
    } catch (const Exception& e) {
        out.clear();
        LogFailure(where, e);
    } catch (const std::exception& e) {
        out.clear();
        LogFailure(where, Exception(QString::fromLocal8Bit(e.what())));
    }
}

}  // namespace

QByteArray TCompress::CompressBytes(const QByteArray& data)
{
    if (quint64(data.size()) > std::numeric_limits<uLong>::max())
        throw EZCompressionError(QStringLiteral("El texto es demasiado grande para comprimirlo."));
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw EZCompressionError(QStringLiteral("Error de compresión (zlib %1).").arg(rc));
    out.truncate(qsizetype(size));
    return out;
}

QByteArray TCompress::DecompressBytes(const QByteArray& data)
{
    QByteArray out;
    if (data.isEmpty())
        return out;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EZDecompressionError(QStringLiteral("No se pudo iniciar la descompresión."));
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};

    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            if (rc == Z_BUF_ERROR)
                throw EZDecompressionError(QStringLiteral("Los datos comprimidos están incompletos."));
            throw EZDecompressionError(QStringLiteral("Los datos comprimidos están dañados (%1).")
                                           .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib")));
        }
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        if (out.size() + produced > MaxDecompressedSize)
            throw EZDecompressionError(QStringLiteral("Los datos descomprimidos superan el tamaño admitido."));
        out.append(chunk, produced);
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0)
            throw EZDecompressionError(QStringLiteral("Los datos comprimidos están incompletos."));
    }
    return out;
}

void TCompress::CompressStream(QIODevice& InpStream, QIODevice& OutStream)
{
    InpStream.seek(0);
    const QByteArray packed = CompressBytes(InpStream.readAll());
    if (OutStream.write(packed) != packed.size())
        throw EZCompressionError(QStringLiteral("No se pudo escribir el resultado de la compresión."));
}

void TCompress::DecompressStream(QIODevice& InpStream, QIODevice& OutStream)
{
    struct Rewind {
        QIODevice& d;
        ~Rewind() { d.seek(0); }
    } rewind{OutStream};
    const QByteArray packed = InpStream.readAll();
    if (packed.isEmpty())
        return;
    const QByteArray plain = DecompressBytes(packed);
    if (OutStream.write(plain) != plain.size())
        throw EZDecompressionError(QStringLiteral("No se pudo escribir el resultado de la descompresión."));
}

void TCompress::CompressString(const QString& StringToCompress, QString& OutPutString)
{
    Guarded(QStringLiteral("CompressString"), OutPutString,
            [&] { OutPutString = DecodeCp1252(CompressBytes(EncodeCp1252(StringToCompress))); });
}

void TCompress::DecompressString(const QString& StringToDecompress, QString& OutPutString)
{
    Guarded(QStringLiteral("DecompressString"), OutPutString,
            [&] { OutPutString = DecodeCp1252(DecompressBytes(EncodeCp1252(StringToDecompress))); });
}

void TCompress::CompressStringToHex(const QString& StringToCompress, QString& OutPutString)
{
    QString packed;
    CompressString(StringToCompress, packed);
    OutPutString = StrToHex(packed);
}

void TCompress::DecompressHexToString(const QString& HexToDecompress, QString& OutPutString)
{
    DecompressString(HexToStr(HexToDecompress), OutPutString);
}
