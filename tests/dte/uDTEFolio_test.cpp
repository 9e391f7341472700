#include "dte/model/uDTEFolio.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/xml/Dom.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const QString Carpeta = QStringLiteral(OVLN_FIXTURES_DIR "/caf/");

QByteArray Bytes(const QString& archivo)
{
    QFile f(Carpeta + archivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A CAF as the suite's tables hand it over: text, decoded from the file's ISO-8859-1 bytes.
QString Texto(const QString& archivo) { return DecodeLatin1(Bytes(archivo)); }

struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

PKey LeerClave(const QByteArray& pem, bool privada)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    return PKey(privada ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

// Big-endian bytes of one RSA component of a key.
QByteArray Componente(EVP_PKEY* k, const char* nombre)
{
    BIGNUM* bn = nullptr;
    if (!EVP_PKEY_get_bn_param(k, nombre, &bn))
        return QByteArray();
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(bn);
    return out;
}

bool VerificarSha1Rsa(EVP_PKEY* k, const QByteArray& datos, const QByteArray& firma)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, k) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.constData()), firma.size(),
                            reinterpret_cast<const unsigned char*>(datos.constData()), datos.size()) == 1;
}

struct Fixture {
    const char* archivo;
    const char* tipo;
    const char* desde;
    const char* hasta;
    const char* fecha;
    QString razonSocial;  // as the reader keeps it: attribute-escaped
    bool reintento;       // the first read fails and the ISO-8859-1 declaration is added
};

const Fixture Fixtures[] = {
    {"caf-33.xml", "33", "1", "100", "2021-02-26", QStringLiteral("EMPRESA DE PRUEBA LIMITADA"), false},
    {"caf-39.xml", "39", "501", "1000", "2021-03-01", QStringLiteral("Peñalolén &amp; Cía"), true},
    {"caf-52.xml", "52", "7", "7", "2020-12-31", QStringLiteral("Ñuñoa Despachos &amp; &quot;Hermanos&quot;"), true},
    {"caf-61.xml", "61", "1", "50", "2021-01-15", QStringLiteral("Comercial O&apos;Higgins"), false},
};

// Logs into a private folder for the length of a test.
class DTEFolioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRaiz.isValid());
        FRaizAnterior = qgetenv("OVLN_ROOT");
        qputenv("OVLN_ROOT", FRaiz.path().toLocal8Bit());
        ResetManagedLog();
    }
    void TearDown() override
    {
        ResetManagedLog();
        if (FRaizAnterior.isNull())
            qunsetenv("OVLN_ROOT");
        else
            qputenv("OVLN_ROOT", FRaizAnterior);
    }
    // Everything written to log files under the private folder.
    QString Log() const
    {
        QString todo;
        QDirIterator it(FRaiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                todo += DecodeCp1252(f.readAll());
        }
        return todo;
    }

private:
    QTemporaryDir FRaiz;
    QByteArray FRaizAnterior;
};

}  // namespace

