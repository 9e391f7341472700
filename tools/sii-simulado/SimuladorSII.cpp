/*
 * Runs a loopback HTTPS server that answers as the tax authority's services do, from seeds and
 * tokens to uploads, state queries, the claim register and the sales registry. Service requests
 * are logged, matched with the next scripted scenario of their route and only then answered by the
 * handler of that route. A client first takes a seed, signs it into a token request, and sends the
 * token with its uploads and queries. Uploads are judged by the verifier and then against what was
 * already accepted, under one mutex shared by the handlers and the test interface. With a state
 * folder, verdicts, events and the last track id outlive the process and are loaded back before
 * the server starts.
 */
#include "tools/sii-simulado/SimuladorSII.h"

#include "dte/authority/SiiDirecciones.h"
#include "dte/model/uSIIReglas.h"
#include "tools/sii-simulado/FirmaXmlsec.h"
#include "tools/sii-simulado/RegistroVentasSimulado.h"
#include "platform/xml/Dom.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

namespace sim {

namespace {

const char EspacioRespuesta[] = "http://www.sii.cl/XMLSchema";

// For element text only: quotation marks are left as they are, so the result does not fit inside
// an attribute value.
QString Escapar(const QString& t)
{
    QString s = t;
    // The ampersand goes first. Replaced last, it would also hit the entities just made: a<b would
    // become a&amp;lt;b instead of a&lt;b.
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

// Both arguments go in as markup, so callers escape the free texts they put in them. The three
// values are filled in by one arg call, which keeps a percent sign inside the body from being
// taken for a placeholder.
QByteArray DocumentoSII(const QString& cuerpo, const QString& cabecera)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SII:RESPUESTA xmlns:SII=\"%1\">"
                           "<SII:RESP_BODY>%2</SII:RESP_BODY><SII:RESP_HDR>%3</SII:RESP_HDR></SII:RESPUESTA>")
                .arg(QLatin1String(EspacioRespuesta), cuerpo, cabecera))
        .toUtf8();
}

// The return is declared as a string, so the inner XML document is escaped and travels as text:
// the client parses the envelope, takes the text and parses it again. An empty retorno leaves an
// empty Return element, which is how the RetornoVacio scenario shows. The operation is written
// unescaped because it is an element name read from a parsed request.
QByteArray SobreRespuesta(const QString& operacion, const QByteArray& retorno)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>"
                             "<ns1:") +
           operacion.toUtf8() +
           QByteArrayLiteral("Response soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                             "xmlns:ns1=\"http://DefaultNamespace\"><") +
           operacion.toUtf8() + QByteArrayLiteral("Return xsi:type=\"xsd:string\">") +
           Escapar(QString::fromUtf8(retorno)).toUtf8() + QByteArrayLiteral("</") + operacion.toUtf8() +
           QByteArrayLiteral("Return></ns1:") + operacion.toUtf8() +
           QByteArrayLiteral("Response></soapenv:Body></soapenv:Envelope>");
}

// Builds only the body. The caller sets the HTTP status, 500 wherever a fault is sent here.
QByteArray FaultSoap(const QString& texto)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<soapenv:Body><soapenv:Fault><faultcode>soapenv:Server.userException</faultcode>"
                             "<faultstring>") +
           Escapar(texto).toUtf8() +
           QByteArrayLiteral("</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>");
}

// Sent where the client expects XML, JSON or CSV: with status 200 for an Html scenario, 500 for
// Error500, and 403 when Upload does not get the browser name it wants.
const QByteArray PaginaHtml =
    QByteArrayLiteral("<!DOCTYPE html><html><head><title>Error</title></head><body><h1>Servicio no disponible</h1>"
                      "<p>Intente m&aacute;s tarde.</p></body></html>");

// One SOAP call as read: the first child of Body is the operation, and that element's children are
// the parameters.
struct SolicitudSoap {
    QString Operacion;
    QString Espacio;  // the operation element's namespace
    std::map<QString, QString> Parametros;
};

