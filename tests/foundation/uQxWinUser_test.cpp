#include "foundation/uQxWinUser.h"

#include "TempRootFixture.h"
#include "foundation/uQxApplication.h"

namespace {

struct FakeSystem : IWinUserSystem {
    QString account = QStringLiteral("PC\\ana");
    QString shellSetting;
    QString shellDefault = QStringLiteral("gnome-shell");
    bool remote = false;
    std::vector<TProcessEntry> processes;
    qint64 session = 3;
    bool failSnapshot = false;

    QString AccountName() override { return account; }
    QString ShellSetting() override { return shellSetting; }
    QString DesktopShellDefault() override { return shellDefault; }
    bool RemoteDesktop() override { return remote; }
    std::vector<TProcessEntry> Processes() override
    {
        if (failSnapshot)
            throw Exception(QStringLiteral("sin acceso"));
        return processes;
    }
    qint64 CurrentSession() override { return session; }
};

TProcessEntry Proc(const char* name, const char* owner, qint64 session)
{
    TProcessEntry p;
    p.ExeName = QString::fromLatin1(name);
    p.ExePath = QStringLiteral("/usr/bin/") + p.ExeName;
    p.Owner = QString::fromLatin1(owner);
    p.Session = session;
    return p;
}

struct RecordingWindows : IApplicationWindows {
    int calls = 0;
    void BringToFront(quintptr) override { ++calls; }
    void Minimize() override { ++calls; }
    void Restore() override { ++calls; }
    void BringToFrontForComWindows(QObject*) override { ++calls; }
};

}  // namespace

TEST(WinUserRules, DollarRule)
{
    struct Row {
        const char* name;
        bool ends;
    };
    const Row rows[] = {{"", true}, {"PC$", true}, {"DOM\\PC$", true}, {"a$b", false}, {"a$b$", false}, {"ana", false}};
    for (const Row& r : rows)
        EXPECT_EQ(AccountEndsInDollar(QString::fromLatin1(r.name)), r.ends) << r.name;
}

TEST(WinUserRules, DifferentUserTable)
{
    EXPECT_FALSE(RunningAsDiferentUserRule(false, true));
    EXPECT_TRUE(RunningAsDiferentUserRule(false, false));
    EXPECT_TRUE(RunningAsDiferentUserRule(true, true));
    EXPECT_FALSE(RunningAsDiferentUserRule(true, false));
}

TEST(WinUserRules, NamesAndTexts)
{
    EXPECT_EQ(ShortUserNameOf(QStringLiteral("EMPRESA\\ana")), QStringLiteral("ana"));
    EXPECT_EQ(ShortUserNameOf(QStringLiteral("ana")), QStringLiteral("ana"));
    EXPECT_EQ(ShellNameRule(QString(), QStringLiteral("gnome-shell")), QStringLiteral("gnome-shell"));
    EXPECT_EQ(ShellNameRule(QStringLiteral("/usr/bin/plasmashell"), QStringLiteral("x")),
              QStringLiteral("plasmashell"));
    EXPECT_EQ(ShellNameRule(QStringLiteral("C:\\Windows\\EXPLORER.EXE /x"), QStringLiteral("x")),
              QStringLiteral("explorer.exe"));
    EXPECT_EQ(DesktopShellFor(QStringLiteral("ubuntu:GNOME")), QStringLiteral("gnome-shell"));
    EXPECT_EQ(DesktopShellFor(QStringLiteral("KDE")), QStringLiteral("plasmashell"));
    EXPECT_EQ(DesktopShellFor(QString()), QStringLiteral("gnome-shell"));
    EXPECT_EQ(DiferentUsersErrorText(QStringLiteral("A"), QStringLiteral("A")), QString());
    EXPECT_EQ(DiferentUsersErrorText(QStringLiteral("PC\\ovln"), QStringLiteral("PC\\ana")),
              QStringLiteral("El CurrentUser (PC\\ovln) y el InteractiveUser (PC\\ana) son distintos. "
                             "El CurrentUser debe tener permisos de administrador."));
}

class WinUserTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        WriteLogIni({QStringLiteral("Archivo_Texto_Nivel=32")});  // technical lines only
    }
    FakeSystem* Install()
    {
        auto fake = std::make_unique<FakeSystem>();
        FakeSystem* raw = fake.get();
        TQxWinUser::SetSystem(std::move(fake));
        return raw;
    }
    QStringList TechLines()
    {
        QStringList out;
        for (const QString& l : ReadCrLfLines(DefaultLog()).mid(5))
            out.append(l.section(QStringLiteral(" | T_TECH | "), 1));
        return out;
    }
};

