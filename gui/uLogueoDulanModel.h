#pragma once
// The touch login's model: the logon object of the session and the last user and company of this installation's
// client-user configuration.

#include "platform/services/LogonAutomation.h"

#include <QString>
#include <functional>
#include <memory>

namespace db {
class Recordset;
}

class ILogueoDulanModel {
public:
    virtual ~ILogueoDulanModel() = default;
    // The active user's companies: field 0 the id, field 1 the name.
    virtual std::shared_ptr<db::Recordset> Companies() = 0;
    virtual bool LogWebUser(const QString& User, const QString& Password, QString& Error) = 0;
    virtual bool LogWebCompany(const QString& Company, QString& Error) = 0;
    virtual QString LastUserLogued() = 0;
    virtual QString LastCompanyLogued() = 0;
    virtual void DropInterface() = 0;
    virtual void Close() = 0;
    // The session's text of the logon object's state.
    virtual QString LogState() = 0;
    // Keeps the credentials for the server-side login, then logs the user on with the domain prefix.
    virtual bool LogUser(const QString& User, const QString& Password, QString& Error) = 0;
};

// What the model takes from the session: the installation number (empty: no logon object), the menu identifier,
// the main window, the client-user configuration's last user and company.
struct TSesionLogueoDulan {
    QString Instalacion;
    QString IdMenu;
    std::function<quintptr()> VentanaPrincipal;
    std::function<QString()> UltimoUsuario;
    std::function<QString()> UltimaEmpresa;
};

class TLogueoDulanModel : public ILogueoDulanModel {
public:
    TLogueoDulanModel(std::shared_ptr<services::ILogonAutomation> aLogon, TSesionLogueoDulan aSesion);
    ~TLogueoDulanModel() override;

    std::shared_ptr<db::Recordset> Companies() override;
    bool LogWebUser(const QString& User, const QString& Password, QString& Error) override;
    bool LogWebCompany(const QString& Company, QString& Error) override;
    QString LastUserLogued() override;
    QString LastCompanyLogued() override;
    // Both also forget the kept password.
    void DropInterface() override;
    void Close() override;
    QString LogState() override;
    bool LogUser(const QString& User, const QString& Password, QString& Error) override;

private:
    services::ILogonAutomation& Logon();

    std::shared_ptr<services::ILogonAutomation> FVandrelCli;
    TSesionLogueoDulan FSesion;
    QString FUser;
    QString FPass;
};

// The domain prefix of the logins the model sends.
inline const QString kDominioLogueo = QStringLiteral("Zelvo\\");
