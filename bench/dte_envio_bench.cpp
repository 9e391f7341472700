// The send road from stored documents to their written-back state, on loopback: the demo company
// (scripts/demo-data.sql, scripts/demo-documentos.sql) is loaded in the test PostgreSQL server (scripts/pg-server, as
// db_bench) and its invoice FAC A0330100000081 and receipt BOL B0390100000501 are copied, every row of every table
// that holds them (header, detail lines, descriptions, instalments, VAT lines, customer, references, additional
// data), as invoices A03309<folio> (folios 1..20,000) and receipts B03909<folio> (folios 501..20,500). Each document
// of a batch is read whole through the module's sales queries and the sales adapter, as the send road reads it: read
// ahead on the module's reader connections, or, in the "UnoPorUno" batches, one document after the other on the
// module's connection (their db_lectura is that reading's time; it is 0 in the others). The documents are written,
// stamped and signed, the envelopes saved, their documents recorded in the journal of uploads under way, the
// envelopes uploaded to the simulated authority, and the items' results written back. The fixture CAFs'
// authorisations are rewritten here for those ranges and signed again with the test authority's key.
//
// Batches of 100, 500, 5,000 and 20,000 receipts (the REST road, envelopes of 500) and invoices (the SOAP road, an
// envelope as large as TamanoMaximoEnvio allows). The iteration's time is the road's, send and write-back: building
// the batch and a measuring run of the same batch with "only generate the XML" are left out of it. The counter
// "docs/s" is documents per second of the whole road; the counters db_lectura, db_escritura, xml (writing + stamp +
// signatures, measured by that run) and red (upload, the rest) say where the time goes, in seconds per iteration.
// The simulated authority runs in a process of its own (ovln-sii-simulado, on the other cores: in an installation
// the authority is another machine): "espera_simulador" is the wall time the simulator spent answering (checks
// included, the TLS transport not). The road reads and signs the next envelope while one is uploaded, so only the
// part of that time during which the road's own thread stood waiting for an answer (etapa_espera_subida, below) is
// the authority's time in the road: "pared_propia" is the road's wall time less the smaller of the two (our own
// wall time), "docs/s_pared_propia" documents per second of it and "ms_por_doc_pared_propia"
// its cost per document; "red_propia" is red less the simulator's wait (token, transport, envelope file, handing
// the results back). "cpu_simulador" is the processor time its answers took (in its process), "cpu_propio" this
// process's processor time (our own), both per iteration of the send and
// write-back; "docs/s_propio" is documents per second of cpu_propio and "ms_por_doc_propio" its cost per document;
// "fallos_pagina_por_doc" the pages the system gave this process on first touch in the same stretch, per document;
// "nucleos_ocupados" is cpu_propio over pared_propia (the cores the road kept busy on average) and "carga" the
// machine's one-minute load average when the batch started ("carga_fin" when it ended), beside "nucleos", the cores
// the process may use, and "nucleos_otros", those scripts/bench-run gave the database server and the simulated
// authority (which this process starts there; 0 when they share the process's); "cpu_servidor_bd" is the database server's processor time in the same stretch (all of its
// processes: the readers', the journal's, the write-back's and the batch's connections) and
// "ms_por_doc_servidor_bd" its cost per document; "nucleos_ocupados_con_bd" is cpu_propio and cpu_servidor_bd
// together over pared_propia (the cores the road kept busy, its statements' work on the server included). An
// invoice batch run after the receipt batch of the same size and reading in the same process
// gives "x_boletas": its ms_por_doc_pared_propia over the receipts' ("x_boletas_cpu" the same for ms_por_doc_propio).
//
// The floors, measured in the same process right before and right after each benchmark's runs (the lower of the
// two counts: the machine's speed drifts over a long session, and a floor measured minutes earlier flatters or wrongs
// the run): "piso_1hilo_ms" one bare RSA-2048 and one RSA-512 signature (the signing key and the CAF's key) on one
// thread, "piso_todos_ms" the same per document with every core the process may use signing at once; "x_piso_todos"
// is ms_por_doc_pared_propia over piso_todos_ms, "x_piso_1hilo_cpu" ms_por_doc_propio over piso_1hilo_ms.
//
// "kb_pico_por_doc" is the process's peak resident memory during this benchmark (the peak is set back when it
// starts, so an earlier, larger batch does not count; everything the process holds: libraries, schemas, database
// client) over the batch's documents, and "kb_crecimiento_por_doc" how much that peak grew over what the
// process held when the benchmark started; "kb_pico_sin_subida_por_doc" is that peak right after the first batch
// that only generates the XML (read, written, stamped, signed, envelope files saved: the road without the upload,
// the simulator and the write-back). With OVLN_BENCH_MALLOC_INFO set, the heap's arenas after each batch
// (malloc_info) go to stderr.
//
// The send and write-back by stage, from the road's own stage times (TdmDTEcl::Tiempos, seconds per iteration of the
// send with its write-back, summed over the threads that ran each): "etapa_lectura" reading the documents into the
// writer (for a batch read ahead, the wait for a reading and the filling of its document), "etapa_firma" writing,
// stamping and signing the envelopes and saving their files, "etapa_registro" each envelope's journal record (on
// a thread of its own as soon as the envelope is signed), "etapa_subida" the wait for that record, the upload and
// the answer of each envelope on its upload thread, "etapa_escritura_bd" the write-back of each uploaded envelope (done as soon as
// its answer is in, as the batch manager asks for it, on a thread of its own), "etapa_espera_subida" the time the
// road's thread stood waiting for an answer: the part of the upload the next envelope's reading and signing did not
// hide, and "etapa_espera_escritura" the time it stood waiting for a write-back (before an envelope leaves, at the
// end, or a reading on the batch's connection). The road's thread outside those: "etapa_limpieza" letting the
// previous envelope's documents and readings go, "etapa_entregas" an envelope's journal records and its items'
// hand-back once it is signed, "etapa_cierre" settling an envelope's items and result lines, "etapa_despacho"
// starting the upload and write-back threads;
// "etapa_corrida" is the whole send (enviarDTEs) and "etapa_resto" what of it is in none of the road thread's
// stages (the rest; lote.Enviar() after it is db_escritura). Each is also
// given as a share of pared_propia ("frac_..."; the simulator's own time is inside the upload and its wait).
//
// BM_LecturaFacturaDemo times the full reading of the one stored demo invoice: the module's sales queries and the
// sales adapter.

