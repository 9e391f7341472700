/*
 * Gives typed access to the text answers of a service, where a value is found by its key on each
 * call and not kept in a field of its own. The gateway hands out a record, getters read its lines,
 * and parts of a client or server record can be fetched later and merged into the same lines.
 * Views share those lines with their record, but every object keeps its own list of changes.
 * Setters work on the local record only; nothing reaches the service until the object is passed to
 * the matching Set method of the gateway.
 */
#pragma once
// The program's entry to the system-information service: typed views over the records the service answers
// (lines name=value whose values carry a type tag), the process-wide record instances, and the sending of changed
// values.
//
// Tags: "<S>" text, "<N>" integer, "<B>" Boolean ("True"/"False"), "<Y>" text in Windows-1252 as upper-case
// hexadecimal. A record whose value of "SysInfoException" is not empty carries the service's error.
//
// Lifetime of the process-wide instances: GetClient, GetServer, GetClients, GetServers, GetPlatformServer and
// GetPlatformClient answer an object owned by the gateway; it stays valid until the next call of the same getter
// (which frees it) or until ResetInstances. The NewInstance getters answer an object the caller owns.

#include "foundation/uQxSysConstants.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The record line that holds the record's own installation number.
inline const QString SysInfoInstallationKey = QStringLiteral("NumeroInstalacion");

// Holds either its own lines or a share of another record's. A value written through a view shows
// up in the record it came from, since both hold the same list, but the change is noted only in
// the object it was written through. Copying a plain TSysInfo copies the pointer and not the
// lines, so the copy is a view too.
class TSysInfo {
public:
    // A record that owns its lines, read from an answer text.
    explicit TSysInfo(const QString& aText = QString());
    // A view over the lines of another record.
    explicit TSysInfo(std::shared_ptr<QStringList> aLines);
    // Virtual because the derived records add owned parts, and deleting one through a base pointer
    // has to free those as well.
    virtual ~TSysInfo();

    // Takes no default, so an absent line and an empty text can look alike to the caller. RawValue
    // tells them apart: it gives "<S>" for an empty text that is there and "" for a missing line.
    QString ReadString(const QString& aProperty) const;
    // The caller picks the answer for a missing value. The port getters below pass 0, so a result
    // of 0 can mean that the record has no such line and not that the service sent a zero.
    int ReadInteger(const QString& aProperty, int aDefault) const;
    bool ReadBool(const QString& aProperty, bool aDefault) const;
    // For text kept as hexadecimal bytes, which lets characters such as a line break sit in a
    // value without splitting the record line. With the <Y> tag, "<Y>4131" stands for "A1": 41 is
    // A and 31 is the digit 1.
    QString ReadBinary(const QString& aProperty, const QString& aDefault) const;
    // The value as it stands, tag included ("" when absent).
    QString RawValue(const QString& aProperty) const;

    bool WriteString(const QString& aProperty, const QString& aValue);
    bool WriteInteger(const QString& aProperty, int aValue);
    bool WriteBool(const QString& aProperty, bool aValue);
    // Counterpart of ReadBinary. Each character becomes two upper-case digits, so "é" is stored as
    // E9. Characters that Windows-1252 lacks have no byte to stand for them, so keep them out of
    // values written this way.
    bool WriteBinary(const QString& aProperty, const QString& aValue);

    // Test this before using the values of a fresh answer. The getters hand back defaults such as
    // 0 or false that look like real data, so a caller who skips the test can take a failed
    // request for an empty configuration.
    bool HasError() const;
    QString ErrorText() const;

    // Every name=value line of aText replaces the value of the first line with that name, or is appended.
    void Merge(const QString& aText);

    // The change text: one line name=tagged value per write since the last clear.
    QString ModifiedValues() const;
    // Has to follow a successful send, or the next change text repeats writes the service already
    // has. It is not virtual and acts on this object's list alone, so views handed out by the
    // record need a clear of their own.
    void ClearModifiedValues();