// Answers false both for text that is not XML and for a Body without an operation, so Soap can
// turn either into the same fault. Parser exceptions end here and do not reach the server's
// thread.
bool LeerSolicitudSoap(const QByteArray& cuerpo, SolicitudSoap& s)
{
    try {
        xml::ParseOptions o;
        o.Description = QStringLiteral("la solicitud SOAP");
        const xml::Document doc = xml::Document::Parse(cuerpo, o);
        // The root's own name is not looked at; only its Body child matters.
        const xml::Element body = doc.Root().FirstChild(QStringLiteral("Body"));
        const xml::Element op = body.FirstChild();
        if (op.IsNull())
            return false;
        s.Operacion = op.Name();
        s.Espacio = op.NamespaceUri();
        // Parameters are kept by element name, so their order is lost and a repeated one keeps its
        // last value.
        for (const xml::Element& p : op.Children())
            s.Parametros[p.Name()] = p.Text();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Local time without a zone, with a space between date and hour. BoletaEnvio turns that space into
// a T for its iso scenario.
QString Ahora() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// The identity of a document in Documentos and Eventos. For example " 1-k ", type 33 and folio 7
// give "1-K|33|7". Records, reloads and queries must all build it here, or a document stored by
// one would not be found by another. EstadosFijados uses a shorter key without the issuer.
QString ClaveDocumento(const QString& rut, int tipo, qint64 folio)
{
    return rut.trimmed().toUpper() + QLatin1Char('|') + QString::number(tipo) + QLatin1Char('|') +
           QString::number(folio);
}

// Looks through the Cookie headers and takes the first TOKEN cookie: "a=1; TOKEN=X" is split at
// the semicolon, trimmed and gives "X". The cookie's name is matched in capitals only. Without one
// the result is empty, which TokenValido refuses.
QString TokenDeCookies(const PeticionRegistrada& p)
{
    for (const auto& c : p.Cabeceras) {
        if (c.first.toLower() != "cookie")
            continue;
        for (const QByteArray& parte : c.second.split(';')) {
            const QByteArray t = parte.trimmed();
            // The prefix is six bytes long, hence the cut at 6. A value that itself holds an
            // equals sign stays whole.
            if (t.startsWith("TOKEN="))
                return QString::fromUtf8(t.mid(6));
        }
    }
    return QString();
}

// What a handler hands back to the server code. The defaults suit the SOAP services; the JSON,
// HTML and plain XML answers replace the content type.
struct Respuesta {
    int Estado = 200;
    QByteArray TipoContenido = "text/xml; charset=UTF-8";
    QByteArray Cuerpo;
};

}  // namespace

// ---- Request log -----------------------------------------------------------------------------------------------------

QByteArray PeticionRegistrada::Cabecera(const QByteArray& nombre) const
{
    // HTTP header names have no letter case, so both sides are lowered. The first match wins, and
    // an absent header gives an empty value that cannot be told from a header sent empty.
    for (const auto& c : Cabeceras)
        if (c.first.toLower() == nombre.toLower())
            return c.second;
    return QByteArray();
}

int PeticionRegistrada::ContarCabecera(const QByteArray& nombre) const
{
    // Counts repeated headers, which Cabecera hides because it stops at the first one.
    int n = 0;
    for (const auto& c : Cabeceras)
        n += c.first.toLower() == nombre.toLower() ? 1 : 0;
    return n;
}

// ---- State -------------------------------------------------------------------------------------------------------

namespace {

// Processor time of the calling thread, in nanoseconds.
qint64 TiempoCpuHilo()
{
    // Two readings can be subtracted only when both come from the same thread, since each thread
    // has a clock of its own.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // The seconds are widened before they are multiplied, so the product is made in 64 bits: 2 s
    // and 5 ns give 2000000005.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

namespace {

// Where the last track id given is kept in the state folder.
QString ArchivoTrackId(const QString& Carpeta) { return QDir(Carpeta).filePath(QStringLiteral("ultimo-trackid.txt")); }

// The last track id a simulator with this state folder gave (4870001 before the first).
qint64 TrackIdGuardado(const QString& Carpeta)
{
    // This is the id before the first one, as RegistrarEnvio increments before it uses the number:
    // a fresh simulator gives 4870002 to its first upload.
    constexpr qint64 kPrimero = 4870001;
    if (Carpeta.isEmpty())
        return kPrimero;
    QFile f(ArchivoTrackId(Carpeta));
    if (!f.open(QIODevice::ReadOnly))
        return kPrimero;
    bool ok = false;
    const qint64 v = QString::fromLatin1(f.readAll()).trimmed().toLongLong(&ok);
    // A file that does not hold a number, or holds one below the start, counts as no file. A
    // stored 4870010 is kept, and the next upload gets 4870011.
    return ok && v > kPrimero ? v : kPrimero;
}

// Keeps the last track id given (whole or not at all: a file cut short would give ids again).
void GuardarTrackId(const QString& Carpeta, qint64 TrackId)
{
    // No state folder means nothing outlives the process.
    if (Carpeta.isEmpty())
        return;
    QDir().mkpath(Carpeta);
    QSaveFile f(ArchivoTrackId(Carpeta));
    // QSaveFile writes beside the target and replaces it only on commit. A step that fails skips
    // the commit, so the earlier number stays in place. The failure is only reported, and the
    // upload goes on.
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(TrackId) + '\n') < 0 || !f.flush() || !f.commit())
        std::fprintf(stderr, "ovln-sii-simulado: no se pudo guardar el último número de envío en %s\n",
                     qPrintable(ArchivoTrackId(Carpeta)));
}

// Where what the authority received and judged is kept in the state folder: one line per upload (its track id,
// date, verdict with its documents, and the envelope's key for the repeat check) and per registered event, in the
// order they happened. A line cut short by a kill is skipped when read, and ended before the next record is appended.
QString ArchivoRecibidos(const QString& Carpeta) { return QDir(Carpeta).filePath(QStringLiteral("recibidos.jsonl")); }

nlohmann::json AJson(const QString& v) { return v.toStdString(); }
// A missing key or a value of another type gives an empty text instead of an exception, so a
// record written without some field can still be loaded.
QString Texto(const nlohmann::json& j, const char* clave)
{
    const auto it = j.find(clave);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
// Same tolerance as Texto: a missing key, a text or a number with decimals gives 0.
qint64 Numero(const nlohmann::json& j, const char* clave)
{
    const auto it = j.find(clave);
    return it != j.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// The key names are the storage format of recibidos.jsonl and must match DocumentoDeJson letter by
// letter. A renamed key would make the documents already stored read back with that field empty.
nlohmann::json DocumentoAJson(const DocumentoRecibido& d)
{
    nlohmann::json motivos = nlohmann::json::array();
    for (const QString& m : d.Motivos)
        motivos.push_back(AJson(m));
    return {{"rutEmisor", AJson(d.RutEmisor)},
            {"tipo", d.Tipo},
            {"folio", d.Folio},
            {"fchEmis", AJson(d.FchEmis)},
            {"rutRecep", AJson(d.RutRecep)},
            {"mntTotal", d.MntTotal},
            {"aceptado", d.Aceptado},
            {"codigo", AJson(d.Codigo)},
            {"motivo", AJson(d.Motivo)},
            {"motivos", motivos},
            {"firmaEnContexto", d.FirmaEnContexto}};
}

// Inverse of DocumentoAJson. Absent fields take empty or zero values, and an absent "aceptado"
// means refused, so an incomplete record does not take up a folio.
DocumentoRecibido DocumentoDeJson(const nlohmann::json& j)
{
    DocumentoRecibido d;
    d.RutEmisor = Texto(j, "rutEmisor");
    d.Tipo = int(Numero(j, "tipo"));
    d.Folio = Numero(j, "folio");
    d.FchEmis = Texto(j, "fchEmis");
    d.RutRecep = Texto(j, "rutRecep");
    d.MntTotal = Numero(j, "mntTotal");
    d.Aceptado = j.value("aceptado", false);
    d.Codigo = Texto(j, "codigo");
    d.Motivo = Texto(j, "motivo");
    // Entries that are not texts are passed over, and the rest of the list is kept in its order.
    if (const auto m = j.find("motivos"); m != j.end() && m->is_array())
        for (const auto& e : *m)
            if (e.is_string())
                d.Motivos << QString::fromStdString(e.get<std::string>());
    d.FirmaEnContexto = j.value("firmaEnContexto", false);
    return d;
}

// One upload as a record line. Its trackId is what CargarRecibidos knows an upload by, as event
// lines carry "evento" instead. ClaveEnvio is empty when the upload must not count for the repeat
// check. RegistrarEnvio adds "registroVentas" afterwards.
nlohmann::json EnvioAJson(const QString& TrackId, const QString& Fecha, const QString& ClaveEnvio,
                          const ResultadoEnvio& r)
{
    nlohmann::json docs = nlohmann::json::array();
    for (const DocumentoRecibido& d : r.Documentos)
        docs.push_back(DocumentoAJson(d));
    return {{"trackId", AJson(TrackId)},
            {"fecha", AJson(Fecha)},
            {"claveEnvio", AJson(ClaveEnvio)},
            {"status", r.Status},
            {"glosaStatus", AJson(r.GlosaStatus)},
            {"estado", AJson(r.Estado)},
            {"glosa", AJson(r.Glosa)},
            {"raiz", AJson(r.Raiz)},
            {"rutEmisor", AJson(r.RutEmisor)},
            {"rutEnvia", AJson(r.RutEnvia)},
            {"idEnvio", AJson(r.IdEnvio)},
            {"periodoLibro", AJson(r.PeriodoLibro)},
            {"operacionLibro", AJson(r.OperacionLibro)},
            {"tipoLibro", AJson(r.TipoLibro)},
            {"tipoEnvioLibro", AJson(r.TipoEnvioLibro)},
            {"documentos", docs}};
}

// Restores only the verdict. The track id, the date and the envelope key of the same line are read
// by CargarRecibidos, which files them in maps of their own.
std::shared_ptr<ResultadoEnvio> EnvioDeJson(const nlohmann::json& j)
{
    auto r = std::make_shared<ResultadoEnvio>();
    r->Status = int(Numero(j, "status"));
    r->GlosaStatus = Texto(j, "glosaStatus");
    r->Estado = Texto(j, "estado");
    r->Glosa = Texto(j, "glosa");
    r->Raiz = Texto(j, "raiz");
    r->RutEmisor = Texto(j, "rutEmisor");
    r->RutEnvia = Texto(j, "rutEnvia");
    r->IdEnvio = Texto(j, "idEnvio");
    r->PeriodoLibro = Texto(j, "periodoLibro");
    r->OperacionLibro = Texto(j, "operacionLibro");
    r->TipoLibro = Texto(j, "tipoLibro");
    r->TipoEnvioLibro = Texto(j, "tipoEnvioLibro");
    if (const auto d = j.find("documentos"); d != j.end() && d->is_array())
        for (const auto& e : *d)
            if (e.is_object())
                r->Documentos << DocumentoDeJson(e);
    return r;
}

}  // namespace

// Everything the simulator holds, shared by the server's threads and the public methods. M guards
// the scenarios, seeds, tokens, uploads, fixed states, events and log; MOcupado guards the busy
// time alone, so that measuring does not wait for the work under M.
struct SimuladorSII::Estado {
    // The companies are read while the members are being built, so a companies file that cannot be
    // loaded throws out of the constructor and no simulator exists.
    explicit Estado(const OpcionesSimulador& o)
        : Opciones(o), Verificador(o.CarpetaEsquemas, crypto::RsaKey::FromPublicPem([&] {
                                       QFile f(o.LlaveAutoridad);
                                       return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                                   }()),
                                   CargarEmpresas(o.ArchivosEmpresas))
    {
        Verificador.FijarHilos(o.HilosVerificacion);
        // Runs in the body and not in an initialiser because it fills maps and the sales registry,
        // which are members declared further down and are built by now.
        CargarRecibidos();
    }

    // What an earlier run with this state folder received, judged and registered, as it left it: the authority
    // the simulator stands for never forgets a document, an envelope or a book.
    void CargarRecibidos()
    {
        // No lock is taken in here: the constructor is the only caller, and no other thread can
        // know the object yet.
        if (Opciones.CarpetaEstado.isEmpty())
            return;
        QFile f(ArchivoRecibidos(Opciones.CarpetaEstado));
        if (!f.open(QIODevice::ReadOnly))
            return;
        while (!f.atEnd()) {
            const QByteArray linea = f.readLine().trimmed();
            // The last argument turns parser exceptions off. A line cut in the middle comes back
            // as a discarded value and is passed over, and reading goes on with the next line.
            const nlohmann::json j = nlohmann::json::parse(linea.toStdString(), nullptr, false);
            if (j.is_discarded() || !j.is_object())
                continue;
            // An event line has no track id, so it is handled before the check below would drop
            // it. Its text is the stored "action|time", appended in file order, which is the order
            // listarEventosHistDoc shows.
            if (j.contains("evento")) {
                Eventos[Texto(j, "evento")].append(Texto(j, "accion"));
                continue;
            }
            const QString trackId = Texto(j, "trackId");
            if (trackId.isEmpty())
                continue;
            const std::shared_ptr<ResultadoEnvio> r = EnvioDeJson(j);
            Envios[trackId] = r;
            FechasEnvio[trackId] = Texto(j, "fecha");
            // Only uploads that passed as new envelopes carry a key. Putting it back is what makes
            // the same file sent after a restart a repeat.
            if (const QString clave = Texto(j, "claveEnvio"); !clave.isEmpty())
                EnviosProcesados.insert(clave);
            // Books hold no documents to file. Their key is worked out again from the stored
            // fields, and only for those accepted (LOK), so a book refused as a duplicate does not
            // take the period.
            if (EsLibroConEstadosPropios(r->Raiz)) {
                if (r->Estado == QLatin1String("LOK"))
                    if (const QString clave = ClaveLibro(*r); !clave.isEmpty())
                        LibrosAceptados.insert(clave);
                continue;
            }
            // The verdicts were stored after the repeat check, so a repeated folio is already
            // marked refused here. The first accepted copy keeps the entry.
            for (const DocumentoRecibido& d : r->Documentos)
                if (d.Aceptado)
                    Documentos.try_emplace(ClaveDocumento(d.RutEmisor, d.Tipo, d.Folio), d);
            // The sales registry is made again from the accepted uploads, in the order they came.
            if (const auto v = j.find("registroVentas"); v != j.end())
                Ventas.Agregar(RegistroDeJson(*v));
        }
    }

    // One line of the state folder's record (under the lock). A record that cannot be written is said on the
    // standard error: the simulator goes on, as it does with its last track id.
    void GuardarRecibido(const nlohmann::json& j)
    {
        // Callers hold M, which keeps lines of two requests from mixing and keeps them in the
        // order of what they tell.
        if (Opciones.CarpetaEstado.isEmpty())
            return;
        QDir().mkpath(Opciones.CarpetaEstado);
        QFile f(ArchivoRecibidos(Opciones.CarpetaEstado));
        // dump() without indentation escapes line breaks inside texts, so one record is exactly
        // one line. CargarRecibidos depends on that.
        QByteArray linea = QByteArray::fromStdString(j.dump()) + '\n';
        // A last line cut short (a kill during its append, a file cut by hand) is ended first: the new record goes
        // on a line of its own and is read at the next start, the cut one is skipped alone.
        if (!TerminaEnLinea(f.fileName()))
            linea.prepend('\n');
        // A short write counts as a failure too. Append mode leaves the lines already there
        // untouched.
        if (!f.open(QIODevice::Append) || f.write(linea) != linea.size() || !f.flush())
            std::fprintf(stderr, "ovln-sii-simulado: no se pudo guardar lo recibido en %s\n",
                         qPrintable(ArchivoRecibidos(Opciones.CarpetaEstado)));
    }

    // Starts from the simulator's own companies and adds each file to them; the first file that
    // fails ends the load. It is static because the constructor calls it before the object is
    // complete.
    static EmpresasAutorizadas CargarEmpresas(const QStringList& archivos)
    {
        EmpresasAutorizadas empresas = EmpresasAutorizadas::DelSimulador();
        for (const QString& archivo : archivos) {
            QString error;
            if (!empresas.Cargar(archivo, error))
                throw Exception(QStringLiteral("No se pudieron leer las empresas autorizadas: ") + error);
        }
        return empresas;
    }

    // Must stay the first member: Verificador, Ventas and SiguienteTrackId are initialised in
    // order of declaration, and the initialisers of the last two read the state folder from here.
    OpcionesSimulador Opciones;
    VerificadorEnvio Verificador;
    RegistroVentas Ventas{Opciones.CarpetaEstado};
    // Created by Iniciar and dropped by Detener after Hilo has ended, because that thread works on
    // the server by reference.
    std::unique_ptr<httplib::SSLServer> Servidor;
    std::thread Hilo;
    // 0 until Iniciar has run. A port that could not be bound leaves a negative number here.
    int Puerto = 0;

    // Not recursive: a method that locks it, such as TokenValido, SiguienteGuion or
    // EstadoDocumento, must not be called by code that already holds it. Methods that say "under
    // the lock" expect the opposite.
    mutable std::mutex M;
    // Atomic because answers that end at the same time on different threads add to it without
    // holding M.
    std::atomic<qint64> NanosegundosCpu{0};
    // The time during which at least one answer was being computed (answers that overlap count once): what a
    // caller waited on the simulator itself, the transport aside.
    mutable std::mutex MOcupado;
    // Answers in progress. The clock runs from the moment this leaves 0 until it is back at 0. One
    // answer from 0 to 30 ms and another from 10 to 50 ms add 50 ms, not 70.
    int Atendiendo = 0;
    std::chrono::steady_clock::time_point InicioOcupado;
    qint64 NanosegundosOcupado = 0;

    void EmpezarAtencion()
    {
        std::lock_guard<std::mutex> g(MOcupado);
        // Only the step from 0 to 1 sets the start. A later answer that overlaps must not move it,
        // or the time before would be lost.
        if (Atendiendo++ == 0)
            InicioOcupado = std::chrono::steady_clock::now();
    }
    void TerminarAtencion()
    {
        std::lock_guard<std::mutex> g(MOcupado);
        // Only the last answer to end adds the stretch, so overlapping ones are counted once. Each
        // call needs an earlier EmpezarAtencion; the Cronometro in Iniciar pairs them.
        if (--Atendiendo == 0)
            NanosegundosOcupado +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - InicioOcupado)
                    .count();
    }
    qint64 Ocupado() const
    {
        std::lock_guard<std::mutex> g(MOcupado);
        qint64 total = NanosegundosOcupado;
        // Adds the stretch still open, so a reading taken during a long or held answer already
        // includes it.
        if (Atendiendo > 0)
            total +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - InicioOcupado)
                    .count();
        return total;
    }
    // Wakes Esperar and Retener. The conditions they test change under M, and Detener, Liberar and
    // LiberarRetenidas notify after the change.
    std::condition_variable CV;
    // Set by Detener to cut short every wait, and cleared again by Iniciar.
    bool Deteniendo = false;
    bool Liberadas = false;  // Liberar(): no Retenida scenario holds any more
    quint64 Tandas = 0;      // LiberarRetenidas(): the holds begun before it are over

    // One queue per route, first in, first out. A scenario serves one request and is gone.
    std::map<Ruta, std::deque<Guion>> Guiones;
    // A used seed stays in the map as used until Reiniciar, so a second token request with it is
    // refused.
    std::map<QString, bool> Semillas;  // issued seed → used
    // The last number given, not the next one: the first seed carries 31415927.
    qint64 SiguienteSemilla = 31415926;
    // A token has no expiry of its own; it holds until InvalidarTokens or Reiniciar empties the
    // set.
    std::set<QString> Tokens;
    qint64 SiguienteToken = 1;
    // The verdicts are shared pointers, so a handler can go on reading one after it lets go of M,
    // even if Reiniciar clears the map meanwhile.
    std::map<QString, std::shared_ptr<ResultadoEnvio>> Envios;
    std::map<QString, QString> FechasEnvio;
    // How many times each track id was answered from its scripted sequence; this is the position
    // in Secuencias. Queries answered with the verdict do not count.
    std::map<QString, int> ConsultasEnvio;
    // The last track id given; with a state folder it goes on from the last run's, so that no id is given twice.
    qint64 SiguienteTrackId = TrackIdGuardado(Opciones.CarpetaEstado);
    std::map<QString, DocumentoRecibido> Documentos;  // the accepted documents, by issuer, type and folio
    std::set<QString> EnviosProcesados;               // issuer and set ID of every processed envelope
    std::set<QString> LibrosAceptados;  // issuer, book, operation and period of every accepted complete book
    // The key has no issuer, so a fixed state covers the same type and folio of every issuer.
    std::map<QString, QPair<QString, QString>> EstadosFijados;  // "type|folio" → code, text
    // Scripted upload states by track id, one code per query. EnvioDe repeats the last one when
    // they run out.
    std::map<QString, QStringList> Secuencias;
    // By ClaveDocumento, each entry "action|time" in the order registered.
    std::map<QString, QStringList> Eventos;
    QList<PeticionRegistrada> Log;

    // Takes the next scenario of the route, so every request uses up one, whatever its answer
    // turns out to be. With an empty queue it gives a default scenario, the same value atender
    // uses to ask for an ordinary answer.
    Guion SiguienteGuion(Ruta ruta)
    {
        std::lock_guard<std::mutex> g(M);
        auto& cola = Guiones[ruta];
        if (cola.empty())
            return Guion();
        // Copied before the pop, which destroys the element that front() refers to.
        Guion guion = cola.front();
        cola.pop_front();
        return guion;
    }

    // Waits on the condition variable instead of sleeping, so Detener can end the wait at once. M
    // is released meanwhile, and other requests go on.
    void Esperar(int ms)
    {
        std::unique_lock<std::mutex> l(M);
        CV.wait_for(l, std::chrono::milliseconds(ms), [this] { return Deteniendo; });
    }

    // Holds an answer until it is released, the simulator stops, or msMaximo has passed; 0 or less
    // sets no time limit. The request keeps its server thread all that time.
    void Retener(int msMaximo)
    {
        std::unique_lock<std::mutex> l(M);
        // Remembers the batch this hold began in. If it began at 2, LiberarRetenidas moves the
        // count to 3 and ends it, while a hold begun after that remembers 3 and goes on waiting.
        const quint64 tanda = Tandas;
        const auto listo = [this, tanda] { return Deteniendo || Liberadas || Tandas != tanda; };
        if (msMaximo > 0)
            CV.wait_for(l, std::chrono::milliseconds(msMaximo), listo);
        else
            CV.wait(l, listo);
    }

    QString NuevaSemilla()
    {
        std::lock_guard<std::mutex> g(M);
        // Twelve digits filled with zeros on the left: 31415927 becomes "000031415927".
        const QString semilla = QStringLiteral("%1").arg(++SiguienteSemilla, 12, 10, QLatin1Char('0'));
        // False means not used yet. The seed has to be here before it is sent, because EmitirToken
        // refuses one it does not find.
        Semillas[semilla] = false;
        return semilla;
    }

    // Locks M itself, so handlers ask it before they take the lock. An empty token, as
    // TokenDeCookies gives without a cookie, is refused without a lookup.
    bool TokenValido(const QString& token) const
    {
        std::lock_guard<std::mutex> g(M);
        return !token.isEmpty() && Tokens.count(token) > 0;
    }

    // Checks a signed token request; answers the token or an error code with its text.
    bool EmitirToken(const QByteArray& texto, const QString& nombreItem, QString& token, QString& codigo,
                     QString& glosa)
    {
        // Declared outside the try block because the root, the seed and the signature are read
        // from it afterwards.
        xml::Document doc;
        try {
            xml::ParseOptions o;
            o.Description = QStringLiteral("la solicitud de token");
            doc = xml::Document::Parse(texto, o);
        } catch (const Exception& e) {
            codigo = QStringLiteral("-07");
            glosa = QStringLiteral("Solicitud de token mal formada (%1)").arg(e.Message());
            return false;
        }
        const xml::Element raiz = doc.Root();
        // XML names have letter case, and the two services write this element differently: "Item"
        // in the SOAP request, "item" in the receipts one. The caller says which to look for.
        const QString semilla = raiz.FirstChild(nombreItem).FirstChild(QStringLiteral("Semilla")).Text().trimmed();
        if (raiz.Name() != QLatin1String("getToken")) {
            codigo = QStringLiteral("-07");
            glosa = QStringLiteral("La solicitud no es un getToken");
            return false;
        }
        // The request's signature, judged by libxmlsec1: the key beside it must be its certificate's, the
        // certificate valid now.
        const VeredictoFirma firma =
            VerificarFirmaXmlsec(doc.Native(), raiz.FirstChild(QStringLiteral("Signature")).Native(), QString());
        // The signature is judged before the seed is touched and without the lock: a badly signed
        // request does not use up its seed, and a slow check does not hold up other requests.
        if (!firma.Valida()) {
            codigo = QStringLiteral("-07");
            glosa = QStringLiteral("Firma de la solicitud de token inválida (%1)").arg(firma.Motivo);
            return false;
        }
        // The seed is looked up and marked under one lock, so two requests that arrive together
        // with the same seed cannot both get a token.
        std::lock_guard<std::mutex> g(M);
        auto it = Semillas.find(semilla);
        // An unknown seed and a used one give the same code and text.
        if (it == Semillas.end() || it->second) {
            codigo = QStringLiteral("-03");
            glosa = QStringLiteral("Semilla inválida o ya utilizada");
            return false;
        }
        it->second = true;
        // The TKSIM prefix is what CodigoToken later looks for to tell a token of this form from a
        // foreign one. The number goes up before use, so the first token ends in 00000002.
        token = QStringLiteral("TKSIM%1").arg(++SiguienteToken, 8, 10, QLatin1Char('0'));
        Tokens.insert(token);
        return true;
    }

    // Gives the upload its track id and remembers what it brought. What needs the authority's memory is judged
    // here, at once for the check and the record, by what the authority can see: the same envelope file the issuer
    // already sent (the same bytes, by their digest) is refused whole ("RPT"); a document whose folio of its type
    // was already accepted for the issuer (in an earlier envelope or earlier in this one) is refused alone ("RPT").
    // A set ID used before, with new documents in it, is no repeat. Lookups are by key, never by scanning what was
    // received.
    // The sales registry's documents of the upload (Raiz: its envelope as read; null: none) are kept in the same
    // record line as the upload itself, and added to the registry once it is written: the registry is never without
    // an accepted document the record knows, whenever the simulator is stopped.
    QString RegistrarEnvio(const std::shared_ptr<ResultadoEnvio>& r, const QByteArray& archivo,
                           const xml::Element& Raiz = xml::Element())
    {
        // Receipts and other tax documents share the repeat check; any other root, such as a book,
        // gets no envelope key.
        const bool envio = r->Raiz == QLatin1String("EnvioDTE") || r->Raiz == QLatin1String("EnvioBOLETA");
        // The file's digest and the documents the envelope brings are taken before the lock: the other requests do
        // not wait for them.
        const QString claveEnvio =
            envio && r->Estado == QLatin1String("EPR")
                ? RutNormalizado(r->RutEmisor) + QLatin1Char('|') +
                      QString::fromLatin1(QCryptographicHash::hash(archivo, QCryptographicHash::Sha256).toHex())
                : QString();
        const QString fecha = Ahora();
        // Chosen from the verifier's verdict alone, before the memory is consulted. Repeats are
        // still in the list and are taken out below, once JuzgarEnvio has refused them.
        QList<DocumentoRegistroVentas> ventas = DocumentosAceptados(Raiz, *r, fecha);
        QString trackId;
        {
            std::lock_guard<std::mutex> g(M);
            // Incremented before use, under the lock, so no two uploads share a number.
            trackId = QString::number(++SiguienteTrackId);
            // Saved before the upload's own record. If the process ends between the two writes, a
            // number is skipped and not given a second time.
            GuardarTrackId(Opciones.CarpetaEstado, SiguienteTrackId);
            Envios[trackId] = r;
            FechasEnvio[trackId] = fecha;
            // Changes the verdict in place. The pointer is already in Envios, but readers need M
            // to reach it, so they see the upload only once it has been judged.
            JuzgarEnvio(*r, envio, claveEnvio);
            // Only what the judgement left accepted (a repeat is not).
            std::set<std::pair<int, qint64>> aceptados;
            for (const DocumentoRecibido& d : r->Documentos)
                if (d.Aceptado)
                    aceptados.emplace(d.Tipo, d.Folio);
            // Drops the documents whose type and folio are not among those still accepted. For an
            // envelope refused whole, nothing is left.
            ventas.removeIf([&](const DocumentoRegistroVentas& d) { return !aceptados.count({d.Tipo, d.Folio}); });
            // The state is looked at again after the judgement: a repeated envelope is now RPT and
            // is stored with an empty key, since the line of the first upload already holds it.
            nlohmann::json registro =
                EnvioAJson(trackId, fecha, envio && r->Estado == QLatin1String("EPR") ? claveEnvio : QString(), *r);
            if (!ventas.isEmpty())
                registro["registroVentas"] = RegistroAJson(ventas);
            // Written under the same lock that gave the number, so the lines stand in the order of
            // their track ids.
            GuardarRecibido(registro);
        }
        // Outside the lock: the registry's answer asks it while holding the registry's own.
        Ventas.Agregar(ventas);
        return trackId;
    }

    // The judgement of RegistrarEnvio that needs the authority's memory (under the lock).
    void JuzgarEnvio(ResultadoEnvio& rr, bool envio, const QString& claveEnvio)
    {
        // Changes the verdict in place; the caller stores and answers from the same object. Books
        // are judged by their period, envelopes by their file and then by their folios.
        ResultadoEnvio* r = &rr;
        if (EsLibroConEstadosPropios(r->Raiz)) {
            RegistrarLibro(*r);
            return;
        }
        // An envelope the verifier refused is not remembered, so sending it again is judged afresh
        // and not called a repeat.
        if (!envio || r->Estado != QLatin1String("EPR"))
            return;
        // One insert both asks and records: second is false when the key was already there.
        if (!EnviosProcesados.insert(claveEnvio).second) {
            r->Estado = QStringLiteral("RPT");
            r->Glosa = DescripcionEstadoEnvioBoleta(r->Estado) +
                       QStringLiteral(": el envío %1 de %2 ya fue recibido").arg(r->IdEnvio, r->RutEmisor);
            // Documents the verifier had refused keep their own code and reason; only the accepted
            // ones become repeats.
            for (DocumentoRecibido& d : r->Documentos) {
                if (d.Aceptado) {
                    d.Aceptado = false;
                    d.Codigo = QStringLiteral("RPT");
                    d.Motivo = r->Glosa;
                }
            }
            return;
        }
        for (DocumentoRecibido& d : r->Documentos) {
            if (!d.Aceptado)
                continue;
            // Inserts the document only if its key is free. When an envelope carries folio 7 of
            // type 33 twice, the first takes the entry and the second becomes RPT, while the
            // envelope itself stays EPR. The copy kept here is the one EstadoDocumento compares
            // with.
            const auto [it, nuevo] = Documentos.try_emplace(ClaveDocumento(d.RutEmisor, d.Tipo, d.Folio), d);
            if (!nuevo) {
                d.Aceptado = false;
                d.Codigo = QStringLiteral("RPT");
                d.Motivo = QStringLiteral("Documento repetido: el folio %1 del tipo %2 de %3 ya fue recibido")
                               .arg(d.Folio)
                               .arg(d.Tipo)
                               .arg(d.RutEmisor);
            }
        }
    }

    // A book the schema and signature let through (under the lock): a complete book (TOTAL or FINAL) of a period
    // whose complete book of the same kind (sales and purchases, guides, receipts), operation and type (monthly,
    // special) was already accepted for the issuer is refused ("LRH"); otherwise an accepted complete book takes the
    // period. Partial books, adjustments and rectifying books are not judged here.
    void RegistrarLibro(ResultadoEnvio& r)
    {
        // compare() gives 0 for equal texts, so the negation is true for a rectifying book, in
        // capitals or not. Only a book still accepted goes on.
        if (r.Estado != QLatin1String("LOK") || !r.TipoLibro.compare(QLatin1String("RECTIFICA"), Qt::CaseInsensitive))
            return;
        const QString clave = ClaveLibro(r);
        if (clave.isEmpty())
            return;
        // As with envelopes, the insert is check and record in one: the first complete book takes
        // the period, and a later one with the same key becomes LRH and leaves the set as it was.
        if (!LibrosAceptados.insert(clave).second) {
            r.Estado = QStringLiteral("LRH");
            r.Glosa = QStringLiteral("Libro rechazado: el período %1 ya tiene un libro %2 aceptado")
                          .arg(r.PeriodoLibro,
                               r.OperacionLibro.isEmpty() ? QStringLiteral("mensual") : r.OperacionLibro.toLower());
        }
    }

    // The key of a complete book's period (issuer, book, operation, type, period); empty for the books not judged
    // by it (rectifying, partial, adjustment).
    static QString ClaveLibro(const ResultadoEnvio& r)
    {
        // CargarRecibidos uses this key as well, so the exclusions apply in the same way after a
        // restart.
        if (!r.TipoLibro.compare(QLatin1String("RECTIFICA"), Qt::CaseInsensitive))
            return QString();
        const QString envio = r.TipoEnvioLibro.toUpper();
        if (envio != QLatin1String("TOTAL") && envio != QLatin1String("FINAL"))
            return QString();
        // Operation and type are put in capitals, so "venta" and "VENTA" meet in one key. The
        // period goes in as written.
        return RutNormalizado(r.RutEmisor) + QLatin1Char('|') + r.Raiz + QLatin1Char('|') + r.OperacionLibro.toUpper() +
               QLatin1Char('|') + r.TipoLibro.toUpper() + QLatin1Char('|') + r.PeriodoLibro;
    }

    // The state code of one document as the authority computes it from what was uploaded.
    QPair<QString, QString> EstadoDocumento(const QString& rutEmisor, int tipo, qint64 folio, const QString& rutRecep,
                                            const QString& fecha, qint64 monto)
    {
        // A fixed state comes first, even for a document never uploaded. Then comes FAU for an
        // unknown one, and last the comparison. Dates come in as year-month-day, which both
        // callers convert to, because they are compared as text.
        std::lock_guard<std::mutex> g(M);
        const QString clave = QString::number(tipo) + QLatin1Char('|') + QString::number(folio);
        if (auto it = EstadosFijados.find(clave); it != EstadosFijados.end())
            return it->second;
        auto it = Documentos.find(ClaveDocumento(rutEmisor, tipo, folio));
        if (it == Documentos.end())
            return {QStringLiteral("FAU"), QStringLiteral("DTE No Recibido")};
        const DocumentoRecibido& d = it->second;
        // Receiver, date and total must all agree: a document registered with 1190 and asked for
        // with 1191 gives DNK. The receiver's check letter may be in either case.
        if (d.RutRecep.toUpper() == rutRecep.toUpper() && d.FchEmis == fecha && d.MntTotal == monto)
            return {QStringLiteral("DOK"),
                    QStringLiteral("Documento Recibido por el SII. Datos Coinciden con los Registrados")};
        return {QStringLiteral("DNK"),
                QStringLiteral("Documento Recibido por el SII pero Datos NO Coinciden con los registrados")};
    }

    // The upload state of a track id: the scripted sequence, else the verdict.
    std::shared_ptr<ResultadoEnvio> EnvioDe(const QString& trackId, QString& codigo, QString& glosa)
    {
        // The result pointer and the code are separate answers: a scripted sequence also serves a
        // track id never given, and then the code is filled and the pointer is null. Callers check
        // the pointer before they read documents.
        std::lock_guard<std::mutex> g(M);
        auto it = Envios.find(trackId);
        std::shared_ptr<ResultadoEnvio> r = it == Envios.end() ? nullptr : it->second;
        if (auto s = Secuencias.find(trackId); s != Secuencias.end() && !s->second.isEmpty()) {
            const int n = ConsultasEnvio[trackId]++;
            // The position stops at the last code: with REC and EPR, the first query gives REC and
            // the second and all later ones EPR.
            codigo = s->second.value(std::min<int>(n, static_cast<int>(s->second.size()) - 1));
            glosa = codigo;
            return r;
        }
        if (!r) {
            codigo = QStringLiteral("-11");
            glosa = QStringLiteral("Track id no encontrado");
        } else {
            codigo = r->Estado;
            glosa = r->Glosa;
        }
        return r;
    }

    // Serves both seed services: an empty operacion asks for the bare document of the receipts
    // service, any other for the SOAP envelope of that operation. RetornoVacio has an effect only
    // in the SOAP form.
    Respuesta Semilla(const Guion& guion, const QString& operacion)
    {
        Respuesta r;
        const QString estado = guion.Tipo == TipoGuion::Estado ? guion.Valor : QStringLiteral("00");
        // A scripted code other than "00" leaves the seed out, and none is issued for it.
        const QString cuerpo =
            estado == QLatin1String("00") ? QStringLiteral("<SEMILLA>%1</SEMILLA>").arg(NuevaSemilla()) : QString();
        const QByteArray doc = DocumentoSII(cuerpo, QStringLiteral("<ESTADO>%1</ESTADO>").arg(estado));
        if (operacion.isEmpty()) {
            r.TipoContenido = "application/xml";
            r.Cuerpo = doc;
        } else {
            r.Cuerpo = SobreRespuesta(operacion, guion.Tipo == TipoGuion::RetornoVacio ? QByteArray() : doc);
        }
        return r;
    }

    Respuesta Soap(Ruta ruta, const Guion& guion, const PeticionRegistrada& p);
    Respuesta Upload(const Guion& guion, const PeticionRegistrada& p);
    Respuesta BoletaEnvio(const Guion& guion, const PeticionRegistrada& p);
    Respuesta BoletaEstadoEnvio(const Guion& guion, const PeticionRegistrada& p);
    Respuesta BoletaEstadoDocumento(const Guion& guion, const PeticionRegistrada& p);
    // The sales registry of the issuer and month of the path; documents whose state was fixed to a refusal are not
    // in it.
    void PublicarRegistroVentas(const httplib::Request& req, httplib::Response& res)
    {
        // This route does not pass through atender, so it logs its request and takes its scenario
        // itself, and its time is not part of the measured figures.
        const QString rut = QString::fromStdString(req.matches[1].str());
        const QString periodo = QString::fromStdString(req.matches[2].str());
        {
            // Logged as every request to the authority, so that a test can count the downloads.
            PeticionRegistrada p;
            p.Metodo = QByteArray::fromStdString(req.method);
            p.Ruta = QString::fromStdString(req.path);
            // The inner block ends here with its lock, because SiguienteGuion takes M again just
            // below.
            std::lock_guard<std::mutex> g(M);
            Log.append(p);
        }
        // Only these two kinds replace the registry. Any other kind is taken off the queue, and
        // the download is answered as usual.
        if (const Guion guion = SiguienteGuion(Ruta::RegistroVentas);
            guion.Tipo == TipoGuion::Html || guion.Tipo == TipoGuion::Error500) {
            res.status = guion.Tipo == TipoGuion::Error500 ? 500 : 200;
            res.set_content(PaginaHtml.toStdString(), "text/html");
            return;
        }
        // Locks M at each call, so the registry must be asked without M held, as it is below.
        const auto rechazado = [this](int tipo, qint64 folio) {
            std::lock_guard<std::mutex> g(M);
            auto it = EstadosFijados.find(QString::number(tipo) + QLatin1Char('|') + QString::number(folio));
            return it != EstadosFijados.end() && EsCodigoRechazo(it->second.first);
        };
        const QByteArray csv = CsvRegistroVentas(Ventas.DelPeriodo(rut, periodo, rechazado));
        res.set_header("Content-Disposition",
                       QStringLiteral("attachment; filename=\"RCV_VENTA_%1_%2.csv\"").arg(rut, periodo).toStdString());
        res.set_content(csv.toStdString(), "text/csv; charset=windows-1252");
    }
    // Asked only once a token has been refused. One with the simulator's own prefix, such as a
    // token dropped by InvalidarTokens, gives 002; a foreign or empty one gives 003.
    QString CodigoToken(const QString& token) const
    {
        return token.startsWith(QLatin1String("TKSIM")) ? QStringLiteral("002") : QStringLiteral("003");
    }

    // Like Semilla, it answers bare or in a SOAP envelope depending on operacion. Refusals travel
    // as a code in the header of an ordinary answer, not as an HTTP error.
    Respuesta Token(const Guion& guion, const QByteArray& solicitud, const QString& nombreItem,
                    const QString& operacion)
    {
        Respuesta r;
        QString token, codigo, glosa;
        // A scripted code is answered without reading the request, so the seed in it is not used
        // up.
        if (guion.Tipo == TipoGuion::Estado) {
            codigo = guion.Valor;
            glosa = QStringLiteral("Error simulado");
        } else if (EmitirToken(solicitud, nombreItem, token, codigo, glosa)) {
            codigo = QStringLiteral("00");
            glosa = QStringLiteral("Token Creado");
        }
        const QString cuerpo =
            codigo == QLatin1String("00") ? QStringLiteral("<TOKEN>%1</TOKEN>").arg(token) : QString();
        // The explanation is escaped because it can quote the parser's or the signature checker's
        // message.
        const QByteArray doc =
            DocumentoSII(cuerpo, QStringLiteral("<ESTADO>%1</ESTADO><GLOSA>%2</GLOSA>").arg(codigo, Escapar(glosa)));
        if (operacion.isEmpty()) {
            r.TipoContenido = "application/xml";
            r.Cuerpo = doc;
        } else {
            r.Cuerpo = SobreRespuesta(operacion, guion.Tipo == TipoGuion::RetornoVacio ? QByteArray() : doc);
        }
        return r;
    }
};

namespace {

Respuesta JsonRespuesta(int estado, const nlohmann::json& json)
{
    Respuesta r;
    r.Estado = estado;
    r.TipoContenido = "application/json";
    r.Cuerpo = QByteArray::fromStdString(json.dump());
    return r;
}

// An absent parameter gives an empty text, which later reads as 0 where a number is wanted, so a
// lookup simply finds nothing.
QString ValorSoap(const SolicitudSoap& s, const char* nombre)
{
    auto it = s.Parametros.find(QString::fromLatin1(nombre));
    return it == s.Parametros.end() ? QString() : it->second.trimmed();
}

// "12345678" and "k" give "12345678-K", the form under which documents and uploads are compared.
QString Rut(const QString& numero, const QString& dv)
{
    return numero.trimmed() + QLatin1Char('-') + dv.trimmed().toUpper();
}

// Also the list of valid actions: Soap refuses an action whose description is empty, so a new one
// has to be added here before it can be registered.
QString DescripcionEvento(const QString& codigo)
{
    if (codigo == QLatin1String("ACD"))
        return QStringLiteral("Acepta Contenido del Documento");
    if (codigo == QLatin1String("RCD"))
        return QStringLiteral("Reclamo al Contenido del Documento");
    if (codigo == QLatin1String("ERM"))
        return QStringLiteral("Otorga Recibo de Mercaderías o Servicios");
    if (codigo == QLatin1String("RFP"))
        return QStringLiteral("Reclamo por Falta Parcial de Mercaderías");
    if (codigo == QLatin1String("RFT"))
        return QStringLiteral("Reclamo por Falta Total de Mercaderías");
    return QString();
}

}  // namespace

// Answers the SOAP services: the request is read, the fixed operations are served, and the switch
// handles the seed, token and state routes. What is left is the claim register, which follows the
// switch with an envelope of its own. Refused tokens and bad data are codes inside a 200 answer;
// status 500 is kept for unreadable requests and operations that cannot be dispatched.
Respuesta SimuladorSII::Estado::Soap(Ruta ruta, const Guion& guion, const PeticionRegistrada& p)
{
    SolicitudSoap s;
    Respuesta r;
    if (!LeerSolicitudSoap(p.Cuerpo, s)) {
        r.Estado = 500;
        r.Cuerpo = FaultSoap(QStringLiteral("Solicitud SOAP ilegible"));
        return r;
    }
    // The services' state and version operations, as their descriptions declare them.
    static const std::map<QString, QString> fijas = {{QStringLiteral("getState"), QStringLiteral("OK")},
                                                     {QStringLiteral("getVersion"), QStringLiteral("1.0.0")},
                                                     {QStringLiteral("getVersionMayor"), QStringLiteral("1")},
                                                     {QStringLiteral("getVersionMenor"), QStringLiteral("0")},
                                                     {QStringLiteral("getVersionPatch"), QStringLiteral("0")}};
    // These need no token and pay no attention to the scenario's code. The claim register is left
    // out because it answers only operations of its own namespace.
    if (const auto fija = fijas.find(s.Operacion); fija != fijas.end() && ruta != Ruta::Aceptacion) {
        r.Cuerpo = SobreRespuesta(s.Operacion, fija->second.toUtf8());
        return r;
    }
    switch (ruta) {
    case Ruta::Semilla:
        return Semilla(guion, s.Operacion);
    case Ruta::Token:
        // The signed request travels as escaped text inside pszXml. Reading the envelope has
        // already undone the escaping, so this is the request's own XML.
        return Token(guion, ValorSoap(s, "pszXml").toUtf8(), QStringLiteral("Item"), s.Operacion);
    case Ruta::EstadoEnvio: {
        const QString token = ValorSoap(s, "Token");
        const QString trackId = ValorSoap(s, "TrackId");
        QString codigo, glosa;
        std::shared_ptr<ResultadoEnvio> envio;
        // The token is checked first, so a query with a refused one does not use up a step of a
        // scripted sequence.
        if (!TokenValido(token)) {
            codigo = CodigoToken(token);
            glosa = QStringLiteral("Token inactivo o inexistente");
        } else {
            envio = EnvioDe(trackId, codigo, glosa);
        }
        // The scripted code replaces the outcome only after the real lookup. The text stays that
        // of the lookup, and a sequence has still moved on.
        if (guion.Tipo == TipoGuion::Estado)
            codigo = guion.Valor;
        QString cuerpo;
        // Counts go only with a processed envelope. A code scripted to EPR for an unknown track id
        // has no documents to count and answers without them.
        if (codigo == QLatin1String("EPR") && envio) {
            // The counts per type of document, then the documents it refused, each with its code (a repeat: RPT).
            std::map<int, std::pair<int, int>> porTipo;
            // The map starts each new type at 0 accepted and 0 refused, so the first document can
            // be counted without a check.
            for (const DocumentoRecibido& d : envio->Documentos)
                (d.Aceptado ? porTipo[d.Tipo].first : porTipo[d.Tipo].second)++;
            // An envelope without documents still gives one row, of type 0 with zeros, so the
            // answer has the same shape.
            if (porTipo.empty())
                porTipo[0] = {0, 0};
            // Three documents of type 33, one of them refused, give 3 informed, 2 accepted and 1
            // refused. Rows come in order of type.
            for (const auto& [tipo, par] : porTipo)
                cuerpo += QStringLiteral("<TIPO_DOCTO>%1</TIPO_DOCTO><INFORMADOS>%2</INFORMADOS><ACEPTADOS>%3"
                                         "</ACEPTADOS><RECHAZADOS>%4</RECHAZADOS><REPAROS>0</REPAROS>")
                              .arg(tipo)
                              .arg(par.first + par.second)
                              .arg(par.first)
                              .arg(par.second);
            // Code and reason are filled in last and by one call, so a percent sign in a reason is
            // not taken for a placeholder.
            for (const DocumentoRecibido& d : envio->Documentos)
                if (!d.Aceptado)
                    cuerpo += QStringLiteral("<DETALLE_REP_RECH><TIPO_DOCTO>%1</TIPO_DOCTO><FOLIO>%2</FOLIO><ESTADO>%3"
                                             "</ESTADO><DESCRIPCION>%4</DESCRIPCION></DETALLE_REP_RECH>")
                                  .arg(d.Tipo)
                                  .arg(d.Folio)
                                  .arg(Escapar(d.Codigo), Escapar(d.Motivo));
        }
        r.Cuerpo = SobreRespuesta(
            s.Operacion,
            guion.Tipo == TipoGuion::RetornoVacio
                ? QByteArray()
                : DocumentoSII(cuerpo, QStringLiteral("<TRACKID>%1</TRACKID><ESTADO>%2</ESTADO><GLOSA>%3</GLOSA>"
                                                      "<NUM_ATENCION>%4</NUM_ATENCION>")
                                           .arg(Escapar(trackId), Escapar(codigo), Escapar(glosa), Ahora())));
        return r;
    }
    case Ruta::EstadoDocumento: {
        const QString token = ValorSoap(s, "Token");
        QString codigo, glosa;
        const QString fecha = ValorSoap(s, "FechaEmisionDte");
        const QString monto = ValorSoap(s, "MontoDte");
        // Static so that each pattern is compiled once and not at every query.
        static const QRegularExpression ocho(QStringLiteral("^\\d{8}$"));
        static const QRegularExpression entero(QStringLiteral("^\\d+$"));
        if (!TokenValido(token)) {
            codigo = CodigoToken(token);
            glosa = QStringLiteral("Token inactivo o inexistente");
        } else if (!ocho.match(fecha).hasMatch() || !entero.match(monto).hasMatch()) {
            codigo = QStringLiteral("-4");
            glosa = QStringLiteral("Error: fecha (ddmmaaaa) o monto (entero) mal formado");
        } else {
            // Turns ddmmaaaa into the year-month-day form the documents carry: characters 4 to 7
            // are the year, 2 and 3 the month, 0 and 1 the day. The pattern above guarantees eight
            // digits, so the cuts cannot fall short.
            const QString iso = fecha.mid(4, 4) + QLatin1Char('-') + fecha.mid(2, 2) + QLatin1Char('-') + fecha.left(2);
            // Type and folio are not checked beforehand. A text that is no number becomes 0, and
            // the query ends as a document not received, unless a state was fixed for that key.
            const auto e =
                EstadoDocumento(Rut(ValorSoap(s, "RutCompania"), ValorSoap(s, "DvCompania")),
                                ValorSoap(s, "TipoDte").toInt(), ValorSoap(s, "FolioDte").toLongLong(),
                                Rut(ValorSoap(s, "RutReceptor"), ValorSoap(s, "DvReceptor")), iso, monto.toLongLong());
            codigo = e.first;
            glosa = e.second;
        }
        if (guion.Tipo == TipoGuion::Estado)
            codigo = guion.Valor;
        r.Cuerpo = SobreRespuesta(
            s.Operacion,
            guion.Tipo == TipoGuion::RetornoVacio
                ? QByteArray()
                : DocumentoSII(QString(), QStringLiteral("<ESTADO>%1</ESTADO><GLOSA_ESTADO>%2</GLOSA_ESTADO>"
                                                         "<ERR_CODE>0</ERR_CODE><GLOSA_ERR></GLOSA_ERR>"
                                                         "<NUM_ATENCION>%3</NUM_ATENCION>")
                                              .arg(Escapar(codigo), Escapar(glosa), Ahora())));
        return r;
    }
    // Only the claim register route gets here; it goes on below the switch.
    default:
        break;
    }

    // The acceptance and claim register (structured answers, the token in the cookie). A document/literal service:
    // an operation outside its namespace is not dispatched.
    if (s.Espacio != QLatin1String(EspacioRegistroReclamo)) {
        r.Estado = 500;
        r.Cuerpo = FaultSoap(QStringLiteral("Cannot find dispatch method for {%1}%2").arg(s.Espacio, s.Operacion));
        return r;
    }
    const QString token = TokenDeCookies(p);
    const QString rutEmisor = Rut(ValorSoap(s, "rutEmisor"), ValorSoap(s, "dvEmisor"));
    // The same key as the uploads use, so events and received documents meet for one issuer, type
    // and folio.
    const QString clave =
        ClaveDocumento(rutEmisor, ValorSoap(s, "tipoDoc").toInt(), ValorSoap(s, "folio").toLongLong());
    QString retorno;
    if (!TokenValido(token)) {
        retorno = QStringLiteral("<codResp>2</codResp><descResp>Token inválido</descResp>");
    } else if (s.Operacion == QLatin1String("ingresarAceptacionReclamoDoc")) {
        const QString accion = ValorSoap(s, "accionDoc");
        // An action without a description is unknown and is refused before anything is stored.
        if (DescripcionEvento(accion).isEmpty()) {
            retorno = QStringLiteral("<codResp>7</codResp><descResp>Acción no válida</descResp>");
        } else {
            // Held over both steps, because GuardarRecibido needs the lock and the file must list
            // events in the order memory does.
            std::lock_guard<std::mutex> g(M);
            Eventos[clave].append(accion + QLatin1Char('|') + Ahora());
            // Stores the very text just appended, time included, so a restart shows the same event
            // with the same time.
            GuardarRecibido({{"evento", AJson(clave)}, {"accion", AJson(Eventos[clave].back())}});
            retorno = QStringLiteral("<codResp>0</codResp><descResp>Acción Completada OK</descResp>");
        }
    } else if (s.Operacion == QLatin1String("listarEventosHistDoc")) {
        std::lock_guard<std::mutex> g(M);
        retorno = QStringLiteral("<codResp>15</codResp><descResp>Listado de eventos del documento</descResp>");
        for (const QString& ev : Eventos[clave]) {
            // An entry is "action|time": the part before the bar is the code, and the rest is the
            // time.
            const QString codigo = ev.section(QLatin1Char('|'), 0, 0);
            retorno += QStringLiteral("<listaEventosDoc><codEvento>%1</codEvento><descEvento>%2</descEvento>"
                                      "<fechaEvento>%3</fechaEvento></listaEventosDoc>")
                           .arg(codigo, Escapar(DescripcionEvento(codigo)), ev.section(QLatin1Char('|'), 1));
        }
    } else if (s.Operacion == QLatin1String("consultarFechaRecepcionSii")) {
        std::lock_guard<std::mutex> g(M);
        if (Documentos.count(clave))
            retorno = Ahora();
    } else {
        r.Estado = 500;
        r.Cuerpo = FaultSoap(QStringLiteral("Operación desconocida: ") + s.Operacion);
        return r;
    }
    // Unlike in SobreRespuesta, the return here is markup and not escaped text, so the pieces put
    // into retorno must already be escaped where they need it.
    r.Cuerpo = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                 "<ns2:") +
               s.Operacion.toUtf8() + "Response xmlns:ns2=\"" + EspacioRegistroReclamo + "\"><return>" +
               retorno.toUtf8() + "</return></ns2:" + s.Operacion.toUtf8() + "Response></soap:Body></soap:Envelope>";
    return r;
}

