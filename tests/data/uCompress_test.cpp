#include "data/uCompress.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString ReadFixture(const char* name)
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/compress/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Sends the log to a private folder and counts its failure lines.
class CompressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        qputenv("OVLN_ROOT", QFile::encodeName(FDir.path()));
        TQxPaths::ResetCache();
        ResetManagedLog();
    }
    void TearDown() override
    {
        ResetManagedLog();
        qunsetenv("OVLN_ROOT");
        TQxPaths::ResetCache();
    }
    QStringList FailureLines() const
    {
        QStringList out;
        QDirIterator it(FDir.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QString& line : DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n")))
                if (line.contains(QStringLiteral("#EXCEP")))
                    out << line;
        }
        return out;
    }

private:
    QTemporaryDir FDir;
};

}  // namespace

// The stored value was written by another zlib (Python's, level 9); upper and lower case hex read the same.
TEST_F(CompressTest, DecodesAStoredValueMadeByAnotherZlib)
{
    const QString hex = ReadFixture("imagen_impresion.hex").trimmed();
    const QString expected = ReadFixture("imagen_impresion.txt");
    ASSERT_TRUE(expected.contains(QStringLiteral("Compañía Ñandú")));
    for (const QString& input : {hex, hex.toLower()}) {
        QString out;
        TCompress::DecompressHexToString(input, out);
        EXPECT_EQ(out, expected);
    }
    EXPECT_TRUE(FailureLines().isEmpty());
}

TEST_F(CompressTest, RoundTripAndEmptyText)
{
    const QString text = ReadFixture("imagen_impresion.txt") + QStringLiteral("€ – “comillas”");
    QString hex;
    TCompress::CompressStringToHex(text, hex);
    EXPECT_TRUE(hex.startsWith(QStringLiteral("789C")));  // zlib header, default level
    EXPECT_EQ(hex, hex.toUpper());
    QString back;
    TCompress::DecompressHexToString(hex, back);
    EXPECT_EQ(back, text);

    QString out = QStringLiteral("x");
    TCompress::DecompressHexToString(QString(), out);
    EXPECT_EQ(out, QString());
    EXPECT_TRUE(FailureLines().isEmpty());
}

// A damaged column gives empty text and one log line each, never an exception.
TEST_F(CompressTest, DamagedValuesGiveEmptyTextAndALogLine)
{
    const QString hex = ReadFixture("imagen_impresion.hex").trimmed();
    const QString damaged[] = {
        hex.left(hex.size() / 2),                         // cut short
        hex.left(hex.size() - 8),                         // trailer missing
        QStringLiteral("ZZZZZZZZ"),                       // not hexadecimal: zero bytes
        QStringLiteral("78DA") + QString(40, u'F'),       // header and garbage
        hex.left(4) + QStringLiteral("00") + hex.mid(6),  // a byte changed
    };
    int expectedLines = 0;
    for (const QString& input : damaged) {
        QString out = QStringLiteral("previo");
        TCompress::DecompressHexToString(input, out);
        EXPECT_EQ(out, QString()) << input.toStdString();
        ++expectedLines;
        const QStringList lines = FailureLines();
        ASSERT_EQ(lines.size(), expectedLines) << input.toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("DecompressString(Excepción: EZDecompressionError - ")))
            << lines.last().toStdString();
    }
}

TEST_F(CompressTest, StreamsReadFromTheirPositionAndRewindTheOutput)
{
    QByteArray packed;
    {
        QBuffer in;
        in.setData(QByteArray("prefijo ignorado|contenido"));
        in.open(QIODevice::ReadOnly);
        in.seek(10);  // CompressStream reads from position 0 whatever the position
        QBuffer out(&packed);
        out.open(QIODevice::WriteOnly);
        TCompress::CompressStream(in, out);
    }
    QBuffer in;
    in.setData(QByteArray("XY") + packed);
    in.open(QIODevice::ReadOnly);
    in.seek(2);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TCompress::DecompressStream(in, out);
    EXPECT_EQ(out.pos(), 0);
    EXPECT_EQ(out.readAll(), QByteArray("prefijo ignorado|contenido"));

    QBuffer bad;
    bad.setData(packed.left(packed.size() - 3));
    bad.open(QIODevice::ReadOnly);
    QBuffer out2;
    out2.open(QIODevice::ReadWrite);
    out2.write("abc");
    EXPECT_THROW(TCompress::DecompressStream(bad, out2), EZDecompressionError);
    EXPECT_EQ(out2.pos(), 0);
    EXPECT_EQ(out2.data(), QByteArray("abc"));
}
