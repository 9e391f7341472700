// The quick check against libxml2's validator: whatever it confirms, the validator accepts. Real DTEs (the golden
// envelopes' invoice and receipt) are confirmed as they stand, and thousands of changed copies of them (values,
// attributes, elements taken out, repeated or swapped) are never confirmed when the validator refuses them.

#include "platform/xml/EsquemaCompilado.h"
#include "platform/xml/Schema.h"
#include "platform/xml/TextoSimple.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// PrimerDTE inserts the declaration built from this value and the first test removes it again by
// the same text, so both must spell it alike.
const QByteArray kEspacioDte = "http://www.sii.cl/SiiDte";

// A file that cannot be opened gives the same empty array as an empty file; the tests notice it
// later, when the DTE or the compiled schema is asserted.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The first DTE of an envelope, with the envelope's namespace declared on it, as a document of its own (UTF-8).
QByteArray PrimerDTE(const QString& envio)
{
    const QByteArray texto = Leer(QStringLiteral(OVLN_FIXTURES_DIR "/golden/") + envio);
    // The space after the name asks for a start tag with attributes, and makes sure the insertion
    // point below falls between the name and the first of them.
    const qsizetype inicio = texto.indexOf("<DTE ");
    const qsizetype fin = texto.indexOf("</DTE>", inicio);
    if (inicio < 0 || fin < 0)
        return QByteArray();
    // The 6 is the length of "</DTE>", so the end tag is part of the cut.
    QByteArray dte = texto.mid(inicio, fin + 6 - inicio);
    // "<DTE " is five characters long, so the declaration lands right after the space: <DTE
    // version=...> becomes <DTE xmlns="..." version=...>. Without it the elements would have no
    // namespace and the schema would not know them.
    dte.insert(5, "xmlns=\"" + kEspacioDte + "\" ");
    // The envelope's bytes are read as Latin-1 and written again as UTF-8, because the cut piece
    // has no XML declaration and a parser takes such a text as UTF-8. An ñ (F1) becomes C3 B1.
    return QString::fromLatin1(dte).toUtf8();
}

// Loaded on the first call and shared by all later ones, since Comparar asks for it once per
// confirmed variant.
std::shared_ptr<const xml::Schema> EsquemaDte()
{
    static const auto s = xml::Schema::FromFile(QStringLiteral(OVLN_SCHEMAS_DIR "/DTE_v10.xsd"));
    return s;
}

// A receipt's DTE as a document of its own: the receipts' schema names it only inside its envelope.
const QByteArray kEsquemaBoleta =
    "<xs:schema targetNamespace=\"http://www.sii.cl/SiiDte\" xmlns:SiiDte=\"http://www.sii.cl/SiiDte\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\" "
    "attributeFormDefault=\"unqualified\"><xs:include schemaLocation=\"EnvioBOLETA_v11.xsd\"/>"
    "<xs:element name=\"DTE\" type=\"SiiDte:BOLETADefType\"/></xs:schema>";

// The include inside the text is relative, so the schemas' folder goes along as the place to
// resolve it.
std::shared_ptr<const xml::Schema> EsquemaBoleta()
{
    static const auto s = xml::Schema::FromText(kEsquemaBoleta, QStringLiteral(OVLN_SCHEMAS_DIR));
    return s;
}

// The tables of a schema given as text whose includes and imports resolve in `carpeta`.
std::shared_ptr<const xml::EsquemaCompilado> Compilado(const QByteArray& xsd, const QString& carpeta)
{
    // No file of this name has to exist: it only gives the document a base URL, against which
    // relative schemaLocation values resolve to files in `carpeta`.
    const QByteArray url = QFile::encodeName(QDir(carpeta).absoluteFilePath(QStringLiteral("prueba.xsd")));
    xmlDocPtr doc = xmlReadMemory(xsd.constData(), int(xsd.size()), url.constData(), nullptr, XML_PARSE_NONET);
    // The tree is freed right after this call, so the tables must not keep pointers into it.
    auto r = xml::EsquemaCompilado::Compilar(doc);
    xmlFreeDoc(doc);
    return r;
}

