#include "dte/xml/UDTEXMLAdapter.h"

#include "DocumentosPrueba.h"
#include "dte/signature/uDTESign.h"
#include "dte/model/uMetaInfoXML.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "environment/EntornoPrueba.h"
#include "environment/uInicializacion.h"
#include "foundation/SysInfoFixture_support.h"
#include "foundation/uQxPaths.h"
#include "dte/xml/uValidacionDTE.h"
#include "platform/crypto/Rsa.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/crypto/VerificacionExterna.h"
#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <memory>

using namespace prueba;

namespace {

const QString Esquemas = QStringLiteral(OVLN_SCHEMAS_DIR "/");

QString Envolver(TDTEXMLAdapter& a, TDocumentos& docs, bool& ok, QString& error)
{
    QString xml;
    ok = a.Fill(docs, xml, error);
    return xml;
}

QString EsquemaDe(const QByteArray& envio)
{
    return Esquemas + (envio.contains("<EnvioBOLETA") ? QStringLiteral("EnvioBOLETA_v11.xsd")
                                                      : QStringLiteral("EnvioDTE_v10.xsd"));
}

// Every signature of an envelope checked by xmlsec1: the envelope's in place, each DTE's taken out as a document
// of its own (with a declaration, since its bytes are ISO-8859-1), as the authority checks them.
void VerificarFirmas(const QByteArray& envio)
{
    const QString raiz = envio.contains("<EnvioBOLETA") ? QStringLiteral("EnvioBOLETA") : QStringLiteral("EnvioDTE");
    const auto sobre = VerificarConXmlsec(
        envio, QStringLiteral("SetDTE"), QStringLiteral("/*[local-name()='%1']/*[local-name()='Signature']").arg(raiz));
    EXPECT_TRUE(sobre.Ok) << sobre.Salida.toStdString();
    const QList<QByteArray> dtes = ExtraerDTEs(envio);
    EXPECT_FALSE(dtes.isEmpty());
    for (const QByteArray& dte : dtes) {
        const auto r =
            VerificarConXmlsec("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + dte, QStringLiteral("Documento"));
        EXPECT_TRUE(r.Ok) << r.Salida.toStdString();
    }
}

// The schema, every signature and every stamp of an envelope.
void VerificarEnvio(const QString& xml, const TDocumentos& docs)
{
    const QByteArray envio = EncodeCp1252(xml);
    const auto esquema = ValidarContraEsquema(envio, EsquemaDe(envio));
    EXPECT_TRUE(esquema.Ok) << esquema.Errores.toStdString();
    VerificarFirmas(envio);
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumento* d = docs.GetDocumento(i);
        if (d->xmlDTE.isEmpty())
            continue;
        EXPECT_TRUE(TimbreVerifica(d->timbreElectronico, *d->folio));
        // The stamp travels in the envelope byte for byte as it was signed.
        EXPECT_TRUE(xml.contains(d->timbreElectronico));
    }
}

QStringList Tipos(const QString& xml)
{
    QStringList conteo;
    const QRegularExpression re(QStringLiteral("<TpoDTE>(\\d+)</TpoDTE>\r\n<NroDTE>(\\d+)</NroDTE>"));
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        conteo << m.captured(1) + u':' + m.captured(2);
    }
    return conteo;
}

class Adaptador : public PruebaDte {
protected:
    void SetUp() override
    {
        PruebaDte::SetUp();
        LlenarSistema(FSistema, Carpeta());
        FDocs.Sistema = &FSistema;
    }

    TSistema FSistema;
    TDocumentos FDocs;
};

}  // namespace

// --- Element rule -----------------------------------------------------------------------------------------------

