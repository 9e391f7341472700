#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Fixtures = QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/");
const QString MuestraOficial = QStringLiteral(OVLN_SCHEMAS_DIR "/../samples/EnvioDTE-official-example-F60T33.xml");

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no se pudo leer " << ruta.toStdString();
    return f.readAll();
}

// An envelope around the given DTE texts, in UTF-8.
QByteArray Envio(const QString& dtes)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><EnvioDTE xmlns=\"http://www.sii.cl/SiiDte\">"
                           "<SetDTE ID=\"S1\"><Caratula><RutEmisor>1-9</RutEmisor><RutReceptor>2-7</RutReceptor>"
                           "</Caratula>") +
            dtes + QStringLiteral("</SetDTE></EnvioDTE>"))
        .toUtf8();
}

QString Documento(const QString& id, const QString& encabezado, const QString& resto = QString())
{
    return QStringLiteral("<DTE><Documento ID=\"%1\"><Encabezado>%2</Encabezado>%3</Documento></DTE>")
        .arg(id, encabezado, resto);
}

}  // namespace

TEST(DTESIIDocXMLUtils, KindOfAReceivedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto escribir = [&](const char* nombre, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Caso {
        QString archivo;
        TSIIDocType tipo;
    };
    const Caso casos[] = {
        {Fixtures + "envio-proveedor-latin1.xml", sdtEnvioDTE},
        {Fixtures + "envio-sin-declaracion-latin1.xml", sdtEnvioDTE},
        {MuestraOficial, sdtEnvioDTE},
        {Fixtures + "envio-recibos.xml", sdtRespuestaDTE},
        {Fixtures + "respuesta-dte.xml", sdtRespuestaDTE},
        {escribir("minusculas.xml", "<!-- antes --><enviodte/>"), sdtEnvioDTE},
        {escribir("prefijo.xml", "<s:EnvioRecibos xmlns:s=\"urn:x\"/>"), sdtRespuestaDTE},
        {escribir("libro.xml", "<LibroCompraVenta/>"), sdtUnknown},
        {escribir("vacio.xml", ""), sdtUnknown},
        {escribir("texto.xml", "no es XML"), sdtUnknown},
        {Fixtures + "hostil-truncado.xml", sdtUnknown},
        {Fixtures + "hostil-entidad-externa.xml", sdtUnknown},
        {Fixtures + "hostil-expansion-entidades.xml", sdtUnknown},
        {Fixtures + "hostil-codificacion-falsa.xml", sdtUnknown},
        {dir.filePath("no-existe.xml"), sdtUnknown},
        {dir.path(), sdtUnknown},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TDTESIIDocXMLUtils::GetSIIDocType(c.archivo), c.tipo) << c.archivo.toStdString();

    EXPECT_EQ(TDTESIIDocXMLUtils::GetBufferSize(escribir("300.xml", QByteArray(300, 'x'))), 1024);
    EXPECT_EQ(TDTESIIDocXMLUtils::GetBufferSize(
                  escribir("10000.xml", QByteArray(4999, 'x') + "\r\n" + QByteArray(4997, 'x') + "\n")),
              20000);
    EXPECT_THROW(TDTESIIDocXMLUtils::GetBufferSize(dir.filePath("no-existe.xml")), EInOutError);

    QString intacto = QStringLiteral("sin tocar");
    EXPECT_FALSE(TDTESIIDocXMLUtils::GetdomNodeAsXML(xml::Element(), intacto));
    EXPECT_EQ(intacto, "sin tocar");
}

TEST(DTEDocumentosAdapter, ReadsASuppliersEnvelopeWithLatin1Text)
{
    const QByteArray bytes = Leer(Fixtures + "envio-proveedor-latin1.xml");
    // The file's bytes, the same text read in the ANSI code page, and the copy without a declaration all read alike.
    struct Lectura {
        const char* como;
        std::function<void(TDTEDocumentosAdapter&, TDocumentos&)> leer;
    };
    const Lectura lecturas[] = {
        {"bytes", [&](TDTEDocumentosAdapter& a, TDocumentos& d) { EXPECT_TRUE(a.FillBytes(d, bytes)); }},
        {"texto ANSI", [&](TDTEDocumentosAdapter& a, TDocumentos& d) { EXPECT_TRUE(a.Fill(d, DecodeCp1252(bytes))); }},
        {"sin declaración",
         [&](TDTEDocumentosAdapter& a, TDocumentos& d) {
             EXPECT_TRUE(a.FillBytes(d, Leer(Fixtures + "envio-sin-declaracion-latin1.xml")));
         }},
    };
    for (const Lectura& l : lecturas) {
        SCOPED_TRACE(l.como);
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        l.leer(adapter, docs);

        EXPECT_EQ(docs.setIDCaratula, "SetDoc-Ñuñoa-20210228");
        EXPECT_EQ(docs.rutEmisorCaratula, "76543210-3");
        EXPECT_EQ(docs.rutDestinoCaratula, "77777777-7");
        EXPECT_EQ(docs.Digest, "ZW52ZWxvcGVkaWdlc3Q9PT0=");  // the envelope's (prefixed) signature, not a DTE's
        ASSERT_EQ(docs.Count(), 3);
        EXPECT_EQ(docs.GetDocumento(0)->id, "F1520T33");
        EXPECT_EQ(docs.GetDocumento(1)->id, "F88T34");
        EXPECT_EQ(docs.GetDocumento(2)->id, "F45T61");

        const TDocumento& f = *docs.GetDocumento(0);
        const TCabecera& c = f.cabecera;
        EXPECT_EQ(c.idDoc.tipoDTE, 33);
        EXPECT_EQ(c.idDoc.folio, 1520);
        EXPECT_DOUBLE_EQ(c.idDoc.fchEmis, EncodeDate(2021, 2, 26));
        EXPECT_DOUBLE_EQ(c.idDoc.fchVenc, EncodeDate(2021, 3, 28));
        EXPECT_EQ(c.idDoc.fmaPago, 1);
        EXPECT_EQ(c.emisor.rznSoc, "Distribuidora Ñuñoa Ltda.");
        EXPECT_EQ(c.emisor.giroEmis, "Comercialización de artículos de almacén");
        EXPECT_DOUBLE_EQ(c.emisor.acteco, 472101);  // the last of two
        EXPECT_DOUBLE_EQ(c.emisor.cdgSIISucur, 81234567);
        EXPECT_EQ(c.emisor.cmnaOrigen, "Ñuñoa");
        EXPECT_EQ(c.receptor.rznSocRecep, "Panadería San José S.A.");
        EXPECT_EQ(c.receptor.contacto, "Doña Inés Muñoz");
        EXPECT_EQ(c.receptor.cmnaRecep, "Maipú");
        EXPECT_DOUBLE_EQ(c.totales.mntNeto, 100000);
        EXPECT_DOUBLE_EQ(c.totales.tasaIva, 19);
        EXPECT_DOUBLE_EQ(c.totales.iva, 19000);
        EXPECT_DOUBLE_EQ(c.totales.mntTotal, 119000);
        ASSERT_EQ(f.detalles.Count(), 2);
        EXPECT_EQ(f.detalles.GetDetalle(0)->nroLinDet, 1);
        EXPECT_EQ(f.detalles.GetDetalle(0)->nmbItem, "Café molido 1 kg");
        EXPECT_EQ(f.detalles.GetDetalle(0)->dscItem, "Tostado medio & grano fino");
        EXPECT_EQ(f.detalles.GetDetalle(0)->unmdItem, "Kg");
        EXPECT_EQ(f.detalles.GetDetalle(0)->codigosItems.Count(), 0);  // item codes are not read
        EXPECT_DOUBLE_EQ(f.detalles.GetDetalle(1)->qtyItem, 2.5);
        EXPECT_DOUBLE_EQ(f.detalles.GetDetalle(1)->montoItem, 10000);

        EXPECT_TRUE(f.xmlDTE.Texto().startsWith("<Documento ID=\"F1520T33\">"))
            << f.xmlDTE.Texto().left(40).toStdString();
        EXPECT_TRUE(f.xmlDTE.Texto().endsWith("</Documento>"));
        EXPECT_TRUE(f.xmlDTE.Texto().contains("Distribuidora Ñuñoa Ltda."));
        EXPECT_TRUE(f.xmlDTE.Texto().contains("<TED version=\"1.0\">"));
        EXPECT_FALSE(f.xmlDTE.Texto().contains("SignatureValue"));  // the DTE's signature is outside Documento

        const TDocumento& nc = *docs.GetDocumento(2);
        EXPECT_EQ(nc.cabecera.idDoc.tipoDTE, 61);
        EXPECT_EQ(nc.informacionesReferencias.Count(), 0);  // references are not read
        EXPECT_EQ(nc.detalles.GetDetalle(0)->nmbItem, "Devolución azúcar flor");
    }
}

TEST(DTEDocumentosAdapter, ReadsTheAuthoritysExampleEnvelope)
{
    TDTEDocumentosAdapter adapter;
    TDocumentos docs;
    const QByteArray bytes = Leer(MuestraOficial);
    ASSERT_TRUE(adapter.FillBytes(docs, bytes));
    EXPECT_EQ(adapter.BufferSize(), 2 * bytes.size());
    EXPECT_EQ(docs.setIDCaratula, "SetDoc");
    EXPECT_EQ(docs.rutDestinoCaratula, "60803000-K");
    EXPECT_EQ(docs.Digest, "4OTWXyRl5fw3htjTyZXQtYEsC3E=");
    ASSERT_EQ(docs.Count(), 1);
    EXPECT_EQ(docs.GetDocumento(0)->id, "F60T33");
    EXPECT_EQ(docs.GetDocumento(0)->detalles.Count(), 3);
    EXPECT_DOUBLE_EQ(docs.GetDocumento(0)->cabecera.totales.mntTotal, 119000);
    EXPECT_EQ(docs.GetDocumento(0)->cabecera.receptor.rznSocRecep, "EMPRESA  LTDA");  // text kept as written
}

TEST(DTEDocumentosAdapter, SectionsAreFoundAsWrittenOrInOneCase)
{
    struct Caso {
        const char* seccion;
        const char* campo;
        int tipo;  // 0: not read
    };
    const Caso casos[] = {
        {"IdDoc", "TipoDTE", 52}, {"IDDOC", "TipoDTE", 52}, {"iddoc", "TipoDTE", 52}, {"idDoc", "TipoDTE", 0},
        {"Iddoc", "TipoDTE", 0},  {"IdDoc", "TIPODTE", 52}, {"IdDoc", "tipodte", 52}, {"IdDoc", "TipoDte", 52},
    };
    for (const Caso& c : casos) {
        const QString idDoc = QStringLiteral("<%1><%2>52</%2><Folio>9</Folio></%1>")
                                  .arg(QString::fromUtf8(c.seccion), QString::fromUtf8(c.campo));
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        ASSERT_TRUE(adapter.FillBytes(docs, Envio(Documento(QStringLiteral("F9T52"), idDoc))));
        ASSERT_EQ(docs.Count(), 1);
        EXPECT_EQ(docs.GetDocumento(0)->cabecera.idDoc.tipoDTE, c.tipo) << c.seccion << "/" << c.campo;
    }

    // Detalle: the first found by the same lookup (as written first), then the following siblings named exactly
    // "Detalle".
    const struct {
        const char* lineas;
        QStringList nombres;
    } detalles[] = {
        {"<DETALLE><NMBITEM>a</NMBITEM></DETALLE><DETALLE><NmbItem>no</NmbItem></DETALLE>", {"a"}},
        {"<DETALLE><NmbItem>no</NmbItem></DETALLE><Detalle><NmbItem>b</NmbItem></Detalle>"
         "<DETALLE><NmbItem>no</NmbItem></DETALLE><Detalle><nmbitem>c</nmbitem></Detalle>",
         {"b", "c"}},
        {"<detalle><NmbItem>d</NmbItem></detalle><Detalle><NmbItem>e</NmbItem></Detalle>", {"e"}},
    };
    for (const auto& caso : detalles) {
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        ASSERT_TRUE(adapter.FillBytes(
            docs, Envio(Documento(QStringLiteral("F1T33"), QString(), QString::fromUtf8(caso.lineas)))));
        QStringList leidos;
        for (const TDetalle& d : docs.GetDocumento(0)->detalles)
            leidos << d.nmbItem;
        EXPECT_EQ(leidos, caso.nombres) << caso.lineas;
    }
}

// Every total of Totales the model holds is read: the VAT, each additional tax or retention and the commissions.
TEST(DTEDocumentosAdapter, EveryTotalOfTheDocumentIsRead)
{
    const QString totales =
        QStringLiteral("<Totales><MntNeto>100000</MntNeto><MntExe>500</MntExe><TasaIVA>19</TasaIVA><IVA>19000</IVA>"
                       "<ImptoReten><TipoImp>271</TipoImp><TasaImp>18</TasaImp><MontoImp>18000</MontoImp></ImptoReten>"
                       "<ImptoReten><TipoImp>15</TipoImp><TasaImp>19</TasaImp><MontoImp>-1900</MontoImp></ImptoReten>"
                       "<IVANoRet>0</IVANoRet><Comisiones><ValComNeto>1000</ValComNeto><ValComExe>0</ValComExe>"
                       "<ValComIVA>190</ValComIVA></Comisiones><MntTotal>135600</MntTotal></Totales>");
    TDTEDocumentosAdapter adapter;
    TDocumentos docs;
    ASSERT_TRUE(adapter.FillBytes(docs, Envio(Documento(QStringLiteral("F1T33"), totales))));
    const TTotales& t = docs.GetDocumento(0)->cabecera.totales;
    EXPECT_EQ(t.mntNeto, 100000);
    EXPECT_EQ(t.tasaIva, 19);
    EXPECT_EQ(t.iva, 19000);
    EXPECT_EQ(t.mntTotal, 135600);
    EXPECT_EQ(t.valComNeto, 1000);
    EXPECT_EQ(t.valComIva, 190);
    ASSERT_EQ(t.impuestosAdicionalesYRetenciones.Count(), 2);
    EXPECT_EQ(t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(0)->tipoImp, "271");
    EXPECT_EQ(t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(0)->montoImp, 18000);
    EXPECT_EQ(t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(1)->tasaImp, 19);
    EXPECT_EQ(t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(1)->montoImp, -1900);

    // More additional taxes than the authority's format takes are refused, not cut short.
    QString muchos = QStringLiteral("<Totales>");
    for (int i = 0; i <= TImpuestosAdicionalesYRetenciones::Maximo; ++i)
        muchos += QStringLiteral("<ImptoReten><TipoImp>271</TipoImp><MontoImp>1</MontoImp></ImptoReten>");
    TDocumentos otros;
    EXPECT_THROW(adapter.FillBytes(otros, Envio(Documento(QStringLiteral("F2T33"), muchos + "</Totales>"))), Exception);
}

TEST(DTEDocumentosAdapter, AFieldThatCannotBeReadStopsTheReadingAndKeepsTheDocumentsBefore)
{
    const QString bueno = Documento(QStringLiteral("F1T33"), QStringLiteral("<IdDoc><Folio>1</Folio></IdDoc>"));
    QString lineas;
    for (int i = 1; i <= 61; ++i)
        lineas += QStringLiteral("<Detalle><NroLinDet>%1</NroLinDet></Detalle>").arg(i);
    struct Caso {
        const char* que;
        QString malo;
        const char* enMensaje;
    };
    const Caso casos[] = {
        {"folio with decimals", Documento("F2T33", "<IdDoc><TipoDTE>33</TipoDTE><Folio>12.0</Folio></IdDoc>"),
         "'12.0' no es un valor entero válido (elemento Folio del documento F2T33)"},
        {"type beyond its field", Documento("F3T33", "<IdDoc><TipoDTE>70000</TipoDTE></IdDoc>"), "'70000'"},
        {"empty integer", Documento("F4T33", "<Emisor><CdgTraslado/></Emisor>"), "CdgTraslado"},
        {"bad date", Documento("F5T33", "<IdDoc><FchEmis>26/02/2021</FchEmis></IdDoc>"), "FchEmis"},
        {"bad amount", Documento("F6T33", "<Totales><MntTotal>mil</MntTotal></Totales>"), "MntTotal"},
        {"bad line number", Documento("F7T33", "", "<Detalle><NroLinDet>x</NroLinDet></Detalle>"), "NroLinDet"},
        {"61 lines", Documento("F8T33", "", lineas), "más de 60 líneas"},
    };
    for (const Caso& c : casos) {
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        try {
            adapter.FillBytes(docs, Envio(bueno + c.malo + bueno));
            ADD_FAILURE() << c.que << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.enMensaje))) << c.que << ": " << e.what();
        }
        // The document before stays; the one that failed is not left half read; nothing after it is read.
        ASSERT_EQ(docs.Count(), 1) << c.que;
        EXPECT_EQ(docs.GetDocumento(0)->id, "F1T33");
        EXPECT_EQ(docs.setIDCaratula, "S1");
    }
}

