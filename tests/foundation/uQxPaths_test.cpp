/*
 * Checks how folder paths and file names are cleaned, how a configured shell folder is expanded,
 * and which folders result for the machine, a user and the documents. The text rules run from
 * tables and touch no disk, while the other cases work under the temporary root of TempRootTest.
 * Resolved system folders are cached for the process, so a change of root or registry value shows
 * only after ResetCache.
 */
#include "foundation/uQxPaths.h"

#include "TempRootFixture.h"

TEST(QxPaths, FormatPathFolderAndName)
{
    struct Row {
        const char* in;
        const char* folder;
        const char* name;
    };
    // The folder form turns | * ? " < > into "-", keeps slashes and the colon, and ends in exactly
    // one slash: "x/" stays "x/". The name form replaces slashes as well and adds none, so "ana/b"
    // becomes the single name "ana-b", and ".." becomes "--", which can no longer climb a level.
    // Empty input stays empty in both.
    const Row rows[] = {
        {"/datos/A|B*C", "/datos/A-B-C/", "-datos-A-B-C"},
        {"", "", ""},
        {"a:b?\"<>", "a:b----/", "a:b----"},
        {"ana/b", "ana/b/", "ana-b"},
        {"..", "../", "--"},
        {"x/", "x/", "x-"},
    };
    for (const Row& r : rows) {
        // FormatPathFolder edits its argument in place, so each row starts from a fresh copy and
        // the name check goes back to the original input.
        QString path = QString::fromLatin1(r.in);
        TQxPaths::FormatPathFolder(path);
        EXPECT_EQ(path, QString::fromLatin1(r.folder)) << r.in;
        EXPECT_EQ(FormatPathName(QString::fromLatin1(r.in)), QString::fromLatin1(r.name)) << r.in;
    }
}

TEST(QxPaths, ShellFolderValueExpansion)
{
    // Takes the place of the process environment: one variable is known and any other gives empty
    // text, which is why "%NoExiste%/sub" shrinks to "/sub/".
    const auto env = [](const QString& name) {
        return name == QStringLiteral("ProgramData") ? QStringLiteral("/srv/datos") : QString();
    };
    struct Row {
        const char* value;
        const char* expected;
    };
    // A lone "%" opens no reference, so "100%" is kept and just gains its slash; an empty value
    // gains none.
    const Row rows[] = {
        {"%ProgramData%", "/srv/datos/"},
        {"/fijo/carpeta", "/fijo/carpeta/"},
        {"%NoExiste%/sub", "/sub/"},
        {"%ProgramData%/a/%ProgramData%", "/srv/datos/a/%ProgramData%/"},  // only the first reference
        {"100%", "100%/"},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ExpandShellFolderValue(QString::fromLatin1(r.value), env), QString::fromLatin1(r.expected))
            << r.value;
}

using QxPathsTest = TempRootTest;

