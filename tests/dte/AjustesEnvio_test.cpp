// The installation's settings of a send run: the largest envelope and the signing threads.

#include "dte/sending/udmDTEcl.h"
#include "platform/rtl/RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AjustesEnvio, TextosGuardados)
{
    const qsizetype defecto = TdmDTEcl::TamanoMaximoEnvioPorDefecto;
    struct Caso {
        const char* Tamano;
        const char* Hilos;
        qsizetype TamanoEsperado;
        int HilosEsperados;
    };
    const Caso casos[] = {
        {"", "", defecto, 0},                     // nothing stored: the defaults
        {"5000000", "4", 5000000, 4},             // an upload limit below the parser's
        {" 6000000 ", " 2 ", 6000000, 2},         // blanks around
        {"20000000", "0", defecto, 0},            // never above the parser's limit
        {"0", "-1", defecto, 0},                  // out of range
        {"cinco millones", "muchos", defecto, 0}  // unreadable
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Tamano) + " / " + c.Hilos);
        const auto a = TdmDTEcl::LeerAjustesEnvio(QString::fromUtf8(c.Tamano), QString::fromUtf8(c.Hilos));
        EXPECT_EQ(a.TamanoMaximoEnvio, c.TamanoEsperado);
        EXPECT_EQ(a.HilosFirma, c.HilosEsperados);
    }
}

TEST(AjustesEnvio, UnModuloNuevoTomaLosDeLaInstalacion)
{
    QTemporaryDir raiz;
    const QByteArray anterior = qgetenv("OVLN_ROOT");
    qputenv("OVLN_ROOT", QFile::encodeName(raiz.path()));
    {
        TdmDTEcl sinAjustes;
        EXPECT_EQ(sinAjustes.TamanoMaximoEnvio(), TdmDTEcl::TamanoMaximoEnvioPorDefecto);
        EXPECT_EQ(sinAjustes.HilosFirma(), 0);
        TRegistry registro(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registro.OpenKey(RegKeyLlaves, true));
        registro.WriteString(TdmDTEcl::AjusteTamanoMaximoEnvio, QStringLiteral("3000000"));
        registro.WriteInteger(TdmDTEcl::AjusteHilosFirma, 3);
    }
    TdmDTEcl modulo;
    EXPECT_EQ(modulo.TamanoMaximoEnvio(), 3000000);
    EXPECT_EQ(modulo.HilosFirma(), 3);
    if (anterior.isEmpty())
        qunsetenv("OVLN_ROOT");
    else
        qputenv("OVLN_ROOT", anterior);
}
