#include "dte/signature/UDTETimbre.h"

#include "DocumentosPrueba.h"
#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

using namespace prueba;

TEST(TDTETimbre, TextoAFirmarEnUnaLineaSinBordes)
{
    EXPECT_EQ(UnirLineasRecortadas(QStringLiteral("<DD>\r\n  <RE>1-9</RE>  \n\t<TD>33</TD>\r</DD>")),
              QStringLiteral("<DD><RE>1-9</RE><TD>33</TD></DD>"));
    EXPECT_EQ(UnirLineasRecortadas(QStringLiteral("<RSR>Uno  dos</RSR>")), QStringLiteral("<RSR>Uno  dos</RSR>"));
    TDTETimbre t;
    t.SetworkingDir(QStringLiteral("/tmp/trabajo"));
    EXPECT_EQ(t.workingDir(), QStringLiteral("/tmp/trabajo/"));
}

// A writer appends the stamp's lines one by one: that gives the text the rule gives them joined by CR LF, whatever
// blanks and line breaks of their own the lines hold.
TEST(TDTETimbre, LineasUnaAUnaDanLoQueDanUnidas)
{
    const QStringList casos[] = {
        {QStringLiteral("<DD>"), QStringLiteral("<RE>1-9</RE>"), QStringLiteral("</DD>")},
        {QStringLiteral("<RSR>Uno \r\n  dos</RSR>"), QStringLiteral("  <DA>\n\t<RE>1-9</RE>\n</DA>  ")},
        {QStringLiteral("a\r"), QStringLiteral("\nb"), QStringLiteral("\r\n"), QString(), QStringLiteral("c\r\r")},
        {QStringLiteral(" "), QStringLiteral("\t<X>\x01"), QStringLiteral("\n\n"), QStringLiteral("y  z")},
        {QString()},
    };
    for (const QStringList& lineas : casos) {
        SCOPED_TRACE(lineas.join(u'|').toStdString());
        QString unaAUna = QStringLiteral("previo");
        for (const QString& l : lineas)
            AgregarLineasRecortadas(unaAUna, l);
        const QString unidas = UnirLineasRecortadas(lineas.join(QStringLiteral("\r\n")));
        EXPECT_EQ(unaAUna, QStringLiteral("previo") + unidas);
        // A text that already is one trimmed line stays as it is.
        EXPECT_EQ(UnirLineasRecortadas(unidas), unidas);
    }
}

// The stamp signs the Windows-1252 bytes of DD with the CAF's key; it verifies with the public key the CAF
// publishes (RSAPK), as the authority checks it.
TEST(TDTETimbre, FirmaVerificaConLaLlavePublicaDelCaf)
{
    const TDTEFolio& caf = Caf(39);
    TDTETimbre t;
    t.SettextoAFirmar(QStringLiteral("<DD>\r\n<RE>76543210-3</RE>\r\n<RSR>Pe&#xF1;a €</RSR>\r\n</DD>"));
    t.SetprivateKey(caf.llavePrivada);
    QString error;
    ASSERT_TRUE(t.timbrar(error)) << error.toStdString();
    EXPECT_FALSE(t.encode().contains(u'\n'));
    const crypto::RsaKey publica =
        crypto::RsaKey::FromComponents(crypto::FromBase64(caf.dato_llavePublicaModulo.toLatin1()),
                                       crypto::FromBase64(caf.dato_llavePublicaExponente.toLatin1()));
    const QByteArray bytes = EncodeCp1252(QStringLiteral("<DD><RE>76543210-3</RE><RSR>Pe&#xF1;a €</RSR></DD>"));
    EXPECT_TRUE(bytes.contains('\x80'));
    EXPECT_TRUE(publica.VerifySha1(bytes, crypto::FromBase64(t.encode().toLatin1())));
}

TEST(TDTETimbre, LlaveIlegibleFallaConSuRazon)
{
    TDTETimbre t;
    t.SettextoAFirmar(QStringLiteral("<DD></DD>"));
    for (const QString& llave :
         {QString(), QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----")}) {
        t.SetprivateKey(llave);
        QString error;
        EXPECT_FALSE(t.timbrar(error));
        EXPECT_EQ(error, QStringLiteral("Falla al invocar rutinas de openSSL (La llave privada no tiene un formato PEM "
                                        "legible.)"));
        EXPECT_TRUE(t.encode().isEmpty());
    }
}
