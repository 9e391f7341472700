#include "tools/sii-simulado/VerificadorEnvio.h"

#include "dte/model/uSIIReglas.h"
#include "dte/reception/uDTEVerificacionRecepcion.h"
#include "dte/signature/uDTESign.h"
#include "platform/xml/Dom.h"
#include "tools/sii-simulado/FirmaXmlsec.h"

#include "EmpresasIncorporadas.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlschemas.h>

namespace sim {

namespace {

const char RutSII[] = "60803000-K";

xml::Document Leer(const QByteArray& bytes, const QByteArray& codificacion = QByteArray(), bool textoCompacto = false)
{
    xml::ParseOptions o;
    o.Encoding = codificacion;
    o.CompactText = textoCompacto;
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

// The same without trimming: names compared character for character.
QString HijoExacto(const xml::Element& e, const QString& ruta)
{
    xml::Element actual = e;
    for (const QString& parte : ruta.split(QLatin1Char('/'))) {
        actual = actual.FirstChild(parte);
        if (actual.IsNull())
            return QString();
    }
    return actual.Text();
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
    if (raiz == QLatin1String("RespuestaDTE"))
        return QStringLiteral("RespuestaEnvioDTE_v10.xsd");
    if (raiz == QLatin1String("EnvioRecibos"))
        return QStringLiteral("EnvioRecibos_v10.xsd");
    return QString();
}

// The upload state's text: the authority's words for the code, then what was found.
QString GlosaEstado(const char* codigo, const QString& detalle)
{
    return DescripcionEstadoEnvioBoleta(QString::fromLatin1(codigo)) + QStringLiteral(": ") + detalle;
}

bool MismoRut(const QString& a, const QString& b) { return RutNormalizado(a) == RutNormalizado(b); }

// Two amounts written as whole numbers (or, failing that, as the same text).
bool MismoMonto(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const qint64 x = a.toLongLong(&okA), y = b.toLongLong(&okB);
    return okA && okB ? x == y : a.trimmed() == b.trimmed();
}

// Two byte strings as one key, neither able to pass for part of the other.
QByteArray Clave(const QByteArray& a, const QByteArray& b) { return QByteArray::number(a.size()) + ':' + a + b; }

}  // namespace

// What the stamps' checks of one verifier keep, by the exact bytes they judged: every document of an envelope (and
// of many envelopes) carries the same CAF, whose key is made again and whose authority's signature is checked again
// for each one otherwise. A few hundred CAFs at most are kept.
class VerificadorEnvio::CafsVistos {
public:
    // The CAF's key of those modulus and exponent bytes (made by FromComponents, which raises as it does).
    crypto::RsaKey Llave(const QByteArray& m, const QByteArray& e)
    {
        const QByteArray clave = Clave(m, e);
        {
            const std::lock_guard<std::mutex> g(FCerrojo);
            const auto it = FLlaves.find(clave);
            if (it != FLlaves.end())
                return it->second;
        }
        const crypto::RsaKey llave = crypto::RsaKey::FromComponents(m, e);
        const std::lock_guard<std::mutex> g(FCerrojo);
        if (FLlaves.size() < Maximo)
            FLlaves.emplace(clave, llave);
        return llave;
    }

