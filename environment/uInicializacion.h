#pragma once
// The environment of the process: the one object through which the program reaches the logon session, the company
// and system database connections, the module parameter readers, the numeric formats and edit masks, the text
// printers, the installed modules, the program's folders, the child programs it starts and the locale settings.
//
// Almost everything is created on first use and then kept until the object is destroyed; nothing is ever created
// again. The object owns all it creates. The program's descendant fills the four abstract operations that name its
// own tables and keys.
//
// One instance serves the process (Inicializacion()); it is created explicitly or on first use through the
// installed factory, never by a static initialiser, and LiberarInicializacion frees it (the program's end, tests).
//
// Main thread only: no member is guarded.

#include "data/uControlesKolvy.h"
#include "environment/uFabricasEntorno.h"
#include "foundation/UEdicion.h"
#include "foundation/UTiposGenerales.h"
#include "foundation/uFormato.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class TAdministraProcesos;
class TLogueoJw;
class TParamsGestion;
class TParamsCompras;
class TParamsDulan;
class TParamsStock;
class TParamsFondos;
class TParamsContabilidad;
class TParamsCodigoBarras;
class TParamsGBL;
class TMonedaGBL;
class TParamsCentral;
class TParamsTransferencia;
class TParamsTransferenciaMaestro;

// Where a child program lies: the suite's common client folder or its system folder.
enum TResourceDirStruct { rdsCommonClient = 0, rdsSystemClient = 1 };

// The machine setting (HKEY_LOCAL_MACHINE, RegKeyLlaves) that names the installation's legislation: "ARG" (or "AR",
// "ARGENTINA", any case) for Argentina; anything else, or nothing, is Chile.
inline const QString RegValueLegislacion = QStringLiteral("Legislacion");

class TInicializacion {
public:
    // Creates the child-process manager and the logon session object (neither logs on nor connects). The creation
    // ends with AfterConstruction, once the descendant's operations answer: use CrearInicializacion.
    TInicializacion();
    // Ends the logon session first, then frees what the object created, in a fixed order that the log shows.
    virtual ~TInicializacion();
    TInicializacion(const TInicializacion&) = delete;
    TInicializacion& operator=(const TInicializacion&) = delete;

    // The second step of the creation: the shortcut configuration (with the descendant's table and index names)
    // and the locale settings (ConfigurarFormatosRegionales).
    void AfterConstruction();

    // --- Virtual operations, in slot order --------------------------------------------------------------------
    // The session's active user name, trimmed.
    virtual QString UsuarioNombre();
    // Disconnects when connected, sets the alias, the connection string, and connects.
    virtual void ConectarBaseDatos(TCB4DataBaseJW& ADatabase, const QString& ADatabaseName,
                                   const QString& AConnectionString);
    // The company connection: created on first use with the alias GetDatabaseName and the session's company
    // connection string, and kept even when connecting fails (the error propagates; a later dataset open
    // connects it).
    virtual TCB4DataBaseJW& dbConnection();
    // The suite's system connection, the same way with the alias "DBSystem" and the session's system string.
    virtual TCB4DataBaseJW& dbSystemConnection();
    virtual QString GetShortCutTableName() = 0;
    virtual QString NameModuleConfigKeys() = 0;
    virtual QString GetIdxAccionForm() = 0;
    virtual QString GetIdxFormAccion();
    virtual QString GetDatabaseName() = 0;
    virtual QString GetModuloContabilidad();
    // Enter moves to the next control, and the process-wide number and date formats: decimal ".", thousands ",",
    // dates "dd/MM/yyyy" with "/", times "hh:mm" with ":", Spanish month and day names, long dates
    // "dddd de MMMM de yyyy".
    virtual void ConfigurarFormatosRegionales();
    // The company's numeric formats on the company alias and the legislation.
    virtual std::unique_ptr<TFormatos> CrearFormatos();
    // The help context of a window or control (0 here).
    virtual int GetHelpContext(const QObject* aControl);

