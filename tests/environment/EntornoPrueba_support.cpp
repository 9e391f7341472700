#include "environment/EntornoPrueba.h"

#include "data/UControlesKolvy_SQL.h"
#include "platform/rtl/IniFile.h"

namespace entorno {

void EjecutarScript(db::Connection& AConexion, const QString& AArchivo)
{
    QFile archivo(AArchivo);
    if (!archivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer %1").arg(AArchivo));
    QString lote;
    const auto ejecutar = [&] {
        if (!lote.trimmed().isEmpty())
            AConexion.Execute(lote);
        lote.clear();
    };
    for (const QString& linea : QString::fromUtf8(archivo.readAll()).split(u'\n')) {
        if (linea.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0)
            ejecutar();
        else
            lote += linea + u'\n';
    }
    ejecutar();
}

db::Connection& Administracion()
{
    static db::Connection conexion;
    if (!conexion.Connected())
        conexion.Open(pgtest::OdbcFor(QStringLiteral("postgres")));
    return conexion;
}

void CrearBaseDemo(const QString& ANombre)
{
    Administracion().Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(ANombre, pgtest::Server().Template));
    db::Connection conexion;
    conexion.Open(pgtest::OdbcFor(ANombre));
    EjecutarScript(conexion, QStringLiteral(OVLN_DEMO_DATA));
}

std::unique_ptr<TCB4DataBaseJW> ConexionConAlias(const QString& AAlias, const QString& AConnectionString)
{
    auto conexion = std::make_unique<TCB4DataBaseJW>();
    conexion->SetDatabaseName(AAlias);
    conexion->SetConnectionString(AConnectionString);
    conexion->SetConnected(true);
    return conexion;
}

void EntornoTest::SetUp()
{
    pgtest::PgTest::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FRaiz.isValid());
    qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
    TQxPaths::ResetCache();
    ResetManagedLog();
    ManagedLog().Write(QStringLiteral("Prueba"));  // the log's header goes before what the test looks at
    ResetFormatSettings();
    EjecutarScript(Conexion(), QStringLiteral(OVLN_DEMO_DATA));
    Servicio->Conexion = Odbc();
    TLogueoJw::SetLogOnFactory([this] { return Servicio; });
    TLogueoJw::SetHalt([](int) {});
}

void EntornoTest::TearDown()
{
    FEntorno.reset();
    LiberarInicializacion();
    SetFabricaInicializacion({});
    SetFabricaConfigureKeys({});
    SetFabricaLogueoDulan({});
    TLogueoJw::SetLogOnFactory({});
    TLogueoJw::SetHalt({});
    ResetManagedLog();
    ResetFormatSettings();
    qunsetenv("OVLN_ROOT");
    TQxPaths::ResetCache();
    pgtest::PgTest::TearDown();
}

TInicializacion& EntornoTest::Entorno()
{
    if (!FEntorno) {
        FEntorno = CrearInicializacion<TInicializacionPrueba>();
        QString error;
        FEntorno->Logueo().CreateLogon(error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    return *FEntorno;
}

db::Connection& EntornoTest::Conexion()
{
    if (!FConexion)
        FConexion = &Connect();
    return *FConexion;
}

QStringList EntornoTest::LineasLog() const
{
    QStringList lineas;
    QDir carpeta(FRaiz.filePath(QStringLiteral("machine/Zelvo/Logs")));
    for (const QString& nombre : carpeta.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile archivo(carpeta.filePath(nombre));
        if (archivo.open(QIODevice::ReadOnly))
            lineas += DecodeCp1252(archivo.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lineas;
}

}  // namespace entorno