TEST_F(WinUserTest, DesktopUserRunningNormally)
{
    FakeSystem* sys = Install();
    sys->processes = {Proc("gnome-shell", "PC\\ana", 3), Proc("bash", "PC\\ana", 3)};
    EXPECT_TRUE(TQxWinUser::UserInteractive());
    EXPECT_EQ(TQxWinUser::InteractiveUserName(), QStringLiteral("PC\\ana"));
    EXPECT_EQ(TQxWinUser::DiferentUsersErrorMsg(), QString());
    EXPECT_EQ(TQxWinUser::CurrentUserName_Short(), QStringLiteral("ana"));
    EXPECT_EQ(
        TechLines(),
        (QStringList{QStringLiteral("//Normal"), QStringLiteral("Shell Name           : gnome-shell"),
                     QStringLiteral("Current User Name    : PC\\ana"), QStringLiteral("Interactive User Name: PC\\ana"),
                     QStringLiteral("Is Interactive User  : True")}));
}

TEST_F(WinUserTest, StartedAsAnotherUserOnTheSameDesktop)
{
    FakeSystem* sys = Install();
    sys->account = QStringLiteral("PC\\ovln");
    sys->processes = {Proc("gnome-shell", "PC\\ana", 3)};
    EXPECT_FALSE(TQxWinUser::UserInteractive());
    EXPECT_EQ(TQxWinUser::InteractiveUserName(), QStringLiteral("PC\\ana"));
    EXPECT_TRUE(TQxWinUser::DiferentUsersErrorMsg().startsWith(
        QStringLiteral("El CurrentUser (PC\\ovln) y el InteractiveUser (PC\\ana)")));
    EXPECT_EQ(TechLines().first(), QStringLiteral("//Run As System or Diferent User"));

    // Windows are left alone for a user who cannot see them.
    auto windows = std::make_shared<RecordingWindows>();
    TQxApplication::SetWindows(windows);
    TQxApplication::BringToFront(1);
    TQxApplication::Minimize();
    EXPECT_EQ(windows->calls, 0);
    TQxApplication::SetWindows(nullptr);
}

TEST_F(WinUserTest, ServiceAccountAndSessions)
{
    FakeSystem* sys = Install();
    sys->account = QStringLiteral("PC\\SERVIDOR$");
    sys->session = 0;
    sys->processes = {Proc("gnome-shell", "PC\\ana", 3)};
    EXPECT_FALSE(TQxWinUser::UserInteractive());
    EXPECT_TRUE(TQxWinUser::RunningAsServer());
    sys->session = -1;
    EXPECT_TRUE(TQxWinUser::RunningAsServer());
    sys->session = 2;
    EXPECT_FALSE(TQxWinUser::RunningAsServer());
}

TEST_F(WinUserTest, RemoteApplicationAndRemoteDesktop)
{
    FakeSystem* sys = Install();
    sys->remote = true;
    sys->processes = {Proc("rdpshell.exe", "PC\\ana", 4), Proc("rdpshell.exe", "", 5)};
    EXPECT_TRUE(TQxWinUser::UserInteractive());
    EXPECT_EQ(TQxWinUser::ShellName(), QStringLiteral("rdpshell.exe"));
    EXPECT_EQ(TQxWinUser::GetOwnersFromProcessName(QStringLiteral("RDPSHELL.EXE")),
              (QStringList{QStringLiteral("PC\\ana"), QStringLiteral("UnknownDomain\\UnknownUser")}));
    EXPECT_EQ(TechLines().first(), QStringLiteral("//Is remote application"));

    sys = Install();
    sys->remote = true;
    sys->processes = {Proc("gnome-shell", "PC\\ana", 4)};
    EXPECT_TRUE(TQxWinUser::UserInteractive());
    EXPECT_EQ(TQxWinUser::GetSessionsIdsFromProcessName(QStringLiteral("gnome-shell")),
              QStringList{QStringLiteral("4")});
    EXPECT_TRUE(TechLines().contains(QStringLiteral("//Is remote desktop")));

    // Interactive with windows: the window layer is asked.
    auto windows = std::make_shared<RecordingWindows>();
    TQxApplication::SetWindows(windows);
    TQxApplication::Restore();
    EXPECT_EQ(windows->calls, 1);
    TQxApplication::SetWindows(nullptr);
}

TEST_F(WinUserTest, FailedDetectionRaisesAndIsTriedAgain)
{
    FakeSystem* sys = Install();
    sys->failSnapshot = true;
    sys->processes = {Proc("gnome-shell", "PC\\ana", 3)};
    try {
        TQxWinUser::UserInteractive();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("error en Internal_isUserInteractive: error en ")));
    }
    EXPECT_TRUE(TechLines().contains(QStringLiteral("Internal_getSessionsIdsFromProcessName: sin acceso")));
    sys->failSnapshot = false;
    EXPECT_TRUE(TQxWinUser::UserInteractive());
}

TEST_F(WinUserTest, RealSystemAnswersWithoutFailing)
{
    EXPECT_FALSE(TQxWinUser::CurrentUserName().isEmpty());
    EXPECT_TRUE(TQxWinUser::CurrentUserName().contains(u'\\'));
    EXPECT_FALSE(TQxApplication::IsWow64Process());
}
