#include "dte/xml/uValidacionDTE.h"

#include "dte/authority/uConfigConnectWS.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/xml/Schema.h"
#include "platform/xml/TextoSimple.h"

#include <libxml/tree.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const QByteArray kEspacioDte = "http://www.sii.cl/SiiDte";

// A receipt's DTE is declared only inside its envelope: a small schema names it as a document of its own.
QByteArray EsquemaBoleta()
{
    return QByteArrayLiteral(
        "<xs:schema targetNamespace=\"http://www.sii.cl/SiiDte\" xmlns:SiiDte=\"http://www.sii.cl/SiiDte\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\" "
        "attributeFormDefault=\"unqualified\">"
        "<xs:include schemaLocation=\"EnvioBOLETA_v11.xsd\"/>"
        "<xs:element name=\"DTE\" type=\"SiiDte:BOLETADefType\"/>"
        "</xs:schema>");
}

struct Esquemas {
    std::mutex M;
    QString Carpeta;
    std::shared_ptr<const xml::Schema> Dte;
    std::shared_ptr<const xml::Schema> Boleta;
};

Esquemas& Cache()
{
    static Esquemas e;
    return e;
}

std::shared_ptr<const xml::Schema> EsquemaCompartido(bool boleta, const QString& carpeta);

std::shared_ptr<const xml::Schema> EsquemaDe(bool boleta)
{
    // Each thread keeps the schemas it last used with their folder: the threads that check document after
    // document do not take the shared lock for each one.
    struct TUltimos {
        QString Carpeta;
        std::shared_ptr<const xml::Schema> Dte;
        std::shared_ptr<const xml::Schema> Boleta;
    };
    thread_local TUltimos ultimos;
    const QString carpeta = CarpetaEsquemasSII();
    if (ultimos.Carpeta != carpeta) {
        ultimos = TUltimos();
        ultimos.Carpeta = carpeta;
    }
    auto& s = boleta ? ultimos.Boleta : ultimos.Dte;
    if (!s)
        s = EsquemaCompartido(boleta, carpeta);
    return s;
}

std::shared_ptr<const xml::Schema> EsquemaCompartido(bool boleta, const QString& carpeta)
{
    Esquemas& c = Cache();
    std::lock_guard<std::mutex> g(c.M);
    if (c.Carpeta != carpeta) {
        c.Carpeta = carpeta;
        c.Dte.reset();
        c.Boleta.reset();
    }
    auto& s = boleta ? c.Boleta : c.Dte;
    if (!s) {
        const QString archivo = boleta ? QStringLiteral("EnvioBOLETA_v11.xsd") : QStringLiteral("DTE_v10.xsd");
        if (!QFileInfo(QDir(carpeta).filePath(archivo)).isFile())
            throw EEsquemasSII(QStringLiteral("No se encontraron los esquemas del SII (%1) en la carpeta \"%2\". "
                                              "Indique la carpeta en OVLN_ESQUEMAS o en CarpetaEsquemas.")
                                   .arg(archivo, carpeta));
        try {
            s = boleta ? xml::Schema::FromText(EsquemaBoleta(), carpeta)
                       : xml::Schema::FromFile(QDir(carpeta).filePath(archivo));
        } catch (const xml::EXmlError& e) {
            throw EEsquemasSII(e.Message());
        }
    }
    return s;
}

bool DeclaraXsi(const xmlNode* n)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            if (ns->prefix && xmlStrEqual(ns->prefix, reinterpret_cast<const xmlChar*>("xsi")))
                return true;
        }
        if (DeclaraXsi(n->children))
            return true;
    }
    return false;
}

// The canonical bytes of the DTE as Canonical XML writes it inside the envelope's SetDTE. The parsed DTE has the
// DTE namespace as its default, as inside the envelope, so every element below the root is written the same; the
// root's own declaration of it is not written there (SetDTE already declares it). A DTE that declares the
// schema-instance prefix (which SetDTE declares too) or has anything beside its root gets no canonical bytes.
QByteArray CanonicoEnElSobre(xmlDoc* doc)
{
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz || doc->children != raiz || raiz->next || DeclaraXsi(raiz))
        return QByteArray();
    QByteArray c = crypto::Canonicalizar(doc, nullptr, nullptr, false);
    const QByteArray declaracion = "<DTE xmlns=\"" + kEspacioDte + '"';
    if (!c.startsWith(declaracion))
        return QByteArray();
    c.remove(4, declaracion.size() - 4);
    return c;
}

