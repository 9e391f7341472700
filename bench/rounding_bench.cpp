// Cost of the two routines every amount goes through: the rounding and the display mask.

#include "foundation/uMathUtils.h"
#include "platform/rtl/FloatFormat.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kValues = 100000;

// Amounts with three to six decimals over the range of an invoice line, fixed seed.
const std::vector<double>& Amounts()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 gen(20240501);
        std::uniform_real_distribution<double> dist(-1e9, 1e9);
        std::vector<double> v;
        v.reserve(kValues);
        for (int i = 0; i < kValues; ++i) {
            v.push_back(dist(gen));
        }
        return v;
    }();
    return values;
}

void BM_SimpleRoundTo(benchmark::State& state)
{
    const auto& values = Amounts();
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(TQxRedondeo::SimpleRoundTo(v, -2));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SimpleRoundTo)->Unit(benchmark::kMillisecond);

void BM_FormatFloatAmountMask(benchmark::State& state)
{
    const auto& values = Amounts();
    const QString mask = QStringLiteral("##,###,###,##0.00");
    const TFormatSettings fs = TFormatSettings::Defaults();
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(FormatFloat(mask, v, fs));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FormatFloatAmountMask)->Unit(benchmark::kMillisecond);

}  // namespace