#include "ApoyoBench.h"

#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/model/uDTEFolio.h"
#include "dte/sending/udmDTEcl.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/net/HttpClient.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <sys/resource.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString Raiz() { return QStringLiteral(OVLN_SOURCE_DIR "/"); }

QString Leer(const QString& archivo)
{
    QFile f(Raiz() + QStringLiteral("tests/fixtures/") + archivo);
    return f.open(QIODevice::ReadOnly) ? DecodeLatin1(f.readAll()) : QString();
}

// The test server of scripts/pg-server (the one of OVLN_PG_STATE_FILE, or one started here) with a database of its
// own holding 500 receipts and 100 invoices.
class Servidor {
public:
    Servidor()
    {
        FEstado = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        const QString script = Raiz() + QStringLiteral("scripts/pg-server");
        if (FEstado.isEmpty()) {
            FEstado = QStringLiteral("/tmp/ovln-envio-bench-%1.state").arg(::getpid());
            const QString cmd =
                QStringLiteral("'%1' start '%2' '%3' >/dev/null").arg(script, FEstado, QStringLiteral(OVLN_SQL_LOAD));
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
            FPropio = true;
        }
        QFile f(FEstado);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no state file");
        QHash<QString, QString> v;
        for (const QString& linea : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const int eq = linea.indexOf(u'=');
            if (eq > 0)
                v.insert(linea.left(eq), linea.mid(eq + 1));
        }
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        const QString plantilla = v.value(QStringLiteral("PGDATABASE"));
        FBase = QStringLiteral("envio_bench_%1").arg(::getpid());
        const QString odbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        FOdbcAdmin = odbc;
        FOdbcAdmin.replace(QStringLiteral("Database=") + plantilla + u';', QStringLiteral("Database=postgres;"));
        FOdbc = odbc;
        FOdbc.replace(QStringLiteral("Database=") + plantilla + u';', QStringLiteral("Database=") + FBase + u';');
        FInfoPq = QStringLiteral("host=%1 port=%2 user=%3 dbname=postgres")
                      .arg(v.value(QStringLiteral("PGHOST")), v.value(QStringLiteral("PGPORT")),
                           v.value(QStringLiteral("PGUSER")));
        db::Connection admin;
        admin.Open(FOdbcAdmin);
        admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FBase, plantilla));
    }

    // Runs at the program's exit, among the destructors of statics, some of which the data layer's statement
    // rewriting may have used and lost already: the database is dropped through the server's own client library.
    ~Servidor()
    {
        if (PGconn* admin = PQconnectdb(FInfoPq.toUtf8().constData())) {
            if (PQstatus(admin) == CONNECTION_OK)
                PQclear(PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FBase).toUtf8()));
            PQfinish(admin);
        }
        if (FPropio) {
            const QString script = Raiz() + QStringLiteral("scripts/pg-server");
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null").arg(script, FEstado).toLocal8Bit().constData());
        }
    }

    const QString& Odbc() const { return FOdbc; }

private:
    QString FEstado, FBase, FOdbc, FOdbcAdmin, FInfoPq;
    bool FPropio = false;
};