// The canonical bytes of the DTE in the envelope (as CanonicoEnElSobre writes them) put together from its parts:
// its start tag, the text between its children, its Documento's canonical bytes as the signer digested them and
// its signature's (`canonicoFirma` when not empty, else written from the tree). Empty when the DTE is not just those
// parts, or declares a namespace (the caller then canonicalises it whole). A root without namespace declarations
// gives nothing to its children, so each part is written in it as it is alone.
QByteArray CanonicoCompuesto(xmlNode* raiz, const QByteArray& canonicoDocumento, const QByteArray& canonicoFirma)
{
    if (raiz->nsDef || raiz->ns || !canonicoDocumento.startsWith("<Documento") || raiz->doc->children != raiz ||
        raiz->next)
        return QByteArray();
    std::vector<std::pair<QByteArray, QByteArray>> atributos;
    for (xmlAttr* a = raiz->properties; a; a = a->next) {
        if (a->ns)
            return QByteArray();
        xmlChar* v = xmlGetNoNsProp(raiz, a->name);
        atributos.emplace_back(QByteArray(reinterpret_cast<const char*>(a->name)),
                               QByteArray(v ? reinterpret_cast<const char*>(v) : ""));
        xmlFree(v);
    }
    std::sort(atributos.begin(), atributos.end());
    QByteArray out;
    out.reserve(canonicoDocumento.size() + 4096);
    out += '<';
    out += reinterpret_cast<const char*>(raiz->name);
    for (const auto& [nombre, valor] : atributos) {
        out += ' ';
        out += nombre;
        out += "=\"";
        crypto::EscaparCanonico(out, reinterpret_cast<const xmlChar*>(valor.constData()), true);
        out += '"';
    }
    out += '>';
    int elementos = 0;
    for (xmlNode* n = raiz->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            crypto::EscaparCanonico(out, n->content, false);
        } else if (n->type == XML_ELEMENT_NODE && elementos == 0 && !n->ns &&
                   xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("Documento"))) {
            out += canonicoDocumento;
            ++elementos;
        } else if (n->type == XML_ELEMENT_NODE && elementos == 1 &&
                   xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("Signature"))) {
            // The root gives it nothing: as alone.
            if (canonicoFirma.startsWith("<Signature"))
                out += canonicoFirma;
            else
                crypto::AgregarCanonico(out, n->doc, n, nullptr);
            ++elementos;
        } else {
            return QByteArray();
        }
    }
    if (elementos != 2)
        return QByteArray();
    out += "</";
    out += reinterpret_cast<const char*>(raiz->name);
    out += '>';
    return out;
}

// Whether the element declares a default namespace of its own (xmlns="..." or xmlns="").
bool DeclaraPorDefecto(const xmlNode* n)
{
    for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
        if (!ns->prefix)
            return true;
    }
    return false;
}

// What the parser makes of a root given xmlns="<espacio>": every element without a namespace in its scope takes
// it; below an element that declares a default namespace of its own, that one rules.
void DarEspacioPorDefecto(xmlNode* raiz, const QByteArray& espacio)
{
    xmlNs* ns = xmlNewNs(raiz, reinterpret_cast<const xmlChar*>(espacio.constData()), nullptr);
    for (xmlNode* n = raiz; n;) {
        bool bajar = false;
        if (n->type == XML_ELEMENT_NODE && (n == raiz || !DeclaraPorDefecto(n))) {
            if (!n->ns)
                n->ns = ns;
            bajar = n->children != nullptr;
        }
        if (bajar) {
            n = n->children;
            continue;
        }
        while (n && n != raiz && !n->next)
            n = n->parent;
        n = (n && n != raiz) ? n->next : nullptr;
    }
}

}  // namespace

