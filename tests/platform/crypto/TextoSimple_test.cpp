// The simple reading of the program's own XML against the parser's: the same canonical bytes, the same signed
// text, and anything outside the simple form left to the parser.

#include "platform/xml/TextoSimple.h"

#include "platform/crypto/VerificacionExterna.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <libxml/tree.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace crypto;
using prueba::Fixture;

namespace {

const Credencial& Firmante()
{
    static const Credencial c = Credencial::DesdeArchivo(Fixture("cert/firmante.pfx"), QStringLiteral("prueba-1234"));
    return c;
}

xml::Document Leer(const QByteArray& texto)
{
    xml::ParseOptions po;
    po.Encoding = "ISO-8859-1";
    return xml::Document::Parse(texto, po);
}

// Texts of the simple form, each a root with a Documento child: what the parser's tree gives must be what the simple
// reading gives.
const QList<QByteArray>& Simples()
{
    static const QList<QByteArray> t = {
        // As the writer leaves a DTE: CR LF lines, Latin-1 bytes, character and entity references.
        QByteArray("<DTE version=\"1.0\">\r\n<Documento ID=\"F33T1\">\r\n<RznSoc>Compa\xF1\xED"
                   "a &#xC1;guila &amp; Cia &lt;1&gt; \"x\" 'y' &quot;&apos;</RznSoc>\r\n"
                   "<Giro>art&#237;culos &#x1F600; a>b ]] </Giro>\r\n</Documento>\r\n</DTE>\r\n"),
        // Line breaks of every kind, tabs, blanks in tags, single quotes, attributes out of order, an empty element.
        QByteArray("<R>\r<Documento  z='1' ID = \"F1T39\"\tb=\"&lt;&amp;&quot;\" >\n\t<A/>\r\n<B x=\"2\" ></B >"
                   "<C>l\xEDnea\runo\r\nsigue\n</C></Documento>\n</R>"),
        // A default namespace declared below the root: written where it changes, not again below it.
        QByteArray("<R v=\"1\"><Otro/><Documento ID=\"F2T33\"><S xmlns=\"urn:firma\"><T xmlns=\"urn:firma\">x</T>"
                   "<U xmlns=\"urn:otra\"/></S></Documento><Documento ID=\"no\"/></R>"),
        // A carriage return kept as a reference, blanks only, a character reference for a tab.
        QByteArray("  <R>\n<Documento ID=\"F3T33\"><A>&#xD;&#13;</A><B>   </B><C>&#9;</C></Documento></R>\r\n "),
    };
    return t;
}

}  // namespace

TEST(TextoSimple, CanonicoDelHijoEsElDelParser)
{
    for (const QByteArray& texto : Simples()) {
        SCOPED_TRACE(texto.toStdString());
        const std::optional<xml::CanonicoHijoSimple> simple = xml::CanonicoDeHijoSimple(texto, "Documento");
        ASSERT_TRUE(simple);
        const xml::Document doc = Leer(texto);
        const xml::Element hijo = doc.Root().FirstChild(QStringLiteral("Documento"));
        EXPECT_EQ(simple->Canonico, Canonicalizar(doc.Native(), hijo.Native(), nullptr, false));
        EXPECT_EQ(simple->Id, hijo.Attribute(QStringLiteral("ID")).toUtf8());
        EXPECT_EQ(simple->Raiz, doc.Root().Name().toUtf8());
    }
    // No such child.
    EXPECT_FALSE(xml::CanonicoDeHijoSimple(QByteArray("<R><Otro/></R>"), "Documento"));
}

