#include "platform/zip/ZipLzma.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zip;

namespace {

// What Python's zipfile reads from an archive: one line per entry with name, method, flags, size and the SHA-256 of
// the data it decompressed (zipfile checks the CRC on the way).
QStringList LeerConPython(const QString& aZip)
{
    const char* script = "import sys, zipfile, hashlib\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist():\n"
                         "    print(i.filename, i.compress_type, i.flag_bits, i.file_size,\n"
                         "          hashlib.sha256(z.read(i)).hexdigest())\n";
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), aZip});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("error: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString Linea(const QString& aNombre, const QByteArray& aDatos, int aFlags)
{
    return QStringLiteral("%1 14 %2 %3 %4")
        .arg(aNombre)
        .arg(aFlags)
        .arg(aDatos.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(aDatos, QCryptographicHash::Sha256).toHex()));
}

}  // namespace

// An independent reader finds every entry under its name, with method 14, and gets back the exact bytes: text that
// compresses well, random bytes that do not, an empty entry and a name outside ASCII (flagged as UTF-8).
TEST(ZipLzma, PythonReadsBackEveryEntry)
{
    QTemporaryDir dir;
    QByteArray texto;
    for (int i = 0; i < 2000; ++i)
        texto += "Linea " + QByteArray::number(i) + " de la factura electronica\n";
    QByteArray azar(300000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& c : azar)
        c = char(gen.bounded(256));
    const QList<Entrada> entradas = {{QStringLiteral("documento.pdf"), texto, {}},
                                     {QStringLiteral("azar.bin"), azar, {}},
                                     {QStringLiteral("vacio.txt"), QByteArray(), {}},
                                     {QStringLiteral("año/guía.txt"), QByteArray("ñandú"), {}}};
    const QString archivo = dir.filePath(QStringLiteral("a.zip"));
    EscribirZipLzma(archivo, entradas);
    EXPECT_EQ(LeerConPython(archivo),
              QStringList({Linea(QStringLiteral("documento.pdf"), texto, 2), Linea(QStringLiteral("azar.bin"), azar, 2),
                           Linea(QStringLiteral("vacio.txt"), QByteArray(), 2),
                           Linea(QStringLiteral("año/guía.txt"), QByteArray("ñandú"), 2 | 0x800)}));
    EXPECT_LT(QFileInfo(archivo).size(), texto.size() / 5 + azar.size() + 2000);
}

TEST(ZipLzma, HeaderFieldsAndErrors)
{
    EXPECT_EQ(FechaDos(QDate(2026, 12, 12)), quint16((46 << 9) | (12 << 5) | 12));
    EXPECT_EQ(FechaDos(QDate(1970, 1, 1)), quint16((0 << 9) | (1 << 5) | 1));
    EXPECT_EQ(HoraDos(QTime(16, 30, 59)), quint16((16 << 11) | (30 << 5) | 29));

    const QByteArray z = ArchivoZipLzma({{QStringLiteral("x.pdf"), QByteArray("abc"), QDateTime()}});
    EXPECT_TRUE(z.startsWith(QByteArray("PK\x03\x04\x3f\x00\x02\x00\x0e\x00", 10)));
    // Entry data: SDK version, properties size 5, the lc/lp/pb byte of the default preset.
    EXPECT_EQ(z.mid(30 + 5, 5), QByteArray("\x09\x14\x05\x00\x5d", 5));

    EXPECT_THROW(ArchivoZipLzma({{QString(), QByteArray("a"), {}}}), EZipError);
    QTemporaryDir dir;
    EXPECT_THROW(EscribirZipLzma(dir.filePath(QStringLiteral("no/existe/a.zip")), {{QStringLiteral("a"), "a", {}}}),
                 EZipError);
}