// The quick check fed by libxml2's own SAX2 reading of `texto`; false when it is not even well-formed.
bool Confirma(const xml::EsquemaCompilado& esquema, const QByteArray& texto)
{
    // The SAX callbacks are plain functions without captures, so everything they share travels
    // through this one object. It is made anew for each text, so no state passes from one document
    // to the next.
    struct Contexto {
        xml::EsquemaCompilado::Verificacion V;
        explicit Contexto(const xml::EsquemaCompilado& e) : V(e) {}
    } c(esquema);
    xmlSAXHandler sax{};
    // Without this mark libxml2 does not use the namespace-aware callbacks set below, and no
    // element would reach the check.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void* ctx, const xmlChar* nombre, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                            int n, int, const xmlChar** atributos) {
        auto* c = static_cast<Contexto*>(ctx);
        // An element or attribute without a namespace comes with a null URI, and a string_view
        // must not be built from a null pointer.
        const auto vista = [](const xmlChar* s) {
            return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
        };
        std::vector<xml::EsquemaCompilado::Verificacion::Atributo> a;
        for (int i = 0; i < n; ++i) {
            // libxml2 gives five pointers per attribute: local name, prefix, namespace URI, start
            // of the value and end of the value. The prefix, t[1], is skipped because the URI is
            // what identifies the namespace. The value is not null-terminated, so its length is
            // t[4] - t[3].
            const xmlChar** t = atributos + 5 * i;
            a.push_back(
                {vista(t[0]), vista(t[2]), std::string_view(reinterpret_cast<const char*>(t[3]), size_t(t[4] - t[3]))});
        }
        // The values are views into the parser's memory and hold only during this callback.
        c->V.Inicio(vista(nombre), vista(uri), n, a.data());
    };
    sax.endElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<Contexto*>(ctx)->V.Fin();
    };
    // The parser may hand over the text of one element in several pieces, so Texto can be called
    // more than once between Inicio and Fin.
    sax.characters = [](void* ctx, const xmlChar* t, int n) {
        static_cast<Contexto*>(ctx)->V.Texto(reinterpret_cast<const char*>(t), n);
    };
    const int r = xmlSAXUserParseMemory(&sax, &c, texto.constData(), int(texto.size()));
    // Both conditions are needed: the events come while the text is still being read, so an error
    // near its end shows only in the parser's result.
    return r == 0 && c.V.Valido();
}

// Every element of the tree, in document order.
void Elementos(xmlNodePtr n, std::vector<xmlNodePtr>& r)
{
    // An element is added before its children and these before its next sibling:
    // <a><b><c/></b><d/></a> gives a, b, c, d. Variantes counts on this order being the same in a
    // tree and in its copy. A null node adds nothing.
    for (xmlNodePtr c = n; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            r.push_back(c);
            Elementos(c->children, r);
        }
}

// Only child elements count: an element with text, with a comment or with nothing at all is a
// leaf.
bool EsHoja(xmlNodePtr n)
{
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return false;
    return true;
}

QByteArray Serializar(xmlDocPtr doc)
{
    xmlChar* buffer = nullptr;
    int largo = 0;
    // libxml2 allocates the buffer and the caller must release it with xmlFree; the bytes are
    // copied into the result first. If the dump fails, the length stays 0 and the result is empty.
    xmlDocDumpMemoryEnc(doc, &buffer, &largo, "UTF-8");
    QByteArray r(reinterpret_cast<const char*>(buffer), largo);
    xmlFree(buffer);
    return r;
}

// Copies of `texto`, each with one change made by `cambio` on the k-th element (false: no copy for it).
std::vector<QByteArray> Variantes(const QByteArray& texto,
                                  const std::function<bool(xmlNodePtr, std::vector<QByteArray>&, xmlDocPtr)>& cambio)
{
    std::vector<QByteArray> r;
    // A text that does not parse has no root, so the list of elements is empty and no variants
    // come out; the size checks in the tests catch that.
    xmlDocPtr original = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
    std::vector<xmlNodePtr> todos;
    Elementos(xmlDocGetRootElement(original), todos);
    for (size_t k = 0; k < todos.size(); ++k) {
        // Its size tells `cambio` which change comes next. So `cambio` must add exactly one text
        // each time it returns true, or the loop below would repeat the same change without end.
        std::vector<QByteArray> deEste;
        // Each change on a fresh copy of the tree.
        for (;;) {
            // Changes would otherwise pile up, and `cambio` may even free the node it gets. The
            // pointers in `suyos` belong to this copy and die with it.
            xmlDocPtr copia = xmlCopyDoc(original, 1);
            std::vector<xmlNodePtr> suyos;
            Elementos(xmlDocGetRootElement(copia), suyos);
            const bool sigue = cambio(suyos[k], deEste, copia);
            xmlFreeDoc(copia);
            if (!sigue)
                break;
        }
        r.insert(r.end(), deEste.begin(), deEste.end());
    }
    xmlFreeDoc(original);
    return r;
}