// The simulated authority in a process of its own (ovln-sii-simulado), as the authority is another machine in an
// installation: its checks, its parse of each envelope and its transport take none of this process's processor
// time and memory. It is started from the other cores (scripts/bench-run's split), where it stays, with few threads
// (its checks on two, its answers on one). What the measures need of it is asked on its control interface.
class SimuladorAparte {
public:
    SimuladorAparte()
    {
        const QString ca = Raiz() + QStringLiteral("tests/fixtures/sii/ca.cert.pem");
        FCa = ca;
        {
            // The child inherits the cores of the thread that starts it.
            const EnNucleos enOtros("OVLN_BENCH_NUCLEOS_OTROS");
            FProceso.setProgram(QStringLiteral(OVLN_SII_SIMULADO));
            FProceso.setArguments({QStringLiteral("--hasta-eof"), QStringLiteral("--hilos-verificacion"),
                                   QStringLiteral("2"), QStringLiteral("--hilos-servidor"), QStringLiteral("1")});
            FProceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            FProceso.start();
        }
        if (!FProceso.waitForStarted(10000))
            throw std::runtime_error("simulator did not start");
        QByteArray salida;
        while (!salida.contains('\n') && FProceso.waitForReadyRead(10000))
            salida += FProceso.readAllStandardOutput();
        if (!salida.startsWith("PUERTO="))
            throw std::runtime_error("simulator did not say its port");
        FUrl = QStringLiteral("https://127.0.0.1:%1").arg(salida.mid(7).trimmed().toInt());
    }
    ~SimuladorAparte()
    {
        FProceso.closeWriteChannel();
        if (!FProceso.waitForFinished(5000))
            FProceso.kill();
        FProceso.waitForFinished(5000);
    }
    SimuladorAparte(const SimuladorAparte&) = delete;
    SimuladorAparte& operator=(const SimuladorAparte&) = delete;

    const QString& Url() const { return FUrl; }
    // Processor and wall seconds spent answering so far (sim::SimuladorSII::SegundosCpu, SegundosOcupado).
    std::pair<double, double> Tiempos() const
    {
        const QJsonObject o = QJsonDocument::fromJson(Pedir("GET", sim::RutaControlTiempos)).object();
        return {o.value(QStringLiteral("cpu")).toDouble(), o.value(QStringLiteral("ocupado")).toDouble()};
    }
    // Forgets the requests it received (envelopes included): nothing here reads them.
    void LimpiarRegistro() const { Pedir("DELETE", sim::RutaControlRegistro); }

private:
    QByteArray Pedir(const QByteArray& metodo, const char* ruta) const
    {
        net::HttpRequest r;
        r.Method = metodo;
        r.Url = FUrl + QLatin1String(ruta);
        r.CaFile = FCa;
        r.ProxyMode = net::HttpProxyMode::None;
        r.FailOnError = true;
        const net::HttpResponse a = net::Perform(r);
        if (!a.Ok())
            throw std::runtime_error("simulator control failed: " + a.ErrorText.toStdString());
        return a.Body;
    }

    QProcess FProceso;
    QString FUrl, FCa;
};

// Reads each document whole as the send road does: the module's sales queries, then the sales adapter. The time
// spent reading is kept apart.
class CargaDesdeBase : public ICargaDocumentos {
public:
    explicit CargaDesdeBase(db::Connection& c) { FConsultas.SetConexion(&c); }
    double Segundos = 0;

    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool AmbienteCertificacion,
                         QString& Error) override
    {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        try {
            ok = FConsultas.abrirTablasFiltradasVentas(Item.TComp(), Item.NComp(), Error);
            TDataSet& referencias = Item.TipoDTE() == 39 ? static_cast<TDataSet&>(FConsultas.ADOQReferenciasBoleta)
                                                         : static_cast<TDataSet&>(FConsultas.ADOQCompRelacionados);
            ok = ok && Coordinadora.cargarDocumentoVentas(FConsultas.ADOQParametros, FConsultas.ADOQCabeceraFacturas,
                                                          FConsultas.ADOQDetalle, FConsultas.ADOQArticuloCliente,
                                                          FConsultas.ADOQPagos, FConsultas.ADOQImpuestos, referencias,
                                                          AmbienteCertificacion);
        } catch (const Exception& e) {
            Error = e.Message();
            ok = false;
        }
        Segundos += t.nsecsElapsed() / 1e9;
        return ok;
    }

private:
    TdmDTEclConsultas FConsultas;
};

struct Entorno {
    Servidor Base;
    QTemporaryDir Trabajo;
    SimuladorAparte Sim;
    db::Connection Con;
    TDTEFolio Caf33, Caf39;

    Entorno()
    {
        qputenv("OVLN_ESQUEMAS", OVLN_SOURCE_DIR "/sii/schemas");
        qputenv("OVLN_ROOT", QFile::encodeName(Trabajo.path()));
        SetClock([] { return EncodeDateTime(2024, 3, 20, 10, 0, 0, 0); });
        qputenv("OVLN_SII_SERVIDOR", Sim.Url().toUtf8());
        qputenv("OVLN_SII_CA", (Raiz() + QStringLiteral("tests/fixtures/sii/ca.cert.pem")).toUtf8());
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        qputenv("no_proxy", "127.0.0.1,localhost");
        ResetConfigOvln();
        Caf33.loadSIIXml(CafAmplio(Leer(QStringLiteral("caf/caf-33.xml")), 1, MaxDocumentos));
        Caf39.loadSIIXml(CafAmplio(Leer(QStringLiteral("caf/caf-39.xml")), 501, 500 + MaxDocumentos));

        Con.Open(Base.Odbc());
        CargarVentasDemo(Con, MaxDocumentos);
    }