// The checks run in a set order, and the first that fails decides the answer: browser name (HTTP
// 403), token (status 5), form (status 3), scripted status, verifier. Past the 403, refusals are a
// STATUS inside a 200 answer, and only an upload that passes them all is registered and gets a
// track id.
Respuesta SimuladorSII::Estado::Upload(const Guion& guion, const PeticionRegistrada& p)
{
    Respuesta r;
    r.TipoContenido = "text/html";
    const auto recepcion = [&r](const QString& rutSender, const QString& rutCompany, const QString& archivo, int status,
                                const QString& trackId) {
        QString texto = QStringLiteral("<?xml version=\"1.0\"?><RECEPCIONDTE><RUTSENDER>%1</RUTSENDER>"
                                       "<RUTCOMPANY>%2</RUTCOMPANY><FILE>%3</FILE><TIMESTAMP>%4</TIMESTAMP>"
                                       "<STATUS>%5</STATUS>")
                            .arg(Escapar(rutSender), Escapar(rutCompany), Escapar(archivo), Ahora())
                            .arg(status);
        // A refused upload has no TRACKID element at all, instead of an empty one.
        if (!trackId.isEmpty())
            texto += QStringLiteral("<TRACKID>%1</TRACKID>").arg(trackId);
        texto += QStringLiteral("</RECEPCIONDTE>");
        r.Cuerpo = texto.toLatin1();
        return r;
    };
    // Compared byte by byte: a client that sends any other name, or none, gets the HTML page
    // before its token is looked at.
    if (p.Cabecera("User-Agent") != "Mozilla/4.0 (compatible; PROG 1.0; Windows NT 5.0; YComp") {
        r.Estado = 403;
        r.Cuerpo = PaginaHtml;
        return r;
    }
    if (!TokenValido(TokenDeCookies(p)))
        return recepcion(QString(), QString(), QString(), 5, QString());
    const QList<ParteRecibida>& partes = p.Partes;
    const QList<QByteArray> esperados = {"rutSender", "dvSender", "rutCompany", "dvCompany", "archivo"};
    // The five parts must come with these names in this order, and an extra one fails too. The
    // size test comes first and stops the loop, so a shorter form is never indexed past its end.
    bool formularioOk = partes.size() == 5;
    for (int i = 0; formularioOk && i < 5; ++i)
        formularioOk = partes[i].Nombre == esperados[i];
    if (!formularioOk)
        return recepcion(QString(), QString(), QString(), 3, QString());
    const QString rutSender = Rut(QString::fromUtf8(partes[0].Valor), QString::fromUtf8(partes[1].Valor));
    const QString rutCompany = Rut(QString::fromUtf8(partes[2].Valor), QString::fromUtf8(partes[3].Valor));
    const QString archivo = QString::fromUtf8(partes[4].NombreArchivo);
    // A scripted status answers here, before verification: nothing is registered, and the same
    // file can be sent again as new.
    if (guion.Tipo == TipoGuion::Estado)
        return recepcion(rutSender, rutCompany, archivo, guion.Valor.toInt(), QString());
    // Receives the envelope as the verifier read it, so RegistrarEnvio can take the sales
    // registry's documents from its root without parsing the file again.
    EnvioLeido leido;
    auto resultado =
        std::make_shared<ResultadoEnvio>(Verificador.Verificar(partes[4].Valor, rutSender, rutCompany, false, leido));
    // A file refused at this point is not remembered and gets no track id. BoletaEnvio does this
    // differently.
    if (resultado->Status != 0)
        return recepcion(rutSender, rutCompany, archivo, resultado->Status, QString());
    const QString trackId = RegistrarEnvio(resultado, partes[4].Valor, leido.Root());
    return recepcion(rutSender, rutCompany, archivo, 0, trackId);
}

