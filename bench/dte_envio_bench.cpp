// The send road from database rows to an uploaded envelope, on loopback: the documents' rows are read from the test
// PostgreSQL server (scripts/pg-server, as db_bench), each document is written, stamped and signed, the envelope is
// saved and uploaded to the embedded simulated authority, and the items' results are written back.
//
// Batches of 1, 100, 500 and 5,000 receipts (the REST road, envelopes of 500; the fixture receipt CAF's authorisation
// is rewritten here for folios 501 to 5,500 and signed again with the test authority's key) and of 1 and 100
// invoices (the SOAP road; the invoice CAF covers 100). The iteration's time is the road's, send and write-back:
// building the batch and a measuring run of the same batch with "only generate the XML" are left out of it. The
// counter "docs/s" is documents per second of the whole road; the counters db_lectura, db_escritura, xml (writing +
// stamp + signatures, measured by that run) and red (upload, the rest) say where the time goes, in seconds per
// iteration. The simulator runs in this process and the road waits on each of its answers: "espera_simulador" is
// the wall time the simulator spent answering (checks included, the TLS transport not), "pared_propia" the road's
// wall time less that one (our own wall time), "docs/s_pared_propia" documents per second of it and
// "ms_por_doc_pared_propia" its cost per document; "red_propia" is red less the simulator's wait (token, transport,
// envelope file, handing the results back). "cpu_simulador" is the processor time its answers took, "cpu_propio"
// the process's processor time less that one (so our own, the simulator's transport included), both per
// iteration of the send and write-back; "docs/s_propio" is documents per second of cpu_propio and
// "ms_por_doc_propio" its cost per document. "kb_pico_por_doc" is the process's peak resident memory
// during this benchmark (the peak is set back when it starts, so an earlier, larger batch does not count; everything
// the process holds: libraries, schemas, simulator, database client) over the batch's documents, and
// "kb_crecimiento_por_doc" how much that peak grew over what the process held when the benchmark started;
// "kb_pico_sin_subida_por_doc" is that peak right after the first batch that only generates the XML (read, written,
// stamped, signed, envelope files saved: the road without the upload, the simulator and the write-back). With
// OVLN_BENCH_MALLOC_INFO set, the heap's arenas after each batch (malloc_info) go to stderr: the simulator's threads
// hold arenas of their own, apart from the send road's.
//
// The batches read one header row per document. BM_LecturaFacturaDemo times the full reading of one stored invoice
// of the demo company (scripts/demo-data.sql, scripts/demo-documentos.sql): the module's sales queries and the
// sales adapter, which is what each document of a real batch costs the database side.

#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/model/uDTEFolio.h"
#include "dte/sending/udmDTEcl.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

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
        db::Connection admin;
        admin.Open(FOdbcAdmin);
        admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FBase, plantilla));
    }

    ~Servidor()
    {
        try {
            db::Connection admin;
            admin.Open(FOdbcAdmin);
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FBase));
        } catch (...) {
        }
        if (FPropio) {
            const QString script = Raiz() + QStringLiteral("scripts/pg-server");
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null").arg(script, FEstado).toLocal8Bit().constData());
        }
    }

    const QString& Odbc() const { return FOdbc; }

private:
    QString FEstado, FBase, FOdbc, FOdbcAdmin;
    bool FPropio = false;
};

// Reads each document's header row and fills the document (three lines) from it.
class CargaDesdeBase : public ICargaDocumentos {
public:
    explicit CargaDesdeBase(db::Connection& c) : FCon(c) {}
    double Segundos = 0;

    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool, QString& Error) override
    {
        QElapsedTimer t;
        t.start();
        const auto rs =
            FCon.OpenRecordset(QStringLiteral("SELECT T_DOC_DTE, IMPORTE FROM GVA12 WHERE T_COMP = '%1' AND "
                                              "N_COMP = '%2'")
                                   .arg(Item.TComp(), Item.NComp()));
        Segundos += t.nsecsElapsed() / 1e9;
        if (rs->Eof()) {
            Error = QStringLiteral("no existe");
            return false;
        }
        const int tipo = rs->Fields(0).Value().ToString().trimmed().toInt();
        const bool boleta = tipo == 39;
        Coordinadora.Documentos().AgregarDocumento([&](TDocumento& d) {
            TIdDoc& id = d.cabecera.idDoc;
            id.tipoDTE = qint16(tipo);
            id.folio = Item.Folio();
            id.fchEmis = EncodeDate(2021, 3, 1);
            if (boleta)
                id.IndServicio = 3;
            else
                id.fmaPago = 1;
            TEmisor& e = d.cabecera.emisor;
            e.rutEmisor = QStringLiteral("76543210-3");
            (boleta ? e.rznSocEmisor : e.rznSoc) = QStringLiteral("Empresa de Prueba Limitada");
            (boleta ? e.giroEmisor : e.giroEmis) = QStringLiteral("Comercio");
            e.acteco = boleta ? 0 : 465000;
            e.dirOrigen = QStringLiteral("Calle 1");
            e.cmnaOrigen = QStringLiteral("Santiago");
            TReceptor& r = d.cabecera.receptor;
            r.rutRecep = boleta ? QStringLiteral("66666666-6") : QStringLiteral("77777777-7");
            if (!boleta) {
                r.rznSocRecep = QStringLiteral("Cliente de Prueba");
                r.giroRecep = QStringLiteral("Giro");
                r.dirRecep = QStringLiteral("Calle 2");
                r.cmnaRecep = QStringLiteral("Santiago");
            }
            d.cabecera.totales.tasaIva = 19;
            for (int i = 0; i < 3; ++i) {
                TDetalle* l = d.detalles.AddDetalle();
                l->nroLinDet = qint16(i + 1);
                l->nmbItem = QStringLiteral("Artículo %1").arg(i + 1);
                l->qtyItem = 1 + i;
                l->prcItem = 1000 + 250 * i;
                l->PorcIVA = 19;
            }
        });
        return true;
    }