    static constexpr int MaxDocumentos = 20000;

    static QString NComp(int folio, bool boleta)
    {
        return QStringLiteral("%1%2")
            .arg(boleta ? QStringLiteral("B03909") : QStringLiteral("A03309"))
            .arg(folio, 8, 10, QLatin1Char('0'));
    }
    static QString TComp(bool boleta) { return boleta ? QStringLiteral("BOL") : QStringLiteral("FAC"); }
};

Entorno& Env()
{
    static Entorno e;
    return e;
}

// Sets the process's peak resident memory back to what it holds now (Linux: /proc/self/clear_refs, 5); nothing
// where that is refused, and the peaks are then the process's whole life's.
void ReiniciarPicoMemoria()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The process's peak resident memory in KB since it started or was last set back (VmHWM); getrusage's when the
// kernel does not say.
double PicoMemoriaKB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& linea : f.readAll().split('\n')) {
            if (linea.startsWith("VmHWM:"))
                return linea.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss);
}

// The floors of one document: its two bare signatures (the signing key's RSA-2048 and the CAF's RSA-512) on one
// thread, best of three rounds of 200, and the same per document with every core signing at once (each thread 200
// pairs; the wall time over all of them). Measured again around every benchmark: `Menor` keeps the lower of two.
struct Pisos {
    double UnHilo = 0;
    double Todos = 0;
    Pisos Menor(const Pisos& o) const { return {std::min(UnHilo, o.UnHilo), std::min(Todos, o.Todos)}; }
};

Pisos MedirPiso()
{
    static const crypto::Credencial certificado = crypto::Credencial::DesdeArchivo(
        Raiz() + QStringLiteral("tests/fixtures/cert/firmante.pfx"), QStringLiteral("prueba-1234"));
    static const crypto::RsaKey caf = crypto::RsaKey::FromPrivatePemRecordada(Env().Caf33.llavePrivada.toLatin1());
    const QByteArray datos(560, 'x');
    constexpr int Firmas = 200;
    const auto firmar = [&] {
        for (int i = 0; i < Firmas; ++i) {
            benchmark::DoNotOptimize(certificado.Llave().SignSha1(datos));
            benchmark::DoNotOptimize(caf.SignSha1(datos));
        }
    };
    Pisos r;
    r.UnHilo = 1e9;
    for (int ronda = 0; ronda < 3; ++ronda) {
        QElapsedTimer t;
        t.start();
        firmar();
        r.UnHilo = std::min(r.UnHilo, t.nsecsElapsed() / 1e9 / Firmas);
    }
    const int hilos = std::max(1, NucleosPropios());
    r.Todos = 1e9;
    for (int ronda = 0; ronda < 3; ++ronda) {
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> h;
        for (int k = 0; k < hilos; ++k)
            h.emplace_back(firmar);
        for (std::thread& x : h)
            x.join();
        r.Todos = std::min(r.Todos, t.nsecsElapsed() / 1e9 / (double(Firmas) * hilos));
    }
    return r;
}

// The own wall and processor time per document of the receipt batches run so far in this process, by reading and
// size: what the invoice batch of the same reading and size is compared with.
struct PorDocumento {
    double Pared = 0;
    double Cpu = 0;
};
std::map<std::pair<bool, int>, PorDocumento>& BoletasPorDocumento()
{
    static std::map<std::pair<bool, int>, PorDocumento> m;
    return m;
}

// The processor time in seconds of the database server that scripts/pg-server started (OVLN_PG_STATE_FILE).
double CpuServidorBD() { return CpuServidorBD(QString::fromLocal8Bit(qgetenv("OVLN_PG_STATE_FILE"))); }

// What the send benchmarks add up over their iterations: wall time, the simulated authority's answer time, and the
// processor time of this process (the simulated authority's apart), of the database server and of the authority.
struct MedidaEnvio {
    double Total = 0, EsperaSimulador = 0, CpuPropio = 0, CpuServidorBD = 0, CpuSimulador = 0, FallosPagina = 0;
};

// One measured send: from its making to Sumar, the processor times and the authority's answer time. The authority's
// record of requests is emptied before and after (it runs in its own process: it only grows there).
class MedicionEnvio {
public:
    explicit MedicionEnvio(Entorno& env)
        : FEnv(env), FSim0((env.Sim.LimpiarRegistro(), env.Sim.Tiempos())), FCpu0(CpuEsteProceso()),
          FBd0(CpuServidorBD()), FFallos0(FallosPaginaEsteProceso())
    {}

