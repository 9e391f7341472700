// The simulated authority's own cost: the checks of one uploaded envelope (VerificadorEnvio::Verificar), as the send
// road's benchmark makes it pay for them. The envelopes are made once by the program's writer with the signing
// benches' issuer, certificate and CAFs (EntornoFirmaBench.h; the CAFs' ranges widened and signed again with the test
// authority's key): an envelope of 500 receipts of three lines (the receipt road's largest) and one of invoices of
// five lines as large as the upload allows (about 8 MB). Every document is accepted.
//
// Counters, per envelope checked: "cpu_ms" the process's processor time (the checks' helper threads included),
// "pared_ms" the wall time, "nucleos_ocupados" the first over the second; "cpu_ms_por_doc" per document. The
// benchmark's argument is the number of threads the checks may use (0: one per core, the simulator's default).
// The first check of a simulator's life pays for what it keeps (the signer's certificate, the CAF's verdict): the
// iterations after the first one show the steady cost of a run that sends many envelopes.

#include "ApoyoBench.h"
#include "EntornoFirmaBench.h"

#include "dte/xml/UDTEXMLAdapter.h"
#include "platform/crypto/Rsa.h"
#include "tools/sii-simulado/VerificadorEnvio.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

double SegundosCpuProceso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr int FacturasPorSobre = 1400;

struct Sobres {
    QByteArray Boletas;
    QByteArray Facturas;
    crypto::RsaKey Autoridad;

    Sobres()
    {
        ElEntorno();
        // After the receipts' CAF was authorised (2021-03-01), the fixture's CAF being of a later date than the
        // signing benches' clock.
        SetClock([] { return EncodeDateTime(2021, 3, 10, 9, 0, 0, 0); });
        TDTEFolio caf33, caf39;
        caf33.loadSIIXml(CafAmplio(Entorno::Leer(QStringLiteral("caf/caf-33.xml")), 1, FacturasPorSobre));
        caf39.loadSIIXml(CafAmplio(Entorno::Leer(QStringLiteral("caf/caf-39.xml")), 501, 1000));
        Boletas = Escribir(39, 500, 3, 501, caf39);
        Facturas = Escribir(33, FacturasPorSobre, 5, 1, caf33);
        QFile f(Fixtures() + QStringLiteral("caf/autoridad-publica.pem"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("authority key missing");
        Autoridad = crypto::RsaKey::FromPublicPem(f.readAll());
    }

    static QByteArray Escribir(int tipo, int cantidad, int lineas, int primerFolio, const TDTEFolio& caf)
    {
        Entorno& e = ElEntorno();
        TDTEXMLAdapter escritor(e.Sistema.systemDir, e.Sistema.workingDir);
        TDocumentos lote;
        lote.Sistema = &e.Sistema;
        for (int i = 0; i < cantidad; ++i)
            Llenar(*lote.AddDocumento(), tipo, primerFolio + i, lineas, caf);
        QByteArray sobre;
        QString error;
        if (!escritor.Fill(lote, sobre, error) || sobre.isEmpty())
            throw std::runtime_error(("the writer failed: " + error).toStdString());
        return sobre;
    }
};

const Sobres& LosSobres()
{
    static const Sobres s;
    return s;
}

void Verificar(benchmark::State& state, bool boleta)
{
    const Sobres& s = LosSobres();
    const QByteArray& sobre = boleta ? s.Boletas : s.Facturas;
    sim::VerificadorEnvio verificador(QStringLiteral(OVLN_SOURCE_DIR "/sii/schemas"), s.Autoridad,
                                      sim::EmpresasAutorizadas::DelSimulador());
    verificador.FijarHilos(int(state.range(0)));
    double pared = 0, cpu = 0;
    int documentos = 0;
    for (auto _ : state) {
        const double cpu0 = SegundosCpuProceso();
        QElapsedTimer t;
        t.start();
        const sim::ResultadoEnvio r =
            verificador.Verificar(sobre, QStringLiteral("12345678-5"), QStringLiteral("76543210-3"), boleta);
        pared += t.nsecsElapsed() / 1e9;
        cpu += SegundosCpuProceso() - cpu0;
        if (r.Estado != QLatin1String("EPR") || r.Rechazados() != 0) {
            state.SkipWithError(
                (r.GlosaStatus + r.Glosa + (r.Documentos.isEmpty() ? QString() : r.Documentos.first().Motivo))
                    .toUtf8()
                    .constData());
            return;
        }
        documentos = int(r.Documentos.size());
    }
    const double it = double(state.iterations());
    state.SetItemsProcessed(int64_t(it * documentos));
    state.counters["cpu_ms"] = cpu * 1000 / it;
    state.counters["pared_ms"] = pared * 1000 / it;
    state.counters["cpu_ms_por_doc"] = documentos > 0 ? cpu * 1000 / it / documentos : 0;
    state.counters["nucleos_ocupados"] = pared > 0 ? cpu / pared : 0;
    state.counters["docs"] = documentos;
    state.counters["mb_sobre"] = double(sobre.size()) / 1e6;
    state.counters["nucleos"] = std::thread::hardware_concurrency();
}

void BM_SobreBoletas(benchmark::State& state) { Verificar(state, true); }
BENCHMARK(BM_SobreBoletas)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SobreFacturas(benchmark::State& state) { Verificar(state, false); }
BENCHMARK(BM_SobreFacturas)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
