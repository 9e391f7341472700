/*
 * Holds one session with the logon service and answers questions about it. ActivateLogon opens a
 * session through CreateLogon, LogOn and ActivateProcess, while AttachLogonEx borrows one that is
 * already open; both leave it in FLogOnSvr, from which the getters fill their caches. fLogAttach
 * records whether the session is borrowed, and DeActivateLogon uses it to decide whether to log
 * off. The caches are not cleared in this code, so a value once obtained outlasts the session. The
 * factory and halt hooks are shared by all objects of the process.
 */
#include "foundation/uLogueoJW.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"
#include "platform/services/ConnectionCipher.h"

#include <QResource>

#include <cstdlib>

namespace {

// Pieces of the private exponent, stored out of order; kOrden gives, for each piece in turn, where it lies.
const char* const kTrozos[] = {
    "99107889356285389130098144869524456048646399715888377770452960430321053442667",
    "84170474161970056457981314573717227743273665661611738680073750225174019796277",
    "71507275258957557788726458402608438977831010150320624031787357527477411535095",
    "06137653515235173470168469060583052102907172232380165289944142306162280901366",
    "53832799718536764999654072577086926003094705922633126982442296687040314465491",
    "35242346632833149538025748637243360917853767697012236543551236445125483787341",
    "63825187051071836077308673548134308557431280176780897159862969731380718083791",
    "59381111676536524995834739886431674479049849839925610477469848401205132931051",
};
constexpr int kOrden[] = {4, 6, 2, 5, 3, 7, 0, 1};
const char* const kModulo[] = {
    "236705761260923126371279555476243873225972776601526845002319448362338253853632264621200467028914271342047551336439"
    "67753488582209675248893101010449562794240",
    "603211928174777480199108273759539251104588075762131358909909961776136546923325860398002489046252192042727580255586"
    "12779398218078764390357022361454456445775",
    "398080115272049680220391174163197405676488351019006847417289103249580901086399985412918614423290768685872886380215"
    "21495236702879424038861168396494466333778",
    "917268056898818586197326573446405953588801494373429105361329065540015975603074498647380492483832935147271490281743"
    "96681585080226388308723892748754945713",
};

// The private key as text: "<exponent>,<modulus>", both in decimal digits.
QString ClavePrivada()
{
    QString exponente;
    for (int pieza : kOrden)
        exponente += QLatin1String(kTrozos[pieza]);
    // Unlike the exponent's, these pieces are joined in the order in which they are stored.
    QString modulo;
    for (const char* parte : kModulo)
        modulo += QLatin1String(parte);
    return exponente + u',' + modulo;
}

// A static inside a function is built at its first use, so the hook can be set from another file's
// static initialisation. It starts empty, which makes CreateLogon take the machine's own service.
TLogueoJw::TLogOnFactory& Factory()
{
    static TLogueoJw::TLogOnFactory factory;
    return factory;
}

// Empty until SetHalt is called; DeActivateLogon then falls back to std::exit.
std::function<void(int)>& Halt()
{
    static std::function<void(int)> halt;
    return halt;
}

const QString kClase = QStringLiteral("TLogueoJw.");

}  // namespace

TLogueoJw::TLogueoJw() = default;

// Unregisters the same path that DllResource registered. No LogOff is called here: the session is
// only released, so a program that must close it calls DeActivateLogon first.
TLogueoJw::~TLogueoJw()
{
    if (fDllResourseLoad)
        QResource::unregisterResource(fDllResourse);
}

// Takes effect at the next CreateLogon; an object that already has its service keeps it.
void TLogueoJw::SetLogOnFactory(TLogOnFactory F) { Factory() = std::move(F); }

void TLogueoJw::SetHalt(std::function<void(int)> H) { Halt() = std::move(H); }

