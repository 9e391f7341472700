/*
 * Checks a settings store that keeps its values in ini files below the folder of an installation
 * number. Each call names a folder, an ini file, a section and a key, and the last argument picks
 * the base: ptHKLM for the machine, ptHKCU for the user, ptNone when the folder is already a full
 * path. The first test covers the naming rules alone; the others write real files under the
 * temporary root and look at them on disk.
 */
#include "foundation/uQxRadUtils.h"

#include "TempRootFixture.h"

TEST(RadUtilsRules, FileNamesSectionsAndHost)
{
    struct Row {
        const char* ini;
        const char* expected;
    };
    // A blank name falls back to the program's own, and ".ini" is added only where the file part
    // has no extension. "Datos.cfg" therefore stays as it is, while "sub.d/Form" still gains
    // ".ini" because the dot of a folder does not count.
    const Row rows[] = {
        {"", "ovalin.ini"},       {"  ", "ovalin.ini"},       {"Form", "Form.ini"},
        {"Form.ini", "Form.ini"}, {"Datos.cfg", "Datos.cfg"}, {"sub.d/Form", "sub.d/Form.ini"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RadUtilsIniFileName(QString::fromLatin1(r.ini), QStringLiteral("/opt/ovln/bin/ovalin")),
                  QString::fromLatin1(r.expected))
            << r.ini;
    // The program's extension is dropped before ".ini" is added, and its capitals are kept.
    EXPECT_EQ(RadUtilsIniFileName(QString(), QStringLiteral("C/Ovalin.exe")), QStringLiteral("Ovalin.ini"));
    EXPECT_EQ(RadUtilsSection(QString()), QStringLiteral("MAIN"));
    EXPECT_EQ(RadUtilsSection(QStringLiteral(" ")), QStringLiteral("MAIN"));
    EXPECT_EQ(RadUtilsSection(QStringLiteral("Impresion")), QStringLiteral("Impresion"));
    // The program's file name decides: DllHost.EXE is refused where ovalin, in the same folder, is
    // allowed.
    EXPECT_FALSE(RadUtilsAllowed(QStringLiteral("/x/DllHost.EXE")));
    EXPECT_TRUE(RadUtilsAllowed(QStringLiteral("/x/ovalin")));
}

class RadUtilsTest : public TempRootTest {
protected:
    // The number 777 must match the one the tests write to the registry or pass to the
    // constructor.
    QString Installation() const { return MakerFolder() + QStringLiteral("777/"); }
};

TEST_F(RadUtilsTest, RootsOfTheLocalInstallation)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // RadUtils() takes no number, so the registry has to hold it before the first call.
    ASSERT_TRUE(reg.OpenKey(RegKeyLlaves, true));
    reg.WriteString(RegValueInstallationNumber, QStringLiteral("777"));

    TRadUtils* rad = RadUtils();
    ASSERT_NE(rad, nullptr);
    // Repeated calls hand out the same object, so callers share it.
    EXPECT_EQ(rad, RadUtils());
    EXPECT_EQ(rad->HKCUPath(), Installation() + QStringLiteral("Usuarios/RadCfg/"));
    EXPECT_EQ(rad->HKLMPath(), Installation() + QStringLiteral("RadCfg/"));
    EXPECT_EQ(rad->KolvyCfgPath(), Installation() + QStringLiteral("Kolvy/"));
    // Not just the texts are checked: each of these folders must already exist on disk once its
    // path has been returned.
    for (const QString& folder : {rad->HKCUPath(), rad->ReportMenuPath(), rad->CFLogPath(), rad->CFRepPath(),
                                  rad->ColaImpresionPath(), rad->DispositivoLecturaPath(), rad->KolvyCfgPath()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
}

TEST_F(RadUtilsTest, WriteThenReadWithDefaults)
{
    TRadUtils rad(QStringLiteral("777"));
    // The file name is left empty below, so the expected ini takes the name of the running test
    // program.
    const QString exeIni = QFileInfo(ExeFileName()).completeBaseName() + QStringLiteral(".ini");

    // Folder, file and section are all empty: the value lands directly in the machine folder,
    // under [MAIN].
    rad.WriteString(QString(), QString(), QString(), QStringLiteral("Clave"), QStringLiteral("valor"), ptHKLM);
    EXPECT_EQ(ReadCrLfLines(rad.HKLMPath() + exeIni),
              (QStringList{QStringLiteral("[MAIN]"), QStringLiteral("Clave=valor")}));
    // Section and key are found whatever their case: "main" and "CLAVE" reach [MAIN] and Clave.
    EXPECT_EQ(rad.ReadString(QString(), QString(), QStringLiteral("main"), QStringLiteral("CLAVE"), ptHKLM),
              QStringLiteral("valor"));

    // The blanks around the folder are trimmed, so this write and the two after it share one file,
    // a/b/Form.ini.
    rad.WriteBool(QStringLiteral(" a/b "), QStringLiteral("Form"), QStringLiteral("S"), QStringLiteral("Si"), true,
                  ptHKCU);
    rad.WriteBool(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("S"), QStringLiteral("No"), false,
                  ptHKCU);
    rad.WriteInt(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("S"), QStringLiteral("N"), 12, ptHKCU);
    // Booleans are stored as 1 and 0, and keys keep the order in which they were written.
    EXPECT_EQ(
        ReadCrLfLines(rad.HKCUPath() + QStringLiteral("a/b/Form.ini")),
        (QStringList{QStringLiteral("[S]"), QStringLiteral("Si=1"), QStringLiteral("No=0"), QStringLiteral("N=12")}));
    // "Form.ini" and "Form" lead to the same file.
    EXPECT_TRUE(rad.ReadBool(QStringLiteral("a/b"), QStringLiteral("Form.ini"), QStringLiteral("S"),
                             QStringLiteral("Si"), ptHKCU));
    EXPECT_EQ(
        rad.ReadInt(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("S"), QStringLiteral("N"), ptHKCU),
        12);
    EXPECT_TRUE(rad.SectionExist(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("s"), ptHKCU));
    EXPECT_FALSE(rad.SectionExist(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("T"), ptHKCU));

    // Missing file, section or key: the default, and nothing is created.
    EXPECT_EQ(rad.ReadStringDef(QStringLiteral("nada"), QStringLiteral("X"), QStringLiteral("S"), QStringLiteral("K"),
                                QStringLiteral("def"), ptHKLM),
              QStringLiteral("def"));
    EXPECT_EQ(rad.ReadIntDef(QStringLiteral("nada"), QStringLiteral("X"), QString(), QStringLiteral("K"), 9, ptHKLM),
              9);
    // File and section exist here and only the key is missing, which is enough to return the
    // default.
    EXPECT_TRUE(rad.ReadBoolDef(QStringLiteral("a/b"), QStringLiteral("Form"), QStringLiteral("S"),
                                QStringLiteral("Falta"), true, ptHKCU));
    // Without a default of its own, a missing boolean reads as false.
    EXPECT_FALSE(rad.ReadBool(QStringLiteral("nada"), QStringLiteral("X"), QString(), QStringLiteral("K"), ptHKLM));
    EXPECT_FALSE(rad.SectionExist(QStringLiteral("nada"), QStringLiteral("X"), QString(), ptHKLM));
    EXPECT_FALSE(QFileInfo::exists(rad.HKLMPath() + QStringLiteral("nada")));

    // A full path with ptNone.
    const QString full = Root() + QStringLiteral("libre");
    // With ptNone the first argument is the whole folder, and the write creates it.
    rad.WriteString(full, QStringLiteral("L"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), ptNone);
    EXPECT_TRUE(QFileInfo::exists(full + QStringLiteral("/L.ini")));
}

TEST_F(RadUtilsTest, FailedWriteIsSilentAndLogsNoValue)
{
    TRadUtils rad(QStringLiteral("777"));
    // A plain file stands where a folder is needed, so "archivo/sub" cannot be created and the
    // write must fail.
    WriteBytes(Root() + QStringLiteral("archivo"), "x");
    // An exception leaving this call would fail the test: the caller is not told, and the log is
    // the only trace.
    rad.WriteString(Root() + QStringLiteral("archivo/sub"), QStringLiteral("C"), QStringLiteral("S"),
                    QStringLiteral("Clave"), QStringLiteral("secreto123"), ptNone);
    const QByteArray log = ReadBytes(DefaultLog());
    // The entry names section and key so the failure can be located; the value stays out because
    // settings may hold secrets.
    EXPECT_TRUE(log.contains("#FALLA | No se pudo guardar [S] Clave en \""));
    EXPECT_FALSE(log.contains("secreto123"));
}

TEST_F(RadUtilsTest, FoldersAndDeletes)
{
    TRadUtils rad(QStringLiteral("777"));
    EXPECT_TRUE(rad.CreateFolder(QStringLiteral("x/y"), ptHKLM));
    EXPECT_TRUE(QFileInfo(rad.HKLMPath() + QStringLiteral("x/y")).isDir());
    EXPECT_TRUE(rad.CreateFolder(Root() + QStringLiteral("abs/z"), ptNone));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("abs/z")).isDir());

    const QString base = rad.HKLMPath() + QStringLiteral("borrar/");
    // The set mixes an upper-case extension, a foreign extension, two depths of subfolder and a
    // hidden folder, each deciding one rule below.
    for (const char* f : {"a.ini", "b.INI", "c.txt", "sub/d.ini", "sub/deep/e.ini", ".oculta/f.ini"})
        WriteBytes(base + QString::fromLatin1(f), "x");
    // The name gets its ".ini" here too, so "a" removes a.ini.
    rad.DeleteIniFile(QStringLiteral("borrar"), QStringLiteral("a"), ptHKLM);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("a.ini")));

    // A mask for another extension deletes nothing, even though c.txt matches it.
    rad.DeleteIniFiles(QStringLiteral("borrar"), QStringLiteral("*.txt"), ptHKLM);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("c.txt")));

    // The mask ignores case and reaches every depth, taking b.INI, sub/d.ini and sub/deep/e.ini,
    // but it does not enter a folder whose name starts with a dot.
    rad.DeleteIniFiles(QStringLiteral("borrar"), QStringLiteral("*.ini"), ptHKLM);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("b.INI")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("sub/d.ini")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("sub/deep/e.ini")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("c.txt")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".oculta/f.ini")));
}