// Values close to the limits of numbers, dates, base64, lengths and names. Twenty nines exceed 64
// bits while eighteen fit; 29 February exists in 2024 but not in 2021; in "AB==" the B leaves bits
// set that the padding requires to be zero; "\xc3\xa1" is two bytes but one character; 33, 0033
// and 33.0 are one number written in three ways.
const std::vector<std::string>& ValoresDudosos()
{
    static const std::vector<std::string> v = {
        "",
        " ",
        "0",
        "-0",
        "+1",
        "01",
        "1",
        "-1",
        "1.0",
        "1.5",
        "1.50",
        "0.5",
        ".5",
        "5.",
        "-0.5",
        "1e3",
        "12 ",
        " 12",
        "99999999999999999999",
        "999999999999999999",
        "123456789012345678901234567890",
        "2021-02-29",
        "2024-02-29",
        "2021-13-01",
        "0999-01-01",
        "2021-03-15Z",
        "2021-03-15T10:00:00",
        "2021-03-15T24:00:00",
        "2021-03-15T10:00:00Z",
        "2021-03-15T10:00:00.5",
        "1999-12-31T23:59:59",
        "AAAA",
        "AAA=",
        "AAB=",
        "AA==",
        "AB==",
        "A===",
        "A",
        "AAAA\nBBBB",
        " AAAA ",
        "=AAA",
        "12345678-K",
        "12345678-k",
        "1-9",
        "-K",
        "abc",
        "ABC",
        "\xc3\xa1",
        std::string(300, 'x'),
        std::string(80, '9'),
        "SHA1withRSA",
        "http://www.w3.org/2000/09/xmldsig#",
        "#F1T33",
        "F1T33",
        "1F",
        "a b",
        "33",
        "39",
        "61",
        "0033",
        "33.0",
    };
    return v;
}

// One kind of document with both judges of it. `Esquema` feeds the validator and `Xsd` the quick
// check, so both must come from the same schema or the comparison means nothing. `Esquema` is a
// function, so the schema is loaded when it is first needed.
struct Caso {
    const char* Nombre;
    std::function<std::shared_ptr<const xml::Schema>()> Esquema;
    QByteArray Xsd;  // the schema's text, whose includes and imports resolve in the schemas' folder
    const char* Envio;
};

// Compiles again on each call, so a test calls it once per case and keeps the result.
std::shared_ptr<const xml::EsquemaCompilado> CompiladoDe(const Caso& c)
{
    return Compilado(c.Xsd, QStringLiteral(OVLN_SCHEMAS_DIR));
}

std::vector<Caso> Casos()
{
    return {{"factura", EsquemaDte, Leer(QStringLiteral(OVLN_SCHEMAS_DIR "/DTE_v10.xsd")), "EnvioDTE-F84T33.xml"},
            {"boleta", EsquemaBoleta, kEsquemaBoleta, "EnvioBOLETA-F777T39.xml"}};
}

// Checks every variant: none the validator refuses is confirmed. Answers how many were confirmed.
int Comparar(const Caso& c, const xml::EsquemaCompilado& rapido, const std::vector<QByteArray>& variantes)
{
    int confirmados = 0;
    for (const QByteArray& v : variantes) {
        // A variant left unconfirmed is no error, even when it is valid: the quick check may leave
        // any document to the validator. Only a confirmation has to be backed.
        if (!Confirma(rapido, v))
            continue;
        ++confirmados;
        // An empty answer means that the validator accepts the document.
        const QString error = c.Esquema()->Validate(v);
        EXPECT_TRUE(error.isEmpty()) << c.Nombre << ": confirmed, but the validator says " << error.toStdString()
                                     << "\n"
                                     << v.toStdString();
    }
    return confirmados;
}

}  // namespace