QString TLogueoJw::LogStateText(int State)
{
    // State 12, a logon cancelled by the user, has no case and gives an empty text, which lets the
    // caller stay silent. The text of state 0 is for a refused process: LogonCore asks for the
    // process only once the logon state is 0, so a refusal that leaves it at 0 reads as lack of
    // access.
    switch (State) {
    case 0:
        return QStringLiteral("No posee acceso al proceso.");
    case 1:
        return QStringLiteral("Servidor No Disponible.");
    case 2:
        return QStringLiteral("Servidor ocupado.");
    case 8:
        return QStringLiteral("La conexión con el servidor está interrumpida.");
    case 10:
        return QStringLiteral("Incompatibilidad de Versiones.");
    case 13:
        return QStringLiteral("El acceso a la empresa está suspendido por el administrador.\rContactelo si desea más "
                              "información");
    case 15:
        return QStringLiteral("El usuario se encuentra bloqueado.");
    case 16:
        return QStringLiteral("La terminal se encuentra bloqueada.");
    case 17:
        return QStringLiteral("La aplicacion se encuentra bloqueada.");
    case 23:
        return QStringLiteral("La base de datos de la compañía es invalida.");
    case 24:
        return QStringLiteral("Fallo el logueo a la base de datos.");
    case 25:
        return QStringLiteral("No se verificó la base de datos");
    case 26:
        return QStringLiteral("Falló la verificación de la base de datos.");
    case 27:
        return QStringLiteral("Falló la verificación de los datos de la base.");
    default:
        return QString();
    }
}

QString TLogueoJw::DecipherConnectionString(const QString& Enciphered)
{
    // An empty string counts as "none configured" and is returned as it is, not reported as
    // invalid.
    if (Enciphered.isEmpty())
        return QString();
    const QString clave = ClavePrivada();
    // The key text has a single comma: the digits before it are the exponent and those after it
    // the modulus.
    const int coma = clave.indexOf(u',');
    try {
        // The text is hexadecimal: it becomes bytes, the bytes are deciphered, and the result is
        // read as code page 1252. Only a cipher error gets the message below; other exceptions
        // pass through unchanged.
        const QByteArray bloques = HexToAnsiStr(EncodeCp1252(Enciphered));
        return DecodeCp1252(services::RsaDecipher(bloques, clave.left(coma), clave.mid(coma + 1)));
    } catch (const services::ECipherError&) {
        throw Exception(QStringLiteral("La cadena de conexión entregada por el servicio de sesión no es válida."));
    }
}

void TLogueoJw::ProcessMessages()
{
    if (OnProcessMessages)
        OnProcessMessages();
}

void TLogueoJw::BringToFront()
{
    if (OnBringToFront)
        OnBringToFront();
}

QString TLogueoJw::MotivoCreacion(const QString& ErrCreacion)
{
    // Must match the text built in CreateLogon character by character, or the whole sentence comes
    // back instead of the reason. Only the last parenthesis is removed, so a reason "falta (x)"
    // keeps its own pair.
    const QString prefijo = QStringLiteral("Se detectó una falla durante el acceso al sistema (");
    if (ErrCreacion.startsWith(prefijo) && ErrCreacion.endsWith(u')'))
        return ErrCreacion.mid(prefijo.size(), ErrCreacion.size() - prefijo.size() - 1);
    return ErrCreacion;
}

void TLogueoJw::CreateLogon(QString& Err)
{
    // Drops the earlier service object without logging it off. The attached mark is cleared as
    // well, because a session opened from here on is this object's own and has to be logged off.
    FLogOnSvr.reset();
    fLogAttach = false;
    try {
        // A factory may also return null without raising; Err is then left untouched and the
        // caller has to test FLogOnSvr.
        FLogOnSvr = Factory() ? Factory()() : services::CreateMachineLogOn();
    } catch (const Exception& e) {
        FLogOnSvr.reset();
        Err = QStringLiteral("Se detectó una falla durante el acceso al sistema (") + e.Message() + u')';
        ManagedLog().Write(ltError, kClase + QStringLiteral("CreateLogon ") + Err);
    }
}

bool TLogueoJw::ActivateLogon(int Module, const QString& InfoStr, const QString& Param3, const QString& Param4,
                              const QString& Param5, QString& Err)
{
    if (IdMenu.isEmpty())
        IdMenu = Param5;
    const bool result = LogonCore(Module, InfoStr, Param3, Param4, Err);
    // Set for every kind of failure, not only a cancellation; LogOnCanceledByUser tells the two
    // apart by the state.
    FLogOnCanceled = !result;
    return result;
}

bool TLogueoJw::ActivateLogon(int Module, const QString& InfoStr, QString& Err)
{
    return ActivateLogon(Module, InfoStr, ParamStr(3), ParamStr(4), ParamStr(5), Err);
}

