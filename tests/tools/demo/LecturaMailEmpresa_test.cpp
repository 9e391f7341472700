// The mailbox reader of a customer run with the company's settings (GVA16 of the demo company): host, port, user,
// password and POP3_SSL reach the options of the POP3 sessions.
#include "DocumentosDemo.h"

#include "admin/uAdministraLecturaMail.h"
#include "admin/uMgrPop3.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "platform/net/Pop3Client.h"
#include "tools/demo-envio/DemoClientes.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class LecturaMailEmpresaTest : public demo::BaseDemo {};

TEST_F(LecturaMailEmpresaTest, TheCompanysPop3SettingsReachTheSession)
{
    const demo::EntornoDemo entorno(Odbc(), QStringLiteral("DEMO"));
    const struct {
        int Ssl;
        int Puerto;
        bool Stls;
        bool Implicito;
    } casos[] = {
        {1, 110, true, false},
        {1, 995, false, true},
        {0, 110, false, false},
        {0, 995, false, false},
    };
    for (const auto& c : casos) {
        Ejecutar(QStringLiteral("UPDATE GVA16 SET POP3_SSL = %1, POP3_PUERT = %2").arg(c.Ssl).arg(c.Puerto));
        Inicializacion().ParamsGestion().Refrescar();
        QString carpeta;
        {
            TAdministraLecturaMail lectura;
            carpeta = lectura.Carpeta();
            const net::Pop3Settings s = lectura.MgrPop3().Ajustes();
            const std::string donde = QStringLiteral("%1/%2").arg(c.Ssl).arg(c.Puerto).toStdString();
            EXPECT_EQ(s.Host, QStringLiteral("pop.losandes.example")) << donde;
            EXPECT_EQ(s.Port, c.Puerto) << donde;
            EXPECT_EQ(s.User, QStringLiteral("intercambio@losandes.example")) << donde;
            EXPECT_EQ(s.Password, QStringLiteral("Pop3Andes")) << donde;
            EXPECT_EQ(s.UseTls, c.Stls) << donde;
            EXPECT_EQ(s.ImplicitTls, c.Implicito) << donde;
            EXPECT_TRUE(QDir(carpeta).exists());
        }
        EXPECT_FALSE(QDir(carpeta).exists());
    }
}

}  // namespace