// Takes each golden document through the validator, the quick check and ValidarSimple, then does
// the same with a spoiled copy. The validator is asserted first, so that a later failure points to
// the other two.
TEST(EsquemaCompilado, ConfirmsTheGoldenDocumentsAndTheSimpleReadingTakesItsAnswer)
{
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.Nombre);
        const auto rapido = CompiladoDe(c);
        ASSERT_TRUE(rapido);
        const QByteArray dte = PrimerDTE(QString::fromLatin1(c.Envio));
        ASSERT_FALSE(dte.isEmpty());
        ASSERT_TRUE(c.Esquema()->Validate(dte).isEmpty());
        EXPECT_TRUE(Confirma(*rapido, dte));
        // The reading without a tree answers the same with the quick check, for the valid document and for one
        // the validator refuses (which the quick check leaves to it).
        // (that reading takes the root's namespace as given, not declared on it)
        QByteArray sinEspacio = dte;
        // Takes out exactly the text that PrimerDTE put in.
        sinEspacio.replace("xmlns=\"" + kEspacioDte + "\" ", "");
        const std::optional<QString> valido = xml::ValidarSimple(*c.Esquema(), sinEspacio, "DTE", kEspacioDte);
        // The outer optional says whether the simple reading gave an answer at all; the string
        // inside it is the error, empty for a valid document.
        ASSERT_TRUE(valido);
        EXPECT_TRUE(valido->isEmpty()) << valido->toStdString();
        QByteArray malo = dte;
        // Puts a 9 before the value, so 33 would become 933. This copy keeps its namespace because
        // Confirma learns it from the text itself, while ValidarSimple is given it apart.
        malo.replace("<TipoDTE>", "<TipoDTE>9");
        QByteArray maloSinEspacio = sinEspacio;
        maloSinEspacio.replace("<TipoDTE>", "<TipoDTE>9");
        const std::optional<QString> error = xml::ValidarSimple(*c.Esquema(), maloSinEspacio, "DTE", kEspacioDte);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->isEmpty());
        EXPECT_FALSE(Confirma(*rapido, malo));
    }
}

TEST(EsquemaCompilado, NeverConfirmsAValueTheValidatorRefuses)
{
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.Nombre);
        const auto rapido = CompiladoDe(c);
        ASSERT_TRUE(rapido);
        const QByteArray dte = PrimerDTE(QString::fromLatin1(c.Envio));
        // Every leaf's text, and every attribute's value, replaced by values at the edges of the types.
        const auto valores = Variantes(dte, [](xmlNodePtr e, std::vector<QByteArray>& r, xmlDocPtr doc) {
            // The variants made so far for this element number the next one: first the values for
            // its text, if it is a leaf, then those for each attribute in turn.
            const size_t i = r.size();
            const auto& dudosos = ValoresDudosos();
            size_t atributos = 0;
            for (xmlAttrPtr a = e->properties; a; a = a->next)
                ++atributos;
            // A leaf with two attributes goes three times through the list, a parent with one
            // attribute goes once. Namespace declarations are not in `properties`, so they stay
            // untouched.
            const size_t cuantos = (EsHoja(e) ? dudosos.size() : 0) + atributos * dudosos.size();
            if (i >= cuantos)
                return false;
            if (EsHoja(e) && i < dudosos.size()) {
                // The old text goes first, because the next call appends. For the empty value it
                // adds nothing, which leaves the element empty.
                xmlNodeSetContent(e, nullptr);
                xmlNodeAddContentLen(e, reinterpret_cast<const xmlChar*>(dudosos[i].data()), int(dudosos[i].size()));
            } else {
                // The quotient picks the attribute and the remainder the value: with a list of
                // ten, j = 23 is the fourth value of the third attribute.
                const size_t j = i - (EsHoja(e) ? dudosos.size() : 0);
                xmlAttrPtr a = e->properties;
                for (size_t k = 0; k < j / dudosos.size(); ++k)
                    a = a->next;
                xmlSetProp(e, a->name, reinterpret_cast<const xmlChar*>(dudosos[j % dudosos.size()].c_str()));
            }
            r.push_back(Serializar(doc));
            return true;
        });
        // Without this a document that failed to load would give no variants and the test would
        // pass having compared nothing.
        ASSERT_GT(valores.size(), 1000u);
        const int confirmados = Comparar(c, *rapido, valores);
        // Most of them are plain values of their types: the check is not one that confirms nothing.
        EXPECT_GT(confirmados, 50);
    }
}