TEST_F(QxPathsTest, FoldersUnderTheRootAreCreated)
{
    EXPECT_EQ(TQxPaths::ApplicationData(QString()), Root() + QStringLiteral("machine/"));
    EXPECT_EQ(TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs")), MakerFolder() + QStringLiteral("Logs/"));
    // The slash in the user name becomes "-", so a user takes up one folder level and not two.
    const QString user = TQxPaths::ApplicationData_CurrentUser(QStringLiteral("12345"), QStringLiteral("ana/b"));
    EXPECT_EQ(user, MakerFolder() + QStringLiteral("12345/Usuarios/ana-b/"));
    EXPECT_TRUE(QFileInfo(user).isDir());
    // Without a user the path stops at the folder that holds all of them.
    EXPECT_EQ(TQxPaths::GetCurrentUserPath(QStringLiteral("12345"), QString()),
              MakerFolder() + QStringLiteral("12345/Usuarios/"));
    EXPECT_EQ(TQxPaths::ApplicationDataZelvo_WindowsCurrentUser(QStringLiteral("12345")),
              Root() + QStringLiteral("config/Zelvo/12345/"));
    EXPECT_EQ(TQxPaths::MyDocuments(QStringLiteral("Ovln")), Root() + QStringLiteral("documents/Ovln/"));
}

// The system's folder is taken as it is, whatever its path holds (a root or a home with quotes, "<", "|"): only the
// names added are made safe.
TEST_F(QxPathsTest, TheSystemFolderIsKeptWhateverItsPathHolds)
{
    const QString raiz = Root() + QStringLiteral("datos \"año\" <1>|*?/");
    ASSERT_TRUE(QDir().mkpath(raiz));
    ::setenv("OVLN_ROOT", QFile::encodeName(raiz).constData(), 1);
    // Without this the folders resolved under the earlier root would still be returned.
    TQxPaths::ResetCache();
    EXPECT_EQ(TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs")), raiz + QStringLiteral("machine/Zelvo/Logs/"));
    EXPECT_EQ(TQxPaths::ApplicationData_CurrentUser(QStringLiteral("12345"), QStringLiteral("ana|b")),
              raiz + QStringLiteral("machine/Zelvo/12345/Usuarios/ana-b/"));
    // The "|" of the added name turns into "-", while the same character in the root above it
    // stays.
    EXPECT_EQ(TQxPaths::ApplicationDataZelvo_WindowsCurrentUser(QStringLiteral("1|2")),
              raiz + QStringLiteral("config/Zelvo/1-2/"));
    EXPECT_EQ(TQxPaths::MyDocuments(QStringLiteral("Ovln")), raiz + QStringLiteral("documents/Ovln/"));
    EXPECT_TRUE(QFileInfo(raiz + QStringLiteral("machine/Zelvo/Logs")).isDir());
    ::setenv("OVLN_ROOT", QFile::encodeName(Root().chopped(1)).constData(), 1);
    // Drops the folders cached under the odd root, now that the variable points at the usual one
    // again.
    TQxPaths::ResetCache();
}

TEST_F(QxPathsTest, ConfiguredShellFolderWinsAndIsCachedUntilReset)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegKeyShellFolders, true));
    // The configured value refers to the root through the environment, and it replaces the
    // "machine/" folder used when nothing is configured.
    reg.WriteString(QStringLiteral("Common AppData"), QStringLiteral("%OVLN_ROOT%/comun"));
    EXPECT_EQ(TQxPaths::ApplicationData(QString()), Root() + QStringLiteral("comun/"));

    reg.WriteString(QStringLiteral("Common AppData"), QStringLiteral("%OVLN_ROOT%/otra"));
    EXPECT_EQ(TQxPaths::ApplicationData(QString()), Root() + QStringLiteral("comun/"));  // read once per process
    TQxPaths::ResetCache();
    EXPECT_EQ(TQxPaths::ApplicationData(QString()), Root() + QStringLiteral("otra/"));
}

TEST_F(QxPathsTest, FolderThatCannotBeMadeGivesEmptyText)
{
    // A plain file now occupies the name of the folder, so nothing can be created beneath it; the
    // caller gets empty text, not a path that does not exist.
    WriteBytes(Root() + QStringLiteral("machine"), "no soy carpeta");
    EXPECT_EQ(TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs")), QString());
    EXPECT_EQ(ForceFolder(QString()), QString());
}

TEST_F(QxPathsTest, FileSizesAndLocalDrives)
{
    EXPECT_EQ(FileSizeByName(Root() + QStringLiteral("falta.txt")), -1);
    // A folder has no file size and gives -1, the same as a missing file.
    EXPECT_EQ(FileSizeByName(Root()), -1);
    WriteBytes(Root() + QStringLiteral("cinco.txt"), "12345");
    EXPECT_EQ(FileSizeByName(Root() + QStringLiteral("cinco.txt")), 5);
    // The path need not exist yet to be recognised as local.
    EXPECT_TRUE(TQxPaths::IsLocalDrivePath(Root() + QStringLiteral("aun/no/existe")));
}

TEST(QxPaths, SystemVersionNames)
{
    // On Linux there is no Windows version to report, yet the name lookup still works for any
    // value passed to it, such as this one.
    EXPECT_EQ(GetWindowsVersion(), wvUnknown);
    EXPECT_EQ(WindowsVersionName(wvWinServer2008R2), QStringLiteral("wvWinServer2008R2"));
    EXPECT_TRUE(OperatingSystemText().startsWith(QStringLiteral("Linux ")));
    EXPECT_TRUE(QFileInfo(ExeFileName()).isExecutable());
}
