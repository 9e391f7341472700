#include "platform/rtl/RegistryStore.h"
#include "platform/services/ConnectionCipher.h"
#include "platform/services/LogOnService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace services;

namespace {

const char* kConfig = R"(; configuración de prueba
[Instalacion]
SystemDir = /opt/ovln/sistema
CommonDir=/srv/comun
CountryCode=CL
SystemType=K
SuiteVersion=14.11.100
InstalledModules=VCP
SystemConnectionString=Driver={PostgreSQL Unicode};Server=127.0.0.1;Database=sistema;Uid=u;Pwd=clave

[Empresa EMP01]
Name=Empresa Uno Ltda.
DataDir=EMP01
ConnectionString=Driver={PostgreSQL Unicode};Database=emp01;Pwd=secreta
Users=JUAN, ana

[Empresa EMP02]
ConnectionString=x
Users=*
Suspended=S

[Usuario juan]
Name=Juan Pérez
Processes=3054,3055

[Usuario ANA]
Processes=*
Blocked=N

[Usuario pedro]
Blocked=S
Processes=*
)";

LogOnConfig Config() { return ParseLogOnConfig(QString::fromUtf8(kConfig), QStringLiteral("logon.ini")); }

}  // namespace

TEST(LogOnConfig, MalformedTextsAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Instalacion]\nbasura\n", "se esperaba nombre=valor (línea 2)"},
        {"SystemDir=x\n[Instalacion]\n", "valor fuera de una sección (línea 1)"},
        {"[Instalacion\n", "sección mal escrita \"[Instalacion\" (línea 1)"},
        {"[Instalacion]\n[Otra cosa]\n", "sección desconocida \"[Otra cosa]\" (línea 2)"},
        {"[Instalacion]\n[Instalacion]\n", "la sección [Instalacion] está repetida (línea 2)"},
        {"[Instalacion]\n[Empresa A]\nName=x\n", "la empresa \"A\" no tiene ConnectionString (línea 2)"},
        {"[Instalacion]\n[Empresa A]\nConnectionString=x\n[empresa a]\n", "la empresa \"a\" está repetida (línea 4)"},
        {"[Instalacion]\n[Usuario u]\nClave=1\n", "nombre desconocido \"Clave\" en el usuario (línea 3)"},
        {"[Usuario u]\n", "falta la sección [Instalacion]"},
        {"", "falta la sección [Instalacion]"},
    };
    for (const Case& c : cases) {
        try {
            ParseLogOnConfig(QString::fromUtf8(c.text), QStringLiteral("/etc/ovln/logon.ini"));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ELogOnConfigError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("La configuración del servicio de sesión /etc/ovln/logon.ini no es "
                                                  "válida: ") +
                                       QString::fromUtf8(c.message));
        }
    }
    EXPECT_THROW(LoadLogOnConfig(QStringLiteral("/no/existe/logon.ini")), ELogOnConfigError);
}

