/*
 * Answers the session's logon calls from a configuration text held in memory. The parser turns the
 * text into installation values, companies and users, and stops with an exception at the first
 * error; the service object keeps its own copy of the result. LogOn looks up the user and the
 * company there and remembers them as the active pair, which ActiveUser, ActiveCompany and
 * ActivateProcess then depend on until LogOff or the next LogOn. Connection strings pass through
 * one helper on their way out, so callers get them enciphered whichever way they were written.
 */
#include "platform/services/LogOnService.h"

#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"
#include "platform/services/ConnectionCipher.h"

#include <QFile>

namespace services {

namespace {

// Items are trimmed, and those empty or blank are dropped: "ana, ,luis," gives "ana" and "luis".
QStringList ListOf(const QString& text)
{
    QStringList items;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    return items;
}

// A "*" anywhere in the list matches, and an empty list matches nothing. A company without Users
// therefore admits nobody, and a user without Processes may start no process.
bool ContainsItem(const QStringList& list, const QString& item)
{
    for (const QString& entry : list)
        if (entry == QStringLiteral("*") || entry.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Just "S" in either case and "1" count as yes; other texts, "SI" and "TRUE" among them, count as
// no.
bool Flag(const QString& value) { return value.trimmed().toUpper() == QStringLiteral("S") || value.trimmed() == u'1'; }

// Leaves a value that already has the enciphered form as it is, since enciphering it again would
// need two decipherings to undo.
QString Enciphered(const QString& value) { return LooksEnciphered(value) ? value : EncipherConnectionString(value); }

// Holds a copy of the user's data, so an object already handed out keeps its values after LogOff
// or after the service is gone.
class LocalUser : public IUser {
public:
    explicit LocalUser(const LogOnUser& u) : FUser(u) {}
    QString Name() override { return FUser.Name; }
    QString Code() override { return FUser.Code; }

private:
    LogOnUser FUser;
};

class LocalCompany : public ICompany {
public:
    explicit LocalCompany(const LogOnCompany& c) : FCompany(c) {}
    QString Name() override { return FCompany.Name; }
    QString DataDir() override { return FCompany.DataDir; }
    QString Id() override { return FCompany.Id; }
    QString ConnectionString() override { return Enciphered(FCompany.ConnectionString); }

private:
    LogOnCompany FCompany;
};

class LocalInstallation : public IInstallation {
public:
    explicit LocalInstallation(const LogOnConfig& c)
        : FCountry(c.Value(QStringLiteral("CountryCode"))), FType(c.Value(QStringLiteral("SystemType")))
    {}
    QString CountryCode() override { return FCountry; }
    QString SystemType() override { return FType; }

private:
    QString FCountry, FType;
};

class LocalResources : public IResources {
public:
    explicit LocalResources(const LogOnConfig& c)
        : FSplash(c.Value(QStringLiteral("SplashImage"))), FLogin(c.Value(QStringLiteral("LoginImage"))),
          FLibrary(c.Value(QStringLiteral("ResourceLibrary")))
    {}
    // Each kind other than 0 gets the login image.
    QString ImageName(int kind) override { return kind == 0 ? FSplash : FLogin; }
    QString LibraryName() override { return FLibrary; }

private:
    QString FSplash, FLogin, FLibrary;
};

// The active user and company are pointers into the lists of FConfig. Those lists must not change
// after construction, because adding or removing an element could leave the pointers dangling.
class LocalLogOn : public ILogOn {
public:
    LocalLogOn(LogOnConfig config, QString installationNumber)
        : FConfig(std::move(config)), FInstallationNumber(std::move(installationNumber))
    {}

    // Ends in one of three ways: an exception for missing names, unknown names or a user without
    // access to the company; false with a state code for a blocked user or a suspended company;
    // true with both pointers set. The unnamed parameters play no part in the decision.
    bool LogOn(const QString&, const QString& user, const QString& company, const QString&, quintptr, int) override
    {
        // The previous session is dropped before any check, so an attempt that throws leaves
        // nobody logged on and the state at NotAvailable.
        FUser = nullptr;
        FCompany = nullptr;
        FState = logstate::NotAvailable;
        if (user.trimmed().isEmpty() || company.trimmed().isEmpty())
            throw EOleSysError(QStringLiteral("Debe indicar el usuario y la empresa para ingresar al sistema."));
        const LogOnUser* u = FConfig.FindUser(user.trimmed());
        if (!u)
            throw EOleSysError(
                QStringLiteral("El usuario \"%1\" no está definido en el servicio de sesión.").arg(user.trimmed()));
        const LogOnCompany* c = FConfig.FindCompany(company.trimmed());
        if (!c)
            throw EOleSysError(
                QStringLiteral("La empresa \"%1\" no está definida en el servicio de sesión.").arg(company.trimmed()));
        if (!ContainsItem(c->Users, u->Login))
            throw EOleSysError(
                QStringLiteral("El usuario \"%1\" no tiene acceso a la empresa \"%2\".").arg(u->Login, c->Id));
        // The block is tested before the suspension, so a blocked user of a suspended company gets
        // UserBlocked. Both refusals return before the pointers are set, leaving no active user.
        if (u->Blocked) {
            FState = logstate::UserBlocked;
            return false;
        }
        if (c->Suspended) {
            FState = logstate::CompanySuspended;
            return false;
        }
        // User and company are set together and only after the last check, so one is never active
        // without the other.
        FUser = u;
        FCompany = c;
        FState = logstate::Ok;
        return true;
    }

    QString InstallationNumber() override { return FInstallationNumber; }
    QString ConfigDir() override { return FConfig.Value(QStringLiteral("ConfigDir")); }
    QString SystemDir() override { return FConfig.Value(QStringLiteral("SystemDir")); }
    int LogState() override { return FState; }
    std::shared_ptr<IUser> ActiveUser() override { return FUser ? std::make_shared<LocalUser>(*FUser) : nullptr; }
    std::shared_ptr<ICompany> ActiveCompany() override
    {
        return FCompany ? std::make_shared<LocalCompany>(*FCompany) : nullptr;
    }
    void LogOff() override
    {
        FUser = nullptr;
        FCompany = nullptr;
        FState = logstate::NotAvailable;
    }
    // Allows the process when the list names either the module number or the menu id. With
    // Processes "12,MNU3", module 12 passes with any menu id, and module 7 passes with "mnu3" but
    // not with "MNU4".
    bool ActivateProcess(int module, const QString& menuId) override
    {
        if (!FUser)
            return false;
        const bool ok = ContainsItem(FUser->Processes, QString::number(module)) ||
                        (!menuId.isEmpty() && ContainsItem(FUser->Processes, menuId));
        // The state becomes Ok even when access is refused, so the caller must go by the return
        // value. Without a user the method returns earlier and leaves the state as it was.
        FState = logstate::Ok;
        return ok;
    }
    QString Options() override { return FConfig.Value(QStringLiteral("Options")); }
    // Reads the file anew on each call, so edits to it show without a new logon. No configured
    // name gives an empty text, while a configured file that cannot be opened raises an exception.
    QString SuiteIni() override
    {
        const QString file = FConfig.Value(QStringLiteral("SuiteIni"));
        if (file.isEmpty())
            return QString();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw EOleSysError(QStringLiteral("No se pudo leer la configuración de la suite: %1").arg(file));
        return QString::fromUtf8(f.readAll());
    }
    QString CommonDir() override { return FConfig.Value(QStringLiteral("CommonDir")); }
    std::shared_ptr<IInstallation> Installation() override { return std::make_shared<LocalInstallation>(FConfig); }
    std::shared_ptr<IResources> Resources() override { return std::make_shared<LocalResources>(FConfig); }
    QString SystemConnectionString(const QString&) override
    {
        const QString value = FConfig.Value(QStringLiteral("SystemConnectionString"));
        // An empty value stays empty; enciphering it would yield a full block of digits, and the
        // caller could no longer see that nothing is configured.
        return value.isEmpty() ? QString() : Enciphered(value);
    }
    std::shared_ptr<IApplicationNotifier> ApplicationNotifier() override { return nullptr; }
    QStringList Users() override
    {
        QStringList names;
        for (const LogOnUser& u : FConfig.Users)
            names.append(u.Name.isEmpty() ? u.Login : u.Name);
        return names;
    }
    QString SuiteVersion() override { return FConfig.Value(QStringLiteral("SuiteVersion")); }
    QString SystemName() override { return FConfig.Value(QStringLiteral("SystemName")); }
    QString InstalledModules() override { return FConfig.Value(QStringLiteral("InstalledModules")); }

private:
    LogOnConfig FConfig;
    QString FInstallationNumber;
    // Not owned: points into FConfig.Users, and is null when nobody is logged on.
    const LogOnUser* FUser = nullptr;
    const LogOnCompany* FCompany = nullptr;
    int FState = logstate::NotAvailable;
};

}  // namespace

// Searches all ids before any name, so an id wins over another company's name. If company 01 is
// named "02" and a company 02 exists, "02" finds the latter. The pointer is valid only while the
// list stays unchanged.
const LogOnCompany* LogOnConfig::FindCompany(const QString& idOrName) const
{
    for (const LogOnCompany& c : Companies)
        if (c.Id.compare(idOrName, Qt::CaseInsensitive) == 0)
            return &c;
    for (const LogOnCompany& c : Companies)
        if (c.Name.compare(idOrName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const LogOnUser* LogOnConfig::FindUser(const QString& login) const
{
    for (const LogOnUser& u : Users)
        if (u.Login.compare(login, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

// Reads the text in one pass, with kind remembering which section the name=value lines belong to.
// Checks that need the whole text wait until after the loop, so sections may come in any order.
LogOnConfig ParseLogOnConfig(const QString& text, const QString& source)
{
    LogOnConfig config;
    auto fail = [&source](const QString& reason, int line) {
        QString message =
            QStringLiteral("La configuración del servicio de sesión %1 no es válida: %2").arg(source, reason);
        if (line > 0)
            message += QStringLiteral(" (línea %1)").arg(line);
        throw ELogOnConfigError(message);
    };

    enum class Kind { None, Installation, Company, User } kind = Kind::None;
    bool haveInstallation = false;
    // Runs parallel to config.Companies: entry i is the line of the header of company i, kept for
    // the check after the loop.
    QList<int> companyLines;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also removes the carriage return that Windows line ends leave behind after the
        // split.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                fail(QStringLiteral("sección mal escrita \"%1\"").arg(line), lineNo);
            const QString header = line.mid(1, line.size() - 2).trimmed();
            // Only the first space separates the word from the name, so "[Empresa 01 Norte]" gives
            // the id "01 Norte".
            const int blank = header.indexOf(u' ');
            const QString word = (blank < 0 ? header : header.left(blank)).toUpper();
            const QString name = blank < 0 ? QString() : header.mid(blank + 1).trimmed();
            if (word == QStringLiteral("INSTALACION") && name.isEmpty()) {
                if (haveInstallation)
                    fail(QStringLiteral("la sección [Instalacion] está repetida"), lineNo);
                haveInstallation = true;
                kind = Kind::Installation;
            } else if (word == QStringLiteral("EMPRESA") && !name.isEmpty()) {
                // FindCompany also matches names, so the id is compared again: an earlier company
                // that merely has this text as its Name is no duplicate.
                if (config.FindCompany(name) && config.FindCompany(name)->Id.compare(name, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("la empresa \"%1\" está repetida").arg(name), lineNo);
                LogOnCompany c;
                c.Id = name;
                // The id serves as the name until a Name line replaces it.
                c.Name = name;
                config.Companies.append(c);
                companyLines.append(lineNo);
                kind = Kind::Company;
            } else if (word == QStringLiteral("USUARIO") && !name.isEmpty()) {
                if (config.FindUser(name))
                    fail(QStringLiteral("el usuario \"%1\" está repetido").arg(name), lineNo);
                LogOnUser u;
                u.Login = name;
                u.Code = name;
                config.Users.append(u);
                kind = Kind::User;
            } else {
                fail(QStringLiteral("sección desconocida \"%1\"").arg(line), lineNo);
            }
            continue;
        }
        // Splits at the first "=", so a value may contain more of them, as connection strings do:
        // "ConnectionString=Server=a;Database=b" keeps "Server=a;Database=b". Position 0 means an
        // empty name and is refused like a missing sign.
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            fail(QStringLiteral("se esperaba nombre=valor"), lineNo);
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        switch (kind) {
        case Kind::None:
            fail(QStringLiteral("valor fuera de una sección"), lineNo);
            break;
        case Kind::Installation:
            // The key is upper-cased because Value looks it up that way. Any name is accepted
            // here, unlike in the other sections, and a repeated one replaces the earlier value.
            config.Installation.insert(key, value);
            break;
        case Kind::Company: {
            // The header appended this company before setting kind, so the list is not empty and
            // its last element is the section being read.
            LogOnCompany& c = config.Companies.last();
            if (key == QStringLiteral("NAME"))
                c.Name = value;
            else if (key == QStringLiteral("DATADIR"))
                c.DataDir = value;
            else if (key == QStringLiteral("CONNECTIONSTRING"))
                c.ConnectionString = value;
            else if (key == QStringLiteral("USERS"))
                c.Users = ListOf(value);
            else if (key == QStringLiteral("SUSPENDED"))
                c.Suspended = Flag(value);
            else
                fail(QStringLiteral("nombre desconocido \"%1\" en la empresa").arg(line.left(eq).trimmed()), lineNo);
            break;
        }
        case Kind::User: {
            LogOnUser& u = config.Users.last();
            if (key == QStringLiteral("NAME"))
                u.Name = value;
            else if (key == QStringLiteral("CODE"))
                u.Code = value;
            else if (key == QStringLiteral("PROCESSES"))
                u.Processes = ListOf(value);
            else if (key == QStringLiteral("BLOCKED"))
                u.Blocked = Flag(value);
            else if (key == QStringLiteral("PASSWORD"))
                u.PasswordHash = value;
            else if (key == QStringLiteral("AUTOLOGON"))
                u.AutoLogon = Flag(value);
            else
                fail(QStringLiteral("nombre desconocido \"%1\" en el usuario").arg(line.left(eq).trimmed()), lineNo);
            break;
        }
        }
    }
    if (!haveInstallation)
        fail(QStringLiteral("falta la sección [Instalacion]"), 0);
    // A section has no end mark, so a missing string is certain only now. The error points to the
    // line of the company's header.
    for (int i = 0; i < config.Companies.size(); ++i)
        if (config.Companies[i].ConnectionString.isEmpty())
            fail(QStringLiteral("la empresa \"%1\" no tiene ConnectionString").arg(config.Companies[i].Id),
                 companyLines[i]);
    return config;
}

LogOnConfig LoadLogOnConfig(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ELogOnConfigError(
            QStringLiteral("No se encontró la configuración del servicio de sesión: %1").arg(fileName));
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in place would come before the "[" of the first line, which would
    // then not be recognised as a section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseLogOnConfig(text, fileName);
}

QString DefaultLogOnConfigFile()
{
    return SystemFolderPath(TSystemFolder::MachineSettings) + QStringLiteral("logon.ini");
}

// The service takes its own copy of the configuration, so later changes to the caller's object do
// not reach it.
std::shared_ptr<ILogOn> CreateLocalLogOn(const LogOnConfig& config, const QString& installationNumber)
{
    return std::make_shared<LocalLogOn>(config, installationNumber);
}

// The configuration is loaded first, so a bad file is reported before a missing installation
// number. The message for the latter names the value, the key and the registry file to look in.
std::shared_ptr<ILogOn> CreateMachineLogOn()
{
    LogOnConfig config = LoadLogOnConfig(DefaultLogOnConfigFile());
    const QString number = LocalInstallationNumber();
    if (number.isEmpty())
        throw ELogOnConfigError(
            QStringLiteral("Este equipo no tiene número de instalación: falta el valor %1 de la clave "
                           "%2 en %3")
                .arg(RegValueInstallationNumber, NormalizeRegistryKey(RegKeyLlaves),
                     RegistryFileName(HKEY_LOCAL_MACHINE)));
    return CreateLocalLogOn(config, number);
}

}  // namespace services
