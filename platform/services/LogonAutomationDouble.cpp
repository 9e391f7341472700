/*
 * Serves canned answers: each method first appends a line to Calls, then returns its preset
 * result, copying out the matching error text where the operation has one. No answer depends on
 * the arguments or on earlier calls, so a refused user login does not stop the company login from
 * succeeding, and DropInterface resets nothing. The methods only append to Calls, so its order is
 * the order of the calls.
 */
#include "platform/services/LogonAutomationDouble.h"

#include "platform/db/Recordset.h"

namespace services {

bool LogonAutomationDouble::LogWebUser(const QByteArray& installation, const QString& user, int reserved,
                                       const QString& password, QString& error)
{
    Calls << QStringList{QStringLiteral("LogWebUser"), QString::fromLatin1(installation), user,
                         QString::number(reserved), password}
                 .join(u'|');
    // Overwrites the caller's text even on success: an empty UserError clears whatever was there.
    error = UserError;
    return UserResult;
}

bool LogonAutomationDouble::LogWebCompany(const QString& company, QString& error)
{
    Calls << QStringLiteral("LogWebCompany|") + company;
    error = CompanyError;
    return CompanyResult;
}

bool LogonAutomationDouble::LogServerUserEx(const QByteArray& installation, int mode, const QString& user,
                                            const QString& password, const QString& company, int reserved,
                                            quintptr window, int kind, const QString& menuId, QString& result)
{
    // Numbers are recorded as decimal text, the window handle included.
    Calls << QStringList{QStringLiteral("LogServerUserEx"),
                         QString::fromLatin1(installation),
                         QString::number(mode),
                         user,
                         password,
                         company,
                         QString::number(reserved),
                         QString::number(window),
                         QString::number(kind),
                         menuId}
                 .join(u'|');
    result = ServerError;
    return ServerResult;
}

void LogonAutomationDouble::DropInterface() { Calls << QStringLiteral("DropInterface"); }

int LogonAutomationDouble::LogState()
{
    Calls << QStringLiteral("LogState");
    return State;
}

std::shared_ptr<db::Recordset> LogonAutomationDouble::Companies()
{
    Calls << QStringLiteral("Companies");
    // Built anew from CompanyRows at each call, so moving or editing one recordset does not touch
    // the next.
    auto rs = std::make_shared<db::Recordset>();
    rs->AppendField({QStringLiteral("Id"), db::DataType::VarWChar, 50, db::FieldAttr::Updatable, 0, 0, {}, {}});
    rs->AppendField({QStringLiteral("Name"), db::DataType::VarWChar, 100, db::FieldAttr::Updatable, 0, 0, {}, {}});
    rs->Open();
    for (const auto& [id, name] : CompanyRows) {
        rs->AddNew();
        rs->Fields(0).SetValue(Variant(id));
        rs->Fields(1).SetValue(Variant(name));
        rs->Update();
    }
    rs->UpdateBatch();
    // An empty CompanyRows leaves no row to move to.
    if (rs->RecordCount() > 0)
        rs->MoveFirst();
    return rs;
}

}  // namespace services