// The receipts upload. The token is answered with 401 and the form with 400, but a file the
// verifier refuses is still accepted for processing: it gets a track id, and the client learns of
// the refusal when it asks for the state.
Respuesta SimuladorSII::Estado::BoletaEnvio(const Guion& guion, const PeticionRegistrada& p)
{
    if (!TokenValido(TokenDeCookies(p)))
        return JsonRespuesta(401, {{"error", "Token no válido"}});
    const QList<ParteRecibida>& partes = p.Partes;
    const QList<QByteArray> esperados = {"rutSender", "dvSender", "rutCompany", "dvCompany", "archivo"};
    bool formularioOk = partes.size() == 5;
    for (int i = 0; formularioOk && i < 5; ++i)
        formularioOk = partes[i].Nombre == esperados[i];
    if (!formularioOk)
        return JsonRespuesta(400, {{"error", "Formulario incompleto"}});
    const QString rutSender = Rut(QString::fromUtf8(partes[0].Valor), QString::fromUtf8(partes[1].Valor));
    const QString rutCompany = Rut(QString::fromUtf8(partes[2].Valor), QString::fromUtf8(partes[3].Valor));
    auto resultado =
        std::make_shared<ResultadoEnvio>(Verificador.Verificar(partes[4].Valor, rutSender, rutCompany, true));
    if (resultado->Status != 0) {
        // The refusal is moved into the fields the state query reads. RCH also keeps the envelope
        // out of the repeat check, which looks only at EPR.
        resultado->Estado = QStringLiteral("RCH");
        resultado->Glosa = resultado->GlosaStatus;
    }
    // No root is passed, so receipts bring nothing to the sales registry.
    const QString trackId = RegistrarEnvio(resultado, partes[4].Valor);
    QString fecha = Ahora();
    // Here the scenario's value is no state code: "iso" asks for the reception time with a T
    // between date and hour.
    if (guion.Tipo == TipoGuion::Estado && guion.Valor == QLatin1String("iso"))
        fecha.replace(QLatin1Char(' '), QLatin1Char('T'));
    // The state is REC even when the verdict is already known, since the verdict is given only by
    // BoletaEstadoEnvio.
    return JsonRespuesta(200, {{"rut_emisor", rutCompany.toStdString()},
                               {"rut_envia", rutSender.toStdString()},
                               {"trackid", trackId.toLongLong()},
                               {"fecha_recepcion", fecha.toStdString()},
                               {"estado", "REC"},
                               {"file", partes[4].NombreArchivo.toStdString()}});
}

