#pragma once
// ZIP archives whose entries are compressed with LZMA (ZIP compression method 14): a local header and the data of
// each entry, then the central directory. The entry data is the LZMA SDK version (2 bytes), the size of the
// properties (2 bytes), the 5 property bytes and a raw LZMA1 stream that ends with its end marker (general-purpose
// flag bit 1). The checksums are CRC-32 of the uncompressed data. Archives are small (one document each): no ZIP64,
// an entry or an archive over 4 GiB is refused.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace zip {

OVLN_DECLARE_EXCEPTION(EZipError, Exception)

struct Entrada {
    QString Nombre;  // name inside the archive, "/" between folders
    QByteArray Datos;
    QDateTime Fecha;  // modification time (local); the current time when not valid
};

// The raw LZMA1 stream of the data with the given preset (0 to 9), its 5 property bytes in aPropiedades.
QByteArray ComprimirLzma1(const QByteArray& aDatos, QByteArray& aPropiedades, int aPreset = 6);

// LZMA preset of the archive entries: the fastest one. An archive holds one document whose PDF streams are already
// deflated, so the normal mode costs about two and a half times the time for about 1 % fewer bytes; any LZMA reader
// reads both the same (same method, same lc/lp/pb, the dictionary still sized to the data).
inline constexpr int PresetArchivo = 0;

// The bytes of an archive holding the entries in order (each compressed with PresetArchivo). Raises EZipError when
// an entry cannot be compressed or the archive would exceed the format's limits.
QByteArray ArchivoZipLzma(const QList<Entrada>& aEntradas);

// Writes the archive to aArchivo, replacing an existing file. Raises EZipError when the file cannot be written (a
// partly written file is removed).
void EscribirZipLzma(const QString& aArchivo, const QList<Entrada>& aEntradas);

// DOS date and time of a ZIP header (the year clamped to 1980..2107).
quint16 FechaDos(const QDate& aFecha);
quint16 HoraDos(const QTime& aHora);

}  // namespace zip
