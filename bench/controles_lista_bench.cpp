// Cost of the lists of the control library over a memory table, offscreen: the table model's data() for one page
// of cells, a full scroll of the data grid page by page (each page painted), and one incremental-search key of the
// lookup combo with its list open. The goals: a page costs the same whatever the row count; a key stays under 10 ms.

#include "AplicacionFueraDePantalla.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QApplication& App() { return AplicacionFueraDePantalla<QApplication>("controles_lista_bench"); }

// A table of aFilas rows: a code, a name, a number and an amount.
std::unique_ptr<TMemData> Tabla(int aFilas)
{
    auto t = std::make_unique<TMemData>();
    t->AddField<TStringField>(QStringLiteral("CODIGO"), 10);
    t->AddField<TStringField>(QStringLiteral("NOMBRE"), 40);
    t->AddField<TIntegerField>(QStringLiteral("NUM"));
    t->AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    t->Open();
    t->DisableControls();
    for (int i = 0; i < aFilas; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP%1").arg(i, 6, 10, QChar(u'0')));
        t->FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Cliente de ejemplo %1").arg(i));
        t->FieldByName(QStringLiteral("NUM"))->SetAsInteger(i + 1);
        t->FieldByName(QStringLiteral("MONTO"))->SetAsFloat(i * 10.25);
        t->Post();
    }
    t->EnableControls();
    t->First();
    return t;
}

// One page (30 rows of 4 columns) of display texts from rows spread over the whole table.
void BM_ModeloPagina(benchmark::State& state)
{
    App();
    const int filas = int(state.range(0));
    auto t = Tabla(filas);
    TDataSource ds(t.get());
    DatasetTableModel m;
    m.SetDataSource(&ds);
    int inicio = 0;
    for (auto _ : state) {
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                benchmark::DoNotOptimize(m.data(m.index((inicio + r) % filas, c)));
        inicio = (inicio + 7919) % filas;
    }
    state.counters["celdas_por_s"] =
        benchmark::Counter(double(state.iterations()) * 30 * m.columnCount(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModeloPagina)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The grid shown at 800 x 600 scrolled from the first page to the last, each page painted.
void BM_GrillaRecorrido(benchmark::State& state)
{
    App();
    auto t = Tabla(int(state.range(0)));
    TDataSource ds(t.get());
    TDBGridJw g;
    g.SetDataSource(&ds);
    g.resize(800, 600);
    g.show();
    QImage imagen(g.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* barra = g.verticalScrollBar();
    qint64 paginas = 0;
    for (auto _ : state) {
        for (int v = barra->minimum();; v += barra->pageStep()) {
            barra->setValue(qMin(v, barra->maximum()));
            g.viewport()->render(&imagen);
            ++paginas;
            if (v >= barra->maximum())
                break;
        }
    }
    state.counters["paginas"] = double(paginas) / double(state.iterations());
    state.counters["s_por_pagina"] =
        benchmark::Counter(double(paginas), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrillaRecorrido)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void Tecla(QWidget* w, Qt::Key k, const QString& texto)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(w, &e);
}

// One typed character of the lookup combo over 10,000 rows, the list open: a text column (located by prefix) and
// a numeric column (the prefix search over every row's value).
void BM_TeclaLookup(benchmark::State& state)
{
    App();
    const bool numerico = state.range(0) != 0;
    auto t = Tabla(10000);
    TDataSource ds(t.get());
    QWidget ventana;
    auto c = new TDBLookupComboBoxJw(&ventana);
    c->SetListSource(&ds);
    c->SetKeyField(QStringLiteral("CODIGO"));
    c->SetListField(numerico ? QStringLiteral("NUM;NOMBRE") : QStringLiteral("CODIGO;NOMBRE"));
    ventana.show();
    c->setFocus();
    const QString base = numerico ? QStringLiteral("99") : QStringLiteral("emp0099");
    Tecla(c, Qt::Key_0, base.left(1));  // the list drops down and the search starts
    for (auto _ : state) {
        state.PauseTiming();
        c->setText(base);
        c->setCursorPosition(int(base.size()));
        state.ResumeTiming();
        Tecla(c, Qt::Key_9, QStringLiteral("9"));
    }
    c->CloseUp(false);
}
BENCHMARK(BM_TeclaLookup)->Arg(0)->Arg(1)->ArgNames({"numerico"})->Unit(benchmark::kMillisecond);

}  // namespace
