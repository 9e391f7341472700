#include "dte/reception/uDTEVerificacionRecepcion.h"

#include "dte/authority/uConfigConnectWS.h"
#include "dte/model/uImpuestosDTE.h"
#include "dte/model/uMetaInfoXML.h"
#include "dte/model/uTiposDTE.h"
#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/signature/uDTESign.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificadoras.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/xml/ErrorEsquema.h"
#include "platform/xml/Schema.h"

#include <libxml/tree.h>

#include <QDate>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The checks' figures. The format gives an amount 18 digits (999.999.999.999.999.999), and prices, quantities and
// factors up to six decimals. A double holds whole numbers exactly only up to 2^53 (about 9 * 10^15): two amounts of
// 17 or 18 digits a peso apart read as one. The extended type holds every whole number below 2^64 exactly, so every
// amount of the format, and the sums the checks make of them, are compared to the peso.
using Cifra = long double;
static_assert(std::numeric_limits<Cifra>::digits >= 64, "the checks need whole amounts of 18 digits exactly");

// A number as the format writes it ("-12", "+3", "1234.56"), read exactly to the peso; nothing when it is not one.
std::optional<Cifra> LeerCifra(const QString& texto)
{
    QByteArray t = texto.trimmed().toLatin1();
    if (t.startsWith('+'))
        t.remove(0, 1);
    if (t.isEmpty() || t.startsWith('+'))
        return std::nullopt;
    Cifra v = 0;
    const auto [fin, error] = std::from_chars(t.constData(), t.constData() + t.size(), v, std::chars_format::fixed);
    if (error != std::errc() || fin != t.constData() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The authority's envelope schema of a folder, read once per process.
std::shared_ptr<const xml::Schema> EsquemaEnvio(const QString& carpeta)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const xml::Schema>> esquemas;
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("EnvioDTE_v10.xsd"));
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = esquemas.constFind(archivo);
    if (it == esquemas.constEnd())
        it = esquemas.insert(archivo, xml::Schema::FromFile(archivo));
    return *it;
}

// The recognised certification authorities of a folder, read once per process (a folder that cannot be read
// raises each time, with the reason).
std::shared_ptr<const crypto::Certificadoras> CertificadorasDe(const QString& carpeta)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const crypto::Certificadoras>> leidas;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = leidas.constFind(carpeta);
    if (it == leidas.constEnd()) {
        auto c = std::make_shared<const crypto::Certificadoras>(crypto::Certificadoras::DesdeCarpeta(carpeta));
        for (const QString& omitido : c->Omitidos())
            ManagedLog().Write(ltError, QStringLiteral("Autoridades certificadoras: el archivo %1 de %2 no tiene "
                                                       "certificados.")
                                            .arg(omitido, carpeta));
        it = leidas.insert(carpeta, std::move(c));
    }
    return *it;
}

// The signing time of a signed element ("yyyy-mm-ddThh:mm:ss", the local time of its signer); invalid when it has
// none that reads.
QDateTime MomentoFirma(const QString& texto) { return QDateTime::fromString(texto.trimmed(), Qt::ISODate); }

// The certificate a signature shows (X509Data/X509Certificate, DER); empty when none.
QByteArray CertificadoDeFirma(const xml::Element& firmado)
{
    const QString b64 = firmado.FirstChild(QStringLiteral("Signature"))
                            .FirstChild(QStringLiteral("KeyInfo"))
                            .FirstChild(QStringLiteral("X509Data"))
                            .FirstChild(QStringLiteral("X509Certificate"))
                            .Text();
    try {
        return crypto::FromBase64(b64.trimmed().toLatin1());
    } catch (const Exception&) {
        return QByteArray();
    }
}

// The signer's certificate of `firmado` against the recognised authorities at `momento`; empty when it passes,
// else the reason.
QString VerificarCertificado(const xml::Element& firmado, const crypto::Certificadoras& ac, const QDateTime& momento)
{
    const QByteArray der = CertificadoDeFirma(firmado);
    if (der.isEmpty())
        return QStringLiteral("la firma no trae el certificado del firmante");
    QString error;
    return ac.Verificar(der, momento, error) ? QString() : error;
}

// What may stand before a DTE's signature: the one document it signs.
const QStringList& DocumentosDeDTE()
{
    static const QStringList n = {QStringLiteral("Documento"), QStringLiteral("Liquidacion"),
                                  QStringLiteral("Exportaciones")};
    return n;
}

// The one document of a DTE (Documento, Liquidacion or Exportaciones); null when it has none.
xml::Element DocumentoDeDTE(const xml::Element& dte)
{
    for (const QString& nombre : DocumentosDeDTE()) {
        if (const xml::Element e = dte.FirstChild(nombre))
            return e;
    }
    return xml::Element();
}

// What the envelope's signature signs.
const QStringList& SetDeEnvio()
{
    static const QStringList n = {QStringLiteral("SetDTE")};
    return n;
}

// Takes out of the tree what suppliers' systems add after each DTE's signature (outside what the issuer signed), so
// that the reader, the schema and the signatures all work on the same tree, the signed part alone. What is taken
// out is logged. An addition that holds a document, a signature or the ID the DTE's signature references could be
// taken for the signed document: its DTE is answered in `noAdmitidas` with the reason. True when anything was
// taken out.
bool QuitarExtensionesDeDTEs(const xml::Element& raiz, QHash<_xmlNode*, QString>& noAdmitidas)
{
    bool quitadas = false;
    for (const xml::Element& set : raiz.Children(QStringLiteral("SetDTE"))) {
        for (const xml::Element& dte : set.Children(QStringLiteral("DTE"))) {
            const QStringList ids = IdsReferenciados(dte);
            const QString id = DocumentoDeDTE(dte).Attribute(QStringLiteral("ID"));
            for (const xml::Element& e : ElementosTrasFirma(dte)) {
                const QString motivo = MotivoExtensionNoAdmitida(e, DocumentosDeDTE(), ids);
                if (!motivo.isEmpty() && !noAdmitidas.contains(dte.Native()))
                    noAdmitidas.insert(dte.Native(), motivo);
                ManagedLog().Write(
                    motivo.isEmpty() ? ltAudit : ltError,
                    QStringLiteral("Recepción: se omite el elemento %1 agregado después de la firma del "
                                   "DTE %2 (no está firmado por el emisor)%3.")
                        .arg(e.Name(), id,
                             motivo.isEmpty() ? QString() : QStringLiteral("; el DTE se rechaza: ") + motivo));
                _xmlNode* n = e.Native();
                xmlUnlinkNode(n);
                xmlFreeNode(n);
                quitadas = true;
            }
        }
    }
    return quitadas;
}

QString Valor(const xml::Element& desde, const QString& ruta)
{
    xml::Element e = desde;
    for (const QString& parte : ruta.split(u'/')) {
        e = e.FirstChild(parte);
        if (!e)
            return QString();
    }
    return e.Text().trimmed();
}

