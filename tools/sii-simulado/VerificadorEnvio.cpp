#include "tools/sii-simulado/VerificadorEnvio.h"

#include "dte/signature/uDTESign.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/xml/Dom.h"

#include <QRegularExpression>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

namespace sim {

namespace {

xml::Document Leer(const QByteArray& bytes, const QByteArray& codificacion = QByteArray())
{
    xml::ParseOptions o;
    o.Encoding = codificacion;
    o.MaxBytes = 32 * 1024 * 1024;
    o.Description = QStringLiteral("el archivo recibido");
    return xml::Document::Parse(bytes, o);
}

QString Hijo(const xml::Element& e, const QString& ruta)
{
    xml::Element actual = e;
    for (const QString& parte : ruta.split(QLatin1Char('/'))) {
        actual = actual.FirstChild(parte);
        if (actual.IsNull())
            return QString();
    }
    return actual.Text().trimmed();
}

void ErrorEsquema(void* ctx, const char* formato, ...)
{
    auto* salida = static_cast<QString*>(ctx);
    char buffer[1024];
    va_list args;
    va_start(args, formato);
    vsnprintf(buffer, sizeof buffer, formato, args);
    va_end(args);
    salida->append(QString::fromUtf8(buffer));
}

QString EsquemaDeRaiz(const QString& raiz)
{
    if (raiz == QLatin1String("EnvioDTE"))
        return QStringLiteral("EnvioDTE_v10.xsd");
    if (raiz == QLatin1String("EnvioBOLETA"))
        return QStringLiteral("EnvioBOLETA_v11.xsd");
    if (raiz == QLatin1String("LibroCompraVenta"))
        return QStringLiteral("LibroCV_v10.xsd");
    if (raiz == QLatin1String("LibroGuia"))
        return QStringLiteral("LibroGuia_v10.xsd");
    if (raiz == QLatin1String("LibroBoleta"))
        return QStringLiteral("LibroBOLETA_v10.xsd");
    if (raiz == QLatin1String("ConsumoFolios"))
        return QStringLiteral("ConsumoFolio_v10.xsd");
    return QString();
}

// Checks a DTE's stamp, its CAF and the folio range; fills `doc` with the refusal when one fails.
void VerificarTimbre(const QByteArray& dteBytes, const xml::Element& documento, const crypto::RsaKey& autoridad,
                     DocumentoRecibido& doc)
{
    const auto rechazar = [&doc](const QString& codigo, const QString& motivo) {
        if (doc.Aceptado) {
            doc.Aceptado = false;
            doc.Codigo = codigo;
            doc.Motivo = motivo;
        }
    };
    const xml::Element ted = documento.FirstChild(QStringLiteral("TED"));
    const xml::Element dd = ted.FirstChild(QStringLiteral("DD"));
    if (ted.IsNull() || dd.IsNull()) {
        rechazar(QStringLiteral("FNA"), QStringLiteral("El documento no tiene timbre electrónico"));
        return;
    }
    const QByteArray ddBytes = BloqueElemento(dteBytes, "DD");
    const xml::Element da = dd.FirstChild(QStringLiteral("CAF")).FirstChild(QStringLiteral("DA"));
    try {
        const QByteArray m = crypto::FromBase64(Hijo(da, QStringLiteral("RSAPK/M")).toLatin1());
        const QByteArray e = crypto::FromBase64(Hijo(da, QStringLiteral("RSAPK/E")).toLatin1());
        const crypto::RsaKey llaveCaf = crypto::RsaKey::FromComponents(m, e);
        const QByteArray frmt = crypto::FromBase64(ted.FirstChild(QStringLiteral("FRMT")).Text().toLatin1());
        if (!llaveCaf.VerifySha1(TextoFirmadoBloque(ddBytes), frmt))
            rechazar(QStringLiteral("FNA"), QStringLiteral("Firma del timbre electrónico (TED) inválida"));

        const QByteArray daBytes = BloqueElemento(ddBytes, "DA");
        const QByteArray frma = crypto::FromBase64(
            dd.FirstChild(QStringLiteral("CAF")).FirstChild(QStringLiteral("FRMA")).Text().toLatin1());
        if (!autoridad.VerifySha1(TextoFirmadoBloque(daBytes), frma))
            rechazar(QStringLiteral("FNA"), QStringLiteral("CAF no emitido por el SII"));
    } catch (const Exception& ex) {
        rechazar(QStringLiteral("FNA"), QStringLiteral("Timbre electrónico ilegible (%1)").arg(ex.Message()));
        return;
    }
    const qint64 desde = Hijo(da, QStringLiteral("RNG/D")).toLongLong();
    const qint64 hasta = Hijo(da, QStringLiteral("RNG/H")).toLongLong();
    if (doc.Folio < desde || doc.Folio > hasta)
        rechazar(QStringLiteral("FNA"),
                 QStringLiteral("Folio %1 fuera del rango autorizado %2-%3").arg(doc.Folio).arg(desde).arg(hasta));
    if (Hijo(da, QStringLiteral("TD")).toInt() != doc.Tipo || Hijo(da, QStringLiteral("RE")) != doc.RutEmisor)
        rechazar(QStringLiteral("FNA"), QStringLiteral("El CAF no corresponde al emisor o al tipo de documento"));
    if (Hijo(dd, QStringLiteral("F")).toLongLong() != doc.Folio || Hijo(dd, QStringLiteral("TD")).toInt() != doc.Tipo)
        rechazar(QStringLiteral("FNA"), QStringLiteral("El timbre no corresponde al documento"));
}

}  // namespace

int ResultadoEnvio::Aceptados() const
{
    int n = 0;
    for (const DocumentoRecibido& d : Documentos)
        n += d.Aceptado ? 1 : 0;
    return n;
}

int ResultadoEnvio::Rechazados() const { return static_cast<int>(Documentos.size()) - Aceptados(); }

QByteArray TextoFirmadoBloque(const QByteArray& bloque)
{
    static const QRegularExpression entreEtiquetas(QStringLiteral(">\\s+<"));
    QString texto = QString::fromLatin1(bloque);
    texto.replace(entreEtiquetas, QStringLiteral("><"));
    return texto.trimmed().toLatin1();
}

QByteArray BloqueElemento(const QByteArray& texto, const QByteArray& nombre)
{
    const QByteArray apertura = '<' + nombre;
    qsizetype inicio = texto.indexOf(apertura + '>');
    if (inicio < 0)
        inicio = texto.indexOf(apertura + ' ');
    if (inicio < 0)
        return QByteArray();
    const QByteArray cierre = "</" + nombre + '>';
    const qsizetype fin = texto.indexOf(cierre, inicio);
    if (fin < 0)
        return QByteArray();
    return texto.mid(inicio, fin + cierre.size() - inicio);
}

VerificadorEnvio::VerificadorEnvio(const QString& carpetaEsquemas, const crypto::RsaKey& llaveAutoridad)
    : FCarpetaEsquemas(carpetaEsquemas), FLlaveAutoridad(llaveAutoridad)
{}

VerificadorEnvio::~VerificadorEnvio() = default;

QString VerificadorEnvio::ErroresEsquema(const QByteArray& xmlBytes, const QString& esquema) const
{
    const QByteArray ruta = (FCarpetaEsquemas + QLatin1Char('/') + esquema).toLocal8Bit();
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(ruta.constData());
    QString errores;
    xmlSchemaSetParserErrors(pctx, &ErrorEsquema, &ErrorEsquema, &errores);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema)
        return QStringLiteral("No se pudo leer el esquema %1: %2").arg(esquema, errores);
    QString salida;
    try {
        const xml::Document doc = Leer(xmlBytes);
        xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidErrors(vctx, &ErrorEsquema, &ErrorEsquema, &salida);
        const int r = xmlSchemaValidateDoc(vctx, doc.Native());
        xmlSchemaFreeValidCtxt(vctx);
        if (r != 0 && salida.isEmpty())
            salida = QStringLiteral("El documento no valida contra %1").arg(esquema);
    } catch (const Exception& e) {
        salida = e.Message();
    }
    xmlSchemaFree(schema);
    return salida;
}