    // Adds what was spent since the making to M.
    void Sumar(MedidaEnvio& M)
    {
        const double cpu = CpuEsteProceso(), bd = CpuServidorBD();
        const auto [simCpu, simOcupado] = FEnv.Sim.Tiempos();
        M.CpuSimulador += simCpu - FSim0.first;
        M.CpuServidorBD += bd - FBd0;
        M.CpuPropio += cpu - FCpu0;
        M.FallosPagina += FallosPaginaEsteProceso() - FFallos0;
        M.EsperaSimulador += simOcupado - FSim0.second;
        FEnv.Sim.LimpiarRegistro();
    }

private:
    Entorno& FEnv;
    const std::pair<double, double> FSim0;
    const double FCpu0, FBd0, FFallos0;
};

const char* const NombresEtapas[CantidadEtapasEnvio] = {
    "lectura",  "firma",    "subida", "escritura_bd", "espera_subida", "espera_escritura",
    "limpieza", "entregas", "cierre", "despacho",     "corrida",       "registro"};

// The counters both send benchmarks give: own wall (the simulated authority's answer time apart), own processor
// time, the database server's and the simulated authority's, the cores kept busy, the load, the floors and the stage
// times. Returns the own wall time.
double ContadoresEnvio(benchmark::State& state, int Documentos, const MedidaEnvio& m,
                       const std::array<double, CantidadEtapasEnvio>& etapas, const Pisos& piso, double carga0)
{
    const double n = Documentos, it = static_cast<double>(state.iterations());
    const double propio = m.Total - std::min(m.EsperaSimulador, etapas[size_t(TEtapaEnvio::EsperaSubida)]);
    state.counters["docs/s"] = benchmark::Counter(n * it / m.Total);
    state.counters["espera_simulador"] = m.EsperaSimulador / it;
    state.counters["fallos_pagina_por_doc"] = m.FallosPagina / (n * it);
    state.counters["pared_propia"] = propio / it;
    state.counters["docs/s_pared_propia"] = n * it / propio;
    state.counters["ms_por_doc_pared_propia"] = propio * 1000 / (n * it);
    state.counters["cpu_propio"] = m.CpuPropio / it;
    state.counters["nucleos_ocupados"] = m.CpuPropio / propio;
    state.counters["nucleos"] = NucleosPropios();
    state.counters["nucleos_otros"] = double(NucleosDeLista("OVLN_BENCH_NUCLEOS_OTROS").size());
    state.counters["carga"] = carga0;
    state.counters["piso_todos_ms"] = piso.Todos * 1000;
    state.counters["x_piso_todos"] = propio / (n * it) / piso.Todos;
    state.counters["cpu_simulador"] = m.CpuSimulador / it;
    state.counters["cpu_servidor_bd"] = m.CpuServidorBD / it;
    state.counters["ms_por_doc_servidor_bd"] = m.CpuServidorBD * 1000 / (n * it);
    state.counters["nucleos_ocupados_con_bd"] = (m.CpuPropio + m.CpuServidorBD) / propio;
    state.counters["docs/s_propio"] = n * it / m.CpuPropio;
    state.counters["ms_por_doc_propio"] = m.CpuPropio * 1000 / (n * it);
    state.counters["x_piso_1hilo_cpu"] = m.CpuPropio / (n * it) / piso.UnHilo;
    state.counters["carga_fin"] = CargaMaquina();
    for (size_t k = 0; k < etapas.size(); ++k) {
        state.counters[std::string("etapa_") + NombresEtapas[k]] = etapas[k] / it;
        state.counters[std::string("frac_") + NombresEtapas[k]] = etapas[k] / propio;
    }
    return propio;
}

