/*
 * Checks how Log.Ini is created, repaired and read into a single settings text. ReadIni adds a
 * missing help section at the top or a missing [GLOBAL] at the end, then returns the lines of
 * [GLOBAL], of the process section and of the process-and-id section, in that order. The order
 * matters because the reader of that text keeps the first value it finds for a key. Each test
 * works on its own file under the fixture's root and compares both the returned text and the file.
 */
#include "foundation/uLogIni.h"

#include "TempRootFixture.h"

namespace {

// The last line ends in a space on purpose: the file keeps it, while the text ReadIni returns has
// lost it.
const QString Defaults =
    QStringLiteral("Archivo_Texto_Nivel=7\nArchivo_Texto_Tamaño_Maximo=1024\nArchivo_Texto_Nombre= ");

// Each call builds a new TLogIni, so nothing carries over between reads except the file. The
// handler captures defaults by reference, which holds because ini does not outlive this function.
QString ReadWith(const QString& process, const QString& id, const QString& defaults = Defaults)
{
    TLogIni ini(process, id);
    ini.OnGetDefaultConfiguration = [&] { return defaults; };
    return ini.ReadIni();
}

}  // namespace

class LogIniTest : public TempRootTest {
protected:
    // The base prepares the root first; the folder is then made, but no Log.Ini, so each test
    // decides what the file holds.
    void SetUp() override
    {
        TempRootTest::SetUp();
        QDir().mkpath(MakerFolder());
    }
};

TEST(LogIniHelp, EveryLineIs77CharactersWithItsFrame)
{
    const QStringList help = LogIniHelpSection();
    // An ASSERT, because first(), last() and help[1] need a list that is not empty.
    ASSERT_GT(help.size(), 20);
    EXPECT_EQ(help.first(), QStringLiteral("[LogFileHelp]"));
    EXPECT_EQ(help[1], QString(77, u'*'));
    EXPECT_EQ(help.last(), QString(77, u'*'));
    // Skips the section name and the row of stars at the start, and the row of stars at the end:
    // size - 3 lines from index 2.
    for (const QString& line : help.mid(2, help.size() - 3)) {
        EXPECT_EQ(line.size(), 77) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("**")) && line.endsWith(QStringLiteral("**"))) << line.toStdString();
    }
    // The type table shows each mask in 12 binary digits and in decimal.
    EXPECT_TRUE(help.join(u'\n').contains(QStringLiteral("ltEventViewer  (\"\")         100000000000   2048")));
    EXPECT_TRUE(help.join(u'\n').contains(QStringLiteral("ltFail         (\"#EXCEP\")   000000000001      1")));
}

TEST_F(LogIniTest, MissingFileIsCreatedHelpFirstThenGlobal)
{
    // Stops here if the unit and the fixture disagree on the path, since the checks below would
    // then look at another file.
    ASSERT_EQ(LogIniFileName(), LogIni());
    const QString result = ReadWith(QString(), QString());
    EXPECT_EQ(result, QStringLiteral("Debug_Activo=1\nArchivo_Texto_Nivel=7\nArchivo_Texto_Tamaño_Maximo=1024\n"
                                     "Archivo_Texto_Nombre="));

    const QStringList lines = ReadCrLfLines(LogIni());
    QStringList expected = LogIniHelpSection();
    // Debug_Activo=1 is put before the handler's lines; the handler does not supply it.
    expected << QString() << QStringLiteral("[GLOBAL]") << QStringLiteral("Debug_Activo=1")
             << QStringLiteral("Archivo_Texto_Nivel=7") << QStringLiteral("Archivo_Texto_Tamaño_Maximo=1024")
             << QStringLiteral("Archivo_Texto_Nombre= ");
    EXPECT_EQ(lines, expected);
    // The file is in Windows-1252, where ñ is the single byte F1. The escape ends there because o
    // is not a hexadecimal digit.
    EXPECT_TRUE(ReadBytes(LogIni()).contains("Archivo_Texto_Tama\xF1o_Maximo=1024\r\n"));
}

TEST_F(LogIniTest, WithoutHandlerTheNewGlobalHoldsOnlyDebugActivo)
{
    // Braces are needed: with parentheses this line would declare a function.
    TLogIni ini{QString(), QString()};
    EXPECT_EQ(ini.ReadIni(), QStringLiteral("Debug_Activo=1"));
}