// The receipts counterpart of the EstadoEnvio route. It sends the counts and the refused documents
// whatever the state is, while the SOAP answer adds them only for EPR.
Respuesta SimuladorSII::Estado::BoletaEstadoEnvio(const Guion& guion, const PeticionRegistrada& p)
{
    if (!TokenValido(TokenDeCookies(p)))
        return JsonRespuesta(401, {{"error", "Token no válido"}});
    const QString ultimo = p.Ruta.section(QLatin1Char('/'), -1);
    // The last part of the path is number-check digit-track id, and the cut takes everything from
    // the third field on: "12345678-5-4870002" gives "4870002".
    const QString trackId = ultimo.section(QLatin1Char('-'), 2);
    QString codigo, glosa;
    const std::shared_ptr<ResultadoEnvio> envio = EnvioDe(trackId, codigo, glosa);
    // Comes before the scripted code, so an upload that was never received gives 404 even when a
    // sequence was set for its track id.
    if (!envio)
        return JsonRespuesta(404, {{"error", "Envío no encontrado"}});
    if (guion.Tipo == TipoGuion::Estado)
        codigo = guion.Valor;
    nlohmann::json estadistica = nlohmann::json::array();
    std::map<int, std::pair<int, int>> porTipo;
    // Accepted and refused documents are added up per type; an upload without documents sends
    // empty lists.
    for (const DocumentoRecibido& d : envio->Documentos) {
        auto& par = porTipo[d.Tipo];
        (d.Aceptado ? par.first : par.second)++;
    }
    // The documents it refused, each with its code (a repeat: RPT).
    nlohmann::json detalle = nlohmann::json::array();
    for (const DocumentoRecibido& d : envio->Documentos)
        if (!d.Aceptado)
            detalle.push_back({{"tipo", d.Tipo},
                               {"folio", d.Folio},
                               {"estado", d.Codigo.toStdString()},
                               {"descripcion", d.Motivo.toStdString()}});
    for (const auto& [tipo, par] : porTipo)
        estadistica.push_back({{"tipo", tipo},
                               {"informados", par.first + par.second},
                               {"aceptados", par.first},
                               {"rechazados", par.second},
                               {"reparos", 0}});
    return JsonRespuesta(200, {{"rut_emisor", envio->RutEmisor.toStdString()},
                               {"rut_envia", envio->RutEnvia.toStdString()},
                               {"trackid", trackId.toLongLong()},
                               {"estado", codigo.toStdString()},
                               {"glosa", glosa.toStdString()},
                               {"estadistica", estadistica},
                               {"detalle_rep_rech", detalle}});
}