    // Answers a reference into the shared list, so its content changes when this record, or a view
    // on it, is written or merged. Take a copy before looping over it if the loop body writes
    // values.
    const QStringList& Lines() const { return *FSysInfoR; }
    QString Text() const;

protected:
    // Expects the tag to be on the value already, so each typed writer must put its own tag in
    // front before it calls this.
    void SetRaw(const QString& aProperty, const QString& aTaggedValue, bool aRecordChange);
    // Must never be null, since Lines dereferences it without a test. Shared ownership keeps the
    // lines alive while one record or view still holds them, so it does not matter whether a view
    // or its record is destroyed first.
    std::shared_ptr<QStringList> FSysInfoR;
    // A plain member and not shared, unlike the lines. To send everything changed in a client, its
    // own list and those of its views have to be gathered separately.
    QStringList FModifiedValues;
};

// Has text getters and no setters of its own. It inherits both base constructors, so it can stand
// on an answer text or over the lines of another record.
class TSysServiceLocation : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    QString AccessBoardControl() const;
    QString BoardControl() const;
    QString Centralization() const;
    QString ControlRemoteAccess() const;
    QString CopySecurity() const;
    QString Depuration() const;
    QString VorpWeb() const;
    QString Monitoring() const;
};

// Fetches an on-demand part: installation number, data option.
using TOnDemandData = std::function<QString(const QString& aInstallationNumber, int aDataOption)>;

// Base of the client and server records, which know their installation and can load parts of
// themselves later. The owned pointer to the location part makes it non-copyable, so pass it by
// reference or hand over its unique_ptr.
class TSysInfoSrv : public TSysInfo {
public:
    explicit TSysInfoSrv(const QString& aText);
    ~TSysInfoSrv() override;
    // The record keeps ownership of the object, so the caller must not delete it or use the
    // pointer once the record is gone.
    TSysServiceLocation* SysServiceLocation();
    const QString& InstallationNumber() const { return FInstallationNumber; }
    // Install the fetcher before the first call that needs an on-demand part; without one, only
    // what the answer text held can be found. The function is stored in the record, so whatever it
    // captures by reference or pointer has to live as long as the record does.
    void SetOnDemandData(TOnDemandData aFetcher) { FOnDemandData = std::move(aFetcher); }

protected:
    // Fetches the part of aOption (when a fetcher is installed) and merges it into the record.
    void FetchPart(int aOption);
    // Not const, since getting the value may load a part and so change the lines. That is why
    // DictionaryCnxnStr cannot be called on a const client or server, while the plain getters can.
    QString DictionaryCnxnStrValue(int aOption);
    TOnDemandData FOnDemandData;
    QString FInstallationNumber;

private:
    std::unique_ptr<TSysServiceLocation> FSysServiceLocation;
};

