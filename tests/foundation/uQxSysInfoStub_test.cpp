#include "SysInfoFixture_support.h"

#include "platform/rtl/IniFile.h"

namespace {

const QString kStopped = QStringLiteral(
    "SysInfoException=El Servicio de Información del Sistema se encuentra en estado detenido. Es necesario activar el "
    "servicio para que esta aplicación funcione adecuadamente.");

}  // namespace

TEST_F(SysInfoFixture, ServiceStateDecidesWhetherTheCallGoesAhead)
{
    using S = TServiceState;
    const QString unreadable = QStringLiteral(
        "SysInfoException=No fue posible evaluar el estado del Servicio de Información del Sistema. Es necesario "
        "instalar y activar el servicio para que esta aplicación funcione adecuadamente.");
    struct Case {
        const char* name;
        QList<S> states;
        int queries;
        int pauses;
        const char* error;  // "" when the call succeeds; "?" the unreadable state's message
    } cases[] = {
        {"running", {S::Running}, 1, 0, ""},
        {"stopped then running", {S::Stopped, S::Running}, 2, 1, ""},
        {"stopped throughout", {S::Stopped}, 4, 4, "detenido"},
        // A connection that timed out on a busy machine is asked again, without a pause of its own.
        {"timed out then running", {S::Unreadable, S::Running}, 2, 0, ""},
        {"stopped, timed out, running", {S::Stopped, S::Unreadable, S::Stopped, S::Running}, 4, 2, ""},
        {"timed out throughout", {S::Unreadable}, 4, 0, "?"},
        {"stopped, then timed out to the end", {S::Stopped, S::Unreadable}, 4, 1, "?"},
        {"timed out, then stopped to the end", {S::Unreadable, S::Stopped}, 4, 3, "detenido"},
        {"start pending", {S::StartPending}, 1, 0, "pendiente de inicio"},
        {"paused", {S::Paused}, 1, 0, "pausado"},
        {"unknown value", {S::Unknown}, 1, 0, "desconocido"},
    };
    for (const Case& c : cases) {
        QList<S> states = c.states;
        int queries = 0;
        TQxSysInfoStub::SetServiceStateQuery([&] {
            ++queries;
            return states.size() > 1 ? states.takeFirst() : states.first();
        });
        Waits.clear();
        const QString answer = TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoCUConfig);
        EXPECT_EQ(queries, c.queries) << c.name;
        EXPECT_EQ(Waits.size(), c.pauses) << c.name;
        if (*c.error == '\0') {
            EXPECT_TRUE(answer.contains(QStringLiteral("UltimoAccesoEmpresa=EMP01<S>"))) << c.name;
        } else if (*c.error == '?') {
            EXPECT_EQ(answer, unreadable) << c.name;
        } else {
            EXPECT_EQ(answer, QStringLiteral("SysInfoException=El Servicio de Información del Sistema se encuentra en "
                                             "estado %1. Es necesario activar el servicio para que esta aplicación "
                                             "funcione adecuadamente.")
                                  .arg(QString::fromUtf8(c.error)))
                << c.name;
        }
    }
    EXPECT_EQ(TQxSysInfoStub::ServiceStateText(S::StopPending), QStringLiteral("pendiente de detenerse"));
    EXPECT_EQ(TQxSysInfoStub::ServiceStateText(S::ContinuePending), QStringLiteral("pendiente de continuar"));
    EXPECT_EQ(TQxSysInfoStub::ServiceStateText(S::PausePending), QStringLiteral("pendiente de pausado"));
}

TEST_F(SysInfoFixture, AStoppedDaemonIsReportedAfterFourPauses)
{
    const int port = Daemon->Port();
    Daemon.reset();  // nobody listens on the port any more
    EXPECT_EQ(TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic), kStopped);
    EXPECT_EQ(Waits, QList<int>({2000, 2000, 2000, 2000}));
    // Each refused query is a detail line: the port it asked and the system's reason, so that a start-up ended this
    // way names its cause (a port nobody listens on).
    const QString log = LogText();
    for (int query = 1; query <= 4; ++query)
        EXPECT_TRUE(
            log.contains(QStringLiteral("Servicio de Información del Sistema en 127.0.0.1:%1, consulta %2 de 4: "
                                        "detenido, conexión rechazada: el servicio no está funcionando en ese "
                                        "servidor y puerto (")
                             .arg(port)
                             .arg(query)))
            << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("#FALLA | Servicio de Información del Sistema en")));
    EXPECT_FALSE(TQxSysInfoStub::SetClient(QStringLiteral("0042"), QStringLiteral("A=1<S>")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("TQxSysInfoStub.SetClient(Excepción: Exception - El Servicio de "
                                                  "Información del Sistema se encuentra en estado detenido.")));
}

