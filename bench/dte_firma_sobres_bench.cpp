// The signing stage as the send road runs it: one writer (TDTEXMLAdapter) writes, stamps, signs and envelopes
// envelope after envelope on all cores, its worker threads living from one envelope to the next. Each iteration
// makes ten envelopes (500 receipts of three lines, or 500 invoices of five lines each: the one envelope the road
// makes of a batch of 500, well under the size at which it starts another) with the same writer. One envelope made
// before the timing takes what a process and a writer do once (the schemas, the certificate, the threads and their
// keys, the allocator's first pages): the figures are those of the envelopes that follow.
// Beside it, in the same process, the floor on all cores: the bare signatures each document holds (RSA-2048 of
// the DTE and RSA-512 of the stamp) made by as many threads as cores the process may use (scripts/bench-run keeps
// it to half of the machine's), each taking the next document.
// Counters: "ms_por_doc" wall per document; "x_piso_todos" that over the all-core floor per document (measured
// right after each iteration); "nucleos_ocupados" the process's CPU time over the wall time while signing;
// "cpu_ms_por_doc" the process's CPU time per document while signing, and "x_cpu_piso" that over the floor's own CPU
// per document (its signatures' CPU time on all cores): the figures that compare between runs on a shared machine,
// where the wall times swing with the other processes.
// For a profiler (valgrind's callgrind or dhat), OVLN_BENCH_SOBRES_PERFIL=N makes N envelopes per iteration and
// leaves the floor out: the run is short and holds only the writer's work.

#include "ApoyoBench.h"
#include "EntornoFirmaBench.h"

#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/model/uDTEFolio.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

double SegundosCpuProceso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall seconds of `Documentos` documents' bare signatures (RSA-2048 + RSA-512 each) on all cores.
double PisoTodos(int Documentos)
{
    static const crypto::Credencial certificado =
        crypto::Credencial::DesdeArchivo(ElEntorno().Sistema.certFileName, Clave);
    static const crypto::RsaKey caf =
        crypto::RsaKey::FromPrivatePemRecordada(ElEntorno().Caf33.llavePrivada.toLatin1());
    const QByteArray datos(560, 'x');
    std::atomic<int> siguiente{0};
    const auto firmar = [&] {
        while (siguiente++ < Documentos) {
            benchmark::DoNotOptimize(certificado.Llave().SignSha1(datos));
            benchmark::DoNotOptimize(caf.SignSha1(datos));
        }
    };
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> hilos;
    for (int h = 1; h < std::max(1, NucleosPropios()); ++h)
        hilos.emplace_back(firmar);
    firmar();
    for (std::thread& h : hilos)
        h.join();
    return t.nsecsElapsed() / 1e9;
}

// The envelopes a profiler's run asks for (OVLN_BENCH_SOBRES_PERFIL), 0 when none does.
int SobresDePerfil()
{
    static const int n = qMax(0, qEnvironmentVariableIntValue("OVLN_BENCH_SOBRES_PERFIL"));
    return n;
}

void Sobres(benchmark::State& state, int tipo, int porSobre, int lineas)
{
    const int CantidadSobres = SobresDePerfil() > 0 ? SobresDePerfil() : 10;
    Entorno& e = ElEntorno();
    const TDTEFolio& caf = tipo == 39 ? e.Caf39 : e.Caf33;
    TDTEXMLAdapter escritor(e.Sistema.systemDir, e.Sistema.workingDir);
    // The envelope of `porSobre` documents from folio `primero` on.
    const auto lote = [&](int primero) {
        auto docs = std::make_unique<TDocumentos>();
        docs->Sistema = &e.Sistema;
        for (int i = 0; i < porSobre; ++i)
            Llenar(*docs->AddDocumento(), tipo, primero + i, lineas, caf);
        return docs;
    };
    // Writes, signs and envelopes one; false (the benchmark skipped with the reason) when it fails.
    const auto sobre = [&](TDocumentos& docs) {
        QByteArray firmado;
        QString error;
        if (!escritor.Fill(docs, firmado, error) || firmado.isEmpty()) {
            state.SkipWithError(MotivoFallaFill(escritor, error).c_str());
            return false;
        }
        benchmark::DoNotOptimize(firmado);
        return true;
    };
    if (!sobre(*lote(1 + CantidadSobres * porSobre)))
        return;
    double pared = 0, cpu = 0, piso = 0, cpuPiso = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TDocumentos>> lotes;
        state.PauseTiming();
        for (int s = 0; s < CantidadSobres; ++s)
            lotes.push_back(lote(1 + s * porSobre));
        state.ResumeTiming();
        const double cpu0 = SegundosCpuProceso();
        QElapsedTimer t;
        t.start();
        for (auto& docs : lotes)
            if (!sobre(*docs))
                return;
        pared += t.nsecsElapsed() / 1e9;
        cpu += SegundosCpuProceso() - cpu0;
        state.PauseTiming();
        lotes.clear();
        if (SobresDePerfil() == 0) {
            const double cpuPiso0 = SegundosCpuProceso();
            piso += PisoTodos(CantidadSobres * porSobre);
            cpuPiso += SegundosCpuProceso() - cpuPiso0;
        }
        state.ResumeTiming();
    }
    const double documentos = double(state.iterations()) * CantidadSobres * porSobre;
    state.SetItemsProcessed(int64_t(documentos));
    state.counters["ms_por_doc"] = pared * 1000 / documentos;
    state.counters["piso_todos_ms"] = piso * 1000 / documentos;
    state.counters["x_piso_todos"] = piso > 0 ? pared / piso : 0;
    state.counters["nucleos_ocupados"] = pared > 0 ? cpu / pared : 0;
    state.counters["nucleos"] = NucleosPropios();
    state.counters["cpu_ms_por_doc"] = cpu * 1000 / documentos;
    state.counters["x_cpu_piso"] = cpuPiso > 0 ? cpu / cpuPiso : 0;
}

void BM_SobresBoletas(benchmark::State& state) { Sobres(state, 39, 500, 3); }
BENCHMARK(BM_SobresBoletas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SobresFacturas(benchmark::State& state) { Sobres(state, 33, 500, 5); }
BENCHMARK(BM_SobresFacturas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
