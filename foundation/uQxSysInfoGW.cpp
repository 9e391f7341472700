/*
 * Fetches installation records from TQxSysInfoStub as "name=value" lines and wraps them in typed
 * objects. A client or server record starts with its basic part; further parts are fetched when
 * first asked for and merged into a line list that the record shares with its views. Writes change
 * that list and also note the line in the writing object's own modified values, which the
 * gateway's Set methods send and then clear. The plain Get methods keep one shared instance of
 * each kind, while the NewInstance methods hand ownership to the caller.
 */
#include "foundation/uQxSysInfoGW.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxSysInfoStub.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Name of the line by which an answer reports a failure; its value is the message that the gateway
// raises.
const QString kError = QStringLiteral("SysInfoException");

// Empty parts are dropped, so blank lines and the line break at the end of an answer produce no
// entries.
QStringList SplitLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// Cuts at the first "=", so "ExpOption0=COM_Classname=X" is named "ExpOption0". A line without "="
// is its own name.
QString NameOf(const QString& line)
{
    const int eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// On Linux /proc/self/exe links to the running program; resolving the link gives the real file, of
// which the bare name is kept.
QString ExeFileName() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).fileName(); }

// Guards the methods that return shared instances. The NewInstance methods do not call it, which
// is why the message points to them.
void RefuseInsideComPlus()
{
    if (ExeFileName().toLower() == QStringLiteral("dllhost.exe"))
        throw Exception(QStringLiteral("No debería utilizar éste método dentro de un componente COM+, cree una nueva "
                                       "instancia usando SysClientNewInstance, SysServerNewInstance, "
                                       "SysClientsNewInstance, SysServersNewInstance."));
}

// Maps by name, so the two enumerations need not share ordinals. A value outside the cases falls
// through to etsBoth.
TEnumTypeSystem ToEnum(TTypeSystem t)
{
    switch (t) {
    case tsVandrel:
        return etsVandrel;
    case tsKolvy:
        return etsKolvy;
    case tsBoth:
        break;
    }
    return etsBoth;
}

// Fits the record types, which offer HasError; the list types are tested with ThereIsException
// where they are loaded.
template <class T> void RaiseIfError(const T& record)
{
    if (record.HasError())
        throw Exception(record.ErrorText());
}

// Owns the objects that the gateway returns as raw pointers. Such a pointer is valid until the
// next Get of the same kind or until ResetInstances.
struct Instances {
    std::unique_ptr<TSysClientW> Client;
    std::unique_ptr<TSysServerW> Server;
    std::unique_ptr<TSysClients> Clients;
    std::unique_ptr<TSysServers> Servers;
    std::unique_ptr<TSysPlatformServer> PlatformServer;
    std::unique_ptr<TSysPlatformClient> PlatformClient;
};

Instances& TheInstances()
{
    static Instances instances;
    return instances;
}

}  // namespace

// --- TSysInfo ---------------------------------------------------------------------------------------------------------

TSysInfo::TSysInfo(const QString& aText) : FSysInfoR(std::make_shared<QStringList>(SplitLines(aText))) {}

// Shares the line list instead of copying it: what a view writes is visible in the record and in
// its other views, and the list lives as long as one of them does.
TSysInfo::TSysInfo(std::shared_ptr<QStringList> aLines) : FSysInfoR(std::move(aLines)) {}

TSysInfo::~TSysInfo() = default;

QString TSysInfo::RawValue(const QString& aProperty) const { return ValueOfName(*FSysInfoR, aProperty); }

// Strips the type tag, so "Caja<S>" reads as "Caja". remove takes out each "<S>" in the value, not
// just one at the end.
QString TSysInfo::ReadString(const QString& aProperty) const
{
    QString value = RawValue(aProperty);
    return value.remove(QStringLiteral("<S>"));
}

int TSysInfo::ReadInteger(const QString& aProperty, int aDefault) const
{
    const QString value = RawValue(aProperty);
    // The default applies when the line is absent or its value empty. A bare "<N>" is not empty
    // and still goes to StrToInt.
    if (value.isEmpty())
        return aDefault;
    return StrToInt(QString(value).remove(QStringLiteral("<N>")));
}