TEST(LineaElemento, ReglaDeCadaElemento)
{
    TMetaInfoXML meta;
    const QString sesenta = QStringLiteral("Distribuidora de Materiales de Construcción del Sur & Cía Ltda");
    const QString conAmpersandEn40 = QString(39, u'A') + QStringLiteral("&BCD");
    struct Caso {
        const char* nombre;
        enumSeccion seccion;
        int tipo;
        QString tag;
        TValorElemento valor;
        QString linea;
    };
    const Caso casos[] = {
        {"cero obligatorio", esCabecera, 33, QStringLiteral("mntTotal"), 0.0, QStringLiteral("<MntTotal>0</MntTotal>")},
        {"cero obligatorio en boleta", esCabecera, 39, QStringLiteral("mntTotal"), 0.0,
         QStringLiteral("<MntTotal>0</MntTotal>")},
        {"cero condicional", esCabecera, 33, QStringLiteral("mntNeto"), 0.0, QString()},
        {"texto obligatorio vacío", esCabecera, 33, QStringLiteral("rznSocRecep"), QString(), QString()},
        {"nombre de la tabla", esCabecera, 33, QStringLiteral("rutEmisor"), QStringLiteral("76543210-3"),
         QStringLiteral("<RUTEmisor>76543210-3</RUTEmisor>")},
        {"decimales sin ceros ni exponente", esItem, 33, QStringLiteral("prcItem"), 0.000001,
         QStringLiteral("<PrcItem>0.000001</PrcItem>")},
        {"fecha", esCabecera, 33, QStringLiteral("fchEmis"), EncodeDate(2021, 2, 26),
         QStringLiteral("<FchEmis>2021-02-26</FchEmis>")},
        {"fecha cero", esCabecera, 33, QStringLiteral("fchVenc"), 0.0, QString()},
        {"razón social de factura a 100", esCabecera, 33, QStringLiteral("rznSocRecep"), QString(120, u'x'),
         QStringLiteral("<RznSocRecep>%1</RznSocRecep>").arg(QString(100, u'x'))},
        {"razón social de boleta a 40", esCabecera, 39, QStringLiteral("rznSocRecep"), sesenta,
         QStringLiteral("<RznSocRecep>Distribuidora de Materiales de Construcc</RznSocRecep>")},
        {"corte antes de escapar", esCabecera, 39, QStringLiteral("rznSocRecep"), conAmpersandEn40,
         QStringLiteral("<RznSocRecep>%1&amp;</RznSocRecep>").arg(QString(39, u'A'))},
        {"acentos escapados", esCabecera, 33, QStringLiteral("cmnaRecep"), QStringLiteral("Ñuñoa"),
         QStringLiteral("<CmnaRecep>&#xD1;u&#xF1;oa</CmnaRecep>")},
        {"código de referencia de boleta es texto", esInformacionReferencia, 39, QStringLiteral("codRef"),
         QStringLiteral("SET DE PRUEBAS 1234567"), QStringLiteral("<CodRef>SET DE PRUEBAS 123</CodRef>")},
        {"código de referencia de factura es número", esInformacionReferencia, 33, QStringLiteral("codRef"), 1,
         QStringLiteral("<CodRef>1</CodRef>")},
        {"número guardado como texto", esCabecera, 33, QStringLiteral("folio"), QStringLiteral(" 123 "),
         QStringLiteral("<Folio>123</Folio>")},
        {"texto que no es número", esCabecera, 33, QStringLiteral("folio"), QStringLiteral("abc"), QString()},
        {"sin regla", esCabecera, 33, QStringLiteral("indNoRebaja"), 1, QString()},
        {"sin regla en el detalle", esItem, 33, QStringLiteral("fechElabor"), EncodeDate(2021, 1, 1), QString()},
        {"nivel 0 para el tipo", esCabecera, 39, QStringLiteral("acteco"), 465000.0, QString()},
        {"tipo no mapeado", esCabecera, 46, QStringLiteral("mntTotal"), 1000.0, QString()},
        {"comisiones usan la tabla de referencias", esComisionCargos, 33, QStringLiteral("valComNeto"), 10.0,
         QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(LineaElemento(meta, c.seccion, c.tipo, c.tag, c.valor), c.linea);
    }
}

TEST(MontosPagosEscritos, ElUltimoAbsorbeElRedondeo)
{
    EXPECT_EQ(MontosPagosEscritos(301, {100.4, 100.4, 100.4}), (QList<double>{100, 100, 101}));
    EXPECT_EQ(MontosPagosEscritos(1000, {1000}), (QList<double>{1000}));
    EXPECT_EQ(MontosPagosEscritos(100, {}), QList<double>());
}

TEST(ConteoPorTipo, OrdenFijoYSoloTiposDelSii)
{
    using Par = QPair<int, int>;
    EXPECT_EQ(ConteoPorTipo({56, 33, 33}), (QList<Par>{{33, 2}, {56, 1}}));
    EXPECT_EQ(ConteoPorTipo({41, 39, 52, 61, 56, 34, 33, 46}),
              (QList<Par>{{33, 1}, {34, 1}, {56, 1}, {61, 1}, {52, 1}, {39, 1}, {41, 1}}));
    EXPECT_TRUE(ConteoPorTipo({}).isEmpty());
}

// --- One document -------------------------------------------------------------------------------------------------

namespace {

// Writes one document (stamped, not signed) and answers its lines.
QStringList Escribir(TDocumento& d, bool esDulan = false, bool certificacion = false, QString* error = nullptr)
{
    TAdaptadorPrueba a{QString(), QString()};
    a.SetEsDulan(esDulan);
    a.SetAmbienteCertificacion(certificacion);
    a.SetTimeStamp(QStringLiteral("2021-02-26T14:30:15"));
    a.SetTipoDTE(d.cabecera.idDoc.tipoDTE);
    QString e;
    const bool ok = a.ArmarDTE(d, e);
    if (error)
        *error = e;
    return ok ? a.Datos() : QStringList();
}

QString Ted(const QStringList& lineas)
{
    for (const QString& l : lineas) {
        if (l.startsWith(QStringLiteral("<TED ")))
            return l;
    }
    return QString();
}

}  // namespace

TEST_F(Adaptador, TransporteSoloConDatosYChoferSoloConSusDatos)
{
    TDocumento sin;
    LlenarDocumento(sin, 52, 7, 1);
    EXPECT_FALSE(Escribir(sin).contains(QStringLiteral("<Transporte>")));

    TDocumento soloNombre;
    LlenarDocumento(soloNombre, 52, 7, 1);
    soloNombre.cabecera.transporte.nombreChofer = QStringLiteral("Pedro Soto");
    const QString texto = Escribir(soloNombre).join(u'\n');
    EXPECT_TRUE(texto.contains(
        QStringLiteral("<Transporte>\n<Chofer>\n<NombreChofer>Pedro Soto</NombreChofer>\n</Chofer>\n</Transporte>")))
        << texto.toStdString();
}

TEST_F(Adaptador, TimbreConCortesEscapesYRespaldoDeIT1)
{
    TDocumento d;
    LlenarDocumento(d, 33, 5, 2);
    // 39 characters, then "&" at position 40, then more.
    d.cabecera.receptor.rznSocRecep = QString(39, u'B') + QStringLiteral("&") + QString(20, u'C');
    const QStringList lineas = Escribir(d);
    const QString ted = Ted(lineas);
    ASSERT_FALSE(ted.isEmpty());
    EXPECT_EQ(d.timbreElectronico, ted);
    EXPECT_TRUE(ted.contains(QStringLiteral("<RSR>%1&amp;</RSR>").arg(QString(39, u'B'))));
    EXPECT_TRUE(ted.contains(QStringLiteral("<IT1>Martillo carpintero 16 oz</IT1>")));
    EXPECT_TRUE(ted.contains(QStringLiteral("<TSTED>2021-02-26T14:30:15</TSTED></DD>")));
    EXPECT_TRUE(ted.startsWith(QStringLiteral("<TED version=\"1.0\"><DD><RE>76543210-3</RE><TD>33</TD><F>5</F>"
                                              "<FE>2021-02-26</FE><RR>77777777-7</RR>")));
    // The signed bytes are exactly the DD: no line breaks or blanks between its elements.
    const QString dd = TextoDD(ted);
    EXPECT_FALSE(dd.contains(u'\r') || dd.contains(u'\n') || dd.contains(QStringLiteral("> <")));
    EXPECT_TRUE(TimbreVerifica(ted, *d.folio));
    // MNT is the MntTotal written in Totales.
    const QRegularExpression mnt(QStringLiteral("<MNT>(\\d+)</MNT>"));
    EXPECT_TRUE(lineas.contains(QStringLiteral("<MntTotal>%1</MntTotal>").arg(mnt.match(ted).captured(1))));

    // A value with line breaks of its own: the stamp takes its lines trimmed and joined, as every line of DD.
    TDocumento q;
    LlenarDocumento(q, 33, 8, 1);
    q.cabecera.receptor.rznSocRecep = QStringLiteral("Uno &  \r\n\t dos ");
    const QString tq = Ted(Escribir(q));
    EXPECT_TRUE(tq.contains(QStringLiteral("<RR>77777777-7</RR><RSR>Uno &amp;dos </RSR><MNT>"))) << tq.toStdString();
    EXPECT_TRUE(TimbreVerifica(tq, *q.folio));

    struct Caso {
        const char* nombre;
        int lineas;
        QString primerNombre;
    };
    const Caso respaldo[] = {{"sin detalle", 0, QString()}, {"primer nombre en blanco", 1, QStringLiteral("   ")}};
    for (const Caso& c : respaldo) {
        SCOPED_TRACE(c.nombre);
        TDocumento s;
        LlenarDocumento(s, 33, 6, c.lineas);
        if (c.lineas > 0)
            s.detalles.GetDetalle(0)->nmbItem = c.primerNombre;
        s.DescripcionIT1ComprobantesSinDetalle = QStringLiteral("Servicios según contrato Nº 45 de marzo de 2021, "
                                                                "cuota 3");
        const QString t = Ted(Escribir(s));
        EXPECT_TRUE(t.contains(QStringLiteral("<IT1>Servicios seg&#xFA;n contrato Nº 45 de marzo </IT1>")))
            << t.toStdString();
        EXPECT_TRUE(TimbreVerifica(t, *s.folio));
    }
}

// The TED carries the CAF's DA byte for byte as the authority wrote and signed it (escapes such as &amp;, quotes,
// apostrophes and ISO-8859-1 letters untouched), so its FRMA still verifies with the authority's key.
TEST_F(Adaptador, TimbreLlevaElDaDelCafTalComoLoFirmoLaAutoridad)
{
    const auto bloqueDA = [](const QByteArray& texto) {
        const qsizetype ini = texto.indexOf("<DA>");
        const qsizetype fin = texto.indexOf("</DA>");
        return ini < 0 || fin < ini ? QByteArray() : texto.mid(ini, fin + 5 - ini);
    };
    const crypto::RsaKey autoridad =
        crypto::RsaKey::FromPublicPem(LeerArchivo(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem")));
    for (const int tipo : {33, 39, 52, 61}) {
        SCOPED_TRACE(tipo);
        TDocumento d;
        if (tipo == 39)
            LlenarBoleta(d, tipo, 501, 1);
        else
            LlenarDocumento(d, tipo, 7, 1);
        const QString texto = Ted(Escribir(d));
        ASSERT_FALSE(texto.isEmpty());
        const QByteArray ted = EncodeCp1252(texto);
        const QByteArray daCaf = bloqueDA(LeerArchivo(QStringLiteral(OVLN_FIXTURES_DIR "/caf/caf-%1.xml").arg(tipo)));
        ASSERT_FALSE(daCaf.isEmpty());
        const QByteArray daTed = bloqueDA(ted);
        EXPECT_EQ(daTed, daCaf);
        const qsizetype a = ted.indexOf("<FRMA algoritmo=\"SHA1withRSA\">");
        const qsizetype b = ted.indexOf("</FRMA>");
        ASSERT_TRUE(a > 0 && b > a);
        const qsizetype inicio = a + qsizetype(sizeof "<FRMA algoritmo=\"SHA1withRSA\">") - 1;
        EXPECT_TRUE(autoridad.VerifySha1(daTed, crypto::FromBase64(ted.mid(inicio, b - inicio))));
        EXPECT_TRUE(TimbreVerifica(texto, *d.folio));
    }
}

TEST_F(Adaptador, CuotasSumanElTotalRedondeado)
{
    TDocumento d;
    LlenarDocumento(d, 33, 8, 1);
    d.cabecera.totales.mntTotal = 301;
    for (int i = 0; i < 3; ++i) {
        TMontoPago* p = d.cabecera.idDoc.mntPagos.AddMontoPago();
        p->fchPagos = EncodeDate(2021, 3 + i, 26);
        p->mntPago = 100.4;
        p->GlosaPagos = QStringLiteral("Cuota %1").arg(i + 1);
    }
    // The restaurant edition writes the stored amounts, so the total stays 301.
    const QString texto = Escribir(d, true).join(u'\n');
    EXPECT_TRUE(texto.contains(QStringLiteral("<MntPago>100</MntPago>\n<GlosaPagos>Cuota 1</GlosaPagos>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<MntPago>100</MntPago>\n<GlosaPagos>Cuota 2</GlosaPagos>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<MntPago>101</MntPago>\n<GlosaPagos>Cuota 3</GlosaPagos>")));
}

TEST_F(Adaptador, MontosSeRecalculanSalvoDescuentosGlobalesEnProduccionOEdicionRestaurante)
{
    struct Caso {
        const char* nombre;
        bool esDulan;
        bool descuentoGlobal;
        bool certificacion;
        bool recalcula;
    };
    const Caso casos[] = {
        {"sin descuentos", false, false, false, true},
        {"descuento global en certificación", false, true, true, true},
        {"descuento global en producción", false, true, false, false},
        {"edición restaurante", true, false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TDocumento d;
        LlenarDocumento(d, 33, 9, 1);
        d.cabecera.totales.mntNeto = 999;
        d.cabecera.totales.iva = 190;
        d.cabecera.totales.mntTotal = 1189;
        if (c.descuentoGlobal) {
            TDescuentoRecargo* g = d.descuentosRecargos.AddDescuentoRecargo();
            g->tipoMov = QStringLiteral("D");
            g->tpoValor = QStringLiteral("%");
            g->valorDr = 10;
        }
        const QStringList lineas = Escribir(d, c.esDulan, c.certificacion);
        EXPECT_EQ(lineas.contains(QStringLiteral("<MntTotal>1189</MntTotal>")), !c.recalcula);
    }
}

// The writer declares each SII code once, the sum of its entries in whole pesos, however the model came to hold
// several entries of one code (two rows of the company's tax table, a code written "027"): the rate when the entries
// share it, none when they do not.
TEST_F(Adaptador, CadaCodigoDelSIISeDeclaraUnaVezConLaSumaDeSusEntradas)
{
    TDocumento d;
    LlenarDocumento(d, 33, 12, 2);
    const struct {
        const char* Codigo;
        double Tasa, Monto;
    } entradas[] = {{"27", 10, 2376}, {"271", 18, 900}, {"027", 10, 450.4}, {"271", 10, 100}};
    for (const auto& e : entradas) {
        TImpuestoAdicionalyRetencion* i =
            d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
        ASSERT_NE(i, nullptr);
        i->tipoImp = QString::fromLatin1(e.Codigo);
        i->tasaImp = e.Tasa;
        i->montoImp = e.Monto;
    }
    const QString texto = Escribir(d).join(u'\n');
    EXPECT_EQ(texto.count(QStringLiteral("<ImptoReten>")), 2) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(
        "<ImptoReten>\n<TipoImp>27</TipoImp>\n<TasaImp>10</TasaImp>\n<MontoImp>2826</MontoImp>\n</ImptoReten>")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(
        QStringLiteral("<ImptoReten>\n<TipoImp>271</TipoImp>\n<MontoImp>1000</MontoImp>\n</ImptoReten>")))
        << texto.toStdString();
}

TEST_F(Adaptador, DocumentoSinCafOConLlaveIlegibleNoSeEscribe)
{
    TDocumento sinCaf;
    LlenarDocumento(sinCaf, 33, 10, 1);
    QString error;
    // No authorisation given, or the empty one of a document whose row names none (ID_GVA116 empty): the same text.
    const TDTEFolio ninguna;
    for (const TDTEFolio* caf : {static_cast<const TDTEFolio*>(nullptr), &ninguna}) {
        sinCaf.folio = caf;
        error.clear();
        EXPECT_TRUE(Escribir(sinCaf, false, false, &error).isEmpty());
        // Whoever reports it names the document: the reason does not name it again.
        EXPECT_EQ(error, QStringLiteral("El documento no tiene asignada una autorización de folios (CAF); no se puede "
                                        "timbrar. No se envía y queda pendiente: incorpore la autorización de folios "
                                        "que cubre su folio y vuelva a enviarlo."));
    }

    TDTEFolio roto = Caf(33);
    roto.llavePrivada = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIB\n-----END RSA PRIVATE KEY-----");
    TDocumento d;
    LlenarDocumento(d, 33, 11, 1);
    d.folio = &roto;
    EXPECT_TRUE(Escribir(d, false, false, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo timbrar el documento: Falla al invocar rutinas de "
                                                "openSSL (")))
        << error.toStdString();
    EXPECT_TRUE(d.timbreElectronico.isEmpty());
}

// --- Batches ------------------------------------------------------------------------------------------------------

TEST_F(Adaptador, EnvioDTEConCadaTipoValidaYVerifica)
{
    const int tipos[] = {52, 33, 61, 34, 56, 33};
    for (int i = 0; i < 6; ++i)
        LlenarDocumento(*FDocs.AddDocumento(), tipos[i], 20 + i, 1 + i % 5);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_TRUE(a.DocumentosRechazados().isEmpty());
    EXPECT_EQ(Tipos(xml), (QStringList{"33:2", "34:1", "56:1", "61:1", "52:1"}));
    // The SetDTE's ID comes from the first document.
    EXPECT_TRUE(xml.contains(QStringLiteral("<SetDTE ID=\"DocumentoF20T52\">")));
    VerificarEnvio(xml, FDocs);
    for (int i = 0; i < FDocs.Count(); ++i)
        EXPECT_TRUE(xml.contains(FDocs.GetDocumento(i)->xmlDTE));
    // Our own verifier agrees with xmlsec1.
    QString errorFirma;
    ASSERT_TRUE(ReemplazarArchivo(Carpeta() + QStringLiteral("envio.xml"), EncodeCp1252(xml), errorFirma));
    EXPECT_TRUE(TDTESign().VerifyDocEnvioDTE(Carpeta() + QStringLiteral("envio.xml"), errorFirma))
        << errorFirma.toStdString();
}

TEST_F(Adaptador, EnvioBOLETAValidaYVerifica)
{
    LlenarBoleta(*FDocs.AddDocumento(), 39, 501, 3);
    LlenarBoleta(*FDocs.AddDocumento(), 41, 1, 2);
    LlenarBoleta(*FDocs.AddDocumento(), 39, 502, 1);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<EnvioBOLETA xmlns=\"http://www.sii.cl/SiiDte\" "
                                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                            "xsi:schemaLocation=\"http://www.sii.cl/SiiDte EnvioBOLETA_v11.xsd\" "
                                            "version=\"1.0\">")));
    EXPECT_EQ(Tipos(xml), (QStringList{"39:2", "41:1"}));
    // The receipts' resolution.
    EXPECT_TRUE(xml.contains(QStringLiteral("<FchResol>2020-11-02</FchResol>\r\n<NroResol>0</NroResol>")));
    VerificarEnvio(xml, FDocs);
}

