#include "platform/crypto/Rsa.h"

#include "platform/crypto/VerificacionExterna.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>
#include <thread>
#include <vector>

using namespace crypto;

namespace {

QByteArray Elemento(const QByteArray& texto, const char* nombre)
{
    const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(QLatin1String(nombre)),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(QString::fromLatin1(texto)).captured(1).toLatin1();
}

// The signature OpenSSL's one-step digest-and-sign makes, for comparison.
QByteArray FirmaDeReferencia(const RsaKey& llave, const QByteArray& datos)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t len = 0;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, llave.Native()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(datos.constData()),
                       size_t(datos.size())) != 1)
        return QByteArray();
    QByteArray out(qsizetype(len), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                       reinterpret_cast<const unsigned char*>(datos.constData()), size_t(datos.size())) != 1)
        return QByteArray();
    out.resize(qsizetype(len));
    return out;
}

}  // namespace

// The folio authorisations carry 512-bit keys with exponent 3: OpenSSL 3 must still sign SHA-1 with them at its
// default settings, and the signature must verify with the public key as the authorisation publishes it (RSAPK).
TEST(RsaKey, FirmaSha1ConLlaveDeCafYVerificaConRsapk)
{
    const QByteArray caf = prueba::LeerArchivo(prueba::Fixture("caf/caf-33.xml"));
    const RsaKey privada = RsaKey::FromPrivatePem(Elemento(caf, "RSASK"));
    EXPECT_TRUE(privada.IsPrivate());
    EXPECT_EQ(privada.Bits(), 512);

    const QByteArray datos("<DD><RE>76543210-3</RE><TD>33</TD></DD>");
    const QByteArray firma = privada.SignSha1(datos);
    EXPECT_EQ(firma.size(), 64);
    // PKCS #1 v1.5 is deterministic: the same bytes give the same signature.
    EXPECT_EQ(privada.SignSha1(datos), firma);

    const RsaKey rsapk = RsaKey::FromComponents(FromBase64(Elemento(caf, "M")), FromBase64(Elemento(caf, "E")));
    EXPECT_FALSE(rsapk.IsPrivate());
    EXPECT_TRUE(rsapk.VerifySha1(datos, firma));
    EXPECT_FALSE(rsapk.VerifySha1(datos + ' ', firma));
    EXPECT_THROW(rsapk.SignSha1(datos), ECryptoError);

    const RsaKey rsapubk = RsaKey::FromPublicPem(Elemento(caf, "RSAPUBK"));
    EXPECT_EQ(rsapubk.Modulus(), rsapk.Modulus());
    EXPECT_EQ(rsapubk.Exponent(), QByteArray("\x03", 1));
}

// Each thread keeps a ready signing context per key, on a copy of the key of its own: signatures with keys taken in
// turn (more of them than a thread keeps, copies of one key, a key read again) and on several threads at once are
// those of a one-step digest-and-sign with the key itself.
TEST(RsaKey, FirmasConVariasLlavesYVariosHilosSonLasDeReferencia)
{
    std::vector<RsaKey> llaves;
    // Each file read three times: eighteen keys, more than a thread keeps.
    for (int vez = 0; vez < 3; ++vez)
        for (const char* caf : {"caf/caf-33.xml", "caf/caf-39.xml", "caf/caf-52.xml", "caf/caf-61.xml",
                                "cert/caf-34.xml", "cert/caf-41.xml"})
            llaves.push_back(RsaKey::FromPrivatePem(Elemento(prueba::LeerArchivo(prueba::Fixture(caf)), "RSASK")));
    llaves.push_back(llaves.front());  // a copy shares the key
    llaves.push_back(RsaKey::FromPrivatePem(Elemento(prueba::LeerArchivo(prueba::Fixture("caf/caf-33.xml")), "RSASK")));
    const QByteArray datos("<DD><RE>76543210-3</RE><TD>33</TD><F>1</F></DD>");
    std::vector<QByteArray> esperadas;
    for (const RsaKey& k : llaves)
        esperadas.push_back(FirmaDeReferencia(k, datos));
    ASSERT_FALSE(esperadas.front().isEmpty());

    const auto firmarTodas = [&](int vueltas) {
        int distintas = 0;
        for (int v = 0; v < vueltas; ++v) {
            for (size_t i = 0; i < llaves.size(); ++i)
                distintas += llaves[i].SignSha1(datos) != esperadas[i];
        }
        return distintas;
    };
    EXPECT_EQ(firmarTodas(2), 0);
    std::vector<int> distintas(4, -1);
    std::vector<std::thread> hilos;
    for (size_t h = 0; h < distintas.size(); ++h)
        hilos.emplace_back([&, h] { distintas[h] = firmarTodas(3); });
    for (std::thread& t : hilos)
        t.join();
    EXPECT_EQ(distintas, std::vector<int>(4, 0));
}

TEST(RsaKey, TextosQueNoSonLlaves)
{
    EXPECT_THROW(RsaKey::FromPrivatePem(QByteArray()), ECryptoError);
    EXPECT_THROW(RsaKey::FromPrivatePem("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----"),
                 ECryptoError);
    EXPECT_THROW(RsaKey::FromPublicPem("no es una llave"), ECryptoError);
    EXPECT_THROW(RsaKey::FromComponents(QByteArray(), QByteArray("\x03", 1)), ECryptoError);
}

TEST(Base64, IgnoraSaltosYRechazaBasura)
{
    EXPECT_EQ(FromBase64("aG9s\r\n\tYQ=="), QByteArray("hola"));
    EXPECT_EQ(ToBase64("hola"), QByteArray("aG9sYQ=="));
    EXPECT_THROW(FromBase64("aG9s*YQ=="), ECryptoError);
    EXPECT_EQ(Sha1("abc").toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

// Each digest, whole and given in pieces (the published vectors of "abc" and of a million 'a').
TEST(Resumenes, DeUnaVezYEnPartesSonLosPublicados)
{
    const QByteArray millon(1000000, 'a');
    const struct {
        Resumen Algoritmo;
        QByteArray Datos, Esperado;
    } casos[] = {
        {Resumen::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Resumen::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Resumen::Sha256, millon, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {Resumen::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Esperado.toStdString());
        EXPECT_EQ((c.Algoritmo == Resumen::Sha1 ? Sha1(c.Datos) : Sha256(c.Datos)).toHex(), c.Esperado);
        ResumenIncremental r(c.Algoritmo);
        for (qsizetype k = 0; k < c.Datos.size(); k += 65537)
            r.Add(c.Datos.mid(k, 65537));
        EXPECT_EQ(r.Final().toHex(), c.Esperado);
    }
}
