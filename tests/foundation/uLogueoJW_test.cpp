/*
 * Runs the logon object against a scripted service and checks results, messages, log lines and
 * when a session is closed. The service comes from a static factory, which the fixture points at
 * Svc; a test scripts or replaces Svc before logging on, then inspects what the fake recorded.
 * Halting is also replaced by a hook, so the path that ends the program can be tested. These
 * hooks, the path cache and the managed log are shared by the process, so the fixture sets them
 * before each test and clears them afterwards.
 */
#include "foundation/uLogueoJW.h"
#include "foundation/uParamLogueoJW.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/services/ConnectionCipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct FakeUser : services::IUser {
    QString name, code;
    // Points to the counter in the FakeLogOn that made this user, because each ActiveUser call
    // returns a new object. It must be set before Name is called, and the service must outlive the
    // user.
    int* reads;
    QString Name() override
    {
        ++*reads;
        return name;
    }
    QString Code() override { return code; }
};

struct FakeCompany : services::ICompany {
    QString name, dataDir, id, connection;
    QString Name() override { return name; }
    QString DataDir() override { return dataDir; }
    QString Id() override { return id; }
    QString ConnectionString() override { return connection; }
};

// A scriptable logon service that records what it was asked.
struct FakeLogOn : services::ILogOn {
    // The defaults describe a logon that succeeds, so a test changes only what it needs to differ.
    bool logOnOk = true;
    QList<int> states{0};  // successive LogState answers; the last one repeats
    bool activateOk = true;
    bool throwOnLogOn = false;
    bool throwOnLogOff = false;
    bool hasCompany = true;
    QString installation = QStringLiteral("0042");
    QString commonDir = QStringLiteral("/srv/comun");
    // The spaces around this value and the user name show that the getters trim what the service
    // returns.
    QString dataDir = QStringLiteral("  EMP01 ");
    QString userName = QStringLiteral("  Juan Pérez ");
    QString userCode = QStringLiteral("JUAN");
    QString companyId = QStringLiteral("7");
    QString connection;
    QString systemDir;  // empty: asked again each time
    int logOffs = 0, userReads = 0, systemDirReads = 0, stateReads = 0;
    QString lastUser, lastCompany, lastMenu;
    int lastModule = 0;

    bool LogOn(const QString&, const QString& user, const QString& company, const QString&, quintptr, int) override
    {
        // Recorded before the throw, so the arguments can be checked even when the logon raises.
        lastUser = user;
        lastCompany = company;
        if (throwOnLogOn)
            throw EOleSysError(QStringLiteral("servicio caído"));
        return logOnOk;
    }
    QString InstallationNumber() override { return installation; }
    QString ConfigDir() override { return QStringLiteral("/etc/cfg"); }
    QString SystemDir() override
    {
        ++systemDirReads;
        return systemDir;
    }
    int LogState() override
    {
        ++stateReads;
        // With {0, 2} the answers are 0, then 2 for every later call. The list must never be
        // empty, as first() needs an element.
        return states.size() > 1 ? states.takeFirst() : states.first();
    }
    std::shared_ptr<services::IUser> ActiveUser() override
    {
        // A new user is filled from the current script at each call, so a change to userName or
        // userCode shows in the next object but not in one already handed out.
        auto u = std::make_shared<FakeUser>();
        u->name = userName;
        u->code = userCode;
        u->reads = &userReads;
        return u;
    }
    std::shared_ptr<services::ICompany> ActiveCompany() override
    {
        // Stands for a session in which no company is active; callers get a null pointer, not an
        // empty company.
        if (!hasCompany)
            return nullptr;
        auto c = std::make_shared<FakeCompany>();
        c->name = QStringLiteral("Empresa Uno");
        c->dataDir = dataDir;
        c->id = companyId;
        c->connection = connection;
        return c;
    }
    void LogOff() override
    {
        // Counted before the throw, so a failed log-off still counts as an attempt.
        ++logOffs;
        if (throwOnLogOff)
            throw EOleSysError(QStringLiteral("no se pudo cerrar"));
    }
    bool ActivateProcess(int module, const QString& menuId) override
    {
        lastModule = module;
        lastMenu = menuId;
        return activateOk;
    }
    QString Options() override { return QStringLiteral("opciones"); }
    QString SuiteIni() override { return QString(); }
    QString CommonDir() override { return commonDir; }
    std::shared_ptr<services::IInstallation> Installation() override { return nullptr; }
    std::shared_ptr<services::IResources> Resources() override { return nullptr; }
    QString SystemConnectionString(const QString&) override { return QString(); }
    std::shared_ptr<services::IApplicationNotifier> ApplicationNotifier() override { return nullptr; }
    QStringList Users() override { return {QStringLiteral("Juan"), QStringLiteral("Ana")}; }
    QString SuiteVersion() override { return QStringLiteral("14.11.100"); }
    QString SystemName() override { return QStringLiteral("Sistema"); }
    QString InstalledModules() override { return QStringLiteral("VCP"); }
};