// Connection settings in three groups, Data, LookUp and Report, each with its own component, port
// and timeout. The setters drop the Boolean that the write methods answer; a caller who needs it
// has to call WriteString or WriteInteger directly with the same key.
class TConnectionInfo : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    // The one value here without a setter; the other getters each have one.
    QString DataCompList() const { return ReadString(QStringLiteral("DataCompList")); }
    QString DataCompName() const { return ReadString(QStringLiteral("DataCompName")); }
    QString LookUpCompList() const { return ReadString(QStringLiteral("LookUpCompList")); }
    QString LookUpCompName() const { return ReadString(QStringLiteral("LookUpCompName")); }
    QString ReportCompList() const { return ReadString(QStringLiteral("ReportCompList")); }
    QString ReportCompName() const { return ReadString(QStringLiteral("ReportCompName")); }
    QString ServerGUID() const { return ReadString(QStringLiteral("ServerGUID")); }
    QString ServerName() const { return ReadString(QStringLiteral("ServerName")); }
    int DataConnType() const { return ReadInteger(QStringLiteral("DataConnType"), 0); }
    int DataPort() const { return ReadInteger(QStringLiteral("DataPort"), 0); }
    int LookUpConnType() const { return ReadInteger(QStringLiteral("LookUpConnType"), 0); }
    int ReportConnType() const { return ReadInteger(QStringLiteral("ReportConnType"), 0); }
    int ReportPort() const { return ReadInteger(QStringLiteral("ReportPort"), 0); }
    int DataTimeOut() const { return ReadInteger(QStringLiteral("DataTimeout"), 0); }
    // The key has a small u, "LookupPort", while the neighbouring keys start with "LookUp". Getter
    // and setter have to keep the same spelling, or a port that was set would not be read back.
    int LookUpPort() const { return ReadInteger(QStringLiteral("LookupPort"), 0); }
    int LookUpTimeOut() const { return ReadInteger(QStringLiteral("LookUpTimeout"), 0); }
    int ReportTimeOut() const { return ReadInteger(QStringLiteral("ReportTimeout"), 0); }
    // Counts as true when the record has no such line, unlike the numbers above, which fall back
    // to 0.
    bool UniqueConnection() const { return ReadBool(QStringLiteral("UniqueConnection"), true); }

    void SetDataCompName(const QString& v) { WriteString(QStringLiteral("DataCompName"), v); }
    void SetLookUpCompList(const QString& v) { WriteString(QStringLiteral("LookUpCompList"), v); }
    void SetLookUpCompName(const QString& v) { WriteString(QStringLiteral("LookUpCompName"), v); }
    void SetReportCompList(const QString& v) { WriteString(QStringLiteral("ReportCompList"), v); }
    void SetReportCompName(const QString& v) { WriteString(QStringLiteral("ReportCompName"), v); }
    void SetServerGUID(const QString& v) { WriteString(QStringLiteral("ServerGUID"), v); }
    void SetServerName(const QString& v) { WriteString(QStringLiteral("ServerName"), v); }
    void SetDataConnType(int v) { WriteInteger(QStringLiteral("DataConnType"), v); }
    void SetDataPort(int v) { WriteInteger(QStringLiteral("DataPort"), v); }
    void SetLookUpConnType(int v) { WriteInteger(QStringLiteral("LookUpConnType"), v); }
    void SetReportConnType(int v) { WriteInteger(QStringLiteral("ReportConnType"), v); }
    void SetReportPort(int v) { WriteInteger(QStringLiteral("ReportPort"), v); }
    void SetDataTimeOut(int v) { WriteInteger(QStringLiteral("DataTimeout"), v); }
    void SetLookUpPort(int v) { WriteInteger(QStringLiteral("LookupPort"), v); }
    void SetLookUpTimeOut(int v) { WriteInteger(QStringLiteral("LookUpTimeout"), v); }
    void SetReportTimeOut(int v) { WriteInteger(QStringLiteral("ReportTimeout"), v); }
    void SetUniqueConnection(bool v) { WriteBool(QStringLiteral("UniqueConnection"), v); }
};

// The method names differ from the stored keys: Company, for instance, reads UltimoAccesoEmpresa.
// Search for the key, not the method name, when tracing a value to the service. With no line
// present, NetUser is false, while the two Show options and UpdateAutomatic are true.
class TCUConfig : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    QString Company() const { return ReadString(QStringLiteral("UltimoAccesoEmpresa")); }
    QString DefaultDestination() const { return ReadString(QStringLiteral("DefaultDestination")); }
    QString Domain() const { return ReadString(QStringLiteral("UltimoAccesoDominio")); }
    bool NetUser() const { return ReadBool(QStringLiteral("UsaLogueoRed"), false); }
    bool ShowCopyRight() const { return ReadBool(QStringLiteral("ShowCopyRight"), true); }
    bool ShowMenuImage() const { return ReadBool(QStringLiteral("ShowMenuImage"), true); }
    bool UpdateAutomatic() const { return ReadBool(QStringLiteral("UpdateAutomatico"), true); }
    QString User() const { return ReadString(QStringLiteral("UltimoAccesoUsuario")); }

    void SetCompany(const QString& v) { WriteString(QStringLiteral("UltimoAccesoEmpresa"), v); }
    void SetDefaultDestination(const QString& v) { WriteString(QStringLiteral("DefaultDestination"), v); }
    void SetDomain(const QString& v) { WriteString(QStringLiteral("UltimoAccesoDominio"), v); }
    void SetNetUser(bool v) { WriteBool(QStringLiteral("UsaLogueoRed"), v); }
    void SetShowCopyRight(bool v) { WriteBool(QStringLiteral("ShowCopyRight"), v); }
    void SetShowMenuImage(bool v) { WriteBool(QStringLiteral("ShowMenuImage"), v); }
    void SetUpdateAutomatic(bool v) { WriteBool(QStringLiteral("UpdateAutomatico"), v); }
    void SetUser(const QString& v) { WriteString(QStringLiteral("UltimoAccesoUsuario"), v); }
};