    // --- Session and connections ------------------------------------------------------------------------------
    TLogueoJw& Logueo() { return *FLogueo; }
    QString SystemDir();
    QString NumeroInstalacion();
    // Kept for a separate connection: the company connection.
    TCB4DataBaseJW& dbConnectionCN() { return dbConnection(); }
    // Whether the company connection exists (InicializarDBConnection of the program's descendant asks).
    bool TieneDbConnection() const { return FdbConnection != nullptr; }
    // Takes a company connection created elsewhere; refused (EInvalidOperation) when one exists already.
    void AsignarDbConnection(std::unique_ptr<TCB4DataBaseJW> AConnection);

    // Runs the touch login with Enter-as-Tab on (the former setting comes back afterwards, also on errors) and
    // answers whether the user logged on. OcultarLog hides its view when there is one.
    bool LogDulan(int Module, const QString& InfoStr, QString& User, QString& Companie, QString& Err,
                  const TFinishedEvent& aOnSuccessful);
    void OcultarLog();

    // A new identifier for the table from the database's p_ProviderId_Serializable; -1 when it cannot be had (the
    // failure is logged). Callers must treat -1 as a failure, never as a key. Never raises.
    qint64 GetIdFromStoredProcedure(const QString& TableName);

    // --- Parameters, formats, lists (created on first use) -------------------------------------------------------
    TParamsGestion& ParamsGestion();
    TParamsCompras& ParamsCompras();
    TParamsDulan& ParamsDulan();
    TParamsStock& ParamsStock();
    TParamsFondos& ParamsFondos();
    TParamsContabilidad& ParamsContabilidad();
    TParamsCodigoBarras& ParamsCodBarras();
    TParamsGBL& ParamsGBL();
    TMonedaGBL& MonedaGBL();
    TParamsCentral& ParamsCentral();
    TParamsTransferencia& ParamsTransferencia();
    TParamsTransferenciaMaestro& ParamsTransferenciaMaestro();
    TFormatos& Formatos();
    // From the masks and maxima of Formatos, except the accounting exchange-rate mask and maximum, which are passed
    // empty and 0.
    TEdicion& Edicion();
    // "SELECT * FROM orden WHERE descripcio <> ''" on the company connection, opened on first use.
    TCustomADODataSet& tblOrden();
    // Name=path lines of the text printers: section "Impresoras" of the session's suite configuration, each value
    // turned into the configuration folder + value + ".Prt".
    const QStringList& LstImpresorasTexto();

    QString CodBarrasBandera_Importe();
    QString CodBarrasBandera_Peso();
    QString CodBarras_MascaraPeso();
    QString CodBarras_MascaraImporte();
    QString SiglaCuit();
    // NameModuleConfigKeys + "_USER.ini".
    QString IniFiles_UserModule();

    // --- Installation and locale ------------------------------------------------------------------------------
    // The installation's legislation (RegValueLegislacion), read once.
    TLegislacion Legislacion();
    bool EsLegislacionChile() { return Legislacion() == LChile; }
    bool EsLegislacionBolivia();
    // The module letter occurs in the session's installed-modules text.
    bool ExisteSistema(QChar Modulo);
    // The restaurant module ("O") is installed, asked of the process's environment object.
    static bool EsDulan();
    // The stock module ("K") is installed: asked of the session once and kept.
    bool HayModuloStock();
    // The working folder of this installation's client record, and the suite's common client folder, from the
    // system-information service.
    QString WorkingDir();
    QString CommonClientDir();
    QString RegistryPathToolbar(const QString& RelativePath);

    QChar TipoProceso() const { return fTipoProceso; }
    void SetTipoProceso(QChar v) { fTipoProceso = v; }
    QChar ProcesoLlamador() const { return fProcesoLlamador; }
    void SetProcesoLlamador(QChar v) { fProcesoLlamador = v; }
    bool TipoProcesoMostrador() const { return FTipoProcesoMostrador; }
    void SetTipoProcesoMostrador(bool v) { FTipoProcesoMostrador = v; }

    // --- Text printers and print templates ----------------------------------------------------------------------
    // Path := the path kept for the printer in LstImpresorasTexto; True when there is one.
    bool EsImpresoraTexto(const QString& Impresora, QString& Path);
    // From the session's suite configuration: the default font of the graphic printers and the printer's own font
    // (empty when absent).
    void GetPrinterFont(const QString& PrintName, QString& DefaultFont, QString& GPrinterFont);
    // The text of a print template of table "Typs": "Archivo de formatos  %s no hallado." for an unknown name,
    // "Archivo de formatos %s dañado.(%s)" when its text cannot be read, "Archivo de formatos  %s vacío." for an
    // empty one.
    QString GetTyp(const QString& TypName);