TEST_F(Adaptador, BoletaConItemEspectaculoValidaContraElEsquema)
{
    TDocumento& d = *FDocs.AddDocumento();
    LlenarBoleta(d, 39, 503, 2);
    // One ticket line and one exempt service line: the indicator sits next to IndExe as well as without it.
    d.detalles.GetDetalle(0)->ItemEspectaculo = QStringLiteral("01");
    d.detalles.GetDetalle(1)->ItemEspectaculo = QStringLiteral("02");
    d.detalles.GetDetalle(1)->indExe = 1;
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_TRUE(xml.contains(QStringLiteral("<EnvioBOLETA ")));
    EXPECT_EQ(xml.count(QStringLiteral("<ItemEspectaculo>01</ItemEspectaculo>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("<ItemEspectaculo>02</ItemEspectaculo>")), 1);
    VerificarEnvio(xml, FDocs);
}

// Characters outside ISO-8859-1 in a customer name and an item name: replaced by the one rule before the stamp and
// the signature, so the document validates, its stamp and signatures verify, its bytes are ISO-8859-1 (no C1
// control where Windows-1252 would have put "€" or a curly quote), and the replacement is logged once.
TEST_F(Adaptador, CaracteresFueraDeIso88591SeReemplazanAntesDelTimbreYLaFirma)
{
    TDocumento& d = *FDocs.AddDocumento();
    LlenarDocumento(d, 33, 40, 2);
    d.cabecera.receptor.rznSocRecep = QStringLiteral("Comercial “La Estrella” – Ñuble… 5€ 東京");
    d.detalles.GetDetalle(0)->nmbItem = QStringLiteral("Martillo ‘Pro’ — 16 oz…");
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    VerificarEnvio(xml, FDocs);

    for (const QChar c : xml)
        ASSERT_TRUE(c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) << int(c.unicode());
    EXPECT_EQ(EncodeCp1252(xml), xml.toLatin1());

    const QString nombre = QStringLiteral("Comercial \"La Estrella\" - Ñuble... 5EUR ??");
    const QString item = QStringLiteral("Martillo 'Pro' - 16 oz...");
    EXPECT_TRUE(xml.contains(QStringLiteral("<RznSocRecep>%1</RznSocRecep>").arg(TextoElementoXml(nombre, 100))));
    EXPECT_TRUE(xml.contains(QStringLiteral("<NmbItem>%1</NmbItem>").arg(TextoElementoXml(item, 80))));
    // The stamp carries the same text, cut after the rule.
    EXPECT_TRUE(
        d.timbreElectronico.contains(QStringLiteral("<RSR>%1</RSR>").arg(TextoElementoXml(nombre.left(40), 40))))
        << d.timbreElectronico.toStdString();
    EXPECT_TRUE(d.timbreElectronico.contains(QStringLiteral("<IT1>%1</IT1>").arg(TextoElementoXml(item, 40))));

    QString log;
    for (QDirIterator it(FRaiz.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            log += DecodeCp1252(f.readAll());
    }
    EXPECT_EQ(log.count(QStringLiteral("DTE F40T33: caracteres fuera de ISO-8859-1 reemplazados")), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(U+2013, U+2014, U+2018, U+2019, U+201C, U+201D, U+2026, U+20AC, U+4EAC, "
                                            "U+6771)")))
        << log.toStdString();
}

TEST_F(Adaptador, LineasTerminanEnCrLfSalvoLaDeclaracion)
{
    LlenarDocumento(*FDocs.AddDocumento(), 33, 30, 2);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    const QString declaracion = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<EnvioDTE ");
    ASSERT_TRUE(xml.startsWith(declaracion));
    const QString resto = xml.mid(declaracion.size() - 10);
    EXPECT_TRUE(resto.endsWith(QStringLiteral("</EnvioDTE>\r\n")));
    EXPECT_EQ(resto.count(u'\r'), resto.count(QStringLiteral("\r\n")));
    EXPECT_EQ(resto.count(u'\n'), resto.count(QStringLiteral("\r\n")));
}

TEST_F(Adaptador, DocumentoQueFallaQuedaFueraYNoSeCuenta)
{
    struct Caso {
        const char* nombre;
        int documentos;
        int falla;  // index of the document left without its CAF
        bool ok;
        QStringList conteo;
    };
    const Caso casos[] = {
        {"único documento", 1, 0, false, {}},
        {"segundo de tres", 3, 1, true, {"33:2"}},
        {"el último no decide", 3, 2, true, {"33:2"}},
        {"primero de tres", 3, 0, true, {"33:2"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TDocumentos docs;
        docs.Sistema = &FSistema;
        for (int i = 0; i < c.documentos; ++i)
            LlenarDocumento(*docs.AddDocumento(), 33, 40 + i, 1);
        TDocumento* fallido = docs.GetDocumento(c.falla);
        fallido->folio = nullptr;
        fallido->xmlDTE = QStringLiteral("texto de una corrida anterior");
        TDTEXMLAdapter a{QString(), QString()};
        bool ok = true;
        QString error;
        const QString xml = Envolver(a, docs, ok, error);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error, QString());
        ASSERT_EQ(a.DocumentosRechazados().size(), 1);
        EXPECT_EQ(a.DocumentosRechazados()[0].Documento, fallido);
        EXPECT_TRUE(a.DocumentosRechazados()[0].Error.contains(QStringLiteral("CAF")));
        EXPECT_TRUE(fallido->xmlDTE.isEmpty());
        EXPECT_TRUE(fallido->timbreElectronico.isEmpty());
        if (!c.ok) {
            EXPECT_TRUE(xml.isEmpty());
            continue;
        }
        EXPECT_EQ(Tipos(xml), c.conteo);
        EXPECT_EQ(xml.count(QStringLiteral("<DTE version=\"1.0\">")), 2);
        VerificarEnvio(xml, docs);
    }
}

// The documents are written and signed on worker threads: the envelope, each document's DTE and stamp, the refused
// and the documents left for another envelope are the same on one thread as on several, the envelope cut within the
// first block of work, within a later one, or not at all.
TEST_F(Adaptador, UnHiloOVariosDanElMismoSobre)
{
    struct Corrida {
        QString Xml;
        QStringList Dtes, Timbres, Rechazados;
        qsizetype NoCupieron = 0;
    };
    const auto correr = [&](int hilos, qsizetype limite) {
        TDocumentos docs;
        docs.Sistema = &FSistema;
        for (int i = 0; i < 40; ++i)
            LlenarDocumento(*docs.AddDocumento(), i % 7 == 3 ? 61 : 33, 60 + i, 1 + i % 3);
        docs.GetDocumento(5)->folio = nullptr;  // refused
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        a.SetTamanoMaximoSobre(limite);
        bool ok = false;
        QString error;
        Corrida c;
        c.Xml = Envolver(a, docs, ok, error);
        EXPECT_TRUE(ok) << error.toStdString();
        for (int i = 0; i < docs.Count(); ++i) {
            c.Dtes << docs.GetDocumento(i)->xmlDTE;
            c.Timbres << docs.GetDocumento(i)->timbreElectronico;
        }
        for (const auto& r : a.DocumentosRechazados())
            c.Rechazados << QString::number(r.Documento->cabecera.idDoc.folio) + u':' + r.Error;
        c.NoCupieron = a.DocumentosQueNoCupieron().size();
        return c;
    };
    const Corrida entero = correr(1, 0);
    ASSERT_FALSE(entero.Xml.isEmpty());
    EXPECT_EQ(entero.Rechazados.size(), 1);
    VerificarFirmas(EncodeCp1252(entero.Xml));
    for (const qsizetype limite : {qsizetype(0), entero.Xml.size() / 3, entero.Xml.size() * 9 / 10}) {
        SCOPED_TRACE(limite);
        const Corrida uno = limite == 0 ? entero : correr(1, limite);
        EXPECT_EQ(uno.NoCupieron > 0, limite > 0);
        for (const int hilos : {2, 3}) {
            SCOPED_TRACE(hilos);
            const Corrida varios = correr(hilos, limite);
            EXPECT_TRUE(varios.Xml == uno.Xml);
            EXPECT_EQ(varios.Dtes, uno.Dtes);
            EXPECT_EQ(varios.Timbres, uno.Timbres);
            EXPECT_EQ(varios.Rechazados, uno.Rechazados);
            EXPECT_EQ(varios.NoCupieron, uno.NoCupieron);
        }
    }
}

// One writer serves envelope after envelope, as the send road uses it: its worker threads outlive each envelope.
// The documents left out of one envelope go into the next one as they were, receipts follow invoices, and the
// number of threads changes between envelopes; every envelope, DTE, stamp and refusal is the one a fresh writer on
// one thread makes of the same documents, and each DTE is the one the document has without a size limit.
TEST_F(Adaptador, UnEscritorConHilosSirveSobreTrasSobreComoUnoNuevoEnUnHilo)
{
    struct Sobre {
        QString Xml;
        QStringList Dtes, Timbres, Rechazados;
    };
    const auto lote = [&](int tipo, int desde, int cuantos) {
        auto docs = std::make_unique<TDocumentos>();
        docs->Sistema = &FSistema;
        for (int i = 0; i < cuantos; ++i) {
            TDocumento& d = *docs->AddDocumento();
            if (tipo == 39)
                LlenarBoleta(d, 39, desde + i, 1 + i % 3);
            else
                LlenarDocumento(d, i % 7 == 3 ? 61 : 33, desde + i, 1 + i % 3);
        }
        return docs;
    };
    // Every envelope of the batch: the documents that did not fit go, moved, into the next one.
    const auto enviar = [&](TDTEXMLAdapter& a, std::unique_ptr<TDocumentos> docs, std::vector<Sobre>& sobres) {
        while (docs && docs->Count() > 0) {
            bool ok = false;
            QString error;
            Sobre s;
            s.Xml = Envolver(a, *docs, ok, error);
            EXPECT_TRUE(ok) << error.toStdString();
            std::unique_ptr<TDocumentos> resto;
            for (TDocumento* d : a.DocumentosQueNoCupieron()) {
                if (!resto) {
                    resto = std::make_unique<TDocumentos>();
                    resto->Sistema = &FSistema;
                }
                *resto->AddDocumento() = std::move(*d);
            }
            for (int i = 0; i < docs->Count() - int(a.DocumentosQueNoCupieron().size()); ++i) {
                s.Dtes << docs->GetDocumento(i)->xmlDTE;
                s.Timbres << docs->GetDocumento(i)->timbreElectronico;
            }
            for (const auto& r : a.DocumentosRechazados())
                s.Rechazados << QString::number(r.Documento->cabecera.idDoc.folio) + u':' + r.Error;
            sobres.push_back(s);
            docs = std::move(resto);
        }
    };
    const auto correr = [&](const QList<int>& hilos, qsizetype limite) {
        std::vector<Sobre> sobres;
        TDTEXMLAdapter a{QString(), QString()};
        a.SetTamanoMaximoSobre(limite);
        a.SetHilos(hilos[0]);
        auto facturas = lote(33, 70, 45);
        facturas->GetDocumento(4)->folio = nullptr;  // refused
        enviar(a, std::move(facturas), sobres);
        a.SetHilos(hilos[1]);
        enviar(a, lote(39, 900, 30), sobres);
        enviar(a, lote(33, 200, 2), sobres);
        return sobres;
    };
    // A document left for the next envelope goes into it as it was given: its DTE is the one it has in a single
    // envelope (its amounts are not recalculated twice).
    const auto todos = [](const std::vector<Sobre>& sobres) {
        QStringList dtes, timbres;
        for (const Sobre& s : sobres) {
            dtes << s.Dtes;
            timbres << s.Timbres;
        }
        return dtes + timbres;
    };
    QStringList sinLimite;
    for (const qsizetype limite : {qsizetype(0), qsizetype(60000)}) {
        SCOPED_TRACE(limite);
        const std::vector<Sobre> uno = correr({1, 1}, limite);
        ASSERT_EQ(uno.size() > 3, limite > 0);
        if (limite == 0)
            sinLimite = todos(uno);
        EXPECT_TRUE(todos(uno) == sinLimite);
        const std::vector<Sobre> varios = correr({3, 2}, limite);
        ASSERT_EQ(varios.size(), uno.size());
        for (size_t k = 0; k < uno.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(uno[k].Xml.isEmpty());
            EXPECT_TRUE(varios[k].Xml == uno[k].Xml);
            EXPECT_EQ(varios[k].Dtes, uno[k].Dtes);
            EXPECT_EQ(varios[k].Timbres, uno[k].Timbres);
            EXPECT_EQ(varios[k].Rechazados, uno[k].Rechazados);
        }
    }
}

// On several threads the envelope's digest is taken as its DTEs come in, from the cover foreseen for the documents
// still to come: the envelope is the one a single thread makes, whose digest is taken whole. A refused document or
// one that does not fit changes the cover: the digest is then taken whole, and the envelope is the same too.
TEST_F(Adaptador, ElResumenDelSobreTomadoAlLlegarSusDTEsDaElMismoSobre)
{
    struct Caso {
        const char* Nombre;
        int Tipo;
        int Cuantos;
        int Rechazado;  // -1: none
        bool Limite;
        bool Previsto;
    };
    for (const Caso& c : {Caso{"facturas y notas", 33, 12, -1, false, true}, Caso{"boletas", 39, 10, -1, false, true},
                          Caso{"uno rechazado", 33, 12, 4, false, false}, Caso{"no caben", 33, 12, -1, true, false}}) {
        SCOPED_TRACE(c.Nombre);
        QString unHilo;
        for (const int hilos : {1, 3}) {
            TDocumentos docs;
            docs.Sistema = &FSistema;
            for (int i = 0; i < c.Cuantos; ++i) {
                TDocumento& d = *docs.AddDocumento();
                if (c.Tipo == 39)
                    LlenarBoleta(d, 39, 400 + i, 1 + i % 3);
                else
                    LlenarDocumento(d, i % 5 == 2 ? 61 : 33, 400 + i, 1 + i % 3);
            }
            if (c.Rechazado >= 0)
                docs.GetDocumento(c.Rechazado)->folio = nullptr;
            TDTEXMLAdapter a{QString(), QString()};
            a.SetHilos(hilos);
            if (c.Limite)
                a.SetTamanoMaximoSobre(unHilo.size() / 2);
            bool ok = false;
            QString error;
            const QString xml = Envolver(a, docs, ok, error);
            ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
            if (hilos == 1) {
                unHilo = xml;
                EXPECT_EQ(a.ResumenesPrevistos(), 0);
                continue;
            }
            EXPECT_TRUE(xml == unHilo || c.Limite);
            EXPECT_EQ(a.ResumenesPrevistos(), c.Previsto ? 1 : 0);
            VerificarFirmas(EncodeCp1252(xml));
        }
    }
}

// The writer makes an envelope in the memory of the one before once nobody holds that one any more: an envelope
// still held stays as it was, and every envelope comes out whole (its signatures check, each DTE where it says).
TEST_F(Adaptador, SobreRetenidoQuedaIntactoYElSiguienteSaleEntero)
{
    TDTEXMLAdapter a{QString(), QString()};
    a.SetHilos(2);
    std::vector<std::unique_ptr<TDocumentos>> lotes;
    const auto hacer = [&](int desde) {
        lotes.push_back(std::make_unique<TDocumentos>());
        TDocumentos& docs = *lotes.back();
        docs.Sistema = &FSistema;
        for (int i = 0; i < 6; ++i)
            LlenarDocumento(*docs.AddDocumento(), 33, desde + i, 1 + i % 3);
        QByteArray envio;
        QString error;
        EXPECT_TRUE(a.Fill(docs, envio, error)) << error.toStdString();
        EXPECT_EQ(ExtraerDTEs(envio).size(), docs.Count());
        for (int i = 0; i < docs.Count(); ++i) {
            const TDocumento& d = *docs.GetDocumento(i);
            EXPECT_GE(d.desdeEnEnvio, 0);
            EXPECT_EQ(envio.mid(d.desdeEnEnvio, d.xmlDTECp1252.size()), d.xmlDTECp1252);
        }
        VerificarFirmas(envio);
        return envio;
    };
    QByteArray primero = hacer(300);
    const QByteArray copia(primero.constData(), primero.size());
    QByteArray segundo = hacer(310);
    EXPECT_EQ(primero, copia);
    const QByteArray copiaSegundo(segundo.constData(), segundo.size());
    primero = QByteArray();
    const QByteArray tercero = hacer(320);
    EXPECT_EQ(segundo, copiaSegundo);
    segundo = QByteArray();
    const QByteArray cuarto = hacer(330);
    EXPECT_EQ(ExtraerDTEs(tercero).size(), 6);
}

TEST_F(Adaptador, DocumentoConCafDeOtroEmisorQuedaFueraSinTimbrarYLosDemasSeEnvian)
{
    TDocumentos docs;
    docs.Sistema = &FSistema;
    for (int i = 0; i < 3; ++i)
        LlenarDocumento(*docs.AddDocumento(), 33, 60 + i, 1);
    // The middle document claims another issuer than its CAF's: the authority would refuse it.
    TDocumento* ajeno = docs.GetDocumento(1);
    ajeno->cabecera.emisor.rutEmisor = QStringLiteral("11111111-1");
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, docs, ok, error);
    EXPECT_TRUE(ok);
    ASSERT_EQ(a.DocumentosRechazados().size(), 1);
    EXPECT_EQ(a.DocumentosRechazados()[0].Documento, ajeno);
    EXPECT_TRUE(
        a.DocumentosRechazados()[0].Error.startsWith(QStringLiteral("La autorización de folios (CAF) es del RUT")));
    EXPECT_TRUE(ajeno->timbreElectronico.isEmpty());
    EXPECT_TRUE(ajeno->xmlDTE.isEmpty());
    EXPECT_EQ(Tipos(xml), QStringList({QStringLiteral("33:2")}));
    // The same RUT written another way is the same issuer.
    ajeno->cabecera.emisor.rutEmisor = ajeno->folio->dato_RUT.toLower().prepend(u'0');
    EXPECT_TRUE(CafDeOtroEmisor(*ajeno).isEmpty());
}

TEST_F(Adaptador, FolioFueraDelRangoDeSuCafQuedaPendienteSinTimbrarYLosDemasSeEnvian)
{
    // The fixture CAF of invoices covers folios 1 to 100.
    TDocumentos docs;
    docs.Sistema = &FSistema;
    for (const qint32 folio : {1, 100, 101}) {
        TDocumento& d = *docs.AddDocumento();
        LlenarDocumento(d, 33, folio, 1);
        d.folio = &prueba::Caf(33);
    }
    TDocumento* fuera = docs.GetDocumento(2);
    ASSERT_EQ(fuera->folio->dato_rangoDeFoliosDesde, QStringLiteral("1"));
    ASSERT_EQ(fuera->folio->dato_rangoDeFoliosHasta, QStringLiteral("100"));
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, docs, ok, error);
    EXPECT_TRUE(ok) << error.toStdString();
    ASSERT_EQ(a.DocumentosRechazados().size(), 1);
    EXPECT_EQ(a.DocumentosRechazados()[0].Documento, fuera);
    EXPECT_EQ(a.DocumentosRechazados()[0].Error,
              QStringLiteral("El folio del documento está fuera del rango de su autorización de folios (CAF), del 1 "
                             "al 100: no se timbra ni se envía y el documento queda pendiente. Incorpore la "
                             "autorización de folios que cubre ese folio o corrija el rango del talonario."));
    // Neither stamped nor signed: nothing of it leaves.
    EXPECT_TRUE(fuera->timbreElectronico.isEmpty());
    EXPECT_TRUE(fuera->xmlDTE.isEmpty());
    EXPECT_EQ(Tipos(xml), QStringList({QStringLiteral("33:2")}));
    // Both ends of the range are inside it; below it is outside too.
    for (const auto& [folio, dentro] : {std::pair{1, true}, std::pair{100, true}, std::pair{0, false}}) {
        fuera->cabecera.idDoc.folio = folio;
        EXPECT_EQ(CafNoCubreFolio(*fuera).isEmpty(), dentro) << folio;
    }
}

TEST_F(Adaptador, CertificadoQueNoAbreDejaCadaDocumentoConSuRazonSinMostrarLaClave)
{
    FSistema.certPassword = QStringLiteral("clave-equivocada-987");
    LlenarDocumento(*FDocs.AddDocumento(), 33, 50, 1);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = true;
    QString error;
    EXPECT_TRUE(Envolver(a, FDocs, ok, error).isEmpty());
    EXPECT_FALSE(ok);
    ASSERT_EQ(a.DocumentosRechazados().size(), 1);
    EXPECT_EQ(
        a.DocumentosRechazados()[0].Error,
        QStringLiteral(
            "Falla en la firma de la sección DTE: La clave guardada no abre el certificado de firma. Corrija la clave "
            "(o cargue de nuevo el certificado con la suya) en \"Admin. certificados\" y ejecute de nuevo."));

    // The failure reached the log, the password did not; and the working folder holds no key material.
    QString log;
    for (QDirIterator it(FRaiz.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            log += DecodeCp1252(f.readAll());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("FirmarSeccion_DTE"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("clave-equivocada-987")));
    for (QDirIterator it(FTrabajo.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("PRIVATE KEY")) << f.fileName().toStdString();
    }
}

TEST_F(Adaptador, LoteQueMezclaBoletasConOtrosDocumentosSeRechaza)
{
    LlenarDocumento(*FDocs.AddDocumento(), 33, 60, 1);
    LlenarBoleta(*FDocs.AddDocumento(), 39, 600, 1);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = true;
    QString error;
    EXPECT_TRUE(Envolver(a, FDocs, ok, error).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (El lote mezcla "
                                    "boletas con otros documentos; las boletas se envían en un lote propio.)"));
}

TEST_F(Adaptador, SinDatosDelEmisorNoSeCae)
{
    FDocs.Sistema = nullptr;
    LlenarDocumento(*FDocs.AddDocumento(), 33, 61, 1);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = true;
    QString error;
    EXPECT_TRUE(Envolver(a, FDocs, ok, error).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (")));
}

// --- Customer copy ----------------------------------------------------------------------------------------------

TEST_F(Adaptador, CopiaDelClienteDeUnSobreGuardadoPasaIntacta)
{
    LlenarDocumento(*FDocs.AddDocumento(), 33, 70, 1);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString envio = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok);
    const QString declaracion = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    const QString sinDeclaracion = envio.mid(declaracion.size() + 1);
    TDTEXMLAdapter copia(QString(), Carpeta());
    const auto cliente = [&](const QString& xml) {
        return copia.armarDteParaCliente(xml, RutEmisor, FSistema.RutEnvia, QStringLiteral("77777777-7"),
                                         FSistema.FchResol, 80, 33, 70, FSistema.certFileName, FSistema.certPassword,
                                         true);
    };
    EXPECT_EQ(cliente(envio), envio);
    EXPECT_EQ(cliente(sinDeclaracion), declaracion + u'\r' + sinDeclaracion);
}

TEST_F(Adaptador, CopiaDelClienteEnvuelveYFirmaUnDTEGuardado)
{
    LlenarBoleta(*FDocs.AddDocumento(), 39, 700, 2);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    const QString dte = FDocs.GetDocumento(0)->xmlDTE;

    struct Caso {
        QString etapa;
        QString receptor;
    };
    for (const Caso& c : {Caso{QStringLiteral("C"), QStringLiteral("60803000-K")},
                          Caso{QStringLiteral("P"), QStringLiteral("66666666-6")}}) {
        SCOPED_TRACE(c.etapa.toStdString());
        TDTEXMLAdapter copia(QString(), Carpeta());
        copia.SetEtapaDE(c.etapa);
        const QString xml = copia.armarDteParaCliente(dte, RutEmisor, FSistema.RutEnvia, QStringLiteral("66666666-6"),
                                                      FSistema.FechaResolucionBoleta, 0, 39, 700, FSistema.certFileName,
                                                      FSistema.certPassword, true);
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<EnvioBOLETA ")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<RutReceptor>%1</RutReceptor>").arg(c.receptor)));
        EXPECT_TRUE(xml.contains(QStringLiteral("<SetDTE ID=\"DocumentoF700T39\">")));
        EXPECT_TRUE(xml.contains(dte));
        const QByteArray bytes = EncodeCp1252(xml);
        const auto esquema = ValidarContraEsquema(bytes, EsquemaDe(bytes));
        EXPECT_TRUE(esquema.Ok) << esquema.Errores.toStdString();
        VerificarFirmas(bytes);
    }

    TDTEXMLAdapter sinCertificado(QString(), Carpeta());
    EXPECT_THROW(sinCertificado.armarDteParaCliente(dte, RutEmisor, FSistema.RutEnvia, QStringLiteral("66666666-6"), 0,
                                                    0, 39, 700, Carpeta() + QStringLiteral("no-existe.pfx"), QString(),
                                                    false),
                 EDTEXMLAdapter);
}

// --- Golden files -------------------------------------------------------------------------------------------------

namespace {

// Compares with the golden file; with OVLN_ACTUALIZAR_GOLDEN=1 in the environment the file is written instead.
void CompararConGolden(const QByteArray& producido, const QString& nombre)
{
    const QString ruta = QStringLiteral(OVLN_FIXTURES_DIR "/golden/") + nombre;
    if (qEnvironmentVariableIntValue("OVLN_ACTUALIZAR_GOLDEN") == 1) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(producido);
        return;
    }
    const QByteArray golden = LeerArchivo(ruta);
    ASSERT_FALSE(golden.isEmpty()) << "falta " << ruta.toStdString();
    EXPECT_TRUE(producido == golden) << "difiere de " << ruta.toStdString();
}

// The envelope written again, from documents filled the same way, through the bytes road (what the envelope file is
// made from) is the golden too, and each document keeps the very bytes of its text.
void CompararBytesConGolden(TSistema& sistema, bool certificacion, const std::function<void(TDocumentos&)>& llenar,
                            const QString& nombre)
{
    TDocumentos docs;
    docs.Sistema = &sistema;
    docs.AmbienteCertificacion = certificacion;
    llenar(docs);
    TDTEXMLAdapter b{QString(), QString()};
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(b.Fill(docs, bytes, error)) << error.toStdString();
    // The file's line break after the declaration is CR LF too.
    QByteArray golden = LeerArchivo(QStringLiteral(OVLN_FIXTURES_DIR "/golden/") + nombre);
    const qsizetype finDeclaracion = golden.indexOf("?>\r<");
    ASSERT_GT(finDeclaracion, 0);
    golden.insert(finDeclaracion + 3, '\n');
    EXPECT_TRUE(bytes == golden) << "difiere de " << nombre.toStdString();
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumento& d = *docs.GetDocumento(i);
        EXPECT_FALSE(d.xmlDTECp1252.isEmpty());
        EXPECT_TRUE(d.xmlDTECp1252 == EncodeCp1252(d.xmlDTE));
        // Where the write-back reads it back from the envelope file.
        ASSERT_GE(d.desdeEnEnvio, 0);
        EXPECT_TRUE(bytes.mid(d.desdeEnEnvio, d.xmlDTECp1252.size()) == d.xmlDTECp1252);
    }
}

}  // namespace