bool TLogueoJw::LogonCore(int Module, const QString& InfoStr, const QString& User, const QString& Company, QString& Err)
{
    ManagedLog().Write(ltStart, kClase + QStringLiteral("ActivateLogon"));
    // Writes the closing log line from its destructor, so each return below, early ones included,
    // is paired with the start line.
    struct Salida {
        ~Salida() { ManagedLog().Write(ltDown, kClase + QStringLiteral("ActivateLogon")); }
    } salida;

    Err.clear();
    ProcessMessages();
    // Both values go into one arg call, so a "%2" inside the first would not be replaced by the
    // second.
    const QString datosInstalacion =
        QStringLiteral("NumeroInstalacion=%1;Programa=%2").arg(LocalInstallationNumber(), InfoStr);
    QString errCreacion;
    CreateLogon(errCreacion);
    // fLogState is not touched on this path; on a first attempt it keeps its initial 1, whose text
    // is "Servidor No Disponible."
    if (!FLogOnSvr) {
        BringToFront();
        // The reason (a missing or malformed settings file, named with its path) goes on screen too, not only in
        // the log.
        Err = QStringLiteral("No pudo obtenerse instancia del servidor");
        // Takes the reason out of CreateLogon's sentence so that the user sees one message, "No
        // pudo obtenerse instancia del servidor: <reason>", and not one sentence nested in
        // another.
        if (const QString motivo = MotivoCreacion(errCreacion); !motivo.isEmpty())
            Err += QStringLiteral(": ") + motivo;
        return false;
    }
    try {
        const bool ok = FLogOnSvr->LogOn(datosInstalacion, User, Company, InfoStr, ApplicationHandle, 0);
        if (!ok) {
            // The state must be read before DeActivateLogon, which drops the object that knows it.
            fLogState = FLogOnSvr->LogState();
            Err = LogStateText(fLogState);
            ManagedLog().Write(ltError,
                               kClase + QStringLiteral("ActivateLogon LogOn rechazado, estado %1").arg(fLogState));
            DeActivateLogon();
            return false;
        }
        ProcessMessages();
        fLogState = FLogOnSvr->LogState();
        const int estado = FLogOnSvr->LogState();
        // This exit keeps the service object, unlike the two refusals, so LogOnSvr still returns
        // it and a later DeActivateLogon logs it off.
        if (estado != 0) {
            // The service accepted the logon but reports another state: no text for the user, a line for the log.
            ManagedLog().Write(ltError,
                               kClase + QStringLiteral("ActivateLogon LogOn aceptado con estado %1").arg(estado));
            return false;
        }
        const bool activo = FLogOnSvr->ActivateProcess(Module, IdMenu);
        // Read before the result is tested, since a refusal drops the service; the options are
        // therefore filled in even when access is denied.
        fOpciones = FLogOnSvr->Options();
        if (!activo) {
            fLogState = FLogOnSvr->LogState();
            Err = LogStateText(fLogState);
            ManagedLog().Write(ltError,
                               kClase + QStringLiteral("ActivateLogon ActivateProcess(%1, %2) rechazado, estado %3")
                                            .arg(Module)
                                            .arg(IdMenu)
                                            .arg(fLogState));
            DeActivateLogon();
            return false;
        }
        return true;
    } catch (const Exception& e) {
        // Dropped without a LogOff: the connection has just failed, and a second failure inside
        // DeActivateLogon would end the process instead of returning this error.
        FLogOnSvr.reset();
        BringToFront();
        Err = QStringLiteral("¡Se detectó una anomalía en la conexión con el Servidor! (") + e.Message() + u')';
        ManagedLog().Write(ltError, kClase + QStringLiteral("ActivateLogon"), e);
        return false;
    }
}

