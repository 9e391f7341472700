// The document-detail window's listing of a month of 10,000 sales documents (a third not electronic) in a
// throwaway database: the run's query, the offered copy with its tick and correction (the memory table the window
// shows) and the grid's model over it (its rows counted and the first screen of cells read), beside the bare query
// of the same documents in the same run. The goal is that the window adds at most 50 % to the bare query.
//
// The server is scripts/pg-server's, started (and removed) by this program with the suite's tables loaded by
// ovln_sql_load from the same build.

#include "bench/ServidorLibroVentasBench.h"
#include "books/udmLibroVentas.h"
#include "controls/core/DatasetTableModel.h"
#include "data/uControlesKolvy.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

Servidor& ElServidor()
{
    static Servidor s("libro-ventanas-bench");
    return s;
}

TFiltroVentas Especial()
{
    TFiltroVentas f;
    f.SetTipoLibro(QStringLiteral("Especial"));
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetFechaDesde(EncodeDate(2024, 3, 1));
    f.SetFechaHasta(EncodeDate(2024, 3, 31));
    f.SetDetalleDocElect(true);
    f.SetDetalleDocNoElect(true);
    return f;
}

// The bare query: the run's documents fetched and walked.
void BM_ConsultaDesnuda(benchmark::State& state)
{
    const TFiltroVentas filtro = Especial();
    db::Connection& conexion = ElServidor().Conexion();  // the server starts outside the measured loop
    for (auto _ : state) {
        TADODataSetJW q;
        q.SetConnection(&conexion);
        q.SetCommandText(TSQLLibroVentas::SQLComprobantes(filtro));
        q.Open();
        int n = 0;
        for (q.First(); !q.Eof(); q.Next())
            ++n;
        if (n != Documentos)
            state.SkipWithError("not every document came");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ConsultaDesnuda)->Unit(benchmark::kMillisecond)->UseRealTime();

// The detail window's listing: the module's query, the offered copy, and the grid's model over it.
void BM_ListadoVentanaDetalle(benchmark::State& state)
{
    TdmLibroVentas libro(ElServidor().Conexion());
    for (auto _ : state) {
        TFiltroVentas filtro = Especial();
        libro.ConsultarComprobantes(filtro);
        TDataSet* ofrecidos = libro.ConsultaComp();
        TDataSource fuente(ofrecidos);
        DatasetTableModel modelo;
        modelo.SetDataSource(&fuente);
        if (modelo.rowCount() != Documentos)
            state.SkipWithError("not every document is offered");
        for (int fila = 0; fila < 40; ++fila)
            for (int c = 0; c < modelo.columnCount(); ++c)
                benchmark::DoNotOptimize(modelo.data(modelo.index(fila, c)));
        modelo.SetDataSource(nullptr);
        libro.LimpiarTemporales();
    }
}
BENCHMARK(BM_ListadoVentanaDetalle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
