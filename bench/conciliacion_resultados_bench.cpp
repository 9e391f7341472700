// Cost of the reconciliation result window's loading, offscreen: 50,000 result rows made into the display recordset,
// the client dataset, the grid's model and the footer's seven sums (what "Actualizar" does), beside the bare
// recordset of the same rows built in the same run. The goal: the window's loading at most three times the bare
// recordset.

#include "AplicacionFueraDePantalla.h"
#include "controls/UCWDBGridJw.h"
#include "environment/uInicializacion.h"
#include "gui/uAplicacion.h"
#include "registry/uReglasConciliacion.h"
#include "registry/ventanas/uFrmResultadoConciliacionDocumentos.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

class TEntornoBench : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Bench"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbBench"); }
};

void Entorno()
{
    static QTemporaryDir raiz;
    static bool hecho = [] {
        qputenv("OVLN_ROOT", QFile::encodeName(raiz.path()));
        AplicacionFueraDePantalla<TAplicacionQt>("conciliacion_resultados_bench");
        SetFabricaInicializacion([] { return CrearInicializacion<TEntornoBench>(); });
        return true;
    }();
    (void)hecho;
}

// A month's result: every third row a difference of three lines, the others "Documento Ok.".
std::unique_ptr<TComprobanteChileResultadoComparacionList> Lista(int aFilas)
{
    auto lista = std::make_unique<TComprobanteChileResultadoComparacionList>();
    for (int i = 0; i < aFilas; ++i) {
        TComprobanteChileResultadoComparacionItem& r = *lista->AddComprobanteChileResultadoComparacion();
        r.SetDif(i % 3 == 0);
        r.SetTDocDTE(i % 5 == 0 ? 61 : 33);
        r.SetFolio(100000 + i);
        r.SetCodigo(QStringLiteral("C%1").arg(i % 997, 5, 10, QChar(u'0')));
        r.SetRut(QStringLiteral("%1-%2").arg(10000000 + i % 997).arg(i % 10));
        r.SetRazonSocial(QStringLiteral("Cliente de ejemplo %1").arg(i % 997));
        r.SetFechaDocto(EncodeDate(2024, 3, 1 + i % 28));
        r.SetMontoNeto(10000.0L + i);
        r.SetIvaUsoComun((10000.0L + i) * 0.19L);
        r.SetMontoTotal((10000.0L + i) * 1.19L);
        if (r.Dif())
            r.Diferencias() << QStringLiteral("Monto total difiere.") << QStringLiteral("Fecha difiere.")
                            << QStringLiteral("RUT difiere.");
        else
            r.Diferencias() << QStringLiteral("Documento Ok.");
    }
    return lista;
}

void BM_RecordsetResultados(benchmark::State& state)
{
    Entorno();
    auto lista = Lista(int(state.range(0)));
    for (auto _ : state) {
        auto rs = CrearRecordsetResultados();
        LlenarRecordsetResultados(*rs, *lista, true, false);
        benchmark::DoNotOptimize(rs->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordsetResultados)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_VentanaResultados(benchmark::State& state)
{
    Entorno();
    auto lista = Lista(int(state.range(0)));
    std::unique_ptr<TFrmResultadoConciliacionDocumentos> f(
        TfrmAncestroInicialERP::Crear<TFrmResultadoConciliacionDocumentos>(nullptr));
    f->SetListaResultados(lista.get());
    f->SetCantidadDocumentosProcesados(int(state.range(0)));
    f->rbTodos->setChecked(true);
    for (auto _ : state) {
        f->CargarResultados();
        benchmark::DoNotOptimize(f->grdResultado->TextoPie(f->grdResultado->model()->columnCount() - 2));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VentanaResultados)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