    // Whether the authority signed the CAF's data `da` (its bytes as written) with `frma`.
    bool FirmadoPorAutoridad(const crypto::RsaKey& autoridad, const QByteArray& da, const QByteArray& frma)
    {
        const QByteArray clave = Clave(da, frma);
        {
            const std::lock_guard<std::mutex> g(FCerrojo);
            const auto it = FVeredictos.find(clave);
            if (it != FVeredictos.end())
                return it->second;
        }
        const bool valido = autoridad.VerifySha1(TextoFirmadoBloque(da), frma);
        const std::lock_guard<std::mutex> g(FCerrojo);
        if (FVeredictos.size() < Maximo)
            FVeredictos.emplace(clave, valido);
        return valido;
    }

private:
    static constexpr size_t Maximo = 256;
    std::mutex FCerrojo;
    std::map<QByteArray, crypto::RsaKey> FLlaves;
    std::map<QByteArray, bool> FVeredictos;
};

namespace {

// Checks a DTE's stamp against its document, its CAF and the folio range; fills `doc` with the first refusal.
// `cafs`, when given, keeps what was found of each CAF for the next documents.
void VerificarTimbre(const QByteArray& dteBytes, const xml::Element& documento, const crypto::RsaKey& autoridad,
                     VerificadorEnvio::CafsVistos* cafs, DocumentoRecibido& doc)
{
    const auto rechazar = [&doc](const QString& motivo) {
        if (doc.Aceptado) {
            doc.Aceptado = false;
            doc.Codigo = QStringLiteral("FNA");
            doc.Motivo = motivo;
        }
        doc.Motivos.append(motivo);
    };
    const xml::Element ted = documento.FirstChild(QStringLiteral("TED"));
    const xml::Element dd = ted.FirstChild(QStringLiteral("DD"));
    if (ted.IsNull() || dd.IsNull()) {
        rechazar(QStringLiteral("El documento no tiene timbre electrónico"));
        return;
    }
    const QByteArray ddBytes = BloqueElemento(dteBytes, "DD");
    const xml::Element caf = dd.FirstChild(QStringLiteral("CAF"));
    const xml::Element da = caf.FirstChild(QStringLiteral("DA"));
    try {
        const QByteArray m = crypto::FromBase64(Hijo(da, QStringLiteral("RSAPK/M")).toLatin1());
        const QByteArray e = crypto::FromBase64(Hijo(da, QStringLiteral("RSAPK/E")).toLatin1());
        const crypto::RsaKey llaveCaf = cafs ? cafs->Llave(m, e) : crypto::RsaKey::FromComponents(m, e);
        const QByteArray frmt = crypto::FromBase64(ted.FirstChild(QStringLiteral("FRMT")).Text().toLatin1());
        if (!llaveCaf.VerifySha1(TextoFirmadoBloque(ddBytes), frmt))
            rechazar(QStringLiteral("Firma del timbre electrónico (TED) inválida"));

        const QByteArray daBytes = BloqueElemento(ddBytes, "DA");
        const QByteArray frma = crypto::FromBase64(caf.FirstChild(QStringLiteral("FRMA")).Text().toLatin1());
        if (!(cafs ? cafs->FirmadoPorAutoridad(autoridad, daBytes, frma)
                   : autoridad.VerifySha1(TextoFirmadoBloque(daBytes), frma)))
            rechazar(QStringLiteral("CAF no emitido por el SII"));
    } catch (const Exception& ex) {
        rechazar(QStringLiteral("Timbre electrónico ilegible (%1)").arg(ex.Message()));
        return;
    }

    // The CAF's own data: issuer, type, range.
    const qint64 desde = Hijo(da, QStringLiteral("RNG/D")).toLongLong();
    const qint64 hasta = Hijo(da, QStringLiteral("RNG/H")).toLongLong();
    if (doc.Folio < desde || doc.Folio > hasta)
        rechazar(QStringLiteral("Folio %1 fuera del rango autorizado %2-%3").arg(doc.Folio).arg(desde).arg(hasta));
    if (Hijo(da, QStringLiteral("TD")).toInt() != doc.Tipo || !MismoRut(Hijo(da, QStringLiteral("RE")), doc.RutEmisor))
        rechazar(QStringLiteral("El CAF no corresponde al emisor o al tipo de documento"));

    // The stamp's data against the document it stamps.
    const xml::Element enc = documento.FirstChild(QStringLiteral("Encabezado"));
    const xml::Element primeraLinea = documento.FirstChild(QStringLiteral("Detalle"));
    struct Campo {
        const char* Nombre;
        bool Igual;
        QString EnTimbre;
        QString EnDocumento;
    };
    const QString re = Hijo(dd, QStringLiteral("RE")), rr = Hijo(dd, QStringLiteral("RR"));
    const QString rsr = HijoExacto(dd, QStringLiteral("RSR")), it1 = HijoExacto(dd, QStringLiteral("IT1"));
    const QString rznSocRecep = HijoExacto(enc, QStringLiteral("Receptor/RznSocRecep")).left(40);
    const QString nmbItem = HijoExacto(primeraLinea, QStringLiteral("NmbItem")).left(40);
    const QString mnt = Hijo(dd, QStringLiteral("MNT")), mntTotal = Hijo(enc, QStringLiteral("Totales/MntTotal"));
    const Campo campos[] = {
        {"RE", MismoRut(re, doc.RutEmisor), re, doc.RutEmisor},
        {"TD", Hijo(dd, QStringLiteral("TD")).toInt() == doc.Tipo, Hijo(dd, QStringLiteral("TD")),
         QString::number(doc.Tipo)},
        {"F", Hijo(dd, QStringLiteral("F")).toLongLong() == doc.Folio, Hijo(dd, QStringLiteral("F")),
         QString::number(doc.Folio)},
        {"FE", Hijo(dd, QStringLiteral("FE")) == doc.FchEmis, Hijo(dd, QStringLiteral("FE")), doc.FchEmis},
        {"RR", MismoRut(rr, doc.RutRecep), rr, doc.RutRecep},
        {"RSR", rsr == rznSocRecep, rsr, rznSocRecep},
        {"MNT", MismoMonto(mnt, mntTotal), mnt, mntTotal},
        {"IT1", it1 == nmbItem, it1, nmbItem},
    };
    for (const Campo& c : campos) {
        if (!c.Igual)
            rechazar(QStringLiteral("El timbre no corresponde al documento: %1 es \"%2\" en el timbre y \"%3\" en el "
                                    "documento")
                         .arg(QLatin1String(c.Nombre), c.EnTimbre, c.EnDocumento));
    }
    // A stamp made before its CAF was authorised.
    const QString tsted = Hijo(dd, QStringLiteral("TSTED")), fa = Hijo(da, QStringLiteral("FA"));
    if (tsted.left(10) < fa)
        rechazar(QStringLiteral("El timbre (TSTED %1) es anterior a la autorización del CAF (FA %2)").arg(tsted, fa));
}

// Processor time of the calling thread, in nanoseconds.
qint64 CpuDelHilo()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The processor time the helper threads of this thread's checks spent (NanosegundosCpuAyudantes).
thread_local qint64 gCpuAyudantes = 0;

// Runs Tarea(0) .. Tarea(n - 1), each exactly once, on up to `maximo` threads (0: one per core), this one among
// them; the first failure is raised once all are done. The helpers' processor time is this thread's
// (NanosegundosCpuAyudantes).
void EnParalelo(int n, int maximo, const std::function<void(int)>& Tarea)
{
    constexpr int PorHilo = 16;  // fewer tasks than this for each thread are not worth one
    const int nucleos = qMax(1, int(std::thread::hardware_concurrency()));
    const int tope = maximo > 0 ? qMin(maximo, nucleos) : nucleos;
    const int hilos = qBound(1, tope, qMax(1, n / PorHilo));
    std::atomic<int> siguiente{0};
    std::exception_ptr falla;
    std::mutex cerrojo;
    const auto trabajar = [&] {
        for (int i = siguiente++; i < n; i = siguiente++) {
            try {
                Tarea(i);
            } catch (...) {
                const std::lock_guard<std::mutex> g(cerrojo);
                if (!falla)
                    falla = std::current_exception();
            }
        }
    };
    std::atomic<qint64> cpuOtros{0};
    std::vector<std::thread> otros;
    for (int k = 1; k < hilos; ++k)
        otros.emplace_back([&] {
            const qint64 inicio = CpuDelHilo();
            trabajar();
            cpuOtros += CpuDelHilo() - inicio;
        });
    trabajar();
    for (std::thread& t : otros)
        t.join();
    gCpuAyudantes += cpuOtros.load();
    if (falla)
        std::rethrow_exception(falla);
}

// The text of a refused signature for the upload's answer.
QString TextoFirma(const QString& que, const VeredictoFirma& v) { return QStringLiteral("%1: %2").arg(que, v.Motivo); }

struct DocLibre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The DTE element copied into a document of its own together with the namespace declarations it inherits in the
// envelope, which is all Canonical XML takes from outside a subtree: its signature verifies there exactly as inside
// the envelope, without walking the whole envelope for each DTE. Null when an ancestor carries xml:* attributes
// (which Canonical XML carries over too): the caller then checks it in the envelope itself.
std::unique_ptr<xmlDoc, DocLibre> DTEConSuContexto(xmlNode* dte)
{
    for (xmlNode* a = dte->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
        for (xmlAttr* at = a->properties; at; at = at->next) {
            if (at->ns && xmlStrEqual(at->ns->href, XML_XML_NAMESPACE))
                return nullptr;
        }
    }
    std::unique_ptr<xmlDoc, DocLibre> doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* copia = doc ? xmlDocCopyNode(dte, doc.get(), 1) : nullptr;
    if (!copia)
        return nullptr;
    xmlDocSetRootElement(doc.get(), copia);
    for (xmlNode* a = dte->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
        for (xmlNs* ns = a->nsDef; ns; ns = ns->next) {
            if (!xmlSearchNs(doc.get(), copia, ns->prefix))
                xmlNewNs(copia, ns->href, ns->prefix);
        }
    }
    return doc;
}

}  // namespace

// VerificarDTE, keeping what it finds of the CAF in `cafs` when given.
static DocumentoRecibido VerificarDTE(const QByteArray& dteBytes, const crypto::RsaKey& llaveAutoridad,
                                      VerificadorEnvio::CafsVistos* cafs)
{
    DocumentoRecibido d;
    const auto rechazar = [&d](const QString& codigo, const QString& motivo) {
        if (d.Aceptado) {
            d.Aceptado = false;
            d.Codigo = codigo;
            d.Motivo = motivo;
        }
        d.Motivos.append(motivo);
    };
    try {
        const xml::Document solo = Leer(dteBytes, QByteArrayLiteral("ISO-8859-1"));
        const xml::Element documento = solo.Root().FirstChild(QStringLiteral("Documento"));
        const xml::Element enc = documento.FirstChild(QStringLiteral("Encabezado"));
        d.Tipo = Hijo(enc, QStringLiteral("IdDoc/TipoDTE")).toInt();
        d.Folio = Hijo(enc, QStringLiteral("IdDoc/Folio")).toLongLong();
        d.FchEmis = Hijo(enc, QStringLiteral("IdDoc/FchEmis"));
        d.RutEmisor = Hijo(enc, QStringLiteral("Emisor/RUTEmisor"));
        d.RutRecep = Hijo(enc, QStringLiteral("Receptor/RUTRecep"));
        d.MntTotal = Hijo(enc, QStringLiteral("Totales/MntTotal")).toLongLong();
        const VeredictoFirma v =
            VerificarFirmaXmlsec(solo.Native(), solo.Root().FirstChild(QStringLiteral("Signature")).Native(),
                                 Hijo(documento, QStringLiteral("TmstFirma")));
        if (!v.Valida())
            rechazar(QStringLiteral("FAU"), TextoFirma(QStringLiteral("Firma del DTE inválida"), v));
        VerificarTimbre(dteBytes, documento, llaveAutoridad, cafs, d);
        // Its amounts add up as the format has them: the parts make the total, each tax is its code's, the lines
        // make the parts.
        if (const QString montos = ContradiccionMontos(documento); !montos.isEmpty())
            rechazar(QStringLiteral("RCH"), QStringLiteral("Montos del documento inconsistentes: %1").arg(montos));
    } catch (const Exception& e) {
        rechazar(QStringLiteral("FAU"), e.Message());
    }
    return d;
}

DocumentoRecibido VerificarDTE(const QByteArray& dteBytes, const crypto::RsaKey& llaveAutoridad)
{
    return VerificarDTE(dteBytes, llaveAutoridad, nullptr);
}

// ---- Companies -------------------------------------------------------------------------------------------------------

EmpresasAutorizadas EmpresasAutorizadas::DelSimulador()
{
    EmpresasAutorizadas e;
    QString error;
    if (!e.CargarTexto(QString::fromUtf8(EmpresasIncorporadas), QStringLiteral("empresas.txt"), error))
        throw Exception(error);
    return e;
}

bool EmpresasAutorizadas::Cargar(const QString& archivo, QString& error)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: %2").arg(archivo, f.errorString());
        return false;
    }
    return CargarTexto(QString::fromUtf8(f.readAll()), archivo, error);
}