// Each thread keeps the readers' buffers from one text to the next: a reading that stopped halfway, with namespaces
// declared, open elements and text pending, leaves nothing of it to the next one.
TEST(TextoSimple, UnaLecturaCortadaNoDejaNadaALaSiguiente)
{
    const QList<QByteArray> cortados = {
        "<R><Documento ID=\"a\"><A xmlns=\"urn:a\"><B xmlns=\"urn:b\">texto<C xmlns=\"relativa\"/></B></A>"
        "</Documento></R>",
        "<R><Documento ID=\"a\"><A xmlns=\"urn:a\">pendiente &desconocida;</A></Documento></R>",
        "<R><Documento ID=\"a\"><A xmlns=\"urn:a\"><B>",
    };
    for (const QByteArray& cortado : cortados) {
        EXPECT_FALSE(xml::CanonicoDeHijoSimple(cortado, "Documento"));
        QByteArray canonico;
        EXPECT_TRUE(xml::ArbolSimple(cortado, "urn:sobre", &canonico).IsNull());
        for (const QByteArray& texto : Simples()) {
            SCOPED_TRACE(cortado.toStdString() + " / " + texto.toStdString());
            const std::optional<xml::CanonicoHijoSimple> simple = xml::CanonicoDeHijoSimple(texto, "Documento");
            ASSERT_TRUE(simple);
            const xml::Document doc = Leer(texto);
            EXPECT_EQ(simple->Canonico,
                      Canonicalizar(doc.Native(), doc.Root().FirstChild(QStringLiteral("Documento")).Native(), nullptr,
                                    false));
            EXPECT_FALSE(xml::ArbolSimple(texto, "urn:sobre", &canonico).IsNull());
            EXPECT_FALSE(canonico.contains("urn:a")) << canonico.toStdString();
        }
    }
}

TEST(TextoSimple, LoQueNoEsDeLaFormaSimpleQuedaParaElParser)
{
    const QList<QByteArray> otros = {
        "<R><Documento ID=\"a\"><!-- nota --></Documento></R>",
        "<?xml version=\"1.0\"?><R><Documento ID=\"a\"/></R>",
        "<R><Documento ID=\"a\"><?pi x?></Documento></R>",
        "<R><Documento ID=\"a\"><![CDATA[x]]></Documento></R>",
        "<!DOCTYPE R><R><Documento ID=\"a\"/></R>",
        "<R xmlns=\"urn:x\"><Documento ID=\"a\"/></R>",
        "<R><p:Documento xmlns:p=\"urn:p\" ID=\"a\"/></R>",
        "<R><Documento xml:lang=\"es\" ID=\"a\"/></R>",
        "<R><Documento ID=\"a\">x]]>y</Documento></R>",
        "<R><Documento ID=\"a\">&nbsp;</Documento></R>",
        "<R><Documento ID=\"a\">&#0;</Documento></R>",
        "<R><Documento ID=\"a\">\x85</Documento></R>",
        "<R><Documento ID=\"a\">\x01</Documento></R>",
        "<R><Documento ID=\"a\"></Otro></R>",
        "<R><Documento ID=\"a\"/></R><R/>",
        "<R><Documento ID=\"a\"/></R>texto",
        "<R><Documento ID=\"a<b\"/></R>",
        "<R><Documento ID=\"a\" ID=\"b\"/></R>",
        "<R><Documento ID=\"a\nb\"/></R>",
        "<R><Documento ID=\"a\"ref=\"b\"/></R>",
        "<R><Documento ID=\"a\"/>",
        "<R><Documento ID=\"a\"><A xmlns=\"relativa\"/></Documento></R>",
        "<R><Documento ID=\"a\"><A xmlns=\"urn:a b\"/></Documento></R>",
    };
    for (const QByteArray& texto : otros) {
        SCOPED_TRACE(texto.toStdString());
        EXPECT_FALSE(xml::CanonicoDeHijoSimple(texto, "Documento"));
        EXPECT_TRUE(xml::ArbolSimple(texto, "urn:x").IsNull());
    }
}

