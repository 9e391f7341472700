#pragma once
// The program's client of the logon service: opens the session for a user and a company, asks the service which
// process the user may run, and hands out the session's facts (folders, company, user, installation, connection
// strings), each asked of the service once and then kept. Connection strings arrive enciphered and are deciphered
// here.

#include "platform/services/LogOnService.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TLogueoJw {
public:
    using TLogOnFactory = std::function<std::shared_ptr<services::ILogOn>()>;

    TLogueoJw();
    ~TLogueoJw();
    TLogueoJw(const TLogueoJw&) = delete;
    TLogueoJw& operator=(const TLogueoJw&) = delete;

    // Creates the service object; on failure it stays empty and Err tells why.
    void CreateLogon(QString& Err);
    // The reason inside CreateLogon's text ("Se detectó una falla durante el acceso al sistema (<reason>)"), or the
    // text itself when it has another form.
    static QString MotivoCreacion(const QString& ErrCreacion);
    // Logs on user Param3 to company Param4; Param5 is the menu id (used only while IdMenu is empty); InfoStr the
    // program's folder. False with a text in Err (empty when the user cancelled or the state has no text).
    bool ActivateLogon(int Module, const QString& InfoStr, const QString& Param3, const QString& Param4,
                       const QString& Param5, QString& Err);
    // The same with user, company and menu id from command-line arguments 3, 4 and 5.
    bool ActivateLogon(int Module, const QString& InfoStr, QString& Err);
    // Reuses a parent process's logon.
    bool AttachLogonEx(std::shared_ptr<services::ILogOn> LogonEx, int Module, const QString& IdMenu, QString& Err);
    // Logs off (unless attached) and drops the service object. A failing log-off ends the process (exit code 1).
    void DeActivateLogon();
    bool LogOnCanceledByUser() const { return fLogState == 12; }

    std::shared_ptr<services::ILogOn> LogOnSvr() const { return FLogOnSvr; }
    bool LogOnCanceled() const { return FLogOnCanceled; }
    void SetLogOnCanceled(bool v) { FLogOnCanceled = v; }
    int LogState() const { return fLogState; }
    const QString& Opciones() const { return fOpciones; }
    bool LogAttach() const { return fLogAttach; }

    // Cached getters: asked of the service while the cache is empty; empty without a service object.
    QString SystemDir();
    QString ActiveUserName();  // trimmed
    QString DataDir();         // trimmed
    QString ConfigDir();
    QString KolvyIni();
    QString ActiveCompanyName();
    QString ActiveCompanyId();
    QString CountryCode();
    QString SystemType();
    QString DirComunes();
    QString DirComunesDB();  // DirComunes + "/" + DataDir
    QString ImageNameSplash();
    QString ImageNameLogin();
    QString ImageNameTransient();
    // The suite's resource library (a Qt resource file), registered once; 0 when it could not be loaded.
    quintptr DllResource();
    QString ConnectionString();        // deciphered
    QString SystemConnectionString();  // deciphered
    std::shared_ptr<services::IApplicationNotifier> AppNotif();
    QString InstallationNumber();
    QString InstalledModules();
    // The suite's users, its version text and its system name (asked each time; empty without a service).
    QStringList ListaUsuarios();
    QString VersionSuite();
    QString NombreSistema();

    void BroadcastNotification(int NotificationCode, const QString& Params);
    void SendNotification(const QString& TerminalName, int NotificationCode, const QString& Params);

    // Menu id of the running process.
    QString IdMenu;

    // Hooks of the user interface (no-ops by default): process pending events, bring the application to the front,
    // the application window's handle.
    std::function<void()> OnProcessMessages;
    std::function<void()> OnBringToFront;
    quintptr ApplicationHandle = 0;

    // The state's text ("" for a state without text).
    static QString LogStateText(int State);
    // Deciphers a connection string handed out by the service.
    static QString DecipherConnectionString(const QString& Enciphered);

    // The service factory: the local service of this machine by default; tests install doubles. An empty function
    // restores the default.
    static void SetLogOnFactory(TLogOnFactory Factory);
    // How the process ends when the log-off fails (std::exit by default; tests replace it).
    static void SetHalt(std::function<void(int)> Halt);

private:
    friend class TParamLogueoJW;
    bool LogonCore(int Module, const QString& InfoStr, const QString& User, const QString& Company, QString& Err);
    void ProcessMessages();
    void BringToFront();
    template <typename F> QString Cached(QString& cache, F ask);

    std::shared_ptr<services::ILogOn> FLogOnSvr;
    bool FLogOnCanceled = false;
    int fLogState = 1;
    QString fOpciones;
    bool fLogAttach = false;
    QString FSystemDir, FdataDir, FconfigDir, FActiveUserName, FActiveCompanyName, FActiveCompanyId, fSystemType,
        fCountryCode, FDirComunes, FDirComunesDB, FGetKolvyIni, fImageNameSplash, fImageNameLogin, FConnectionString,
        FSystemConnectionString, FInstallationNumber, FInstalledModules;
    bool fDllResourseLoad = false;
    QString fDllResourse;
    std::shared_ptr<services::IApplicationNotifier> FAppNotif;
};
