#include "platform/crypto/Certificate.h"

#include "platform/crypto/VerificacionExterna.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace crypto;
using prueba::Fixture;
using prueba::LeerArchivo;

namespace {

const QString Clave = QStringLiteral("prueba-1234");

enum class Esperado { Firma, SoloCertificado, Ilegible, ArchivoIlegible };

struct CasoCarga {
    const char* nombre;
    QString archivo;  // relative to the fixtures, or an absolute path made by the test
    QString clave;
    Esperado esperado;
};

}  // namespace

TEST(Credencial, CargaPorFormatoYClave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString vacio = dir.path() + QStringLiteral("/vacio.pfx");
    const QString texto = dir.path() + QStringLiteral("/texto.pfx");
    {
        QFile f(vacio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile t(texto);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("esto no es un certificado\r\n");
    }

    const CasoCarga casos[] = {
        {"pkcs12 moderno", Fixture("cert/firmante.pfx"), Clave, Esperado::Firma},
        {"pkcs12 con RC2 y 3DES", Fixture("cert/firmante-legacy.pfx"), Clave, Esperado::Firma},
        {"pem con llave cifrada", Fixture("cert/firmante.pem"), Clave, Esperado::Firma},
        {"der sin llave", Fixture("cert/firmante.cert.der"), QString(), Esperado::SoloCertificado},
        {"pkcs12 con clave errada", Fixture("cert/firmante.pfx"), QStringLiteral("otra"), Esperado::Ilegible},
        {"pkcs12 antiguo con clave errada", Fixture("cert/firmante-legacy.pfx"), QString(), Esperado::Ilegible},
        {"pem con clave errada", Fixture("cert/firmante.pem"), QStringLiteral("otra"), Esperado::Ilegible},
        {"archivo vacío", vacio, Clave, Esperado::Ilegible},
        {"formato desconocido", texto, Clave, Esperado::Ilegible},
        {"archivo inexistente", dir.path() + QStringLiteral("/no-existe.pfx"), Clave, Esperado::ArchivoIlegible},
        {"una carpeta", dir.path(), Clave, Esperado::ArchivoIlegible},
    };
    for (const CasoCarga& c : casos) {
        SCOPED_TRACE(c.nombre);
        switch (c.esperado) {
        case Esperado::Firma:
        case Esperado::SoloCertificado: {
            const Credencial cr = Credencial::DesdeArchivo(c.archivo, c.clave);
            EXPECT_FALSE(cr.IsNull());
            EXPECT_EQ(cr.TieneLlavePrivada(), c.esperado == Esperado::Firma);
            EXPECT_EQ(cr.Llave().Bits(), 2048);
            // The holder's RUT travels in the subject, as in the authority's certificates.
            EXPECT_TRUE(cr.Sujeto().contains(QStringLiteral("serialNumber=12345678-5"))) << cr.Sujeto().toStdString();
            EXPECT_TRUE(cr.Sujeto().contains(QStringLiteral("CN=José Ñúñez Pérez"))) << cr.Sujeto().toStdString();
            EXPECT_EQ(cr.Emisor(), QStringLiteral("CN=AC de Prueba Ovln,O=Autoridad Certificadora de Prueba,C=CL"));
            EXPECT_EQ(cr.NumeroSerie(), QStringLiteral("4660"));
            EXPECT_EQ(cr.CertificadoDer(), LeerArchivo(Fixture("cert/firmante.cert.der")));
            break;
        }
        case Esperado::Ilegible:
            EXPECT_THROW(Credencial::DesdeArchivo(c.archivo, c.clave), ECertificadoIlegible);
            break;
        case Esperado::ArchivoIlegible:
            try {
                Credencial::DesdeArchivo(c.archivo, c.clave);
                ADD_FAILURE() << "se esperaba EArchivoCertificado";
            } catch (const EArchivoCertificado& e) {
                EXPECT_TRUE(e.Message().contains(c.archivo)) << e.Message().toStdString();
            }
            break;
        }
    }
}

TEST(Credencial, MensajeDeArchivoInexistenteEnCastellanoSinLaClave)
{
    try {
        Credencial::DesdeArchivo(QStringLiteral("/no/existe/firma.pfx"), QStringLiteral("secreto-xyz"));
        FAIL();
    } catch (const EArchivoCertificado& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "No se pudo leer el archivo de certificado \"/no/existe/firma.pfx\": el archivo no existe."));
    }
    try {
        Credencial::DesdeArchivo(Fixture("cert/firmante.pfx"), QStringLiteral("secreto-xyz"));
        FAIL();
    } catch (const ECertificadoIlegible& e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("secreto-xyz")));
    }
}

TEST(Credencial, DeteccionDeFormatoPorContenido)
{
    struct Caso {
        QByteArray bytes;
        FormatoCertificado formato;
    };
    const Caso casos[] = {
        {LeerArchivo(Fixture("cert/firmante.pfx")), FormatoCertificado::Pkcs12},
        {LeerArchivo(Fixture("cert/firmante-legacy.pfx")), FormatoCertificado::Pkcs12},
        {LeerArchivo(Fixture("cert/firmante.pem")), FormatoCertificado::Pem},
        {LeerArchivo(Fixture("cert/firmante.cert.der")), FormatoCertificado::Der},
        {QByteArray(), FormatoCertificado::Desconocido},
        {QByteArray("\x30\x03\x02\x01\x01", 5), FormatoCertificado::Desconocido},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DetectarFormatoCertificado(c.bytes), c.formato);
}
