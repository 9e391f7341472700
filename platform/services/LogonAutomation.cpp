/*
 * Logs a user on with a password and then opens a company, as two steps or as one combined call,
 * over the same configuration the local logon service uses. The user step starts by dropping the
 * previous session and the company step needs its result, so the order is fixed. Refusals come
 * back as false with a message and a state code rather than as exceptions. Between the two steps,
 * the company list shows what the accepted user may open.
 */
#include "platform/services/LogonAutomation.h"

#include "platform/db/Recordset.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/services/PasswordHash.h"

namespace services {

namespace {

const QString kUsuarioInvalido = QStringLiteral("Usuario o contraseña inválidos.");
const QString kUsuarioBloqueado = QStringLiteral("El usuario se encuentra bloqueado.");
const QString kEmpresaSuspendida =
    QStringLiteral("El acceso a la empresa está suspendido por el administrador.\rContactelo si desea más información");

// An empty list admits nobody, and "*" at any position admits every login.
bool Contiene(const QStringList& lista, const QString& login)
{
    for (const QString& e : lista)
        if (e == QStringLiteral("*") || e.compare(login, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The session pointers refer to elements of FConfig, which must therefore stay unchanged for the
// life of the object.
class LocalLogonAutomation : public ILogonAutomation {
public:
    LocalLogonAutomation(LogOnConfig config, QString installationNumber)
        : FConfig(std::move(config)), FInstalacion(std::move(installationNumber))
    {}

    // Checks the installation number, then the user and password, then the block. The session is
    // dropped first, so a failure leaves no user; the state is then NotAvailable, or UserBlocked
    // for a blocked one.
    bool LogWebUser(const QByteArray& installation, const QString& user, int, const QString& password,
                    QString& error) override
    {
        DropInterface();
        error.clear();
        if (QString::fromLatin1(installation) != FInstalacion) {
            error = QStringLiteral("El número de instalación %1 no corresponde a este equipo.")
                        .arg(QString::fromLatin1(installation));
            return false;
        }
        const QString login = LoginWithoutDomain(user).trimmed();
        const LogOnUser* u = login.isEmpty() ? nullptr : FConfig.FindUser(login);
        // The silent attempt fails with an empty error text, which lets the caller tell it from a
        // refused password.
        if (password == kSilentLogonPassword) {
            // Without a typed password only where the user's section allows it; otherwise nothing to say.
            if (!u || !u->AutoLogon)
                return false;
        } else if (!u || !VerifyPassword(password, u->PasswordHash)) {
            error = kUsuarioInvalido;
            return false;
        }
        // Tested after the password, so a wrong password for a blocked user gives the invalid
        // message and not the blocked one.
        if (u->Blocked) {
            FEstado = logstate::UserBlocked;
            error = kUsuarioBloqueado;
            return false;
        }
        FUsuario = u;
        FEstado = logstate::Ok;
        return true;
    }

    bool LogWebCompany(const QString& company, QString& error) override
    {
        error.clear();
        // Clears only the company. The user stays logged on after a refusal, so another company
        // can be tried without the password.
        FEmpresa = nullptr;
        if (!FUsuario) {
            FEstado = logstate::NotAvailable;
            error = QStringLiteral("No hay un usuario en la sesión.");
            return false;
        }
        const LogOnCompany* c = FConfig.FindCompany(company.trimmed());
        // FindCompany falls back to names, but here only an id counts, so a match by name is
        // refused like an unknown company.
        if (!c || c->Id.compare(company.trimmed(), Qt::CaseInsensitive) != 0 || !Contiene(c->Users, FUsuario->Login)) {
            FEstado = logstate::Ok;
            error = QStringLiteral("El usuario \"%1\" no tiene acceso a la empresa \"%2\".")
                        .arg(FUsuario->Login, company.trimmed());
            return false;
        }
        if (c->Suspended) {
            FEstado = logstate::CompanySuspended;
            error = kEmpresaSuspendida;
            return false;
        }
        FEmpresa = c;
        FEstado = logstate::Ok;
        return true;
    }

    bool LogServerUserEx(const QByteArray& installation, int, const QString& user, const QString& password,
                         const QString& company, int, quintptr, int, const QString&, QString& result) override
    {
        // The company step runs only if the user step succeeded, so result holds the message of
        // the step that failed. If the company is refused, the user remains active.
        return LogWebUser(installation, user, 0, password, result) && LogWebCompany(company, result);
    }

    void DropInterface() override
    {
        FUsuario = nullptr;
        FEmpresa = nullptr;
        FEstado = logstate::NotAvailable;
    }

    int LogState() override { return FEstado; }

    // Without a user the recordset is open but has no rows. Suspended companies are listed as
    // well; LogWebCompany is what turns them down.
    std::shared_ptr<db::Recordset> Companies() override
    {
        auto rs = std::make_shared<db::Recordset>();
        rs->AppendField({QStringLiteral("Id"), db::DataType::VarWChar, 50, db::FieldAttr::Updatable, 0, 0, {}, {}});
        rs->AppendField({QStringLiteral("Name"), db::DataType::VarWChar, 100, db::FieldAttr::Updatable, 0, 0, {}, {}});
        rs->Open();
        if (FUsuario) {
            for (const LogOnCompany& c : FConfig.Companies) {
                if (!Contiene(c.Users, FUsuario->Login))
                    continue;
                rs->AddNew();
                rs->Fields(0).SetValue(Variant(c.Id));
                rs->Fields(1).SetValue(Variant(c.Name));
                rs->Update();
            }
            rs->UpdateBatch();
        }
        // Filling leaves the cursor on the rows just added, so it goes back to the first one for
        // the reader; with no rows there is nothing to move to.
        if (rs->RecordCount() > 0)
            rs->MoveFirst();
        return rs;
    }

private:
    LogOnConfig FConfig;
    QString FInstalacion;
    const LogOnUser* FUsuario = nullptr;
    const LogOnCompany* FEmpresa = nullptr;
    int FEstado = logstate::NotAvailable;
};

}  // namespace

// Removes the one known prefix in any letter case; a login with another domain in front is
// returned whole.
QString LoginWithoutDomain(const QString& user)
{
    const QString prefijo = QStringLiteral("Zelvo\\");
    return user.startsWith(prefijo, Qt::CaseInsensitive) ? user.mid(prefijo.size()) : user;
}

std::shared_ptr<ILogonAutomation> CreateLocalLogonAutomation(const LogOnConfig& config,
                                                             const QString& installationNumber)
{
    return std::make_shared<LocalLogonAutomation>(config, installationNumber);
}

// Raises ELogOnConfigError when the configuration cannot be loaded or the machine has no
// installation number, since LogWebUser compares each request with that number.
std::shared_ptr<ILogonAutomation> CreateMachineLogonAutomation()
{
    LogOnConfig config = LoadLogOnConfig(DefaultLogOnConfigFile());
    const QString number = LocalInstallationNumber();
    if (number.isEmpty())
        throw ELogOnConfigError(QStringLiteral("Este equipo no tiene número de instalación."));
    return CreateLocalLogonAutomation(config, number);
}

}  // namespace services