// The receipts counterpart of the EstadoDocumento route: the document comes in the path, what to
// compare in the query string. Both end in Estado's EstadoDocumento, so they agree on the same
// document.
Respuesta SimuladorSII::Estado::BoletaEstadoDocumento(const Guion& guion, const PeticionRegistrada& p)
{
    if (!TokenValido(TokenDeCookies(p)))
        return JsonRespuesta(401, {{"error", "Token no válido"}});
    // .../boleta.electronica/{rut}-{dv}-{type}-{folio}/estado
    const QStringList partes = p.Ruta.section(QLatin1Char('/'), -2, -2).split(QLatin1Char('-'));
    // The part of the path before "estado" has been split at its hyphens: "12345678-5-39-7" gives
    // number, check digit, type and folio. Any other count of fields is refused below.
    const QUrlQuery consulta(p.Consulta);
    const QString fecha = consulta.queryItemValue(QStringLiteral("fechaEmision"));
    const QString monto = consulta.queryItemValue(QStringLiteral("monto"));
    static const QRegularExpression formaFecha(QStringLiteral("^\\d{2}-\\d{2}-\\d{4}$"));
    static const QRegularExpression entero(QStringLiteral("^\\d+$"));
    if (partes.size() != 4 || !formaFecha.match(fecha).hasMatch() || !entero.match(monto).hasMatch())
        return JsonRespuesta(400, {{"error", "Parámetros mal formados (fechaEmision dd-mm-aaaa, monto entero)"}});
    // Turns dd-mm-aaaa into year-month-day: characters 6 to 9 are the year, 3 and 4 the month, 0
    // and 1 the day, with the hyphens skipped.
    const QString iso = fecha.mid(6, 4) + QLatin1Char('-') + fecha.mid(3, 2) + QLatin1Char('-') + fecha.left(2);
    auto e = EstadoDocumento(Rut(partes[0], partes[1]), partes[2].toInt(), partes[3].toLongLong(),
                             Rut(consulta.queryItemValue(QStringLiteral("rut_receptor")),
                                 consulta.queryItemValue(QStringLiteral("dv_receptor"))),
                             iso, monto.toLongLong());
    // Only the code is replaced; the description stays the one of the real lookup.
    if (guion.Tipo == TipoGuion::Estado)
        e.first = guion.Valor;
    return JsonRespuesta(200, {{"codigo", e.first.toStdString()}, {"descripcion", e.second.toStdString()}});
}

// Takes one scenario in JSON, in one of three shapes tried in this order: a fixed document state,
// a sequence for a track id, or a scripted answer for a route. False means the text is not a JSON
// object or names an unknown route or kind, and then nothing is queued.
bool SimuladorSII::AplicarEscenario(const QByteArray& json)
{
    // {"ruta": "Semilla", "tipo": "RetornoVacio", "valor": "", "demoraMs": 0, "estadoHttp": 200, "veces": 1}
    // {"documento": {"tipo": 33, "folio": 7, "codigo": "RPR"}}, {"secuencia": {"trackid": "1", "codigos": [...]}}
    static const std::map<std::string, Ruta> rutas = {{"Semilla", Ruta::Semilla},
                                                      {"Token", Ruta::Token},
                                                      {"Upload", Ruta::Upload},
                                                      {"EstadoEnvio", Ruta::EstadoEnvio},
                                                      {"EstadoDocumento", Ruta::EstadoDocumento},
                                                      {"BoletaSemilla", Ruta::BoletaSemilla},
                                                      {"BoletaToken", Ruta::BoletaToken},
                                                      {"BoletaEnvio", Ruta::BoletaEnvio},
                                                      {"BoletaEstadoEnvio", Ruta::BoletaEstadoEnvio},
                                                      {"BoletaEstadoDocumento", Ruta::BoletaEstadoDocumento},
                                                      {"Aceptacion", Ruta::Aceptacion},
                                                      {"RegistroVentas", Ruta::RegistroVentas}};
    // Retenida is not in this table, so held answers can be queued only from code, through
    // Encolar.
    static const std::map<std::string, TipoGuion> tipos = {
        {"Calcular", TipoGuion::Calcular}, {"RetornoVacio", TipoGuion::RetornoVacio},
        {"Estado", TipoGuion::Estado},     {"Html", TipoGuion::Html},
        {"Error500", TipoGuion::Error500}, {"FaultSoap", TipoGuion::FaultSoap},
        {"Texto", TipoGuion::Texto},       {"Lenta", TipoGuion::Lenta}};
    const nlohmann::json j = nlohmann::json::parse(json.toStdString(), nullptr, false);
    // Text that does not parse gives a discarded value, which is no object either, so this one
    // test covers both cases.
    if (!j.is_object())
        return false;
    if (j.contains("documento")) {
        const auto& d = j["documento"];
        // value() returns the type of its default, so the LL on the folio's default is what keeps
        // a large folio in 64 bits.
        FijarEstadoDocumento(d.value("tipo", 0), d.value("folio", 0LL), QString::fromStdString(d.value("codigo", "")),
                             QString::fromStdString(d.value("glosa", "")));
        return true;
    }
    if (j.contains("secuencia")) {
        QStringList codigos;
        for (const auto& c : j["secuencia"].value("codigos", nlohmann::json::array()))
            codigos.append(QString::fromStdString(c.get<std::string>()));
        FijarSecuenciaEnvio(QString::fromStdString(j["secuencia"].value("trackid", "")), codigos);
        return true;
    }
    const auto ruta = rutas.find(j.value("ruta", ""));
    const auto tipo = tipos.find(j.value("tipo", ""));
    if (ruta == rutas.end() || tipo == tipos.end())
        return false;
    Guion g;
    g.Tipo = tipo->second;
    g.Valor = QString::fromStdString(j.value("valor", ""));
    g.DemoraMs = j.value("demoraMs", 0);
    g.EstadoHttp = j.value("estadoHttp", 200);
    g.TipoContenido = QByteArray::fromStdString(j.value("tipoContenido", "text/plain"));
    // Without "veces" the scenario serves one request; 0 or a negative count queues nothing.
    EncolarVarios(ruta->second, g, j.value("veces", 1));
    return true;
}

