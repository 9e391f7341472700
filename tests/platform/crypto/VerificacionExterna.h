#pragma once
// Outside checks of produced XML, shared by the crypto and dte tests: the xmlsec1 program verifies signatures (an
// implementation independent of ours) and libxml2's schema validator checks documents against the authority's
// published schemas.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace prueba {

inline QString Fixture(const QString& relativo) { return QStringLiteral(OVLN_FIXTURES_DIR "/") + relativo; }

inline QByteArray LeerArchivo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ResultadoXmlsec {
    bool Ok = false;
    QString Salida;  // what xmlsec1 printed, for the failure message
};

// `xmlsec1 --verify --id-attr:ID <idElemento> [--node-xpath <xpath>] file`, with the document written to a file
// of its own. An empty idElemento adds no --id-attr.
inline ResultadoXmlsec VerificarConXmlsec(const QByteArray& documento, const QString& idElemento,
                                          const QString& nodeXpath = QString())
{
    ResultadoXmlsec r;
    QTemporaryDir dir;
    const QString archivo = dir.path() + QStringLiteral("/firmado.xml");
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(documento) != documento.size()) {
        r.Salida = QStringLiteral("no se pudo escribir el archivo");
        return r;
    }
    f.close();
    QStringList args{QStringLiteral("--verify")};
    if (!idElemento.isEmpty())
        args << QStringLiteral("--id-attr:ID") << idElemento;
    if (!nodeXpath.isEmpty())
        args << QStringLiteral("--node-xpath") << nodeXpath;
    args << archivo;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), args);
    if (!p.waitForFinished(60000)) {
        r.Salida = QStringLiteral("xmlsec1 no terminó");
        return r;
    }
    r.Salida = QString::fromLocal8Bit(p.readAll());
    r.Ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

struct ResultadoEsquema {
    bool Ok = false;
    QString Errores;
};

// Validates `documento` against the schema file `xsd` (which may include and import others beside it).
inline ResultadoEsquema ValidarContraEsquema(const QByteArray& documento, const QString& xsd)
{
    ResultadoEsquema r;
    struct Errores {
        static void Agregar(void* ctx, xmlErrorPtr e)
        {
            auto* texto = static_cast<QString*>(ctx);
            if (e && e->message)
                *texto += QStringLiteral("línea %1: %2").arg(e->line).arg(QString::fromUtf8(e->message));
        }
    };
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctx(
        xmlSchemaNewParserCtxt(QFile::encodeName(xsd).constData()), &xmlSchemaFreeParserCtxt);
    if (!pctx) {
        r.Errores = QStringLiteral("no se pudo abrir el esquema");
        return r;
    }
    xmlSchemaSetParserStructuredErrors(pctx.get(), Errores::Agregar, &r.Errores);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(pctx.get()), &xmlSchemaFree);
    if (!schema)
        return r;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documento.constData(), int(documento.size()), "documento.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc) {
        r.Errores = QStringLiteral("el documento no es XML bien formado");
        return r;
    }
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctx(xmlSchemaNewValidCtxt(schema.get()),
                                                                                &xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(vctx.get(), Errores::Agregar, &r.Errores);
    r.Ok = xmlSchemaValidateDoc(vctx.get(), doc.get()) == 0;
    return r;
}

}  // namespace prueba
