// The simulated authority's checks of an uploaded file, on hand-spoiled envelopes: each refusal with the authority's
// kind of answer (tools/sii-simulado/README.md keeps the table of checks and the tests that show them).
#include "EnvioPrueba_support.h"

#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/signature/uDTESign.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Rsa.h"
#include "platform/crypto/VerificacionExterna.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/rtl/DateTime.h"
#include "tools/sii-simulado/VerificadorEnvio.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pruebas;

namespace {

sim::VerificadorEnvio Verificador()
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"));
    f.open(QIODevice::ReadOnly);
    return sim::VerificadorEnvio(QStringLiteral(OVLN_SCHEMAS_DIR), crypto::RsaKey::FromPublicPem(f.readAll()),
                                 sim::EmpresasAutorizadas::DelSimulador());
}

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString Envia = QString::fromLatin1(RutEnviaPrueba);
const QString Emisor = QString::fromLatin1(RutEmisorPrueba);

// A document refused with its code, the refusal's text holding `texto`.
void EsperarRechazo(const sim::DocumentoRecibido& d, const char* codigo, const char* texto)
{
    EXPECT_FALSE(d.Aceptado);
    EXPECT_EQ(d.Codigo, QString::fromLatin1(codigo)) << d.Motivo.toStdString();
    EXPECT_TRUE(d.Motivo.contains(QString::fromUtf8(texto))) << d.Motivo.toStdString();
}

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
    // One that declares the envelope's namespaces itself verifies both ways.
    DocPrueba conEspacios = Factura(3);
    conEspacios.EspaciosDelSobre = true;
    const sim::ResultadoEnvio re = v.Verificar(ArmarEnvio({Factura(4), conEspacios}), Envia, Emisor, false);
    ASSERT_EQ(re.Documentos.size(), 2);
    EXPECT_TRUE(re.Documentos[1].Aceptado) << re.Documentos[1].Motivo.toStdString();
    EXPECT_FALSE(re.Documentos[0].FirmaEnContexto);
    EXPECT_TRUE(re.Documentos[1].FirmaEnContexto);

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
        int Status;               // upload answer
        const char* Estado;       // upload state when accepted
        const char* Codigo;       // the refused document's code, "" when none
        const char* Motivo = "";  // what the refused document's reason says, among other things
    };
    DocPrueba timbre = Factura(3), caf = Factura(4), firma = Factura(5), montos = Factura(6);
    timbre.RomperTimbre = true;
    montos.RomperMontos = true;
    // A line of 10 at 1250 pesos less 20 % (10000), USD 12.5 at 100: its amount there carries the discount (100), or
    // not (125).
    DocPrueba enDolares = Factura(7), enDolaresSinDescuento = Factura(8);
    const QByteArray lineaEnDolares =
        "<QtyItem>10</QtyItem><PrcItem>1250</PrcItem><OtrMnda><PrcOtrMon>12.5</PrcOtrMon>"
        "<Moneda>USD</Moneda><FctConv>100</FctConv><MontoItemOtrMnda>%1</MontoItemOtrMnda>"
        "</OtrMnda><DescuentoPct>20</DescuentoPct><DescuentoMonto>2500</DescuentoMonto>";
    enDolares.Linea = QByteArray(lineaEnDolares).replace("%1", "100");
    enDolaresSinDescuento.Linea = QByteArray(lineaEnDolares).replace("%1", "125");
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
        {"amounts that do not add up", {Factura(1), montos}, {}, 0, "EPR", "RCH"},
        {"a line's discount in pesos only",
         {enDolares, enDolaresSinDescuento},
         {},
         0,
         "EPR",
         "RCH",
         "(MontoItemOtrMnda 125) que no es su cantidad (QtyItem 10) por su precio en esa moneda (PrcOtrMon 12.5) menos "
         "su descuento (DescuentoPct 20 %, 25) más su recargo (0), que es 100."},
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
            EXPECT_TRUE(r.Documentos[1].Motivo.contains(QString::fromUtf8(c.Motivo)))
                << r.Documentos[1].Motivo.toStdString();
        }
    }
    // Sender and company must be those of the cover.
    EXPECT_EQ(v.Verificar(ArmarEnvio({Factura(1)}), QStringLiteral("9999999-3"), Emisor, false).Status, 1);
    EXPECT_EQ(v.Verificar(ArmarEnvio({Factura(1)}), Envia, QStringLiteral("9999999-3"), false).Status, 6);
    EXPECT_EQ(v.Verificar("<no", Envia, Emisor, false).Status, 7);
    EXPECT_EQ(v.Verificar(QByteArray(), Envia, Emisor, false).Status, 2);
}

