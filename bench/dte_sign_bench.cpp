// Cost of turning documents into a signed envelope (stamp + write + sign), against the bare RSA signatures with the
// same keys that it contains: a five-line invoice and a receipt (each: the stamp's RSA-512 signature with the CAF's
// key, the DTE's and the envelope's RSA-2048 signatures) and an envelope of 500 receipts (501 RSA-2048 signatures
// and 500 stamps). The counter "rsa" is the number of RSA-2048 signatures of one iteration. The floors are measured
// in the same process (BM_FirmaRsa2048, BM_FirmaRsa512, and once more, best of three rounds, for the envelopes'
// counters): "x_piso" is the wall time of an iteration over its floor (envelope: 501 x RSA-2048, as the goal states
// it; one document: its bare signatures, 2 x RSA-2048 + RSA-512 with the envelope's, timed after every iteration so
// that road and floor share the machine's state); "x_piso_primero" the same for the first iteration of the process.
// BM_TimbreYTextoFactura and BM_FirmaDteFactura time the two steps of one invoice apart (stamp and text; the DTE's
// signature); BM_DteFactura and BM_DteBoleta time them together, one document's stamp + write + sign, over its two
// signatures (RSA-2048 + RSA-512, also timed after every iteration). In the batches, "x_piso_doc" is the wall time per document over the same two
// signatures: on one thread, a document's whole cost in the road (its schema check and its share of the envelope
// included).

#include "EntornoFirmaBench.h"

#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/model/uDTEFolio.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "platform/crypto/Certificate.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SystemFolders.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/resource.h>
#include <thread>
#include <utility>

#include <memory>
#include <optional>

namespace {

// Seconds of one bare signature of each key, best of three rounds of 200, measured once per process.
struct Pisos {
    double Rsa2048 = 0;
    double Rsa512 = 0;
};

double MejorDeTres(const crypto::RsaKey& llave)
{
    const QByteArray datos(560, 'x');
    double mejor = 1e9;
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(llave.SignSha1(datos));
        mejor = std::min(mejor, t.nsecsElapsed() / 1e9 / 200);
    }
    return mejor;
}

const Pisos& ElPiso()
{
    static const Pisos p = [] {
        Pisos r;
        r.Rsa2048 = MejorDeTres(crypto::Credencial::DesdeArchivo(ElEntorno().Sistema.certFileName, Clave).Llave());
        r.Rsa512 = MejorDeTres(crypto::RsaKey::FromPrivatePemRecordada(ElEntorno().Caf33.llavePrivada.toLatin1()));
        return r;
    }();
    return p;
}

// The floor of one document measured between its iterations, under the same conditions as the road: the bare
// signatures it contains, timed right after each iteration and summed like the iterations themselves.
struct PisoIntercalado {
    crypto::Credencial Certificado = crypto::Credencial::DesdeArchivo(ElEntorno().Sistema.certFileName, Clave);
    crypto::RsaKey Caf = crypto::RsaKey::FromPrivatePemRecordada(ElEntorno().Caf33.llavePrivada.toLatin1());
    QByteArray Datos = QByteArray(560, 'x');
    double Segundos = 0;

    void Medir(int firmas2048)
    {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < firmas2048; ++i)
            benchmark::DoNotOptimize(Certificado.Llave().SignSha1(Datos));
        benchmark::DoNotOptimize(Caf.SignSha1(Datos));
        Segundos += t.nsecsElapsed() / 1e9;
    }
};

