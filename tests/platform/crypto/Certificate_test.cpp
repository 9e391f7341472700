#include "platform/crypto/Certificate.h"

#include "platform/crypto/VerificacionExterna.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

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

// A credential read from a file is answered again without reading the file only while the file is the one read: a
// file rewritten in place with the same size and its write time put back is read anew, and so is a missing one;
// another password never gets the remembered credential.
TEST(Credencial, RecordadaSoloMientrasElArchivoNoCambia)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("firma.pfx"));
    const QByteArray ruta = QFile::encodeName(archivo);
    QByteArray uno = LeerArchivo(Fixture("cert/firmante.pfx"));
    QByteArray otro = LeerArchivo(Fixture("cert/firmante-otro-rut.pfx"));
    // The same size: the bytes after a PKCS #12 structure are not read.
    const qsizetype largo = qMax(uno.size(), otro.size());
    uno.append(QByteArray(largo - uno.size(), '\0'));
    otro.append(QByteArray(largo - otro.size(), '\0'));
    const auto escribir = [&](const QByteArray& bytes) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    escribir(uno);
    // Only a file that has not changed for a while is known by its identity.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

    const QString sujeto = Credencial::DesdeArchivoRecordado(archivo, Clave).Sujeto();
    EXPECT_EQ(sujeto, Credencial::DesdeArchivo(Fixture("cert/firmante.pfx"), Clave).Sujeto());
    EXPECT_EQ(Credencial::DesdeArchivoRecordado(archivo, Clave).Sujeto(), sujeto);
    EXPECT_THROW(Credencial::DesdeArchivoRecordado(archivo, QStringLiteral("otra-clave")), ECertificadoIlegible);
    EXPECT_EQ(Credencial::DesdeArchivoRecordado(archivo, Clave).Sujeto(), sujeto);

    struct stat antes {};
    ASSERT_EQ(::stat(ruta.constData(), &antes), 0);
    escribir(otro);
    const timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, ruta.constData(), tiempos, 0), 0);
    struct stat despues {};
    ASSERT_EQ(::stat(ruta.constData(), &despues), 0);
    ASSERT_EQ(despues.st_ino, antes.st_ino);
    ASSERT_EQ(despues.st_size, antes.st_size);
    ASSERT_EQ(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
    ASSERT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
    const QString otroSujeto = Credencial::DesdeArchivoRecordado(archivo, Clave).Sujeto();
    EXPECT_NE(otroSujeto, sujeto);
    EXPECT_EQ(otroSujeto, Credencial::DesdeArchivo(Fixture("cert/firmante-otro-rut.pfx"), Clave).Sujeto());

    ASSERT_TRUE(QFile::remove(archivo));
    EXPECT_THROW(Credencial::DesdeArchivoRecordado(archivo, Clave), EArchivoCertificado);
}