// Gives each test its own root folder, its own fake service and a halt that only adds up.
struct LogueoFixture : ::testing::Test {
    QTemporaryDir Root;
    std::shared_ptr<FakeLogOn> Svc = std::make_shared<FakeLogOn>();
    // Sum of the exit codes passed to the halt hook; 1 after a single halt with code 1.
    int Halts = 0;

    void SetUp() override
    {
        // The variable must be set before the cache is reset, so that paths worked out from then
        // on lie in the temporary folder.
        qputenv("OVLN_ROOT", Root.path().toUtf8());
        TQxPaths::ResetCache();
        ResetManagedLog();
        // The lambda reads Svc when it is called, not now, so a test can put another fake in Svc
        // and the next logon gets that one.
        TLogueoJw::SetLogOnFactory([this] { return Svc; });
        TLogueoJw::SetHalt([this](int code) { Halts += code; });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture and are static, so leaving them set would let a later
        // test call into a destroyed object.
        TLogueoJw::SetLogOnFactory({});
        TLogueoJw::SetHalt({});
        ResetManagedLog();
        qunsetenv("OVLN_ROOT");
        TQxPaths::ResetCache();
    }

    // Every line the log received, as one text.
    QString LogText() const
    {
        QString all;
        QDir dir(Root.filePath(QStringLiteral("machine/Zelvo/Logs")));
        // With no folder or no log yet the list is empty and the result is an empty text. The
        // bytes are decoded as Windows-1252, so accented letters can be compared.
        for (const QString& f : dir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile file(dir.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                all += DecodeCp1252(file.readAll());
        }
        return all;
    }
};

}  // namespace

