#include "dte/authority/uConfigConnectWS.h"

#include "foundation/uQxRadUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Carpeta.isValid());
        Rad.SetHKCUPath(Carpeta.path());
    }
    QString Archivo() const
    {
        return Rad.ResolveFileName(QStringLiteral("Ovln/"), QStringLiteral("TConfigOvln.ini"), ptHKCU);
    }

    QTemporaryDir Carpeta;
    TRadUtils Rad{QStringLiteral("999")};
};

}  // namespace

TEST_F(ConfigTest, FreshUserGetsTheDefaults)
{
    const TConfigOvln c(&Rad);
    EXPECT_FALSE(c.BasicAuthentication());
    EXPECT_TRUE(c.RecepAutMails);
    EXPECT_FALSE(c.Automatiza || c.AutRecepSII || c.AutEnvioMail || c.AutImpresion);
    EXPECT_EQ(c.LibrosCantMaxComp, 1000);
    EXPECT_EQ(c.AutIntervalo, QStringLiteral("00:00:00"));
    EXPECT_EQ(c.ProxyPort, 0);
}

TEST_F(ConfigTest, PasswordIsStoredAsHexOnlyAndTheSetterClearsTheProxy)
{
    TConfigOvln c(&Rad);
    c.SetBasicAuthentication(true);
    c.ProxyServer = QStringLiteral("proxy.local");
    c.ProxyPort = 3128;
    c.ProxyUsername = QStringLiteral("usuario");
    c.ProxyPassword = QStringLiteral("contraseña");
    c.Save();
    QFile f(Archivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_FALSE(texto.contains("contrase"));
    EXPECT_TRUE(texto.contains("636F6E7472617365F161")) << texto.toStdString();  // "ñ" is Windows-1252 F1
    const TConfigOvln leida(&Rad);
    EXPECT_EQ(leida.ProxyPassword, QStringLiteral("contraseña"));
    EXPECT_TRUE(leida.BasicAuthentication());

    c.SetBasicAuthentication(false);
    c.Save();
    const TConfigOvln apagada(&Rad);
    EXPECT_EQ(apagada.ProxyPort, 3128);
    EXPECT_TRUE(apagada.ProxyServer.isEmpty() && apagada.ProxyUsername.isEmpty() && apagada.ProxyPassword.isEmpty());
}

TEST_F(ConfigTest, ProxyKeysLoadEvenWithBasicAuthenticationOff)
{
    Rad.WriteBool(QStringLiteral("Ovln/"), QStringLiteral("TConfigOvln.ini"), QStringLiteral("MAIN"),
                  QStringLiteral("BasicAuthentication"), false, ptHKCU);
    Rad.WriteString(QStringLiteral("Ovln/"), QStringLiteral("TConfigOvln.ini"), QStringLiteral("MAIN"),
                    QStringLiteral("ProxyServer"), QStringLiteral("proxy"), ptHKCU);
    Rad.WriteString(QStringLiteral("Ovln/"), QStringLiteral("TConfigOvln.ini"), QStringLiteral("MAIN"),
                    QStringLiteral("ProxyPassword"), QStringLiteral("4142"), ptHKCU);
    const TConfigOvln c(&Rad);
    EXPECT_FALSE(c.BasicAuthentication());
    EXPECT_EQ(c.ProxyServer, QStringLiteral("proxy"));
    EXPECT_EQ(c.ProxyPassword, QStringLiteral("AB"));
}