void Envio(benchmark::State& state, bool boleta, bool unoPorUno)
{
    Entorno& env = Env();
    const int n = static_cast<int>(state.range(0));
    TCustomADODataSet consulta;
    consulta.SetConnection(&env.Con);
    TdmDTEcl modulo;
    modulo.ADOConn = &env.Con;
    TSistema& s = modulo.Sistema();
    s.RutCompany = QStringLiteral("76543210-3");
    s.RutEnvia = QStringLiteral("12345678-5");
    s.FchResol = EncodeDate(2014, 8, 22);
    s.NroResol = 80;
    s.FechaResolucionBoleta = EncodeDate(2020, 11, 2);
    s.workingDir = env.Trabajo.path() + u'/';
    s.systemDir = s.workingDir;
    s.certFileName = Raiz() + QStringLiteral("tests/fixtures/cert/firmante.pfx");
    s.certPassword = QStringLiteral("prueba-1234");
    CargaDesdeBase carga(env.Con);
    if (unoPorUno)
        modulo.SetCargaDocumentos(&carga);
    modulo.SetEspera([](int) {});

    Pisos piso = MedirPiso();
    const double carga0 = CargaMaquina();
    std::array<double, CantidadEtapasEnvio> etapas{};
    double lectura = 0, escritura = 0, xml = 0;
    MedidaEnvio medida;
    // The peak is this benchmark's own: the kernel's high-water mark of the process is set back to what it holds
    // now, so that a larger batch run before in the same process does not stand in for this one's.
    ReiniciarPicoMemoria();
    const auto picoKB = [] { return PicoMemoriaKB(); };
    const double picoAntes = picoKB();
    double picoSinSubida = 0;
    for (auto _ : state) {
        // Building the batch and the measuring run that only generates the XML are not part of the road's time.
        state.PauseTiming();
        TComprobantes lote;
        for (int i = 1; i <= n; ++i) {
            auto item = std::make_unique<TCompSII>(&consulta);
            item->SetTComp(Entorno::TComp(boleta));
            item->SetNComp(Entorno::NComp(boleta ? 500 + i : i, boleta));
            item->SetTDocDte(boleta ? QStringLiteral("39") : QStringLiteral("33"));
            item->DTEFolio().loadSIIXml(boleta ? env.Caf39.XML() : env.Caf33.XML());
            lote.Add(std::move(item));
        }
        QString error;
        // The same batch without the upload: reading, writing, stamping and signing.
        carga.Segundos = 0;
        QElapsedTimer t;
        t.start();
        modulo.enviarDTEs(lote, error, true);
        xml += t.nsecsElapsed() / 1e9 - carga.Segundos;
        if (picoSinSubida == 0)
            picoSinSubida = picoKB();
        state.ResumeTiming();

        carga.Segundos = 0;
        // Each uploaded envelope is written back as soon as its answer is in, and each envelope's documents are
        // recorded in the journal of uploads under way before it leaves (on the journal's own connection), as the
        // batch manager runs the road.
        lote.SetEscrituraPorEnvio(true);
        TEnviosEnCurso diario(env.Base.Odbc());
        modulo.SetEnviosEnCurso(&diario);
        modulo.Tiempos().Reiniciar();
        MedicionEnvio medicion(env);
        const auto marca = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
        // The measured stretch in the machine's clock, to match it with what the server logged (OVLN_BENCH_MARCAS).
        const double desde = marca();
        t.restart();
        if (!modulo.enviarDTEs(lote, error, false))
            state.SkipWithError(error.toStdString().c_str());
        const double envio = t.nsecsElapsed() / 1e9;
        modulo.SetEnviosEnCurso(nullptr);
        lectura += carga.Segundos;
        t.restart();
        lote.Enviar();
        escritura += t.nsecsElapsed() / 1e9;
        medida.Total += envio + t.nsecsElapsed() / 1e9;
        medicion.Sumar(medida);
        if (qEnvironmentVariableIsSet("OVLN_BENCH_MARCAS"))
            fprintf(stderr, "marcas %s/%d %.3f %.3f\n", boleta ? "boletas" : "facturas", n, desde, marca());
        for (size_t k = 0; k < etapas.size(); ++k)
            etapas[k] += modulo.Tiempos().Segundos(static_cast<TEtapaEnvio>(k));
    }
    piso = piso.Menor(MedirPiso());
    const double it = static_cast<double>(state.iterations());
    const double propio = ContadoresEnvio(state, n, medida, etapas, piso, carga0);
    const double total = medida.Total;
    state.counters["db_lectura"] = lectura / it;
    state.counters["db_escritura"] = escritura / it;
    state.counters["xml"] = xml / it;
    state.counters["red"] = (total - lectura - xml - escritura) / it;
    state.counters["red_propia"] = (total - lectura - xml - escritura - medida.EsperaSimulador) / it;
    state.counters["piso_1hilo_ms"] = piso.UnHilo * 1000;
    const PorDocumento porDoc{propio * 1000 / (n * it), medida.CpuPropio * 1000 / (n * it)};
    if (boleta) {
        BoletasPorDocumento()[{unoPorUno, n}] = porDoc;
    } else if (const auto b = BoletasPorDocumento().find({unoPorUno, n}); b != BoletasPorDocumento().end()) {
        state.counters["x_boletas"] = porDoc.Pared / b->second.Pared;
        state.counters["x_boletas_cpu"] = porDoc.Cpu / b->second.Cpu;
    }
    // What the road's thread did in none of its stages: the run's time less every stage of that thread.
    double resto = etapas[size_t(TEtapaEnvio::Corrida)];
    for (const TEtapaEnvio e :
         {TEtapaEnvio::Lectura, TEtapaEnvio::Firma, TEtapaEnvio::EsperaSubida, TEtapaEnvio::EsperaEscritura,
          TEtapaEnvio::Limpieza, TEtapaEnvio::Entregas, TEtapaEnvio::Cierre, TEtapaEnvio::Despacho})
        resto -= etapas[size_t(e)];
    state.counters["etapa_resto"] = resto / it;
    state.counters["frac_resto"] = resto / propio;
    state.counters["kb_pico_por_doc"] = picoKB() / n;
    state.counters["kb_crecimiento_por_doc"] = (picoKB() - picoAntes) / n;
    state.counters["kb_pico_sin_subida_por_doc"] = picoSinSubida / n;
    consulta.SetConnection(nullptr);
    if (qEnvironmentVariableIsSet("OVLN_BENCH_MALLOC_INFO"))
        malloc_info(0, stderr);
}

