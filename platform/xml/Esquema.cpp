#include "platform/xml/Esquema.h"

#include <QFile>
#include <QHash>

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace xml {

namespace {

struct SchemaFree {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

struct PrimerError {
    QString Texto;
};

void GuardarPrimero(void* ctx, xmlErrorPtr e)
{
    auto* p = static_cast<PrimerError*>(ctx);
    if (p && e && p->Texto.isEmpty() && e->level >= XML_ERR_ERROR)
        p->Texto = QStringLiteral("línea %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
}

void IgnorarGenerico(void*, const char*, ...) {}

// For the time of a guard no generic libxml2 message of this thread reaches stderr.
class SinMensajesGenericos {
public:
    SinMensajesGenericos() : FFuncion(xmlGenericError), FContexto(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnorarGenerico);
    }
    ~SinMensajesGenericos() { xmlSetGenericErrorFunc(FContexto, FFuncion); }
    SinMensajesGenericos(const SinMensajesGenericos&) = delete;
    SinMensajesGenericos& operator=(const SinMensajesGenericos&) = delete;

private:
    xmlGenericErrorFunc FFuncion;
    void* FContexto;
};

// Compiled schemas by file; a compiled schema may be shared by validations on several threads.
std::mutex MutexEsquemas;
QHash<QString, std::shared_ptr<xmlSchema>>& Esquemas()
{
    static QHash<QString, std::shared_ptr<xmlSchema>> esquemas;
    return esquemas;
}

std::shared_ptr<xmlSchema> Compilar(const QString& archivoXsd)
{
    const std::lock_guard<std::mutex> lock(MutexEsquemas);
    if (auto it = Esquemas().constFind(archivoXsd); it != Esquemas().constEnd())
        return *it;
    if (!QFile::exists(archivoXsd))
        throw EXmlError(QStringLiteral("No se encontró el esquema %1.").arg(archivoXsd));
    PrimerError error;
    xmlSchema* schema = nullptr;
    {
        const SinMensajesGenericos silencio;
        std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctx(
            xmlSchemaNewParserCtxt(QFile::encodeName(archivoXsd).constData()), &xmlSchemaFreeParserCtxt);
        if (pctx) {
            xmlSchemaSetParserStructuredErrors(pctx.get(), GuardarPrimero, &error);
            schema = xmlSchemaParse(pctx.get());
        }
    }
    if (!schema)
        throw EXmlError(QStringLiteral("No se pudo leer el esquema %1: %2").arg(archivoXsd, error.Texto));
    std::shared_ptr<xmlSchema> compilado(schema, SchemaFree());
    Esquemas().insert(archivoXsd, compilado);
    return compilado;
}

}  // namespace

QString ErroresEsquema(const Document& documento, const QString& archivoXsd)
{
    const std::shared_ptr<xmlSchema> schema = Compilar(archivoXsd);
    if (documento.IsNull())
        return QStringLiteral("el documento está vacío");
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctx(xmlSchemaNewValidCtxt(schema.get()),
                                                                                &xmlSchemaFreeValidCtxt);
    if (!vctx)
        throw EXmlError(QStringLiteral("No fue posible preparar la validación contra el esquema %1.").arg(archivoXsd));
    PrimerError error;
    xmlSchemaSetValidStructuredErrors(vctx.get(), GuardarPrimero, &error);
    const SinMensajesGenericos silencio;
    const int r = xmlSchemaValidateDoc(vctx.get(), documento.Native());
    if (r == 0)
        return QString();
    return error.Texto.isEmpty() ? QStringLiteral("el documento no valida contra el esquema") : error.Texto;
}

}  // namespace xml
