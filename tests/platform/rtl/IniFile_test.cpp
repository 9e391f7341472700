#include "platform/rtl/IniFile.h"

#include "platform/rtl/Codecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return FDir.path() + u'/' + name; }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
};

const QByteArray Sample = "; configuracion\r\n"
                          "[Main]\r\n"
                          "  Nombre = Ana  \r\n"
                          "nombre=Otra\r\n"
                          "Tama\xF1o=12\r\n"
                          "Hex=$1F\r\n"
                          "Malo=12abc\r\n"
                          "Si=-1\r\n"
                          "Comillas=\" dos \"\r\n"
                          ";Oculta=1\r\n"
                          "\r\n"
                          "[MAIN]\r\n"
                          "Nombre=Segunda\r\n"
                          "Extra=1\r\n";

}  // namespace

TEST_F(IniFileTest, ReadsIgnoringCaseFirstSectionAndKeyWin)
{
    Write(QStringLiteral("a.ini"), Sample);
    TMemIniFile mem(Path(QStringLiteral("a.ini")));
    TIniFile file(Path(QStringLiteral("a.ini")));
    for (TCustomIniFile* ini : std::initializer_list<TCustomIniFile*>{&mem, &file}) {
        EXPECT_EQ(ini->ReadString(QStringLiteral("MAIN"), QStringLiteral("NOMBRE"), QStringLiteral("d")),
                  QStringLiteral("Ana"));
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("main"), QStringLiteral("TAMAÑO"), 0), 12);
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("Main"), QStringLiteral("Hex"), 0), 31);
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("Main"), QStringLiteral("Malo"), 7), 7);
        EXPECT_TRUE(ini->ReadBool(QStringLiteral("Main"), QStringLiteral("Si"), false));
        EXPECT_TRUE(ini->ReadBool(QStringLiteral("Main"), QStringLiteral("Falta"), true));
        EXPECT_EQ(ini->ReadString(QStringLiteral("Main"), QStringLiteral("Oculta"), QStringLiteral("d")),
                  QStringLiteral("d"));
        // Only the first [Main] counts.
        EXPECT_EQ(ini->ReadString(QStringLiteral("Main"), QStringLiteral("Extra"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("Otra"), QStringLiteral("Nombre"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_TRUE(ini->SectionExists(QStringLiteral("mAiN")));
        EXPECT_TRUE(ini->ValueExists(QStringLiteral("Main"), QStringLiteral("tamaño")));
        EXPECT_EQ(ini->ReadSection(QStringLiteral("Main")),
                  (QStringList{QStringLiteral("Nombre"), QStringLiteral("Tamaño"), QStringLiteral("Hex"),
                               QStringLiteral("Malo"), QStringLiteral("Si"), QStringLiteral("Comillas")}));
        EXPECT_EQ(ini->ReadSections(), QStringList{QStringLiteral("Main")});
    }
    // The file form drops one pair of quotes, the memory form keeps the text as written.
    EXPECT_EQ(file.ReadString(QStringLiteral("Main"), QStringLiteral("Comillas"), {}), QStringLiteral(" dos "));
    EXPECT_EQ(mem.ReadString(QStringLiteral("Main"), QStringLiteral("Comillas"), {}), QStringLiteral("\" dos \""));
    EXPECT_EQ(mem.ReadSectionValues(QStringLiteral("main")).first(), QStringLiteral("Nombre=Ana"));
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    Write(QStringLiteral("w.ini"), Sample);
    TIniFile ini(Path(QStringLiteral("w.ini")));
    ini.WriteString(QStringLiteral("main"), QStringLiteral("NOMBRE"), QStringLiteral("Señor"));
    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("Nuevo"), true);
    ini.WriteBool(QStringLiteral("Otra"), QStringLiteral("B"), false);
    ini.WriteInteger(QStringLiteral("Otra"), QStringLiteral("N"), -5);
    EXPECT_EQ(Read(QStringLiteral("w.ini")), QByteArray("; configuracion\r\n"
                                                        "[Main]\r\n"
                                                        "NOMBRE=Se\xF1or\r\n"
                                                        "nombre=Otra\r\n"
                                                        "Tama\xF1o=12\r\n"
                                                        "Hex=$1F\r\n"
                                                        "Malo=12abc\r\n"
                                                        "Si=-1\r\n"
                                                        "Comillas=\" dos \"\r\n"
                                                        ";Oculta=1\r\n"
                                                        "Nuevo=1\r\n"
                                                        "\r\n"
                                                        "[MAIN]\r\n"
                                                        "Nombre=Segunda\r\n"
                                                        "Extra=1\r\n"
                                                        "\r\n"
                                                        "[Otra]\r\n"
                                                        "B=0\r\n"
                                                        "N=-5\r\n"));
    ini.DeleteKey(QStringLiteral("MAIN"), QStringLiteral("nombre"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Nombre"), QStringLiteral("d")),
              QStringLiteral("d"));
    ini.EraseSection(QStringLiteral("main"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Main")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Otra"), QStringLiteral("N"), 0), -5);
}

TEST_F(IniFileTest, MemoryFormSavesOnUpdateFileOnly)
{
    TMemIniFile ini(Path(QStringLiteral("nuevo.ini")));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Clave"), QStringLiteral("ñandú"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("nuevo.ini"))));
    ini.UpdateFile();
    EXPECT_EQ(Read(QStringLiteral("nuevo.ini")), QByteArray("[S]\r\nClave=\xF1"
                                                            "and\xFA\r\n"));
    EXPECT_EQ(
        TMemIniFile(Path(QStringLiteral("nuevo.ini"))).ReadString(QStringLiteral("s"), QStringLiteral("clave"), {}),
        QStringLiteral("ñandú"));
}

TEST_F(IniFileTest, Utf8FileWithByteOrderMarkStaysUtf8)
{
    Write(QStringLiteral("u.ini"), "\xEF\xBB\xBF[S]\nA=\xC3\xB1\n");
    TIniFile ini(Path(QStringLiteral("u.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), {}), QStringLiteral("ñ"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("é"));
    EXPECT_EQ(Read(QStringLiteral("u.ini")), QByteArray("\xEF\xBB\xBF[S]\r\nA=\xC3\xB1\r\nB=\xC3\xA9\r\n"));
}

TEST_F(IniFileTest, MissingAndUnreadableFiles)
{
    TIniFile missing(Path(QStringLiteral("no/existe.ini")));
    EXPECT_EQ(missing.ReadString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(missing.SectionExists(QStringLiteral("S")));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no/existe.ini"))));
    EXPECT_EQ(TMemIniFile(Path(QStringLiteral("tampoco.ini"))).ReadSections(), QStringList{});

    QDir().mkpath(Path(QStringLiteral("carpeta.ini")));
    EXPECT_EQ(TIniFile(Path(QStringLiteral("carpeta.ini")))
                  .ReadString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("d")),
              QStringLiteral("d"));
    try {
        TMemIniFile ini(Path(QStringLiteral("carpeta.ini")));
        FAIL() << "a folder must not load as an ini file";
    } catch (const EIniFileException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede abrir el archivo \"")));
        EXPECT_EQ(e.ClassName(), QStringLiteral("EIniFileException"));
    }
    // A write into a folder that does not exist fails loudly and creates nothing.
    EXPECT_THROW(missing.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("v")), EIniFileException);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no"))));
}