TEST_F(DTEFolioTest, LoadsEveryFixture)
{
    // Each text twice in a row: the second load (a batch's items load the same CAF) gives the same values.
    for (int vez = 0; vez < 2 * int(std::size(Fixtures)); ++vez) {
        const Fixture& f = Fixtures[vez / 2];
        SCOPED_TRACE(f.archivo);
        SCOPED_TRACE(vez);
        const QString texto = Texto(QString::fromLatin1(f.archivo));
        ASSERT_FALSE(texto.isEmpty());
        TDTEFolio caf;
        ASSERT_TRUE(caf.loadSIIXml(texto));
        EXPECT_EQ(caf.XML(), texto);  // kept exactly as passed, without the added declaration
        EXPECT_EQ(caf.SeAgregoEncoding(), f.reintento);
        EXPECT_EQ(caf.dato_version, "1.0");
        EXPECT_EQ(caf.dato_RUT, "76543210-3");
        EXPECT_EQ(caf.dato_razonSocial, f.razonSocial);
        EXPECT_EQ(caf.dato_tipoDeDocumento, f.tipo);
        EXPECT_EQ(caf.dato_rangoDeFoliosDesde, f.desde);
        EXPECT_EQ(caf.dato_rangoDeFoliosHasta, f.hasta);
        EXPECT_EQ(caf.dato_fecha, f.fecha);
        EXPECT_EQ(caf.dato_llavePublicaExponente, "Aw==");
        EXPECT_EQ(caf.dato_identificadorLlavePublica, "100");
        EXPECT_EQ(caf.algoritmoFirma, "SHA1withRSA");
        EXPECT_FALSE(caf.firma.isEmpty());
        EXPECT_TRUE(caf.llavePrivada.startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
        EXPECT_TRUE(caf.llavePrivada.endsWith("-----END RSA PRIVATE KEY-----\n"));
        EXPECT_TRUE(caf.llavePublica.startsWith("-----BEGIN PUBLIC KEY-----\n"));
        EXPECT_TRUE(caf.dato_firmaDelSII.isEmpty());
    }
    // The retry is audited at every load that needs it, and only the text of the retry reaches the log: no key
    // material.
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("Se agrega encoding=\"ISO-8859-1\" al XML y se vuelve a probar")), 4)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("PRIVATE KEY")));
}

TEST_F(DTEFolioTest, KeysAndAuthoritySignatureOfTheFixturesAgree)
{
    const PKey autoridad = LeerClave(Bytes("autoridad-publica.pem"), false);
    ASSERT_TRUE(autoridad);
    for (const Fixture& f : Fixtures) {
        SCOPED_TRACE(f.archivo);
        const QByteArray bytes = Bytes(QString::fromLatin1(f.archivo));
        TDTEFolio caf;
        ASSERT_TRUE(caf.loadSIIXml(DecodeLatin1(bytes)));

        // FRMA is the authority's signature over the DA block as written in the file.
        const int ini = bytes.indexOf("<DA>");
        const int fin = bytes.indexOf("</DA>") + 5;
        ASSERT_GT(ini, 0);
        EXPECT_TRUE(
            VerificarSha1Rsa(autoridad.get(), bytes.mid(ini, fin - ini), QByteArray::fromBase64(caf.firma.toLatin1())));

        // The public key of DA is the one of RSAPUBK, and the private key of RSASK belongs to it.
        const PKey publica = LeerClave(caf.llavePublica.toLatin1(), false);
        const PKey privada = LeerClave(caf.llavePrivada.toLatin1(), true);
        ASSERT_TRUE(publica && privada);
        EXPECT_EQ(Componente(publica.get(), OSSL_PKEY_PARAM_RSA_N),
                  QByteArray::fromBase64(caf.dato_llavePublicaModulo.toLatin1()));
        EXPECT_EQ(Componente(publica.get(), OSSL_PKEY_PARAM_RSA_E),
                  QByteArray::fromBase64(caf.dato_llavePublicaExponente.toLatin1()));
        EXPECT_EQ(EVP_PKEY_eq(publica.get(), privada.get()), 1);
        EXPECT_EQ(EVP_PKEY_get_bits(publica.get()), 512);
    }
}

