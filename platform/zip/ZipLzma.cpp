/*
 * Builds a ZIP archive entirely in memory and then writes it to disk as a whole. EscribirZipLzma
 * asks ArchivoZipLzma for the bytes; that one compresses each entry with ComprimirLzma1 and fills
 * two buffers in step, one with local headers and data, the other with the central directory
 * records that repeat the same fields and add the entry's offset. The second buffer is joined to
 * the first only after the last entry, because its start is not known before. Failures surface as
 * EZipError, and the target file is not touched until the complete archive exists.
 */
#include "platform/zip/ZipLzma.h"

#include "platform/rtl/MotivosFalla.h"

#include <cerrno>
#include <QFile>
#include <QSaveFile>

#include <lzma.h>
#include <zlib.h>

#include <limits>

namespace zip {

namespace {

// The LZMA SDK version written before the properties (as the SDK's own writer stamps it).
constexpr quint8 VersionSdkMayor = 9;
constexpr quint8 VersionSdkMenor = 20;
constexpr quint16 VersionNecesaria = 63;  // 6.3: LZMA
constexpr quint16 MetodoLzma = 14;
// Set on each entry because the stream from ComprimirLzma1 carries its own end marker; flag and
// stream have to change together.
constexpr quint16 BanderaMarcaFin = 0x0002;
constexpr quint16 BanderaUtf8 = 0x0800;

void Agregar16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Low byte first: 0x04034b50 is stored as 50 4B 03 04, the "PK" a reader looks for.
void Agregar32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// zlib takes the length as a 32-bit uInt, so the data goes in pieces of at most 1 GiB and each
// call continues from the previous value. Empty data gives 0.
quint32 Crc32(const QByteArray& aDatos)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(aDatos.constData());
    qsizetype resto = aDatos.size();
    while (resto > 0) {
        const uInt parte = uInt(std::min<qsizetype>(resto, 1 << 30));
        crc = crc32(crc, p, parte);
        p += parte;
        resto -= parte;
    }
    return quint32(crc);
}

// Negative sizes are refused before the cast, which would turn them into huge unsigned numbers.
bool CabeEn32(qsizetype v) { return v >= 0 && quint64(v) <= std::numeric_limits<quint32>::max(); }

}  // namespace

// Seven bits of years since 1980, four of month, five of day: 2024-03-15 gives (44 << 9) | (3 <<
// 5) | 15 = 0x586F. Only the year is clamped; a date of 1975 keeps its month and day.
quint16 FechaDos(const QDate& aFecha)
{
    const int anio = std::clamp(aFecha.year(), 1980, 2107);
    return quint16(((anio - 1980) << 9) | (aFecha.month() << 5) | aFecha.day());
}

// The seconds have five bits, so they are stored halved: 10:30:45 and 10:30:44 give the same
// value.
quint16 HoraDos(const QTime& aHora)
{
    return quint16((aHora.hour() << 11) | (aHora.minute() << 5) | (aHora.second() / 2));
}

QByteArray ComprimirLzma1(const QByteArray& aDatos, QByteArray& aPropiedades, int aPreset)
{
    lzma_options_lzma opciones;
    if (lzma_lzma_preset(&opciones, uint32_t(std::clamp(aPreset, 0, 9))))
        throw EZipError(QStringLiteral("No se pudieron preparar las opciones de compresión LZMA."));
    // A dictionary larger than the data gains nothing and costs its allocation: documents are small.
    uint32_t dic = LZMA_DICT_SIZE_MIN;
    // Doubles from the smallest size until the data fits: 10,000 bytes stop at 16384.
    while (dic < opciones.dict_size && qsizetype(dic) < aDatos.size())
        dic *= 2;
    // The preset's size stays the upper limit. This has to be settled before the property bytes
    // are built, since a reader allocates the dictionary they state and the encoder must not use a
    // larger one.
    opciones.dict_size = std::min(dic, opciones.dict_size);
    lzma_filter filtros[2];
    filtros[0].id = LZMA_FILTER_LZMA1;
    filtros[0].options = &opciones;
    filtros[1].id = LZMA_VLI_UNKNOWN;
    filtros[1].options = nullptr;

    // Property bytes: lc, lp and pb in one byte, then the dictionary size (little endian).
    aPropiedades.clear();
    // With lc 3, lp 0 and pb 2 this gives (2 * 5 + 0) * 9 + 3 = 93, that is 0x5D. The raw stream
    // has no header of its own, so a reader can decode it only with these bytes.
    aPropiedades.append(char((opciones.pb * 5 + opciones.lp) * 9 + opciones.lc));
    Agregar32(aPropiedades, opciones.dict_size);

    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filtros) != LZMA_OK)
        throw EZipError(QStringLiteral("No se pudo iniciar la compresión LZMA."));
    QByteArray salida;
    QByteArray bloque(64 * 1024, Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(aDatos.constData());
    s.avail_in = size_t(aDatos.size());
    lzma_ret r = LZMA_OK;
    // All the input is available from the start, hence LZMA_FINISH on the first call. LZMA_OK
    // means there is more to come, so each turn collects what was written to the 64 KiB block; the
    // last turn is usually a partly filled one.
    do {
        s.next_out = reinterpret_cast<uint8_t*>(bloque.data());
        s.avail_out = size_t(bloque.size());
        r = lzma_code(&s, LZMA_FINISH);
        salida.append(bloque.constData(), bloque.size() - qsizetype(s.avail_out));
    } while (r == LZMA_OK);
    // Released before the result is checked, so the throw below leaves no encoder memory behind.
    lzma_end(&s);
    if (r != LZMA_STREAM_END)
        throw EZipError(QStringLiteral("Falló la compresión LZMA (código %1).").arg(int(r)));
    return salida;
}

