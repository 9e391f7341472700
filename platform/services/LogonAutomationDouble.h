#pragma once
// A logon object for tests: answers set by the test, every call recorded with its arguments (passwords as given,
// so a test can check what was passed; never use it outside tests).

#include "platform/services/LogonAutomation.h"

#include <QList>
#include <QStringList>

namespace services {

class LogonAutomationDouble : public ILogonAutomation {
public:
    // The answers: result and error text of each operation, the state code and the companies (id, name).
    bool UserResult = true;
    QString UserError;
    bool CompanyResult = true;
    QString CompanyError;
    bool ServerResult = false;
    QString ServerError;
    int State = logstate::Ok;
    QList<QPair<QString, QString>> CompanyRows;

    // The calls, one line each: "LogWebUser|<installation>|<user>|<reserved>|<password>",
    // "LogWebCompany|<company>", "LogServerUserEx|<installation>|<mode>|<user>|<password>|<company>|<reserved>|
    // <window>|<kind>|<menu id>", "DropInterface", "Companies", "LogState".
    QStringList Calls;

    bool LogWebUser(const QByteArray& installation, const QString& user, int reserved, const QString& password,
                    QString& error) override;
    bool LogWebCompany(const QString& company, QString& error) override;
    bool LogServerUserEx(const QByteArray& installation, int mode, const QString& user, const QString& password,
                         const QString& company, int reserved, quintptr window, int kind, const QString& menuId,
                         QString& result) override;
    void DropInterface() override;
    int LogState() override;
    std::shared_ptr<db::Recordset> Companies() override;
};

}  // namespace services
