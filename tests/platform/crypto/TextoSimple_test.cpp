// The simple reading of the program's own XML against the parser's: the same canonical bytes, the same signed
// text, and anything outside the simple form left to the parser.

#include "platform/xml/TextoSimple.h"

#include "platform/crypto/VerificacionExterna.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/xml/Dom.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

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
