#include "platform/crypto/Rsa.h"

#include "platform/crypto/VerificacionExterna.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace crypto;

namespace {

QByteArray Elemento(const QByteArray& texto, const char* nombre)
{
    const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(QLatin1String(nombre)),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(QString::fromLatin1(texto)).captured(1).toLatin1();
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