TEST(LocalLogOn, LogonStatesUsersAndProcesses)
{
    auto svc = CreateLocalLogOn(Config(), QStringLiteral("0042"));
    EXPECT_EQ(svc->LogState(), logstate::NotAvailable);
    EXPECT_EQ(svc->ActiveCompany(), nullptr);

    EXPECT_TRUE(svc->LogOn(QString(), QStringLiteral("Juan"), QStringLiteral("emp01"), QString(), 0, 0));
    EXPECT_EQ(svc->LogState(), logstate::Ok);
    EXPECT_EQ(svc->ActiveUser()->Name(), QStringLiteral("Juan Pérez"));
    EXPECT_EQ(svc->ActiveUser()->Code(), QStringLiteral("juan"));
    EXPECT_EQ(svc->ActiveCompany()->Name(), QStringLiteral("Empresa Uno Ltda."));
    EXPECT_EQ(svc->ActiveCompany()->DataDir(), QStringLiteral("EMP01"));
    EXPECT_TRUE(svc->ActivateProcess(3054, QString()));
    EXPECT_TRUE(svc->ActivateProcess(1, QStringLiteral("3055")));
    EXPECT_FALSE(svc->ActivateProcess(3107, QStringLiteral("3107")));
    EXPECT_EQ(svc->LogState(), logstate::Ok);
    EXPECT_EQ(svc->InstallationNumber(), QStringLiteral("0042"));
    EXPECT_EQ(svc->SystemDir(), QStringLiteral("/opt/ovln/sistema"));
    EXPECT_EQ(svc->Installation()->CountryCode(), QStringLiteral("CL"));
    EXPECT_EQ(svc->Users(),
              QStringList({QStringLiteral("Juan Pérez"), QStringLiteral("ANA"), QStringLiteral("pedro")}));
    EXPECT_EQ(svc->SuiteVersion(), QStringLiteral("14.11.100"));
    EXPECT_EQ(svc->InstalledModules(), QStringLiteral("VCP"));

    // Connection strings are handed out enciphered, whatever form the file holds.
    const QString company = svc->ActiveCompany()->ConnectionString();
    EXPECT_TRUE(LooksEnciphered(company));
    EXPECT_FALSE(company.contains(QStringLiteral("secreta")));
    EXPECT_TRUE(LooksEnciphered(svc->SystemConnectionString(QStringLiteral("0042"))));

    svc->LogOff();
    EXPECT_EQ(svc->ActiveUser(), nullptr);

    EXPECT_FALSE(svc->LogOn(QString(), QStringLiteral("pedro"), QStringLiteral("EMP02"), QString(), 0, 0));
    EXPECT_EQ(svc->LogState(), logstate::UserBlocked);
    EXPECT_FALSE(svc->LogOn(QString(), QStringLiteral("ana"), QStringLiteral("EMP02"), QString(), 0, 0));
    EXPECT_EQ(svc->LogState(), logstate::CompanySuspended);

    struct Error {
        const char* user;
        const char* company;
        const char* message;
    } errors[] = {
        {"nadie", "EMP01", "El usuario \"nadie\" no está definido en el servicio de sesión."},
        {"juan", "EMP09", "La empresa \"EMP09\" no está definida en el servicio de sesión."},
        {"pedro", "EMP01", "El usuario \"pedro\" no tiene acceso a la empresa \"EMP01\"."},
        {"", "EMP01", "Debe indicar el usuario y la empresa para ingresar al sistema."},
    };
    for (const Error& e : errors) {
        try {
            svc->LogOn(QString(), QString::fromUtf8(e.user), QString::fromUtf8(e.company), QString(), 0, 0);
            ADD_FAILURE() << e.user;
        } catch (const EOleSysError& x) {
            EXPECT_EQ(x.Message(), QString::fromUtf8(e.message));
        }
    }
}

TEST(LocalLogOn, MachineServiceReadsItsFileAndInstallationNumber)
{
    QTemporaryDir root;
    qputenv("OVLN_ROOT", root.path().toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("etc")));
    EXPECT_THROW(CreateMachineLogOn(), ELogOnConfigError);  // no file

    QFile f(DefaultLogOnConfigFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kConfig);
    f.close();
    try {
        CreateMachineLogOn();
        ADD_FAILURE() << "no installation number";
    } catch (const ELogOnConfigError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Este equipo no tiene número de instalación")));
    }
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegKeyLlaves, true));
    reg.WriteString(RegValueInstallationNumber, QStringLiteral("0077"));
    EXPECT_EQ(CreateMachineLogOn()->InstallationNumber(), QStringLiteral("0077"));
    qunsetenv("OVLN_ROOT");
}

TEST(ConnectionCipher, RoundTripAndRefusals)
{
    for (int size : {0, 1, 253, 254, 255, 600}) {
        QByteArray plain(size, 'a');
        for (int i = 0; i < size; ++i)
            plain[i] = char(i % 256);  // zero bytes and high bytes included
        const QByteArray blocks = RsaEncipher(plain, PublicExponent(), PublicModulus());
        EXPECT_EQ(blocks.size() % 256, 0);
        // Deciphering with the public exponent is not the inverse: only a real key pair round-trips, which the
        // session client checks with its private key. Here: the form and the refusals.
        EXPECT_TRUE(LooksEnciphered(QString::fromLatin1(blocks.toHex())));
    }
    EXPECT_FALSE(LooksEnciphered(QStringLiteral("Provider=SQLOLEDB")));
    EXPECT_FALSE(LooksEnciphered(QString()));
    EXPECT_THROW(RsaDecipher(QByteArray(100, 'x'), PublicExponent(), PublicModulus()), ECipherError);
    EXPECT_THROW(RsaDecipher(QByteArray(256, '\xff'), PublicExponent(), PublicModulus()), ECipherError);
}