// Works in two ways. Without a session of its own the object adopts the one given and marks it as
// attached; with one, it keeps its own and only checks that both belong to the same installation,
// company and user. Either way the process is then requested on FLogOnSvr. fLogState and
// FLogOnCanceled are left alone.
bool TLogueoJw::AttachLogonEx(std::shared_ptr<services::ILogOn> LogonEx, int Module, const QString& IdMenuEx,
                              QString& Err)
{
    Err.clear();
    bool result = false;
    try {
        std::shared_ptr<services::ICompany> suEmpresa = LogonEx ? LogonEx->ActiveCompany() : nullptr;
        if (!suEmpresa) {
            Err = QStringLiteral("Debe loguearse a una empresa válida");
            return false;
        }
        if (FLogOnSvr) {
            std::shared_ptr<services::ICompany> nuestra = FLogOnSvr->ActiveCompany();
            std::shared_ptr<services::IUser> suUsuario = LogonEx->ActiveUser();
            std::shared_ptr<services::IUser> nuestro = FLogOnSvr->ActiveUser();
            // A missing company or user on either side counts as a mismatch; the object's own
            // session stays open after it.
            if (!nuestra || !suUsuario || !nuestro ||
                LogonEx->InstallationNumber() != FLogOnSvr->InstallationNumber() || suEmpresa->Id() != nuestra->Id() ||
                suUsuario->Code() != nuestro->Code())
                Err = QStringLiteral("LogOn modificado, operación cancelada");
        }
        // An empty menu id skips the request and ends in the general error text below.
        if (Err.isEmpty() && !IdMenuEx.isEmpty()) {
            if (!FLogOnSvr) {
                FLogOnSvr = LogonEx;
                fLogAttach = true;
            }
            result = FLogOnSvr->ActivateProcess(Module, IdMenuEx);
            fOpciones = FLogOnSvr->Options();
            if (!result) {
                Err = QStringLiteral("No posee acceso al proceso.");
                // Lets go of an adopted session without closing it for its owner, but logs off a
                // session of the object's own.
                DeActivateLogon();
            }
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, kClase + QStringLiteral("AttachLogonEx"), e);
        result = false;
    }
    // Covers the empty menu id and the exceptions, so that a false result comes with a text.
    if (!result && Err.isEmpty())
        Err = QStringLiteral("Ocurrió una situación inesperada al intentar verificar el logueo");
    return result;
}

void TLogueoJw::DeActivateLogon()
{
    // An attached session belongs to whoever opened it, so it is released without LogOff. Calling
    // this with no service object does nothing.
    if (FLogOnSvr && !fLogAttach) {
        try {
            FLogOnSvr->LogOff();
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, kClase + QStringLiteral("DeActivateLogon"), e);
            // A replacement hook may return, unlike std::exit; the object is then dropped below as
            // usual.
            if (Halt())
                Halt()(1);
            else
                std::exit(1);
        }
    }
    FLogOnSvr.reset();
}

// The functions passed in use FLogOnSvr without testing it and rely on the check here. An empty
// answer is not remembered, so the service is asked again at the next call; a non-empty one is
// returned from then on, even after the session is gone.
template <typename F> QString TLogueoJw::Cached(QString& cache, F ask)
{
    if (cache.isEmpty() && FLogOnSvr)
        cache = ask();
    return cache;
}

QString TLogueoJw::SystemDir()
{
    return Cached(FSystemDir, [this] { return FLogOnSvr->SystemDir(); });
}

QString TLogueoJw::ActiveUserName()
{
    // The service may have no active user, and the company, installation and resources are treated
    // likewise below: null gives an empty text, which Cached does not keep.
    return Cached(FActiveUserName, [this] {
        const auto user = FLogOnSvr->ActiveUser();
        return user ? Trim(user->Name()) : QString();
    });
}

QString TLogueoJw::DataDir()
{
    return Cached(FdataDir, [this] {
        const auto company = FLogOnSvr->ActiveCompany();
        return company ? Trim(company->DataDir()) : QString();
    });
}

QString TLogueoJw::ConfigDir()
{
    return Cached(FconfigDir, [this] { return FLogOnSvr->ConfigDir(); });
}

QString TLogueoJw::KolvyIni()
{
    return Cached(FGetKolvyIni, [this] { return FLogOnSvr->SuiteIni(); });
}

QString TLogueoJw::ActiveCompanyName()
{
    return Cached(FActiveCompanyName, [this] {
        const auto company = FLogOnSvr->ActiveCompany();
        return company ? company->Name() : QString();
    });
}

QString TLogueoJw::ActiveCompanyId()
{
    return Cached(FActiveCompanyId, [this] {
        const auto company = FLogOnSvr->ActiveCompany();
        return company ? company->Id() : QString();
    });
}

QString TLogueoJw::CountryCode()
{
    return Cached(fCountryCode, [this] {
        const auto installation = FLogOnSvr->Installation();
        return installation ? installation->CountryCode() : QString();
    });
}