TEST_F(LogIniTest, MissingGlobalIsAppendedAtTheEndAndProcessSectionsKept)
{
    WriteTextFileLines(LogIni(), {QStringLiteral("[LogFileHelp]"), QStringLiteral("[Ovalin]"),
                                  QStringLiteral("Archivo_Texto_Nivel=15")});
    const QString result = ReadWith(QStringLiteral("Ovalin"), QString());
    // [GLOBAL] comes first in the result even though it was appended after [Ovalin] in the file.
    EXPECT_EQ(result.split(u'\n').first(), QStringLiteral("Debug_Activo=1"));
    EXPECT_EQ(result.split(u'\n').last(), QStringLiteral("Archivo_Texto_Nivel=15"));

    const QStringList lines = ReadCrLfLines(LogIni());
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("[LogFileHelp]"), QStringLiteral("[Ovalin]"),
                                            QStringLiteral("Archivo_Texto_Nivel=15")}));
    EXPECT_EQ(lines.mid(4, 2), (QStringList{QStringLiteral("[GLOBAL]"), QStringLiteral("Debug_Activo=1")}));
    EXPECT_EQ(lines.last(), QStringLiteral("Archivo_Texto_Nombre= "));
}

TEST_F(LogIniTest, MissingHelpIsPutAtTheTop)
{
    WriteTextFileLines(LogIni(), {QStringLiteral("[GLOBAL]"), QStringLiteral("Archivo_Texto_Nivel=3")});
    // An existing [GLOBAL] is not completed from the defaults: the level stays 3 and no
    // Debug_Activo appears.
    EXPECT_EQ(ReadWith(QString(), QString()), QStringLiteral("Archivo_Texto_Nivel=3"));
    const QStringList lines = ReadCrLfLines(LogIni());
    const QStringList help = LogIniHelpSection();
    EXPECT_EQ(lines.mid(0, help.size()), help);
    EXPECT_EQ(lines.mid(help.size()),
              (QStringList{QString(), QStringLiteral("[GLOBAL]"), QStringLiteral("Archivo_Texto_Nivel=3")}));
}

TEST_F(LogIniTest, GlobalFirstThenProcessThenProcessAndId)
{
    WriteTextFileLines(LogIni(), {QStringLiteral("[loGfilehelp]"), QStringLiteral("[global]"),
                                  QStringLiteral("Archivo_Texto_Nivel=3"), QStringLiteral("[OVALIN]"),
                                  QStringLiteral("Archivo_Texto_Nivel=15"), QStringLiteral("Guarda_Historial=-1"),
                                  QStringLiteral("[Ovalin_3054]"), QStringLiteral("Archivo_Texto_Tamaño_Maximo=9"),
                                  QStringLiteral("[Otro]"), QStringLiteral("Archivo_Texto_Tamaño_Maximo=1")});
    const QByteArray before = ReadBytes(LogIni());

    const QString result = ReadWith(QStringLiteral("Ovalin"), QStringLiteral("3054"));
    // Repeated keys are all kept, and [Otro] is left out because it matches neither Ovalin nor
    // Ovalin_3054.
    EXPECT_EQ(result, QStringLiteral("Archivo_Texto_Nivel=3\nArchivo_Texto_Nivel=15\nGuarda_Historial=-1\n"
                                     "Archivo_Texto_Tamaño_Maximo=9"));
    EXPECT_EQ(ReadBytes(LogIni()), before);  // sections in any letter case need no repair

    TPropertyTextWriter w;
    w.SetProps(result);
    EXPECT_EQ(w.Level, 3);       // [GLOBAL] wins
    EXPECT_TRUE(w.SaveHistory);  // absent from [GLOBAL]: the process section counts
    EXPECT_EQ(w.MaxSize, 9);

    // An id without a process selects no section of its own.
    EXPECT_EQ(ReadWith(QString(), QStringLiteral("3054")), QStringLiteral("Archivo_Texto_Nivel=3"));
}

TEST_F(LogIniTest, UnreadableFileRaises)
{
    // A folder in the file's place exists but cannot be read as text, which raises; a file that
    // cannot be created gives empty text instead.
    QDir().mkpath(LogIni());
    EXPECT_THROW(ReadWith(QString(), QString()), EIniFileException);
}

TEST_F(LogIniTest, UncreatableFileGivesEmptyText)
{
    // Log.Ini is a link into a folder that does not exist: it can be neither read nor created.
    ASSERT_TRUE(QFile::link(Root() + QStringLiteral("falta/Log.Ini"), LogIni()));
    EXPECT_EQ(ReadWith(QString(), QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("falta")));
}
