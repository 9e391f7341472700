#pragma once
// The logon service of the session: the operations the program calls on it, and the local implementation that
// serves them on Linux from a configuration file of the machine.
//
// A failing operation raises EOleSysError with the service's message (the counterpart of a failing call result).

#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace services {

class IUser {
public:
    virtual ~IUser() = default;
    virtual QString Name() = 0;
    virtual QString Code() = 0;
};

class ICompany {
public:
    virtual ~ICompany() = default;
    virtual QString Name() = 0;
    virtual QString DataDir() = 0;
    virtual QString Id() = 0;
    virtual QString ConnectionString() = 0;  // enciphered (ConnectionCipher.h)
};

class IInstallation {
public:
    virtual ~IInstallation() = default;
    virtual QString CountryCode() = 0;
    virtual QString SystemType() = 0;
};

class IResources {
public:
    virtual ~IResources() = default;
    virtual QString ImageName(int kind) = 0;  // 0 splash, 1 login
    virtual QString LibraryName() = 0;        // file of the resource library
};

class IApplicationNotifier {
public:
    virtual ~IApplicationNotifier() = default;
    virtual void SendNotification(const QString& terminalName, int code, const QString& params) = 0;
    virtual void BroadcastNotification(int code, const QString& params) = 0;
};

class ILogOn {
public:
    virtual ~ILogOn() = default;
    virtual bool LogOn(const QString& installationData, const QString& user, const QString& company,
                       const QString& programFolder, quintptr windowHandle, int reserved) = 0;
    virtual QString InstallationNumber() = 0;
    virtual QString ConfigDir() = 0;
    virtual QString SystemDir() = 0;
    virtual int LogState() = 0;
    virtual std::shared_ptr<IUser> ActiveUser() = 0;        // nullptr when nobody is logged on
    virtual std::shared_ptr<ICompany> ActiveCompany() = 0;  // nullptr when no company is active
    virtual void LogOff() = 0;
    virtual bool ActivateProcess(int module, const QString& menuId) = 0;
    virtual QString Options() = 0;
    virtual QString SuiteIni() = 0;
    virtual QString CommonDir() = 0;
    virtual std::shared_ptr<IInstallation> Installation() = 0;
    virtual std::shared_ptr<IResources> Resources() = 0;
    virtual QString SystemConnectionString(const QString& installationNumber) = 0;  // enciphered
    virtual std::shared_ptr<IApplicationNotifier> ApplicationNotifier() = 0;        // nullptr when there is none
    // The suite's users, its version text, its system name and its installed modules (one letter per module).
    virtual QStringList Users() = 0;
    virtual QString SuiteVersion() = 0;
    virtual QString SystemName() = 0;
    virtual QString InstalledModules() = 0;
};

// Logon state codes the local service reports.
namespace logstate {
inline constexpr int Ok = 0;            // also: no access to the process
inline constexpr int NotAvailable = 1;  // nobody logged on
inline constexpr int CompanySuspended = 13;
inline constexpr int UserBlocked = 15;
}  // namespace logstate

OVLN_DECLARE_EXCEPTION(ELogOnConfigError, Exception)

// --- Local configuration ------------------------------------------------------------------------------------------
//
// UTF-8 text of sections and lines name=value; lines starting with ";" or "#" and blank lines are skipped; section
// and names are compared without regard to letter case.
//
//   [Instalacion]            the installation: SystemDir, ConfigDir, CommonDir, CountryCode, SystemType,
//                            SuiteVersion, SystemName, InstalledModules, Options, SuiteIni (a file whose text the
//                            service hands out), SystemConnectionString, ResourceLibrary, SplashImage, LoginImage
//   [Empresa <id>]           one per company: Name, DataDir, ConnectionString, Users (comma-separated logins, "*"
//                            for all), Suspended (S/N)
//   [Usuario <login>]        one per user: Name, Code (the login when absent), Blocked (S/N), Processes
//                            (comma-separated module numbers or menu ids, "*" for all), Password (the salted
//                            hash that ovln-logon-cipher writes, PasswordHash.h; no password is ever kept in
//                            clear), AutoLogon (S/N: the touch login's silent attempt may enter without a
//                            typed password)
//
// Connection strings may stand enciphered (ConnectionCipher.h) or in plain text; the service always hands them out
// enciphered.

struct LogOnCompany {
    QString Id, Name, DataDir, ConnectionString;
    QStringList Users;
    bool Suspended = false;
};

struct LogOnUser {
    QString Login, Name, Code;
    QStringList Processes;
    bool Blocked = false;
    QString PasswordHash;  // empty: no password login for this user
    bool AutoLogon = false;
};

struct LogOnConfig {
    QHash<QString, QString> Installation;  // upper-cased names
    QList<LogOnCompany> Companies;
    QList<LogOnUser> Users;

    QString Value(const QString& name) const { return Installation.value(name.toUpper()); }
    const LogOnCompany* FindCompany(const QString& idOrName) const;
    const LogOnUser* FindUser(const QString& login) const;
};

// Reads a configuration text. ELogOnConfigError "La configuración del servicio de sesión <source> no es válida:
// <reason> (línea <n>)" for a line that is neither a section, a comment nor name=value, a name outside a section,
// an unknown section, a section given twice, a company without connection string, or no [Instalacion] section.
LogOnConfig ParseLogOnConfig(const QString& text, const QString& source);

// Reads the file; ELogOnConfigError "No se encontró la configuración del servicio de sesión: <file>" when it is
// missing or unreadable.
LogOnConfig LoadLogOnConfig(const QString& fileName);

// The configuration file of this machine: "logon.ini" in the machine settings folder.
QString DefaultLogOnConfigFile();

// The local service over a configuration; installationNumber is the machine's installation number.
std::shared_ptr<ILogOn> CreateLocalLogOn(const LogOnConfig& config, const QString& installationNumber);

// The local service of this machine: its configuration file and its installation number. Raises
// ELogOnConfigError for a missing or malformed configuration or when the machine has no installation number.
std::shared_ptr<ILogOn> CreateMachineLogOn();

}  // namespace services