QString CarpetaEsquemasSII()
{
    const QString variable = qEnvironmentVariable("OVLN_ESQUEMAS");
    if (!variable.isEmpty())
        return variable;
    const QString ajuste = ConfigOvln().CarpetaEsquemas;
    if (!ajuste.isEmpty())
        return ajuste;
    // The program's own folder does not change while it runs: it is looked up once, not for every document checked.
    static const QString junto = [] {
        const QString programa = QCoreApplication::instance()
                                     ? QCoreApplication::applicationDirPath()
                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        return QDir(programa).filePath(QStringLiteral("esquemas"));
    }();
    return junto;
}

QString ValidarDTEContraEsquema(const QByteArray& DTEFirmado, bool Boleta, QByteArray* Canonico)
{
    const std::shared_ptr<const xml::Schema> esquema = EsquemaDe(Boleta);
    // Inside the envelope the DTE takes the envelope's default namespace; alone it is given it explicitly.
    QByteArray texto = DTEFirmado;
    const qsizetype raiz = texto.indexOf("<DTE");
    if (raiz >= 0 && !texto.mid(raiz, 200).contains("xmlns=\""))
        texto.insert(raiz + 4, " xmlns=\"" + kEspacioDte + '"');
    if (!Canonico)
        return esquema->Validate(texto, "ISO-8859-1");
    Canonico->clear();
    return esquema->Validate(texto, "ISO-8859-1", [Canonico](xmlDoc* doc) { *Canonico = CanonicoEnElSobre(doc); });
}

QString ValidarArbolDTEContraEsquema(_xmlDoc* Firmado, bool Boleta, QByteArray* Canonico, bool& Aplicable,
                                     const QByteArray& CanonicoDocumento, const QByteArray& CanonicoFirma)
{
    xmlNode* raiz = Firmado ? xmlDocGetRootElement(Firmado) : nullptr;
    Aplicable = raiz && !raiz->ns && xmlStrEqual(raiz->name, reinterpret_cast<const xmlChar*>("DTE")) &&
                !DeclaraPorDefecto(raiz);
    if (!Aplicable)
        return QString();
    const std::shared_ptr<const xml::Schema> esquema = EsquemaDe(Boleta);
    QByteArray compuesto;
    if (Canonico && !CanonicoDocumento.isEmpty())
        compuesto = CanonicoCompuesto(raiz, CanonicoDocumento, CanonicoFirma);
    DarEspacioPorDefecto(raiz, kEspacioDte);
    if (Canonico)
        *Canonico = compuesto.isEmpty() ? CanonicoEnElSobre(Firmado) : compuesto;
    return esquema->ValidateTree(Firmado);
}

QString ValidarDTESimpleContraEsquema(const QByteArray& DTEFirmado, bool Boleta, QByteArray* Canonico, bool& Aplicable,
                                      const QByteArray& CanonicoDocumento, const QByteArray& CanonicoFirma)
{
    QByteArray canonico;
    const std::optional<QString> error =
        xml::ValidarSimple(*EsquemaDe(Boleta), DTEFirmado, "DTE", kEspacioDte, Canonico ? &canonico : nullptr,
                           "Documento", CanonicoDocumento, "Signature", CanonicoFirma);
    Aplicable = error.has_value();
    if (!Aplicable)
        return QString();
    if (Canonico)
        *Canonico = error->isEmpty() ? canonico : QByteArray();
    return *error;
}

std::optional<QString> ValidarDTESimpleFirmandoContraEsquema(const QByteArray& DTESinFirmar, bool Boleta,
                                                             QByteArray* Canonico, const xml::FirmaAlLeer& Firmar)
{
    QByteArray canonico;
    std::optional<QString> error =
        xml::ValidarSimpleFirmando(*EsquemaDe(Boleta), DTESinFirmar, "DTE", kEspacioDte, Canonico ? &canonico : nullptr,
                                   "Documento", "Signature", Firmar);
    if (error && Canonico)
        *Canonico = error->isEmpty() ? std::move(canonico) : QByteArray();
    return error;
}