// The DTEs of a large envelope are checked on several threads: each verdict stays at its document's place and says
// what it says when checked in a small envelope, one after the other.
TEST(VerificadorEnvio, ALargeEnvelopesVerdictsKeepTheirOrder)
{
    const sim::VerificadorEnvio v = Verificador();
    QList<DocPrueba> docs;
    for (int folio = 1; folio <= 60; ++folio)
        docs.append(Factura(folio));
    docs[6].RomperFirma = true;
    docs[32].RomperTimbre = true;
    docs[49].EspaciosDelSobre = true;
    const sim::ResultadoEnvio r = v.Verificar(ArmarEnvio(docs), Envia, Emisor, false);
    EXPECT_EQ(r.Estado, QStringLiteral("EPR")) << r.Glosa.toStdString();
    ASSERT_EQ(r.Documentos.size(), 60);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const sim::DocumentoRecibido& d = r.Documentos[i];
        EXPECT_EQ(d.Folio, i + 1);
        EXPECT_EQ(d.Tipo, 33);
        EXPECT_EQ(d.Aceptado, i != 6 && i != 32);
        EXPECT_EQ(d.FirmaEnContexto, i == 49);
    }
    const sim::ResultadoEnvio solos = v.Verificar(ArmarEnvio({Factura(1), docs[6], docs[32]}), Envia, Emisor, false);
    ASSERT_EQ(solos.Documentos.size(), 3);
    for (const auto& [grande, chico] : {std::pair{6, 1}, std::pair{32, 2}}) {
        EXPECT_EQ(r.Documentos[grande].Codigo, solos.Documentos[chico].Codigo);
        EXPECT_EQ(r.Documentos[grande].Motivos, solos.Documentos[chico].Motivos);
    }
    EXPECT_EQ(r.Documentos[6].Codigo, QStringLiteral("FAU"));
    EXPECT_EQ(r.Documentos[32].Codigo, QStringLiteral("FNA"));
}

