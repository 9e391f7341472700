/*
 * Gives tests an outside judgement of XML. One path loads a schema with libxml2, parses the
 * document in memory and gathers the messages of both steps in a single string. The other writes
 * the document to a temporary file and hands it to the xmlsec1 program, whose exit code decides.
 * The element extractor works on raw bytes without parsing, so the text it returns keeps the exact
 * form in which it was written.
 */
#include "ValidacionXml_support.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace pruebas {

QString CertificadoPrueba() { return QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"); }

QString ClaveCertificadoPrueba() { return QStringLiteral("prueba-1234"); }

namespace {

// libxml2 calls this once per reported error, with `ctx` being the QString given at registration.
// Nothing is added between entries.
void Acumular(void* ctx, const xmlError* error)
{
    auto* errores = static_cast<QString*>(ctx);
    if (error && error->message)
        *errores += QStringLiteral("línea %1: %2").arg(error->line).arg(QString::fromUtf8(error->message));
}

}  // namespace

QString ErroresEsquema(const QByteArray& Xml, const QString& Esquema)
{
    QString errores;
    const QByteArray ruta = QFile::encodeName(QStringLiteral(OVLN_SCHEMAS_DIR "/") + Esquema);
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctxt(
        xmlSchemaNewParserCtxt(ruta.constData()), xmlSchemaFreeParserCtxt);
    // The handler must be registered before xmlSchemaParse, or the reasons for an unreadable
    // schema would be missing from the message returned below.
    xmlSchemaSetParserStructuredErrors(pctxt.get(), reinterpret_cast<xmlStructuredErrorFunc>(Acumular), &errores);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(pctxt.get()), xmlSchemaFree);
    if (!schema)
        return QStringLiteral("no se pudo leer el esquema %1: %2").arg(Esquema, errores);

    // NONET keeps the parser off the network; the other two flags silence its own messages, since
    // a null document is reported here with a fixed text.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(Xml.constData(), static_cast<int>(Xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc)
        return QStringLiteral("el documento no es XML bien formado");
    // Declared after the schema and the document, so it is destroyed before them; it works on
    // both.
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctxt(xmlSchemaNewValidCtxt(schema.get()),
                                                                                 xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(vctxt.get(), reinterpret_cast<xmlStructuredErrorFunc>(Acumular), &errores);
    const int rc = xmlSchemaValidateDoc(vctxt.get(), doc.get());
    // An internal failure can give a nonzero code without any message. The text is filled in
    // because callers take an empty result as valid.
    if (rc != 0 && errores.isEmpty())
        errores = QStringLiteral("no valida (código %1)").arg(rc);
    return errores;
}

bool VerificaConXmlsec(const QByteArray& Xml, const QString& ElementoId, QString& Salida, const QString& XPathFirma)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("firmado.xml"));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(Xml) != Xml.size())
        return false;
    // Closing flushes the QFile buffer, so the other process finds the whole document on disk.
    f.close();
    // Without a DTD, xmlsec1 does not know which attribute is an ID, and a signature reference
    // such as "#x" could not be resolved.
    QStringList args = {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                        QStringLiteral(OVLN_FIXTURES_DIR "/cert/ca.cert.pem"), QStringLiteral("--id-attr:ID"),
                        ElementoId};
    if (!XPathFirma.isEmpty())
        args << QStringLiteral("--node-xpath") << XPathFirma;
    args << archivo;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), args);
    // Also false when the program could not be started, so a missing xmlsec1 gives this same text.
    if (!p.waitForFinished(60000)) {
        Salida = QStringLiteral("xmlsec1 no terminó");
        return false;
    }
    Salida = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray ElementoComoTexto(const QByteArray& Xml, const QByteArray& Nombre, qsizetype& Desde)
{
    // The space or ">" after the name keeps "A" from matching "<AB>". In `<r><A>1</A><A
    // b="2">3</A></r>` from 0, "<A " is at 11 and "<A>" at 3, so 3 wins; the result is `<A>1</A>`
    // and `Desde` becomes 11, ready for the next call.
    qsizetype inicio = Xml.indexOf("<" + Nombre + " ", Desde);
    const qsizetype otro = Xml.indexOf("<" + Nombre + ">", Desde);
    if (inicio < 0 || (otro >= 0 && otro < inicio))
        inicio = otro;
    if (inicio < 0)
        return QByteArray();
    const QByteArray cierre = "</" + Nombre + ">";
    const qsizetype fin = Xml.indexOf(cierre, inicio);
    // Both failure returns leave `Desde` where it was.
    if (fin < 0)
        return QByteArray();
    Desde = fin + cierre.size();
    return Xml.mid(inicio, Desde - inicio);
}

}  // namespace pruebas