void BM_FirmaRsa512(benchmark::State& state)
{
    const crypto::RsaKey llave = crypto::RsaKey::FromPrivatePemRecordada(ElEntorno().Caf33.llavePrivada.toLatin1());
    const QByteArray datos(560, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(llave.SignSha1(datos));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaRsa512)->Unit(benchmark::kMicrosecond);

void BM_FirmaRsa2048(benchmark::State& state)
{
    const crypto::Credencial c = crypto::Credencial::DesdeArchivo(ElEntorno().Sistema.certFileName, Clave);
    // About the size of a canonical SignedInfo.
    const QByteArray datos(560, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Llave().SignSha1(datos));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaRsa2048)->Unit(benchmark::kMicrosecond);

void Lote(benchmark::State& state, int tipo, int documentos, int lineas, int hilos = 0)
{
    Entorno& e = ElEntorno();
    const TDTEFolio& caf = tipo == 39 ? e.Caf39 : e.Caf33;
    // The wall time of the process's first envelope (Google Benchmark calls this function more than once).
    static double primerSobre = 0;
    static double picoKB = 0;
    static const double picoAntesKB = [] {
        struct rusage uso {};
        getrusage(RUSAGE_SELF, &uso);
        return double(uso.ru_maxrss);
    }();
    std::optional<PisoIntercalado> intercalado;
    if (documentos == 1)
        intercalado.emplace();
    double segundos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto docs = std::make_unique<TDocumentos>();
        docs->Sistema = &e.Sistema;
        for (int i = 0; i < documentos; ++i)
            Llenar(*docs->AddDocumento(), tipo, 1 + i, lineas, caf);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        TDTEXMLAdapter adaptador(e.Sistema.systemDir, e.Sistema.workingDir);
        adaptador.SetHilos(hilos);
        QByteArray xml;  // the envelope's bytes, as the send road writes its file
        QString error;
        if (!adaptador.Fill(*docs, xml, error) || xml.isEmpty()) {
            state.SkipWithError(MotivoFallaFill(adaptador, error).c_str());
            break;
        }
        benchmark::DoNotOptimize(xml);
        const double s = t.nsecsElapsed() / 1e9;
        if (primerSobre == 0 && documentos > 1) {
            primerSobre = s;
            // The process's peak resident memory after its first envelope, over the envelope's documents.
            struct rusage uso {};
            getrusage(RUSAGE_SELF, &uso);
            picoKB = double(uso.ru_maxrss) - picoAntesKB;
        }
        segundos += s;
        state.PauseTiming();
        docs.reset();
        if (intercalado)
            intercalado->Medir(2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * documentos);
    state.counters["rsa"] = documentos + 1;
    state.counters["hilos"] = hilos > 0 ? hilos : int(std::thread::hardware_concurrency());
    const Pisos& p = ElPiso();
    const double piso = (documentos + 1) * p.Rsa2048;
    state.counters["x_piso"] = intercalado && intercalado->Segundos > 0 ? segundos / intercalado->Segundos
                                                                        : segundos / double(state.iterations()) / piso;
    if (documentos > 1) {
        state.counters["x_piso_doc"] = segundos / double(state.iterations()) / documentos / (p.Rsa2048 + p.Rsa512);
        state.counters["x_piso_primero"] = primerSobre / piso;
        state.counters["kb_por_doc"] = picoKB / documentos;
    }
}

// The steps of one document, apart: stamp and text, then the DTE's signature.
class TAdaptadorPasos : public TDTEXMLAdapter {
public:
    using TDTEXMLAdapter::ArmarDTE;
    using TDTEXMLAdapter::FirmarSeccion_DTE;
    using TDTEXMLAdapter::LimpiarListas;
    using TDTEXMLAdapter::SetTimeStamp;
    using TDTEXMLAdapter::SetTipoDTE;
    using TDTEXMLAdapter::TDTEXMLAdapter;
};

void BM_TimbreYTextoFactura(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    TAdaptadorPasos a(e.Sistema.systemDir, e.Sistema.workingDir);
    a.SetTimeStamp(QStringLiteral("2021-02-26T14:30:15"));
    a.SetTipoDTE(33);
    for (auto _ : state) {
        state.PauseTiming();
        TDocumento d;
        Llenar(d, 33, 1, 5, e.Caf33);
        a.LimpiarListas();
        state.ResumeTiming();
        QString error;
        benchmark::DoNotOptimize(a.ArmarDTE(d, error));
    }
}
BENCHMARK(BM_TimbreYTextoFactura)->Unit(benchmark::kMicrosecond);

void BM_FirmaDteFactura(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    TAdaptadorPasos a(e.Sistema.systemDir, IncludeTrailingPathDelimiter(e.Sistema.workingDir));
    for (auto _ : state) {
        state.PauseTiming();
        TDocumento d;
        Llenar(d, 33, 1, 5, e.Caf33);
        a.SetTimeStamp(QStringLiteral("2021-02-26T14:30:15"));
        a.SetTipoDTE(33);
        a.LimpiarListas();
        QString error;
        a.ArmarDTE(d, error);
        state.ResumeTiming();
        benchmark::DoNotOptimize(a.FirmarSeccion_DTE(e.Sistema.certFileName, e.Sistema.certPassword));
    }
    state.counters["rsa"] = 1;
}
BENCHMARK(BM_FirmaDteFactura)->Unit(benchmark::kMicrosecond);

// One document's stamp, text and signature, as the road makes them, over its two bare signatures.
void UnDte(benchmark::State& state, int tipo, int lineas)
{
    Entorno& e = ElEntorno();
    const TDTEFolio& caf = tipo == 39 ? e.Caf39 : e.Caf33;
    TAdaptadorPasos a(e.Sistema.systemDir, IncludeTrailingPathDelimiter(e.Sistema.workingDir));
    PisoIntercalado piso;
    double segundos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDocumento d;
        Llenar(d, tipo, 1, lineas, caf);
        a.SetTimeStamp(QStringLiteral("2021-02-26T14:30:15"));
        a.SetTipoDTE(tipo);
        a.LimpiarListas();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QString error;
        if (!a.ArmarDTE(d, error) || !a.FirmarSeccion_DTE(e.Sistema.certFileName, e.Sistema.certPassword)) {
            state.SkipWithError(error.isEmpty() ? "el DTE no se firmó" : error.toUtf8().constData());
            break;
        }
        segundos += t.nsecsElapsed() / 1e9;
        state.PauseTiming();
        piso.Medir(1);
        state.ResumeTiming();
    }
    state.counters["rsa"] = 1;
    state.counters["x_piso"] = piso.Segundos > 0 ? segundos / piso.Segundos : 0;
}

void BM_DteFactura(benchmark::State& state) { UnDte(state, 33, 5); }
BENCHMARK(BM_DteFactura)->Unit(benchmark::kMicrosecond);

void BM_DteBoleta(benchmark::State& state) { UnDte(state, 39, 3); }
BENCHMARK(BM_DteBoleta)->Unit(benchmark::kMicrosecond);

// First of the batches, so that its first iteration is the process's first envelope.
// The argument is the number of signing threads (0: one per core).
void BM_Envio500Boletas(benchmark::State& state) { Lote(state, 39, 500, 3, int(state.range(0))); }
BENCHMARK(BM_Envio500Boletas)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// An envelope of 200 five-line invoices, on one thread and on every core.
void BM_Envio200Facturas(benchmark::State& state) { Lote(state, 33, 200, 5, int(state.range(0))); }
BENCHMARK(BM_Envio200Facturas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FacturaCincoLineas(benchmark::State& state) { Lote(state, 33, 1, 5); }
BENCHMARK(BM_FacturaCincoLineas)->Unit(benchmark::kMicrosecond);

void BM_BoletaTresLineas(benchmark::State& state) { Lote(state, 39, 1, 3); }
BENCHMARK(BM_BoletaTresLineas)->Unit(benchmark::kMicrosecond);

}  // namespace
