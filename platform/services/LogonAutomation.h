#pragma once
// The logon object of the touch login: the user's and the company's login with their answers, the server-side
// login that the touch login falls back on, the active user's companies and the state of the last answer. The local
// implementation serves it from the logon service's configuration (logon.ini, LogOnService.h), with the same state
// codes (logstate); its authentication is a salted password hash per user (PasswordHash.h).

#include "platform/services/LogOnService.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace db {
class Recordset;
}

namespace services {

// The password text of the silent attempt: a login without a typed password, granted only to a user whose
// section allows automatic logon (AutoLogon=S).
inline const QString kSilentLogonPassword = QStringLiteral("AUTO_LG");

class ILogonAutomation {
public:
    virtual ~ILogonAutomation() = default;
    // The user's login on this installation; False with the reason in error (empty when there is nothing to say,
    // as for a silent attempt that is not allowed).
    virtual bool LogWebUser(const QByteArray& installation, const QString& user, int reserved, const QString& password,
                            QString& error) = 0;
    // The logged user's login into a company (its id).
    virtual bool LogWebCompany(const QString& company, QString& error) = 0;
    // User and company at once, as the session's logon does; the local one shows no dialog.
    virtual bool LogServerUserEx(const QByteArray& installation, int mode, const QString& user, const QString& password,
                                 const QString& company, int reserved, quintptr window, int kind, const QString& menuId,
                                 QString& result) = 0;
    // Ends the session's logins (user and company).
    virtual void DropInterface() = 0;
    // State code of the last answer (logstate).
    virtual int LogState() = 0;
    // The active user's companies, a disconnected recordset: field 0 the id, field 1 the name; empty when nobody
    // is logged on.
    virtual std::shared_ptr<db::Recordset> Companies() = 0;
};

// The login as the local logon object sees it: the domain prefix the touch login adds ("Zelvo\") removed.
QString LoginWithoutDomain(const QString& user);

// The local logon object over a configuration; installationNumber is the machine's.
std::shared_ptr<ILogonAutomation> CreateLocalLogonAutomation(const LogOnConfig& config,
                                                             const QString& installationNumber);

// The local logon object of this machine (its logon.ini and installation number); ELogOnConfigError as
// CreateMachineLogOn.
std::shared_ptr<ILogonAutomation> CreateMachineLogonAutomation();

}  // namespace services