QString TLogueoJw::SystemType()
{
    return Cached(fSystemType, [this] {
        const auto installation = FLogOnSvr->Installation();
        return installation ? installation->SystemType() : QString();
    });
}

QString TLogueoJw::DirComunes()
{
    return Cached(FDirComunes, [this] { return FLogOnSvr->CommonDir(); });
}

QString TLogueoJw::DirComunesDB()
{
    // Combines two cached getters, so it does not ask the service directly. The delimiter is added
    // only if missing: "/comun" and "/comun/" with "E1" both give "/comun/E1".
    if (FDirComunesDB.isEmpty() && FLogOnSvr)
        FDirComunesDB = IncludeTrailingPathDelimiter(DirComunes()) + DataDir();
    return FDirComunesDB;
}

QString TLogueoJw::ImageNameSplash()
{
    return Cached(fImageNameSplash, [this] {
        const auto resources = FLogOnSvr->Resources();
        // Image 0 is the splash picture and image 1 the login picture, which ImageNameTransient
        // shares.
        return resources ? resources->ImageName(0) : QString();
    });
}

QString TLogueoJw::ImageNameLogin()
{
    return Cached(fImageNameLogin, [this] {
        const auto resources = FLogOnSvr->Resources();
        return resources ? resources->ImageName(1) : QString();
    });
}

QString TLogueoJw::ImageNameTransient() { return ImageNameLogin(); }

quintptr TLogueoJw::DllResource()
{
    // Only success is remembered: a missing or unloadable library is tried again at each call. The
    // path is kept because the destructor needs it to unregister the library.
    if (!fDllResourseLoad && FLogOnSvr) {
        const auto resources = FLogOnSvr->Resources();
        const QString library = resources ? resources->LibraryName() : QString();
        if (!library.isEmpty() && QResource::registerResource(library)) {
            fDllResourse = library;
            fDllResourseLoad = true;
        }
    }
    // The library is a registered resource file: the handle only tells whether it is there.
    return fDllResourseLoad ? 1 : 0;
}

QString TLogueoJw::ConnectionString()
{
    // The cache holds the deciphered text, so deciphering happens once. If it raises, the cache
    // stays empty and the exception reaches the caller; the next call tries again.
    return Cached(FConnectionString, [this] {
        const auto company = FLogOnSvr->ActiveCompany();
        return company ? DecipherConnectionString(company->ConnectionString()) : QString();
    });
}

QString TLogueoJw::SystemConnectionString()
{
    // The service needs the installation number to choose the string; that number comes from its
    // own cache, or is asked for first.
    return Cached(FSystemConnectionString,
                  [this] { return DecipherConnectionString(FLogOnSvr->SystemConnectionString(InstallationNumber())); });
}

std::shared_ptr<services::IApplicationNotifier> TLogueoJw::AppNotif()
{
    // Once obtained, the notifier is kept by this object and can still be used after
    // DeActivateLogon; a null answer is asked for again.
    if (!FAppNotif && FLogOnSvr)
        FAppNotif = FLogOnSvr->ApplicationNotifier();
    return FAppNotif;
}

QString TLogueoJw::InstallationNumber()
{
    return Cached(FInstallationNumber, [this] { return FLogOnSvr->InstallationNumber(); });
}

QString TLogueoJw::InstalledModules()
{
    return Cached(FInstalledModules, [this] { return FLogOnSvr->InstalledModules(); });
}

QStringList TLogueoJw::ListaUsuarios() { return FLogOnSvr ? FLogOnSvr->Users() : QStringList(); }

QString TLogueoJw::VersionSuite() { return FLogOnSvr ? FLogOnSvr->SuiteVersion() : QString(); }

QString TLogueoJw::NombreSistema() { return FLogOnSvr ? FLogOnSvr->SystemName() : QString(); }

void TLogueoJw::BroadcastNotification(int NotificationCode, const QString& Params)
{
    // Without a notifier the message is dropped silently, here and in SendNotification, so callers
    // need not check for a session.
    if (const auto notifier = AppNotif())
        notifier->BroadcastNotification(NotificationCode, Params);
}

void TLogueoJw::SendNotification(const QString& TerminalName, int NotificationCode, const QString& Params)
{
    if (const auto notifier = AppNotif())
        notifier->SendNotification(TerminalName, NotificationCode, Params);
}