// The tree for the schema check: the given namespace on the root and below it (a declaration of its own rules
// below it), every text but blanks beside elements, and the root's canonical bytes as they stand inside a parent
// with that default namespace, the same whether the child's canonical bytes are given or written.
TEST(TextoSimple, ArbolParaElEsquemaYCanonicoEnElSobre)
{
    const QByteArray espacio = "urn:sobre";
    for (const QByteArray& texto : Simples()) {
        SCOPED_TRACE(texto.toStdString());
        // The parser's: the root given the namespace, the whole canonicalised, the declaration taken off the root.
        QByteArray conEspacio = texto;
        const qsizetype raiz = conEspacio.indexOf('<');
        qsizetype finNombre = raiz + 1;
        while (finNombre < conEspacio.size() && QByteArrayView(" \t\r\n>/").indexOf(conEspacio[finNombre]) < 0)
            ++finNombre;
        conEspacio.insert(finNombre, " xmlns=\"" + espacio + '"');
        const xml::Document doc = Leer(conEspacio);
        QByteArray esperado = Canonicalizar(doc.Native(), nullptr, nullptr, false);
        esperado.remove(esperado.indexOf(" xmlns=\"" + espacio + '"'), espacio.size() + 9);

        QByteArray canonico;
        const xml::Document arbol = xml::ArbolSimple(texto, espacio, &canonico);
        ASSERT_FALSE(arbol.IsNull());
        EXPECT_EQ(canonico, esperado);
        const QByteArray documento = xml::CanonicoDeHijoSimple(texto, "Documento")->Canonico;
        QByteArray compuesto;
        ASSERT_FALSE(xml::ArbolSimple(texto, espacio, &compuesto, "Documento", documento).IsNull());
        EXPECT_EQ(compuesto, esperado);
        // A wrong child's bytes show where they are used: in place of that child and nowhere else.
        QByteArray marcado;
        ASSERT_FALSE(xml::ArbolSimple(texto, espacio, &marcado, "Documento", "<X/>").IsNull());
        EXPECT_EQ(marcado.count("<X/>"), 1);
    }

    const QByteArray texto = "<R>\r\n<A> x </A>\r\n<S xmlns=\"urn:firma\">\r\n\t<T>\r\nAB\r\n\t</T>\r\n</S><V>  </V>"
                             "<E/></R>";
    const xml::Document arbol = xml::ArbolSimple(texto, "urn:sobre");
    ASSERT_FALSE(arbol.IsNull());
    const xml::Element r = arbol.Root();
    EXPECT_EQ(r.NamespaceUri(), QStringLiteral("urn:sobre"));
    const xmlNode* n = r.Native()->children;
    QStringList hijos;
    for (; n; n = n->next)
        hijos << (n->type == XML_ELEMENT_NODE ? QString::fromUtf8(reinterpret_cast<const char*>(n->name))
                                              : QStringLiteral("#texto"));
    EXPECT_EQ(hijos, (QStringList{"A", "S", "V", "E"}));
    EXPECT_EQ(r.FirstChild(QStringLiteral("A")).NamespaceUri(), QStringLiteral("urn:sobre"));
    EXPECT_EQ(r.FirstChild(QStringLiteral("A")).Text(), QStringLiteral(" x "));
    EXPECT_EQ(r.FirstChild(QStringLiteral("V")).Text(), QStringLiteral("  "));
    const xml::Element s = r.FirstChild(QStringLiteral("S"));
    EXPECT_EQ(s.NamespaceUri(), QStringLiteral("urn:firma"));
    EXPECT_EQ(s.FirstChild(QStringLiteral("T")).NamespaceUri(), QStringLiteral("urn:firma"));
    EXPECT_EQ(s.FirstChild(QStringLiteral("T")).Text(), QStringLiteral("\nAB\n\t"));
    EXPECT_EQ(s.Native()->children, s.Native()->last);
}

