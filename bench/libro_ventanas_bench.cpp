// The document-detail window's listing of a month of 10,000 sales documents (a third not electronic) in a
// throwaway database: the run's query, the offered copy with its tick and correction (the memory table the window
// shows) and the grid's model over it (its rows counted and the first screen of cells read), beside the bare query
// of the same documents in the same run. The goal is that the window adds at most 50 % to the bare query.
//
// The same listing with the generated-book grid's grouped view over it (grouped by document type and issue date,
// the count of documents and the amounts' sums in the group footers and the grid footer, as "Documentos incluidos
// en el libro electrónico" shows a book's documents), and that grouped view alone over documents already read.
//
// The server is scripts/pg-server's, started (and removed) by this program with the suite's tables loaded by
// ovln_sql_load from the same build.

#include "bench/ServidorLibroVentasBench.h"
#include "books/udmLibroVentas.h"
#include "books/ventanas/ufrmComprobantesGen.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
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

// The generated-book grid's view: the count under the folio, the sums under the amounts, grouped by type and date.
void Agrupar(GroupedTableModel& g, const TDataSet& Documentos)
{
    QList<TResumenColumna> resumenes{{QStringLiteral("N_COMP"), trConteo, QStringLiteral("Documentos: ,0")}};
    for (const QString& c : ColumnasSumadas(Documentos))
        resumenes << TResumenColumna(c, trSuma, QStringLiteral("$ ,0"));
    g.SetResumenes(resumenes);
    g.SetGrupos({QStringLiteral("T_DOC_DTE"), QStringLiteral("FECHA_EMIS")});
}

// What the grid asks first: the rows, the first screen of cells and the footer.
void LeerPantalla(benchmark::State& state, const GroupedTableModel& g)
{
    if (g.rowCount() <= Documentos)
        state.SkipWithError("no group rows");
    for (int fila = 0; fila < 40; ++fila)
        for (int c = 0; c < g.columnCount(); ++c)
            benchmark::DoNotOptimize(g.data(g.index(fila, c)));
    for (int c = 0; c < g.columnCount(); ++c)
        benchmark::DoNotOptimize(g.TextoPie(c));
}

// The detail window's listing with the grouped view over its model.
void BM_ListadoVentanaAgrupada(benchmark::State& state)
{
    TdmLibroVentas libro(ElServidor().Conexion());
    for (auto _ : state) {
        TFiltroVentas filtro = Especial();
        libro.ConsultarComprobantes(filtro);
        TDataSet* ofrecidos = libro.ConsultaComp();
        TDataSource fuente(ofrecidos);
        DatasetTableModel modelo;
        modelo.SetDataSource(&fuente);
        GroupedTableModel agrupado;
        agrupado.setSourceModel(&modelo);
        Agrupar(agrupado, *ofrecidos);
        LeerPantalla(state, agrupado);
        agrupado.setSourceModel(nullptr);
        modelo.SetDataSource(nullptr);
        libro.LimpiarTemporales();
    }
}
BENCHMARK(BM_ListadoVentanaAgrupada)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grouped view alone, built over documents already read (the query and the copy stay outside the loop).
void BM_AgrupacionDelLibro(benchmark::State& state)
{
    TdmLibroVentas libro(ElServidor().Conexion());
    TFiltroVentas filtro = Especial();
    libro.ConsultarComprobantes(filtro);
    TDataSet* ofrecidos = libro.ConsultaComp();
    TDataSource fuente(ofrecidos);
    DatasetTableModel modelo;
    modelo.SetDataSource(&fuente);
    for (auto _ : state) {
        GroupedTableModel agrupado;
        agrupado.setSourceModel(&modelo);
        Agrupar(agrupado, *ofrecidos);
        LeerPantalla(state, agrupado);
    }
    modelo.SetDataSource(nullptr);
    libro.LimpiarTemporales();
}
BENCHMARK(BM_AgrupacionDelLibro)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
