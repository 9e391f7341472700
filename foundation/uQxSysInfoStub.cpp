/*
 * Builds a request message for each remote operation, makes sure the service is running, sends the
 * request over the loopback address and reads the reply. TextCall and BoolCall wrap that path for
 * most operations and turn an Exception from the check or the call into in-band error text or
 * False, while Execute and the two void operations carry handlers of their own. CachedCall sits in
 * front of TextCall for the basic client record and the two platform records, and a successful Set
 * drops the matching entry. One StubState holds the caches, the replaceable functions, the port
 * and the time-out. Its mutex covers the caches alone, so replacements are to be set while no
 * other thread is calling.
 */
#include "foundation/uQxSysInfoStub.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWinUser.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MotivosFalla.h"
#include "platform/services/SysInfoProtocol.h"

#include <QFile>
#include <QHash>

#include <chrono>
#include <mutex>
#include <thread>

namespace si = services::sysinfo;

namespace {

constexpr qint64 kCacheLifeMs = 60 * 1000;
const QString kHost = QStringLiteral("127.0.0.1");
const QString kSysInfo = QStringLiteral("Svr_SysInfo");
const QString kSysAdmin = QStringLiteral("Svc_SysAdmin");

// ReadAt is a NowMs value taken when the answer was stored. The steady clock has no fixed epoch,
// so the number has meaning only as a difference from another NowMs reading.
struct CacheEntry {
    QString Answer;
    qint64 ReadAt = 0;
};

// An empty function here selects the built-in behaviour, and a Port of 0 means that the port is
// looked up in Services.Ini.
struct StubState {
    std::mutex Mutex;
    // Keyed by installation number alone, which is why GetClient lets just one data option in.
    QHash<QString, CacheEntry> Clients;
    // Holds at most two entries, under the fixed keys "Server" and "Client".
    QHash<QString, CacheEntry> Platform;
    std::function<TServiceState()> Query;
    std::function<void(int)> Wait;
    std::function<qint64()> Clock;
    int Port = 0;
    int TimeoutMs = si::DefaultTimeoutMs;
};

// The function-local static is built on first use, so callers do not depend on the order in which
// static objects of different files are initialized.
StubState& State()
{
    static StubState state;
    return state;
}

// Nothing is inserted between folder and file name, so the folder text has to end in its own
// separator.
QString ServicesIni() { return TQxPaths::ApplicationData_Zelvo(QString()) + QStringLiteral("Services.Ini"); }

// The steady clock does not jump when the system time is changed, so a clock correction can
// neither prolong nor shorten the life of a cached answer.
qint64 NowMs()
{
    if (State().Clock)
        return State().Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A zero or negative pause returns before the replacement is consulted, so a test's Wait function
// sees positive values only.
void Pause(int ms)
{
    if (ms <= 0)
        return;
    if (State().Wait)
        State().Wait(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Queries are numbered 0 to 3. ServiceCheckStep and the loop in CheckService both rely on this
// count.
constexpr int kStateQueries = 4;
// The probe has its own time-out, which SetTimeout does not change.
constexpr int kProbeTimeoutMs = 2000;

// One query's answer, with where it asked and, when the service was not reached, the system's reason.
struct StateAnswer {
    TServiceState State = TServiceState::Unknown;
    int Port = 0;
    QString Reason;
};

StateAnswer QueryState()
{
    StateAnswer answer;
    // Filled in before the replacement is tried, so the log line of CheckService can name a port
    // in either case.
    answer.Port = TQxSysInfoStub::Port();
    // A replaced query decides the state alone: no connection is attempted and Reason stays empty.
    if (State().Query) {
        answer.State = State().Query();
        return answer;
    }
    int error = 0;
    switch (si::Probe(kHost, static_cast<quint16>(answer.Port), kProbeTimeoutMs, &error)) {
    case si::Reachability::Running:
        answer.State = TServiceState::Running;
        return answer;
    case si::Reachability::Stopped:
        answer.State = TServiceState::Stopped;
        break;
    case si::Reachability::Unknown:
        // The probe's Unknown becomes Unreadable, not TServiceState::Unknown. The difference
        // matters, because ServiceCheckStep asks again after Unreadable but fails at once on
        // Unknown.
        answer.State = TServiceState::Unreadable;
        break;
    }
    // Both texts go in through one arg call, so a percent sign followed by a digit in the first
    // text is not taken for a placeholder when the second is filled in.
    answer.Reason = QStringLiteral("%1 (%2)").arg(MotivoErrorSistema(error), TextoSistema(error));
    return answer;
}

si::Message Request(const QString& interface, const QString& operation, QList<si::Param> params)
{
    si::Message m;
    m.MessageKind = si::Kind::Request;
    m.Interface = interface;
    m.Operation = operation;
    m.Params = std::move(params);
    return m;
}

// One remote call after the service check.
si::Message Remote(const si::Message& request)
{
    // Raises when the service is not running, so the request below is not sent in that case.
    TQxSysInfoStub::CheckService();
    // With no port override, the port is worked out again here instead of being handed over from
    // the check, so an edit of Services.Ini between the two is seen by the call.
    return si::Call(kHost, static_cast<quint16>(TQxSysInfoStub::Port()), request, State().TimeoutMs);
}

// The service check, the call and the reading of "Result" all lie inside the try, so an Exception
// from any of them ends up as the returned text. Exceptions of other types pass through.
QString TextCall(const QString& operation, QList<si::Param> params)
{
    try {
        return Remote(Request(kSysInfo, operation, std::move(params))).TextOf(QStringLiteral("Result"));
    } catch (const Exception& e) {
        return TQxSysInfoStub::InBandError(e.Message());
    }
}

// False has two meanings here: the service answered False, or the call failed. Only the log tells
// them apart.
bool BoolCall(const QString& interface, const QString& operation, QList<si::Param> params)
{
    try {
        return Remote(Request(interface, operation, std::move(params))).BoolOf(QStringLiteral("Result"));
    } catch (const Exception& e) {
        // The caller only learns False: the cause goes to the log.
        ManagedLog().Write(ltError, QStringLiteral("TQxSysInfoStub.%1").arg(operation), e);
        return false;
    }
}

si::Param Ansi(const char* name, const QString& value) { return si::Param::Ansi(QString::fromLatin1(name), value); }

// The account without its host part: "HOST\ana" is sent as "ana". The first use may trigger the
// user detection of TQxWinUser.
QString UserName() { return TQxWinUser::CurrentUserName_Short(); }

// The cached answer of a key, or the service's answer stored with its time (an in-band error is not stored).
QString CachedCall(QHash<QString, CacheEntry>& table, const QString& key, const std::function<QString()>& call)
{
    {
        // The lock ends with this block, before the remote call, so a slow service does not hold
        // up readers of other keys. Two threads that miss the same key can therefore both call,
        // and the later insert replaces the earlier one.
        std::lock_guard<std::mutex> lock(State().Mutex);
        const auto it = table.constFind(key);
        if (it != table.constEnd()) {
            // An entry exactly 60000 ms old is still served; at 60001 ms it is removed and the
            // service is asked again. A replaced clock runs here with the mutex held, and the
            // mutex is not recursive, so that clock must not call anything that uses the cache.
            if (NowMs() - it->ReadAt <= kCacheLifeMs)
                return it->Answer;
            table.remove(key);
        }
    }
    const QString answer = call();
    // Looks for the marker that InBandError writes, anywhere in the text. Keeping such an answer
    // would go on reporting a failure for a minute after the service had recovered.
    if (!answer.contains(QStringLiteral("SysInfoException"))) {
        std::lock_guard<std::mutex> lock(State().Mutex);
        // The time is taken after the call, so the minute counts from the arrival of the answer
        // and not from the request.
        table.insert(key, {answer, NowMs()});
    }
    return answer;
}

// Removing a key that is not present does nothing, so callers need not test for it.
void Drop(QHash<QString, CacheEntry>& table, const QString& key)
{
    std::lock_guard<std::mutex> lock(State().Mutex);
    table.remove(key);
}

}  // namespace

QString TQxSysInfoStub::ServiceStateText(TServiceState State)
{
    switch (State) {
    case TServiceState::Stopped:
        return QStringLiteral("detenido");
    case TServiceState::StartPending:
        return QStringLiteral("pendiente de inicio");
    case TServiceState::StopPending:
        return QStringLiteral("pendiente de detenerse");
    case TServiceState::Running:
        // Empty because CheckService puts this text into error and log lines for states other than
        // running.
        return QString();
    case TServiceState::ContinuePending:
        return QStringLiteral("pendiente de continuar");
    case TServiceState::PausePending:
        return QStringLiteral("pendiente de pausado");
    case TServiceState::Paused:
        return QStringLiteral("pausado");
    case TServiceState::Unknown:
    case TServiceState::Unreadable:
        // Unknown and Unreadable share the final text. CheckService words Unreadable differently
        // in its log line and raises a separate message for it.
        break;
    }
    return QStringLiteral("desconocido");
}

QString TQxSysInfoStub::InBandError(const QString& Message)
{
    QString text = Message;
    // Removes CR LF pairs without putting a space in their place: "uno\r\ndos" becomes
    // "SysInfoException=unodos". A lone LF or CR stays.
    text.remove(QStringLiteral("\r\n"));
    return QStringLiteral("SysInfoException=") + text;
}

// The file holds seconds and the result is in milliseconds: 3 gives 3000, and a negative value is
// raised to 0, which makes Pause return at once. Without the file the default of 2000 is returned
// and no file is created.
int TQxSysInfoStub::ReattemptsSleep()
{
    const QString file = ServicesIni();
    if (!QFile::exists(file))
        return 2000;
    // Set by the read and handed to the write below, so the file goes back in the encoding it was
    // found in.
    bool utf8 = false;
    const QStringList lines = ReadTextFileLines(file, &utf8);
    TMemIniFile ini{QString()};
    ini.SetStrings(lines);
    const QString section = QStringLiteral("SysInfoService");
    const QString key = QStringLiteral("ReattemptsSleep");
    if (!ini.ValueExists(section, key)) {
        ini.WriteInteger(section, key, 2);
        try {
            // Saved whole: the check of another thread or process reads the port from this file at any time.
            WriteTextFileLines(file, ini.GetStrings(), utf8, true);
        } catch (const Exception& e) {
            // A failed write is logged and otherwise ignored, since the default pause can be used
            // whether or not the key was saved.
            ManagedLog().Write(ltError, QStringLiteral("TQxSysInfoStub.ReattemptsSleep"), e);
        }
        return 2000;
    }
    return qMax(0, ini.ReadInteger(section, key, 2)) * 1000;
}

TServiceCheckStep TQxSysInfoStub::ServiceCheckStep(TServiceState State, int Query)
{
    if (State == TServiceState::Running)
        return TServiceCheckStep::GoAhead;
    // Query counts from 0, so with four queries this is true from number 3 on: 3 + 1 >= 4.
    const bool last = Query + 1 >= kStateQueries;
    switch (State) {
    case TServiceState::Stopped:
        // The service may be starting: the pause is kept after the last query too, as the check always did.
        return TServiceCheckStep::PauseAndAskAgain;
    // On queries 0 to 2 an unreadable state is asked again without a pause; on query 3 it fails.
    case TServiceState::Unreadable:
        // A connection that timed out on a busy machine: the query's own wait was the pause.
        return last ? TServiceCheckStep::Fail : TServiceCheckStep::AskAgain;
    default:
        // Covers the pending states, Paused and Unknown. A service that is just starting but
        // reports StartPending therefore ends the check on that first answer.
        return TServiceCheckStep::Fail;
    }
}

// Leaves normally when a query finds the service running and raises otherwise. Both a Fail step
// and running out of queries lead to the tests after the loop, which judge the last state seen.
void TQxSysInfoStub::CheckService()
{
    TServiceState state = TServiceState::Unknown;
    // Minus one marks the pause as not read yet. Services.Ini is then read at most once per check,
    // and not at all when no answer is "stopped".
    int sleepMs = -1;
    for (int query = 0; query < kStateQueries; ++query) {
        const StateAnswer answer = QueryState();
        state = answer.State;
        const TServiceCheckStep step = ServiceCheckStep(state, query);
        if (step == TServiceCheckStep::GoAhead)
            break;
        // Whoever looks for why a start-up ended finds each answer, where it asked and the system's words.
        RegistrarDetalle(QStringLiteral("Servicio de Información del Sistema en %1:%2, consulta %3 de %4: %5%6")
                             .arg(kHost)
                             .arg(answer.Port)
                             .arg(query + 1)
                             .arg(kStateQueries)
                             .arg(state == TServiceState::Unreadable ? QStringLiteral("estado desconocido")
                                                                     : ServiceStateText(state),
                                  answer.Reason.isEmpty() ? QString() : QStringLiteral(", ") + answer.Reason));
        if (step == TServiceCheckStep::Fail)
            break;
        if (step == TServiceCheckStep::PauseAndAskAgain) {
            if (sleepMs < 0)
                sleepMs = ReattemptsSleep();
            // Also runs after the fourth stopped answer: with the default of 2 seconds, a stopped
            // service costs 4 x 2000 = 8000 ms of pauses before the error is raised.
            Pause(sleepMs);
        }
    }
    // Tested first because Unreadable says nothing about the service itself, so the message speaks
    // of a state that could not be evaluated instead of naming one.
    if (state == TServiceState::Unreadable)
        throw Exception(QStringLiteral("No fue posible evaluar el estado del Servicio de Información del Sistema. "
                                       "\r\nEs necesario instalar y activar el servicio para que esta aplicación "
                                       "funcione \r\nadecuadamente."));
    if (state != TServiceState::Running)
        throw Exception(
            QStringLiteral("El Servicio de Información del Sistema se encuentra en estado %1. \r\nEs necesario "
                           "activar el servicio para que esta aplicación funcione adecuadamente.")
                .arg(ServiceStateText(state)));
}

QString TQxSysInfoStub::GetClient(const QString& InstallationNumber, TClientDataOption DataOption)
{
    // Captures by reference, which holds because the lambda is run before GetClient returns and is
    // not stored.
    auto call = [&] {
        return TextCall(QStringLiteral("GetClient"),
                        {Ansi("InstallationNumber", InstallationNumber), Ansi("UserName", UserName()),
                         si::Param::Integer(QStringLiteral("DataOption"), DataOption)});
    };
    // The cache key does not include the data option. Another option's answer stored under the
    // same installation number would later be returned as the basic record.
    if (DataOption != cdoBasic)
        return call();
    return CachedCall(State().Clients, InstallationNumber, call);
}

QString TQxSysInfoStub::GetServer(const QString& InstallationNumber, TServerDataOption DataOption)
{
    return TextCall(QStringLiteral("GetServer"), {Ansi("InstallationNumber", InstallationNumber),
                                                  si::Param::Integer(QStringLiteral("DataOption"), DataOption)});
}

QString TQxSysInfoStub::GetClients(TEnumTypeSystem TypeSystem)
{
    return TextCall(QStringLiteral("GetClients"), {si::Param::Integer(QStringLiteral("TypeSystem"), TypeSystem)});
}

QString TQxSysInfoStub::GetServers(TEnumTypeSystem TypeSystem)
{
    return TextCall(QStringLiteral("GetServers"), {si::Param::Integer(QStringLiteral("TypeSystem"), TypeSystem)});
}

bool TQxSysInfoStub::SetClient(const QString& InstallationNumber, const QString& SysInfo)
{
    const bool ok = BoolCall(
        kSysInfo, QStringLiteral("SetClient"),
        {Ansi("InstallationNumber", InstallationNumber), Ansi("UserName", UserName()), Ansi("SysInfo", SysInfo)});
    // After a refused or failed Set the cached record stays and serves until it expires.
    if (ok)
        Drop(State().Clients, InstallationNumber);
    return ok;
}

bool TQxSysInfoStub::SetClientCurrentUser(const QString& InstallationNumber, const QString& SysInfo)
{
    return BoolCall(
        kSysInfo, QStringLiteral("SetClientCurrentUser"),
        {Ansi("InstallationNumber", InstallationNumber), Ansi("UserName", UserName()), Ansi("SysInfo", SysInfo)});
}

bool TQxSysInfoStub::SetServer(const QString& InstallationNumber, const QString& SysInfo)
{
    return BoolCall(
        kSysInfo, QStringLiteral("SetServer"),
        {Ansi("InstallationNumber", InstallationNumber), Ansi("UserName", UserName()), Ansi("SysInfo", SysInfo)});
}

// Sends its texts as Wide parameters, unlike the Ansi ones of the other operations.
QString TQxSysInfoStub::Execute(const QString& ProcessLogicalName, const QString& InputParams, QString& OutPutParams)
{
    try {
        const si::Message answer =
            Remote(Request(kSysInfo, QStringLiteral("Execute"),
                           {si::Param::Wide(QStringLiteral("ProcessLogicalName"), ProcessLogicalName),
                            si::Param::Wide(QStringLiteral("InputParams"), InputParams)}));
        // The caller's OutPutParams changes only when the answer carries that parameter;
        // otherwise, and when the call fails, it keeps the value it came in with.
        if (answer.Find(QStringLiteral("OutPutParams")))
            OutPutParams = answer.TextOf(QStringLiteral("OutPutParams"));
        return answer.TextOf(QStringLiteral("Result"));
    } catch (const Exception& e) {
        return InBandError(e.Message());
    }
}

QString TQxSysInfoStub::GetPlatformServer()
{
    // SetPlatformServer drops this same key, so the two literals must stay equal.
    return CachedCall(State().Platform, QStringLiteral("Server"),
                      [] { return TextCall(QStringLiteral("GetPlatformServer"), {}); });
}

bool TQxSysInfoStub::SetPlatformServer(const QString& SysInfo)
{
    const bool ok = BoolCall(kSysInfo, QStringLiteral("SetPlatformServer"), {Ansi("SysInfo", SysInfo)});
    if (ok)
        Drop(State().Platform, QStringLiteral("Server"));
    return ok;
}

QString TQxSysInfoStub::GetPlatformClient()
{
    return CachedCall(State().Platform, QStringLiteral("Client"),
                      [] { return TextCall(QStringLiteral("GetPlatformClient"), {}); });
}

bool TQxSysInfoStub::SetPlatformClient(const QString& SysInfo)
{
    const bool ok = BoolCall(kSysInfo, QStringLiteral("SetPlatformClient"), {Ansi("SysInfo", SysInfo)});
    if (ok)
        Drop(State().Platform, QStringLiteral("Client"));
    return ok;
}

// Returns nothing, so the caller learns of a failure from the log alone. ServicesInterruped can be
// asked afterwards for the resulting state.
void TQxSysInfoStub::InterruptServices()
{
    try {
        Remote(Request(kSysAdmin, QStringLiteral("InterruptServices"), {}));
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TQxSysInfoStub.InterruptServices"), e);
    }
}

void TQxSysInfoStub::ReleaseServices()
{
    try {
        Remote(Request(kSysAdmin, QStringLiteral("ReleaseServices"), {}));
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TQxSysInfoStub.ReleaseServices"), e);
    }
}

// The operation name sent is spelled differently from the method. It is part of the protocol, so
// renaming the method must leave the string alone. A failed call also reads as False.
bool TQxSysInfoStub::ServicesInterruped() { return BoolCall(kSysAdmin, QStringLiteral("ServicesInterrupted"), {}); }

// Passing an empty function brings back the connection probe.
void TQxSysInfoStub::SetServiceStateQuery(std::function<TServiceState()> Query) { State().Query = std::move(Query); }

void TQxSysInfoStub::SetWait(std::function<void(int)> Wait) { State().Wait = std::move(Wait); }

void TQxSysInfoStub::SetClock(std::function<qint64()> Clock) { State().Clock = std::move(Clock); }

void TQxSysInfoStub::SetPort(int Port) { State().Port = Port; }

void TQxSysInfoStub::SetTimeout(int Milliseconds) { State().TimeoutMs = Milliseconds; }

// A positive override wins without a look at the file. Otherwise the file is read on each call, so
// a changed port takes effect without a restart. A configured value outside 1 to 65535, such as
// 70000, falls back to the default.
int TQxSysInfoStub::Port()
{
    if (State().Port > 0)
        return State().Port;
    const QString file = ServicesIni();
    if (QFile::exists(file)) {
        TMemIniFile ini(file);
        const int port = ini.ReadInteger(QStringLiteral("SysInfoService"), QStringLiteral("Port"), si::DefaultPort);
        if (port > 0 && port < 65536)
            return port;
    }
    return si::DefaultPort;
}

void TQxSysInfoStub::ClearCache()
{
    std::lock_guard<std::mutex> lock(State().Mutex);
    State().Clients.clear();
    State().Platform.clear();
}

// ClearCache takes and releases the mutex itself; the remaining fields are reset outside it.
void TQxSysInfoStub::Reset()
{
    ClearCache();
    State().Query = nullptr;
    State().Wait = nullptr;
    State().Clock = nullptr;
    State().Port = 0;
    State().TimeoutMs = si::DefaultTimeoutMs;
}