bool EmpresasAutorizadas::CargarTexto(const QString& texto, const QString& origen, QString& error)
{
    static const QRegularExpression fecha(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    int numero = 0;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        ++numero;
        if (const qsizetype c = linea.indexOf(QLatin1Char('#')); c >= 0)
            linea.truncate(c);
        const QStringList partes = linea.split(blancos, Qt::SkipEmptyParts);
        if (partes.isEmpty())
            continue;
        bool ok = (partes.size() == 3 || partes.size() == 5) && fecha.match(partes[1]).hasMatch();
        EmpresaAutorizada e;
        e.Rut = RutNormalizado(partes.value(0));
        e.Dte.Fecha = partes.value(1);
        bool okNumero = false;
        e.Dte.Numero = partes.value(2).toInt(&okNumero);
        ok = ok && okNumero;
        e.Boleta = e.Dte;
        if (ok && partes.size() == 5) {
            e.Boleta.Fecha = partes[3];
            e.Boleta.Numero = partes[4].toInt(&okNumero);
            ok = fecha.match(partes[3]).hasMatch() && okNumero;
        }
        if (!ok) {
            error = QStringLiteral("%1, línea %2: se esperaba \"RUT FchResol NroResol [FchResolBoleta "
                                   "NroResolBoleta]\"")
                        .arg(origen)
                        .arg(numero);
            return false;
        }
        Agregar(e);
    }
    return true;
}