// ---- Server ------------------------------------------------------------------------------------------------------

namespace {

// Any path not listed goes to the claim register, which is served under two paths. A new SOAP
// service posted in Iniciar needs a line here too, or its requests would be answered as claims.
Ruta RutaDe(const std::string& path)
{
    if (path == "/DTEWS/CrSeed.jws")
        return Ruta::Semilla;
    if (path == "/DTEWS/GetTokenFromSeed.jws")
        return Ruta::Token;
    if (path == "/DTEWS/QueryEstUp.jws")
        return Ruta::EstadoEnvio;
    if (path == "/DTEWS/QueryEstDte.jws")
        return Ruta::EstadoDocumento;
    return Ruta::Aceptacion;
}

}  // namespace

// Loads the stored state but opens no port; the server starts with Iniciar.
SimuladorSII::SimuladorSII(const OpcionesSimulador& opciones) : F(std::make_unique<Estado>(opciones)) {}

// The server's thread uses F and has to end before F is destroyed; a std::thread destroyed while
// still joinable ends the program.
SimuladorSII::~SimuladorSII() { Detener(); }

const VerificadorEnvio& SimuladorSII::Verificador() const { return F->Verificador; }

int SimuladorSII::Puerto() const { return F->Puerto; }

// Useful only after Iniciar has answered true, as the port is not known before.
QString SimuladorSII::Url() const { return QStringLiteral("https://127.0.0.1:%1").arg(F->Puerto); }

// The order matters: the flag and the notice first, so that answers waiting in Esperar or Retener
// finish; then the server is stopped, its thread joined, and the server destroyed. A held answer
// would otherwise keep the join waiting. A second call finds no server and no thread, and does
// nothing more.
void SimuladorSII::Detener()
{
    {
        // The flag is set under M so that a thread between testing its condition and going to
        // sleep cannot miss the notice.
        std::lock_guard<std::mutex> g(F->M);
        F->Deteniendo = true;
    }
    F->CV.notify_all();
    if (F->Servidor)
        F->Servidor->stop();
    if (F->Hilo.joinable())
        F->Hilo.join();
    // Only after the join, because the listening thread holds a reference to the server.
    F->Servidor.reset();
}

// Appends, so scenarios for one route are used in the order they were queued.
void SimuladorSII::Encolar(Ruta ruta, const Guion& guion)
{
    std::lock_guard<std::mutex> g(F->M);
    F->Guiones[ruta].push_back(guion);
}

// Goes through Encolar, which locks for each copy, so a request that arrives meanwhile may already
// take the first ones.
void SimuladorSII::EncolarVarios(Ruta ruta, const Guion& guion, int n)
{
    for (int i = 0; i < n; ++i)
        Encolar(ruta, guion);
}

// Overrides what the uploads say in both document queries, even for a folio never received. A code
// that counts as a refusal also takes the document out of the sales registry download.
void SimuladorSII::FijarEstadoDocumento(int tipo, qint64 folio, const QString& codigo, const QString& glosa)
{
    std::lock_guard<std::mutex> g(F->M);
    F->EstadosFijados[QString::number(tipo) + QLatin1Char('|') + QString::number(folio)] = {codigo, glosa};
}

// The count goes back to 0, so a new sequence starts at its first code even if the track id was
// queried before. An empty list brings the real verdict back.
void SimuladorSII::FijarSecuenciaEnvio(const QString& trackId, const QStringList& codigos)
{
    std::lock_guard<std::mutex> g(F->M);
    F->Secuencias[trackId] = codigos;
    F->ConsultasEnvio[trackId] = 0;
}

// Clients keep sending a token that is no longer known, and by its prefix it is answered with 002.
// Seeds already given stay usable.
void SimuladorSII::InvalidarTokens()
{
    std::lock_guard<std::mutex> g(F->M);
    F->Tokens.clear();
}

// Ends the present holds and lets later ones pass as well, until Reiniciar. LiberarRetenidas ends
// only the present ones.
void SimuladorSII::Liberar()
{
    {
        std::lock_guard<std::mutex> g(F->M);
        F->Liberadas = true;
    }
    F->CV.notify_all();
}

// Moves to a new batch: holds that began under the earlier number end, and those that begin later
// wait for the next call.
void SimuladorSII::LiberarRetenidas()
{
    {
        std::lock_guard<std::mutex> g(F->M);
        ++F->Tandas;
    }
    F->CV.notify_all();
}

// Forgets what was received, scripted and logged, but not the counters: seeds, tokens and track
// ids go on from their last number, so none from before the reset is given again. The measured
// times stay too.
void SimuladorSII::Reiniciar()
{
    std::lock_guard<std::mutex> g(F->M);
    // Retenida scenarios hold again after an earlier Liberar.
    F->Liberadas = false;
    F->Guiones.clear();
    F->Semillas.clear();
    F->Tokens.clear();
    F->Envios.clear();
    F->FechasEnvio.clear();
    F->ConsultasEnvio.clear();
    F->Documentos.clear();
    F->Ventas.Olvidar();
    F->EnviosProcesados.clear();
    F->LibrosAceptados.clear();
    F->EstadosFijados.clear();
    F->Secuencias.clear();
    F->Eventos.clear();
    F->Log.clear();
    // Otherwise the next start with this folder would load back all that was just forgotten. The
    // last track id lives in a file of its own, which stays.
    if (!F->Opciones.CarpetaEstado.isEmpty())
        QFile::remove(ArchivoRecibidos(F->Opciones.CarpetaEstado));
}

QList<PeticionRegistrada> SimuladorSII::Registro() const
{
    std::lock_guard<std::mutex> g(F->M);
    // A copy made under the lock, so the caller can go through it while requests keep coming.
    return F->Log;
}

void SimuladorSII::LimpiarRegistro()
{
    std::lock_guard<std::mutex> g(F->M);
    F->Log.clear();
}

// Counts by the beginning of the path, without the query string: "/DTEWS/" adds up the four SOAP
// services below it.
int SimuladorSII::Contar(const QString& ruta) const
{
    std::lock_guard<std::mutex> g(F->M);
    int n = 0;
    for (const PeticionRegistrada& p : F->Log)
        n += p.Ruta.startsWith(ruta) ? 1 : 0;
    return n;
}

// Null for an unknown track id. The caller shares the verdict, so it remains readable after a
// Reiniciar.
std::shared_ptr<const ResultadoEnvio> SimuladorSII::Envio(const QString& trackId) const
{
    std::lock_guard<std::mutex> g(F->M);
    auto it = F->Envios.find(trackId);
    return it == F->Envios.end() ? nullptr : it->second;
}

// In the order of the map, which compares ids as text. That is also the order they were given in
// while all have the same number of digits.
QStringList SimuladorSII::TrackIds() const
{
    std::lock_guard<std::mutex> g(F->M);
    QStringList ids;
    for (const auto& e : F->Envios)
        ids.append(e.first);
    return ids;
}

// Each entry is "action|time", oldest first; a document without events gives an empty list.
QStringList SimuladorSII::EventosDocumento(const QString& rutEmisor, int tipo, qint64 folio) const
{
    std::lock_guard<std::mutex> g(F->M);
    auto it = F->Eventos.find(ClaveDocumento(rutEmisor, tipo, folio));
    return it == F->Eventos.end() ? QStringList() : it->second;
}