TEST(DTEFolioRetry, TheDeclarationIsCompletedOrPutInFront)
{
    struct Caso {
        QString antes;
        QString despues;
        bool reintentable;
    };
    const Caso casos[] = {
        {QStringLiteral("<?xml version=\"1.0\"?>\n<AUTORIZACION/>"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<AUTORIZACION/>"), true},
        // Without a declaration the first tag stays intact (never <AUTORIZACIO encoding="ISO-8859-1"N>).
        {QStringLiteral("<AUTORIZACION>\n<CAF/></AUTORIZACION>"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><AUTORIZACION>\n<CAF/></AUTORIZACION>"), true},
        {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A/>"), QString(), false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(PuedeReintentarConEncoding(c.antes), c.reintentable) << c.antes.toStdString();
        if (c.reintentable) {
            EXPECT_EQ(AgregarEncodingISO88591(c.antes), c.despues);
        }
    }
}

TEST_F(DTEFolioTest, UnreadableTextThrowsAndKeepsTheEarlierData)
{
    TDTEFolio caf;
    ASSERT_TRUE(caf.loadSIIXml(Texto("caf-33.xml")));
    const QString llave = caf.llavePrivada;

    struct Caso {
        const char* nombre;
        QString texto;
        bool sintaxis;  // EXmlParseError; otherwise refused before reading
    };
    const Caso casos[] = {
        {"no es XML", QStringLiteral("esto no es un CAF"), true},
        {"etiqueta sin cerrar", QStringLiteral("<AUTORIZACION><CAF version=\"1.0\"><DA><RS>Ñ</DA></CAF>"), true},
        // A wrong declared encoding is reported as it is, not doubled by the retry.
        {"encoding declarado erróneo", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A><RS>Ñ</RS></A>"),
         true},
        {"DOCTYPE", QStringLiteral("<!DOCTYPE A [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><A><RS>&x;</RS></A>"),
         false},
        {"demasiado grande", QStringLiteral("<A>") + QString(2 * 1024 * 1024, u'x') + QStringLiteral("</A>"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            caf.loadSIIXml(c.texto);
            ADD_FAILURE() << "se esperaba un error";
        } catch (const xml::EXmlParseError& e) {
            EXPECT_TRUE(c.sintaxis) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El CAF no es un XML válido")))
                << e.Message().toStdString();
        } catch (const xml::EXmlRefusedError& e) {
            EXPECT_FALSE(c.sintaxis) << e.Message().toStdString();
        }
        EXPECT_EQ(caf.XML(), c.texto);
        EXPECT_EQ(caf.dato_tipoDeDocumento, "33");
        EXPECT_EQ(caf.llavePrivada, llave);
    }
}

TEST_F(DTEFolioTest, MissingPartsLoadEmptyAndNothingOfAnEarlierCAFRemains)
{
    TDTEFolio caf;
    ASSERT_TRUE(caf.loadSIIXml(Texto("caf-39.xml")));
    ASSERT_TRUE(caf.loadSIIXml(QStringLiteral("<AUTORIZACION><CAF><DA><TD>61</TD><X>?</X></DA></CAF></AUTORIZACION>")));
    EXPECT_FALSE(caf.SeAgregoEncoding());
    EXPECT_EQ(caf.dato_tipoDeDocumento, "61");
    EXPECT_TRUE(caf.dato_version.isEmpty());
    EXPECT_TRUE(caf.dato_razonSocial.isEmpty());
    EXPECT_TRUE(caf.firma.isEmpty());
    EXPECT_TRUE(caf.algoritmoFirma.isEmpty());
    EXPECT_TRUE(caf.llavePrivada.isEmpty());
    EXPECT_TRUE(caf.llavePublica.isEmpty());

    // Values are kept as written: not trimmed.
    ASSERT_TRUE(caf.loadSIIXml(QStringLiteral("<A><CAF><DA><RE> 1-9 </RE></DA></CAF><X><RSASK>k</RSASK></X></A>")));
    EXPECT_EQ(caf.dato_RUT, " 1-9 ");
    EXPECT_EQ(caf.llavePrivada, "k");  // found anywhere below the root
}

// The authority vouches for a CAF with the key of its IDK: the shipped keys, the installation's folder (the tests'
// installation adds the simulated authority's key of IDK 100), and what a CAF it does not vouch for gets.
TEST_F(DTEFolioTest, TheAuthorityKeyOfItsIdkVouchesForACaf)
{
    const TLlavesAutoridadCAF incorporadas = TLlavesAutoridadCAF::Incorporadas();
    EXPECT_EQ(incorporadas.Idks(), QStringList{QStringLiteral("300")});
    EXPECT_EQ(incorporadas.Llave(QStringLiteral("300")).Bits(), 512);
    EXPECT_EQ(TLlavesAutoridadCAF::Instalacion()->Idks(), (QStringList{QStringLiteral("100"), QStringLiteral("300")}));

    const QString bueno = Texto("caf-33.xml");
    TDTEFolio caf;
    ASSERT_TRUE(caf.loadSIIXml(bueno));
    EXPECT_EQ(caf.FirmaCAF(), TFirmaCAF::Valida);

    // A DA changed after the authority signed it: refused when loaded, and the earlier CAF's data stay.
    QString alterado = bueno;
    alterado.replace(QStringLiteral("<H>100</H>"), QStringLiteral("<H>900</H>"));
    try {
        caf.loadSIIXml(alterado);
        ADD_FAILURE() << "se cargó un CAF alterado";
    } catch (const ECAFNoAutorizado& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("IDK 100"))) << e.Message().toStdString();
    }
    EXPECT_EQ(caf.dato_rangoDeFoliosHasta, "100");
    EXPECT_TRUE(Log().contains(QStringLiteral("no fue emitida por el SII")));

    // An IDK without a known key: taken (logged) by the send road; the reason names the IDK and the setting.
    TDTEFolio sinLlave;
    sinLlave.SetLlavesAutoridad(std::make_shared<TLlavesAutoridadCAF>(incorporadas));
    ASSERT_TRUE(sinLlave.loadSIIXml(bueno));
    EXPECT_EQ(sinLlave.FirmaCAF(), TFirmaCAF::IdkDesconocido);
    QString motivo;
    EXPECT_EQ(VerificarFirmaCAF(sinLlave.bloqueDA, sinLlave.dato_identificadorLlavePublica, sinLlave.firma,
                                incorporadas, motivo),
              TFirmaCAF::IdkDesconocido);
    EXPECT_TRUE(motivo.contains(QStringLiteral("IDK 100")) && motivo.contains(QLatin1String(AjusteCarpetaLlavesCAF)))
        << motivo.toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("sin verificar")));
    // A FRMA that is no Base64 at all is a signature that does not verify.
    EXPECT_EQ(VerificarFirmaCAF(sinLlave.bloqueDA, QStringLiteral("100"), QStringLiteral("%%%"),
                                *TLlavesAutoridadCAF::Instalacion(), motivo),
              TFirmaCAF::Invalida);
}

TEST(LlavesAutoridadCAF, AFolderAddsAKeyPerIdkAndNamesWhatItCannotRead)
{
    const struct {
        const char* archivo;
        const char* idk;
    } nombres[] = {{"caf-idk300-produccion.pem", "300"}, {"CAF-IDK0100.pem", "100"}, {"llave-sii.pem", ""}};
    for (const auto& n : nombres)
        EXPECT_EQ(IdkDeArchivo(QString::fromLatin1(n.archivo)), QString::fromLatin1(n.idk)) << n.archivo;

    QTemporaryDir dir;
    const auto escribir = [&](const char* nombre, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    escribir("caf-idk100-certificacion.pem", Bytes("autoridad-publica.pem"));
    escribir("sin-numero.pem", Bytes("autoridad-publica.pem"));
    escribir("caf-idk7.pem", "no es una llave");
    escribir("caf-idk8.txt", "otro archivo");
    TLlavesAutoridadCAF llaves = TLlavesAutoridadCAF::Incorporadas();
    const QStringList fallas = llaves.AgregarCarpeta(dir.path());
    EXPECT_EQ(llaves.Idks(), (QStringList{QStringLiteral("100"), QStringLiteral("300")}));
    ASSERT_EQ(fallas.size(), 2) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas.join(u'\n').contains(QStringLiteral("caf-idk7.pem")));
    EXPECT_TRUE(fallas.join(u'\n').contains(QStringLiteral("sin-numero.pem")));
    EXPECT_EQ(llaves.AgregarCarpeta(dir.filePath(QStringLiteral("no-existe"))).size(), 1);
}