// Envelope and DTE signatures judged by libxmlsec1: a self-made key shown with the holder's certificate, a
// certificate of another holder, an expired certificate.
TEST(VerificadorEnvio, SignaturesAreJudgedByLibxmlsec1)
{
    const sim::VerificadorEnvio v = Verificador();
    struct Caso {
        const char* Nombre;
        FirmantePrueba Firmante;
        const char* Texto;
    };
    const Caso casos[] = {
        {"self-made key", FirmantePrueba::LlavePropia, "KeyValue"},
        {"another holder's certificate", FirmantePrueba::OtroRut, "el certificado es de 11111111-1, no de 12345678-5"},
        {"expired certificate", FirmantePrueba::Vencido, "no estaba vigente al firmar (2021-03-01T10:00:00)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        // The envelope's signature: upload STATUS 8 on the DTE road, state RFR on the receipt road.
        OpcionesEnvio sobre;
        sobre.Firmante = c.Firmante;
        const sim::ResultadoEnvio r = v.Verificar(ArmarEnvio({Factura(1)}, sobre), Envia, Emisor, false);
        EXPECT_EQ(r.Status, 8);
        EXPECT_TRUE(r.GlosaStatus.startsWith(QStringLiteral("Firma del envío inválida: ")));
        EXPECT_TRUE(r.GlosaStatus.contains(QString::fromUtf8(c.Texto))) << r.GlosaStatus.toStdString();
        sobre.Boleta = true;
        const sim::ResultadoEnvio rb = v.Verificar(ArmarEnvio({Boleta(501)}, sobre), Envia, Emisor, true);
        EXPECT_EQ(rb.Status, 0);
        EXPECT_EQ(rb.Estado, QStringLiteral("RFR"));
        EXPECT_TRUE(rb.Glosa.startsWith(QStringLiteral("Rechazado por error en firma: "))) << rb.Glosa.toStdString();

        // A DTE's own signature: the document is refused (FAU), the others of the envelope are accepted. Any
        // authorised person may sign a DTE: another holder's valid certificate is accepted there.
        DocPrueba dte = Factura(2);
        dte.Firmante = c.Firmante;
        const sim::ResultadoEnvio rd = v.Verificar(ArmarEnvio({Factura(1), dte}), Envia, Emisor, false);
        EXPECT_EQ(rd.Estado, QStringLiteral("EPR"));
        ASSERT_EQ(rd.Documentos.size(), 2);
        EXPECT_TRUE(rd.Documentos[0].Aceptado);
        if (c.Firmante == FirmantePrueba::OtroRut)
            EXPECT_TRUE(rd.Documentos[1].Aceptado) << rd.Documentos[1].Motivo.toStdString();
        else
            EsperarRechazo(rd.Documentos[1], "FAU", c.Texto);
    }
}

// The stamp's DD against its document and its CAF: RE, TD, F, FE, RR, RSR (first 40), MNT, IT1 (first 40), the
// CAF's issuer, type and range, TSTED not before the CAF's authorisation.
TEST(VerificadorEnvio, TheStampMustSayWhatItsDocumentSays)
{
    const sim::VerificadorEnvio v = Verificador();
    const QString largo = QStringLiteral("Distribuidora de Materiales del Sur Limitada");  // 44 characters
    struct Caso {
        const char* Nombre;
        std::map<QByteArray, QByteArray> Timbre;
        const char* Texto;
    };
    const Caso casos[] = {
        {"issuer", {{"RE", "76354771-K"}}, "RE es \"76354771-K\" en el timbre"},
        {"type", {{"TD", "34"}}, "TD es \"34\""},
        {"folio", {{"F", "9"}}, "F es \"9\""},
        {"issue date", {{"FE", "2021-03-02"}}, "FE es \"2021-03-02\""},
        {"another receiver", {{"RR", "22222222-2"}}, "RR es \"22222222-2\""},
        {"receiver's name", {{"RSR", "Otro Cliente"}}, "RSR es \"Otro Cliente\""},
        {"another amount", {{"MNT", "11901"}}, "MNT es \"11901\" en el timbre y \"11900\" en el documento"},
        {"first item", {{"IT1", "Otro servicio"}}, "IT1 es \"Otro servicio\""},
        {"stamped before the CAF", {{"TSTED", "2021-02-25T23:59:59"}}, "anterior a la autorización del CAF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        DocPrueba d = Factura(2);
        d.Timbre = c.Timbre;
        const sim::ResultadoEnvio r = v.Verificar(ArmarEnvio({Factura(1), d}), Envia, Emisor, false);
        ASSERT_EQ(r.Documentos.size(), 2);
        EXPECT_TRUE(r.Documentos[0].Aceptado);
        EsperarRechazo(r.Documentos[1], "FNA", c.Texto);
    }

    // RSR and IT1 are the first 40 characters of the receiver's name and the first line's name.
    DocPrueba cortado = Factura(3);
    cortado.RznSocRecep = largo;
    cortado.NmbItem = largo;
    EXPECT_TRUE(v.Verificar(ArmarEnvio({cortado}), Envia, Emisor, false).Documentos.value(0).Aceptado);
    cortado.Timbre = {{"RSR", largo.right(40).toLatin1()}};
    EsperarRechazo(v.Verificar(ArmarEnvio({cortado}), Envia, Emisor, false).Documentos.value(0), "FNA", "RSR");

    // The CAF's own issuer and type: a CAF of exempt invoices (34) stamping an invoice.
    DocPrueba otroCaf = Factura(5);
    otroCaf.Caf = QStringLiteral("cert/caf-34.xml");
    const sim::ResultadoEnvio r = v.Verificar(ArmarEnvio({otroCaf}), Envia, Emisor, false);
    ASSERT_EQ(r.Status, 0) << r.GlosaStatus.toStdString();
    EsperarRechazo(r.Documentos.value(0), "FNA", "El CAF no corresponde al emisor o al tipo de documento");
}

// The envelope's cover: the authority as receiver, the company known and its registered resolution (the receipts'
// for EnvioBOLETA).
TEST(VerificadorEnvio, TheCoverMustNameTheAuthorityAndTheRegisteredResolution)
{
    const sim::VerificadorEnvio v = Verificador();
    struct Caso {
        const char* Nombre;
        bool Boleta;
        QString RutReceptor;
        QString FchResol;
        int NroResol;
        const char* Texto;
    };
    const Caso casos[] = {
        {"receiver not the authority", false, QStringLiteral("11111111-1"), QString(), -1, "no es el SII (60803000-K)"},
        {"another resolution date", false, QStringLiteral("60803000-K"), QStringLiteral("2014-08-23"), -1,
         "FchResol 2014-08-23, NroResol 80"},
        {"another resolution number", false, QStringLiteral("60803000-K"), QString(), 81, "NroResol 81"},
        {"the DTE resolution on receipts", true, QStringLiteral("60803000-K"), QStringLiteral("2014-08-22"), 80,
         "no es la registrada para 76543210-3 (FchResol 2020-11-02, NroResol 0)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        OpcionesEnvio o;
        o.Boleta = c.Boleta;
        o.RutReceptor = c.RutReceptor;
        o.FchResol = c.FchResol;
        o.NroResol = c.NroResol;
        const sim::ResultadoEnvio r =
            v.Verificar(ArmarEnvio({c.Boleta ? Boleta(501) : Factura(1)}, o), Envia, Emisor, c.Boleta);
        EXPECT_EQ(r.Status, 0) << r.GlosaStatus.toStdString();
        EXPECT_EQ(r.Estado, QStringLiteral("RCT"));
        EXPECT_TRUE(r.Glosa.startsWith(QStringLiteral("Rechazado por error en caratula: "))) << r.Glosa.toStdString();
        EXPECT_TRUE(r.Glosa.contains(QString::fromUtf8(c.Texto))) << r.Glosa.toStdString();
    }

    // A company the authority does not know as an issuer: STATUS 6.
    sim::EmpresasAutorizadas ninguna;
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const sim::VerificadorEnvio sinEmpresas(QStringLiteral(OVLN_SCHEMAS_DIR),
                                            crypto::RsaKey::FromPublicPem(f.readAll()), ninguna);
    const sim::ResultadoEnvio r = sinEmpresas.Verificar(ArmarEnvio({Factura(1)}), Envia, Emisor, false);
    EXPECT_EQ(r.Status, 6);
    EXPECT_TRUE(r.GlosaStatus.contains(QStringLiteral("76543210-3 no tiene resolución registrada")));
}

TEST(VerificadorEnvio, CompaniesAreReadFromTheirFiles)
{
    const sim::EmpresasAutorizadas propias = sim::EmpresasAutorizadas::DelSimulador();
    const sim::EmpresaAutorizada* prueba = propias.Buscar(QStringLiteral("76.543.210-3"));
    ASSERT_NE(prueba, nullptr);
    EXPECT_EQ(prueba->Dte, (sim::Resolucion{QStringLiteral("2014-08-22"), 80}));
    EXPECT_EQ(prueba->Boleta, (sim::Resolucion{QStringLiteral("2020-11-02"), 0}));
    // Without the receipt columns the DTE resolution serves both.
    const sim::EmpresaAutorizada* ejemplo = propias.Buscar(QStringLiteral("097975000-5"));
    ASSERT_NE(ejemplo, nullptr);
    EXPECT_EQ(ejemplo->Boleta, (sim::Resolucion{QStringLiteral("2003-09-02"), 0}));
    EXPECT_EQ(propias.Buscar(QStringLiteral("76354771-K")), nullptr);

    sim::EmpresasAutorizadas demo;
    QString error;
    ASSERT_TRUE(demo.Cargar(QStringLiteral(OVLN_DEMO_EMPRESA_SII), error)) << error.toStdString();
    ASSERT_NE(demo.Buscar(QStringLiteral("76354771-k")), nullptr);
    for (const char* mala : {"76543210-3 2014-8-22 80\n", "76543210-3 2014-08-22\n", "# nada\n76543210-3 a b c d\n"}) {
        sim::EmpresasAutorizadas e;
        EXPECT_FALSE(e.CargarTexto(QString::fromLatin1(mala), QStringLiteral("prueba"), error)) << mala;
        EXPECT_TRUE(error.startsWith(QStringLiteral("prueba, línea "))) << error.toStdString();
    }
}

// The authority's own example envelope: its schema, its stamp against its document, its cover all pass. Its two
// signatures are made with the key of its KeyValue, which is not the key of the certificate beside it (xmlsec1
// verifies them with that key, not with the certificate's): refused as any such signature is. Its CAF is the real
// authority's, not ours.
TEST(VerificadorEnvio, OfficialSampleIsRefusedOnlyForItsKeyAndItsCaf)
{
    const QString ruta = QStringLiteral(OVLN_SCHEMAS_DIR "/../samples/EnvioDTE-official-example-F60T33.xml");
    const QByteArray ejemplo = Leer(ruta);
    ASSERT_FALSE(ejemplo.isEmpty());
    const sim::VerificadorEnvio v = Verificador();
    EXPECT_EQ(v.ErroresEsquema(ejemplo, QStringLiteral("EnvioDTE_v10.xsd")), QString());
    const sim::ResultadoEnvio r =
        v.Verificar(ejemplo, QStringLiteral("7880442-4"), QStringLiteral("97975000-5"), false);
    EXPECT_EQ(r.Status, 8);
    EXPECT_TRUE(r.GlosaStatus.contains(QStringLiteral("KeyValue"))) << r.GlosaStatus.toStdString();

    // Its DTE taken out alone: the same key, and the CAF; nothing else.
    const QList<QByteArray> dtes = ExtraerDTEs(ejemplo);
    ASSERT_EQ(dtes.size(), 1);
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const sim::DocumentoRecibido d = sim::VerificarDTE(dtes[0], crypto::RsaKey::FromPublicPem(f.readAll()));
    EXPECT_EQ(d.Folio, 60);
    ASSERT_EQ(d.Motivos.size(), 2) << d.Motivos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(d.Motivos[0].contains(QStringLiteral("KeyValue")));
    EXPECT_EQ(d.Motivos[1], QStringLiteral("CAF no emitido por el SII"));

    // The signatures themselves are sound: xmlsec1 verifies them with the key beside them.
    QByteArray sinCertificado = ejemplo;
    const qsizetype firmaEnvio = sinCertificado.lastIndexOf("<Signature");
    const qsizetype a = sinCertificado.indexOf("<X509Data>", firmaEnvio);
    const qsizetype b = sinCertificado.indexOf("</X509Data>", a);
    ASSERT_TRUE(a > 0 && b > a);
    sinCertificado.remove(a, b + 11 - a);
    const auto sobre =
        prueba::VerificarConXmlsec(sinCertificado, QStringLiteral("SetDTE"),
                                   QStringLiteral("/*[local-name()='EnvioDTE']/*[local-name()='Signature']"));
    EXPECT_TRUE(sobre.Ok) << sobre.Salida.toStdString();
}

// Answers (RespuestaDTE, EnvioRecibos) as the reception side writes them, and a book (a folio-consumption report):
// their signatures are checked the same way.
TEST(VerificadorEnvio, AnswersAndBooksAreCheckedTheSameWay)
{
    const sim::VerificadorEnvio v = Verificador();
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    TDocumentos docs;
    TDTEDocumentosAdapter lector;
    ASSERT_TRUE(
        lector.FillBytes(docs, Leer(QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/envio-proveedor-latin1.xml"))));
    docs.nroRecep = 4711;
    docs.fechaRecep = Now();
    docs.NombreArchivoRecibido = QStringLiteral("envio.xml");
    docs.estadoRecepcionEnvio = QStringLiteral("0");
    docs.DatosContacto = {QStringLiteral("Inés Peña"), QStringLiteral("+56 2 2345 6789"),
                          QStringLiteral("recepcion@example.com")};
    for (int i = 0; i < docs.Count(); ++i)
        docs.GetDocumento(i)->estadoRecepcionDTE = QStringLiteral("0");

    const auto respuesta = [&](const QString& certificado) {
        TDTEAdapterEnvioMail a;
        a.SetworkDir(carpeta.path());
        QString archivo;
        EXPECT_TRUE(a.fill(docs, true, false, false, false, certificado, ClaveCertificadoPrueba(), archivo));
        return Leer(archivo);
    };
    const auto recibos = [&](const QString& certificado) {
        TDTEAdapterReciboMercaderia a;
        a.SetworkDir(carpeta.path());
        QString archivo;
        EXPECT_TRUE(a.fill(docs, certificado, ClaveCertificadoPrueba(), QStringLiteral("Bodega"),
                           QString::fromLatin1(RutEnviaPrueba), archivo));
        return Leer(archivo);
    };
    const QString responde = docs.rutDestinoCaratula;
    for (const auto& [nombre, armar] :
         {std::pair{"RespuestaDTE", std::function<QByteArray(const QString&)>(respuesta)},
          std::pair{"EnvioRecibos", std::function<QByteArray(const QString&)>(recibos)}}) {
        SCOPED_TRACE(nombre);
        const sim::ResultadoEnvio bien = v.Verificar(armar(CertificadoPrueba()), QString(), responde, false);
        EXPECT_EQ(bien.Status, 0) << bien.GlosaStatus.toStdString();
        EXPECT_EQ(bien.Raiz, QString::fromLatin1(nombre));
        EXPECT_EQ(bien.Estado, QStringLiteral("EPR"));
        const sim::ResultadoEnvio vencido = v.Verificar(
            armar(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-vencido.pfx")), QString(), responde, false);
        EXPECT_EQ(vencido.Status, 8);
        EXPECT_TRUE(vencido.GlosaStatus.contains(QStringLiteral("no estaba vigente")))
            << vencido.GlosaStatus.toStdString();
    }

    // A folio-consumption report: its signer must be its RutEnvia, its certificate valid when it signed.
    const QByteArray consumo =
        "<ConsumoFolios xmlns=\"http://www.sii.cl/SiiDte\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.sii.cl/SiiDte ConsumoFolio_v10.xsd\" version=\"1.0\">"
        "<DocumentoConsumoFolios ID=\"RCF1\"><Caratula version=\"1.0\"><RutEmisor>76543210-3</RutEmisor>"
        "<RutEnvia>12345678-5</RutEnvia><FchResol>2020-11-02</FchResol><NroResol>0</NroResol>"
        "<FchInicio>2021-03-01</FchInicio><FchFinal>2021-03-01</FchFinal><SecEnvio>1</SecEnvio>"
        "<TmstFirmaEnv>2021-03-01T23:00:00</TmstFirmaEnv></Caratula><Resumen><TipoDocumento>39</TipoDocumento>"
        "<MntTotal>0</MntTotal><FoliosEmitidos>0</FoliosEmitidos><FoliosAnulados>0</FoliosAnulados>"
        "<FoliosUtilizados>0</FoliosUtilizados></Resumen></DocumentoConsumoFolios></ConsumoFolios>";
    const auto libro = [&](FirmantePrueba firmante) {
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
               FirmarPrueba(consumo, "DocumentoConsumoFolios", firmante);
    };
    const sim::ResultadoEnvio bien = v.Verificar(libro(FirmantePrueba::Titular), Envia, Emisor, false);
    EXPECT_EQ(bien.Status, 0) << bien.GlosaStatus.toStdString();
    EXPECT_EQ(bien.Estado, QStringLiteral("LOK"));
    for (const FirmantePrueba f : {FirmantePrueba::LlavePropia, FirmantePrueba::OtroRut, FirmantePrueba::Vencido}) {
        const sim::ResultadoEnvio r = v.Verificar(libro(f), Envia, Emisor, false);
        EXPECT_EQ(r.Status, 8) << static_cast<int>(f) << " " << r.GlosaStatus.toStdString();
    }
}

// What a verifier keeps from one check to the next (the schemas it read, each CAF's key and verdict) and the number
// of threads it checks on change no verdict: good documents, a broken signature, a broken stamp and a CAF the
// authority did not sign (all of the same issuer and type), checked twice by the same verifier on one, two or every
// core, say each time what a new verifier says; a file the schema refuses is refused by a verifier that has the
// schema already, and the next good one passes.
TEST(VerificadorEnvio, VerdictsDoNotDependOnTheThreadsOrOnWhatTheVerifierKept)
{
    QList<DocPrueba> docs;
    for (int folio = 1; folio <= 40; ++folio)
        docs.append(Factura(folio));
    docs[5].RomperFirma = true;
    docs[17].RomperTimbre = true;
    docs[30].RomperCaf = true;
    const QByteArray sobre = ArmarEnvio(docs);
    const sim::ResultadoEnvio referencia = Verificador().Verificar(sobre, Envia, Emisor, false);
    ASSERT_EQ(referencia.Documentos.size(), 40);
    EXPECT_EQ(referencia.Estado, QStringLiteral("EPR")) << referencia.Glosa.toStdString();
    EXPECT_EQ(referencia.Documentos[5].Codigo, QStringLiteral("FAU"));
    EXPECT_EQ(referencia.Documentos[17].Codigo, QStringLiteral("FNA"));
    EXPECT_TRUE(referencia.Documentos[30].Motivos.contains(QStringLiteral("CAF no emitido por el SII")));
    EXPECT_EQ(referencia.Rechazados(), 3);

    QByteArray fueraDeEsquema = sobre;
    fueraDeEsquema.replace("<Caratula version=\"1.0\">", "<Caratula version=\"1.0\" ajeno=\"1\">");
    for (const int hilos : {1, 2, 0}) {
        sim::VerificadorEnvio v = Verificador();
        v.FijarHilos(hilos);
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(testing::Message() << hilos << " threads, check " << vez);
            const sim::ResultadoEnvio r = v.Verificar(sobre, Envia, Emisor, false);
            EXPECT_EQ(r.Estado, referencia.Estado);
            ASSERT_EQ(r.Documentos.size(), referencia.Documentos.size());
            for (int i = 0; i < r.Documentos.size(); ++i) {
                const sim::DocumentoRecibido &d = r.Documentos[i], &e = referencia.Documentos[i];
                EXPECT_EQ(d.Folio, e.Folio);
                EXPECT_EQ(d.Aceptado, e.Aceptado) << i;
                EXPECT_EQ(d.Codigo, e.Codigo) << i;
                EXPECT_EQ(d.Motivos, e.Motivos) << i;
                EXPECT_EQ(d.FirmaEnContexto, e.FirmaEnContexto) << i;
            }
            const sim::ResultadoEnvio rechazado = v.Verificar(fueraDeEsquema, Envia, Emisor, false);
            EXPECT_EQ(rechazado.Status, 7);
            EXPECT_TRUE(rechazado.GlosaStatus.contains(QStringLiteral("ajeno"))) << rechazado.GlosaStatus.toStdString();
        }
    }
}

// The DTEs are checked from views into the received file: the same stretches ExtraerDTEs copies out, none of their
// bytes copied.
TEST(VerificadorEnvio, TheDTEsOfAFileAreTheStretchesExtraerDTEsFinds)
{
    const QByteArray casos[] = {
        "<EnvioDTE><SetDTE><DTE version=\"1.0\">a</DTE>\r\n<DTE>b</DTE></SetDTE></EnvioDTE>",
        "<DTEx>no</DTEx><DTE\tID=\"1\">uno</DTE><DTE\r\n>dos</DTE>",
        "<DTE>sin cierre",
        "<DTE>uno</DTE><DTE>sin cierre",
        "texto<DTE",
        "<DTE",
        "",
        "<DTEsobre><DTE>x</DTE></DTEsobre>",
    };
    for (const QByteArray& envio : casos) {
        SCOPED_TRACE(envio.toStdString());
        const QList<QByteArray> vistas = VistasDTEs(envio);
        EXPECT_EQ(vistas, ExtraerDTEs(envio));
        for (const QByteArray& v : vistas) {
            EXPECT_GE(v.constData(), envio.constData());
            EXPECT_LE(v.constData() + v.size(), envio.constData() + envio.size());
        }
    }
}