// One item of the list below. It offers no constructor from a text, so it is made over existing
// lines, and the key it is given tells which of them is its own.
class TSysExpOption : public TSysInfo {
public:
    TSysExpOption(std::shared_ptr<QStringList> aLines, const QString& aKey);
    const QString& Key() const { return FKey; }
    // The value of COM_Classname in the item's comma-separated name=value list ("" when it cannot be read).
    QString COM_Classname() const;

private:
    QString FKey;
};

// Count and Items work on FItems and not on the lines, so an entry written straight into the
// record with WriteString does not appear as an item. Use Add for new entries.
class TSysExpOptions : public TSysInfo {
public:
    explicit TSysExpOptions(std::shared_ptr<QStringList> aLines);
    ~TSysExpOptions() override;
    int Count() const { return static_cast<int>(FItems.size()); }
    // The index runs from 0 to Count() - 1. With two items, Items(2) throws std::out_of_range, and
    // so does Items(-1), because the cast turns it into a huge number. The pointer stays good when
    // Add makes the vector grow, since only the unique_ptr moves and not the item.
    TSysExpOption* Items(int aIndex) const { return FItems.at(static_cast<size_t>(aIndex)).get(); }
    // Adds an item for the class unless one has it already (letter case ignored).
    void Add(const QString& COM_ClassName);

private:
    std::vector<std::unique_ptr<TSysExpOption>> FItems;
};

class TSysClient : public TSysInfoSrv {
public:
    explicit TSysClient(const QString& aText);
    ~TSysClient() override;

    QString AdmGral() const { return ReadString(QStringLiteral("AdminApp")); }
    bool AdminExist() const { return ReadBool(QStringLiteral("AdminExist"), false); }
    // Client records use the key Categoria while server records use Category, so this getter
    // cannot be moved to the common base as it stands.
    QString Category() const { return ReadString(QStringLiteral("Categoria")); }
    bool CompressedComm() const { return ReadBool(QStringLiteral("CompressedComm"), false); }
    QString CountryCode() const { return ReadString(QStringLiteral("CountryCustomization")); }
    QString CommonDir() const;
    QString Description() const { return ReadString(QStringLiteral("Description")); }
    int Events() const { return ReadInteger(QStringLiteral("AuditEvents"), 0); }
    bool Launch() const { return ReadBool(QStringLiteral("StartUpLaunch"), false); }
    QString Platform() const { return ReadString(QStringLiteral("PlataformaCliente")); }
    QString ConfigDir() const { return ReadString(QStringLiteral("ConfigDir")); }
    QString SystemDir() const { return ReadString(QStringLiteral("SystemDir")); }
    QString SystemType() const { return ReadString(QStringLiteral("TipoSistema")); }
    QString SystemVersion() const { return ReadString(QStringLiteral("SystemVersion")); }
    bool KolvyIniFromFile() const { return ReadBool(QStringLiteral("KolvyIniFromFile"), false); }
    QString WorkingDir() const { return ReadString(QStringLiteral("WorkingDir")); }
    int UpdateExpress() const { return ReadInteger(QStringLiteral("UpdateExpress"), 0); }
    int KolvyCloudPort() const { return ReadInteger(QStringLiteral("KolvyCloudPort"), 0); }
    QString DictionaryCnxnStr() { return DictionaryCnxnStrValue(cdoDictionaryConnection); }
    TConnectionInfo* ConnectionInfo();
    TCUConfig* CUConfig();
    TSysExpOptions* SysExpOptions();
    // Whether the on-demand views exist yet (the gateway sends their changes).
    bool SysExpOptionsRead() const { return FSysExpOptions != nullptr; }
    // Only looks at the pointer, so asking does not create the view or fetch anything. Calling
    // CUConfig() for the same test could do both.
    bool CUConfigRead() const { return FCUConfig != nullptr; }

private:
    std::unique_ptr<TConnectionInfo> FConnectionInfo;
    std::unique_ptr<TCUConfig> FCUConfig;
    std::unique_ptr<TSysExpOptions> FSysExpOptions;
};

