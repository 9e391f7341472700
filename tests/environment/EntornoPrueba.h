#pragma once
// The environment tests' world: a private database of the test server holding the demo company
// (scripts/demo-data.sql), a folder tree of their own (log, machine settings), a scriptable logon service whose
// company connection string points at that database, and a small environment descendant.

#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/services/ConnectionCipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace entorno {

// The logon service of the tests: it answers what the fields hold and counts the questions that matter.
struct LogOnPrueba : services::ILogOn {
    QString Conexion;  // plain; handed out enciphered
    QString ConexionSistema;
    QString Modulos = QStringLiteral("VCK");
    QString IniSuite;
    QString CarpetaConfig = QStringLiteral("/srv/kolvy/config");
    QString CarpetaSistema = QStringLiteral("/opt/kolvy/sistema");
    int PreguntasModulos = 0;
    int LogOffs = 0;

    bool LogOn(const QString&, const QString&, const QString&, const QString&, quintptr, int) override { return true; }
    QString InstallationNumber() override { return QStringLiteral("0042"); }
    QString ConfigDir() override { return CarpetaConfig; }
    QString SystemDir() override { return CarpetaSistema; }
    int LogState() override { return 0; }
    std::shared_ptr<services::IUser> ActiveUser() override { return nullptr; }
    std::shared_ptr<services::ICompany> ActiveCompany() override;
    void LogOff() override { ++LogOffs; }
    bool ActivateProcess(int, const QString&) override { return true; }
    QString Options() override { return QString(); }
    QString SuiteIni() override { return IniSuite; }
    QString CommonDir() override { return QStringLiteral("/srv/kolvy/comun"); }
    std::shared_ptr<services::IInstallation> Installation() override { return nullptr; }
    std::shared_ptr<services::IResources> Resources() override { return nullptr; }
    QString SystemConnectionString(const QString&) override
    {
        return ConexionSistema.isEmpty() ? QString() : services::EncipherConnectionString(ConexionSistema);
    }
    std::shared_ptr<services::IApplicationNotifier> ApplicationNotifier() override { return nullptr; }
    QStringList Users() override { return {}; }
    QString SuiteVersion() override { return QString(); }
    QString SystemName() override { return QString(); }
    QString InstalledModules() override
    {
        ++PreguntasModulos;
        return Modulos;
    }
};

struct EmpresaPrueba : services::ICompany {
    QString Conexion;
    QString Name() override { return QStringLiteral("Comercializadora Los Andes SpA"); }
    QString DataDir() override { return QStringLiteral("ANDES"); }
    QString Id() override { return QStringLiteral("1"); }
    QString ConnectionString() override { return services::EncipherConnectionString(Conexion); }
};

inline std::shared_ptr<services::ICompany> LogOnPrueba::ActiveCompany()
{
    auto empresa = std::make_shared<EmpresaPrueba>();
    empresa->Conexion = Conexion;
    return empresa;
}

// An environment descendant with this program's names, under an alias of its own.
class TInicializacionPrueba : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

// Runs a T-SQL script (batches separated by lines holding only "GO") on a connection.
void EjecutarScript(db::Connection& AConexion, const QString& AArchivo);

// The database server's administration connection (creating and dropping databases, ending sessions).
db::Connection& Administracion();

// Creates a database from the test template and loads the demo company into it.
void CrearBaseDemo(const QString& ANombre);

class EntornoTest : public pgtest::PgTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The environment object of the test, created on first use and logged on to the test service.
    TInicializacion& Entorno();
    // Destroys the environment object (its destructor's log lines go to the test's log).
    void DestruirEntorno() { FEntorno.reset(); }
    bool HayEntorno() const { return FEntorno != nullptr; }

    // Every line the log received so far.
    QStringList LineasLog() const;
    // Statement on the test database through a connection of the test.
    void Ejecutar(const QString& ASql) { Conexion().Execute(ASql); }
    db::Connection& Conexion();

    std::shared_ptr<LogOnPrueba> Servicio = std::make_shared<LogOnPrueba>();

private:
    QTemporaryDir FRaiz;
    std::unique_ptr<TInicializacion> FEntorno;
    db::Connection* FConexion = nullptr;
};

// A connection registered under an alias, for the readers tested without the environment object.
std::unique_ptr<TCB4DataBaseJW> ConexionConAlias(const QString& AAlias, const QString& AConnectionString);

}  // namespace entorno