// Accepts "True" and "False" in any letter case, then whole numbers, where nonzero is true: "1<B>"
// is true and "0<B>" is false. Other text raises instead of falling back to the default.
bool TSysInfo::ReadBool(const QString& aProperty, bool aDefault) const
{
    const QString value = RawValue(aProperty);
    if (value.isEmpty())
        return aDefault;
    const QString text = QString(value).remove(QStringLiteral("<B>"));
    if (SameText(text, QStringLiteral("True")))
        return true;
    if (SameText(text, QStringLiteral("False")))
        return false;
    qint64 number = 0;
    if (TryStrToInt64(text, number))
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' no es un valor booleano válido").arg(text));
}

// Reverses WriteBinary: "4142<Y>" loses its tag and decodes to "AB". The default is returned as
// given, without decoding.
QString TSysInfo::ReadBinary(const QString& aProperty, const QString& aDefault) const
{
    const QString value = RawValue(aProperty);
    if (value.isEmpty())
        return aDefault;
    return HexToStr(QString(value).remove(QStringLiteral("<Y>")));
}

// Replaces the property's line in place or appends a new one, so the name keeps its position.
// aRecordChange is false for values that came from the service and need not be sent back.
void TSysInfo::SetRaw(const QString& aProperty, const QString& aTaggedValue, bool aRecordChange)
{
    const QString line = aProperty + u'=' + aTaggedValue;
    const int index = IndexOfName(*FSysInfoR, aProperty);
    if (index >= 0)
        (*FSysInfoR)[index] = line;
    else
        FSysInfoR->append(line);
    if (aRecordChange)
        FModifiedValues.append(line);
}

bool TSysInfo::WriteString(const QString& aProperty, const QString& aValue)
{
    SetRaw(aProperty, aValue + QStringLiteral("<S>"), true);
    return true;
}

bool TSysInfo::WriteInteger(const QString& aProperty, int aValue)
{
    SetRaw(aProperty, QString::number(aValue) + QStringLiteral("<N>"), true);
    return true;
}