// Why a DTE's document cannot be received: a settlement invoice (Liquidacion) or an export document (Exportaciones)
// has a type the answer to its issuer cannot name (RecepcionDTE and ResultadoDTE admit 33, 34, 46, 52, 56 and 61),
// so it is not taken among the received documents and the user is told. Empty for a Documento.
QString MotivoDocumentoNoAdmitido(const xml::Element& documento)
{
    const QString nombre = documento.Name();
    if (nombre == QLatin1String("Documento"))
        return QString();
    const QString clase = nombre == QLatin1String("Liquidacion") ? QStringLiteral("La liquidación-factura")
                                                                 : QStringLiteral("El documento de exportación");
    return QStringLiteral("%1 (elemento %2) tipo %3 folio %4 no se recibe: la respuesta al emisor (RecepcionDTE, "
                          "ResultadoDTE) no admite su tipo; no queda entre los documentos recibidos ni en la "
                          "respuesta, y debe revisarse y registrarse aparte.")
        .arg(clase, nombre, Valor(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE")),
             Valor(documento, QStringLiteral("Encabezado/IdDoc/Folio")));
}

// The line of the received text where the last element inside `e` (its last descendant) starts.
long UltimaLinea(const xml::Element& e)
{
    long linea = xmlGetLineNo(e.Native());
    for (const xml::Element& hijo : e.Children())
        linea = std::max(linea, UltimaLinea(hijo));
    return linea;
}

// The document ("T33F7") of the envelope that holds line `linea` of the received text; empty when no DTE does.
QString DocumentoEnLinea(const xml::Element& raiz, long linea)
{
    for (const xml::Element& set : raiz.Children(QStringLiteral("SetDTE"))) {
        for (const xml::Element& dte : set.Children(QStringLiteral("DTE"))) {
            if (linea < xmlGetLineNo(dte.Native()) || linea > UltimaLinea(dte))
                continue;
            const xml::Element documento = DocumentoDeDTE(dte);
            return QStringLiteral("T%1F%2").arg(Valor(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE")),
                                                Valor(documento, QStringLiteral("Encabezado/IdDoc/Folio")));
        }
    }
    return QString();
}

// A schema refusal that names the document where it found the fault ("(línea 41)" inside a DTE): the line alone does
// not tell the user which of the envelope's documents to mend.
QString ConDocumentoDeLaLinea(const QString& errores, const xml::Element& raiz)
{
    static const QRegularExpression linea(QStringLiteral("\\(línea (\\d+)\\)"));
    const QRegularExpressionMatch m = linea.match(errores);
    if (!m.hasMatch() || !raiz)
        return errores;
    const QString documento = DocumentoEnLinea(raiz, m.captured(1).toLong());
    return documento.isEmpty() ? errores : QStringLiteral("%1: %2").arg(documento, errores);
}

// The received bytes as text, in the encoding the parser read them in.
QString Decodificar(QByteArray bytes, const QString& codificacion)
{
    const QString enc = codificacion.toUpper();
    if (enc.isEmpty() || enc == QLatin1String("UTF-8") || enc == QLatin1String("UTF8")) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        return QString::fromUtf8(bytes);
    }
    if (enc == QLatin1String("ISO-8859-1") || enc == QLatin1String("ISO_8859-1") || enc == QLatin1String("LATIN1"))
        return DecodeLatin1(bytes);
    if (enc == QLatin1String("WINDOWS-1252") || enc == QLatin1String("CP1252"))
        return DecodeCp1252(bytes);
    QStringDecoder decoder(enc.toLatin1().constData());
    return decoder.isValid() ? decoder.decode(bytes) : QString();
}

// A stamp block as its signer signs it: the blanks between tags left out.
QString SinBlancosEntreEtiquetas(const QString& bloque)
{
    static const QRegularExpression entreEtiquetas(QStringLiteral(">\\s+<"));
    QString t = bloque;
    t.replace(entreEtiquetas, QStringLiteral("><"));
    return t.trimmed();
}

// The DD block of the received text whose content is the DD of the tree (the stamp is signed over the characters
// as the issuer wrote them, which the tree no longer has). Empty when none matches. The search starts at `desde`
// (the documents come in file order, so the next block is usually the one) and then from the start; `desde` moves
// past the block found.
QString BloqueDD(const QString& texto, const xml::Element& dd, qsizetype& desde)
{
    const QByteArray canonico = crypto::CanonicoSinContexto(dd.Native());
    for (const qsizetype comienzo : {desde, qsizetype(0)}) {
        for (qsizetype inicio = texto.indexOf(QLatin1String("<DD>"), comienzo); inicio >= 0;
             inicio = texto.indexOf(QLatin1String("<DD>"), inicio + 4)) {
            const qsizetype fin = texto.indexOf(QLatin1String("</DD>"), inicio);
            if (fin < 0)
                break;
            const QString bloque = texto.mid(inicio, fin + 5 - inicio);
            try {
                xml::ParseOptions o;
                o.Encoding = QByteArrayLiteral("UTF-8");
                o.MaxBytes = 1024 * 1024;
                const xml::Document d = xml::Document::Parse(bloque.toUtf8(), o);
                if (crypto::CanonicoSinContexto(d.Root().Native()) == canonico) {
                    desde = fin + 5;
                    return bloque;
                }
            } catch (const Exception&) {
                // Not a block of its own (a DD inside a comment cut short, for instance): the next one is tried.
            }
        }
        if (desde == 0)
            break;
    }
    return QString();
}

bool MismoNumero(const QString& a, const QString& b)
{
    // Whole numbers (folios, types, amounts in pesos) are compared as they are written, digit for digit.
    bool okA = false;
    bool okB = false;
    const qint64 x = a.trimmed().toLongLong(&okA);
    const qint64 y = b.trimmed().toLongLong(&okB);
    if (okA && okB)
        return x == y;
    const std::optional<Cifra> u = LeerCifra(a);
    const std::optional<Cifra> v = LeerCifra(b);
    return u && v && *u == *v;
}

// The stamp of one document; empty when it is sound, else the reason.
QString VerificarTimbre(const xml::Element& documento, const QString& texto, qsizetype& cursor,
                        const TLlavesAutoridadCAF& autoridad)
{
    const xml::Element ted = documento.FirstChild(QStringLiteral("TED"));
    const xml::Element dd = ted.FirstChild(QStringLiteral("DD"));
    const xml::Element frmt = ted.FirstChild(QStringLiteral("FRMT"));
    if (!dd || !frmt)
        return QStringLiteral("El documento no tiene timbre electrónico (TED).");
    const QStringList diferencias = DiferenciasTimbre(dd, documento);
    if (!diferencias.isEmpty())
        return QStringLiteral("El timbre electrónico no corresponde al documento (%1).").arg(diferencias.join(u", "));

    const xml::Element caf = dd.FirstChild(QStringLiteral("CAF"));
    const xml::Element da = caf.FirstChild(QStringLiteral("DA"));
    if (!da)
        return QStringLiteral("El timbre electrónico no trae la autorización de folios (CAF).");
    const QString rutEmisor = Valor(documento, QStringLiteral("Encabezado/Emisor/RUTEmisor"));
    const QString tipo = Valor(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE"));
    const qint64 folio = Valor(documento, QStringLiteral("Encabezado/IdDoc/Folio")).toLongLong();
    if (NormalizarRut(Valor(da, QStringLiteral("RE"))) != NormalizarRut(rutEmisor) ||
        !MismoNumero(Valor(da, QStringLiteral("TD")), tipo))
        return QStringLiteral("La autorización de folios (CAF) no corresponde al emisor o al tipo del documento.");
    const qint64 desde = Valor(da, QStringLiteral("RNG/D")).toLongLong();
    const qint64 hasta = Valor(da, QStringLiteral("RNG/H")).toLongLong();
    if (folio < desde || folio > hasta)
        return QStringLiteral("El folio %1 está fuera del rango autorizado %2-%3.").arg(folio).arg(desde).arg(hasta);
    const QString tsted = Valor(dd, QStringLiteral("TSTED"));
    const QString fa = Valor(da, QStringLiteral("FA"));
    if (tsted.left(10) < fa)
        return QStringLiteral("El timbre (TSTED %1) es anterior a la autorización de folios (FA %2).").arg(tsted, fa);

    const QString bloque = BloqueDD(texto, dd, cursor);
    if (bloque.isEmpty())
        return QStringLiteral("No se pudo leer el timbre electrónico tal como fue firmado.");
    const QString firmado = SinBlancosEntreEtiquetas(bloque);
    const crypto::RsaKey llaveCaf =
        crypto::RsaKey::FromComponents(crypto::FromBase64(Valor(da, QStringLiteral("RSAPK/M")).toLatin1()),
                                       crypto::FromBase64(Valor(da, QStringLiteral("RSAPK/E")).toLatin1()));
    if (!IsCp1252Representable(firmado) ||
        !llaveCaf.VerifySha1(EncodeCp1252(firmado), crypto::FromBase64(frmt.Text().trimmed().toLatin1())))
        return QStringLiteral("La firma del timbre electrónico (TED) no es válida.");

    // The authority vouches for the CAF with the key of its IDK; a CAF no known key vouches for is not trusted.
    const qsizetype i = firmado.indexOf(QLatin1String("<DA>"));
    const qsizetype f = firmado.indexOf(QLatin1String("</DA>"), i);
    QString motivo;
    if (VerificarFirmaCAF(i >= 0 && f > i ? firmado.mid(i, f + 5 - i) : QString(), Valor(da, QStringLiteral("IDK")),
                          Valor(caf, QStringLiteral("FRMA")), autoridad, motivo) != TFirmaCAF::Valida)
        return motivo;
    return QString();
}

// An amount of Totales: nothing when the element is absent (or not a number, which the schema refuses).
std::optional<Cifra> Monto(const xml::Element& totales, const QString& nombre)
{
    const xml::Element e = totales.FirstChild(nombre);
    if (!e)
        return std::nullopt;
    return LeerCifra(e.Text());
}

// An amount as the reasons show it: as written, without trailing zeros. The format's amounts, prices, quantities and
// factors carry at most six decimals (PrcItem, QtyItem and PrcOtrMon six, FctConv and the other currency's amounts
// four), so six show each one as the document states it.
QString TextoMonto(Cifra v)
{
    // At most 18 significant digits, those the checks' figures hold exactly: an amount of 18 digits is shown whole,
    // without the noise of a sum's last bits as decimals.
    int enteros = 1;
    for (Cifra resto = std::abs(v); resto >= 10 && enteros < 40; resto /= 10)
        ++enteros;
    char texto[128];
    const auto [fin, error] =
        std::to_chars(std::begin(texto), std::end(texto), v, std::chars_format::fixed, std::clamp(18 - enteros, 0, 6));
    QString t = error == std::errc() ? QString::fromLatin1(texto, fin - texto) : QStringLiteral("?");
    if (t.contains(u'.'))
        t.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// A computed figure to the ten-thousandth, as the reasons show sums of lines: below 10^14, where the product is exact
// enough; above, the figure itself (TextoMonto shows it to 18 significant digits).
Cifra AlDiezMilesimo(Cifra v) { return std::abs(v) < 1e14L ? std::round(v * 10000) / 10000 : v; }

void MarcarDocumento(TDocumento& d, TEstadoRecepDTE estado, const QString& motivo)
{
    d.estadoRecepcionDTE = QString::number(int(estado));
    d.motivoRechazo = motivo;
}

QString NombreDocumento(const TDocumento& d)
{
    return QStringLiteral("T%1F%2").arg(d.cabecera.idDoc.tipoDTE).arg(d.cabecera.idDoc.folio);
}

// A whole number of an element's text; 0 when absent or not a number.
int Entero(const xml::Element& desde, const QString& ruta) { return Valor(desde, ruta).toInt(); }

// What a document's detail lines add up to, by kind (the amounts as the lines carry them: net, or with VAT on a
// receipt or a document of gross amounts).
struct TSumaLineas {
    bool ConMonto = false;    // some line carries an amount (MontoItem)
    Cifra Afectas = 0;        // taxed lines
    Cifra Exentas = 0;        // exempt lines (IndExe 1, or every line of an exempt type)
    Cifra Envases = 0;        // the deposit on containers (IndExe 3)
    Cifra NoFacturables = 0;  // lines outside the sale (IndExe 2, 4, 5, 6)
    // Of those, the goods or services billed before (IndExe 2) and the non-billable ones that come off (IndExe 6):
    // what MontoNF stands for.
    Cifra NoFacturablesPositivas = 0;
    Cifra NoFacturablesNegativas = 0;
    // The taxed lines that name an additional tax or retention code (CodImpAdic), by code.
    QHash<QString, Cifra> PorCodigo;
    // Every line that names a code, exempt lines included (the lines of an exempt invoice name their specific
    // taxes), by code.
    QHash<QString, Cifra> Nombrados;
};

TSumaLineas SumarLineas(const xml::Element& documento, bool tipoExento)
{
    TSumaLineas s;
    for (xml::Element d = documento.FirstChild(QStringLiteral("Detalle")); d;
         d = d.NextSibling(QStringLiteral("Detalle"))) {
        const std::optional<Cifra> monto = Monto(d, QStringLiteral("MontoItem"));
        if (!monto)
            continue;
        s.ConMonto = true;
        for (xml::Element c = d.FirstChild(QStringLiteral("CodImpAdic")); c;
             c = c.NextSibling(QStringLiteral("CodImpAdic")))
            s.Nombrados[c.Text().trimmed()] += *monto;
        const int indicador = Entero(d, QStringLiteral("IndExe"));
        if (indicador == 1 || (tipoExento && indicador == 0)) {
            s.Exentas += *monto;
        } else if (indicador == 0) {
            s.Afectas += *monto;
            for (xml::Element c = d.FirstChild(QStringLiteral("CodImpAdic")); c;
                 c = c.NextSibling(QStringLiteral("CodImpAdic")))
                s.PorCodigo[c.Text().trimmed()] += *monto;
        } else if (indicador == 3) {
            s.Envases += *monto;
        } else {
            s.NoFacturables += *monto;
            if (indicador == 2)
                s.NoFacturablesPositivas += *monto;
            else if (indicador == 6)
                s.NoFacturablesNegativas += *monto;
        }
    }
    return s;
}

// How issuers apply global discounts and surcharges, each reading giving one amount: a percentage on the amount as
// the ones before it left it (`Acumulado`) or on the lines' own sum; each percentage rounded to whole pesos by
// itself (`RedondeoCada`) or only the result; lines outside the sale left out or counted as taxed (`FueraDeVenta`).
struct TLectura {
    bool Acumulado = true;
    bool RedondeoCada = false;
    bool FueraDeVenta = false;
};

const std::vector<TLectura>& Lecturas()
{
    static const std::vector<TLectura> l = {
        {true, false, false}, {true, true, false}, {false, false, false}, {false, true, false},
        {true, false, true},  {true, true, true},  {false, false, true},  {false, true, true},
    };
    return l;
}

// The taxed and exempt amounts of the lines after the global discounts and surcharges (DscRcgGlobal), in their
// order, under one reading; a non-billable one (IndExeDR 2) changes neither. `pesos`: amounts in whole pesos.
std::pair<Cifra, Cifra> TrasDescuentosGlobales(const xml::Element& documento, Cifra afecto, Cifra exento,
                                               bool tipoExento, const TLectura& lectura, bool pesos)
{
    const Cifra afectoLineas = afecto;
    const Cifra exentoLineas = exento;
    for (xml::Element g = documento.FirstChild(QStringLiteral("DscRcgGlobal")); g;
         g = g.NextSibling(QStringLiteral("DscRcgGlobal"))) {
        const int indicador = Entero(g, QStringLiteral("IndExeDR"));
        if (indicador == 2)
            continue;
        const bool aExento = indicador == 1 || tipoExento;
        Cifra& objetivo = aExento ? exento : afecto;
        const Cifra valor = Monto(g, QStringLiteral("ValorDR")).value_or(0);
        Cifra cambio = valor;
        if (Valor(g, QStringLiteral("TpoValor")) == QLatin1String("%")) {
            cambio = (lectura.Acumulado ? objetivo : (aExento ? exentoLineas : afectoLineas)) * valor / 100;
            if (lectura.RedondeoCada && pesos)
                cambio = std::round(cambio);
        }
        objetivo += Valor(g, QStringLiteral("TpoMov")) == QLatin1String("D") ? -cambio : cambio;
    }
    return {afecto, exento};
}

// The readings of what a document does not bill (MontoNF): the goods or services billed before that its lines carry
// (IndExe 2) less the non-billable lines that come off (IndExe 6), after the global discounts and surcharges on what
// is not billed (IndExeDR 2) when it has any, a percentage on the amount the ones before left, rounded to whole
// pesos by itself or not. The first reading is the one the reasons show.
std::vector<Cifra> MontosNoFacturables(const xml::Element& documento, const TSumaLineas& lineas, bool pesos)
{
    const Cifra base = lineas.NoFacturablesPositivas - lineas.NoFacturablesNegativas;
    std::vector<Cifra> r;
    for (const bool redondeo : {false, true}) {
        Cifra v = base;
        bool aplicados = false;
        for (xml::Element g = documento.FirstChild(QStringLiteral("DscRcgGlobal")); g;
             g = g.NextSibling(QStringLiteral("DscRcgGlobal"))) {
            if (Entero(g, QStringLiteral("IndExeDR")) != 2)
                continue;
            aplicados = true;
            Cifra cambio = Monto(g, QStringLiteral("ValorDR")).value_or(0);
            if (Valor(g, QStringLiteral("TpoValor")) == QLatin1String("%")) {
                cambio = v * cambio / 100;
                if (redondeo && pesos)
                    cambio = std::round(cambio);
            }
            v += Valor(g, QStringLiteral("TpoMov")) == QLatin1String("D") ? -cambio : cambio;
        }
        if (!aplicados)
            return {base};
        r.push_back(v);
    }
    return r;
}

// Whether a document carries global discounts or surcharges that change its amounts.
bool ConDescuentosGlobales(const xml::Element& documento)
{
    for (xml::Element g = documento.FirstChild(QStringLiteral("DscRcgGlobal")); g;
         g = g.NextSibling(QStringLiteral("DscRcgGlobal"))) {
        if (Entero(g, QStringLiteral("IndExeDR")) != 2)
            return true;
    }
    return false;
}

// The readings of a document's lines: taxed and exempt after its global discounts and surcharges, one pair per
// reading that gives a different one.
std::vector<std::pair<Cifra, Cifra>> MontosDeLineas(const xml::Element& documento, const TSumaLineas& lineas,
                                                    bool tipoExento, bool pesos)
{
    std::vector<std::pair<Cifra, Cifra>> r;
    const bool descuentos = ConDescuentosGlobales(documento);
    for (const TLectura& l : Lecturas()) {
        if (!descuentos && (!l.Acumulado || l.RedondeoCada))
            continue;
        if (l.FueraDeVenta && lineas.NoFacturables == 0 && lineas.Envases == 0)
            continue;
        const Cifra afectas = lineas.Afectas + (l.FueraDeVenta ? lineas.NoFacturables + lineas.Envases : 0);
        r.push_back(TrasDescuentosGlobales(documento, afectas, lineas.Exentas, tipoExento, l, pesos));
    }
    return r;
}

// Whether a declared amount is the one computed within `margen`, the rounding the rules leave (and the noise of the
// arithmetic, never more).
bool Cuadra(Cifra declarado, Cifra calculado, Cifra margen)
{
    return std::abs(declarado - calculado) <= margen + 0.00005;
}

// An amount shown rounded to the unit the document's amounts are in (a peso, or a cent of another currency).
QString TextoRedondeado(Cifra v, Cifra unidad) { return TextoMonto(std::round(v / unidad) * unidad); }

// What the breakdown of a line's discount or surcharge (SubDscto or SubRecargo) adds up to: each value an amount ("$")
// or a percentage ("%") of the quantity by the price; the sum with the percentages as they are and with each one
// rounded to the unit. Nothing when the line has no breakdown, or a percentage without quantity and price to take it
// from.
std::optional<std::pair<Cifra, Cifra>> SumaDesglose(const xml::Element& linea, const QString& elemento,
                                                    const QString& tipo, const QString& valor,
                                                    std::optional<Cifra> base, Cifra unidad)
{
    xml::Element s = linea.FirstChild(elemento);
    if (!s)
        return std::nullopt;
    Cifra tal = 0;
    Cifra redondeada = 0;
    for (; s; s = s.NextSibling(elemento)) {
        const Cifra v = Monto(s, valor).value_or(0);
        if (Valor(s, tipo) == QLatin1String("%")) {
            if (!base)
                return std::nullopt;
            tal += *base * v / 100;
            redondeada += std::round(*base * v / 100 / unidad) * unidad;
        } else {
            tal += v;
            redondeada += v;
        }
    }
    return std::make_pair(tal, redondeada);
}
// Half a unit of the last decimal a figure is written with ("86.42": 0.005, "99.9999": 0.00005), never coarser than
// `maxima`, the unit its kind is at least written to (a cent for an amount in another currency, the fourth decimal for
// a price there, a peso for one in pesos): a writer that leaves out trailing zeros ("30" for 30.00) states no
// coarser figure. `maxima` when the element is absent or its text has no decimals.
Cifra MediaUnidadEscrita(const xml::Element& desde, const QString& nombre, Cifra maxima)
{
    const QString t = desde.FirstChild(nombre).Text().trimmed();
    const qsizetype punto = t.indexOf(u'.');
    if (punto < 0)
        return maxima;
    int decimales = 0;
    for (qsizetype i = punto + 1; i < t.size() && t.at(i).isDigit(); ++i)
        ++decimales;
    return std::min<Cifra>(maxima, 0.5 * std::pow(10.0, -decimales));
}

// The allowance between a figure in pesos and one in another currency by its factor to convert it to pesos
// (FctConv): half a unit of the other currency's figure's last written decimal, by the factor; the factor's own
// rounding to its four decimals on that figure; and the pesos' own rounding, half a peso.
Cifra MargenEntreMonedas(Cifra enOtra, Cifra mediaUnidadOtra, Cifra factor)
{
    return mediaUnidadOtra * factor + std::abs(enOtra) * 0.00005 + 0.5;
}

// One side's value of a line's discount or surcharge under one reading: its amount (nothing when that side does not
// state it and its amount carries it: it is then the other side's by the factor), how the reasons show it, and half a
// unit of the written figure's last decimal (0 for one a percentage computes).
struct TValorAjuste {
    std::optional<Cifra> Monto;
    QString Texto;
    Cifra MediaUnidad = 0;
    bool Declarado = false;  // an amount the document states (not a percentage's, not 0 for want of one)
};

// A detail line's amounts against what the format derives them from, each rounded half up to `unidad` (a peso, or a
// cent of another currency): its discount and surcharge percentages (DescuentoPct, RecargoPct) of its quantity by
// its price give their amounts (DescuentoMonto, RecargoMonto), the breakdowns (SubDscto, SubRecargo) add up to them,
// and its amount (MontoItem) is its quantity by its price, less its discount, plus its surcharge (the percentage's
// amount as stated, or as the percentage gives it before rounding). A line without quantity or price states its
// amount alone.
// A line in another currency too (OtrMnda) is one sale in two currencies: its discount and its surcharge are one
// reading both sides agree with. A percentage is that percentage on both sides (DctoOtrMnda, RecargoOtrMnda stated
// beside it are that percentage of the quantity by the price there); one stated on one side only is carried by the
// other side's amount (MontoItem, MontoItemOtrMnda), by the factor to convert it to pesos (FctConv). Under that
// reading the amount there is its quantity by its price there less its discount plus its surcharge; and, in pesos,
// its pesos are its amount there by the factor, or (with a quantity, or without an amount there) its price in pesos
// is its price there by the factor; an amount each side states is the other's by the factor. The allowance between
// the currencies is MargenEntreMonedas; within the other currency, half a unit of the least precise figure's last
// written decimal.
// A margin or slaughter base it declares as a retainer's (Retenedor: MntMargComer, MntBaseFaena) comes from the
// line: no larger than its net amount (`divisorNeto` takes the VAT out of a gross line). Empty when they agree, else
// the reason naming the line and its amounts.
QString ContradiccionLinea(const xml::Element& linea, Cifra unidad, Cifra divisorNeto)
{
    const QString nro = Valor(linea, QStringLiteral("NroLinDet"));
    const std::optional<Cifra> cantidad = Monto(linea, QStringLiteral("QtyItem"));
    const std::optional<Cifra> precio = Monto(linea, QStringLiteral("PrcItem"));
    const std::optional<Cifra> base =
        cantidad && precio ? std::optional<Cifra>(*cantidad * *precio) : std::optional<Cifra>();
    const Cifra margen = unidad / 2;

    const xml::Element otra = linea.FirstChild(QStringLiteral("OtrMnda"));
    const std::optional<Cifra> precioOtra = Monto(otra, QStringLiteral("PrcOtrMon"));
    const std::optional<Cifra> montoOtra = Monto(otra, QStringLiteral("MontoItemOtrMnda"));
    const std::optional<Cifra> baseOtra =
        cantidad && precioOtra ? std::optional<Cifra>(*cantidad * *precioOtra) : std::optional<Cifra>();
    // The factor ties the currencies of a document in pesos.
    const std::optional<Cifra> factorLeido = Monto(otra, QStringLiteral("FctConv"));
    const std::optional<Cifra> factor =
        unidad == 1 && factorLeido && *factorLeido > 0 ? factorLeido : std::optional<Cifra>();

    struct TAjuste {
        const char* Nombre;  // as the reasons say it
        const char* Pct;
        const char* Monto;
        const char* Desglose;
        const char* Tipo;
        const char* Valor;
        const char* MontoOtra;
        std::vector<TValorAjuste> Pesos;  // the readings of its amount in pesos (in the document's currency)
        std::vector<TValorAjuste> Otra;   // and in the other currency
    };
    TAjuste ajustes[] = {
        {"descuento", "DescuentoPct", "DescuentoMonto", "SubDscto", "TipoDscto", "ValorDscto", "DctoOtrMnda", {}, {}},
        {"recargo",
         "RecargoPct",
         "RecargoMonto",
         "SubRecargo",
         "TipoRecargo",
         "ValorRecargo",
         "RecargoOtrMnda",
         {},
         {}},
    };
    for (TAjuste& a : ajustes) {
        const std::optional<Cifra> pctLeido = Monto(linea, QLatin1String(a.Pct));
        const std::optional<Cifra> pct = pctLeido && *pctLeido != 0 ? pctLeido : std::optional<Cifra>();
        const std::optional<Cifra> monto = Monto(linea, QLatin1String(a.Monto));
        const std::optional<Cifra> enOtra = Monto(otra, QLatin1String(a.MontoOtra));
        if (monto)
            a.Pesos.push_back(
                {monto, QStringLiteral("%1 %2").arg(QLatin1String(a.Monto), TextoMonto(*monto)), margen, true});
        if (pct && base) {
            // The percentage is written to two decimals: an amount it stands for may be off by half a hundredth of
            // a percent of the quantity by the price.
            const Cifra calculado = *base * *pct / 100;
            if (monto && !Cuadra(*monto, calculado, margen + std::abs(*base) * 0.00005))
                return QStringLiteral("La línea %1 del detalle informa un %2 (%3 %4) que no es el %5 % (%6) de su "
                                      "cantidad por su precio (%7), que es %8.")
                    .arg(nro, QLatin1String(a.Nombre), QLatin1String(a.Monto), TextoMonto(*monto), TextoMonto(*pct),
                         QLatin1String(a.Pct), TextoMonto(*base), TextoRedondeado(calculado, unidad));
            a.Pesos.push_back({calculado,
                               QStringLiteral("%1 %2 %, %3")
                                   .arg(QLatin1String(a.Pct), TextoMonto(*pct), TextoRedondeado(calculado, unidad)),
                               0, false});
        }
        if (enOtra)
            a.Otra.push_back({enOtra, QStringLiteral("%1 %2").arg(QLatin1String(a.MontoOtra), TextoMonto(*enOtra)),
                              MediaUnidadEscrita(otra, QLatin1String(a.MontoOtra), 0.005), true});
        if (pct && baseOtra) {
            const Cifra calculado = *baseOtra * *pct / 100;
            if (enOtra &&
                !Cuadra(*enOtra, calculado,
                        MediaUnidadEscrita(otra, QLatin1String(a.MontoOtra), 0.005) + std::abs(*baseOtra) * 0.00005))
                return QStringLiteral("La línea %1 del detalle informa un %2 en otra moneda (%3 %4) que no es el %5 % "
                                      "(%6) de su cantidad por su precio en esa moneda (%7), que es %8.")
                    .arg(nro, QLatin1String(a.Nombre), QLatin1String(a.MontoOtra), TextoMonto(*enOtra),
                         TextoMonto(*pct), QLatin1String(a.Pct), TextoMonto(*baseOtra),
                         TextoRedondeado(calculado, 0.01));
            a.Otra.push_back({calculado,
                              QStringLiteral("%1 %2 %, %3")
                                  .arg(QLatin1String(a.Pct), TextoMonto(*pct), TextoRedondeado(calculado, 0.01)),
                              0, false});
        }
        // A side that states nothing: 0 when the line has no such adjustment, else carried by its amount.
        const bool hay = monto || pct || enOtra;
        for (std::vector<TValorAjuste>* lado : {&a.Pesos, &a.Otra}) {
            if (lado->empty())
                lado->push_back(hay ? TValorAjuste{std::nullopt, QString(), 0, false}
                                    : TValorAjuste{0.0, QStringLiteral("0"), 0, false});
        }
        if (const auto desglose = SumaDesglose(linea, QLatin1String(a.Desglose), QLatin1String(a.Tipo),
                                               QLatin1String(a.Valor), base, unidad)) {
            const Cifra declarado = monto.value_or(0);
            if (!Cuadra(declarado, desglose->first, margen) && !Cuadra(declarado, desglose->second, margen))
                return QStringLiteral("El desglose del %1 de la línea %2 del detalle (%3) suma %4 y su %1 (%5) es %6.")
                    .arg(QLatin1String(a.Nombre), nro, QLatin1String(a.Desglose),
                         TextoRedondeado(desglose->first, unidad), QLatin1String(a.Monto), TextoMonto(declarado));
        }
    }

    const std::optional<Cifra> monto = Monto(linea, QStringLiteral("MontoItem"));

    // The pesos against the other currency, whatever the reading: its amount there by the factor, or its price there by
    // it (with a quantity, whose reading ties both amounts to their prices, or without an amount there).
    if (factor && monto && (montoOtra || precioOtra)) {
        const bool porMonto =
            montoOtra &&
            Cuadra(*monto, *montoOtra * *factor,
                   MargenEntreMonedas(*montoOtra, MediaUnidadEscrita(otra, QStringLiteral("MontoItemOtrMnda"), 0.005),
                                      *factor));
        const bool porPrecio =
            precioOtra && precio && (cantidad || !montoOtra) &&
            Cuadra(*precio, *precioOtra * *factor,
                   MargenEntreMonedas(*precioOtra, MediaUnidadEscrita(otra, QStringLiteral("PrcOtrMon"), 0.00005),
                                      *factor) -
                       0.5 + MediaUnidadEscrita(linea, QStringLiteral("PrcItem"), 0.5));
        if (!porMonto && !porPrecio) {
            QString motivo =
                QStringLiteral("La línea %1 del detalle tiene un monto (MontoItem %2)").arg(nro, TextoMonto(*monto));
            if (montoOtra)
                motivo += QStringLiteral(" que no es su monto en otra moneda (MontoItemOtrMnda %1) por su factor de "
                                         "conversión a pesos (FctConv %2), que es %3")
                              .arg(TextoMonto(*montoOtra), TextoMonto(*factor),
                                   TextoRedondeado(*montoOtra * *factor, unidad));
            if (precioOtra && precio)
                motivo +=
                    QStringLiteral("%1 y un precio (PrcItem %2) que no es su precio en otra moneda (PrcOtrMon %3) "
                                   "por ese factor (FctConv %4), que es %5")
                        .arg(montoOtra ? QStringLiteral(",") : QString(), TextoMonto(*precio), TextoMonto(*precioOtra),
                             TextoMonto(*factor), TextoMonto(AlDiezMilesimo(*precioOtra * *factor)));
            else if (!montoOtra)
                motivo += QStringLiteral(" sin su monto en otra moneda (MontoItemOtrMnda) ni su precio (PrcItem) que "
                                         "correspondan a su precio en otra moneda (PrcOtrMon %1) por su factor de "
                                         "conversión a pesos (FctConv %2)")
                              .arg(TextoMonto(*precioOtra), TextoMonto(*factor));
            return motivo + u'.';
        }
    }

    // The ties of one reading: its first disagreement (the stage it reached, and the reason), stage 3 when it agrees.
    struct TFalla {
        int Etapa = 3;
        QString Motivo;
    };
    const auto probar = [&](const TValorAjuste* pesos, const TValorAjuste* enOtra) -> TFalla {
        // A side the line does not state is the other's by the factor.
        Cifra montos[2] = {0, 0};          // discount, surcharge in pesos
        Cifra montosOtra[2] = {0, 0};      // and in the other currency
        bool conocidos[2] = {true, true};  // pesos known
        bool conocidosOtra[2] = {true, true};
        Cifra margenPesos = margen;
        Cifra margenOtra = MediaUnidadEscrita(otra, QStringLiteral("MontoItemOtrMnda"), 0.005);
        QString textos[2];
        QString textosOtra[2];
        for (int i = 0; i < 2; ++i) {
            textos[i] = pesos[i].Texto;
            textosOtra[i] = enOtra[i].Texto;
            margenOtra = std::max(margenOtra, enOtra[i].MediaUnidad);
            if (pesos[i].Monto && enOtra[i].Monto) {
                montos[i] = *pesos[i].Monto;
                montosOtra[i] = *enOtra[i].Monto;
            } else if (pesos[i].Monto && factor) {
                montos[i] = *pesos[i].Monto;
                montosOtra[i] = *pesos[i].Monto / *factor;
                margenOtra += pesos[i].MediaUnidad / *factor;
                textosOtra[i] =
                    QStringLiteral("%1 al factor de conversión (FctConv %2): %3")
                        .arg(pesos[i].Texto, TextoMonto(*factor), TextoMonto(AlDiezMilesimo(montosOtra[i])));
            } else if (enOtra[i].Monto && factor) {
                montosOtra[i] = *enOtra[i].Monto;
                montos[i] = *enOtra[i].Monto * *factor;
                margenPesos += MargenEntreMonedas(montosOtra[i], enOtra[i].MediaUnidad, *factor) - 0.5;
                textos[i] = QStringLiteral("%1 al factor de conversión (FctConv %2): %3")
                                .arg(enOtra[i].Texto, TextoMonto(*factor), TextoRedondeado(montos[i], unidad));
            } else {
                conocidos[i] = pesos[i].Monto.has_value();
                conocidosOtra[i] = enOtra[i].Monto.has_value();
                montos[i] = pesos[i].Monto.value_or(0);
                montosOtra[i] = enOtra[i].Monto.value_or(0);
            }
        }
        // Without a factor, the side that does not state an adjustment the other states carries some amount of it:
        // what its amount leaves over its quantity by its price (with its other adjustment) is of that kind.
        for (int i = 0; !factor && i < 2; ++i) {
            const int j = 1 - i;
            const Cifra signo = i == 0 ? -1 : 1;  // a discount takes off, a surcharge adds
            const auto sinLlevar = [&](Cifra declarado, Cifra llevado, Cifra margenLado) {
                return declarado != 0 && (llevado * declarado <= 0 || std::abs(llevado) <= margenLado);
            };
            if (!conocidosOtra[i] && conocidos[i] && conocidosOtra[j] && baseOtra && montoOtra) {
                const Cifra llevado = (*montoOtra - *baseOtra + signo * montosOtra[j]) / signo;
                if (sinLlevar(montos[i], llevado, margenOtra))
                    return {0, QStringLiteral("La línea %1 del detalle tiene un %2 (%3) que su monto en otra moneda "
                                              "(MontoItemOtrMnda %4) no lleva: sobre su cantidad (QtyItem %5) por su "
                                              "precio en esa moneda (PrcOtrMon %6) deja un %2 de %7.")
                                   .arg(nro, QLatin1String(ajustes[i].Nombre), textos[i], TextoMonto(*montoOtra),
                                        TextoMonto(*cantidad), TextoMonto(*precioOtra),
                                        TextoRedondeado(std::max<Cifra>(llevado, 0), 0.01))};
            }
            if (!conocidos[i] && conocidosOtra[i] && conocidos[j] && base && monto) {
                const Cifra llevado = (*monto - *base + signo * montos[j]) / signo;
                if (sinLlevar(montosOtra[i], llevado, margenPesos))
                    return {0, QStringLiteral("La línea %1 del detalle tiene un %2 en otra moneda (%3) que su monto "
                                              "(MontoItem %4) no lleva: sobre su cantidad (QtyItem %5) por su precio "
                                              "(PrcItem %6) deja un %2 de %7.")
                                   .arg(nro, QLatin1String(ajustes[i].Nombre), textosOtra[i], TextoMonto(*monto),
                                        TextoMonto(*cantidad), TextoMonto(*precio),
                                        TextoRedondeado(std::max<Cifra>(llevado, 0), unidad))};
            }
        }
        // 0. The amount in the other currency.
        if (baseOtra && montoOtra && conocidosOtra[0] && conocidosOtra[1]) {
            const Cifra calculado = *baseOtra - montosOtra[0] + montosOtra[1];
            if (!Cuadra(*montoOtra, calculado, margenOtra))
                return {0, QStringLiteral("La línea %1 del detalle tiene un monto en otra moneda (MontoItemOtrMnda %2) "
                                          "que no es su cantidad (QtyItem %3) por su precio en esa moneda (PrcOtrMon "
                                          "%4) menos su descuento (%5) más su recargo (%6), que es %7.")
                               .arg(nro, TextoMonto(*montoOtra), TextoMonto(*cantidad), TextoMonto(*precioOtra),
                                    textosOtra[0], textosOtra[1], TextoRedondeado(calculado, 0.01))};
        }
        // 1. An amount both sides state is the other's by the factor.
        for (int i = 0; factor && i < 2; ++i) {
            if (!pesos[i].Declarado || !enOtra[i].Declarado)
                continue;
            if (!Cuadra(montos[i], montosOtra[i] * *factor,
                        MargenEntreMonedas(montosOtra[i], enOtra[i].MediaUnidad, *factor)))
                return {1,
                        QStringLiteral("La línea %1 del detalle tiene un %2 (%3) que no es su %2 en otra moneda (%4) "
                                       "por su factor de conversión a pesos (FctConv %5), que es %6.")
                            .arg(nro, QLatin1String(ajustes[i].Nombre), pesos[i].Texto, enOtra[i].Texto,
                                 TextoMonto(*factor), TextoRedondeado(montosOtra[i] * *factor, 1))};
        }
        // 2. The amount in pesos.
        if (base && monto && conocidos[0] && conocidos[1]) {
            const Cifra calculado = *base - montos[0] + montos[1];
            if (!Cuadra(*monto, calculado, margenPesos))
                return {2, QStringLiteral("La línea %1 del detalle tiene un monto (MontoItem %2) que no es su cantidad "
                                          "(QtyItem %3) por su precio (PrcItem %4) menos su descuento (%5) más su "
                                          "recargo (%6), que es %7.")
                               .arg(nro, TextoMonto(*monto), TextoMonto(*cantidad), TextoMonto(*precio), textos[0],
                                    textos[1], TextoRedondeado(calculado, unidad))};
        }
        return {};
    };
    TFalla mejor{-1, QString()};
    for (const TValorAjuste& dp : ajustes[0].Pesos) {
        for (const TValorAjuste& dOtra : ajustes[0].Otra) {
            for (const TValorAjuste& rp : ajustes[1].Pesos) {
                for (const TValorAjuste& rOtra : ajustes[1].Otra) {
                    const TValorAjuste pesos[2] = {dp, rp};
                    const TValorAjuste enOtra[2] = {dOtra, rOtra};
                    const TFalla f = probar(pesos, enOtra);
                    if (f.Etapa > mejor.Etapa)
                        mejor = f;
                }
            }
        }
    }
    if (!mejor.Motivo.isEmpty())
        return mejor.Motivo;

    // A retainer's margin or slaughter base of the line, against the line's net amount. A margin is what the consumer
    // pays beyond the line: when the line states the consumer's final net unit price (PrcConsFinal), what that price
    // by the quantity leaves over the line's net amount bounds it instead, which may be more than the line (each
    // unit's price may be off by its half peso).
    if (const xml::Element retenedor = linea.FirstChild(QStringLiteral("Retenedor")); retenedor && monto) {
        const Cifra neto = *monto / divisorNeto;
        const QString textoNeto = divisorNeto == 1 ? QStringLiteral("MontoItem %1").arg(TextoMonto(*monto))
                                                   : QStringLiteral("MontoItem %1 sin su IVA, %2")
                                                         .arg(TextoMonto(*monto), TextoMonto(AlDiezMilesimo(neto)));
        const std::optional<Cifra> consumidor = Monto(retenedor, QStringLiteral("PrcConsFinal"));
        for (const auto& [elemento, nombre] : {std::pair{"MntMargComer", "un margen de comercialización"},
                                               std::pair{"MntBaseFaena", "una base de faenamiento"}}) {
            const std::optional<Cifra> v = Monto(retenedor, QLatin1String(elemento));
            if (!v || *v <= neto + 0.5 + 0.00005)
                continue;
            if (consumidor && QLatin1String(elemento) == QLatin1String("MntMargComer")) {
                const Cifra unidades = cantidad.value_or(1);
                const Cifra sobreLinea = *consumidor * unidades - neto;
                if (*v <= sobreLinea + 0.5 + std::abs(unidades) * 0.5 + 0.00005)
                    continue;
                return QStringLiteral("La línea %1 del detalle declara %2 (%3 %4) mayor que lo que su precio al "
                                      "consumidor final (PrcConsFinal %5) por su cantidad (%6) deja sobre su monto "
                                      "neto (%7), que es %8.")
                    .arg(nro, QString::fromUtf8(nombre), QLatin1String(elemento), TextoMonto(*v),
                         TextoMonto(*consumidor), TextoMonto(unidades), textoNeto,
                         TextoMonto(AlDiezMilesimo(sobreLinea)));
            }
            return QStringLiteral("La línea %1 del detalle declara %2 (%3 %4) mayor que su monto neto (%5).")
                .arg(nro, QString::fromUtf8(nombre), QLatin1String(elemento), TextoMonto(*v), textoNeto);
        }
    }
    return QString();
}

// Every detail line of a document against its own amounts (ContradiccionLinea); the first that disagrees.
QString ContradiccionLineas(const xml::Element& documento, Cifra unidad, Cifra divisorNeto)
{
    for (xml::Element d = documento.FirstChild(QStringLiteral("Detalle")); d;
         d = d.NextSibling(QStringLiteral("Detalle"))) {
        if (QString motivo = ContradiccionLinea(d, unidad, divisorNeto); !motivo.isEmpty())
            return motivo;
    }
    return QString();
}

// The totals in another currency (OtraMoneda, beside Totales) against the ones in the document's currency, by the
// exchange rate it declares (TpoCambio, the pesos one unit of the other currency is worth): each amount the section
// states, its counterpart in the document's totals (absent: 0, said as not declared) by the rate. The allowance is
// the rounding of both sides, entry by entry (MargenEntreMonedas: half a unit of each foreign figure's last written
// decimal by the rate, the rate's four decimals, half a peso). Without a rate, or with neither currency in pesos, the
// format ties nothing.
QString ContradiccionOtraMoneda(const xml::Element& totales, const xml::Element& otra, bool totalesEnPesos)
{
    if (!otra)
        return QString();
    const Cifra cambio = Monto(otra, QStringLiteral("TpoCambio")).value_or(0);
    const QString moneda = Valor(otra, QStringLiteral("TpoMoneda"));
    const bool otraEnPesos = moneda.compare(QLatin1String("PESO CL"), Qt::CaseInsensitive) == 0;
    if (cambio <= 0 || totalesEnPesos == otraEnPesos)
        return QString();
    // The entries one side adds up: each one's amount and half a unit of its written figure's last decimal (an amount
    // in another currency at least to the cent).
    struct TEntradas {
        std::vector<Cifra> Montos;
        Cifra MediasUnidades = 0;
        Cifra Suma = 0;
        void Agregar(const xml::Element& padre, const QString& nombre)
        {
            const Cifra v = Monto(padre, nombre).value_or(0);
            Montos.push_back(v);
            Suma += v;
            MediasUnidades += MediaUnidadEscrita(padre, nombre, 0.005);
        }
    };
    // `textoPropio`, `textoOtra`: how the reason names each side, with its figures.
    const auto comparar = [&](const QString& textoPropio, const QString& textoOtra, const TEntradas& propias,
                              const TEntradas& enOtra) -> QString {
        const TEntradas& pesos = totalesEnPesos ? propias : enOtra;
        const TEntradas& extranjeras = totalesEnPesos ? enOtra : propias;
        const Cifra calculado = extranjeras.Suma * cambio;
        if (Cuadra(pesos.Suma, calculado,
                   extranjeras.MediasUnidades * cambio + std::abs(extranjeras.Suma) * 0.00005 +
                       0.5 * Cifra(std::max<size_t>(pesos.Montos.size(), 1))))
            return QString();
        return QStringLiteral(
                   "%1 y %2 no se corresponden al tipo de cambio del documento (TpoCambio %3): %4 por %3 son "
                   "%5 pesos, no %6.")
            .arg(textoOtra, textoPropio, TextoMonto(cambio), TextoMonto(extranjeras.Suma),
                 TextoMonto(std::round(calculado)), TextoMonto(pesos.Suma));
    };
    const char* const pares[][2] = {
        {"MntNeto", "MntNetoOtrMnda"},         {"MntExe", "MntExeOtrMnda"}, {"MntBase", "MntFaeCarneOtrMnda"},
        {"MntMargenCom", "MntMargComOtrMnda"}, {"IVA", "IVAOtrMnda"},       {"IVANoRet", "IVANoRetOtrMnda"},
        {"MntTotal", "MntTotOtrMnda"},
    };
    for (const auto& par : pares) {
        if (!otra.FirstChild(QLatin1String(par[1])))
            continue;
        TEntradas propias;
        TEntradas enOtra;
        enOtra.Agregar(otra, QLatin1String(par[1]));
        const bool declarado = bool(totales.FirstChild(QLatin1String(par[0])));
        if (declarado)
            propias.Agregar(totales, QLatin1String(par[0]));
        const QString motivo = comparar(
            declarado ? QStringLiteral("%1 (%2)").arg(QLatin1String(par[0]), TextoMonto(propias.Suma))
                      : QStringLiteral("%1, que el documento no declara,").arg(QLatin1String(par[0])),
            QStringLiteral("El monto en otra moneda %1 (%2)").arg(QLatin1String(par[1]), TextoMonto(enOtra.Suma)),
            propias, enOtra);
        if (!motivo.isEmpty())
            return motivo;
    }
    // The additional taxes and retentions, code by code: all the entries of a code in each section, as in Totales,
    // each one named.
    const auto nombreEntradas = [](const QString& inicio, const char* elemento, const TEntradas& e) {
        if (e.Montos.size() == 1)
            return QStringLiteral("%1 (%2) (%3)").arg(inicio, QLatin1String(elemento), TextoMonto(e.Suma));
        QStringList montos;
        for (const Cifra m : e.Montos)
            montos << TextoMonto(m);
        const QString ultimo = montos.takeLast();
        return QStringLiteral("%1 (%2 %3 y %4, que suman %5)")
            .arg(inicio, QLatin1String(elemento), montos.join(QStringLiteral(", ")), ultimo, TextoMonto(e.Suma));
    };
    QStringList vistos;
    for (xml::Element i = otra.FirstChild(QStringLiteral("ImpRetOtrMnda")); i;
         i = i.NextSibling(QStringLiteral("ImpRetOtrMnda"))) {
        const QString codigo = Valor(i, QStringLiteral("TipoImpOtrMnda"));
        if (vistos.contains(codigo))
            continue;
        vistos << codigo;
        TEntradas enOtra;
        for (xml::Element j = otra.FirstChild(QStringLiteral("ImpRetOtrMnda")); j;
             j = j.NextSibling(QStringLiteral("ImpRetOtrMnda"))) {
            if (Valor(j, QStringLiteral("TipoImpOtrMnda")) == codigo)
                enOtra.Agregar(j, QStringLiteral("VlrImpOtrMnda"));
        }
        TEntradas propias;
        for (xml::Element j = totales.FirstChild(QStringLiteral("ImptoReten")); j;
             j = j.NextSibling(QStringLiteral("ImptoReten"))) {
            if (Valor(j, QStringLiteral("TipoImp")) == codigo)
                propias.Agregar(j, QStringLiteral("MontoImp"));
        }
        const QString textoPropio =
            propias.Montos.empty()
                ? QStringLiteral("el impuesto código %1 (ImptoReten), que el documento no declara,").arg(codigo)
            : propias.Montos.size() == 1
                ? QStringLiteral("el impuesto código %1 (ImptoReten) (%2)").arg(codigo, TextoMonto(propias.Suma))
                : nombreEntradas(QStringLiteral("el impuesto código %1").arg(codigo), "ImptoReten, MontoImp", propias);
        const QString motivo = comparar(
            textoPropio,
            nombreEntradas(QStringLiteral("El impuesto código %1 en otra moneda").arg(codigo), "VlrImpOtrMnda", enOtra),
            propias, enOtra);
        if (!motivo.isEmpty())
            return motivo;
    }
    return QString();
}

// The commissions and other charges of a settlement invoice, or of a note that corrects one (for which the format
// gives the Documento its Comisiones lines): the totals (Totales/Comisiones) are the lines' sums, and their VAT
// (ValComIVA) is the law's rate on their net value, under a peso. Empty when they agree, else the reason.
QString ContradiccionComisiones(const xml::Element& documento, const xml::Element& totales, Cifra tasaLey)
{
    const xml::Element resumen = totales.FirstChild(QStringLiteral("Comisiones"));
    const QList<xml::Element> lineas = documento.Children(QStringLiteral("Comisiones"));
    if (!lineas.isEmpty()) {
        for (const char* c : {"ValComNeto", "ValComExe", "ValComIVA"}) {
            Cifra suma = 0;
            for (const xml::Element& l : lineas)
                suma += Monto(l, QLatin1String(c)).value_or(0);
            const Cifra declarado = Monto(resumen, QLatin1String(c)).value_or(0);
            if (!Cuadra(declarado, suma, 0.5))
                return QStringLiteral("Las líneas de comisiones del documento (Comisiones) suman %1 en %2 y sus "
                                      "totales (Totales/Comisiones) informan %3.")
                    .arg(TextoMonto(suma), QLatin1String(c), TextoMonto(declarado));
        }
    }
    const Cifra neto = Monto(resumen, QStringLiteral("ValComNeto")).value_or(0);
    const Cifra iva = Monto(resumen, QStringLiteral("ValComIVA")).value_or(0);
    const Cifra calculado = neto * tasaLey / 100;
    if (std::abs(iva - calculado) >= 1)
        return QStringLiteral("El IVA de las comisiones (ValComIVA %1) no es el %2 % de su valor neto (ValComNeto %3), "
                              "que es %4.")
            .arg(TextoMonto(iva), TextoMonto(tasaLey), TextoMonto(neto), TextoMonto(std::round(calculado)));
    return QString();
}

// What the detail lines declare under Retenedor (MntMargComer, MntBaseFaena), summed; nothing when no line does.
std::optional<Cifra> SumaRetenedor(const xml::Element& documento, const QString& elemento)
{
    std::optional<Cifra> suma;
    for (xml::Element d = documento.FirstChild(QStringLiteral("Detalle")); d;
         d = d.NextSibling(QStringLiteral("Detalle"))) {
        if (const std::optional<Cifra> v = Monto(d.FirstChild(QStringLiteral("Retenedor")), elemento))
            suma = suma.value_or(0) + *v;
    }
    return suma;
}

}  // namespace

QString CarpetaCertificadorasInstalacion()
{
    const QString variable = qEnvironmentVariable("OVLN_CERTIFICADORAS");
    if (!variable.trimmed().isEmpty())
        return variable;
    const QString usuario = ConfigOvln().CarpetaCertificadoras.trimmed();
    return usuario.isEmpty() ? CarpetaCertificadorasMaquina() : usuario;
}

QString CarpetaCertificadorasMaquina()
{
    TRegistry registro(HKEY_LOCAL_MACHINE);
    if (registro.OpenKeyReadOnly(RegKeyLlaves))
        return registro.ReadString(QString::fromLatin1(AjusteCarpetaCertificadoras)).trimmed();
    return QString();
}

QString NormalizarRut(const QString& Rut)
{
    QString r = Rut.trimmed().toUpper();
    r.remove(u'.');
    r.remove(u' ');
    return QuitarCerosIzquierda(r);
}

QStringList DiferenciasTimbre(const xml::Element& dd, const xml::Element& documento)
{
    const xml::Element enc = documento.FirstChild(QStringLiteral("Encabezado"));
    QStringList d;
    const auto rut = [&](const char* tag, const QString& ruta) {
        if (NormalizarRut(Valor(dd, QLatin1String(tag))) != NormalizarRut(Valor(enc, ruta)))
            d << QLatin1String(tag);
    };
    const auto numero = [&](const char* tag, const QString& ruta) {
        if (!MismoNumero(Valor(dd, QLatin1String(tag)), Valor(enc, ruta)))
            d << QLatin1String(tag);
    };
    rut("RE", QStringLiteral("Emisor/RUTEmisor"));
    numero("TD", QStringLiteral("IdDoc/TipoDTE"));
    numero("F", QStringLiteral("IdDoc/Folio"));
    if (Valor(dd, QStringLiteral("FE")) != Valor(enc, QStringLiteral("IdDoc/FchEmis")))
        d << QStringLiteral("FE");
    rut("RR", QStringLiteral("Receptor/RUTRecep"));
    // The receiver's name and the first item's: their first 40 characters.
    const auto cuarenta = [&](const char* tag, const xml::Element& desde, const QString& ruta) {
        if (Valor(dd, QLatin1String(tag)) != Valor(desde, ruta).left(40).trimmed())
            d << QLatin1String(tag);
    };
    cuarenta("RSR", enc, QStringLiteral("Receptor/RznSocRecep"));
    numero("MNT", QStringLiteral("Totales/MntTotal"));
    if (const xml::Element detalle = documento.FirstChild(QStringLiteral("Detalle")))
        cuarenta("IT1", detalle, QStringLiteral("NmbItem"));
    return d;
}

namespace {

// 10^18: the first whole amount of 19 digits, past what the format gives any amount.
constexpr Cifra PrimerMontoDe19Digitos = 1e18L;

// The first amount of the document's totals (their taxes included) or lines past the format's 18 digits, with its
// element; empty when none is. The schema refuses such an envelope before: this names the amount wherever a
// document is checked on its own.
QString MontoFueraDelFormato(const xml::Element& documento)
{
    const auto fuera = [](const xml::Element& e) {
        const std::optional<Cifra> v = LeerCifra(e.Text());
        return v && std::abs(*v) >= PrimerMontoDe19Digitos;
    };
    const auto motivo = [](const QString& elemento, const xml::Element& e) {
        return QStringLiteral("El monto %1 (%2) supera el máximo que admite el formato del SII, "
                              "999.999.999.999.999.999 (18 dígitos).")
            .arg(elemento, e.Text().trimmed());
    };
    const xml::Element totales =
        documento.FirstChild(QStringLiteral("Encabezado")).FirstChild(QStringLiteral("Totales"));
    for (const xml::Element& e : totales.Children()) {
        if (e.Name() == QLatin1String("ImptoReten")) {
            const xml::Element monto = e.FirstChild(QStringLiteral("MontoImp"));
            if (monto && fuera(monto))
                return motivo(QStringLiteral("MontoImp del impuesto %1").arg(Valor(e, QStringLiteral("TipoImp"))),
                              monto);
        } else if (fuera(e)) {
            return motivo(e.Name(), e);
        }
    }
    int numero = 0;
    for (const xml::Element& d : documento.Children(QStringLiteral("Detalle"))) {
        ++numero;
        const xml::Element monto = d.FirstChild(QStringLiteral("MontoItem"));
        if (monto && fuera(monto))
            return motivo(QStringLiteral("MontoItem de la línea %1").arg(numero), monto);
    }
    return QString();
}

}  // namespace

QString ContradiccionMontos(const xml::Element& documento)
{
    const xml::Element totales =
        documento.FirstChild(QStringLiteral("Encabezado")).FirstChild(QStringLiteral("Totales"));
    if (QString motivo = MontoFueraDelFormato(documento); !motivo.isEmpty())
        return motivo;
    const std::optional<Cifra> total = Monto(totales, QStringLiteral("MntTotal"));
    const std::optional<Cifra> neto = Monto(totales, QStringLiteral("MntNeto"));
    const std::optional<Cifra> exento = Monto(totales, QStringLiteral("MntExe"));
    const std::optional<Cifra> iva = Monto(totales, QStringLiteral("IVA"));
    const std::optional<Cifra> tasa = Monto(totales, QStringLiteral("TasaIVA"));
    const std::optional<Cifra> margen = Monto(totales, QStringLiteral("MntMargenCom"));
    const int tipo = Valor(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE")).toInt();
    const bool boleta = EsBoletaDTE(tipo);
    const bool guia = tipo == 52;
    // Exempt invoices and receipts, and export documents: every line is exempt.
    const bool tipoExento = EsExentoDTE(tipo) || (tipo >= 110 && tipo <= 112);
    const QString moneda = Valor(totales, QStringLiteral("TpoMoneda"));
    const bool pesos = moneda.isEmpty() || moneda.compare(QLatin1String("PESO CL"), Qt::CaseInsensitive) == 0;
    const QDate fecha = QDate::fromString(Valor(documento, QStringLiteral("Encabezado/IdDoc/FchEmis")), Qt::ISODate);
    const Cifra tasaLey = TasaIvaLegal(fecha);
    const Cifra montoNeto = neto.value_or(0);
    const Cifra montoIva = iva.value_or(0);
    const Cifra montoExento = exento.value_or(0);
    // A note without net amount or VAT (a note of an exempt invoice) may leave its lines unmarked as exempt.
    const bool lineasExentas = tipoExento || ((tipo == 56 || tipo == 61) && montoNeto == 0 && montoIva == 0);
    const TSumaLineas lineas = SumarLineas(documento, lineasExentas);
    // Lines with VAT in their amounts: a receipt's unless it says net amounts (IndMntNeto 2), another document's
    // when it says gross amounts (MntBruto 1).
    const bool bruto = boleta ? Entero(documento, QStringLiteral("Encabezado/IdDoc/IndMntNeto")) != 2
                              : Entero(documento, QStringLiteral("Encabezado/IdDoc/MntBruto")) == 1;

    // An exempt type has no place for a net amount or VAT.
    if (tipoExento && (montoNeto != 0 || montoIva != 0))
        return QStringLiteral("El documento tipo %1 es exento y no lleva monto neto ni IVA: informa monto neto "
                              "(MntNeto %2) e IVA (IVA %3).")
            .arg(QString::number(tipo), TextoMonto(montoNeto), TextoMonto(montoIva));

    struct TImpuesto {
        QString Codigo;
        Cifra Monto = 0;
        std::optional<Cifra> Tasa;
    };
    std::vector<TImpuesto> impuestos;
    bool margenConCodigo = false;
    for (xml::Element i = totales.FirstChild(QStringLiteral("ImptoReten")); i;
         i = i.NextSibling(QStringLiteral("ImptoReten"))) {
        impuestos.push_back({Valor(i, QStringLiteral("TipoImp")).trimmed(),
                             Monto(i, QStringLiteral("MontoImp")).value_or(0), Monto(i, QStringLiteral("TasaImp"))});
        margenConCodigo = margenConCodigo || EsIvaMargenDTE(impuestos.back().Codigo);
    }

    // The VAT is the law's rate for the document's date on its net amount, and on its trading margin when no code
    // of VAT on a margin carries the margin's own (a receipt states no rate: its lines carry their VAT in their
    // prices). A type that bears VAT states it beside its net amount; a guide may carry its goods' net amount
    // without VAT.
    const Cifra baseIva = montoNeto + (margenConCodigo ? 0 : margen.value_or(0));
    const bool conMargen = !margenConCodigo && margen.value_or(0) != 0;
    if (montoIva != 0 && baseIva == 0)
        return QStringLiteral("El documento informa IVA (%1) sin monto neto (MntNeto) del que sea el IVA.")
            .arg(TextoMonto(montoIva));
    if (!boleta && (montoIva != 0 || (baseIva != 0 && !guia)) && !(tasa && *tasa > 0))
        return QStringLiteral("El documento tipo %1 informa monto neto (%2) e IVA (%3) sin la tasa del IVA (TasaIVA).")
            .arg(QString::number(tipo), TextoMonto(montoNeto), TextoMonto(montoIva));
    if (tasa && *tasa != 0 && std::abs(*tasa - tasaLey) > 0.00005)
        return QStringLiteral("La tasa del IVA del documento (TasaIVA %1) no es la que fija la ley a su fecha de "
                              "emisión (%2 %).")
            .arg(TextoMonto(*tasa), TextoMonto(tasaLey));
    if (!boleta && !guia && baseIva != 0 && !iva)
        return QStringLiteral("El documento tipo %1 informa monto neto (%2) y no informa su IVA (IVA).")
            .arg(QString::number(tipo), TextoMonto(baseIva));

    // The additional taxes and retentions: a code the authority ties to a type only on that type (or on a note of a
    // document of that type); a code whose weight on the total is not known cannot be checked; a code at the rate
    // the law sets for it (else at the one the document states) on its base: the margin for VAT on a margin, the
    // net amount for VAT retained in full, the taxed lines that name the code (their own amounts, or their share
    // of the net amount after the global discounts), the whole net amount when no line names it.
    QList<int> referidos;
    for (xml::Element r = documento.FirstChild(QStringLiteral("Referencia")); r;
         r = r.NextSibling(QStringLiteral("Referencia")))
        referidos << Entero(r, QStringLiteral("TpoDocRef"));
    const bool nota = tipo == 56 || tipo == 61;
    // Each entry: a code of its type, of known weight, at the law's rate when the law sets one.
    for (const TImpuesto& i : impuestos) {
        const QList<int> tipos = TiposDTEDelImpuesto(i.Codigo);
        if (!tipos.isEmpty() && !tipos.contains(tipo) &&
            !(nota && std::any_of(referidos.begin(), referidos.end(), [&](int t) { return tipos.contains(t); }))) {
            QStringList nombres;
            for (const int t : tipos)
                nombres << QString::number(t);
            return QStringLiteral("El código de impuesto %1 (ImptoReten) es propio de los documentos tipo %2 y de "
                                  "las notas que los corrigen: no corresponde a un documento tipo %3.")
                .arg(i.Codigo, nombres.join(QStringLiteral(", ")), QString::number(tipo));
        }
        if (PesoImpuestoDTE(i.Codigo) == TPesoImpuesto::Incierto)
            return QStringLiteral("El impuesto código %1 (ImptoReten) de %2 no se sabe si se suma al total o se resta "
                                  "de él: los montos del documento no se pueden verificar.")
                .arg(i.Codigo, TextoMonto(i.Monto));
        const std::optional<Cifra> ley = TasaLegalImpuestoDTE(i.Codigo, fecha);
        if (ley && i.Tasa && std::abs(*i.Tasa - *ley) > 0.00005)
            return QStringLiteral("La tasa del impuesto código %1 (TasaImp %2) no es la que fija la ley (%3 %).")
                .arg(i.Codigo, TextoMonto(*i.Tasa), TextoMonto(*ley));
    }
    // A code is one tax, whose whole is what all its entries add up to: the format allows a code several entries
    // (a supplier may split one by its rows), and it is the sum that must be what the document makes of it. Its rate
    // is the law's, else the one its entries state (each entry at its own when they state several).
    struct TCodigo {
        QString Codigo;
        std::vector<Cifra> Montos;  // each entry's, as stated
        Cifra Monto = 0;            // their sum
        std::vector<Cifra> Tasas;   // the rates its entries state
    };
    std::vector<TCodigo> codigos;
    for (const TImpuesto& i : impuestos) {
        auto c = std::find_if(codigos.begin(), codigos.end(), [&](const TCodigo& x) { return x.Codigo == i.Codigo; });
        if (c == codigos.end()) {
            codigos.push_back({i.Codigo, {}, 0, {}});
            c = codigos.end() - 1;
        }
        c->Montos.push_back(i.Monto);
        c->Monto += i.Monto;
        if (i.Tasa && *i.Tasa > 0)
            c->Tasas.push_back(*i.Tasa);
    }
    // How the reasons name a code: its one entry and amount, or each of its entries and their sum.
    const auto nombreCodigo = [](const TCodigo& c) {
        if (c.Montos.size() == 1)
            return QStringLiteral("El impuesto código %1 (ImptoReten) de %2").arg(c.Codigo, TextoMonto(c.Monto));
        QStringList montos;
        for (const Cifra m : c.Montos)
            montos << TextoMonto(m);
        return QStringLiteral("El impuesto código %1 (ImptoReten, MontoImp %2, que suman %3)")
            .arg(c.Codigo, montos.join(QStringLiteral(" y ")), TextoMonto(c.Monto));
    };
    // The format asks the lines of some types to name their additional taxes (CodImpAdic, where the line carries
    // one); on the others (receipts, guides, and the types without the element in its table: 43, 46, 110 to 112) a
    // line need not name it.
    const bool lineasNombranImpuestos = [tipo] {
        thread_local TMetaInfoXML meta;
        QString tag = QStringLiteral("CodImpAdic");
        quint8 nivel = 0;
        qint32 largo = 0;
        enumTipoCampo clase = _Alfa;
        return meta.obtenerDatosTag(esItem, tipo, tag, nivel, largo, clase) && (nivel == 1 || nivel == 2);
    }();
    const std::optional<Cifra> faenamiento = Monto(totales, QStringLiteral("MntBase"));
    // The codes whose base is not the lines that name them: VAT on a trading margin (its margin), VAT retained in full
    // (the net amount) and VAT collected in advance on slaughter (its base, when stated).
    const auto baseFueraDeLineas = [&](const QString& codigo) {
        return EsIvaMargenDTE(codigo) || codigo == QLatin1String("15") ||
               (codigo == QLatin1String("17") && faenamiento);
    };
    Cifra adicionales = 0;
    Cifra retenido = 0;
    for (const TCodigo& i : codigos) {
        const QString nombre = nombreCodigo(i);
        // When the lines name their taxes, a tax the totals declare is carried by lines that name it.
        if (!lineas.Nombrados.isEmpty() && !baseFueraDeLineas(i.Codigo) && !lineas.Nombrados.contains(i.Codigo)) {
            QStringList nombrados = lineas.Nombrados.keys();
            nombrados.sort();
            return QStringLiteral("%1 no lo lleva ninguna línea del detalle (CodImpAdic), y las líneas nombran los "
                                  "impuestos que llevan (%2).")
                .arg(nombre, nombrados.join(QStringLiteral(", ")));
        }
        const std::optional<Cifra> ley = TasaLegalImpuestoDTE(i.Codigo, fecha);
        const Cifra tasaMenor = ley ? *ley : i.Tasas.empty() ? 0 : *std::min_element(i.Tasas.begin(), i.Tasas.end());
        const Cifra tasaMayor = ley ? *ley : i.Tasas.empty() ? 0 : *std::max_element(i.Tasas.begin(), i.Tasas.end());
        // A tax paid on top of the total at no rate, the law's or its own, stands on nothing but the lines that
        // carry it: where the format has the lines name their taxes and they carry amounts, one of them names it.
        if (tasaMayor == 0 && PesoImpuestoDTE(i.Codigo) == TPesoImpuesto::Suma && lineas.ConMonto &&
            lineasNombranImpuestos && !baseFueraDeLineas(i.Codigo) && !lineas.Nombrados.contains(i.Codigo))
            return QStringLiteral("%1 no tiene una tasa que fije la ley ni una suya (TasaImp), y ninguna línea "
                                  "del detalle lo lleva (CodImpAdic): su monto no se sigue de nada del documento.")
                .arg(nombre);
        if (tasaMayor > 0) {
            std::vector<Cifra> bases;
            QString base;
            if (EsIvaMargenDTE(i.Codigo)) {
                if (!margen)
                    return QStringLiteral("%1 es IVA sobre un margen de comercialización y el documento no informa "
                                          "el margen (MntMargenCom).")
                        .arg(i.Montos.size() == 1 ? QStringLiteral("El impuesto código %1 (ImptoReten)").arg(i.Codigo)
                                                  : nombre);
                bases = {*margen};
                base = QStringLiteral("su margen de comercialización");
            } else if (i.Codigo == QLatin1String("15")) {
                bases = {baseIva};
                base = QStringLiteral("su monto neto");
            } else if (i.Codigo == QLatin1String("17") && faenamiento) {
                bases = {*faenamiento};
                base = QStringLiteral("su base de faenamiento (MntBase)");
            } else if (const auto c = lineas.PorCodigo.constFind(i.Codigo); c != lineas.PorCodigo.constEnd()) {
                bases = {bruto ? *c / (1 + tasaLey / 100) : *c};
                if (lineas.Afectas != 0)
                    bases.push_back(*c / lineas.Afectas * montoNeto);
                base = QStringLiteral("las líneas del detalle con ese código (CodImpAdic)");
            } else if (const auto e = lineas.Nombrados.constFind(i.Codigo); e != lineas.Nombrados.constEnd()) {
                // Exempt lines that name it (an exempt invoice's): their own amounts.
                bases = {*e};
                base = QStringLiteral("las líneas del detalle con ese código (CodImpAdic)");
            } else {
                bases = {montoNeto};
                base = QStringLiteral("su monto neto");
            }
            // Under a peso for one entry; each further entry, rounded to the peso by itself, adds its half.
            const Cifra tolerancia = 1 + 0.5 * Cifra(i.Montos.size() - 1);
            const bool cuadra = std::any_of(bases.begin(), bases.end(), [&](Cifra b) {
                return i.Monto > b * tasaMenor / 100 - tolerancia && i.Monto < b * tasaMayor / 100 + tolerancia;
            });
            if (!cuadra && tasaMenor == tasaMayor)
                return QStringLiteral("%1 no es el %2 % de %3 (%4), que es %5.")
                    .arg(nombre, TextoMonto(tasaMayor), base, TextoMonto(std::round(bases.front() * 10000) / 10000),
                         TextoMonto(std::round(bases.front() * tasaMayor / 100)));
            if (!cuadra)
                return QStringLiteral("%1 no está entre el %2 % y el %3 % de %4 (%5), que son %6 y %7.")
                    .arg(nombre, TextoMonto(tasaMenor), TextoMonto(tasaMayor), base,
                         TextoMonto(std::round(bases.front() * 10000) / 10000),
                         TextoMonto(std::round(bases.front() * tasaMenor / 100)),
                         TextoMonto(std::round(bases.front() * tasaMayor / 100)));
        }
        (PesoImpuestoDTE(i.Codigo) == TPesoImpuesto::Suma ? adicionales : retenido) += i.Monto;
    }
    // A tax at the law's rate that lines name is declared in the totals, unless it comes to less than a peso.
    for (auto c = lineas.PorCodigo.constBegin(); c != lineas.PorCodigo.constEnd(); ++c) {
        const std::optional<Cifra> ley = TasaLegalImpuestoDTE(c.key(), fecha);
        if (!ley || baseFueraDeLineas(c.key()) || PesoImpuestoDTE(c.key()) != TPesoImpuesto::Suma ||
            std::any_of(impuestos.begin(), impuestos.end(), [&](const TImpuesto& i) { return i.Codigo == c.key(); }))
            continue;
        const Cifra calculado = (bruto ? c.value() / (1 + tasaLey / 100) : c.value()) * *ley / 100;
        if (calculado >= 1)
            return QStringLiteral("Las líneas del detalle con el impuesto código %1 (CodImpAdic) suman %2, y el "
                                  "documento no declara ese impuesto (ImptoReten), que es %3.")
                .arg(c.key(), TextoMonto(c.value()), TextoMonto(std::round(calculado)));
    }
    if (retenido > montoIva + 1)
        return QStringLiteral("El IVA retenido (%1) es mayor que el IVA del documento (%2).")
            .arg(TextoMonto(retenido), TextoMonto(montoIva));

    // The amounts the format carries beside the parts, each with its one place in the total: the VAT not retained
    // is the part of the VAT a retention left, already in the total; the constructors' special credit, at most 65 %
    // of the VAT rounded to the peso, comes off; the deposit on containers, as the container lines
    // (IndExe 3) carry it, is added; the commissions of a settlement invoice (type 43), or of a note that corrects
    // one, come off.
    if (const Cifra noRetenido = Monto(totales, QStringLiteral("IVANoRet")).value_or(0); noRetenido != 0) {
        if (retenido == 0)
            return QStringLiteral("El documento informa IVA no retenido (IVANoRet %1) sin una retención de IVA "
                                  "(ImptoReten).")
                .arg(TextoMonto(noRetenido));
        if (noRetenido > montoIva - retenido + 1)
            return QStringLiteral("El IVA no retenido (IVANoRet %1) es mayor que el IVA (%2) menos el IVA retenido "
                                  "(%3).")
                .arg(TextoMonto(noRetenido), TextoMonto(montoIva), TextoMonto(retenido));
    }
    const Cifra credito = Monto(totales, QStringLiteral("CredEC")).value_or(0);
    // The authority rounds the 65 % to the peso, half up (the VAT by 65 is exact, and so is its hundredth at a half).
    const Cifra creditoMaximo = std::round(montoIva * 65 / 100);
    if (credito != 0 && credito > creditoMaximo + 0.00005)
        return QStringLiteral("El crédito especial de empresas constructoras (CredEC %1) es mayor que el 65 % del IVA "
                              "del documento (%2).")
            .arg(TextoMonto(credito), TextoMonto(creditoMaximo));
    const Cifra garantia = Monto(totales, QStringLiteral("GrntDep")).value_or(0);
    if (garantia != 0 && std::abs(garantia - lineas.Envases) > 0.5)
        return QStringLiteral("La garantía por depósito de envases (GrntDep %1) no es la de las líneas de envases "
                              "del detalle (IndExe 3), que suman %2.")
            .arg(TextoMonto(garantia), TextoMonto(lineas.Envases));
    Cifra comisiones = 0;
    const xml::Element com = totales.FirstChild(QStringLiteral("Comisiones"));
    const bool liquidacion = tipo == 43 || (nota && referidos.contains(43));
    for (const char* c : {"ValComNeto", "ValComExe", "ValComIVA"}) {
        const Cifra enTotales = std::abs(Monto(com, QLatin1String(c)).value_or(0));
        Cifra enLineas = 0;
        for (const xml::Element& l : documento.Children(QStringLiteral("Comisiones")))
            enLineas += std::abs(Monto(l, QLatin1String(c)).value_or(0));
        const Cifra v = enTotales != 0 ? enTotales : enLineas;
        if (v == 0)
            continue;
        if (!liquidacion)
            return QStringLiteral("El documento tipo %1 informa comisiones (%2 %3), que solo lleva una "
                                  "liquidación-factura (tipo 43) o una nota que corrige una (TpoDocRef 43).")
                .arg(QString::number(tipo), QLatin1String(c), TextoMonto(v));
        comisiones += enTotales;
    }
    if (liquidacion) {
        if (QString motivo = ContradiccionComisiones(documento, totales, tasaLey); !motivo.isEmpty())
            return motivo;
    }

    // An invoice or a note states the parts of its total.
    if (!boleta && !guia && total && *total != 0 && !neto && !exento)
        return QStringLiteral("El documento tipo %1 informa solo su total (MntTotal %2), sin el monto neto (MntNeto) "
                              "ni el exento (MntExe) que lo forman.")
            .arg(QString::number(tipo), TextoMonto(*total));

    // The lines after the global discounts and surcharges, under each reading issuers follow.
    const std::vector<std::pair<Cifra, Cifra>> deLineas = lineas.ConMonto
                                                              ? MontosDeLineas(documento, lineas, lineasExentas, pesos)
                                                              : std::vector<std::pair<Cifra, Cifra>>();

    // The parts make the total, to the peso. A receipt or a guide of the total alone has it from its lines (a guide's
    // with or without the VAT of its taxed lines); a receipt need not state its exempt amount, which its lines then
    // give (without lines with amounts, its net and VAT are only a part of its total).
    if (total) {
        if ((boleta || guia) && !neto && !exento && !iva) {
            std::vector<Cifra> sumas;
            for (const auto& [a, e] : deLineas) {
                sumas.push_back(a + e);
                if (guia)
                    sumas.push_back(a + std::round(a * tasaLey / 100) + e);
            }
            if (!sumas.empty() && std::none_of(sumas.begin(), sumas.end(), [&](Cifra s) {
                    return std::abs(*total - s) < (bruto ? 1 : 0.5) + 0.00005;
                }))
                return QStringLiteral("Las líneas del detalle, con los descuentos y recargos globales, suman %1 y el "
                                      "total del documento es %2.")
                    .arg(TextoMonto(std::round(sumas.front() * 10000) / 10000), TextoMonto(*total));
        } else {
            const Cifra partes = montoNeto + montoIva + adicionales - retenido - credito + garantia - comisiones;
            std::vector<Cifra> exentos = {montoExento};
            if (boleta && !exento && !deLineas.empty()) {
                exentos.clear();
                for (const auto& l : deLineas)
                    exentos.push_back(l.second);
            }
            const bool libre = boleta && !exento && deLineas.empty();
            const bool cuadra = std::any_of(exentos.begin(), exentos.end(), [&](Cifra e) {
                const Cifra diferencia = *total - (partes + e);
                return std::abs(diferencia) < 0.5 || (libre && diferencia > 0);
            });
            if (!cuadra) {
                const Cifra suma = partes + exentos.front();
                QString opcionales;
                if (credito != 0)
                    opcionales += QStringLiteral(" - crédito de empresas constructoras %1").arg(TextoMonto(credito));
                if (garantia != 0)
                    opcionales += QStringLiteral(" + garantía por depósito de envases %1").arg(TextoMonto(garantia));
                if (comisiones != 0)
                    opcionales += QStringLiteral(" - comisiones %1").arg(TextoMonto(comisiones));
                return QStringLiteral("Los montos del documento no cuadran: neto %1 + exento %2 + IVA %3 + impuestos "
                                      "adicionales %4 - IVA retenido %5%6 suman %7 y el total es %8.")
                    .arg(TextoMonto(montoNeto), TextoMonto(exentos.front()), TextoMonto(montoIva),
                         TextoMonto(adicionales), TextoMonto(retenido), opcionales, TextoMonto(AlDiezMilesimo(suma)),
                         TextoMonto(*total));
            }
        }
    }

    // The VAT is its base at the law's rate, rounded to the peso.
    if (iva && baseIva != 0) {
        const Cifra calculado = baseIva * tasaLey / 100;
        if (std::abs(*iva - calculado) >= 1)
            return QStringLiteral("El IVA del documento (%1) no es el %2 % de su monto neto%3 (%4), que es %5.")
                .arg(TextoMonto(*iva), TextoMonto(tasaLey),
                     conMargen ? QStringLiteral(" y su margen de comercialización") : QString(), TextoMonto(baseIva),
                     TextoMonto(std::round(calculado)));
    }

    // The detail lines, after the global discounts and surcharges, make the net and exempt amounts the document
    // states (a receipt's taxed lines, or a document's of gross amounts, its net amount and VAT), to the peso (a
    // peso for gross amounts, whose net and VAT are each rounded). A receipt need not state its exempt amount.
    if (!deLineas.empty() && (neto || exento || !(boleta || guia))) {
        // Gross lines of a document that states its net amount without its VAT make that net amount with the law's
        // VAT on it (a guide's may also carry its goods' value as its lines do).
        const std::optional<Cifra> afectoEsperado = !bruto ? std::optional<Cifra>(montoNeto)
                                                    : iva  ? std::optional<Cifra>(montoNeto + montoIva)
                                                    : neto ? std::optional<Cifra>(montoNeto * (1 + tasaLey / 100))
                                                           : std::nullopt;
        const std::optional<Cifra> exentoEsperado = exento ? exento : (boleta ? std::nullopt : std::optional<Cifra>(0));
        const Cifra tolerancia = (bruto ? 1 : 0.5) + 0.00005;
        QString motivo;
        bool cuadran = false;
        for (const auto& [afecto, exentoLineas] : deLineas) {
            const bool afectoCuadra = !afectoEsperado || std::abs(afecto - *afectoEsperado) <= tolerancia ||
                                      (guia && bruto && !iva && std::abs(afecto - montoNeto) <= tolerancia);
            const bool exentoCuadra = !exentoEsperado || std::abs(exentoLineas - *exentoEsperado) <= tolerancia;
            cuadran = cuadran || (afectoCuadra && exentoCuadra);
            if (motivo.isEmpty() && !afectoCuadra)
                motivo = QStringLiteral("Las líneas afectas del detalle, con los descuentos y recargos globales, "
                                        "suman %1 y %2.")
                             .arg(TextoMonto(AlDiezMilesimo(afecto)),
                                  !neto ? QStringLiteral("el documento no informa monto neto (MntNeto)")
                                  : bruto && !iva
                                      ? QStringLiteral("el monto neto del documento (%1) con el %2 % de IVA es %3")
                                            .arg(TextoMonto(montoNeto), TextoMonto(tasaLey),
                                                 TextoMonto(std::round(*afectoEsperado)))
                                      : QStringLiteral("el monto neto%1 del documento es %2")
                                            .arg(bruto ? QStringLiteral(" más el IVA") : QString(),
                                                 TextoMonto(*afectoEsperado)));
            else if (motivo.isEmpty() && !exentoCuadra)
                motivo =
                    QStringLiteral("Las líneas exentas del detalle, con los descuentos y recargos globales, "
                                   "suman %1 y %2.")
                        .arg(
                            TextoMonto(AlDiezMilesimo(exentoLineas)),
                            exento
                                ? QStringLiteral("el monto exento del documento es %1").arg(TextoMonto(*exentoEsperado))
                                : QStringLiteral("el documento no informa monto exento (MntExe)"));
        }
        if (!cuadran)
            return motivo;
    }

    // Every line's amount is what its quantity, price, discount and surcharge make.
    if (QString motivo = ContradiccionLineas(documento, pesos ? 1 : 0.01, bruto ? 1 + tasaLey / 100 : 1);
        !motivo.isEmpty())
        return motivo;

    // A declared margin or slaughter base is no larger than the lines it comes from: the margins or bases the lines
    // state (Retenedor), else the taxed lines' net amount (the net amount without lines with amounts).
    const Cifra afectasNetas =
        lineas.ConMonto ? (bruto ? lineas.Afectas / (1 + tasaLey / 100) : lineas.Afectas) : montoNeto;
    const struct {
        const char* Total;
        const char* Linea;
        const char* Nombre;
    } bases[] = {{"MntMargenCom", "MntMargComer", "un margen de comercialización"},
                 {"MntBase", "MntBaseFaena", "una base de faenamiento"}};
    for (const auto& b : bases) {
        const Cifra declarado = Monto(totales, QLatin1String(b.Total)).value_or(0);
        if (declarado == 0)
            continue;
        const std::optional<Cifra> deLineasRetenedor = SumaRetenedor(documento, QLatin1String(b.Linea));
        const Cifra limite = deLineasRetenedor ? *deLineasRetenedor : std::max(afectasNetas, montoNeto);
        if (declarado > limite + 0.5 + 0.00005)
            return QStringLiteral("El documento informa %1 (%2 %3) mayor que %4, que suman %5.")
                .arg(QString::fromUtf8(b.Nombre), QLatin1String(b.Total), TextoMonto(declarado),
                     deLineasRetenedor ? QStringLiteral("el de sus líneas (%1)").arg(QLatin1String(b.Linea))
                                       : QStringLiteral("sus líneas afectas"),
                     TextoMonto(AlDiezMilesimo(limite)));
    }

    // The VAT of the issuer's own and of third parties (IVAProp, IVATerc) make the VAT.
    const std::optional<Cifra> propio = Monto(totales, QStringLiteral("IVAProp"));
    const std::optional<Cifra> terceros = Monto(totales, QStringLiteral("IVATerc"));
    if ((propio || terceros) && !Cuadra(montoIva, propio.value_or(0) + terceros.value_or(0), 0.5))
        return QStringLiteral(
                   "El IVA propio (IVAProp %1) y el de terceros (IVATerc %2) suman %3 y el IVA del documento "
                   "es %4.")
            .arg(TextoMonto(propio.value_or(0)), TextoMonto(terceros.value_or(0)),
                 TextoMonto(propio.value_or(0) + terceros.value_or(0)), TextoMonto(montoIva));

    // What is not billed is what the lines outside the sale carry (a MontoNF of 0 says nothing is; when the lines
    // carry no amounts, nothing ties it).
    if (const std::optional<Cifra> nf = Monto(totales, QStringLiteral("MontoNF")); nf && *nf != 0 && lineas.ConMonto) {
        const std::vector<Cifra> lecturas = MontosNoFacturables(documento, lineas, pesos);
        if (std::none_of(lecturas.begin(), lecturas.end(),
                         [&](Cifra v) { return Cuadra(*nf, v, pesos ? 0.5 : 0.005); }))
            return QStringLiteral("El monto no facturable del documento (MontoNF %1) no es el de sus líneas no "
                                  "facturables (IndExe 2, menos las de IndExe 6, con sus descuentos y recargos "
                                  "globales no facturables), que suman %2.")
                .arg(TextoMonto(*nf), TextoRedondeado(lecturas.front(), pesos ? 1 : 0.01));
    }

    // The amounts of the period: the total and what is not billed (MontoPeriodo), then the balance before
    // (VlrPagar).
    const std::optional<Cifra> periodo = Monto(totales, QStringLiteral("MontoPeriodo"));
    const Cifra noFacturable = Monto(totales, QStringLiteral("MontoNF")).value_or(0);
    const Cifra delPeriodo = total.value_or(0) + noFacturable;
    if (periodo && !Cuadra(*periodo, delPeriodo, 0.5))
        return QStringLiteral("El monto del período (MontoPeriodo %1) no es el total (%2) más el monto no facturable "
                              "(MontoNF %3), que suman %4.")
            .arg(TextoMonto(*periodo), TextoMonto(total.value_or(0)), TextoMonto(noFacturable), TextoMonto(delPeriodo));
    if (const std::optional<Cifra> pagar = Monto(totales, QStringLiteral("VlrPagar"))) {
        const Cifra anterior = Monto(totales, QStringLiteral("SaldoAnterior")).value_or(0);
        const Cifra calculado = periodo.value_or(delPeriodo) + anterior;
        if (!Cuadra(*pagar, calculado, 0.5))
            return QStringLiteral("El valor a pagar (VlrPagar %1) no es el monto del período (%2) más el saldo "
                                  "anterior (SaldoAnterior %3), que suman %4.")
                .arg(TextoMonto(*pagar), TextoMonto(periodo.value_or(delPeriodo)), TextoMonto(anterior),
                     TextoMonto(calculado));
    }

    // The totals in another currency are the document's by its exchange rate.
    return ContradiccionOtraMoneda(
        totales, documento.FirstChild(QStringLiteral("Encabezado")).FirstChild(QStringLiteral("OtraMoneda")), pesos);
}

TResultadoRecepcion RecibirEnvioProveedor(const QByteArray& envio, TDocumentos& Docs, const TConfigRecepcion& Config,
                                          const QByteArray& codificacion)
{
    TResultadoRecepcion r;
    const int primero = Docs.Count();
    const auto rechazarEnvio = [&](TEstadoRecepEnv estado, const QString& motivo) {
        r.EstadoEnvio = estado;
        r.MotivoEnvio = motivo;
        r.Fallas << QStringLiteral("%1: %2").arg(DescripcionEstadoRecepEnv(estado), motivo);
        Docs.estadoRecepcionEnvio = QString::number(int(estado));
        // The documents of a refused envelope are not received either.
        const TEstadoRecepDTE deDocumento = estado == ereErrorFirma                 ? erdErrorFirma
                                            : estado == ereRutReceptorNoCorresponde ? erdErrorRutReceptor
                                                                                    : erdErrorIndefinido;
        for (int i = primero; i < Docs.Count(); ++i)
            MarcarDocumento(*Docs.GetDocumento(i), deDocumento, motivo);
        r.NoRecibidos = r.Documentos;
        return r;
    };

    // 1. Legible (and not a flood of documents, counted before any tree is built).
    xml::Document doc;
    try {
        VerificarCantidadDocumentos(envio);
        doc = TDTESIIDocXMLUtils::ParseRecibido(envio, codificacion);
    } catch (const Exception& e) {
        return rechazarEnvio(ereArchivoIlegible, e.Message());
    }
    const xml::Element raiz = doc.Root();

    // The envelope signature covers its SetDTE as the supplier signed it, with what the supplier's system added
    // after each DTE's signature: it is checked before those additions are taken out (its verdict counts after the
    // schema's). It verifies, and its one reference is the SetDTE that is read.
    const xml::Element set = SetDTEFirmado(raiz);
    const xml::Element firma = raiz.FirstChild(QStringLiteral("Signature"));
    QString errorFirmaSobre;
    if (!firma) {
        errorFirmaSobre = QStringLiteral("El envío no está firmado.");
    } else if (QString e; !VerificarFirmaElemento(raiz, raiz, e)) {
        errorFirmaSobre = QStringLiteral("La firma del envío no es válida (%1).").arg(e);
    } else if (const xml::Element cubierto = ElementoFirmado(raiz, SetDeEnvio(), e); !cubierto || !(cubierto == set)) {
        errorFirmaSobre = QStringLiteral("La firma del envío no cubre su SetDTE (%1).")
                              .arg(e.isEmpty() ? QStringLiteral("se leyó otro SetDTE") : e);
    }

    // One tree for the reader, the schema and the DTEs' signatures: what was added after the DTEs' signatures is
    // taken out first, and they all work on what is left.
    QHash<_xmlNode*, QString> extensionesNoAdmitidas;
    const bool extensionesQuitadas = QuitarExtensionesDeDTEs(raiz, extensionesNoAdmitidas);
    // After the envelope's signature nothing is taken out (the schema refuses it), but a copy of what the envelope
    // signature signs there is a signature fault.
    QString extensionSobre;
    for (const xml::Element& e : ElementosTrasFirma(raiz)) {
        if (extensionSobre.isEmpty())
            extensionSobre = MotivoExtensionNoAdmitida(e, SetDeEnvio(), IdsReferenciados(raiz));
    }
    QString errorLectura;
    try {
        TDTEDocumentosAdapter lector;
        lector.FillArbol(Docs, raiz);
    } catch (const Exception& e) {
        errorLectura = e.Message();
    }
    // The DTEs whose document the answer cannot name are counted among the envelope's documents, not received.
    int noAdmitidos = 0;
    for (const xml::Element& dte : set.Children(QStringLiteral("DTE"))) {
        if (const xml::Element d = DocumentoDeDTE(dte); d && !MotivoDocumentoNoAdmitido(d).isEmpty())
            ++noAdmitidos;
    }
    r.Documentos = Docs.Count() - primero + noAdmitidos;
    if (!extensionSobre.isEmpty())
        return rechazarEnvio(ereErrorFirma,
                             QStringLiteral("La firma del envío no es válida (%1).").arg(extensionSobre));

    // 2. Schema.
    if (Config.CarpetaEsquemas.trimmed().isEmpty())
        return rechazarEnvio(ereErrorIndefinido,
                             QStringLiteral("No se ha definido la carpeta de los esquemas del SII."));
    try {
        const std::shared_ptr<const xml::Schema> esquema = EsquemaEnvio(Config.CarpetaEsquemas);
        // The bytes as they came when nothing was taken out (read in the encoding the envelope was read in: its own,
        // or the one forced or guessed for it), else the tree that is left.
        const QString errores = extensionesQuitadas ? esquema->ValidateTree(doc.Native())
                                                    : esquema->Validate(envio, doc.Encoding().toLatin1());
        if (!errores.isEmpty()) {
            // The refusal is said in Spanish; the validator's own words stay in the log.
            ManagedLog().Write(ltError, QStringLiteral("Recepción: el envío no cumple el esquema: %1 [validador: %2]")
                                            .arg(errores, xml::PalabrasDelValidador()));
            return rechazarEnvio(ereErrorSchema, ConDocumentoDeLaLinea(errores, raiz));
        }
    } catch (const Exception& e) {
        return rechazarEnvio(ereErrorIndefinido, e.Message());
    }
    if (!errorLectura.isEmpty())
        return rechazarEnvio(ereErrorSchema, errorLectura);

    // 3. The envelope signature (checked above).
    if (!errorFirmaSobre.isEmpty())
        return rechazarEnvio(ereErrorFirma, errorFirmaSobre);

    // The signers' certificates come from a recognised certification authority, when the installation names them.
    std::shared_ptr<const crypto::Certificadoras> certificadoras;
    if (!Config.CarpetaCertificadoras.trimmed().isEmpty()) {
        try {
            certificadoras = CertificadorasDe(Config.CarpetaCertificadoras);
        } catch (const Exception& e) {
            return rechazarEnvio(ereErrorIndefinido, e.Message());
        }
        const QString motivo = VerificarCertificado(raiz, *certificadoras,
                                                    MomentoFirma(Valor(set, QStringLiteral("Caratula/TmstFirmaEnv"))));
        if (!motivo.isEmpty())
            return rechazarEnvio(ereErrorFirma,
                                 QStringLiteral("El certificado de la firma del envío no es válido (%1).").arg(motivo));
    }

    // 4. Addressed to us.
    const QString empresa = NormalizarRut(Config.RutEmpresa);
    if (Config.RutEmpresa.trimmed().isEmpty())
        return rechazarEnvio(ereErrorIndefinido, QStringLiteral("No se ha indicado el RUT de la empresa receptora."));
    if (NormalizarRut(Docs.rutDestinoCaratula) != empresa)
        return rechazarEnvio(ereRutReceptorNoCorresponde,
                             QStringLiteral("El envío está dirigido al RUT %1, no al de la empresa (%2).")
                                 .arg(Docs.rutDestinoCaratula.trimmed(), Config.RutEmpresa.trimmed()));
    Docs.estadoRecepcionEnvio = QString::number(int(ereRecibidoConforme));

    // Each document, in the order the reader took them.
    const QString texto = Decodificar(envio, doc.Encoding());
    QSet<QString> vistos;
    for (int i = 0; i < primero; ++i) {
        const TDocumento& d = *Docs.GetDocumento(i);
        vistos.insert(QStringLiteral("%1|%2|%3")
                          .arg(NormalizarRut(d.cabecera.emisor.rutEmisor))
                          .arg(d.cabecera.idDoc.tipoDTE)
                          .arg(d.cabecera.idDoc.folio));
    }
    int indice = primero;
    qsizetype cursorTimbres = 0;
    const std::shared_ptr<const TLlavesAutoridadCAF> llavesInstalacion =
        Config.LlavesCAF ? nullptr : TLlavesAutoridadCAF::Instalacion();
    const TLlavesAutoridadCAF& llavesCAF = Config.LlavesCAF ? *Config.LlavesCAF : *llavesInstalacion;
    for (const xml::Element& dte : set.Children(QStringLiteral("DTE"))) {
        const xml::Element documento = DocumentoDeDTE(dte);
        if (!documento)
            continue;
        // A settlement invoice or an export document is refused by name, never passed over: the reader does not take
        // it, and its line says so.
        if (const QString no = MotivoDocumentoNoAdmitido(documento); !no.isEmpty()) {
            ++r.NoRecibidos;
            const QString linea = QStringLiteral("T%1F%2: DTE No Recibido - %3")
                                      .arg(Valor(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE")),
                                           Valor(documento, QStringLiteral("Encabezado/IdDoc/Folio")), no);
            r.Fallas << linea;
            ManagedLog().Write(ltError,
                               QStringLiteral("Recepción de %1: %2")
                                   .arg(Valor(documento, QStringLiteral("Encabezado/Emisor/RUTEmisor")), linea));
            continue;
        }
        if (indice >= Docs.Count())
            continue;
        TDocumento& d = *Docs.GetDocumento(indice++);
        const QString clave = QStringLiteral("%1|%2|%3")
                                  .arg(NormalizarRut(d.cabecera.emisor.rutEmisor))
                                  .arg(d.cabecera.idDoc.tipoDTE)
                                  .arg(d.cabecera.idDoc.folio);
        TEstadoRecepDTE estado = erdRecibidoOK;
        QString motivo;
        QString error;
        if (const auto no = extensionesNoAdmitidas.constFind(dte.Native()); no != extensionesNoAdmitidas.constEnd()) {
            estado = erdErrorFirma;
            motivo = QStringLiteral("La firma del documento no es válida (%1).").arg(*no);
        } else if (!VerificarFirmaDTE(dte, error)) {
            estado = erdErrorFirma;
            motivo = QStringLiteral("La firma del documento no es válida (%1).").arg(error);
        } else if (certificadoras &&
                   !(error = VerificarCertificado(dte, *certificadoras,
                                                  MomentoFirma(Valor(documento, QStringLiteral("TmstFirma")))))
                        .isEmpty()) {
            estado = erdErrorFirma;
            motivo = QStringLiteral("El certificado de la firma del documento no es válido (%1).").arg(error);
        } else if (NormalizarRut(d.cabecera.emisor.rutEmisor) != NormalizarRut(Docs.rutEmisorCaratula)) {
            estado = erdErrorRutEmisor;
            motivo = QStringLiteral("El RUT emisor del documento (%1) no es el del envío (%2).")
                         .arg(d.cabecera.emisor.rutEmisor, Docs.rutEmisorCaratula);
        } else if (NormalizarRut(d.cabecera.receptor.rutRecep) != empresa) {
            estado = erdErrorRutReceptor;
            motivo = QStringLiteral("El RUT receptor del documento (%1) no es el de la empresa.")
                         .arg(d.cabecera.receptor.rutRecep);
        } else {
            try {
                motivo = VerificarTimbre(documento, texto, cursorTimbres, llavesCAF);
            } catch (const Exception& e) {
                motivo = QStringLiteral("No se pudo verificar el timbre electrónico (%1).").arg(e.Message());
            }
            // The stamp binds the total only: the amounts behind it must agree with it and with each other.
            if (motivo.isEmpty())
                motivo = ContradiccionMontos(documento);
            if (!motivo.isEmpty()) {
                estado = erdErrorIndefinido;
            } else if (vistos.contains(clave) ||
                       (Config.YaRecibido && Config.YaRecibido(d.cabecera.emisor.rutEmisor, d.cabecera.idDoc.tipoDTE,
                                                               d.cabecera.idDoc.folio))) {
                estado = erdDTERepetido;
                motivo = QStringLiteral("El documento ya fue recibido.");
            }
        }
        MarcarDocumento(d, estado, motivo);
        if (estado != erdRecibidoOK) {
            ++r.NoRecibidos;
            r.Fallas << QStringLiteral("%1: %2 %3").arg(NombreDocumento(d), DescripcionEstadoRecepDTE(estado), motivo);
        } else {
            vistos.insert(clave);
            if (!certificadoras) {
                const QString aviso = QStringLiteral("%1: %2, %3")
                                          .arg(NombreDocumento(d), DescripcionEstadoRecepDTE(estado),
                                               QString::fromLatin1(AvisoCertificadoNoVerificado));
                r.Avisos << aviso;
                ManagedLog().Write(ltAudit,
                                   QStringLiteral("Recepción de %1: %2").arg(d.cabecera.emisor.rutEmisor, aviso));
            }
        }
    }
    return r;
}