void BM_LecturaFacturaDemo(benchmark::State& state)
{
    Entorno& env = Env();
    TdmDTEcl modulo;
    modulo.SetConexion(&env.Con);
    for (auto _ : state) {
        modulo.DTE().limpiarDocumentos();
        QString error;
        if (!modulo.abrirTablasFiltradasVentas(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), error) ||
            !modulo.DTE().cargarDocumentoVentas(modulo.ADOQParametros, modulo.ADOQCabeceraFacturas, modulo.ADOQDetalle,
                                                modulo.ADOQArticuloCliente, modulo.ADOQPagos, modulo.ADOQImpuestos,
                                                modulo.ADOQCompRelacionados, true)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}

void BM_EnvioBoletas(benchmark::State& state) { Envio(state, true, false); }
void BM_EnvioFacturas(benchmark::State& state) { Envio(state, false, false); }
void BM_EnvioBoletasUnoPorUno(benchmark::State& state) { Envio(state, true, true); }
void BM_EnvioFacturasUnoPorUno(benchmark::State& state) { Envio(state, false, true); }

}  // namespace

// The largest batch first: its peak memory per document is then the process's own, not heap kept from a smaller
// batch run before it. One iteration each: a batch of thousands is seconds long.
BENCHMARK(BM_EnvioBoletas)
    ->Arg(20000)
    ->Arg(5000)
    ->Arg(500)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EnvioFacturas)
    ->Arg(20000)
    ->Arg(5000)
    ->Arg(500)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The same road with the documents read one after the other on the module's connection (as a batch of fewer than
// TdmDTEcl::MinDocumentosLecturaAnticipada documents is read); db_lectura is that reading's time.
BENCHMARK(BM_EnvioBoletasUnoPorUno)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnvioFacturasUnoPorUno)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LecturaFacturaDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_EnvioBoletasLotes sends the batch of receipts as the main window's batch manager sends a list of them: the
// tax-authority manager's EnviarBoletas (lots of 500, each claimed and written back in its own transaction), with
// the bench's issuer, the fixture certificate written to its temporary file by the manager, and the send data
// module the manager makes. Its receipts are the last of the stored range (folios 20,500 - n + 1 .. 20,500), their
// rows set back to "P" before each iteration. The counters are those of BM_EnvioBoletas where they apply (the
// stage times summed over the modules the manager made; no run that only generates the XML: xml and
// kb_pico_sin_subida_por_doc are not given, db_escritura is inside the road's time), and "modulos", the send
// modules made per iteration. The same list sent as one lot of the manager (second argument 0) is the reference: what
// the manager's send costs when the road takes the whole list in one run.

#include "admin/uAdministraCompElectCL_SII.h"
#include "data/uControlesKolvy.h"

namespace {

// The stage times of every module the manager made, and how many it made.
struct TiemposModulos {
    std::array<double, CantidadEtapasEnvio> Etapas{};
    int Creados = 0;
};

// The send data module behind the manager's seam, over the bench's connection; its stage times are added up when
// the manager lets it go.
class ModuloBench : public IModuloEnvioDTE {
public:
    ModuloBench(db::Connection& Con, TiemposModulos& T) : FT(T)
    {
        FModulo.ADOConn = &Con;
        FModulo.SetEspera([](int) {});
        ++FT.Creados;
    }
    ~ModuloBench() override
    {
        for (size_t k = 0; k < FT.Etapas.size(); ++k)
            FT.Etapas[k] += FModulo.Tiempos().Segundos(static_cast<TEtapaEnvio>(k));
    }
    TSistema& Sistema() override { return FModulo.Sistema(); }
    bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML) override
    {
        return FModulo.enviarDTEs(compSII, Error, ASoloGeneraXML);
    }
    bool consultarDTEsTrackIds(TComprobantes& CompSII) override { return FModulo.consultarDTEsTrackIds(CompSII); }
    void SetEnviosEnCurso(TEnviosEnCurso* Diario) override { FModulo.SetEnviosEnCurso(Diario); }
    bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados) override
    {
        return FModulo.RecuperarEnvioEnCurso(Item, Diario, Resultados);
    }

private:
    TdmDTEcl FModulo;
    TiemposModulos& FT;
};

// The fixture certificate as the certificate table would give it.
class CertificadoBench : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        QFile f(Raiz() + QStringLiteral("tests/fixtures/cert/firmante.pfx"));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        TFilaCertificado r;
        r.cuit_envio = QStringLiteral("12345678-5");
        r.clave = QString::fromLatin1(QByteArray("prueba-1234").toHex().toUpper());
        r.certif = f.readAll();
        r.fecha_des = EncodeDate(2020, 1, 1);
        r.fecha_has = EncodeDate(2030, 1, 1);
        return r;
    }
};