TEST_F(Adaptador, GoldenFactura)
{
    FDocs.AmbienteCertificacion = true;
    const auto llenar = [&](TDocumentos& docs) {
        TDocumento& d = *docs.AddDocumento();
        LlenarDocumento(d, 33, 84, 5);
        d.cabecera.emisor.correoEmisor = QStringLiteral("ventas@example.com");
        d.cabecera.receptor.contacto = QStringLiteral("María José O'Higgins");
        TTransporte& t = d.cabecera.transporte;
        t.patente = QStringLiteral("HJKL22");
        t.rutChofer = QStringLiteral("11111111-1");
        t.nombreChofer = QStringLiteral("Pedro Soto");
        t.dirDest = QStringLiteral("Camino a Melipilla 8000");
        t.cmnaDest = QStringLiteral("Maipú");
        t.ciudadDest = QStringLiteral("Santiago");
        for (int i = 0; i < 3; ++i) {
            TMontoPago* p = d.cabecera.idDoc.mntPagos.AddMontoPago();
            p->fchPagos = EncodeDate(2021, 3 + i, 26);
            p->mntPago = 11111.4;
            p->GlosaPagos = QStringLiteral("Cuota %1 de 3").arg(i + 1);
        }
        d.cabecera.idDoc.fmaPago = 2;
        TImpuestoAdicionalyRetencion* imp =
            d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
        imp->tipoImp = QStringLiteral("27");
        imp->tasaImp = 10;
        imp->montoImp = 125;
        d.detalles.GetDetalle(0)->codigosImpuestosAdic.AddCodigoImpuestoAdic()->codImpAdic = QStringLiteral("27");
        TDescuentoRecargo* g = d.descuentosRecargos.AddDescuentoRecargo();
        g->tipoMov = QStringLiteral("D");
        g->glosaDr = QStringLiteral("Descuento por volumen");
        g->tpoValor = QStringLiteral("%");
        g->valorDr = 5;
        TInformacionReferencia* ref = d.informacionesReferencias.AddInformacionReferencia();
        ref->tpoDocRef = QStringLiteral("801");
        ref->folioRef = QStringLiteral("OC-4521");
        ref->fchRef = EncodeDate(2021, 2, 15);
        ref->razonRef = QStringLiteral("Orden de compra");
    };
    llenar(FDocs);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    VerificarEnvio(xml, FDocs);
    CompararConGolden(EncodeCp1252(xml), QStringLiteral("EnvioDTE-F84T33.xml"));
    CompararBytesConGolden(FSistema, true, llenar, QStringLiteral("EnvioDTE-F84T33.xml"));
}