private:
    db::Connection& FCon;
};

struct Entorno {
    Servidor Base;
    QTemporaryDir Trabajo;
    std::unique_ptr<sim::SimuladorSII> Sim;
    db::Connection Con;
    TDTEFolio Caf33, Caf39;

    Entorno()
    {
        qputenv("OVLN_ESQUEMAS", OVLN_SOURCE_DIR "/sii/schemas");
        qputenv("OVLN_ROOT", QFile::encodeName(Trabajo.path()));
        SetClock([] { return EncodeDateTime(2021, 3, 1, 10, 0, 0, 0); });
        sim::OpcionesSimulador o;
        o.Certificado = Raiz() + QStringLiteral("tests/fixtures/sii/servidor.cert.pem");
        o.Llave = Raiz() + QStringLiteral("tests/fixtures/sii/servidor.key.pem");
        o.CarpetaEsquemas = Raiz() + QStringLiteral("sii/schemas");
        o.LlaveAutoridad = Raiz() + QStringLiteral("tests/fixtures/caf/autoridad-publica.pem");
        Sim = std::make_unique<sim::SimuladorSII>(o);
        if (!Sim->Iniciar())
            throw std::runtime_error("simulator did not start");
        qputenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8());
        qputenv("OVLN_SII_CA", (Raiz() + QStringLiteral("tests/fixtures/sii/ca.cert.pem")).toUtf8());
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        qputenv("no_proxy", "127.0.0.1,localhost");
        ResetConfigOvln();
        Caf33.loadSIIXml(Leer(QStringLiteral("caf/caf-33.xml")));
        Caf39.loadSIIXml(CafBoletasAmplio());

        Con.Open(Base.Odbc());
        QString sql;
        for (int folio = 1; folio <= MaxBoletas; ++folio) {
            sql += Filas(folio, 500 + folio, true);
            if (folio % 500 == 0) {
                Con.Execute(sql);
                sql.clear();
            }
        }
        for (int folio = 1; folio <= 100; ++folio)
            sql += Filas(MaxBoletas + folio, folio, false);
        Con.Execute(sql);
    }

    static constexpr int MaxBoletas = 5000;

    // The fixture receipt CAF with its range widened to folios 501..5500, its authorisation signed again with the
    // test authority's key (as tests/fixtures/caf/make-fixtures.sh signs it).
    static QString CafBoletasAmplio()
    {
        QString caf = Leer(QStringLiteral("caf/caf-39.xml"));
        caf.replace(QStringLiteral("<RNG><D>501</D><H>1000</H></RNG>"),
                    QStringLiteral("<RNG><D>501</D><H>%1</H></RNG>").arg(500 + MaxBoletas));
        const qsizetype desde = caf.indexOf(QStringLiteral("<DA>"));
        const qsizetype hasta = caf.indexOf(QStringLiteral("</DA>")) + 5;
        QFile f(Raiz() + QStringLiteral("tests/fixtures/caf/autoridad-privada.pem"));
        if (desde < 0 || hasta < desde || !f.open(QIODevice::ReadOnly))
            throw std::runtime_error("fixture CAF or authority key missing");
        const crypto::RsaKey autoridad = crypto::RsaKey::FromPrivatePem(f.readAll());
        const QByteArray firma = crypto::ToBase64(autoridad.SignSha1(caf.mid(desde, hasta - desde).toLatin1()));
        const qsizetype frma = caf.indexOf(u'>', caf.indexOf(QStringLiteral("<FRMA"))) + 1;
        const qsizetype finFrma = caf.indexOf(QStringLiteral("</FRMA>"), frma);
        caf.replace(frma, finFrma - frma, QString::fromLatin1(firma));
        return caf;
    }

    static QString NComp(int folio) { return QStringLiteral("A0001%1").arg(folio, 9, 10, QLatin1Char('0')); }
    static QString TComp(bool boleta) { return boleta ? QStringLiteral("BOL") : QStringLiteral("FAC"); }

    static QString Filas(int id, int folio, bool boleta)
    {
        return QStringLiteral(
                   "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, T_DOC_DTE, IMPORTE) VALUES (%1, '%2', '%3', "
                   "'%4', 5355); INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP) VALUES (%1, '%2', '%3'); ")
            .arg(id)
            .arg(TComp(boleta), NComp(folio), boleta ? QStringLiteral("39") : QStringLiteral("33"));
    }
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