// The tax-authority manager with its list sending open to the bench.
class AdministraLotesBench : public TAdministraCompElectCL_SII {
public:
    using TAdministraCompElectCL_SII::TAdministraCompElectCL_SII;
    // Lotes: as EnviarBoletas sends the list; otherwise the whole list as one lot (one send, one transaction),
    // what the road gives the same manager in one run.
    void EnviarLista(TComprobantes& Boletas, bool Lotes)
    {
        AlSalirCertificado fin{*this};
        if (Lotes) {
            EnviarBoletas(Boletas);
        } else {
            EnviarLote(Boletas, true);
        }
    }
    std::unique_ptr<TComprobante> Nuevo() { return NuevoComprobante(); }

private:
    // The certificate file goes at the end of the list, as at the end of a run.
    struct AlSalirCertificado {
        AdministraLotesBench& M;
        ~AlSalirCertificado() { M.EliminarCertificado(); }
    };
};

void BM_EnvioBoletasLotes(benchmark::State& state)
{
    Entorno& env = Env();
    const int n = static_cast<int>(state.range(0));
    const bool lotes = state.range(1) != 0;
    const int primero = 500 + Entorno::MaxDocumentos - n + 1;
    TCustomADODataSet listado, consulta;
    listado.SetConnection(&env.Con);
    consulta.SetConnection(&env.Con);
    TCustomMemDataJw memoria;
    TResumenDTE resumen;
    CertificadoBench certificados;
    TiemposModulos tiempos;
    AdministraLotesBench m(&listado, &memoria, &consulta, &resumen);
    m.SetEsDulan(false);
    m.SetFabricaModuloEnvio([&] { return std::make_unique<ModuloBench>(env.Con, tiempos); });
    m.SetFabricaCertificado(
        [&] { return std::make_unique<TCertificadoActivo>(certificados, QStringLiteral("BENCH"), true, false); });
    m.SetDatosEmisor([&] {
        TDatosEmisorDTE d;
        d.CUIT = QStringLiteral("76543210-3");
        d.FecInsDE = EncodeDate(2014, 8, 22);
        d.ResSII = 80;
        d.SystemDir = env.Trabajo.path() + u'/';
        d.WorkingDir = d.SystemDir;
        d.FechaInclusionBoleta = EncodeDate(2020, 11, 2);
        return d;
    });

    Pisos piso = MedirPiso();
    const double carga0 = CargaMaquina();
    MedidaEnvio medida;
    ReiniciarPicoMemoria();
    const double picoAntes = PicoMemoriaKB();
    for (auto _ : state) {
        state.PauseTiming();
        env.Con.Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = '' WHERE T_COMP = 'BOL' AND "
                                       "N_COMP BETWEEN '%1' AND '%2'")
                            .arg(Entorno::NComp(primero, true), Entorno::NComp(primero + n - 1, true)));
        TComprobantes lista;
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<TComprobante> item = m.Nuevo();
            item->SetTComp(Entorno::TComp(true));
            item->SetNComp(Entorno::NComp(primero + i, true));
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetTDocDte(QStringLiteral("39"));
            item->SetDescDocDte(QStringLiteral("39 - Boleta electrónica"));
            item->DTEFolio().loadSIIXml(env.Caf39.XML());
            lista.Add(std::move(item));
        }
        ListaResultados().clear();
        tiempos = TiemposModulos();
        state.ResumeTiming();

        MedicionEnvio medicion(env);
        QElapsedTimer t;
        t.start();
        try {
            m.EnviarLista(lista, lotes);
        } catch (const Exception& e) {
            state.SkipWithError(e.Message().toStdString().c_str());
        }
        medida.Total += t.nsecsElapsed() / 1e9;
        medicion.Sumar(medida);
        const int enviados =
            env.Con
                .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE T_COMP = 'BOL' "
                                              "AND N_COMP BETWEEN '%1' AND '%2' AND ESTADO_DE <> 'P'")
                                   .arg(Entorno::NComp(primero, true), Entorno::NComp(primero + n - 1, true)))
                ->Fields(0)
                .Value()
                .ToInt();
        if (enviados != n)
            state.SkipWithError(QStringLiteral("%1 de %2 boletas enviadas").arg(enviados).arg(n).toStdString().c_str());
    }
    piso = piso.Menor(MedirPiso());
    const double it = static_cast<double>(state.iterations());
    const double propio = ContadoresEnvio(state, n, medida, tiempos.Etapas, piso, carga0);
    state.counters["ms_por_doc_pared"] = medida.Total * 1000 / (n * it);
    state.counters["modulos"] = tiempos.Creados;
    if (const auto b = BoletasPorDocumento().find({false, n}); b != BoletasPorDocumento().end())
        state.counters["x_una_corrida"] = propio * 1000 / (n * it) / b->second.Pared;
    state.counters["kb_pico_por_doc"] = PicoMemoriaKB() / n;
    state.counters["kb_crecimiento_por_doc"] = (PicoMemoriaKB() - picoAntes) / n;
    listado.SetConnection(nullptr);
    consulta.SetConnection(nullptr);
}

}  // namespace

// After BM_EnvioBoletas of the same size (x_una_corrida compares the two). Second argument: 1 the list in lots as
// EnviarBoletas sends it, 0 the whole list as one lot of the same manager.
BENCHMARK(BM_EnvioBoletasLotes)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