TEST(EsquemaCompilado, NeverConfirmsAStructureTheValidatorRefuses)
{
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.Nombre);
        const auto rapido = CompiladoDe(c);
        ASSERT_TRUE(rapido);
        const QByteArray dte = PrimerDTE(QString::fromLatin1(c.Envio));
        // Each element taken out, repeated, swapped with the next one, given an unknown child or attribute, or
        // moved into its previous sibling.
        const auto estructuras = Variantes(dte, [](xmlNodePtr e, std::vector<QByteArray>& r, xmlDocPtr doc) {
            const size_t i = r.size();
            // One variant for each case of the switch, 0 to 5.
            if (i >= 6)
                return false;
            // The root's parent is the document, and it has no sibling elements to swap with or
            // move into. It gets a single variant, the unknown attribute.
            if (!e->parent || e->parent->type != XML_ELEMENT_NODE) {
                if (i > 0)
                    return false;
                xmlSetProp(e, BAD_CAST "extra", BAD_CAST "1");
                r.push_back(Serializar(doc));
                return true;
            }
            switch (i) {
            case 0:
                // xmlFreeNode does not detach the node, so without the unlink its parent and
                // siblings would still point to freed memory. From here on only `doc` may be used,
                // not `e`.
                xmlUnlinkNode(e);
                xmlFreeNode(e);
                break;
            case 1:
                // The copy is deep, and the tree owns it once it is linked.
                xmlAddNextSibling(e, xmlCopyNode(e, 1));
                break;
            case 2: {
                xmlNodePtr s = xmlNextElementSibling(e);
                // The last sibling has nothing to swap with, but its unchanged text is still
                // added: returning false here would end the element's turn and skip cases 3 to 5.
                if (!s)
                    break;
                xmlUnlinkNode(s);
                xmlAddPrevSibling(e, s);
                break;
            }
            case 3:
                // The child takes its parent's namespace, so it is the name alone that the schema
                // does not know. In a leaf it also mixes an element with text.
                xmlNewChild(e, e->ns, BAD_CAST "Desconocido", BAD_CAST "1");
                break;
            case 4:
                xmlSetProp(e, BAD_CAST "extra", BAD_CAST "1");
                break;
            case 5: {
                xmlNodePtr p = xmlPreviousElementSibling(e);
                if (!p)
                    break;
                // The element becomes the last child of the one before it, so both the old parent
                // and the new one have changed content.
                xmlUnlinkNode(e);
                xmlAddChild(p, e);
                break;
            }
            }
            r.push_back(Serializar(doc));
            return true;
        });
        ASSERT_GT(estructuras.size(), 200u);
        Comparar(c, *rapido, estructuras);
    }
}