QByteArray ArchivoZipLzma(const QList<Entrada>& aEntradas)
{
    QByteArray archivo;
    QByteArray central;
    for (const Entrada& e : aEntradas) {
        if (e.Nombre.isEmpty())
            throw EZipError(QStringLiteral("Una entrada del archivo ZIP no tiene nombre."));
        QByteArray propiedades;
        const QByteArray lzma = ComprimirLzma1(e.Datos, propiedades, PresetArchivo);
        QByteArray datos;
        // These 4 bytes and the 5 of the properties count as compressed data: a stream of 100
        // bytes is recorded as 109.
        datos.append(char(VersionSdkMayor));
        datos.append(char(VersionSdkMenor));
        Agregar16(datos, quint16(propiedades.size()));
        datos += propiedades;
        datos += lzma;
        // Checked before the casts to 32 bits below; the archive's size so far is this entry's
        // offset.
        if (!CabeEn32(e.Datos.size()) || !CabeEn32(datos.size()) || !CabeEn32(archivo.size()))
            throw EZipError(QStringLiteral("El archivo ZIP supera los 4 GB que admite el formato."));

        const QByteArray nombre = e.Nombre.toUtf8();
        bool ascii = true;
        for (char c : nombre)
            ascii = ascii && quint8(c) < 0x80;
        // A plain ASCII name leaves 0x0002; a single accented letter makes it 0x0802, so that
        // readers decode the name as UTF-8.
        const quint16 banderas = BanderaMarcaFin | (ascii ? 0 : BanderaUtf8);
        // Taken once, so both headers of the entry carry the same time even when the current time
        // stands in.
        const QDateTime fecha = e.Fecha.isValid() ? e.Fecha : QDateTime::currentDateTime();
        const quint32 crc = Crc32(e.Datos);
        // Must be read before the local header is appended: the directory points at the header,
        // not at the data.
        const quint32 desplazamiento = quint32(archivo.size());

        Agregar32(archivo, 0x04034b50);
        Agregar16(archivo, VersionNecesaria);
        Agregar16(archivo, banderas);
        Agregar16(archivo, MetodoLzma);
        Agregar16(archivo, HoraDos(fecha.time()));
        Agregar16(archivo, FechaDos(fecha.date()));
        Agregar32(archivo, crc);
        Agregar32(archivo, quint32(datos.size()));
        Agregar32(archivo, quint32(e.Datos.size()));
        Agregar16(archivo, quint16(nombre.size()));
        Agregar16(archivo, 0);
        archivo += nombre;
        archivo += datos;

        Agregar32(central, 0x02014b50);
        Agregar16(central, VersionNecesaria);
        Agregar16(central, VersionNecesaria);
        Agregar16(central, banderas);
        Agregar16(central, MetodoLzma);
        Agregar16(central, HoraDos(fecha.time()));
        Agregar16(central, FechaDos(fecha.date()));
        Agregar32(central, crc);
        Agregar32(central, quint32(datos.size()));
        Agregar32(central, quint32(e.Datos.size()));
        Agregar16(central, quint16(nombre.size()));
        Agregar16(central, 0);  // extra field
        Agregar16(central, 0);  // comment
        Agregar16(central, 0);  // disk
        Agregar16(central, 0);  // internal attributes
        Agregar32(central, 0);  // external attributes
        Agregar32(central, desplazamiento);
        central += nombre;
    }
    // The directory's end has to fit too, and the count field has 16 bits: 65535 entries pass,
    // 65536 do not.
    if (aEntradas.size() > 0xFFFF || !CabeEn32(archivo.size() + central.size()))
        throw EZipError(QStringLiteral("El archivo ZIP supera los límites del formato."));
    const quint32 inicioCentral = quint32(archivo.size());
    archivo += central;
    // An empty list is accepted and yields just this 22-byte record.
    Agregar32(archivo, 0x06054b50);
    Agregar16(archivo, 0);
    Agregar16(archivo, 0);
    Agregar16(archivo, quint16(aEntradas.size()));
    Agregar16(archivo, quint16(aEntradas.size()));
    Agregar32(archivo, quint32(central.size()));
    Agregar32(archivo, inicioCentral);
    Agregar16(archivo, 0);
    return archivo;
}

void EscribirZipLzma(const QString& aArchivo, const QList<Entrada>& aEntradas)
{
    const QByteArray bytes = ArchivoZipLzma(aEntradas);
    QSaveFile f(aArchivo);
    // With the fallback on, a folder that refuses the temporary file would have the target
    // overwritten in place, losing the old archive if the write failed midway.
    f.setDirectWriteFallback(false);
    // The order matters: commit replaces the target only after the full length was accepted. When
    // a step fails, f goes out of scope uncommitted and the old file stays.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        // Copied first, as building the message may change errno.
        const int codigo = errno;
        throw EZipError(
            QStringLiteral("No se pudo escribir el archivo ZIP %1: %2").arg(aArchivo, MotivoFallaDeArchivo(f, codigo)));
    }
}

}  // namespace zip