void Envio(benchmark::State& state, bool boleta)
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
    modulo.SetCargaDocumentos(&carga);
    modulo.SetEspera([](int) {});

    double lectura = 0, escritura = 0, xml = 0, total = 0, cpuPropio = 0, cpuSimulador = 0, esperaSimulador = 0;
    // The peak is this benchmark's own: the kernel's high-water mark of the process is set back to what it holds
    // now, so that a larger batch run before in the same process does not stand in for this one's.
    ReiniciarPicoMemoria();
    const auto picoKB = [] { return PicoMemoriaKB(); };
    const double picoAntes = picoKB();
    double picoSinSubida = 0;
    const auto cpuProceso = [] {
        struct rusage u {};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        // Building the batch and the measuring run that only generates the XML are not part of the road's time.
        state.PauseTiming();
        TComprobantes lote;
        for (int i = 1; i <= n; ++i) {
            auto item = std::make_unique<TCompSII>(&consulta);
            item->SetTComp(Entorno::TComp(boleta));
            item->SetNComp(Entorno::NComp(boleta ? 500 + i : i));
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
        const double cpu0 = cpuProceso();
        const double sim0 = env.Sim->SegundosCpu();
        const double ocupado0 = env.Sim->SegundosOcupado();
        t.restart();
        if (!modulo.enviarDTEs(lote, error, false))
            state.SkipWithError(error.toStdString().c_str());
        const double envio = t.nsecsElapsed() / 1e9;
        lectura += carga.Segundos;
        t.restart();
        lote.Enviar();
        escritura += t.nsecsElapsed() / 1e9;
        total += envio + t.nsecsElapsed() / 1e9;
        const double sim = env.Sim->SegundosCpu() - sim0;
        cpuSimulador += sim;
        cpuPropio += cpuProceso() - cpu0 - sim;
        esperaSimulador += env.Sim->SegundosOcupado() - ocupado0;
    }
    const double it = static_cast<double>(state.iterations());
    const double propio = total - esperaSimulador;
    state.counters["docs/s"] = benchmark::Counter(n * it / total);
    state.counters["db_lectura"] = lectura / it;
    state.counters["db_escritura"] = escritura / it;
    state.counters["xml"] = xml / it;
    state.counters["red"] = (total - lectura - xml - escritura) / it;
    state.counters["espera_simulador"] = esperaSimulador / it;
    state.counters["red_propia"] = (total - lectura - xml - escritura - esperaSimulador) / it;
    state.counters["pared_propia"] = propio / it;
    state.counters["docs/s_pared_propia"] = n * it / propio;
    state.counters["ms_por_doc_pared_propia"] = propio * 1000 / (n * it);
    state.counters["cpu_propio"] = cpuPropio / it;
    state.counters["cpu_simulador"] = cpuSimulador / it;
    state.counters["docs/s_propio"] = n * it / cpuPropio;
    state.counters["ms_por_doc_propio"] = cpuPropio * 1000 / (n * it);
    state.counters["kb_pico_por_doc"] = picoKB() / n;
    state.counters["kb_crecimiento_por_doc"] = (picoKB() - picoAntes) / n;
    state.counters["kb_pico_sin_subida_por_doc"] = picoSinSubida / n;
    consulta.SetConnection(nullptr);
    if (qEnvironmentVariableIsSet("OVLN_BENCH_MALLOC_INFO"))
        malloc_info(0, stderr);
}

// Runs a T-SQL script whose batches are separated by lines holding only "GO".
void EjecutarScript(db::Connection& c, const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("script not found");
    QString lote;
    for (const QString& linea : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (linea.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (!lote.trimmed().isEmpty())
                c.Execute(lote);
            lote.clear();
        } else {
            lote += linea + u'\n';
        }
    }
    if (!lote.trimmed().isEmpty())
        c.Execute(lote);
}

void BM_LecturaFacturaDemo(benchmark::State& state)
{
    Entorno& env = Env();
    static const bool cargado = [&] {
        env.Con.Execute(QStringLiteral("DELETE FROM GVA12DE; DELETE FROM GVA12"));
        EjecutarScript(env.Con, Raiz() + QStringLiteral("scripts/demo-data.sql"));
        EjecutarScript(env.Con, Raiz() + QStringLiteral("scripts/demo-documentos.sql"));
        return true;
    }();
    (void)cargado;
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

void BM_EnvioBoletas(benchmark::State& state) { Envio(state, true); }

void BM_EnvioFacturas(benchmark::State& state) { Envio(state, false); }

}  // namespace

// The largest batch first: its peak memory per document is then the process's own, not heap kept from a smaller
// batch run before it.
BENCHMARK(BM_EnvioBoletas)->Arg(5000)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnvioFacturas)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// Last: it replaces the batches' rows with the demo company's.
BENCHMARK(BM_LecturaFacturaDemo)->Unit(benchmark::kMillisecond)->UseRealTime();