// The body of R is two or three choices, each an A or a B with an optional C, followed by any
// number of D. So B, C, A counts as two choices and passes, while a C at the start has no B before
// it. Monto runs from -10 inclusive to 500.5 exclusive, with at most five digits, two of them
// decimals.
TEST(EsquemaCompilado, ContentModelsAndFacetsOfASmallSchema)
{
    const QByteArray xsd =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:p\" xmlns:p=\"urn:p\" "
        "elementFormDefault=\"qualified\">"
        "<xs:simpleType name=\"Monto\"><xs:restriction base=\"xs:decimal\"><xs:totalDigits value=\"5\"/>"
        "<xs:fractionDigits value=\"2\"/><xs:minInclusive value=\"-10\"/><xs:maxExclusive value=\"500.5\"/>"
        "</xs:restriction></xs:simpleType>"
        "<xs:element name=\"R\"><xs:complexType><xs:sequence>"
        "<xs:choice minOccurs=\"2\" maxOccurs=\"3\"><xs:element name=\"A\" type=\"xs:string\"/>"
        "<xs:sequence><xs:element name=\"B\" type=\"p:Monto\"/><xs:element name=\"C\" minOccurs=\"0\" "
        "type=\"xs:base64Binary\"/></xs:sequence></xs:choice>"
        "<xs:element name=\"D\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:simpleType><xs:restriction "
        "base=\"xs:string\"><xs:minLength value=\"1\"/><xs:maxLength value=\"3\"/></xs:restriction></xs:simpleType>"
        "</xs:element>"
        "</xs:sequence><xs:attribute name=\"v\" type=\"xs:date\" use=\"required\"/></xs:complexType></xs:element>"
        "</xs:schema>";
    // The schema includes nothing, so the folder serves only as a base for its URL.
    const auto rapido = Compilado(xsd, QDir::tempPath());
    const auto esquema = xml::Schema::FromText(xsd, QDir::tempPath());
    ASSERT_TRUE(rapido);
    // Length counts characters, not bytes: "ééé" is six bytes in UTF-8 and still fits a maxLength
    // of 3. In base64, "AQ==" is good because Q is 16, whose last four bits are zero, while R in
    // "AR==" is 17 and leaves one set; with a single "=" the last two bits must be zero, which
    // rules out "AAB=" and "AAC=".
    const std::vector<std::string> cuerpos = {
        "<A>x</A><A>y</A>",
        "<A>x</A>",
        "<A>x</A><A>y</A><A>z</A><A>w</A>",
        "<B>1</B><B>2</B>",
        "<B>1</B><C>AAAA</C><A>x</A>",
        "<B>1</B><C>AAAA</C><C>AAAA</C>",
        "<C>AAAA</C><A>x</A>",
        "<A>x</A><A>y</A><D>a</D><D>abc</D><D>é</D>",
        "<A>x</A><A>y</A><D></D>",
        "<A>x</A><A>y</A><D>abcd</D>",
        "<A>x</A><A>y</A><D>ééé</D>",
        "<B>-10</B><B>500.49</B>",
        "<B>-10.01</B><B>1</B>",
        "<B>500.5</B><B>1</B>",
        "<B>123.45</B><B>1</B>",
        "<B>1.234</B><B>1</B>",
        "<B>0.05</B><B>1</B>",
        "<B>1</B><C>AAB=</C><B>1</B>",
        "<B>1</B><C>AAC=</C><B>1</B>",
        "<B>1</B><C>AQ==</C><B>1</B>",
        "<B>1</B><C>AR==</C><B>1</B>",
        "<B>1</B><C>\nAA\nAA\n</C><B>1</B>",
        "<B>1</B><C>AAA</C><B>1</B>",
        "<A>x</A> texto <A>y</A>",
    };
    int confirmados = 0;
    // Each body is tried with each date, so a good body also meets a day that does not exist and a
    // date with a time zone.
    for (const std::string fecha : {"2021-03-15", "2024-02-29", "2021-02-29", "2021-03-15+03:00"}) {
        for (const std::string& cuerpo : cuerpos) {
            const QByteArray texto =
                QByteArray::fromStdString("<R xmlns=\"urn:p\" v=\"" + fecha + "\">" + cuerpo + "</R>");
            const bool confirma = Confirma(*rapido, texto);
            const bool valido = esquema->Validate(texto).isEmpty();
            // Only one direction is an error: confirmed but not valid.
            EXPECT_TRUE(!confirma || valido) << texto.toStdString();
            confirmados += confirma;
            // Plain forms of valid documents are confirmed.
            if (valido && fecha == "2021-03-15" && cuerpo.find('\n') == std::string::npos &&
                cuerpo != "<B>0.05</B><B>1</B>") {
                // The quick check may pass over the body with line breaks, the one with 0.05 and
                // the other dates without failing here; the check above still holds for them.
                EXPECT_TRUE(confirma) << texto.toStdString();
            }
        }
    }
    EXPECT_GT(confirmados, 10);
}

// The schema must still compile with constructs the check does not handle. R is a choice, so each
// document uses just one of them, and the plain S shows that the rest of the schema keeps working.
TEST(EsquemaCompilado, WhatItDoesNotKnowIsLeftToTheValidator)
{
    // A wildcard, a list type and mixed content: documents that use them are never confirmed, the rest are.
    const QByteArray xsd =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"R\"><xs:complexType><xs:choice>"
        "<xs:element name=\"Any\"><xs:complexType><xs:sequence><xs:any processContents=\"skip\"/></xs:sequence>"
        "</xs:complexType></xs:element>"
        "<xs:element name=\"L\"><xs:simpleType><xs:list itemType=\"xs:int\"/></xs:simpleType></xs:element>"
        "<xs:element name=\"M\"><xs:complexType mixed=\"true\"><xs:sequence><xs:element name=\"X\" "
        "type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>"
        "<xs:element name=\"S\" type=\"xs:string\"/>"
        "</xs:choice></xs:complexType></xs:element></xs:schema>";
    const auto rapido = Compilado(xsd, QDir::tempPath());
    ASSERT_TRUE(rapido);
    // This document and the next two are valid by the schema, so false here means "not decided",
    // not "wrong".
    EXPECT_FALSE(Confirma(*rapido, "<R><Any><Q/></Any></R>"));
    EXPECT_FALSE(Confirma(*rapido, "<R><L>1 2</L></R>"));
    EXPECT_FALSE(Confirma(*rapido, "<R><M>a<X>b</X></M></R>"));
    EXPECT_TRUE(Confirma(*rapido, "<R><S>a</S></R>"));
    EXPECT_FALSE(Confirma(*rapido, "<R xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"));
}