TEST_F(Adaptador, GoldenBoleta)
{
    const auto llenar = [&](TDocumentos& docs) {
        TDocumento& d = *docs.AddDocumento();
        LlenarBoleta(d, 39, 777, 3);
        d.cabecera.idDoc.IndServicio = 3;
        d.cabecera.receptor.rznSocRecep = QStringLiteral("Cliente de mesón Ñandú");
        TInformacionReferencia* ref = d.informacionesReferencias.AddInformacionReferencia();
        ref->CodRefBoleta = QStringLiteral("SET");
        ref->razonRef = QStringLiteral("CASO-1");
    };
    llenar(FDocs);
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, FDocs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    VerificarEnvio(xml, FDocs);
    CompararConGolden(EncodeCp1252(xml), QStringLiteral("EnvioBOLETA-F777T39.xml"));
    CompararBytesConGolden(FSistema, false, llenar, QStringLiteral("EnvioBOLETA-F777T39.xml"));
}

// The envelope is signed from each DTE's canonical bytes: they are the bytes Canonical XML writes for that DTE inside
// the envelope's SetDTE. A DTE declaring a prefix the envelope declares too gets none (its envelope is then signed
// whole).
TEST_F(Adaptador, CanonicoDeCadaDTEEsElQueTieneDentroDelSobre)
{
    for (const char* nombre : {"EnvioDTE-F84T33.xml", "EnvioBOLETA-F777T39.xml"}) {
        SCOPED_TRACE(nombre);
        const QByteArray envio = LeerArchivo(QStringLiteral(OVLN_FIXTURES_DIR "/golden/") + QLatin1String(nombre));
        const bool boleta = envio.contains("<EnvioBOLETA");
        xml::ParseOptions po;
        po.Encoding = "ISO-8859-1";
        const xml::Document doc = xml::Document::Parse(envio, po);
        const xml::Element setDte = doc.Root().FirstChild(QStringLiteral("SetDTE"));
        ASSERT_TRUE(setDte);
        const QByteArray setCanonico = crypto::Canonicalizar(doc.Native(), setDte.Native(), nullptr, false);
        const QList<QByteArray> dtes = ExtraerDTEs(envio);
        ASSERT_FALSE(dtes.isEmpty());
        for (const QByteArray& dte : dtes) {
            QByteArray canonico;
            EXPECT_TRUE(ValidarDTEContraEsquema(dte, boleta, &canonico).isEmpty());
            ASSERT_FALSE(canonico.isEmpty());
            EXPECT_TRUE(canonico.startsWith("<DTE version=\"1.0\">"));
            EXPECT_TRUE(setCanonico.contains(canonico));

            QByteArray conXsi = dte;
            conXsi.insert(4, " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
            EXPECT_TRUE(ValidarDTEContraEsquema(conXsi, boleta, &canonico).isEmpty());
            EXPECT_TRUE(canonico.isEmpty());
        }
    }
}

// A DTE the one-pass check refuses (here one the schema does not take) is signed again, with a tree, from the text
// the writer wrote, not from the signed one: what it leaves signed carries one signature, which verifies.
TEST_F(Adaptador, DTEQueLaComprobacionDeUnaPasadaNoTomaSeFirmaUnaVez)
{
    TDocumentos docs;
    docs.Sistema = &FSistema;
    LlenarDocumento(*docs.AddDocumento(), 33, 60, 2);
    docs.GetDocumento(0)->cabecera.emisor.giroEmis.clear();
    TAdaptadorPrueba a{QString(), QString()};
    a.SetHilos(1);
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(docs, xml, error)) << error.toStdString();
    ASSERT_EQ(a.DocumentosRechazados().size(), 1);
    // The error names its line: the check was the tree's.
    EXPECT_TRUE(a.DocumentosRechazados()[0].Error.contains(QStringLiteral("(línea ")));
    const QByteArray firmado = EncodeCp1252(a.Datos().join(QStringLiteral("\r\n")));
    ASSERT_TRUE(firmado.startsWith("<DTE ")) << firmado.left(200).toStdString();
    EXPECT_EQ(firmado.count("<Signature "), 1);
    const xml::Document doc = xml::Document::Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + firmado);
    QString errorFirma;
    EXPECT_TRUE(VerificarFirmaDTE(doc.Root(), errorFirma)) << errorFirma.toStdString();
}

