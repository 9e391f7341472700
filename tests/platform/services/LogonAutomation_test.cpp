// The touch login's local logon object over a logon.ini: password and silent logins, the user's companies, the
// refusals with the suite's texts, and the stored password hash.

#include "platform/db/Recordset.h"
#include "platform/services/LogonAutomation.h"
#include "platform/services/PasswordHash.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace services;

namespace {

const QString kClave = QStringLiteral("Caña-2026");

// A logon.ini on disk, read back as the machine's service reads it.
struct ConfigEnDisco {
    QTemporaryDir dir;
    LogOnConfig config;
    ConfigEnDisco()
    {
        const QString hash = HashPassword(kClave, 1000);
        const QString texto = QStringLiteral("[Instalacion]\n"
                                             "SystemDir=/opt/ovln\n"
                                             "[Empresa EMP01]\nName=Empresa Uno\nConnectionString=x\nUsers=JUAN\n"
                                             "[Empresa EMP02]\nName=Empresa Dos\nConnectionString=x\nUsers=*\n"
                                             "[Empresa EMP03]\nName=Empresa Tres\nConnectionString=x\nUsers=juan\n"
                                             "Suspended=S\n"
                                             "[Usuario juan]\nPassword=%1\n"
                                             "[Usuario caja]\nPassword=%1\nAutoLogon=S\n"
                                             "[Usuario pedro]\nPassword=%1\nBlocked=S\n"
                                             "[Usuario ana]\n")
                                  .arg(hash);
        const QString archivo = dir.filePath(QStringLiteral("logon.ini"));
        QFile f(archivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
        f.close();
        config = LoadLogOnConfig(archivo);
    }
};

QStringList Empresas(ILogonAutomation& l)
{
    QStringList r;
    auto rs = l.Companies();
    for (rs->MoveFirst(); rs->RecordCount() > 0 && !rs->Eof(); rs->MoveNext())
        r << rs->Fields(0).Value().ToString() + u'=' + rs->Fields(1).Value().ToString();
    return r;
}

}  // namespace

TEST(LogonAutomation, UserLoginsByPasswordAndSilently)
{
    ConfigEnDisco c;
    struct Caso {
        const char* usuario;
        QString clave;
        bool ok;
        const char* error;
        int estado;
    } casos[] = {
        {"juan", kClave, true, "", logstate::Ok},
        {"Zelvo\\JUAN", kClave, true, "", logstate::Ok},
        {"juan", QStringLiteral("caña-2026"), false, "Usuario o contraseña inválidos.", logstate::NotAvailable},
        {"nadie", kClave, false, "Usuario o contraseña inválidos.", logstate::NotAvailable},
        {"ana", QString(), false, "Usuario o contraseña inválidos.", logstate::NotAvailable},  // no password set
        {"pedro", kClave, false, "El usuario se encuentra bloqueado.", logstate::UserBlocked},
        // The silent text: only for a user whose section allows it, and then without a word for the others.
        {"caja", kSilentLogonPassword, true, "", logstate::Ok},
        {"Zelvo\\caja", kSilentLogonPassword, true, "", logstate::Ok},
        {"juan", kSilentLogonPassword, false, "", logstate::NotAvailable},
        {"", kSilentLogonPassword, false, "", logstate::NotAvailable},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(k.usuario), k.clave).toStdString());
        auto l = CreateLocalLogonAutomation(c.config, QStringLiteral("0001"));
        QString error = QStringLiteral("antes");
        EXPECT_EQ(l->LogWebUser("0001", QString::fromUtf8(k.usuario), 0, k.clave, error), k.ok);
        EXPECT_EQ(error, QString::fromUtf8(k.error));
        EXPECT_EQ(l->LogState(), k.estado);
        EXPECT_FALSE(error.contains(kClave, Qt::CaseInsensitive));
    }
    // Another installation's number is refused.
    auto l = CreateLocalLogonAutomation(c.config, QStringLiteral("0001"));
    QString error;
    EXPECT_FALSE(l->LogWebUser("0002", QStringLiteral("juan"), 0, kClave, error));
    EXPECT_TRUE(error.contains(QStringLiteral("0002")));
}

TEST(LogonAutomation, CompaniesOfTheUserAndTheirLogins)
{
    ConfigEnDisco c;
    auto l = CreateLocalLogonAutomation(c.config, QStringLiteral("0001"));
    EXPECT_TRUE(Empresas(*l).isEmpty());  // nobody logged on
    QString error;
    ASSERT_TRUE(l->LogWebUser("0001", QStringLiteral("Zelvo\\juan"), 0, kClave, error));
    EXPECT_EQ(Empresas(*l), (QStringList{QStringLiteral("EMP01=Empresa Uno"), QStringLiteral("EMP02=Empresa Dos"),
                                         QStringLiteral("EMP03=Empresa Tres")}));
    EXPECT_TRUE(l->LogWebCompany(QStringLiteral("EMP01"), error));
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(l->LogWebCompany(QStringLiteral("EMP03"), error));
    EXPECT_EQ(error, QStringLiteral("El acceso a la empresa está suspendido por el administrador.\rContactelo si "
                                    "desea más información"));
    EXPECT_EQ(l->LogState(), logstate::CompanySuspended);
    EXPECT_FALSE(l->LogWebCompany(QStringLiteral("-1"), error));
    EXPECT_FALSE(error.isEmpty());
    // A company by its name is not an id.
    EXPECT_FALSE(l->LogWebCompany(QStringLiteral("Empresa Uno"), error));

    // Another user sees only the companies open to all.
    ASSERT_TRUE(l->LogWebUser("0001", QStringLiteral("caja"), 0, kSilentLogonPassword, error));
    EXPECT_EQ(Empresas(*l), QStringList{QStringLiteral("EMP02=Empresa Dos")});
    EXPECT_FALSE(l->LogWebCompany(QStringLiteral("EMP01"), error));
    EXPECT_EQ(error, QStringLiteral("El usuario \"caja\" no tiene acceso a la empresa \"EMP01\"."));

    // Dropped: no user, no companies, no company login.
    l->DropInterface();
    EXPECT_EQ(l->LogState(), logstate::NotAvailable);
    EXPECT_TRUE(Empresas(*l).isEmpty());
    EXPECT_FALSE(l->LogWebCompany(QStringLiteral("EMP02"), error));

    // The server-side login does both at once, with the same answers.
    EXPECT_TRUE(l->LogServerUserEx("0001", 2, QStringLiteral("Zelvo\\juan"), kClave, QStringLiteral("EMP02"), 0, 0, 20,
                                   QStringLiteral("1764"), error));
    EXPECT_FALSE(l->LogServerUserEx("0001", 2, QStringLiteral("Zelvo\\juan"), QStringLiteral("otra"),
                                    QStringLiteral("EMP02"), 0, 0, 20, QStringLiteral("1764"), error));
    EXPECT_EQ(error, QStringLiteral("Usuario o contraseña inválidos."));
}

TEST(PasswordHash, SaltedAndChecked)
{
    const QString a = HashPassword(kClave, 1000);
    const QString b = HashPassword(kClave, 1000);
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_FALSE(a.contains(kClave));
    EXPECT_TRUE(VerifyPassword(kClave, a));
    EXPECT_TRUE(VerifyPassword(kClave, b));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("Caña-2027"), a));
    for (const QString& malo : {QString(), kClave, QStringLiteral("pbkdf2-sha256$x$AAAA$AAAA"),
                                QStringLiteral("md5$1000$AAAA$AAAA"), a.section(u'$', 0, 2)})
        EXPECT_FALSE(VerifyPassword(kClave, malo)) << malo.toStdString();
}