void EmpresasAutorizadas::Agregar(const EmpresaAutorizada& empresa)
{
    EmpresaAutorizada e = empresa;
    e.Rut = RutNormalizado(e.Rut);
    FEmpresas[e.Rut] = e;
}

const EmpresaAutorizada* EmpresasAutorizadas::Buscar(const QString& rut) const
{
    const auto it = FEmpresas.find(RutNormalizado(rut));
    return it == FEmpresas.end() ? nullptr : &it->second;
}

// ---- Results ---------------------------------------------------------------------------------------------------------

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

QList<QByteArray> BloquesElemento(const QByteArray& texto, const QByteArray& nombre)
{
    QList<QByteArray> bloques;
    const QByteArray apertura = '<' + nombre;
    const QByteArray cierre = "</" + nombre + '>';
    qsizetype desde = 0;
    for (;;) {
        qsizetype inicio = texto.indexOf(apertura, desde);
        while (inicio >= 0) {
            const qsizetype sig = inicio + apertura.size();
            const char c = sig < texto.size() ? texto.at(sig) : '\0';
            if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
                break;
            inicio = texto.indexOf(apertura, sig);
        }
        if (inicio < 0)
            break;
        const qsizetype fin = texto.indexOf(cierre, inicio);
        if (fin < 0)
            break;
        bloques.append(texto.mid(inicio, fin + cierre.size() - inicio));
        desde = fin + cierre.size();
    }
    return bloques;
}

// ---- The file read -------------------------------------------------------------------------------------------------

namespace {

// The largest file read, as Leer takes it.
constexpr qsizetype MaximoArchivo = 32 * 1024 * 1024;

struct LecturaEnvio {
    const QByteArray* Bytes = nullptr;
    qsizetype Posicion = 0;
    bool Doctype = false;
};

int LeerTrozo(void* contexto, char* destino, int largo)
{
    auto& l = *static_cast<LecturaEnvio*>(contexto);
    const qsizetype n = std::min<qsizetype>(largo, l.Bytes->size() - l.Posicion);
    std::memcpy(destino, l.Bytes->constData() + l.Posicion, size_t(n));
    l.Posicion += n;
    return int(n);
}

// A DOCTYPE stops the stream: the file is read again by Leer, which refuses it.
void AlVerDoctype(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(contexto);
    static_cast<LecturaEnvio*>(ctxt->_private)->Doctype = true;
    xmlStopParser(ctxt);
}

}  // namespace