// The schema check and the canonical bytes of a signed DTE come from the tree its signer left: the answer (first
// error and its line included) and the bytes are those a parse of the signed text gives. A DTE with a default
// namespace of its own is left to the text check.
TEST_F(Adaptador, ArbolDelFirmanteValidaYCanonicalizaComoElTextoFirmado)
{
    struct Caso {
        const char* nombre;
        int tipo;
        const char* atributos;  // put into the DTE's start tag before signing
        bool valido;
        bool conCanonico;
        bool aplicable;
    };
    const Caso casos[] = {
        {"factura", 33, "", true, true, true},
        {"nota de crédito", 61, "", true, true, true},
        {"boleta", 39, "", true, true, true},
        {"sin RUT del emisor", 33, "", false, true, true},
        {"con el prefijo xsi", 33, " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", true, false, true},
        {"con su espacio propio", 33, " xmlns=\"http://www.sii.cl/SiiDte\"", true, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const bool boleta = EsBoletaDTE(c.tipo);
        TDocumento d;
        if (boleta)
            LlenarBoleta(d, c.tipo, 700, 3);
        else
            LlenarDocumento(d, c.tipo, 1234, 3);
        if (!c.valido)
            d.cabecera.emisor.rutEmisor.clear();
        const QStringList lineas = Escribir(d);
        ASSERT_FALSE(lineas.isEmpty());
        QByteArray texto = LineasConCrLf(EncodeCp1252(lineas.join(QStringLiteral("\r\n"))));
        texto.insert(4, c.atributos);

        TDTESign firma;
        firma.SetCertFilename(FSistema.certFileName);
        firma.SetCertPassword(FSistema.certPassword);
        QByteArray firmado;
        QString error;
        xml::Document arbol;
        QByteArray canonicoDocumento;
        ASSERT_TRUE(firma.SignBytes(texto, firmado, QStringLiteral("Documento"), error, &arbol, &canonicoDocumento))
            << error.toStdString();
        EXPECT_TRUE(canonicoDocumento.startsWith("<Documento "));
        QByteArray sinArbol;
        ASSERT_TRUE(firma.SignBytes(texto, sinArbol, QStringLiteral("Documento"), error));
        EXPECT_EQ(firmado, sinArbol);
        xml::Document otroArbol;
        ASSERT_TRUE(firma.SignBytes(texto, sinArbol, QStringLiteral("Documento"), error, &otroArbol));

        QByteArray canonicoTexto;
        const QString errorTexto = ValidarDTEContraEsquema(firmado, boleta, &canonicoTexto);
        EXPECT_EQ(errorTexto.isEmpty(), c.valido) << errorTexto.toStdString();
        EXPECT_EQ(canonicoTexto.isEmpty(), !c.conCanonico);
        // Read without a tree (a root with no attribute of a namespace): the same answer and the same bytes, whether
        // its Documento's canonical bytes are given or written.
        for (const QByteArray& dado : {canonicoDocumento, QByteArray()}) {
            bool simple = false;
            QByteArray canonicoSimple = "x";
            const QString errorSimple = ValidarDTESimpleContraEsquema(firmado, boleta, &canonicoSimple, simple, dado);
            EXPECT_EQ(simple, *c.atributos == '\0');
            if (!simple)
                continue;
            EXPECT_EQ(errorSimple.isEmpty(), c.valido) << errorSimple.toStdString();
            EXPECT_EQ(canonicoSimple, c.valido ? canonicoTexto : QByteArray());
        }
        // From the tree: its canonical bytes made whole, and put together from its parts.
        bool aplicable = false;
        QByteArray canonicoArbol;
        const QString errorArbol = ValidarArbolDTEContraEsquema(otroArbol.Native(), boleta, &canonicoArbol, aplicable);
        EXPECT_EQ(aplicable, c.aplicable);
        QByteArray canonicoCompuesto;
        const QString errorCompuesto =
            ValidarArbolDTEContraEsquema(arbol.Native(), boleta, &canonicoCompuesto, aplicable, canonicoDocumento);
        EXPECT_EQ(aplicable, c.aplicable);
        if (!aplicable)
            continue;
        EXPECT_EQ(errorArbol, errorTexto);
        EXPECT_EQ(errorCompuesto, errorTexto);
        EXPECT_EQ(canonicoArbol, canonicoTexto);
        EXPECT_EQ(canonicoCompuesto, canonicoTexto);
    }
}

// A document the schema refuses leaves the batch with the first error and its line, whether it was checked on the
// writer's own thread (while its signature value was computed) or on a worker; without the schemas the whole send
// stops with the reason.
TEST_F(Adaptador, DocumentoQueNoCumpleElEsquemaQuedaFueraConSuErrorYSinEsquemasNoSeEnvia)
{
    QString errores[2];
    for (const int hilos : {1, 2}) {
        SCOPED_TRACE(hilos);
        TDocumentos docs;
        docs.Sistema = &FSistema;
        LlenarDocumento(*docs.AddDocumento(), 33, 50, 2);
        LlenarDocumento(*docs.AddDocumento(), 33, 51, 2);
        docs.GetDocumento(0)->cabecera.emisor.giroEmis.clear();
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        bool ok = false;
        QString error;
        const QString xml = Envolver(a, docs, ok, error);
        ASSERT_TRUE(ok) << error.toStdString();
        ASSERT_EQ(a.DocumentosRechazados().size(), 1);
        EXPECT_EQ(a.DocumentosRechazados()[0].Documento, docs.GetDocumento(0));
        errores[hilos - 1] = a.DocumentosRechazados()[0].Error;
        EXPECT_TRUE(errores[hilos - 1].startsWith(QStringLiteral("El DTE no cumple el esquema del SII: ")));
        EXPECT_TRUE(errores[hilos - 1].contains(QStringLiteral("(línea "))) << errores[hilos - 1].toStdString();
        EXPECT_EQ(xml.count(QStringLiteral("<DTE version=\"1.0\">")), 1);
        VerificarEnvio(xml, docs);
    }
    EXPECT_EQ(errores[0], errores[1]);

    // Without the schemas the send stops, also when the documents are under way on worker threads; the writer
    // then serves the next envelope as before.
    for (const int hilos : {1, 3}) {
        SCOPED_TRACE(hilos);
        QTemporaryDir vacia;
        const QByteArray antes = qgetenv("OVLN_ESQUEMAS");
        qputenv("OVLN_ESQUEMAS", QFile::encodeName(vacia.path()));
        TDocumentos docs;
        docs.Sistema = &FSistema;
        for (int i = 0; i < 3 * hilos; ++i)
            LlenarDocumento(*docs.AddDocumento(), 33, 52 + i, 1);
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        bool ok = true;
        QString error;
        EXPECT_THROW(Envolver(a, docs, ok, error), EEsquemasSII);
        for (int i = 0; i < docs.Count(); ++i)
            EXPECT_TRUE(docs.GetDocumento(i)->xmlDTE.isEmpty());
        qputenv("OVLN_ESQUEMAS", antes);
        const QString xml = Envolver(a, docs, ok, error);
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(xml.count(QStringLiteral("<DTE version=\"1.0\">")), docs.Count());
    }
}

// An issuer without its line of business (the customer's data are the pre-check's, before the schema): the document
// leaves the batch with a Spanish refusal that names the element that is missing where another was found, and its
// line; the validator's own words are only in the log, on the same line as the refusal.
TEST_F(Adaptador, RechazoDelEsquemaEnEspanolConElElementoYSuLineaYLasPalabrasDelValidadorEnElLog)
{
    TDocumentos docs;
    docs.Sistema = &FSistema;
    LlenarDocumento(*docs.AddDocumento(), 33, 82, 1);
    LlenarDocumento(*docs.AddDocumento(), 33, 83, 1);
    docs.GetDocumento(0)->cabecera.emisor.giroEmis.clear();
    TDTEXMLAdapter a{QString(), QString()};
    bool ok = false;
    QString error;
    const QString xml = Envolver(a, docs, ok, error);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_EQ(a.DocumentosRechazados().size(), 1);
    const QString rechazo = a.DocumentosRechazados()[0].Error;
    static const QRegularExpression esperado(
        QStringLiteral("^El DTE no cumple el esquema del SII: se encontró el elemento [A-Za-z]+ donde se esperaba "
                       "(uno de: )?([A-Za-z]+, )*GiroEmis(, [A-Za-z]+)* \\(línea \\d+\\)$"));
    EXPECT_TRUE(esperado.match(rechazo).hasMatch()) << rechazo.toStdString();
    for (const char* ingles : {"Element", "expected", "{http"})
        EXPECT_FALSE(rechazo.contains(QLatin1String(ingles))) << rechazo.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<DTE version=\"1.0\">")), 1);

    QString log;
    QDirIterator archivos(FRaiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (archivos.hasNext()) {
        QFile f(archivos.next());
        if (f.open(QIODevice::ReadOnly))
            log += DecodeCp1252(f.readAll());
    }
    const QStringList lineas = log.split(QStringLiteral("\r\n")).filter(rechazo);
    ASSERT_EQ(lineas.size(), 1) << log.toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("': This element is not expected"))) << log.toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("GiroEmis"))) << log.toStdString();
}