ResultadoEnvio VerificadorEnvio::Verificar(const QByteArray& archivo, const QString& rutSender,
                                           const QString& rutCompany, bool boleta) const
{
    ResultadoEnvio r;
    const auto rechazarSubida = [&r](int status, const QString& glosa) {
        r.Status = status;
        r.GlosaStatus = glosa;
        return r;
    };
    if (archivo.isEmpty())
        return rechazarSubida(2, QStringLiteral("Error en tamaño del archivo"));

    xml::Document doc;
    try {
        doc = Leer(archivo);
    } catch (const Exception& e) {
        return rechazarSubida(7, QStringLiteral("Esquema inválido (%1)").arg(e.Message()));
    }
    const xml::Element raiz = doc.Root();
    r.Raiz = raiz.Name();
    const bool esEnvio = r.Raiz == QLatin1String("EnvioDTE") || r.Raiz == QLatin1String("EnvioBOLETA");
    const QString esquema = EsquemaDeRaiz(r.Raiz);
    if (esquema.isEmpty())
        return rechazarSubida(7, QStringLiteral("Tipo de archivo no reconocido: %1").arg(r.Raiz));
    if (boleta != (r.Raiz == QLatin1String("EnvioBOLETA")))
        return rechazarSubida(7, boleta ? QStringLiteral("Se esperaba un EnvioBOLETA")
                                        : QStringLiteral("Un EnvioBOLETA no se recibe por este servicio"));

    // The cover: who sends, for whom.
    const xml::Element set = raiz.FirstChild();
    const xml::Element caratula =
        esEnvio ? set.FirstChild(QStringLiteral("Caratula")) : set.FirstChild(QStringLiteral("Caratula"));
    r.RutEmisor = Hijo(caratula, esEnvio ? QStringLiteral("RutEmisor") : QStringLiteral("RutEmisorLibro"));
    r.RutEnvia = Hijo(caratula, QStringLiteral("RutEnvia"));
    if (r.RutEnvia.toUpper() != rutSender.toUpper())
        return rechazarSubida(1, QStringLiteral("El Sender no tiene permiso para enviar"));
    if (r.RutEmisor.toUpper() != rutCompany.toUpper())
        return rechazarSubida(6, QStringLiteral("Empresa no autorizada a enviar archivos"));

    const QString erroresEsquema = ErroresEsquema(archivo, esquema);
    if (!erroresEsquema.isEmpty()) {
        if (boleta) {
            r.Estado = QStringLiteral("RSC");
            r.Glosa = QStringLiteral("Rechazado por schema: ") + erroresEsquema.left(500);
            return r;
        }
        return rechazarSubida(7, QStringLiteral("Esquema inválido: ") + erroresEsquema.left(500));
    }

    QString errorFirma;
    const xml::Element firma = raiz.FirstChild(QStringLiteral("Signature"));
    if (firma.IsNull() || !crypto::VerificarFirmaXml(raiz.Native(), raiz.Native(), true, errorFirma)) {
        const QString glosa = QStringLiteral("Firma del envío inválida (%1)")
                                  .arg(firma.IsNull() ? QStringLiteral("sin firma") : errorFirma);
        if (boleta) {
            r.Estado = QStringLiteral("RFR");
            r.Glosa = glosa;
            return r;
        }
        return rechazarSubida(8, glosa);
    }

    if (!esEnvio) {
        r.Estado = QStringLiteral("LOK");
        r.Glosa = QStringLiteral("Libro aceptado");
        return r;
    }

    // Each DTE: its data, its signature as the issuer made it, its stamp.
    const QList<QByteArray> dtes = ExtraerDTEs(archivo);
    const QList<xml::Element> elementos = set.Children(QStringLiteral("DTE"));
    std::map<int, int> conteo;
    for (int i = 0; i < elementos.size(); ++i) {
        const xml::Element documento = elementos[i].FirstChild(QStringLiteral("Documento"));
        const xml::Element enc = documento.FirstChild(QStringLiteral("Encabezado"));
        DocumentoRecibido d;
        d.Tipo = Hijo(enc, QStringLiteral("IdDoc/TipoDTE")).toInt();
        d.Folio = Hijo(enc, QStringLiteral("IdDoc/Folio")).toLongLong();
        d.FchEmis = Hijo(enc, QStringLiteral("IdDoc/FchEmis"));
        d.RutEmisor = Hijo(enc, QStringLiteral("Emisor/RUTEmisor"));
        d.RutRecep = Hijo(enc, QStringLiteral("Receptor/RUTRecep"));
        d.MntTotal = Hijo(enc, QStringLiteral("Totales/MntTotal")).toLongLong();
        ++conteo[d.Tipo];

        QString errorContexto;
        d.FirmaEnContexto =
            crypto::VerificarFirmaXml(elementos[i].Native(), elementos[i].Native(), true, errorContexto);
        const QByteArray dteBytes = i < dtes.size() ? dtes[i] : QByteArray();
        try {
            const xml::Document solo = Leer(dteBytes, QByteArrayLiteral("ISO-8859-1"));
            QString errorDte;
            if (!crypto::VerificarFirmaXml(solo.Root().Native(), solo.Root().Native(), true, errorDte)) {
                d.Aceptado = false;
                d.Codigo = QStringLiteral("FAU");
                d.Motivo = QStringLiteral("Firma del DTE inválida (%1)").arg(errorDte);
            }
            VerificarTimbre(dteBytes, solo.Root().FirstChild(QStringLiteral("Documento")), FLlaveAutoridad, d);
        } catch (const Exception& e) {
            d.Aceptado = false;
            d.Codigo = QStringLiteral("FAU");
            d.Motivo = e.Message();
        }
        if (boleta && d.Tipo != 39 && d.Tipo != 41) {
            d.Aceptado = false;
            d.Codigo = QStringLiteral("FAU");
            d.Motivo = QStringLiteral("Tipo de documento no admitido en un envío de boletas");
        }
        r.Documentos.append(d);
    }

    // The cover counts must match the content.
    std::map<int, int> declarado;
    const QList<xml::Element> subtotales = caratula.Children(QStringLiteral("SubTotDTE"));
    for (const xml::Element& s : subtotales)
        declarado[Hijo(s, QStringLiteral("TpoDTE")).toInt()] += Hijo(s, QStringLiteral("NroDTE")).toInt();
    if (declarado != conteo) {
        r.Estado = QStringLiteral("RCT");
        r.Glosa = QStringLiteral("Rechazado por error en carátula: la cantidad de documentos declarada no coincide");
        return r;
    }
    if (boleta && (elementos.size() > 500 || subtotales.size() > 2)) {
        r.Estado = QStringLiteral("RCT");
        r.Glosa = QStringLiteral("Rechazado por error en carátula: más de 500 documentos o de 2 subtotales");
        return r;
    }
    r.Estado = QStringLiteral("EPR");
    r.Glosa = QStringLiteral("Envío procesado");
    return r;
}

}  // namespace sim
