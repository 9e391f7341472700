// The T-SQL rewrite for PostgreSQL of the statements that read one sales document whole (the send road's header,
// detail, instalments, taxes, referenced documents and receipt references, each with the document's keys in place),
// without a database: rewritten from its text every time (RewriteForPostgres), through the cache of statement
// shapes (CachedRewriteForPostgres, each iteration another document, so every rewrite but the first of a shape finds
// its template), and, as the floor of the cached one, the lexer's pass over the same texts alone. "sentencias/s" is
// statements per second; the time per iteration is one document's six statements.

#include "dte/adapters/udmDTEclConsultas.h"
#include "platform/db/RewriteCache.h"
#include "platform/db/SqlLexer.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// The six statements of the receipt B03909<folio> and of the invoice A03309<folio>, alternately.
QStringList Sentencias(int folio)
{
    const TdmDTEclConsultas consultas;
    const bool boleta = folio % 2 == 0;
    const QString tcomp = boleta ? QStringLiteral("BOL") : QStringLiteral("FAC");
    const QString ncomp = QStringLiteral("%1%2")
                              .arg(boleta ? QStringLiteral("B03909") : QStringLiteral("A03309"))
                              .arg(folio, 8, 10, QLatin1Char('0'));
    QStringList out;
    for (const QString& sql :
         {consultas.SQLCabeceraFactura(), consultas.SQLDetalleArticulos(), TdmDTEclConsultas::SQLPagos(),
          TdmDTEclConsultas::SQLImpuestos(), consultas.SQLComprobantesRelacionadosFactura(),
          TdmDTEclConsultas::SQLReferenciasBoleta()})
        out << TdmDTEclConsultas::ConClaves(sql, tcomp, ncomp);
    return out;
}

// 1,000 documents' statements made before the measuring starts.
const std::vector<QStringList>& Documentos()
{
    static const std::vector<QStringList> docs = [] {
        std::vector<QStringList> d;
        for (int folio = 1; folio <= 1000; ++folio)
            d.push_back(Sentencias(folio));
        return d;
    }();
    return docs;
}

template <typename F> void Medir(benchmark::State& state, F reescribir)
{
    const auto& docs = Documentos();
    size_t i = 0;
    for (auto _ : state) {
        for (const QString& sql : docs[i++ % docs.size()])
            benchmark::DoNotOptimize(reescribir(sql));
    }
    state.counters["sentencias/s"] = benchmark::Counter(double(state.iterations()) * 6, benchmark::Counter::kIsRate);
}

void BM_ReescrituraDirecta(benchmark::State& state)
{
    Medir(state, [](const QString& sql) { return db::RewriteForPostgres(sql).Steps.size(); });
}

void BM_ReescrituraConCache(benchmark::State& state)
{
    Medir(state, [](const QString& sql) { return db::CachedRewriteForPostgres(sql).Steps.size(); });
}

void BM_SoloLexico(benchmark::State& state)
{
    Medir(state, [](const QString& sql) { return db::Tokenize(sql).size(); });
}

}  // namespace

BENCHMARK(BM_ReescrituraDirecta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReescrituraConCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReescrituraConCache)->Unit(benchmark::kMicrosecond)->Threads(4);
BENCHMARK(BM_SoloLexico)->Unit(benchmark::kMicrosecond);
