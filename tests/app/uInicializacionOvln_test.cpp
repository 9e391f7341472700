// The program's environment object: its names, the help context of the settings window and the company
// connection made from a given connection string.

#include "app/uInicializacionOvln.h"
#include "environment/EntornoPrueba.h"
#include "environment/UTParamsGestion.h"

#include <QObject>

using namespace entorno;

namespace {

// Stand-ins with the class names of two windows.
class TfrmConfiguracion : public QObject {
    Q_OBJECT
};
class TfrmOvalin : public QObject {
    Q_OBJECT
};

class OvlnTest : public EntornoTest {
protected:
    // The process's environment object as the program creates it, logged on to the test service.
    TInicializacion& Proceso()
    {
        RegistrarInicializacionOvln();
        TInicializacion& e = Inicializacion();
        if (!e.Logueo().LogOnSvr()) {
            QString error;
            e.Logueo().CreateLogon(error);
        }
        return e;
    }
};

}  // namespace

TEST_F(OvlnTest, LosNombresDelPrograma)
{
    TInicializacion& e = Proceso();
    ASSERT_NE(dynamic_cast<TInicializacionOvln*>(&e), nullptr);
    EXPECT_EQ(e.GetShortCutTableName(), QStringLiteral("TRA71"));
    EXPECT_EQ(e.NameModuleConfigKeys(), QStringLiteral("Ovln"));
    EXPECT_EQ(e.GetIdxAccionForm(), QStringLiteral("ACCION;FORM"));
    EXPECT_EQ(e.GetIdxFormAccion(), QString());
    EXPECT_EQ(e.GetDatabaseName(), QStringLiteral("dbOvln"));
    EXPECT_EQ(e.IniFiles_UserModule(), QStringLiteral("Ovln_USER.ini"));
    // The shortcut configuration gets (table, action-form index, form-action index).
    ASSERT_NE(e.ConfigureKeys, nullptr);
    EXPECT_EQ(e.ConfigureKeys->ShortCutTableName(), QStringLiteral("TRA71"));
    EXPECT_EQ(e.ConfigureKeys->IdxAccionForm(), QStringLiteral("ACCION;FORM"));
    EXPECT_EQ(e.ConfigureKeys->IdxFormAccion(), QString());
    EXPECT_EQ(e.dbConnection().DatabaseName(), QStringLiteral("dbOvln"));
}

TEST_F(OvlnTest, ContextoDeAyudaDeLaVentanaPrincipalYDeLaDeConfiguracion)
{
    TInicializacion& e = Proceso();
    TfrmConfiguracion configuracion;
    TfrmOvalin principal;
    QObject otro;
    EXPECT_EQ(e.GetHelpContext(&configuracion), 1004111);
    EXPECT_EQ(e.GetHelpContext(&principal), 100403);
    EXPECT_EQ(e.GetHelpContext(&otro), 0);
    EXPECT_EQ(e.GetHelpContext(nullptr), 0);
    EXPECT_EQ(TInicializacionOvln::HelpContextDeClase(QStringLiteral("tfrmconfiguracion")), 0);
}

TEST_F(OvlnTest, InicializarDBConnectionCreaLaConexionDeLaEmpresaUnaVez)
{
    TInicializacion& e = Proceso();
    TInicializacionOvln::InicializarDBConnection(Odbc());
    ASSERT_TRUE(e.TieneDbConnection());
    TCB4DataBaseJW& conexion = e.dbConnection();
    EXPECT_TRUE(conexion.Connected());
    EXPECT_EQ(conexion.DatabaseName(), QStringLiteral("dbOvln"));
    EXPECT_EQ(e.ParamsGestion().GetCUIT(), QStringLiteral("76354771-K"));

    // An existing connection is left as it is.
    TInicializacionOvln::InicializarDBConnection(pgtest::OdbcFor(QStringLiteral("no_existe")));
    EXPECT_EQ(&e.dbConnection(), &conexion);
    EXPECT_TRUE(conexion.Connected());
}

TEST_F(OvlnTest, InicializarDBConnectionQueFallaDejaLaConexionSinConectar)
{
    TInicializacion& e = Proceso();
    EXPECT_THROW(TInicializacionOvln::InicializarDBConnection(pgtest::OdbcFor(QStringLiteral("no_existe"))),
                 EOleException);
    ASSERT_TRUE(e.TieneDbConnection());
    EXPECT_FALSE(e.dbConnection().Connected());
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("dbOvln")), &e.dbConnection());
}

#include "uInicializacionOvln_test.moc"