TEST_F(SysInfoFixture, ReattemptsSleepComesFromServicesIni)
{
    const QString ini = TQxPaths::ApplicationData_Zelvo(QString()) + QStringLiteral("Services.Ini");
    QDir().mkpath(QFileInfo(ini).absolutePath());
    EXPECT_EQ(TQxSysInfoStub::ReattemptsSleep(), 2000);
    EXPECT_FALSE(QFile::exists(ini));  // never created

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SysInfoService]\r\nOtra=1\r\n");
    f.close();
    int queries = 0;
    TQxSysInfoStub::SetServiceStateQuery(
        [&] { return ++queries == 1 ? TServiceState::Stopped : TServiceState::Running; });
    TQxSysInfoStub::GetServer(QStringLiteral("0042"), sdoBasic);
    EXPECT_EQ(Waits, QList<int>({2000}));
    EXPECT_EQ(
        TMemIniFile(ini).ReadString(QStringLiteral("sysinfoservice"), QStringLiteral("reattemptssleep"), QString()),
        QStringLiteral("2"));

    TMemIniFile edit(ini);
    edit.WriteInteger(QStringLiteral("SysInfoService"), QStringLiteral("ReattemptsSleep"), 0);
    edit.UpdateFile();
    EXPECT_EQ(TQxSysInfoStub::ReattemptsSleep(), 0);
    Waits.clear();
    queries = 0;
    TQxSysInfoStub::GetServer(QStringLiteral("0042"), sdoBasic);
    EXPECT_TRUE(Waits.isEmpty());
}

TEST_F(SysInfoFixture, BasicClientAndPlatformRecordsAreKeptOneMinute)
{
    const QString first = TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic);
    EXPECT_TRUE(first.contains(QStringLiteral("WorkingDir=/srv/trabajo/<S>")));
    EXPECT_TRUE(first.contains(QStringLiteral("NumeroInstalacion=0042<S>")));
    EXPECT_EQ(Daemon->RequestCount(), 1);
    ClockMs += 60000;
    EXPECT_EQ(TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic), first);
    EXPECT_EQ(Daemon->RequestCount(), 1);
    ClockMs += 1;
    TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic);
    EXPECT_EQ(Daemon->RequestCount(), 2);

    // Other data options always ask.
    TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoCUConfig);
    TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoCUConfig);
    EXPECT_EQ(Daemon->RequestCount(), 4);

    // SetClientCurrentUser and SetServer keep the entry; SetClient drops it.
    EXPECT_TRUE(TQxSysInfoStub::SetClientCurrentUser(QStringLiteral("0042"), QStringLiteral("X=1<S>")));
    EXPECT_TRUE(TQxSysInfoStub::SetServer(QStringLiteral("0042"), QStringLiteral("X=1<S>")));
    TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic);
    EXPECT_EQ(Daemon->RequestCount(), 6);
    EXPECT_TRUE(TQxSysInfoStub::SetClient(QStringLiteral("0042"), QStringLiteral("WorkingDir=/nuevo/<S>")));
    EXPECT_TRUE(
        TQxSysInfoStub::GetClient(QStringLiteral("0042"), cdoBasic).contains(QStringLiteral("WorkingDir=/nuevo/<S>")));
    EXPECT_EQ(Daemon->RequestCount(), 8);

    TQxSysInfoStub::GetPlatformClient();
    TQxSysInfoStub::GetPlatformClient();
    EXPECT_EQ(Daemon->RequestCount(), 9);
    EXPECT_TRUE(TQxSysInfoStub::SetPlatformClient(QStringLiteral("CommonFilesZelvoClient=/otra<S>")));
    EXPECT_TRUE(TQxSysInfoStub::GetPlatformClient().contains(QStringLiteral("/otra<S>")));
    EXPECT_EQ(Daemon->RequestCount(), 11);
}

TEST_F(SysInfoFixture, InBandErrorsAreAnsweredAndNeverKept)
{
    const QString answer = TQxSysInfoStub::GetClient(QStringLiteral("9999"), cdoBasic);
    EXPECT_EQ(answer, QStringLiteral("SysInfoException=La instalación 9999 no está registrada en este equipo."));
    TQxSysInfoStub::GetClient(QStringLiteral("9999"), cdoBasic);
    EXPECT_EQ(Daemon->RequestCount(), 2);

    QString out = QStringLiteral("x");
    EXPECT_EQ(TQxSysInfoStub::Execute(QStringLiteral("Respaldo"), QStringLiteral("a"), out),
              QStringLiteral("SysInfoException=El proceso \"Respaldo\" no está disponible en este equipo."));
    EXPECT_FALSE(TQxSysInfoStub::SetServer(QStringLiteral("9999"), QStringLiteral("X=1<S>")));
    EXPECT_EQ(TQxSysInfoStub::InBandError(QStringLiteral("uno\r\ndos\rtres")),
              QStringLiteral("SysInfoException=unodos\rtres"));

    EXPECT_FALSE(TQxSysInfoStub::ServicesInterruped());
    TQxSysInfoStub::InterruptServices();
    EXPECT_TRUE(TQxSysInfoStub::ServicesInterruped());
    TQxSysInfoStub::ReleaseServices();
    EXPECT_FALSE(TQxSysInfoStub::ServicesInterruped());
}
