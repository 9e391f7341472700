// Cost of the grouped grid model over a memory table, headless: building the grouped view (grouped by a state
// field, ordered by folio inside the groups, with a count and two sums in the group footers and the grid footer)
// and reading every cell of every row once, beside reading every cell of the bare table model; and an edit of an
// amount with its footers read and the rebuild that follows. Rows: 5,000, 10,000 and 50,000.

#include "controls/core/GroupedTableModel.h"
#include "platform/dataset/MemData.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char nombre[] = "grilla_agrupada_bench";
    static char* argv[] = {nombre, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A table of aFilas documents: a state of five, a folio, a customer, two amounts and a date.
std::unique_ptr<TMemData> Tabla(int aFilas)
{
    static const char* const estados[] = {"Pendiente", "Enviado", "Rechazado", "Aceptado", "Leído"};
    auto t = std::make_unique<TMemData>();
    t->AddField<TStringField>(QStringLiteral("ESTADO"), 12);
    t->AddField<TIntegerField>(QStringLiteral("FOLIO"));
    t->AddField<TStringField>(QStringLiteral("CLIENTE"), 40);
    t->AddField<TFloatField>(QStringLiteral("NETO"))->SetDisplayFormat(QStringLiteral("#,###,###,###,##0."));
    t->AddField<TFloatField>(QStringLiteral("TOTAL"))->SetDisplayFormat(QStringLiteral("#,###,###,###,##0."));
    t->AddField<TDateTimeField>(QStringLiteral("FECHA"));
    t->Open();
    t->DisableControls();
    for (int i = 0; i < aFilas; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("ESTADO"))->SetAsString(QString::fromUtf8(estados[(i * 7) % 5]));
        t->FieldByName(QStringLiteral("FOLIO"))->SetAsInteger((i * 7919) % aFilas + 1);
        t->FieldByName(QStringLiteral("CLIENTE"))->SetAsString(QStringLiteral("Cliente de ejemplo %1").arg(i % 300));
        t->FieldByName(QStringLiteral("NETO"))->SetAsFloat(i * 10.25);
        t->FieldByName(QStringLiteral("TOTAL"))->SetAsFloat(i * 12.2);
        t->FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(46000 + i % 31);
        t->Post();
    }
    t->EnableControls();
    t->First();
    return t;
}

void LeerTodo(const QAbstractItemModel& m)
{
    const int filas = m.rowCount(), columnas = m.columnCount();
    for (int r = 0; r < filas; ++r)
        for (int c = 0; c < columnas; ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

// The bare table model: every cell read once (the model is made once; the read is what the grid pays).
void BM_ModeloPlano(benchmark::State& state)
{
    App();
    auto t = Tabla(int(state.range(0)));
    TDataSource ds(t.get());
    DatasetTableModel m;
    m.SetDataSource(&ds);
    for (auto _ : state)
        LeerTodo(m);
    state.counters["filas"] = double(m.rowCount());
}

void Configurar(GroupedTableModel& g)
{
    g.SetGrupos({QStringLiteral("ESTADO")});
    g.SetOrden({{QStringLiteral("FOLIO")}});
    g.SetResumenes({{QStringLiteral("FOLIO"), trConteo, QStringLiteral("Documentos: ,0")},
                    {QStringLiteral("NETO"), trSuma, QStringLiteral("#,###,###,###,##0.")},
                    {QStringLiteral("TOTAL"), trSuma, QStringLiteral("#,###,###,###,##0.")}});
}

// The grouped model built over the table model (grouping, order, footers) and every cell of its rows read once,
// the group footers' and the grid footer's texts included.
void BM_ModeloAgrupado(benchmark::State& state)
{
    App();
    auto t = Tabla(int(state.range(0)));
    TDataSource ds(t.get());
    DatasetTableModel m;
    m.SetDataSource(&ds);
    for (auto _ : state) {
        GroupedTableModel g;
        g.setSourceModel(&m);
        Configurar(g);
        LeerTodo(g);
        for (int c = 0; c < g.columnCount(); ++c)
            benchmark::DoNotOptimize(g.TextoPie(c));
        state.counters["filas"] = double(g.rowCount());
    }
}

// An amount of the current record edited, the footers read (the cached texts go and are summed again), and the edit
// cancelled (the table model resets and the grouped view is rebuilt, as after a post).
void BM_SumasTrasUnCambio(benchmark::State& state)
{
    App();
    auto t = Tabla(int(state.range(0)));
    TDataSource ds(t.get());
    DatasetTableModel m;
    m.SetDataSource(&ds);
    GroupedTableModel g;
    g.setSourceModel(&m);
    Configurar(g);
    TField* neto = t->FieldByName(QStringLiteral("NETO"));
    double valor = 1;
    for (auto _ : state) {
        t->Edit();
        neto->SetAsFloat(valor += 1);
        for (int c = 0; c < g.columnCount(); ++c)
            benchmark::DoNotOptimize(g.TextoPie(c));
        t->Cancel();
    }
}

}  // namespace

BENCHMARK(BM_ModeloPlano)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeloAgrupado)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumasTrasUnCambio)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