EnvioLeido::EnvioLeido() = default;

EnvioLeido::~EnvioLeido()
{
    if (FDoc)
        xmlFreeDoc(FDoc);
}

EnvioLeido::EnvioLeido(EnvioLeido&& otro) noexcept
    : FDoc(std::exchange(otro.FDoc, nullptr)), FLeido(std::move(otro.FLeido))
{}

EnvioLeido& EnvioLeido::operator=(EnvioLeido&& otro) noexcept
{
    if (this != &otro) {
        if (FDoc)
            xmlFreeDoc(FDoc);
        FDoc = std::exchange(otro.FDoc, nullptr);
        FLeido = std::move(otro.FLeido);
    }
    return *this;
}

_xmlDoc* EnvioLeido::Native() const { return FDoc ? FDoc : (FLeido ? FLeido->Native() : nullptr); }

xml::Element EnvioLeido::Root() const
{
    _xmlDoc* d = Native();
    return d ? xml::Element(xmlDocGetRootElement(d)) : xml::Element();
}

EnvioLeido EnvioLeido::Leer(const QByteArray& archivo)
{
    // Short values are kept inside their nodes (the whole envelope's tree is held while its DTEs are checked);
    // nothing here changes a text node.
    EnvioLeido r;
    if (!archivo.isEmpty() && archivo.size() <= MaximoArchivo) {
        xmlInitParser();
        std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
        if (ctxt) {
            LecturaEnvio lectura;
            lectura.Bytes = &archivo;
            ctxt->_private = &lectura;
            ctxt->sax->internalSubset = AlVerDoctype;
            xmlDoc* d = xmlCtxtReadIO(ctxt.get(), LeerTrozo, nullptr, &lectura, nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
            if (d && ctxt->wellFormed && !lectura.Doctype && xmlDocGetRootElement(d)) {
                r.FDoc = d;
                return r;
            }
            if (d)
                xmlFreeDoc(d);
        }
    }
    r.FLeido = std::make_unique<xml::Document>(sim::Leer(archivo, QByteArray(), true));
    return r;
}

// ---- The checks ------------------------------------------------------------------------------------------------------

// The schemas read, by file name. Reading one (its includes, the signature's schema) costs about as much as
// validating a large envelope, so each is read once. A schema serves one validation at a time: a validation takes
// one that is free, or reads one more, and gives it back.
class VerificadorEnvio::EsquemasLeidos {
public:
    EsquemasLeidos() = default;
    EsquemasLeidos(const EsquemasLeidos&) = delete;
    EsquemasLeidos& operator=(const EsquemasLeidos&) = delete;
    ~EsquemasLeidos()
    {
        for (auto& [nombre, esquemas] : FLibres)
            for (xmlSchemaPtr e : esquemas)
                xmlSchemaFree(e);
    }

    // Null with the reader's errors when the schema cannot be read.
    xmlSchemaPtr Tomar(const QString& carpeta, const QString& nombre, QString& errores)
    {
        {
            const std::lock_guard<std::mutex> g(FCerrojo);
            std::vector<xmlSchemaPtr>& libres = FLibres[nombre];
            if (!libres.empty()) {
                xmlSchemaPtr e = libres.back();
                libres.pop_back();
                return e;
            }
        }
        const QByteArray ruta = (carpeta + QLatin1Char('/') + nombre).toLocal8Bit();
        // One schema read at a time in the process: two read at once (two uploads arriving together) lost part of
        // what the reader builds.
        static std::mutex lectura;
        const std::lock_guard<std::mutex> g(lectura);
        xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(ruta.constData());
        xmlSchemaSetParserErrors(pctx, &ErrorEsquema, &ErrorEsquema, &errores);
        xmlSchemaPtr esquema = xmlSchemaParse(pctx);
        xmlSchemaFreeParserCtxt(pctx);
        return esquema;
    }

    void Devolver(const QString& nombre, xmlSchemaPtr esquema)
    {
        const std::lock_guard<std::mutex> g(FCerrojo);
        FLibres[nombre].push_back(esquema);
    }

private:
    std::mutex FCerrojo;
    std::map<QString, std::vector<xmlSchemaPtr>> FLibres;
};

VerificadorEnvio::VerificadorEnvio(const QString& carpetaEsquemas, const crypto::RsaKey& llaveAutoridad,
                                   const EmpresasAutorizadas& empresas)
    : FCarpetaEsquemas(carpetaEsquemas), FLlaveAutoridad(llaveAutoridad), FEmpresas(empresas),
      FEsquemas(std::make_shared<EsquemasLeidos>()), FCafs(std::make_shared<CafsVistos>())
{}

VerificadorEnvio::~VerificadorEnvio() = default;

QString VerificadorEnvio::ErroresEsquemaDe(_xmlDoc* doc, const QString& esquema) const
{
    QString errores;
    xmlSchemaPtr schema = FEsquemas->Tomar(FCarpetaEsquemas, esquema, errores);
    if (!schema)
        return QStringLiteral("No se pudo leer el esquema %1: %2").arg(esquema, errores);
    QString salida;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidErrors(vctx, &ErrorEsquema, &ErrorEsquema, &salida);
    const int r = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    FEsquemas->Devolver(esquema, schema);
    if (r != 0 && salida.isEmpty())
        salida = QStringLiteral("El documento no valida contra %1").arg(esquema);
    return salida;
}

QString VerificadorEnvio::ErroresEsquema(const QByteArray& xmlBytes, const QString& esquema) const
{
    try {
        const xml::Document doc = Leer(xmlBytes);
        return ErroresEsquemaDe(doc.Native(), esquema);
    } catch (const Exception& e) {
        return e.Message();
    }
}

QString VerificadorEnvio::ErroresEsquemaLeido(const EnvioLeido& doc, const QByteArray& archivo,
                                              const QString& esquema) const
{
    // Validation registers the values of the schema's ID attributes in the document's table of IDs, which the
    // signature checks then read. A document that came from the parser without such a table is validated as it is
    // and left without one; one that has a table already (xml:id attributes) is validated as a copy read again.
    xmlDoc* leido = doc.Native();
    if (leido->ids)
        return ErroresEsquema(archivo, esquema);
    const QString errores = ErroresEsquemaDe(leido, esquema);
    xmlFreeIDTable(static_cast<xmlIDTablePtr>(leido->ids));
    leido->ids = nullptr;
    return errores;
}

bool EsLibroConEstadosPropios(const QString& raiz)
{
    return raiz == QLatin1String("LibroCompraVenta") || raiz == QLatin1String("LibroGuia") ||
           raiz == QLatin1String("LibroBoleta");
}

ResultadoEnvio VerificadorEnvio::VerificarLibro(ResultadoEnvio r, const EnvioLeido& doc, const QByteArray& archivo,
                                                const QString& esquema) const
{
    // A book's upload is received (it gets its track id); its refusals are states of the book.
    const xml::Element set = doc.Root().FirstChild();
    const xml::Element caratula = set.FirstChild(QStringLiteral("Caratula"));
    r.PeriodoLibro = Hijo(caratula, QStringLiteral("PeriodoTributario"));
    r.OperacionLibro = Hijo(caratula, QStringLiteral("TipoOperacion"));
    r.TipoLibro = Hijo(caratula, QStringLiteral("TipoLibro"));
    r.TipoEnvioLibro = Hijo(caratula, QStringLiteral("TipoEnvio"));
    const QString erroresEsquema = ErroresEsquemaLeido(doc, archivo, esquema);
    if (!erroresEsquema.isEmpty()) {
        r.Estado = QStringLiteral("LRS");
        r.Glosa = QStringLiteral("Libro rechazado por schema: ") + erroresEsquema.left(500);
        return r;
    }
    // The LibroBoleta schema declares its own Signature element in the DTE namespace: found by its local name.
    const VeredictoFirma firma =
        VerificarFirmaXmlsec(doc.Native(), doc.Root().FirstChild(QStringLiteral("Signature")).Native(),
                             Hijo(set, QStringLiteral("TmstFirma")), r.RutEnvia);
    if (!firma.Valida()) {
        r.Estado = QStringLiteral("LRF");
        r.Glosa = TextoFirma(QStringLiteral("Libro rechazado por error en firma"), firma);
        return r;
    }
    r.Estado = QStringLiteral("LOK");
    r.Glosa = QStringLiteral("Libro aceptado");
    return r;
}

ResultadoEnvio VerificadorEnvio::Verificar(const QByteArray& archivo, const QString& rutSender,
                                           const QString& rutCompany, bool boleta) const
{
    EnvioLeido leido;
    return Verificar(archivo, rutSender, rutCompany, boleta, leido);
}

ResultadoEnvio VerificadorEnvio::Verificar(const QByteArray& archivo, const QString& rutSender,
                                           const QString& rutCompany, bool boleta, EnvioLeido& doc) const
{
    doc = EnvioLeido();
    ResultadoEnvio r;
    const auto rechazarSubida = [&r](int status, const QString& glosa) {
        r.Status = status;
        r.GlosaStatus = glosa;
        return r;
    };
    // A refusal once the upload was received: the receipt road answers it as the envelope's state, the DTE upload
    // as its STATUS.
    const auto rechazarEnvio = [&r, boleta](int status, const char* estado, const QString& detalle) {
        if (boleta) {
            r.Estado = QString::fromLatin1(estado);
            r.Glosa = GlosaEstado(estado, detalle);
        } else {
            r.Status = status;
            r.GlosaStatus = detalle;
        }
        return r;
    };
    const auto rechazarCaratula = [&r](const QString& detalle) {
        r.Estado = QStringLiteral("RCT");
        r.Glosa = GlosaEstado("RCT", detalle);
        return r;
    };
    if (archivo.isEmpty())
        return rechazarSubida(2, QStringLiteral("Error en tamaño del archivo"));

    try {
        doc = EnvioLeido::Leer(archivo);
    } catch (const Exception& e) {
        return rechazarSubida(7, QStringLiteral("Esquema inválido (%1)").arg(e.Message()));
    }
    const xml::Element raiz = doc.Root();
    r.Raiz = raiz.Name();
    const bool esEnvio = r.Raiz == QLatin1String("EnvioDTE") || r.Raiz == QLatin1String("EnvioBOLETA");
    const bool esRespuesta = r.Raiz == QLatin1String("RespuestaDTE") || r.Raiz == QLatin1String("EnvioRecibos");
    const QString esquema = EsquemaDeRaiz(r.Raiz);
    if (esquema.isEmpty())
        return rechazarSubida(7, QStringLiteral("Tipo de archivo no reconocido: %1").arg(r.Raiz));
    if (boleta != (r.Raiz == QLatin1String("EnvioBOLETA")))
        return rechazarSubida(7, boleta ? QStringLiteral("Se esperaba un EnvioBOLETA")
                                        : QStringLiteral("Un EnvioBOLETA no se recibe por este servicio"));

    // The cover: who sends, for whom. An answer (RespuestaDTE, EnvioRecibos) is the responding company's.
    const xml::Element set = raiz.FirstChild();
    const xml::Element caratula = set.FirstChild(QStringLiteral("Caratula"));
    r.IdEnvio = set.Attribute(QStringLiteral("ID"));
    if (esRespuesta) {
        r.RutEmisor = Hijo(caratula, QStringLiteral("RutResponde"));
    } else {
        r.RutEmisor = Hijo(caratula, caratula.FirstChild(QStringLiteral("RutEmisorLibro")).IsNull()
                                         ? QStringLiteral("RutEmisor")
                                         : QStringLiteral("RutEmisorLibro"));
        r.RutEnvia = Hijo(caratula, QStringLiteral("RutEnvia"));
        if (!MismoRut(r.RutEnvia, rutSender))
            return rechazarSubida(1, QStringLiteral("El Sender no tiene permiso para enviar"));
    }
    if (!MismoRut(r.RutEmisor, rutCompany))
        return rechazarSubida(6, QStringLiteral("Empresa no autorizada a enviar archivos"));
    const EmpresaAutorizada* empresa = FEmpresas.Buscar(r.RutEmisor);
    if (!esRespuesta && !empresa)
        return rechazarSubida(6, QStringLiteral("Empresa no autorizada a enviar archivos: %1 no tiene resolución "
                                                "registrada")
                                     .arg(r.RutEmisor));

    if (EsLibroConEstadosPropios(r.Raiz))
        return VerificarLibro(r, doc, archivo, esquema);

    const QString erroresEsquema = ErroresEsquemaLeido(doc, archivo, esquema);
    if (!erroresEsquema.isEmpty()) {
        if (boleta) {
            r.Estado = QStringLiteral("RSC");
            r.Glosa = GlosaEstado("RSC", erroresEsquema.left(500));
            return r;
        }
        return rechazarSubida(7, QStringLiteral("Esquema inválido: ") + erroresEsquema.left(500));
    }

    // The file's own signature: its signer must be the sender named in the cover.
    QString momento;
    if (r.Raiz == QLatin1String("RespuestaDTE"))
        momento = Hijo(caratula, QStringLiteral("TmstFirmaResp"));
    else if (esEnvio || r.Raiz == QLatin1String("EnvioRecibos") || r.Raiz == QLatin1String("ConsumoFolios"))
        momento = Hijo(caratula, QStringLiteral("TmstFirmaEnv"));
    else
        momento = Hijo(set, QStringLiteral("TmstFirma"));
    const xml::Element firma = raiz.FirstChild(QStringLiteral("Signature"));
    const VeredictoFirma firmaEnvio =
        VerificarFirmaXmlsec(doc.Native(), firma.Native(), momento, esRespuesta ? QString() : r.RutEnvia);
    if (!firmaEnvio.Valida())
        return rechazarEnvio(8, "RFR", TextoFirma(QStringLiteral("Firma del envío inválida"), firmaEnvio));

    // The rest of an envelope's cover: the authority as receiver, the company's registered resolution (the
    // receipts' for EnvioBOLETA). Book covers carry resolutions or notification numbers by the book's kind: not
    // checked here.
    if (esEnvio && !MismoRut(Hijo(caratula, QStringLiteral("RutReceptor")), QString::fromLatin1(RutSII)))
        return rechazarCaratula(QStringLiteral("el receptor del envío (RutReceptor %1) no es el SII (%2)")
                                    .arg(Hijo(caratula, QStringLiteral("RutReceptor")), QLatin1String(RutSII)));
    if (esEnvio) {
        const Resolucion registrada = boleta ? empresa->Boleta : empresa->Dte;
        const Resolucion declarada{Hijo(caratula, QStringLiteral("FchResol")),
                                   Hijo(caratula, QStringLiteral("NroResol")).toInt()};
        if (!(declarada == registrada))
            return rechazarCaratula(QStringLiteral("la resolución declarada (FchResol %1, NroResol %2) no es la "
                                                   "registrada para %3 (FchResol %4, NroResol %5)")
                                        .arg(declarada.Fecha)
                                        .arg(declarada.Numero)
                                        .arg(r.RutEmisor, registrada.Fecha)
                                        .arg(registrada.Numero));
    }

    if (!esEnvio && !esRespuesta) {
        r.Estado = QStringLiteral("LOK");
        r.Glosa = QStringLiteral("Libro aceptado");
        return r;
    }
    if (esRespuesta) {
        // Each goods receipt is signed on its own, as a document of its own.
        for (const QByteArray& recibo : BloquesElemento(archivo, "Recibo")) {
            VeredictoFirma v;
            try {
                const xml::Document solo = Leer(recibo, QByteArrayLiteral("ISO-8859-1"));
                v = VerificarFirmaXmlsec(solo.Native(), solo.Root().FirstChild(QStringLiteral("Signature")).Native(),
                                         Hijo(solo.Root(), QStringLiteral("DocumentoRecibo/TmstFirmaRecibo")));
            } catch (const Exception& e) {
                v.Falla = FallaFirma::Invalida;
                v.Motivo = e.Message();
            }
            if (!v.Valida())
                return rechazarEnvio(8, "RFR", TextoFirma(QStringLiteral("Firma de un recibo inválida"), v));
        }
        r.Estado = QStringLiteral("EPR");
        r.Glosa = QStringLiteral("Envío procesado");
        return r;
    }

    // Each DTE: its data, its signature as the issuer made it, its stamp. The DTEs are checked each on its own
    // (its bytes, or a copy of its element with its context), so they are checked on several threads, the shared
    // envelope tree only read; a DTE whose signature must be checked inside the envelope itself is checked there
    // afterwards, on this thread. The verdicts go in the envelope's order, as if checked one after the other.
    const QList<QByteArray> dtes = VistasDTEs(archivo);
    const QList<xml::Element> elementos = set.Children(QStringLiteral("DTE"));
    const int n = static_cast<int>(elementos.size());
    std::vector<DocumentoRecibido> verificados(static_cast<size_t>(n));
    std::vector<char> enElSobre(static_cast<size_t>(n), 0);
    const auto verificar = [&](int i) {
        DocumentoRecibido d = VerificarDTE(i < dtes.size() ? dtes[i] : QByteArray(), FLlaveAutoridad, FCafs.get());
        const xml::Element documento = elementos[i].FirstChild(QStringLiteral("Documento"));
        d.Tipo = Hijo(documento, QStringLiteral("Encabezado/IdDoc/TipoDTE")).toInt();
        if (const auto aparte = DTEConSuContexto(elementos[i].Native())) {
            const xmlNode* raizAparte = xmlDocGetRootElement(aparte.get());
            xmlNode* firmaAparte = nullptr;
            for (xmlNode* c = raizAparte->children; c && !firmaAparte; c = c->next)
                if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Signature"))
                    firmaAparte = c;
            d.FirmaEnContexto =
                VerificarFirmaXmlsec(aparte.get(), firmaAparte, Hijo(documento, QStringLiteral("TmstFirma"))).Valida();
        } else {
            enElSobre[size_t(i)] = 1;
        }
        verificados[size_t(i)] = std::move(d);
    };
    EnParalelo(n, FHilos, verificar);
    std::map<int, int> conteo;
    for (int i = 0; i < n; ++i) {
        DocumentoRecibido& d = verificados[size_t(i)];
        ++conteo[d.Tipo];
        if (enElSobre[size_t(i)]) {
            const xml::Element documento = elementos[i].FirstChild(QStringLiteral("Documento"));
            d.FirmaEnContexto =
                VerificarFirmaXmlsec(doc.Native(), elementos[i].FirstChild(QStringLiteral("Signature")).Native(),
                                     Hijo(documento, QStringLiteral("TmstFirma")))
                    .Valida();
        }
        if (boleta && d.Tipo != 39 && d.Tipo != 41) {
            const QString motivo = QStringLiteral("Tipo de documento no admitido en un envío de boletas");
            if (d.Aceptado) {
                d.Aceptado = false;
                d.Codigo = QStringLiteral("FAU");
                d.Motivo = motivo;
            }
            d.Motivos.append(motivo);
        }
        r.Documentos.append(d);
    }

    // The cover counts must match the content.
    std::map<int, int> declarado;
    const QList<xml::Element> subtotales = caratula.Children(QStringLiteral("SubTotDTE"));
    for (const xml::Element& s : subtotales)
        declarado[Hijo(s, QStringLiteral("TpoDTE")).toInt()] += Hijo(s, QStringLiteral("NroDTE")).toInt();
    if (declarado != conteo)
        return rechazarCaratula(QStringLiteral("la cantidad de documentos declarada no coincide"));
    if (boleta && (elementos.size() > 500 || subtotales.size() > 2))
        return rechazarCaratula(QStringLiteral("más de 500 documentos o de 2 subtotales"));
    r.Estado = QStringLiteral("EPR");
    r.Glosa = QStringLiteral("Envío procesado");
    return r;
}

qint64 NanosegundosCpuAyudantes() { return gCpuAyudantes; }

}  // namespace sim