TEST_F(LogueoFixture, StatePathsOfTheLogon)
{
    // One row for each way a logon can end: the script changes the fake, the other fields are what
    // must be seen afterwards. A rejection or a denied process logs off once and drops the
    // service, while a service that raises is dropped without a log-off and brings the window to
    // the front.
    struct Case {
        const char* name;
        std::function<void(FakeLogOn&)> script;
        bool result;
        const char* err;
        bool serviceKept;
        int logOffs;
        bool canceledByUser;
        int fronts;
    } cases[] = {
        {"success", [](FakeLogOn&) {}, true, "", true, 0, false, 0},
        {"server not available",
         [](FakeLogOn& s) {
             s.logOnOk = false;
             s.states = {1};
         },
         false, "Servidor No Disponible.", false, 1, false, 0},
        {"cancelled",
         [](FakeLogOn& s) {
             s.logOnOk = false;
             // State 12 sets LogOnCanceledByUser and leaves the message empty.
             s.states = {12};
         },
         false, "", false, 1, true, 0},
        {"suspended",
         [](FakeLogOn& s) {
             s.logOnOk = false;
             s.states = {13};
         },
         false, "El acceso a la empresa está suspendido por el administrador.\rContactelo si desea más información",
         false, 1, false, 0},
        {"state without text",
         [](FakeLogOn& s) {
             s.logOnOk = false;
             // A state with no message of its own still fails with empty text; only the log line
             // checked at the end tells it apart.
             s.states = {3};
         },
         false, "", false, 1, false, 0},
        // Accepted, then busy at the second reading: no text and no log-off.
        {"accepted with state",
         [](FakeLogOn& s) {
             s.states = {0, 2};
         },
         false, "", true, 0, false, 0},
        {"process denied", [](FakeLogOn& s) { s.activateOk = false; }, false, "No posee acceso al proceso.", false, 1,
         false, 0},
        {"service raises", [](FakeLogOn& s) { s.throwOnLogOn = true; }, false,
         "¡Se detectó una anomalía en la conexión con el Servidor! (servicio caído)", false, 0, false, 1},
    };
    for (const Case& c : cases) {
        // A new fake for each row, so counters and scripts do not carry over.
        Svc = std::make_shared<FakeLogOn>();
        c.script(*Svc);
        TLogueoJw logueo;
        int fronts = 0;
        logueo.OnBringToFront = [&fronts] { ++fronts; };
        // Starts with some text, so the rows that expect an empty message prove that the logon
        // clears it.
        QString err = QStringLiteral("previo");
        const bool ok = logueo.ActivateLogon(3054, QStringLiteral("/opt/ovln"), QStringLiteral("juan"),
                                             QStringLiteral("EMP01"), QStringLiteral("3054"), err);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(err, QString::fromUtf8(c.err)) << c.name;
        EXPECT_EQ(logueo.LogOnSvr() != nullptr, c.serviceKept) << c.name;
        EXPECT_EQ(Svc->logOffs, c.logOffs) << c.name;
        EXPECT_EQ(logueo.LogOnCanceledByUser(), c.canceledByUser) << c.name;
        // True after every failure, whatever its cause, unlike LogOnCanceledByUser above.
        EXPECT_EQ(logueo.LogOnCanceled(), !c.result) << c.name;
        EXPECT_EQ(fronts, c.fronts) << c.name;
        EXPECT_EQ(Svc->lastUser, QStringLiteral("juan")) << c.name;
        EXPECT_EQ(Svc->lastCompany, QStringLiteral("EMP01")) << c.name;
    }
    // The silent paths leave a line in the log.
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("ActivateLogon LogOn aceptado con estado 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("ActivateLogon LogOn rechazado, estado 3")));
}

TEST_F(LogueoFixture, MenuIdIsKeptOnceAndNoServiceIsAFailure)
{
    TLogueoJw logueo;
    QString err;
    ASSERT_TRUE(
        logueo.ActivateLogon(3054, QString(), QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("3055"), err));
    EXPECT_EQ(logueo.IdMenu, QStringLiteral("3055"));
    EXPECT_EQ(Svc->lastMenu, QStringLiteral("3055"));
    EXPECT_EQ(Svc->lastModule, 3054);
    EXPECT_EQ(logueo.Opciones(), QStringLiteral("opciones"));
    // A second logon on the same object succeeds with another menu id, but IdMenu keeps the first
    // one.
    ASSERT_TRUE(
        logueo.ActivateLogon(3054, QString(), QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("9999"), err));
    EXPECT_EQ(logueo.IdMenu, QStringLiteral("3055"));

    // The return type is written out because a body that only throws would be deduced as returning
    // void.
    TLogueoJw::SetLogOnFactory([]() -> std::shared_ptr<services::ILogOn> {
        throw services::ELogOnConfigError(QStringLiteral("No se encontró la configuración"));
    });
    // A second object, since the first one already holds a service from the factory used before.
    TLogueoJw sinServicio;
    int fronts = 0;
    sinServicio.OnBringToFront = [&fronts] { ++fronts; };
    EXPECT_FALSE(sinServicio.ActivateLogon(1, QString(), QStringLiteral("u"), QStringLiteral("e"), QString(), err));
    // The reason reaches the screen with the text the service gave.
    EXPECT_EQ(err, QStringLiteral("No pudo obtenerse instancia del servidor: No se encontró la configuración"));
    EXPECT_EQ(fronts, 1);
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Se detectó una falla durante el acceso al sistema (No se encontró la configuración)")));
    // CreateLogon called directly gives the wording found in the log, not the one ActivateLogon
    // puts on the screen.
    QString createErr;
    sinServicio.CreateLogon(createErr);
    EXPECT_EQ(createErr,
              QStringLiteral("Se detectó una falla durante el acceso al sistema (No se encontró la configuración)"));
}

TEST_F(LogueoFixture, GettersAskOnceTrimAndAreEmptyWithoutService)
{
    // Never logged on: texts and lists come back empty, the handle is 0 and no getter raises.
    TLogueoJw vacio;
    EXPECT_EQ(vacio.ActiveUserName(), QString());
    EXPECT_EQ(vacio.DataDir(), QString());
    EXPECT_EQ(vacio.ConnectionString(), QString());
    EXPECT_EQ(vacio.DirComunesDB(), QString());
    EXPECT_EQ(vacio.DllResource(), quintptr(0));
    EXPECT_TRUE(vacio.ListaUsuarios().isEmpty());
    // Without a service the state is 1, the same value that gives the message Servidor No
    // Disponible in a rejected logon.
    EXPECT_EQ(vacio.LogState(), 1);

    TLogueoJw logueo;
    QString err;
    ASSERT_TRUE(logueo.ActivateLogon(1, QString(), QStringLiteral("u"), QStringLiteral("e"), QString(), err));
    EXPECT_EQ(logueo.ActiveUserName(), QStringLiteral("Juan Pérez"));
    EXPECT_EQ(logueo.ActiveUserName(), QStringLiteral("Juan Pérez"));
    // Two reads of the name cost one call to the service, so the trimmed text is kept after the
    // first.
    EXPECT_EQ(Svc->userReads, 1);
    EXPECT_EQ(logueo.DataDir(), QStringLiteral("EMP01"));
    // The common folder and the trimmed company folder joined by a slash: /srv/comun and EMP01.
    EXPECT_EQ(logueo.DirComunesDB(), QStringLiteral("/srv/comun/EMP01"));
    EXPECT_EQ(logueo.ActiveCompanyId(), QStringLiteral("7"));
    EXPECT_EQ(logueo.InstallationNumber(), QStringLiteral("0042"));
    EXPECT_EQ(logueo.InstalledModules(), QStringLiteral("VCP"));
    EXPECT_EQ(logueo.ListaUsuarios(), QStringList({QStringLiteral("Juan"), QStringLiteral("Ana")}));
    EXPECT_EQ(logueo.VersionSuite(), QStringLiteral("14.11.100"));
    // An empty answer is asked again next time.
    logueo.SystemDir();
    logueo.SystemDir();
    // Both calls reached the service because its answer was empty. The third brings the count to 3
    // with a real path, which is then kept, so the fourth leaves it at 3.
    EXPECT_EQ(Svc->systemDirReads, 2);
    Svc->systemDir = QStringLiteral("/opt/sistema");
    EXPECT_EQ(logueo.SystemDir(), QStringLiteral("/opt/sistema"));
    logueo.SystemDir();
    EXPECT_EQ(Svc->systemDirReads, 3);

    TParamLogueoJW preset;
    preset.SystemDir = QStringLiteral("/otro");
    preset.InstalledModules = QStringLiteral("X");
    // Preset values replace even those already read from the service, while the installation
    // number, not set in the preset, keeps its value.
    preset.SetInternalLogueoProperties(logueo);
    EXPECT_EQ(logueo.SystemDir(), QStringLiteral("/otro"));
    EXPECT_EQ(logueo.InstalledModules(), QStringLiteral("X"));
    EXPECT_EQ(logueo.InstallationNumber(), QStringLiteral("0042"));
}

TEST_F(LogueoFixture, ConnectionStringsAreDeciphered)
{
    // Windows-1252 characters and a text longer than one block survive the round trip.
    const QString plain = QStringLiteral("Provider=SQLOLEDB.1;Password=ñandú€;User ID=sa;Initial Catalog=EMP01;Data "
                                         "Source=servidor\\instancia;") +
                          QString(300, u'x');
    // Must be set before ConnectionString is read, because the fake copies it into the company
    // object at each request.
    Svc->connection = services::EncipherConnectionString(plain);
    TLogueoJw logueo;
    QString err;
    ASSERT_TRUE(logueo.ActivateLogon(1, QString(), QStringLiteral("u"), QStringLiteral("e"), QString(), err));
    EXPECT_EQ(logueo.ConnectionString(), plain);
    // An empty text also survives the round trip.
    EXPECT_EQ(TLogueoJw::DecipherConnectionString(services::EncipherConnectionString(QString())), QString());
    // A tampered text is refused with a clear message.
    QString tampered = services::EncipherConnectionString(QStringLiteral("abc"));
    // The choice between 0 and 1 guarantees a different character whatever stood there; writing a
    // fixed one could leave the text unchanged.
    tampered[10] = tampered[10] == u'0' ? u'1' : u'0';
    EXPECT_THROW(TLogueoJw::DecipherConnectionString(tampered), Exception);
    EXPECT_THROW(TLogueoJw::DecipherConnectionString(QStringLiteral("ABCD")), Exception);
    // The password never reaches the log.
    EXPECT_FALSE(LogText().contains(QStringLiteral("ñandú")));
}

TEST_F(LogueoFixture, DeactivationAndAttachRules)
{
    {
        TLogueoJw logueo;
        QString err;
        ASSERT_TRUE(logueo.ActivateLogon(1, QString(), QStringLiteral("u"), QStringLiteral("e"), QString(), err));
        // The log-off raises, so deactivation calls halt with code 1 and still drops the service.
        // Without the hook from SetUp the test could not go on to check this.
        Svc->throwOnLogOff = true;
        logueo.DeActivateLogon();
        EXPECT_EQ(Halts, 1);
        EXPECT_EQ(logueo.LogOnSvr(), nullptr);
    }
    Svc->throwOnLogOff = false;
    auto parent = std::make_shared<FakeLogOn>();
    // Each row attaches to a parent session. With ownSession the object first logs on through Svc,
    // and its user code and installation number must then equal the parent's: JUAN against OTRO is
    // refused, while two separate services with equal values are accepted.
    struct Case {
        const char* name;
        std::function<void(FakeLogOn& parent, FakeLogOn& ours)> script;
        bool ownSession;
        const char* idMenu;
        bool result;
        const char* err;
    } cases[] = {
        {"attach", [](FakeLogOn&, FakeLogOn&) {}, false, "3054", true, ""},
        {"no company", [](FakeLogOn& p, FakeLogOn&) { p.hasCompany = false; }, false, "3054", false,
         "Debe loguearse a una empresa válida"},
        {"other user", [](FakeLogOn& p, FakeLogOn&) { p.userCode = QStringLiteral("OTRO"); }, true, "3054", false,
         "LogOn modificado, operación cancelada"},
        {"other installation", [](FakeLogOn& p, FakeLogOn&) { p.installation = QStringLiteral("9"); }, true, "3054",
         false, "LogOn modificado, operación cancelada"},
        {"same session", [](FakeLogOn&, FakeLogOn&) {}, true, "3054", true, ""},
        {"denied", [](FakeLogOn& p, FakeLogOn&) { p.activateOk = false; }, false, "3054", false,
         "No posee acceso al proceso."},
        {"no menu", [](FakeLogOn&, FakeLogOn&) {}, false, "", false,
         "Ocurrió una situación inesperada al intentar verificar el logueo"},
    };
    for (const Case& c : cases) {
        // Parent and own service start out equal in every row, so only the script makes them
        // differ.
        parent = std::make_shared<FakeLogOn>();
        Svc = std::make_shared<FakeLogOn>();
        c.script(*parent, *Svc);
        TLogueoJw logueo;
        QString err;
        if (c.ownSession) {
            ASSERT_TRUE(logueo.ActivateLogon(1, QString(), QStringLiteral("u"), QStringLiteral("e"), QString(), err));
        }
        const bool ok = logueo.AttachLogonEx(parent, 3054, QString::fromUtf8(c.idMenu), err);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(err, QString::fromUtf8(c.err)) << c.name;
        // Only the row named attach gets here. The session belongs to the parent, so deactivating
        // must let go of it without logging it off.
        if (ok && !c.ownSession) {
            EXPECT_TRUE(logueo.LogAttach()) << c.name;
            logueo.DeActivateLogon();
            EXPECT_EQ(parent->logOffs, 0) << "an attached session never logs the parent off";
        }
        // Converted to std::string because == on two char pointers would compare addresses. A
        // denied process here leaves the parent logged on, whereas ActivateLogon logs off its own
        // session once in that case.
        if (std::string(c.name) == "denied") {
            EXPECT_EQ(parent->logOffs, 0);
        }
    }
}