// Adds setters but no data, so it reads just like a TSysClient. SetClient asks for this type,
// which keeps a record from GetClient from being sent by mistake.
class TSysClientW : public TSysClient {
public:
    using TSysClient::TSysClient;
    void SetAdmGral(const QString& v) { WriteString(QStringLiteral("AdminApp"), v); }
    void SetAdminExist(bool v) { WriteBool(QStringLiteral("AdminExist"), v); }
    void SetCategory(const QString& v) { WriteString(QStringLiteral("Categoria"), v); }
    void SetCompressedComm(bool v) { WriteBool(QStringLiteral("CompressedComm"), v); }
    void SetCountryCode(const QString& v) { WriteString(QStringLiteral("CountryCode"), v); }
    void SetCommonDir(const QString& v) { WriteString(QStringLiteral("DirComunes"), v); }
    void SetDescription(const QString& v) { WriteString(QStringLiteral("Description"), v); }
    void SetEvents(int v) { WriteInteger(QStringLiteral("AuditEvents"), v); }
    void SetLaunch(bool v) { WriteBool(QStringLiteral("StartUpLaunch"), v); }
    void SetPlatform(const QString& v) { WriteString(QStringLiteral("Plataforma"), v); }
    void SetConfigDir(const QString& v) { WriteString(QStringLiteral("ConfigDir"), v); }
    void SetSystemDir(const QString& v) { WriteString(QStringLiteral("SystemDir"), v); }
    void SetSystemType(const QString& v) { WriteString(QStringLiteral("SystemType"), v); }
    void SetSystemVersion(const QString& v) { WriteString(QStringLiteral("SystemVersion"), v); }
    void SetKolvyIniFromFile(bool v) { WriteBool(QStringLiteral("KolvyIniFromFile"), v); }
    void SetWorkingDir(const QString& v) { WriteString(QStringLiteral("WorkingDir"), v); }
    void SetUpdateExpress(int v) { WriteInteger(QStringLiteral("UpdateExpress"), v); }
    void SetKolvyCloudPort(int v) { WriteInteger(QStringLiteral("KolvyCloudPort"), v); }
};

// Its Boolean values come in two forms beside the usual tag: text flags read through Flag, and
// integers compared with 1. Check which form a key uses before adding a getter, because each
// setter has to write what its getter understands.
class TSysServer : public TSysInfoSrv {
public:
    explicit TSysServer(const QString& aText) : TSysInfoSrv(aText) {}