TEST(DTEDocumentosAdapter, HostileOrBrokenTextIsRefusedAndTouchesNothing)
{
    struct Caso {
        const char* archivo;
        bool rechazado;  // refused before reading (DOCTYPE) rather than a syntax error
    };
    const Caso casos[] = {
        {"hostil-entidad-externa.xml", true},
        {"hostil-expansion-entidades.xml", true},
        {"hostil-truncado.xml", false},
        {"hostil-codificacion-falsa.xml", false},
    };
    for (const Caso& c : casos) {
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        docs.setIDCaratula = QStringLiteral("antes");
        const QByteArray bytes = Leer(Fixtures + c.archivo);
        if (c.rechazado)
            EXPECT_THROW(adapter.FillBytes(docs, bytes), xml::EXmlRefusedError) << c.archivo;
        else
            EXPECT_THROW(adapter.FillBytes(docs, bytes), xml::EXmlParseError) << c.archivo;
        EXPECT_THROW(adapter.Fill(docs, DecodeCp1252(bytes)), xml::EXmlError) << c.archivo;
        EXPECT_EQ(docs.Count(), 0);
        EXPECT_EQ(docs.setIDCaratula, "antes");
    }
    TDTEDocumentosAdapter adapter;
    TDocumentos docs;
    EXPECT_THROW(adapter.Fill(docs, QString()), xml::EXmlRefusedError);
    EXPECT_THROW(adapter.FillBytes(docs, QByteArray(TDTESIIDocXMLUtils::MaxBytesRecibido + 1, ' ')),
                 xml::EXmlRefusedError);
}