// Signed without a tree or parsed, a text comes out the same, with the same canonical bytes of the signed element;
// one outside the simple form (a comment) is parsed and signed the same.
TEST(TextoSimple, FirmaSinArbolEsLaDelParser)
{
    const QList<QByteArray> textos = {
        Simples()[0],
        Simples()[1],
        QByteArray("<DTE version=\"1.0\">\r\n<Documento ID=\"F33T9\"><!-- x --><A>1</A></Documento>\r\n</DTE>\r\n"),
        QByteArray("<DTE version=\"1.0\"><Documento ID=\"F33T8\"><A>1</A></Documento></DTE>"),
    };
    for (const QByteArray& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        OpcionesFirmaXml op;
        op.ElementoReferencia = QStringLiteral("Documento");
        op.ConservarArbol = true;
        const ResultadoFirmaXml conArbol = FirmarXmlEnveloped(texto, Firmante(), op);
        op.ConservarArbol = false;
        const ResultadoFirmaXml parseado = FirmarXmlEnveloped(texto, Firmante(), op);
        op.SinArbolSiEsSimple = true;
        const ResultadoFirmaXml simple = FirmarXmlEnveloped(texto, Firmante(), op);
        EXPECT_EQ(simple.Texto, parseado.Texto);
        EXPECT_EQ(simple.Texto, conArbol.Texto);
        EXPECT_EQ(simple.UriReferencia, conArbol.UriReferencia);
        EXPECT_TRUE(simple.Arbol.IsNull());
        // Asked for a tree too, a simple text still gets none; another one is parsed and keeps its tree.
        op.ConservarArbol = true;
        const ResultadoFirmaXml ambos = FirmarXmlEnveloped(texto, Firmante(), op);
        EXPECT_EQ(ambos.Texto, conArbol.Texto);
        EXPECT_EQ(ambos.CanonicoReferencia, conArbol.CanonicoReferencia);
        const bool esSimple = !texto.contains("<!--");
        EXPECT_EQ(ambos.Arbol.IsNull(), esSimple);
        if (esSimple) {
            EXPECT_EQ(simple.CanonicoReferencia, conArbol.CanonicoReferencia);
        }
    }
}

namespace {

// A small schema with what a DTE's has: a sequence, a choice, optional and repeated elements, patterns, lengths and
// numbers, required and optional attributes, an ID, and an element of another namespace with its own schema.
const char* const EsquemaPrueba =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:r=\"urn:r\" xmlns:f=\"urn:f\""
    " targetNamespace=\"urn:r\" elementFormDefault=\"qualified\">"
    "<xs:import namespace=\"urn:f\" schemaLocation=\"firma.xsd\"/>"
    "<xs:element name=\"R\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Documento\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Folio\"><xs:simpleType><xs:restriction base=\"xs:positiveInteger\">"
    "<xs:totalDigits value=\"6\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name=\"Rut\"><xs:simpleType><xs:restriction base=\"xs:string\">"
    "<xs:pattern value=\"[0-9]{1,8}-[0-9K]\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name=\"Nombre\" minOccurs=\"0\"><xs:simpleType><xs:restriction base=\"xs:string\">"
    "<xs:minLength value=\"1\"/><xs:maxLength value=\"10\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:choice><xs:element name=\"Neto\" type=\"xs:decimal\"/><xs:element name=\"Exento\" type=\"xs:decimal\"/>"
    "</xs:choice>"
    "<xs:element name=\"Linea\" maxOccurs=\"3\"><xs:complexType><xs:simpleContent>"
    "<xs:extension base=\"xs:string\"><xs:attribute name=\"n\" type=\"xs:positiveInteger\" use=\"required\"/>"
    "</xs:extension></xs:simpleContent></xs:complexType></xs:element>"
    "<xs:element name=\"Vacio\" minOccurs=\"0\"><xs:complexType/></xs:element>"
    "</xs:sequence><xs:attribute name=\"ID\" type=\"xs:ID\" use=\"required\"/></xs:complexType></xs:element>"
    "<xs:element ref=\"f:Firma\" minOccurs=\"0\"/>"
    "</xs:sequence><xs:attribute name=\"version\" type=\"xs:decimal\" use=\"required\" fixed=\"1.0\"/>"
    "</xs:complexType></xs:element></xs:schema>";

const char* const EsquemaFirma =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:f\""
    " elementFormDefault=\"qualified\"><xs:element name=\"Firma\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Valor\" type=\"xs:base64Binary\"/></xs:sequence>"
    "<xs:attribute name=\"Id\" type=\"xs:ID\"/></xs:complexType></xs:element></xs:schema>";

std::shared_ptr<const xml::Schema> SchemaPrueba()
{
    static const std::shared_ptr<const xml::Schema> s = [] {
        QTemporaryDir carpeta;
        QFile firma(carpeta.filePath(QStringLiteral("firma.xsd")));
        EXPECT_TRUE(firma.open(QIODevice::WriteOnly));
        firma.write(EsquemaFirma);
        firma.close();
        return xml::Schema::FromText(EsquemaPrueba, carpeta.path());
    }();
    return s;
}

QByteArray ConDocumento(const char* documento, const char* resto = "")
{
    return QByteArray("<R version=\"1.0\">\r\n<Documento ID=\"F1T33\">\r\n") + documento + "</Documento>\r\n" + resto +
           "</R>\r\n";
}

}  // namespace