    QString Category() const { return ReadString(QStringLiteral("Category")); }
    QString CommonDir() const { return ReadString(QStringLiteral("DirComunes")); }
    bool CompUserInteract() const { return Flag(QStringLiteral("COMP_USUARIOINTERACTIVO")); }
    bool CompUseRol() const { return Flag(QStringLiteral("COMP_USARROLES")); }
    QString ConfigDir() const { return ReadString(QStringLiteral("ConfigDir")); }
    QString ConnectionStream() const { return ReadBinary(QStringLiteral("ConnectionStream"), QString()); }
    QString CountryCode() const { return ReadString(QStringLiteral("CountryCustomization")); }
    QString Description() const { return ReadString(QStringLiteral("Description")); }
    QString DictionaryCnxnStr() { return DictionaryCnxnStrValue(sdoDictionaryConnection); }
    QString DictionaryDomainID() const { return ReadString(QStringLiteral("DictionaryDomainId")); }
    QString DictionaryName() const { return ReadString(QStringLiteral("DictionaryName")); }
    QString DictionaryServer() const { return ReadString(QStringLiteral("DictionaryServer")); }
    QString DictionaryTypeDB() const { return ReadString(QStringLiteral("DictionaryTypeDB")); }
    QString DictionaryUserName() const { return ReadString(QStringLiteral("DictionaryUserName")); }
    QString HotFixNumber() const { return ReadString(QStringLiteral("HotFixNumber")); }
    bool MonoUser() const { return Flag(QStringLiteral("MonoUsuario")); }
    // Only the exact number 1 counts as on; a missing line gives 0 and so reads as false, and so
    // would a 2.
    bool FimoBackupEnable() const { return ReadInteger(QStringLiteral("fimoBackupEnable"), 0) == 1; }
    bool FimoBackupInitialized() const { return ReadInteger(QStringLiteral("FimoBackupInicializado"), 0) == 1; }
    QString Platform() const { return ReadString(QStringLiteral("PlataformaServer")); }
    int Port() const { return ReadInteger(QStringLiteral("Port"), 0); }
    QString ServerVersion() const { return ReadString(QStringLiteral("ServerVersion")); }
    QString SystemDir() const { return ReadString(QStringLiteral("ServerSystemDir")); }
    QString SystemType() const { return ReadString(QStringLiteral("TipoSistema")); }
    int KolvyCloudPort() const { return ReadInteger(QStringLiteral("KolvyCloudPort"), 0); }
    // The comparison respects letter case, so "Vandrel" would not match.
    bool IsVandrel() const { return Platform() == QStringLiteral("VANDREL"); }
    QString ShareSystemFolder() const { return ReadString(QStringLiteral("NombreShareCarpetaSistema")); }
    QString ShareClientIntallerFolder() const
    {
        return ReadString(QStringLiteral("NombreShareCarpetaInstaladorCliente"));
    }
    QString ShareUpdateFolder() const { return ReadString(QStringLiteral("NombreShareCarpetaUpdate")); }

protected:
    // "S" or "True" (any case) is set.
    bool Flag(const QString& aKey) const;
};