TEST(DTEDocumentosAdapter, MissingEnvelopePartsLeaveTheCollectionAsItWas)
{
    struct Caso {
        const char* que;
        const char* xml;
        const char* set;
        const char* rutEmisor;
        const char* digest;
    };
    const Caso casos[] = {
        {"nothing", "<EnvioDTE/>", "antes", "antes", "antes"},
        {"two covers: the first SetDTE's",
         "<EnvioDTE><SetDTE ID='A'><Caratula><RutEmisor>1-9</RutEmisor></Caratula></SetDTE>"
         "<SetDTE ID='B'><Caratula><RutEmisor>2-7</RutEmisor></Caratula></SetDTE></EnvioDTE>",
         "A", "1-9", "antes"},
        {"two SetDTE: the one the envelope signature references",
         "<EnvioDTE><SetDTE ID='A'><Caratula><RutEmisor>1-9</RutEmisor></Caratula></SetDTE>"
         "<SetDTE ID='B'><Caratula><RutEmisor>2-7</RutEmisor></Caratula></SetDTE><Signature><SignedInfo>"
         "<Reference URI='#B'><DigestValue>de B</DigestValue></Reference></SignedInfo></Signature></EnvioDTE>",
         "B", "2-7", "de B"},
        {"two covers in one SetDTE", "<EnvioDTE><SetDTE ID='A'><Caratula/><Caratula/></SetDTE></EnvioDTE>", "A",
         "antes", "antes"},
        {"cover in lower case children",
         "<EnvioDTE><SetDTE ID='C'><Caratula><rutemisor>3-5</rutemisor></Caratula></SetDTE></EnvioDTE>", "C", "3-5",
         "antes"},
        {"a cover outside SetDTE is not the envelope's",
         "<EnvioDTE><Caratula><RutEmisor>4-3</RutEmisor></Caratula></EnvioDTE>", "antes", "antes", "antes"},
        {"the envelope signature's digest, never a DTE's",
         "<EnvioDTE><SetDTE ID='D'><DTE><Signature><SignedInfo><Reference><DigestValue>del dte</DigestValue>"
         "</Reference></SignedInfo></Signature></DTE></SetDTE><Signature><SignedInfo><Reference>"
         "<DigestValue>del sobre</DigestValue></Reference></SignedInfo></Signature>"
         "<x><DigestValue>otro</DigestValue></x></EnvioDTE>",
         "D", "antes", "del sobre"},
        {"unsigned envelope: no digest",
         "<EnvioDTE><SetDTE ID='E'><DTE><Signature><SignedInfo><Reference><DigestValue>del dte</DigestValue>"
         "</Reference></SignedInfo></Signature></DTE></SetDTE><x><DigestValue>dos</DigestValue></x></EnvioDTE>",
         "E", "antes", "antes"},
    };
    for (const Caso& c : casos) {
        TDTEDocumentosAdapter adapter;
        TDocumentos docs;
        docs.setIDCaratula = docs.rutEmisorCaratula = docs.Digest = QStringLiteral("antes");
        EXPECT_TRUE(adapter.FillBytes(docs, QByteArray(c.xml))) << c.que;
        EXPECT_EQ(docs.Count(), 0) << c.que;
        EXPECT_EQ(docs.setIDCaratula, QString::fromUtf8(c.set)) << c.que;
        EXPECT_EQ(docs.rutEmisorCaratula, QString::fromUtf8(c.rutEmisor)) << c.que;
        EXPECT_EQ(docs.Digest, QString::fromUtf8(c.digest)) << c.que;
    }

    // A text that the ANSI code page cannot hold is read as the Unicode text it is, whatever it declares.
    TDTEDocumentosAdapter adapter;
    TDocumentos docs;
    ASSERT_TRUE(adapter.Fill(
        docs, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><EnvioDTE>") + QStringLiteral("<SetDTE>") +
                  Documento(QStringLiteral("F1T33"), QStringLiteral("<Emisor><RznSoc>Łódź Ñandú</RznSoc></Emisor>")) +
                  QStringLiteral("</SetDTE></EnvioDTE>")));
    EXPECT_EQ(docs.GetDocumento(0)->cabecera.emisor.rznSoc, "Łódź Ñandú");
}