// --- The writer on the program's environment ------------------------------------------------------------------

namespace {

class EntornoEscritor : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

struct EscritorEnEntorno : SysInfoFixture {
    void TearDown() override
    {
        LiberarInicializacion();
        SetFabricaInicializacion({});
        TLogueoJw::SetLogOnFactory({});
    }
};

}  // namespace

// Created without folders, the writer takes the environment's: the logon session's system folder and the working
// folder of this installation's client record.
TEST_F(EscritorEnEntorno, TomaLasCarpetasDelEntorno)
{
    QDir().mkpath(Root.filePath(QStringLiteral("etc")));
    QFile registro(Root.filePath(QStringLiteral("etc/registry.ini")));
    ASSERT_TRUE(registro.open(QIODevice::WriteOnly));
    registro.write("[Software\\Zelvo\\Kolvy2000\\llaves]\r\nNumeroInstalacion=0042\r\n");
    registro.close();
    auto servicio = std::make_shared<entorno::LogOnPrueba>();
    TLogueoJw::SetLogOnFactory([servicio] { return servicio; });
    SetFabricaInicializacion([] { return CrearInicializacion<EntornoEscritor>(); });
    QString error;
    Inicializacion().Logueo().CreateLogon(error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const TDTEXMLAdapter escritor;
    EXPECT_EQ(escritor.SystemDir(), QStringLiteral("/opt/kolvy/sistema/"));
    EXPECT_EQ(escritor.WorkingDir(), QStringLiteral("/srv/trabajo/"));
}

// --- An envelope taken in steps ---------------------------------------------------------------------------------

namespace {

// What a writer made of one envelope: its bytes and answer, each document's DTE, stamp and amounts (as the
// collection holds them afterwards), the refusals and the folios left for another envelope.
struct SobreHecho {
    bool Ok = false;
    QString Error;
    QByteArray Bytes;
    QStringList Dtes, Timbres, Importes, Rechazados;
    QList<int> NoCupieron;
};

QString ImportesDe(const TDocumento& d)
{
    QString r = QStringLiteral("%1/%2/%3/%4")
                    .arg(d.cabecera.totales.mntNeto)
                    .arg(d.cabecera.totales.iva)
                    .arg(d.cabecera.totales.mntExe)
                    .arg(d.cabecera.totales.mntTotal);
    for (const TDetalle& l : d.detalles)
        r += QStringLiteral(" %1x%2=%3").arg(l.qtyItem).arg(l.prcItem).arg(l.montoItem);
    return r;
}

SobreHecho Hecho(TDTEXMLAdapter& a, const TDocumentos& docs, bool ok, const QString& error, const QByteArray& bytes)
{
    SobreHecho h;
    h.Ok = ok;
    h.Error = error;
    h.Bytes = bytes;
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumento& d = *docs.GetDocumento(i);
        h.Dtes << d.xmlDTE;
        h.Timbres << d.timbreElectronico;
        h.Importes << ImportesDe(d);
    }
    for (const auto& r : a.DocumentosRechazados())
        h.Rechazados << QString::number(r.Documento->cabecera.idDoc.folio) + u':' + r.Error;
    for (const TDocumento* d : a.DocumentosQueNoCupieron())
        h.NoCupieron << d->cabecera.idDoc.folio;
    return h;
}

}  // namespace