class TSysServerW : public TSysServer {
public:
    using TSysServer::TSysServer;
    void SetCategory(const QString& v) { WriteString(QStringLiteral("Category"), v); }
    void SetCommonDir(const QString& v) { WriteString(QStringLiteral("DirComunes"), v); }
    void SetCompUserInteract(bool v)
    {
        // Written as the text S or N and not with WriteBool, to suit Flag: true becomes "S", which
        // Flag takes as set, and false becomes "N", which it does not.
        WriteString(QStringLiteral("COMP_USUARIOINTERACTIVO"), v ? QStringLiteral("S") : QStringLiteral("N"));
    }
    void SetCompUseRol(bool v)
    {
        WriteString(QStringLiteral("COMP_USARROLES"), v ? QStringLiteral("S") : QStringLiteral("N"));
    }
    void SetConfigDir(const QString& v) { WriteString(QStringLiteral("ConfigDir"), v); }
    void SetConnectionStream(const QString& v) { WriteBinary(QStringLiteral("ConnectionStream"), v); }
    void SetCountryCode(const QString& v) { WriteString(QStringLiteral("CountryCode"), v); }
    void SetDescription(const QString& v) { WriteString(QStringLiteral("Description"), v); }
    void SetDictionaryCnxnStr(const QString& v) { WriteString(QStringLiteral("DictionaryCnxnStr"), v); }
    void SetDictionaryDomainID(const QString& v) { WriteString(QStringLiteral("DictionaryDomainId"), v); }
    void SetDictionaryName(const QString& v) { WriteString(QStringLiteral("DictionaryName"), v); }
    void SetDictionaryServer(const QString& v) { WriteString(QStringLiteral("DictionaryServer"), v); }
    void SetDictionaryTypeDB(const QString& v) { WriteString(QStringLiteral("DictionaryTypeDB"), v); }
    void SetDictionaryUserName(const QString& v) { WriteString(QStringLiteral("DictionaryUserName"), v); }
    void SetHotFixNumber(const QString& v) { WriteString(QStringLiteral("HotFixNumber"), v); }
    void SetMonoUser(bool v)
    {
        WriteString(QStringLiteral("MonoUsuario"), v ? QStringLiteral("S") : QStringLiteral("N"));
    }
    void SetFimoBackupEnable(bool v) { WriteInteger(QStringLiteral("fimoBackupEnable"), v ? 1 : 0); }
    void SetFimoBackupInitialized(bool v) { WriteInteger(QStringLiteral("FimoBackupInicializado"), v ? 1 : 0); }
    void SetPlatform(const QString& v) { WriteString(QStringLiteral("PlataformaServer"), v); }
    void SetPort(int v) { WriteInteger(QStringLiteral("Port"), v); }
    void SetServerVersion(const QString& v) { WriteString(QStringLiteral("ServerVersion"), v); }
    void SetSystemDir(const QString& v) { WriteString(QStringLiteral("ServerSystemDir"), v); }
    void SetSystemType(const QString& v) { WriteString(QStringLiteral("SystemType"), v); }
    void SetKolvyCloudPort(int v) { WriteInteger(QStringLiteral("KolvyCloudPort"), v); }
};

class TSysPlatformClient : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    QString CommonFiles() const { return ReadString(QStringLiteral("CommonFiles")); }
    QString CommonFilesZelvo() const { return ReadString(QStringLiteral("CommonFilesZelvo")); }
    QString CommonFilesZelvoClient() const { return ReadString(QStringLiteral("CommonFilesZelvoClient")); }
    QString CommonFilesZelvoShared() const { return ReadString(QStringLiteral("CommonFilesZeltoShared")); }
    void SetCommonFilesZelvoClient(const QString& v) { WriteString(QStringLiteral("CommonFilesZelvoClient"), v); }
    void SetCommonFilesZelvoShared(const QString& v) { WriteString(QStringLiteral("CommonFilesZeltoShared"), v); }
};

class TSysPlatformServer : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    int SocketPort() const { return ReadInteger(QStringLiteral("SocketPort"), 0); }
    int SvcConAccRemPort() const { return ReadInteger(QStringLiteral("SvcConAccRemPort"), 0); }
    QString CommonFiles() const { return ReadString(QStringLiteral("CommonFiles")); }
    QString CommonFilesZelvo() const { return ReadString(QStringLiteral("CommonFilesZelvo")); }
    QString CommonFilesZelvoServer() const { return ReadString(QStringLiteral("CommonFilesZelvoServer")); }
    QString CommonFilesZelvoShared() const { return ReadString(QStringLiteral("CommonFilesZelvoShared")); }
    void SetSocketPort(int v) { WriteInteger(QStringLiteral("SocketPort"), v); }
    void SetSvcConAccRemPort(int v) { WriteInteger(QStringLiteral("SvcConAccRemPort"), v); }
    void SetCommonFilesZelvoServer(const QString& v) { WriteString(QStringLiteral("CommonFilesZelvoServer"), v); }
    void SetCommonFilesZelvoShared(const QString& v) { WriteString(QStringLiteral("CommonFilesZelvoShared"), v); }
};

// These getters use RawValue, so a tag stays in the result: a line Result=<S>OK gives "<S>OK", not
// "OK". Callers have to deal with the tag themselves.
class TSysInfoExecute : public TSysInfo {
public:
    using TSysInfo::TSysInfo;
    QString ProcessLogicalName() const { return RawValue(QStringLiteral("ProcessLogicalName")); }
    QString InputParam() const { return RawValue(QStringLiteral("InputParams")); }
    QString OutputParam() const { return RawValue(QStringLiteral("OutPutParams")); }
    QString Result() const { return RawValue(QStringLiteral("Result")); }
};