namespace {

QByteArray EnvioConDocumentos(int n, const QByteArray& prefijo = QByteArray())
{
    const QByteArray p = prefijo.isEmpty() ? QByteArray() : prefijo + ':';
    QByteArray x = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><" + p + "EnvioDTE xmlns" +
                   (prefijo.isEmpty() ? QByteArray() : ":" + prefijo) + "=\"http://www.sii.cl/SiiDte\"><" + p +
                   "SetDTE ID=\"S\">";
    x.reserve(x.size() + n * 48);
    for (int i = 0; i < n; ++i)
        x += "<" + p + "DTE version=\"1.0\"><" + p + "Documento/></" + p + "DTE>";
    return x + "</" + p + "SetDTE></" + p + "EnvioDTE>";
}

long PicoMemoriaKb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(DTEDocumentosAdapter, AnEnvelopeWithMoreDocumentsThanTheAuthorityTakesIsRefusedWithoutBuildingThem)
{
    struct Caso {
        int Documentos;
        QByteArray Prefijo;
    };
    for (const Caso& c : {Caso{2101, {}}, Caso{2101, "sii"}, Caso{100000, {}}}) {
        SCOPED_TRACE(c.Documentos);
        const QByteArray envio = EnvioConDocumentos(c.Documentos, c.Prefijo);
        const long antes = PicoMemoriaKb();
        TDocumentos docs;
        TDTEDocumentosAdapter lector;
        try {
            lector.FillBytes(docs, envio);
            ADD_FAILURE() << "sin error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("El envío trae %1 documentos; el máximo que admite el SII en un "
                                                  "envío es 2000.")
                                       .arg(c.Documentos));
        }
        EXPECT_EQ(docs.Count(), 0);
        // Refused on its bytes: no tree or model of a hundred thousand documents (about 850 MB before).
        EXPECT_LT(PicoMemoriaKb() - antes, 64 * 1024);
    }
    // Within the margin the parsed count decides; the closing tags never count.
    TDocumentos docs;
    TDTEDocumentosAdapter lector;
    try {
        lector.FillBytes(docs, EnvioConDocumentos(2050, "sii"));
        ADD_FAILURE() << "sin error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El envío trae 2050 documentos")))
            << e.Message().toStdString();
    }
    EXPECT_NO_THROW(VerificarCantidadDocumentos(EnvioConDocumentos(2000, "sii")));
}

}  // namespace
