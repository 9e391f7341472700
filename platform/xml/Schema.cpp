#include "platform/xml/Schema.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace xml {

namespace {

// Keeps the first error of a parse or a validation (libxml2 reports them one by one; nothing goes to stderr).
struct Errores {
    QString Primero;
    static void Recoger(void* ctx, const xmlError* e)
    {
        auto* self = static_cast<Errores*>(ctx);
        if (!self->Primero.isEmpty() || !e || !e->message)
            return;
        self->Primero = QString::fromUtf8(e->message).trimmed();
        if (e->line > 0)
            self->Primero += QStringLiteral(" (línea %1)").arg(e->line);
    }
};

void RecogerError(void* ctx, xmlErrorPtr e) { Errores::Recoger(ctx, e); }

constexpr int kOpciones = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Validates `doc`; `errores` may already hold the first error of its parse, which then is the one answered.
QString Validar(xmlSchemaPtr esquema, xmlDocPtr doc, Errores& errores)
{
    // An attribute of type ID registers its value in the document's table of IDs, which libxml2 otherwise makes
    // with 256 empty slots for a document that holds one or two: a small one grows when it has to.
    if (!doc->ids)
        doc->ids = xmlHashCreateDict(4, doc->dict);
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(esquema);
    if (!vctx)
        return QStringLiteral("sin memoria para validar el documento");
    xmlSchemaSetValidStructuredErrors(vctx, &RecogerError, &errores);
    const int r = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    if (r == 0)
        return QString();
    return errores.Primero.isEmpty() ? QStringLiteral("el documento no cumple el esquema") : errores.Primero;
}

}  // namespace

struct Schema::Private {
    xmlSchemaPtr Esquema = nullptr;
    ~Private()
    {
        if (Esquema)
            xmlSchemaFree(Esquema);
    }
};

Schema::~Schema() = default;

std::shared_ptr<const Schema> Schema::FromFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw EXmlError(QStringLiteral("No se encontró el esquema %1").arg(path));
    const QByteArray ruta = QFile::encodeName(path);
    Errores errores;
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(ruta.constData());
    xmlSchemaSetParserStructuredErrors(ctx, &RecogerError, &errores);
    xmlSchemaPtr s = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    if (!s)
        throw EXmlError(QStringLiteral("No se pudo leer el esquema %1: %2").arg(path, errores.Primero));
    std::shared_ptr<Schema> r(new Schema);
    r->d = std::make_unique<Private>();
    r->d->Esquema = s;
    return r;
}

std::shared_ptr<const Schema> Schema::FromText(const QByteArray& text, const QString& folder)
{
    // The document gets a name inside the folder, so that relative includes resolve there.
    const QByteArray url =
        QFile::encodeName(QFileInfo(folder + QStringLiteral("/esquema-en-memoria.xsd")).absoluteFilePath());
    Errores errores;
    xmlDocPtr doc = xmlReadMemory(text.constData(), static_cast<int>(text.size()), url.constData(), nullptr, kOpciones);
    if (!doc)
        throw EXmlError(QStringLiteral("No se pudo leer el esquema en %1").arg(folder));
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewDocParserCtxt(doc);
    xmlSchemaSetParserStructuredErrors(ctx, &RecogerError, &errores);
    xmlSchemaPtr s = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    xmlFreeDoc(doc);
    if (!s)
        throw EXmlError(QStringLiteral("No se pudo leer el esquema en %1: %2").arg(folder, errores.Primero));
    std::shared_ptr<Schema> r(new Schema);
    r->d = std::make_unique<Private>();
    r->d->Esquema = s;
    return r;
}

QString Schema::Validate(const QByteArray& document, const QByteArray& encoding) const
{
    return Validate(document, encoding, {});
}

QString Schema::Validate(const QByteArray& document, const QByteArray& encoding,
                         const std::function<void(_xmlDoc*)>& parsed) const
{
    Errores errores;
    xmlParserCtxtPtr pctx = xmlNewParserCtxt();
    if (!pctx)
        return QStringLiteral("sin memoria para leer el documento");
    xmlSetStructuredErrorFunc(&errores, &RecogerError);
    xmlDocPtr doc = xmlCtxtReadMemory(pctx, document.constData(), static_cast<int>(document.size()), nullptr,
                                      encoding.isEmpty() ? nullptr : encoding.constData(), kOpciones);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(pctx);
    if (!doc)
        return errores.Primero.isEmpty() ? QStringLiteral("el documento no es XML bien formado") : errores.Primero;
    if (parsed) {
        try {
            parsed(doc);
        } catch (...) {
            xmlFreeDoc(doc);
            throw;
        }
    }
    const QString r = Validar(d->Esquema, doc, errores);
    xmlFreeDoc(doc);
    return r;
}

QString Schema::ValidateTree(_xmlDoc* parsed) const
{
    Errores errores;
    return Validar(d->Esquema, parsed, errores);
}

}  // namespace xml