// Creates the server, registers the routes, binds the port and waits for the listening thread.
// With 0 or a negative port the system picks a free one, which Puerto then tells. False means that
// the certificate or its key could not be used, or that the port could not be bound.
bool SimuladorSII::Iniciar(int puerto)
{
    Estado& e = *F;
    e.Servidor = std::make_unique<httplib::SSLServer>(e.Opciones.Certificado.toLocal8Bit().constData(),
                                                      e.Opciones.Llave.toLocal8Bit().constData());
    if (!e.Servidor->is_valid())
        return false;
    // Left set by an earlier Detener, it would end every later wait at once; clearing it lets the
    // simulator be started again.
    e.Deteniendo = false;
    httplib::SSLServer& s = *e.Servidor;
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    // One request per connection, so an idle connection does not keep a server thread busy.
    s.set_keep_alive_max_count(1);

    // Every request: logged, then its scenario, then its computed answer.
    const auto atender = [this](Ruta ruta, const httplib::Request& req, httplib::Response& res,
                                const QByteArray& cuerpo,
                                const std::function<Respuesta(const Guion&, const PeticionRegistrada&)>& calcular,
                                const QList<ParteRecibida>& partes = {}) {
        Estado& e = *F;
        // The processor time of this answer, on this thread (what the simulator itself costs, beside its caller).
        // And its wall time, as the time the simulator was busy answering.
        struct Cronometro {
            // Its destructor runs on every way out of atender, exceptions included, so each start
            // of the busy time has its end. Waits of Lenta and Retenida count as busy time but
            // cost hardly any processor time. The body was read before atender, so receiving it is
            // not included.
            Estado& E;
            // This thread's time and that of the threads that helped its checks.
            qint64 Inicio = TiempoCpuHilo() + NanosegundosCpuAyudantes();
            explicit Cronometro(Estado& e) : E(e) { E.EmpezarAtencion(); }
            ~Cronometro()
            {
                E.NanosegundosCpu += TiempoCpuHilo() + NanosegundosCpuAyudantes() - Inicio;
                E.TerminarAtencion();
            }
        } cronometro{e};
        PeticionRegistrada p;
        p.Metodo = QByteArray::fromStdString(req.method);
        p.Ruta = QString::fromStdString(req.path);
        const std::string& target = req.target;
        // The logged path has no query string; what follows the question mark is kept apart in
        // Consulta, from which BoletaEstadoDocumento reads its values.
        if (const auto q = target.find('?'); q != std::string::npos)
            p.Consulta = QString::fromStdString(target.substr(q + 1));
        for (const auto& h : req.headers)
            p.Cabeceras.append({QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
        p.Cuerpo = cuerpo;
        p.Partes = partes;
        {
            // Logged before the scenario is taken and any wait begins, so a test can see a held
            // request in the log while it is still unanswered.
            std::lock_guard<std::mutex> g(e.M);
            e.Log.append(p);
        }
        const Guion guion = e.SiguienteGuion(ruta);
        Respuesta r;
        // Html, Error500, FaultSoap and Texto replace the answer, and calcular is not called: no
        // seed is issued and no upload registered.
        switch (guion.Tipo) {
        case TipoGuion::Html:
            r.TipoContenido = "text/html";
            r.Cuerpo = PaginaHtml;
            break;
        case TipoGuion::Error500:
            r.Estado = 500;
            r.TipoContenido = "text/html";
            r.Cuerpo = PaginaHtml;
            break;
        case TipoGuion::FaultSoap:
            r.Estado = 500;
            r.Cuerpo = FaultSoap(guion.Valor.isEmpty() ? QStringLiteral("Error interno del servicio") : guion.Valor);
            break;
        case TipoGuion::Texto:
            r.Estado = guion.EstadoHttp;
            r.TipoContenido = guion.TipoContenido;
            r.Cuerpo = guion.Valor.toUtf8();
            break;
        case TipoGuion::Lenta:
            // The delay comes first and the answer is computed afterwards with an empty scenario,
            // so it reflects the state at the end of the wait.
            e.Esperar(guion.DemoraMs);
            r = calcular(Guion(), p);
            break;
        case TipoGuion::Retenida:
            // Here the delay is the longest hold, and 0 holds until a release. As with Lenta, the
            // answer is computed after it.
            e.Retener(guion.DemoraMs);
            r = calcular(Guion(), p);
            break;
        // The remaining kinds, among them Estado and RetornoVacio, need the real handler, which
        // reads the scenario and bends its own answer.
        default:
            r = calcular(guion, p);
        }
        res.status = r.Estado;
        res.set_content(r.Cuerpo.toStdString(), r.TipoContenido.toStdString());
    };

    // A multipart form is read part by part, in order (the library parses it; its raw body is not available).
    // A file's part takes at once the room the whole body announces (it is most of it), instead of growing as it
    // comes: an envelope of megabytes is held in one block, never in two while it grows.
    const auto leerPartes = [](const httplib::Request& req, const httplib::ContentReader& lector) {
        // An absent or unreadable length gives 0, and then no room is reserved below.
        const qint64 largoCuerpo = QByteArray::fromStdString(req.get_header_value("Content-Length")).toLongLong();
        QList<ParteRecibida> partes;
        qint64 total = 0;
        // The library calls the first function at the start of each part and the second for every
        // piece of its data, so data belongs to the last part in the list.
        lector(
            [&partes, largoCuerpo](const httplib::MultipartFormData& f) {
                ParteRecibida p;
                p.Nombre = QByteArray::fromStdString(f.name);
                p.NombreArchivo = QByteArray::fromStdString(f.filename);
                p.TipoContenido = QByteArray::fromStdString(f.content_type);
                // Only a part with a file name gets the room; the short fields would waste it. The
                // announced length is capped at 32 MiB, so a huge number in the header cannot
                // reserve more than can be received.
                if (!f.filename.empty() && largoCuerpo > 0)
                    p.Valor.reserve(static_cast<qsizetype>(std::min<qint64>(largoCuerpo, 32 * 1024 * 1024)));
                partes.append(std::move(p));
                return true;
            },
            [&partes, &total](const char* datos, size_t n) {
                total += static_cast<qint64>(n);
                // The limit of 32 MiB (33554432 bytes) is for the data of all parts together.
                // Returning false makes the library stop reading, as it also does for data that
                // comes before any part.
                if (partes.isEmpty() || total > 32 * 1024 * 1024)
                    return false;
                partes.last().Valor.append(datos, static_cast<qsizetype>(n));
                return true;
            });
        return partes;
    };
    const auto leerCuerpo = [](const httplib::ContentReader& lector) {
        QByteArray cuerpo;
        lector([&cuerpo](const char* datos, size_t n) {
            // Same limit as for forms, tested before the piece is added, so the buffer never holds
            // more than 32 MiB.
            if (cuerpo.size() + static_cast<qsizetype>(n) > 32 * 1024 * 1024)
                return false;
            cuerpo.append(datos, static_cast<qsizetype>(n));
            return true;
        });
        return cuerpo;
    };

    // SOAP services (the path is matched without "?WSDL").
    const auto soap = [this, atender, leerCuerpo](const httplib::Request& req, httplib::Response& res,
                                                  const httplib::ContentReader& lector) {
        const QByteArray cuerpo = leerCuerpo(lector);
        const Ruta ruta = RutaDe(req.path);
        // The handlers keep copies of atender and the readers, since requests arrive after Iniciar
        // has returned and its local variables are gone.
        atender(ruta, req, res, cuerpo,
                [this, ruta](const Guion& guion, const PeticionRegistrada& p) { return F->Soap(ruta, guion, p); });
    };
    for (const char* ruta :
         {"/DTEWS/CrSeed.jws", "/DTEWS/GetTokenFromSeed.jws", "/DTEWS/QueryEstUp.jws", "/DTEWS/QueryEstDte.jws",
          "/WSREGISTRORECLAMODTE/registroreclamodteservice", "/WSREGISTRORECLAMODTECERT/registroreclamodteservice"})
        s.Post(ruta, soap);

    s.Post("/cgi_dte/UPL/DTEUpload",
           [this, atender, leerCuerpo, leerPartes](const httplib::Request& req, httplib::Response& res,
                                                   const httplib::ContentReader& lector) {
               // The content can be read only once, so the way is chosen first. An upload that is
               // no form has no parts and is refused by the handler, but its raw body is still in
               // the log.
               const bool formulario = req.is_multipart_form_data();
               const QList<ParteRecibida> partes = formulario ? leerPartes(req, lector) : QList<ParteRecibida>();
               const QByteArray cuerpo = formulario ? QByteArray() : leerCuerpo(lector);
               atender(
                   Ruta::Upload, req, res, cuerpo,
                   [this](const Guion& guion, const PeticionRegistrada& p) { return F->Upload(guion, p); }, partes);
           });

    s.Get("/recursos/v1/boleta.electronica.semilla",
          [this, atender](const httplib::Request& req, httplib::Response& res) {
              // The empty operation name asks Semilla for the bare XML document, without a SOAP
              // envelope.
              atender(Ruta::BoletaSemilla, req, res, QByteArray(),
                      [this](const Guion& guion, const PeticionRegistrada&) { return F->Semilla(guion, QString()); });
          });
    s.Post("/recursos/v1/boleta.electronica.token",
           [this, atender, leerCuerpo](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& lector) {
               const QByteArray cuerpo = leerCuerpo(lector);
               atender(Ruta::BoletaToken, req, res, cuerpo, [this](const Guion& guion, const PeticionRegistrada& p) {
                   // The body is the signed request itself, not wrapped in SOAP, and this service
                   // writes its element as "item".
                   return F->Token(guion, p.Cuerpo, QStringLiteral("item"), QString());
               });
           });
    s.Post("/recursos/v1/boleta.electronica.envio", [this, atender, leerCuerpo,
                                                     leerPartes](const httplib::Request& req, httplib::Response& res,
                                                                 const httplib::ContentReader& lector) {
        const bool formulario = req.is_multipart_form_data();
        const QList<ParteRecibida> partes = formulario ? leerPartes(req, lector) : QList<ParteRecibida>();
        const QByteArray cuerpo = formulario ? QByteArray() : leerCuerpo(lector);
        atender(
            Ruta::BoletaEnvio, req, res, cuerpo,
            [this](const Guion& guion, const PeticionRegistrada& p) { return F->BoletaEnvio(guion, p); }, partes);
    });
    // The dots are escaped because the library takes this path as a regular expression. The whole
    // rest of the path is caught, and the handler takes the track id from its end.
    s.Get(R"(/recursos/v1/boleta\.electronica\.envio/(.+))", [this, atender](const httplib::Request& req,
                                                                             httplib::Response& res) {
        atender(Ruta::BoletaEstadoEnvio, req, res, QByteArray(),
                [this](const Guion& guion, const PeticionRegistrada& p) { return F->BoletaEstadoEnvio(guion, p); });
    });
    s.Get(R"(/recursos/v1/boleta\.electronica/(.+)/estado)", [this, atender](const httplib::Request& req,
                                                                             httplib::Response& res) {
        atender(Ruta::BoletaEstadoDocumento, req, res, QByteArray(),
                [this](const Guion& guion, const PeticionRegistrada& p) { return F->BoletaEstadoDocumento(guion, p); });
    });

    // Control interface of the standalone program.
    s.Get(RutaControlRegistro, [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json lista = nlohmann::json::array();
        // Registro gives a copy, so the JSON is built without holding up the requests.
        for (const PeticionRegistrada& p : Registro()) {
            nlohmann::json cabeceras = nlohmann::json::array();
            for (const auto& c : p.Cabeceras)
                cabeceras.push_back({c.first.toStdString(), c.second.toStdString()});
            // The body is read as Latin-1, one character per byte, so whatever bytes came in
            // become valid text for the JSON writer, which refuses malformed UTF-8. A reader gets
            // the bytes back by encoding as Latin-1. For forms this field is empty, as their
            // content is in the parts.
            lista.push_back({{"metodo", p.Metodo.toStdString()},
                             {"ruta", p.Ruta.toStdString()},
                             {"consulta", p.Consulta.toStdString()},
                             {"cabeceras", cabeceras},
                             {"cuerpo", QString::fromLatin1(p.Cuerpo).toStdString()}});
        }
        res.set_content(lista.dump(), "application/json");
    });
    // Control requests do not pass through atender, so reading or clearing the log leaves no entry
    // in it and adds nothing to the measured times.
    s.Delete(RutaControlRegistro, [this](const httplib::Request&, httplib::Response& res) {
        LimpiarRegistro();
        res.set_content("{}", "application/json");
    });
    s.Get(RutaControlTiempos, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json{{"cpu", SegundosCpu()}, {"ocupado", SegundosOcupado()}}.dump(),
                        "application/json");
    });
    // The two groups are the issuer, up to the next slash, and six digits for the period;
    // PublicarRegistroVentas reads them as matches 1 and 2.
    s.Get(std::string(RutaRegistroVentas) + R"(/([^/]+)/(\d{6}))",
          [this](const httplib::Request& req, httplib::Response& res) { F->PublicarRegistroVentas(req, res); });
    s.Post(RutaControlReiniciar, [this](const httplib::Request&, httplib::Response& res) {
        Reiniciar();
        res.set_content("{}", "application/json");
    });
    s.Post(RutaControlEscenario, [this](const httplib::Request& req, httplib::Response& res) {
        // The answer's body is the same either way; only the status tells whether the scenario was
        // taken.
        res.status = AplicarEscenario(QByteArray::fromStdString(req.body)) ? 200 : 400;
        res.set_content("{}", "application/json");
    });

    // Binding is done here and not in the thread, so the port is known and a failure can be
    // returned before anything runs.
    e.Puerto = puerto > 0 ? (s.bind_to_port("127.0.0.1", puerto) ? puerto : -1) : s.bind_to_any_port("127.0.0.1");
    if (e.Puerto <= 0)
        return false;
    // Set before listening starts, because the library makes its pool at that moment and then owns
    // it. A Lenta or Retenida answer keeps one of these threads for as long as it waits, so a test
    // that holds several needs more threads than holds. With 0 the library's own choice stays.
    if (const int h = F->Opciones.HilosServidor; h > 0)
        s.new_task_queue = [h] { return new httplib::ThreadPool(size_t(h)); };
    // The reference stays good because Detener joins this thread before it destroys the server.
    e.Hilo = std::thread([&s] { s.listen_after_bind(); });
    // The server's stop() does nothing until its thread is listening, so a simulator stopped right after it started
    // would keep its thread in accept() for ever: it is started only once it listens.
    for (int i = 0; i < 5000 && !s.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Adds up finished answers only, since each adds its share when it ends: 1500000000 ns gives 1.5.
// It can exceed the busy time when several threads work at once.
double SimuladorSII::SegundosCpu() const { return double(F->NanosegundosCpu.load()) / 1e9; }

// Unlike the processor time, this also includes the answer in progress at the moment of asking.
double SimuladorSII::SegundosOcupado() const { return double(F->Ocupado()) / 1e9; }

}  // namespace sim
