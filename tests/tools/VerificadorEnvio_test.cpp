#include "EnvioPrueba_support.h"

#include "platform/crypto/Rsa.h"
#include "tools/sii-simulado/VerificadorEnvio.h"

#include <QFile>

using namespace pruebas;

namespace {

sim::VerificadorEnvio Verificador()
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"));
    f.open(QIODevice::ReadOnly);
    return sim::VerificadorEnvio(QStringLiteral(OVLN_SCHEMAS_DIR), crypto::RsaKey::FromPublicPem(f.readAll()));
}

const QString Envia = QString::fromLatin1(RutEnviaPrueba);
const QString Emisor = QString::fromLatin1(RutEmisorPrueba);

}  // namespace

TEST(VerificadorEnvio, ValidEnvelopesAreProcessedWithEveryDocumentAccepted)
{
    const sim::VerificadorEnvio v = Verificador();
    const QByteArray facturas = ArmarEnvio({Factura(1), Factura(2)});
    ASSERT_EQ(v.ErroresEsquema(facturas, QStringLiteral("EnvioDTE_v10.xsd")), QString());
    const sim::ResultadoEnvio r = v.Verificar(facturas, Envia, Emisor, false);
    EXPECT_EQ(r.Status, 0) << r.GlosaStatus.toStdString();
    EXPECT_EQ(r.Estado, QStringLiteral("EPR")) << r.Glosa.toStdString();
    ASSERT_EQ(r.Documentos.size(), 2);
    for (const sim::DocumentoRecibido& d : r.Documentos)
        EXPECT_TRUE(d.Aceptado) << d.Motivo.toStdString();
    // Signed alone, the DTE does not verify inside the envelope's namespace; the issuer's way is the one checked.
    EXPECT_FALSE(r.Documentos[0].FirmaEnContexto);

    OpcionesEnvio boleta;
    boleta.Boleta = true;
    const QByteArray boletas = ArmarEnvio({Boleta(501)}, boleta);
    ASSERT_EQ(v.ErroresEsquema(boletas, QStringLiteral("EnvioBOLETA_v11.xsd")), QString());
    const sim::ResultadoEnvio rb = v.Verificar(boletas, Envia, Emisor, true);
    EXPECT_EQ(rb.Estado, QStringLiteral("EPR")) << rb.Glosa.toStdString();
    EXPECT_EQ(rb.Aceptados(), 1);
    // A receipt envelope on the DTE upload is refused as the wrong kind of file.
    EXPECT_EQ(v.Verificar(boletas, Envia, Emisor, false).Status, 7);
}

TEST(VerificadorEnvio, EachFaultIsRefusedWithTheAuthoritysKindOfAnswer)
{
    const sim::VerificadorEnvio v = Verificador();
    struct Caso {
        const char* Nombre;
        QList<DocPrueba> Docs;
        OpcionesEnvio Opciones;
        int Status;          // upload answer
        const char* Estado;  // upload state when accepted
        const char* Codigo;  // the refused document's code, "" when none
    };
    DocPrueba timbre = Factura(3), caf = Factura(4), firma = Factura(5);
    timbre.RomperTimbre = true;
    caf.RomperCaf = true;
    firma.RomperFirma = true;
    OpcionesEnvio caratula, firmaEnvio;
    caratula.AjusteCaratula = 1;
    firmaEnvio.RomperFirmaEnvio = true;
    const Caso casos[] = {
        {"envelope signature", {Factura(1)}, firmaEnvio, 8, "", ""},
        {"cover count", {Factura(1), Factura(2)}, caratula, 0, "RCT", ""},
        {"stamp", {Factura(1), timbre}, {}, 0, "EPR", "FNA"},
        {"CAF not from the authority", {Factura(1), caf}, {}, 0, "EPR", "FNA"},
        {"folio outside the range", {Factura(1), Factura(101)}, {}, 0, "EPR", "FNA"},
        {"DTE signature", {Factura(1), firma}, {}, 0, "EPR", "FAU"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        const sim::ResultadoEnvio r = v.Verificar(ArmarEnvio(c.Docs, c.Opciones), Envia, Emisor, false);
        EXPECT_EQ(r.Status, c.Status) << r.GlosaStatus.toStdString();
        if (c.Status != 0)
            continue;
        EXPECT_EQ(r.Estado, QString::fromLatin1(c.Estado)) << r.Glosa.toStdString();
        if (*c.Codigo) {
            ASSERT_EQ(r.Documentos.size(), 2);
            EXPECT_TRUE(r.Documentos[0].Aceptado);
            EXPECT_FALSE(r.Documentos[1].Aceptado);
            EXPECT_EQ(r.Documentos[1].Codigo, QString::fromLatin1(c.Codigo)) << r.Documentos[1].Motivo.toStdString();
        }
    }
    // Sender and company must be those of the cover.
    EXPECT_EQ(v.Verificar(ArmarEnvio({Factura(1)}), QStringLiteral("9999999-3"), Emisor, false).Status, 1);
    EXPECT_EQ(v.Verificar(ArmarEnvio({Factura(1)}), Envia, QStringLiteral("9999999-3"), false).Status, 6);
    EXPECT_EQ(v.Verificar("<no", Envia, Emisor, false).Status, 7);
    EXPECT_EQ(v.Verificar(QByteArray(), Envia, Emisor, false).Status, 2);
}

TEST(VerificadorEnvio, OfficialSampleVerifiesButItsCafIsNotOurAuthoritys)
{
    QFile f(QStringLiteral(OVLN_SCHEMAS_DIR "/../samples/EnvioDTE-official-example-F60T33.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const sim::ResultadoEnvio r =
        Verificador().Verificar(f.readAll(), QStringLiteral("7880442-4"), QStringLiteral("97975000-5"), false);
    ASSERT_EQ(r.Status, 0) << r.GlosaStatus.toStdString();
    EXPECT_EQ(r.Estado, QStringLiteral("EPR"));
    ASSERT_EQ(r.Documentos.size(), 1);
    EXPECT_FALSE(r.Documentos[0].Aceptado);
    EXPECT_EQ(r.Documentos[0].Codigo, QStringLiteral("FNA"));
    EXPECT_EQ(r.Documentos[0].Motivo, QStringLiteral("CAF no emitido por el SII"));
}