// Read without a tree, a text gets the answer the tree ArbolSimple makes of it gets, and the same canonical bytes;
// what the check without a tree would not see as the tree's check does is left to it.
TEST(TextoSimple, ValidarSinArbolEsComoValidarElArbol)
{
    const xml::Schema& esquema = *SchemaPrueba();
    const char* const linea = "<Linea n=\"1\">uno</Linea>";
    const QList<QByteArray> textos = {
        ConDocumento("<Folio>12</Folio><Rut>7654321-K</Rut><Neto>10.5</Neto><Linea n=\"1\">a &amp; b</Linea>"
                     "<Linea n=\"2\"></Linea><Vacio/>",
                     "<Firma xmlns=\"urn:f\" Id=\"x1\">\r\n<Valor>QUJD</Valor>\r\n</Firma>\r\n"),
        ConDocumento("<Folio>\r\n12\r\n</Folio>\r\n\t<Rut>1-9</Rut>  <Exento>0</Exento>\r\n<Linea n=\"3\">x</Linea>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Nombre>Compa\xF1\xED"
                     "a</Nombre><Neto>1</Neto><Linea n=\"1\"/>"),
        // Refused: a value out of its type, pattern, length or digits; an element missing, out of order, repeated
        // too often or unknown; text in element-only or empty content; an attribute missing, unknown or invalid;
        // the fixed version; an element of the other namespace out of its place or invalid there.
        ConDocumento("<Folio>0</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1234567</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-X</Rut><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Nombre></Nombre><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Nombre>ABCDEFGHIJK</Nombre><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>uno</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Rut>1-9</Rut><Folio>1</Folio><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Exento>1</Exento><Linea n=\"1\"/>"),
        ConDocumento(QByteArray("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto>") + linea + linea + linea + linea),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/><Otro/>"),
        ConDocumento("<Folio>1</Folio>suelto<Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/><Vacio>x</Vacio>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\" m=\"2\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"-1\"/>"),
        QByteArray("<R version=\"2.0\"><Documento ID=\"a\"><Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto>"
                   "<Linea n=\"1\"/></Documento></R>"),
        QByteArray("<R version=\"1.0\"><Documento><Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto>"
                   "<Linea n=\"1\"/></Documento></R>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>",
                     "<Firma xmlns=\"urn:f\"><Valor>no es base 64!</Valor></Firma>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>",
                     "<Firma xmlns=\"urn:f\"><Valor xmlns=\"urn:r\">QUJD</Valor></Firma>"),
        ConDocumento("<Firma xmlns=\"urn:f\"><Valor>QUJD</Valor></Firma>"),
        QByteArray("<R version=\"1.0\"><Firma xmlns=\"urn:f\"><Valor>QUJD</Valor></Firma></R>"),
    };
    int validos = 0;
    for (const QByteArray& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        QByteArray canonicoArbol;
        const xml::Document arbol = xml::ArbolSimple(texto, "urn:r", &canonicoArbol);
        ASSERT_FALSE(arbol.IsNull());
        const QString errorArbol = esquema.ValidateTree(arbol.Native());
        QByteArray canonico;
        const std::optional<QString> error = xml::ValidarSimple(esquema, texto, "R", "urn:r", &canonico);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->isEmpty(), errorArbol.isEmpty()) << errorArbol.toStdString() << " / " << error->toStdString();
        EXPECT_EQ(canonico, canonicoArbol);
        validos += error->isEmpty() ? 1 : 0;
        // A child of the root with a namespace of its own takes the canonical bytes given for it when they start
        // with its declaration, and its own otherwise.
        const qsizetype firma = canonicoArbol.indexOf("<Firma xmlns=\"urn:f\">");
        if (firma >= 0 && canonicoArbol.indexOf("</Documento>") < firma) {
            const QByteArray suyo = canonicoArbol.mid(firma, canonicoArbol.indexOf("</Firma>") + 8 - firma);
            const struct {
                QByteArray dado;
                bool puesto;
            } sustituciones[] = {
                {suyo, true},
                {"<Firma xmlns=\"urn:f\">X</Firma>", true},
                {"<Firma xmlns=\"urn:g\">X</Firma>", false},
                {"<Firma xmlns=\"urn:f\" a=\"1\">X</Firma>", false},
                {"<Otra xmlns=\"urn:f\">X</Otra>", false},
            };
            for (const auto& s : sustituciones) {
                QByteArray conFirma;
                ASSERT_TRUE(xml::ValidarSimple(esquema, texto, "R", "urn:r", &conFirma, {}, {}, "Firma", s.dado));
                EXPECT_EQ(conFirma, s.puesto ? QByteArray(canonicoArbol).replace(suyo, s.dado) : canonicoArbol)
                    << s.dado.toStdString();
            }
        }
    }
    EXPECT_EQ(validos, 3);

    // Several threads at once, each document after document, with the schema's contexts: the same answers.
    std::vector<std::thread> hilos;
    std::atomic<int> distintos{0};
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back([&] {
            for (int vuelta = 0; vuelta < 5; ++vuelta)
                for (qsizetype i = 0; i < textos.size(); ++i)
                    if (xml::ValidarSimple(esquema, textos[i], "R", "urn:r")->isEmpty() != (i < 3))
                        ++distintos;
        });
    for (std::thread& h : hilos)
        h.join();
    EXPECT_EQ(distintos, 0);

    // Left to the tree's check: another root, a text outside the simple form, two equal IDs, a value the validator's
    // handler would read otherwise.
    const QList<QByteArray> otros = {
        QByteArray("<Otra version=\"1.0\"/>"),
        QByteArray("<R version=\"1.0\"><!-- x --></R>"),
        QByteArray("<R xmlns=\"urn:r\" version=\"1.0\"/>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>",
                     "<Firma xmlns=\"urn:f\" Id=\"F1T33\"><Valor>QUJD</Valor></Firma>"),
        ConDocumento("<Folio>1</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1&amp;#38;\"/>"),
    };
    for (const QByteArray& texto : otros) {
        SCOPED_TRACE(texto.toStdString());
        EXPECT_FALSE(xml::ValidarSimple(esquema, texto, "R", "urn:r"));
    }
    // Refused by the tree's check too, the two equal IDs.
    const xml::Document arbol = xml::ArbolSimple(otros[3], "urn:r");
    EXPECT_FALSE(esquema.ValidateTree(arbol.Native()).isEmpty());
}

