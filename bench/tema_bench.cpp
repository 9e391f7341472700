// Cost of the flat theme on a window as it opens: a registry of stylers is built and walks a generated form of
// 500 controls (edits, numeric edits, combos, labels, memos, panels holding them, a grid), the way each base form
// styles itself before it shows. Runs offscreen.

#include "AplicacionFueraDePantalla.h"
#include "controls/UCWCombo.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWNumEdit.h"
#include "controls/UCWStdJw.h"
#include "forms/URadPureThemeStyler.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QApplication& App() { return AplicacionFueraDePantalla<QApplication>("tema_bench"); }

// A form of aControles controls: panels of ten controls each.
std::unique_ptr<QWidget> Formulario(int aControles)
{
    auto form = std::make_unique<QWidget>();
    int creados = 0;
    while (creados < aControles) {
        auto panel = new TPanelJw(form.get());
        ++creados;
        for (int i = 0; i < 9 && creados < aControles; ++i, ++creados) {
            QWidget* w = nullptr;
            switch (i % 6) {
            case 0:
                w = new TEditJw(panel);
                break;
            case 1:
                w = new TNumEditJw(panel);
                break;
            case 2:
                w = new TComboBoxJw(panel);
                break;
            case 3:
                w = new QLabel(QStringLiteral("Etiqueta"), panel);
                break;
            case 4:
                w = new TMemoJw(panel);
                break;
            default:
                w = new QCheckBox(QStringLiteral("Casilla"), panel);
                break;
            }
            w->resize(120, 21);
        }
    }
    new TDBGridJw(form.get());
    return form;
}

void BM_TemaSobreFormulario(benchmark::State& state)
{
    App();
    const int controles = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto form = Formulario(controles);
        state.ResumeTiming();
        TRadPureThemeStyler tema;
        tema.SetStyleToForm(form.get());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * controles);
}
BENCHMARK(BM_TemaSobreFormulario)->Arg(500)->Unit(benchmark::kMillisecond);

// The registry alone (each window builds one).
void BM_CrearRegistro(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        TQxStyler registro;
        benchmark::DoNotOptimize(&registro);
    }
}
BENCHMARK(BM_CrearRegistro)->Unit(benchmark::kMicrosecond);

}  // namespace