// The road hands the writer an envelope's documents as they are read, a few at a time, and stops reading once the
// writer has cut the envelope (the documents read meanwhile are still appended). Wherever the size limit falls (the
// first document alone too large, inside a step, on a step's first document, nowhere), on one thread or several,
// the envelope, every DTE, stamp, refusal and amount and the documents left for the next envelope are those of Fill
// over the same documents given at once; the documents appended after the cut are left for the next one as they
// were given.
TEST_F(Adaptador, UnSobreTomadoPorPasosEsElDeFillConLosMismosDocumentos)
{
    const auto llenar = [&](TDocumentos& docs, int desde, int hasta, int tipo) {
        for (int i = desde; i < hasta; ++i) {
            TDocumento& d = *docs.AddDocumento();
            if (tipo == 39)
                LlenarBoleta(d, 39, 520 + i, 1 + i % 4);
            else
                LlenarDocumento(d, i % 7 == 3 ? 61 : 33, 10 + i, 1 + i % 4);
            if (i == 1)
                d.folio = nullptr;  // refused, right after the first document
        }
    };
    const int total = 24;
    const auto deUnaVez = [&](int tipo, qsizetype limite, int hilos) {
        TDocumentos docs;
        docs.Sistema = &FSistema;
        llenar(docs, 0, total, tipo);
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        a.SetTamanoMaximoSobre(limite);
        QByteArray bytes;
        QString error;
        const bool ok = a.Fill(docs, bytes, error);
        return Hecho(a, docs, ok, error, bytes);
    };
    // Paso documents at a time; once the writer cut the envelope, only `Despues` more are appended.
    const auto porPasos = [&](int tipo, qsizetype limite, int hilos, int paso, int despues) {
        TDocumentos docs;
        docs.Sistema = &FSistema;
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        a.SetTamanoMaximoSobre(limite);
        a.EmpezarSobre(docs);
        int leidos = 0;
        int trasCorte = -1;  // documents appended since the writer cut the envelope
        while (leidos < total && trasCorte < despues) {
            const int hasta = qMin(total, leidos + paso);
            llenar(docs, leidos, hasta, tipo);
            if (trasCorte >= 0)
                trasCorte += hasta - leidos;
            leidos = hasta;
            a.AgregarAlSobre();
            if (trasCorte < 0) {
                while (!a.SobrePideMas())
                    a.EsperarDocumentoDelSobre();
                if (a.SobreCortado())
                    trasCorte = 0;
            }
        }
        QByteArray bytes;
        QString error;
        const bool ok = a.TerminarSobre(bytes, error);
        return Hecho(a, docs, ok, error, bytes);
    };
    for (const int tipo : {33, 39}) {
        SCOPED_TRACE(tipo);
        const SobreHecho entero = deUnaVez(tipo, 0, 1);
        ASSERT_TRUE(entero.Ok) << entero.Error.toStdString();
        ASSERT_EQ(entero.Rechazados.size(), 1);
        // A limit that cuts the envelope after about a third of the documents: the step of that many documents
        // puts the cut on a step's first document.
        const qsizetype tercio = entero.Bytes.size() / 3;
        const SobreHecho cortado = deUnaVez(tipo, tercio, 1);
        ASSERT_FALSE(cortado.NoCupieron.isEmpty());
        const int enElSobre = total - int(cortado.NoCupieron.size());
        ASSERT_GT(enElSobre, 3);
        for (const qsizetype limite : {qsizetype(0), qsizetype(1), tercio}) {
            SCOPED_TRACE(limite);
            for (const int hilos : {1, 3}) {
                SCOPED_TRACE(hilos);
                const SobreHecho esperado = deUnaVez(tipo, limite, hilos);
                EXPECT_EQ(esperado.NoCupieron.isEmpty(), limite == 0);
                for (const int paso : {1, 5, enElSobre, total}) {
                    SCOPED_TRACE(paso);
                    for (const int despues : {0, total}) {
                        SCOPED_TRACE(despues);
                        const SobreHecho h = porPasos(tipo, limite, hilos, paso, despues);
                        EXPECT_EQ(h.Ok, esperado.Ok);
                        EXPECT_TRUE(h.Bytes == esperado.Bytes);
                        EXPECT_EQ(h.Rechazados, esperado.Rechazados);
                        // Those appended after the cut are left for the next envelope too, as they were given.
                        const qsizetype n = h.Dtes.size();
                        ASSERT_LE(n, esperado.Dtes.size());
                        EXPECT_EQ(h.Dtes, esperado.Dtes.mid(0, n));
                        EXPECT_EQ(h.Timbres, esperado.Timbres.mid(0, n));
                        EXPECT_EQ(h.Importes, esperado.Importes.mid(0, n));
                        EXPECT_EQ(h.NoCupieron, esperado.NoCupieron.mid(0, h.NoCupieron.size()));
                        if (despues == total) {
                            EXPECT_EQ(h.NoCupieron, esperado.NoCupieron);
                        }
                    }
                }
            }
        }
    }
}

// A receipt appended to an envelope of invoices already partly signed: the envelope is refused whole, as Fill
// refuses such a collection, and no document keeps a stamp, a DTE or recalculated amounts.
TEST_F(Adaptador, UnSobrePorPasosQueMezclaBoletasNoDejaNadaEscrito)
{
    for (const int hilos : {1, 3}) {
        SCOPED_TRACE(hilos);
        TDocumentos docs;
        docs.Sistema = &FSistema;
        for (int i = 0; i < 6; ++i)
            LlenarBoleta(*docs.AddDocumento(), 39, 700 + i, 2);
        QStringList dados;
        for (int i = 0; i < docs.Count(); ++i)
            dados << ImportesDe(*docs.GetDocumento(i));
        TDTEXMLAdapter a{QString(), QString()};
        a.SetHilos(hilos);
        a.EmpezarSobre(docs);
        a.AgregarAlSobre();
        while (!a.SobrePideMas())
            a.EsperarDocumentoDelSobre();
        a.EsperarDocumentoDelSobre();
        LlenarDocumento(*docs.AddDocumento(), 33, 90, 1);
        dados << ImportesDe(*docs.GetDocumento(docs.Count() - 1));
        a.AgregarAlSobre();
        EXPECT_TRUE(a.SobreDetenido());
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(a.TerminarSobre(bytes, error));
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(error, QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (El lote "
                                        "mezcla boletas con otros documentos; las boletas se envían en un lote "
                                        "propio.)"));
        EXPECT_TRUE(a.DocumentosRechazados().isEmpty());
        EXPECT_TRUE(a.DocumentosQueNoCupieron().isEmpty());
        for (int i = 0; i < docs.Count(); ++i) {
            SCOPED_TRACE(i);
            const TDocumento& d = *docs.GetDocumento(i);
            EXPECT_TRUE(d.xmlDTE.isEmpty());
            EXPECT_TRUE(d.xmlDTECp1252.isEmpty());
            EXPECT_TRUE(d.timbreElectronico.isEmpty());
            EXPECT_EQ(ImportesDe(d), dados[i]);
        }
    }
}