    // --- Child programs (Exe relative to the folder ResourceDirStruct names) ------------------------------------
    void EjecutarExe(const QString& Exe, int Mensaje, int parametroMensaje, const QString& parametrosEXE,
                     bool ShowScreen, const QString& AliasExe, TResourceDirStruct ResourceDirStruct);
    // One more instance, the name used without a folder.
    void EjecutarNuevoExe(const QString& Exe, const QString& Parametros);
    void CerrarExe(const QString& Exe, const QString& AliasExe, TResourceDirStruct ResourceDirStruct);
    bool ExeCorriendo(const QString& Exe, const QString& AliasExe, TResourceDirStruct ResourceDirStruct);
    // The managed child's start parameters ("" when there is none); the manager lets go of the child.
    QString GetparametroExe(const QString& Exe, const QString& AliasExe, TResourceDirStruct ResourceDirStruct);
    TAdministraProcesos& AdministraProcesos() { return *FAdministraProcesos; }

    // Called by the application's exception handler for access violations.
    std::function<void()> OnNotCachedException;
    // Enter moves to the next control.
    bool EnterPorTab = false;
    // The form framework's shortcut configuration.
    std::unique_ptr<IConfigureKeys> ConfigureKeys;

private:
    QString CarpetaRecurso(TResourceDirStruct ResourceDirStruct);
    QString CompanyAlias() { return dbConnection().DatabaseName(); }

    std::unique_ptr<TEdicion> FEdicion;
    QChar fTipoProceso;
    QChar fProcesoLlamador;
    std::unique_ptr<TParamsGestion> FParamsGestion;
    std::unique_ptr<TParamsCompras> FParamsCompras;
    std::unique_ptr<TParamsDulan> FParamsDulan;
    std::unique_ptr<TParamsStock> FParamsStock;
    std::unique_ptr<TParamsFondos> FParamsFondos;
    std::unique_ptr<TParamsContabilidad> FParamsContabilidad;
    std::unique_ptr<TParamsCodigoBarras> FParamsCodBarras;
    std::unique_ptr<TParamsCentral> FParamsCentral;
    std::unique_ptr<TParamsTransferencia> FParamsTransferencia;
    std::unique_ptr<TParamsTransferenciaMaestro> FParamsTransferenciaMaestro;
    std::unique_ptr<TParamsGBL> FParamsGBL;
    std::unique_ptr<TMonedaGBL> FMonedaGBL;
    std::unique_ptr<TFormatos> FFormatos;
    std::unique_ptr<QStringList> FLstImpresorasTexto;
    std::unique_ptr<TLogueoJw> FLogueo;
    QChar FExisteStock = u'I';
    std::unique_ptr<TCustomADODataSet> FtblOrden;
    std::unique_ptr<ILogueoDulanPresenter> APresenter;
    bool FTipoProcesoMostrador = false;
    std::unique_ptr<TCB4TableJW> FdstTyps;
    std::unique_ptr<TCB4DataBaseJW> FdbSystemConnection;
    std::unique_ptr<TCB4DataBaseJW> FdbConnection;
    std::unique_ptr<TAdministraProcesos> FAdministraProcesos;
    std::optional<TLegislacion> FLegislacion;
};

// --- The process's environment object --------------------------------------------------------------------------

// A new environment object of class T, completely created.
template <class T> std::unique_ptr<T> CrearInicializacion()
{
    auto inicializacion = std::make_unique<T>();
    inicializacion->AfterConstruction();
    return inicializacion;
}

using TFabricaInicializacion = std::function<std::unique_ptr<TInicializacion>()>;

// The factory that creates the process's environment object on first use (the program installs its descendant's).
void SetFabricaInicializacion(TFabricaInicializacion aFabrica);
// The process's environment object, created on first use; Exception when no factory is installed.
TInicializacion& Inicializacion();
bool HayInicializacion();
// Frees the process's environment object (the next use creates a new one).
void LiberarInicializacion();