bool TSysInfo::WriteBool(const QString& aProperty, bool aValue)
{
    // The words must be ones ReadBool accepts, since the tag is simply removed on reading.
    SetRaw(aProperty, (aValue ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("<B>"), true);
    return true;
}

bool TSysInfo::WriteBinary(const QString& aProperty, const QString& aValue)
{
    SetRaw(aProperty, StrToHex(aValue) + QStringLiteral("<Y>"), true);
    return true;
}

bool TSysInfo::HasError() const { return !RawValue(kError).isEmpty(); }

QString TSysInfo::ErrorText() const { return RawValue(kError); }

// A fetched line replaces the one of the same name, and lines without "=" are ignored. Nothing
// goes into the modified values, so merged data is not sent back by a later Set.
void TSysInfo::Merge(const QString& aText)
{
    for (const QString& line : SplitLines(aText)) {
        const int eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const int index = IndexOfName(*FSysInfoR, name);
        if (index >= 0)
            (*FSysInfoR)[index] = line;
        else
            FSysInfoR->append(line);
    }
}

// Ends each line with "\r\n", the last one included; with no changes the text is empty, without a
// lone line break.
QString TSysInfo::ModifiedValues() const
{
    return FModifiedValues.isEmpty() ? QString()
                                     : FModifiedValues.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TSysInfo::ClearModifiedValues() { FModifiedValues.clear(); }

QString TSysInfo::Text() const
{
    return FSysInfoR->isEmpty() ? QString() : FSysInfoR->join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// --- Views ----------------------------------------------------------------------------------------------------------

QString TSysServiceLocation::AccessBoardControl() const
{
    // RawValue leaves the value as the service sent it, so a type tag, if present, stays in the
    // text. The other getters of this view do the same.
    return RawValue(QStringLiteral("{21C81521-EF92-4A79-94B3-9B0905DC6C9D}"));
}
QString TSysServiceLocation::BoardControl() const
{
    return RawValue(QStringLiteral("{FF060F58-535B-4876-9655-FA5598CF857B}"));
}
QString TSysServiceLocation::Centralization() const
{
    return RawValue(QStringLiteral("{987626C7-DB72-4A25-B483-69D86612A54B}"));
}
QString TSysServiceLocation::ControlRemoteAccess() const
{
    return RawValue(QStringLiteral("{A7CB4649-072D-43E1-A16C-1B1C1D52FEF4}"));
}
QString TSysServiceLocation::CopySecurity() const
{
    return RawValue(QStringLiteral("{2D9E4400-F190-4EB1-997B-0E11D01AFDC9}"));
}
QString TSysServiceLocation::Depuration() const
{
    return RawValue(QStringLiteral("{1D594C32-B124-41AB-8762-CD355257D3CF}"));
}
QString TSysServiceLocation::VorpWeb() const
{
    return RawValue(QStringLiteral("{D4691A76-0C63-4E1F-95E4-EA15F2665091}"));
}
QString TSysServiceLocation::Monitoring() const
{
    return RawValue(QStringLiteral("{2F4ABA46-AF9D-4CFE-8F6B-AE86E5DDB747}"));
}

// Holds the name of its line instead of a copy of the value, so each read sees the current state
// of the shared list.
TSysExpOption::TSysExpOption(std::shared_ptr<QStringList> aLines, const QString& aKey)
    : TSysInfo(std::move(aLines)), FKey(aKey)
{}

// The line's value is itself a comma-separated list of pairs: from
// "COM_Classname=Lib.Export,Otro=1" this returns "Lib.Export". Without such a pair the result is
// empty.
QString TSysExpOption::COM_Classname() const
{
    const QStringList pairs = ReadString(FKey).split(u',');
    for (const QString& pair : pairs) {
        const int eq = pair.indexOf(u'=');
        if (eq > 0 && SameText(pair.left(eq).trimmed(), QStringLiteral("COM_Classname")))
            return pair.mid(eq + 1).trimmed();
    }
    return QString();
}

TSysExpOptions::TSysExpOptions(std::shared_ptr<QStringList> aLines) : TSysInfo(std::move(aLines))
{
    // The list is scanned once, here, so the export lines must already be merged in. The test
    // covers the whole line, value included, in any letter case.
    for (const QString& line : *FSysInfoR)
        if (line.contains(QStringLiteral("ExpOption"), Qt::CaseInsensitive))
            FItems.push_back(std::make_unique<TSysExpOption>(FSysInfoR, NameOf(line)));
}

TSysExpOptions::~TSysExpOptions() = default;

// A class name already present, in any letter case, is ignored. Otherwise the new key takes the
// current count as its number: with two items it is "ExpOption2".
void TSysExpOptions::Add(const QString& COM_ClassName)
{
    for (const auto& item : FItems)
        if (SameText(item->COM_Classname(), COM_ClassName))
            return;
    const QString key = QStringLiteral("ExpOption") + QString::number(Count());
    const QString line = key + QStringLiteral("=COM_Classname=") + COM_ClassName;
    FSysInfoR->append(line);
    // Noted in this view's own modified values, so SetClient has to send the view's list
    // separately from the record's.
    FModifiedValues.append(line);
    FItems.push_back(std::make_unique<TSysExpOption>(FSysInfoR, key));
}

// --- Records ----------------------------------------------------------------------------------------------------------

TSysInfoSrv::TSysInfoSrv(const QString& aText) : TSysInfo(aText)
{
    // The number is taken from the answer, not from the request, and later fetches for this record
    // use it.
    FInstallationNumber = ReadString(SysInfoInstallationKey);
}

TSysInfoSrv::~TSysInfoSrv() = default;

// The option is a plain int because client and server records have different enumerations; the
// installed fetcher casts it back. Without a fetcher nothing is loaded and a view sees the lines
// already there.
void TSysInfoSrv::FetchPart(int aOption)
{
    if (FOnDemandData)
        Merge(FOnDemandData(FInstallationNumber, aOption));
}

TSysServiceLocation* TSysInfoSrv::SysServiceLocation()
{
    // The view's existence doubles as the mark that the part was fetched. If the fetch raises, no
    // view is stored and the next call tries again.
    if (!FSysServiceLocation) {
        // Works for servers too, because cdoServicesLocation and sdoServicesLocation are both 1.
        FetchPart(cdoServicesLocation);
        FSysServiceLocation = std::make_unique<TSysServiceLocation>(FSysInfoR);
    }
    return FSysServiceLocation.get();
}

// The caller passes the option because the connection part is 2 in either enumeration but is typed
// differently. There is no fetched mark, so while the value stays empty each call asks the service
// again.
QString TSysInfoSrv::DictionaryCnxnStrValue(int aOption)
{
    const QString key = QStringLiteral("DictionaryCnxnStr");
    if (ReadString(key).isEmpty() && FOnDemandData) {
        const QString fetched = FOnDemandData(FInstallationNumber, aOption);
        // With the name missing, all fetched lines are appended; with the name present but empty,
        // just its value is filled in, without recording a change.
        if (IndexOfName(*FSysInfoR, key) < 0)
            FSysInfoR->append(SplitLines(fetched));
        else
            SetRaw(key, ValueOfName(SplitLines(fetched), key), false);
    }
    return ReadString(key);
}

TSysClient::TSysClient(const QString& aText) : TSysInfoSrv(aText) {}

TSysClient::~TSysClient() = default;

// "DirComunes" takes precedence, and "Comunes" is read when it is missing or empty.
QString TSysClient::CommonDir() const
{
    const QString dir = ReadString(QStringLiteral("DirComunes"));
    return dir.isEmpty() ? ReadString(QStringLiteral("Comunes")) : dir;
}

TConnectionInfo* TSysClient::ConnectionInfo()
{
    // No fetch is needed: the view works on the lines the record already holds.
    if (!FConnectionInfo)
        FConnectionInfo = std::make_unique<TConnectionInfo>(FSysInfoR);
    return FConnectionInfo.get();
}

TCUConfig* TSysClient::CUConfig()
{
    if (!FCUConfig) {
        FetchPart(cdoCUConfig);
        FCUConfig = std::make_unique<TCUConfig>(FSysInfoR);
    }
    return FCUConfig.get();
}

TSysExpOptions* TSysClient::SysExpOptions()
{
    if (!FSysExpOptions) {
        // Has to precede the construction below, because TSysExpOptions collects its items from
        // the lines in its constructor.
        FetchPart(cdoExportOptions);
        FSysExpOptions = std::make_unique<TSysExpOptions>(FSysInfoR);
    }
    return FSysExpOptions.get();
}

// "S" and "True" count as set in any letter case; anything else, an empty value or "1" included,
// is false.
bool TSysServer::Flag(const QString& aKey) const
{
    const QString v = ReadString(aKey);
    return SameText(v, QStringLiteral("S")) || SameText(v, QStringLiteral("True"));
}

TSysList::TSysList(const QString& aText) : FText(aText), FLines(SplitLines(aText)) {}

QString TSysList::ErrorText() const { return ValueOfName(FLines, kError); }

// --- Gateway ----------------------------------------------------------------------------------------------------------

namespace {

// Neither checks for an error nor installs a fetcher; GetClientNewInstance does both afterwards.
std::unique_ptr<TSysClientW> NewClient(const QString& n)
{
    auto client = std::make_unique<TSysClientW>(TQxSysInfoStub::GetClient(n, cdoBasic));
    return client;
}

void InstallClientFetcher(TSysInfoSrv& record)
{
    // Captures nothing and receives the number from the record, so the function does not depend on
    // the lifetime of any gateway object.
    record.SetOnDemandData([](const QString& number, int option) {
        return TQxSysInfoStub::GetClient(number, static_cast<TClientDataOption>(option));
    });
}

void InstallServerFetcher(TSysInfoSrv& record)
{
    record.SetOnDemandData([](const QString& number, int option) {
        return TQxSysInfoStub::GetServer(number, static_cast<TServerDataOption>(option));
    });
}

}  // namespace

TSysClient* TQxSysInfoGateWay::GetClient(const QString& aInstallationNumber)
{
    RefuseInsideComPlus();
    // Asked before the old instance is dropped: if the call raises, the previous client and the
    // pointers to it remain valid.
    const QString answer = TQxSysInfoStub::GetClient(aInstallationNumber, cdoBasic);
    TheInstances().Client.reset();
    TheInstances().Client = std::make_unique<TSysClientW>(answer);
    // Runs after the slot is filled, so on an error answer the previous client is already gone.
    // The fetcher is installed only on a record that passed this check.
    RaiseIfError(*TheInstances().Client);
    InstallClientFetcher(*TheInstances().Client);
    return TheInstances().Client.get();
}

TSysServer* TQxSysInfoGateWay::GetServer(const QString& aInstallationNumber)
{
    RefuseInsideComPlus();
    const QString answer = TQxSysInfoStub::GetServer(aInstallationNumber, sdoBasic);
    TheInstances().Server.reset();
    TheInstances().Server = std::make_unique<TSysServerW>(answer);
    RaiseIfError(*TheInstances().Server);
    InstallServerFetcher(*TheInstances().Server);
    return TheInstances().Server.get();
}

TSysClients* TQxSysInfoGateWay::GetClients(TTypeSystem aTypeSystem)
{
    RefuseInsideComPlus();
    // The new list is complete before the assignment destroys the old one, so a raising stub call
    // leaves the old list in place.
    TheInstances().Clients = std::make_unique<TSysClients>(TQxSysInfoStub::GetClients(ToEnum(aTypeSystem)));
    if (TheInstances().Clients->ThereIsException())
        throw Exception(TheInstances().Clients->ErrorText());
    return TheInstances().Clients.get();
}

TSysServers* TQxSysInfoGateWay::GetServers(TTypeSystem aTypeSystem)
{
    RefuseInsideComPlus();
    TheInstances().Servers = std::make_unique<TSysServers>(TQxSysInfoStub::GetServers(ToEnum(aTypeSystem)));
    if (TheInstances().Servers->ThereIsException())
        throw Exception(TheInstances().Servers->ErrorText());
    return TheInstances().Servers.get();
}

TSysPlatformServer* TQxSysInfoGateWay::GetPlatformServer()
{
    RefuseInsideComPlus();
    const QString answer = TQxSysInfoStub::GetPlatformServer();
    TheInstances().PlatformServer.reset();
    TheInstances().PlatformServer = std::make_unique<TSysPlatformServer>(answer);
    // Platform records get no fetcher; a single call brings all their data.
    RaiseIfError(*TheInstances().PlatformServer);
    return TheInstances().PlatformServer.get();
}

TSysPlatformClient* TQxSysInfoGateWay::GetPlatformClient()
{
    RefuseInsideComPlus();
    const QString answer = TQxSysInfoStub::GetPlatformClient();
    TheInstances().PlatformClient.reset();
    TheInstances().PlatformClient = std::make_unique<TSysPlatformClient>(answer);
    RaiseIfError(*TheInstances().PlatformClient);
    return TheInstances().PlatformClient.get();
}

// Leaves the shared instance alone, so pointers from GetClient stay valid. On an error answer the
// exception frees the new record.
std::unique_ptr<TSysClientW> TQxSysInfoGateWay::GetClientNewInstance(const QString& aInstallationNumber)
{
    auto client = NewClient(aInstallationNumber);
    RaiseIfError(*client);
    InstallClientFetcher(*client);
    return client;
}

std::unique_ptr<TSysServerW> TQxSysInfoGateWay::GetServerNewInstance(const QString& aInstallationNumber)
{
    auto server = std::make_unique<TSysServerW>(TQxSysInfoStub::GetServer(aInstallationNumber, sdoBasic));
    RaiseIfError(*server);
    InstallServerFetcher(*server);
    return server;
}

std::unique_ptr<TSysClients> TQxSysInfoGateWay::GetClientsNewInstance(TTypeSystem aTypeSystem)
{
    auto list = std::make_unique<TSysClients>(TQxSysInfoStub::GetClients(ToEnum(aTypeSystem)));
    if (list->ThereIsException())
        throw Exception(list->ErrorText());
    return list;
}

std::unique_ptr<TSysServers> TQxSysInfoGateWay::GetServersNewInstance(TTypeSystem aTypeSystem)
{
    auto list = std::make_unique<TSysServers>(TQxSysInfoStub::GetServers(ToEnum(aTypeSystem)));
    if (list->ThereIsException())
        throw Exception(list->ErrorText());
    return list;
}

std::unique_ptr<TSysPlatformServer> TQxSysInfoGateWay::GetPlatformServerNewInstance()
{
    auto record = std::make_unique<TSysPlatformServer>(TQxSysInfoStub::GetPlatformServer());
    RaiseIfError(*record);
    return record;
}

std::unique_ptr<TSysPlatformClient> TQxSysInfoGateWay::GetPlatformClientNewInstance()
{
    auto record = std::make_unique<TSysPlatformClient>(TQxSysInfoStub::GetPlatformClient());
    RaiseIfError(*record);
    return record;
}

bool TQxSysInfoGateWay::SetClient(TSysClientW& aSysClient)
{
    ManagedLog().Write(ltAudit, QStringLiteral("TQxSysInfoGateWay.SetClient Invocador") + ExeFileName());
    const QString number = aSysClient.InstallationNumber();
    // May fetch and merge the export part first. That does not disturb the pending changes, since
    // Merge leaves the modified values alone.
    TSysExpOptions* options = aSysClient.SysExpOptions();
    // The record and its two views each keep their own changes, hence three calls. Storing the
    // results separately makes sure all three are sent; chaining the calls with && would skip the
    // rest after a false.
    const bool record = TQxSysInfoStub::SetClient(number, aSysClient.ModifiedValues());
    const bool connection = TQxSysInfoStub::SetClient(number, aSysClient.ConnectionInfo()->ModifiedValues());
    const bool exports = TQxSysInfoStub::SetClient(number, options->ModifiedValues());
    // Cleared whatever the results were, so after a false the caller has to write the values again
    // before another SetClient can send them.
    aSysClient.ClearModifiedValues();
    aSysClient.ConnectionInfo()->ClearModifiedValues();
    options->ClearModifiedValues();
    return record && connection && exports;
}

bool TQxSysInfoGateWay::SetClientCurrentUser(TSysClientW& aSysClient)
{
    ManagedLog().Write(ltAudit, QStringLiteral("TQxSysInfoGateWay.SetClientCurrentUser Invocador") + ExeFileName());
    // Sends the changes made through the CUConfig view, which SetClient does not send.
    TCUConfig* config = aSysClient.CUConfig();
    const bool ok = TQxSysInfoStub::SetClientCurrentUser(aSysClient.InstallationNumber(), config->ModifiedValues());
    config->ClearModifiedValues();
    return ok;
}

bool TQxSysInfoGateWay::SetServer(TSysServerW& aSysServer)
{
    // Covers values written on the record itself; changes made through its service-location view
    // are kept in that view's own list.
    const bool ok = TQxSysInfoStub::SetServer(aSysServer.InstallationNumber(), aSysServer.ModifiedValues());
    aSysServer.ClearModifiedValues();
    return ok;
}

bool TQxSysInfoGateWay::SetPlatformServer(TSysPlatformServer& aSysPlatformServer)
{
    const bool ok = TQxSysInfoStub::SetPlatformServer(aSysPlatformServer.ModifiedValues());
    aSysPlatformServer.ClearModifiedValues();
    return ok;
}

bool TQxSysInfoGateWay::SetPlatformClient(TSysPlatformClient& aSysPlatformClient)
{
    const bool ok = TQxSysInfoStub::SetPlatformClient(aSysPlatformClient.ModifiedValues());
    aSysPlatformClient.ClearModifiedValues();
    return ok;
}

void TQxSysInfoGateWay::Execute(const QString& ProcessLogicalName, const QString& InputParams, QString& OutPutParams)
{
    QString out;
    TSysInfoExecute answer(TQxSysInfoStub::Execute(ProcessLogicalName, InputParams, out));
    // Raises before OutPutParams is assigned, so on an error the caller's variable keeps its
    // value.
    RaiseIfError(answer);
    // A line "OutPutParams" in the answer wins over the stub's out parameter even when its value
    // is empty, because its presence is tested, not its content.
    OutPutParams = IndexOfName(answer.Lines(), QStringLiteral("OutPutParams")) >= 0 ? answer.OutputParam() : out;
}

void TQxSysInfoGateWay::InterrupServices() { TQxSysInfoStub::InterruptServices(); }

void TQxSysInfoGateWay::ReleaseServices() { TQxSysInfoStub::ReleaseServices(); }

bool TQxSysInfoGateWay::ServicesInterruped() { return TQxSysInfoStub::ServicesInterruped(); }

// Destroys all six shared instances, so pointers from earlier Get calls must no longer be used.
void TQxSysInfoGateWay::ResetInstances() { TheInstances() = Instances(); }