// Signed while it is read: the answer and the canonical bytes are those of reading the signed text, and the signer is
// given the Documento's canonical bytes taken alone, its ID and the root's name; whatever would make the one reading
// differ from the two gives nothing.
TEST(TextoSimple, ValidarFirmandoEsComoValidarElFirmado)
{
    const xml::Schema& esquema = *SchemaPrueba();
    const QByteArray firma = "<Firma xmlns=\"urn:f\">\r\n<Valor>QUJD</Valor>\r\n</Firma>\r\n";
    const QByteArray canonicoFirma = "<Firma xmlns=\"urn:f\">\n<Valor>QUJD</Valor>\n</Firma>";
    // The signer puts the signature before the root's end tag.
    const auto firmar = [&](const QByteArray& texto) {
        QByteArray firmado = texto;
        firmado.insert(firmado.lastIndexOf("</R>"), firma);
        return firmado;
    };
    const QList<QByteArray> textos = {
        ConDocumento("<Folio>12</Folio><Rut>7654321-K</Rut><Neto>10.5</Neto><Linea n=\"1\">a &amp; b</Linea>"),
        ConDocumento("<Folio>\r\n12\r\n</Folio>\r\n\t<Rut>1-9</Rut>  <Exento>0</Exento>\r\n<Linea n=\"3\">x</Linea>"),
        ConDocumento("<Folio>0</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>"),
    };
    for (const QByteArray& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        const QByteArray firmado = firmar(texto);
        QByteArray esperado;
        const std::optional<QString> error = xml::ValidarSimple(esquema, firmado, "R", "urn:r", &esperado);
        ASSERT_TRUE(error);
        const std::optional<xml::CanonicoHijoSimple> documento = xml::CanonicoDeHijoSimple(texto, "Documento");
        ASSERT_TRUE(documento);
        int pedidas = 0;
        QByteArray canonico;
        const std::optional<QString> unaLectura = xml::ValidarSimpleFirmando(
            esquema, texto, "R", "urn:r", &canonico, "Documento", "Firma",
            [&](xml::CanonicoHijoSimple& leido, QByteArrayView& texto, const QByteArray*& propio) {
                ++pedidas;
                EXPECT_EQ(leido.Canonico, documento->Canonico);
                EXPECT_EQ(leido.Id, documento->Id);
                EXPECT_EQ(leido.Raiz, documento->Raiz);
                texto = firmado;
                propio = &canonicoFirma;
                return true;
            });
        EXPECT_EQ(pedidas, 1);
        ASSERT_TRUE(unaLectura);
        EXPECT_EQ(*unaLectura, *error);
        EXPECT_EQ(canonico, esperado);
    }

    // Nothing: the signer failed, the signed text does not start as the text read, a namespace declared inside
    // the Documento, no Documento to sign.
    const QByteArray texto = textos[0];
    const QByteArray firmado = firmar(texto);
    const struct {
        const char* nombre;
        QByteArray texto;
        bool firma;
        QByteArray firmado;
    } casos[] = {
        {"falla la firma", texto, false, firmado},
        {"otro comienzo", texto, true, QByteArray(firmado).replace("F1T33", "F1T34")},
        {"espacio en el documento",
         ConDocumento("<Folio xmlns=\"urn:r\">12</Folio><Rut>1-9</Rut><Neto>1</Neto><Linea n=\"1\"/>"), true, firmado},
        {"sin documento", "<R version=\"1.0\"></R>", true, firmado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QByteArray canonico;
        EXPECT_FALSE(xml::ValidarSimpleFirmando(esquema, c.texto, "R", "urn:r", &canonico, "Documento", "Firma",
                                                [&](xml::CanonicoHijoSimple&, QByteArrayView& t, const QByteArray*&) {
                                                    t = c.firmado;
                                                    return c.firma;
                                                }));
    }
}