// A list answer (GetClients / GetServers).
class TSysList {
public:
    // Unlike the records, a list has no typed values. An error answer also arrives as such an
    // object, so ask ThereIsException before treating the lines as entries.
    explicit TSysList(const QString& aText);
    const QStringList& Lines() const { return FLines; }
    bool ThereIsException() const { return FText.contains(QStringLiteral("SysInfoException")); }
    QString ErrorText() const;

private:
    QString FText;
    QStringList FLines;
};

// Adds no data; being a type apart from TSysServers, it lets the compiler catch a client list used
// where a server list is expected. The base has no virtual destructor, so delete an instance as
// its own type and not through a TSysList pointer.
class TSysClients : public TSysList {
public:
    using TSysList::TSysList;
    const QStringList& Clients() const { return Lines(); }
};

class TSysServers : public TSysList {
public:
    using TSysList::TSysList;
    const QStringList& Servers() const { return Lines(); }
};

// Values to choose from, not bits to combine: they are 0, 1 and 2, so tsVandrel | tsKolvy is 1,
// which is tsKolvy again and not tsBoth.
enum TTypeSystem { tsVandrel, tsKolvy, tsBoth };

// Static methods only, so no object is needed and the instances behind the plain getters are
// common to all callers in the process.
class TQxSysInfoGateWay {
public:
    // Asking for a second installation frees the first client, and with it the objects its
    // ConnectionInfo, CUConfig and SysExpOptions handed out. Code that compares two installations,
    // or runs beside other threads using this getter, should take GetClientNewInstance.
    static TSysClient* GetClient(const QString& aInstallationNumber);
    static TSysServer* GetServer(const QString& aInstallationNumber);
    // There is one instance for the getter and not one per argument: GetClients(tsKolvy) followed
    // by GetClients(tsVandrel) leaves the first pointer dangling.
    static TSysClients* GetClients(TTypeSystem aTypeSystem);
    static TSysServers* GetServers(TTypeSystem aTypeSystem);
    static TSysPlatformServer* GetPlatformServer();
    static TSysPlatformClient* GetPlatformClient();

    // The way to change a client: take this writable record, call its setters, then pass it to
    // SetClient. GetClient answers the type without setters, which SetClient does not accept.
    static std::unique_ptr<TSysClientW> GetClientNewInstance(const QString& aInstallationNumber);
    static std::unique_ptr<TSysServerW> GetServerNewInstance(const QString& aInstallationNumber);
    static std::unique_ptr<TSysClients> GetClientsNewInstance(TTypeSystem aTypeSystem);
    static std::unique_ptr<TSysServers> GetServersNewInstance(TTypeSystem aTypeSystem);
    static std::unique_ptr<TSysPlatformServer> GetPlatformServerNewInstance();
    static std::unique_ptr<TSysPlatformClient> GetPlatformClientNewInstance();

    static bool SetClient(TSysClientW& aSysClient);
    static bool SetClientCurrentUser(TSysClientW& aSysClient);
    static bool SetServer(TSysServerW& aSysServer);
    // Takes the plain record type, as the platform classes carry their setters themselves. The
    // common instance from GetPlatformServer can therefore be changed and sent too, but everyone
    // else holding that pointer sees the new values at once, even before they are sent.
    static bool SetPlatformServer(TSysPlatformServer& aSysPlatformServer);
    static bool SetPlatformClient(TSysPlatformClient& aSysPlatformClient);

    // Raises the service's error; otherwise sets OutPutParams.
    static void Execute(const QString& ProcessLogicalName, const QString& InputParams, QString& OutPutParams);

    static void InterrupServices();
    static void ReleaseServices();
    static bool ServicesInterruped();

    // Frees the process-wide instances (shutdown, tests).
    static void ResetInstances();
};
