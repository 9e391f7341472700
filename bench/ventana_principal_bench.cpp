// The main window's tax-authority tab with 5,000 documents in a throwaway database: the main data module's listing
// (the manager's query, the memory table with its calculated fields) and the grid's grouped model over it (grouped by
// Estado, sorted by folio, the rows counted in the footer); beside it, in the same run, the bare listing query read
// row by row. Goal: the window adds at most 50 % to the bare query. Each iteration lists all 5,000 documents;
// docs/s is the rate of documents.
//
// The database server is the test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE (scripts/bench-run),
// or a throwaway one started (and removed) by this program.
#include "BaseDatosBench.h"
#include "admin/udmOvln.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Documentos = 5000;

class Entorno {
public:
    Entorno() : FBaseDatos(QStringLiteral("ventana"))
    {
        static int argc = 1;
        static char nombre[] = "ventana_principal_bench";
        static char* argv[] = {nombre, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        PGconn* c = FBaseDatos.Conectar(FBaseDatos.Base());
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO gva16 (cuit, razon_soci, etapa_de, etapa_boleta, emite_boleta) VALUES "
                                "('76354771-K', 'Empresa de Ejemplo', 'C', 'C', 'S')"),
                 QStringLiteral("INSERT INTO gva15 (id_gva15, ident_comp, descrip, tipo_comp) VALUES (1, 'FAC', "
                                "'Factura', 'D')"),
                 QStringLiteral("INSERT INTO gva113 (t_doc_dte, desc_dte, electronic) VALUES ('33', 'Factura "
                                "electrónica', 1)"),
                 QStringLiteral("INSERT INTO gva43 (id_gva43, talonario, descrip, doc_electr, fecha_vto, imp_de, "
                                "mail_de) VALUES (1, 1, 'Facturas', 1, '2099-01-01', 1, 1)"),
                 QStringLiteral("INSERT INTO gva14 (id_gva14, cod_client, razon_soci, cuit, aut_de, recibe_de, "
                                "destino_de, mail_de) VALUES (1, 'C00001', 'Comercial de Ejemplo Ltda.', "
                                "'0022222222-2', 0, 1, 'T', 'cliente@example.com')"),
                 QStringLiteral("INSERT INTO gva12 (id_gva12, t_comp, n_comp, cod_client, fecha_emis, t_doc_dte, "
                                "importe, talonario, fecha_ingreso, estado) SELECT g, 'FAC', "
                                "'A00001' || lpad(g::text, 8, '0'), 'C00001', timestamp '2024-03-01', '33', 1190, "
                                "1, timestamp '2024-03-01', 'PEN' FROM generate_series(1, %1) g")
                     .arg(Documentos),
                 // Pending, sent and rejected in turns.
                 QStringLiteral("INSERT INTO gva12de (id_gva12de, t_comp, n_comp, estado_de, estado_cli, n_env_sii) "
                                "SELECT id_gva12, t_comp, n_comp, (ARRAY['P', 'S', 'R'])[1 + id_gva12 % 3], '', "
                                "'4242' FROM gva12"),
                 // The planner's statistics, as a database in use has them: without them the first listing of the
                 // run waits seconds on the server while the later ones (the bare query's) do not.
                 QStringLiteral("ANALYZE"),
             })
            TBaseDatosBench::Ejecutar(c, sql);
        PQfinish(c);
        FConexion.Open(FBaseDatos.Odbc());
        Dm = std::make_unique<TdmOvln>(&FConexion);
    }

    ~Entorno()
    {
        Dm.reset();
        FConexion.Close();
    }

private:
    TBaseDatosBench FBaseDatos;

public:
    db::Connection FConexion;
    std::unique_ptr<TdmOvln> Dm;
};

Entorno& Mundo()
{
    static Entorno e;
    return e;
}

// The tab as the window lists it: the data module's listing, then the grid's grouped model over its memory table.
void BM_PestanaSII(benchmark::State& state)
{
    Entorno& e = Mundo();
    DatasetTableModel modelo;
    GroupedTableModel agrupado;
    int filas = 0;
    for (auto _ : state) {
        e.Dm->ConsultarPendientesSII(true, true, true);
        modelo.SetDataSource(&e.Dm->dsCompPendSII);
        agrupado.setSourceModel(&modelo);
        agrupado.SetOrden({{QStringLiteral("N_COMP")}, {QStringLiteral("ID")}, {QStringLiteral("DOCUMENTO")}});
        agrupado.SetGrupos({QStringLiteral("Estado")});
        agrupado.AgregarResumen({QStringLiteral("N_COMP"), trConteo, QStringLiteral(",0")});
        filas = modelo.rowCount();
        benchmark::DoNotOptimize(agrupado.rowCount());
        benchmark::DoNotOptimize(agrupado.TextoPie(agrupado.ColumnaDeCampo(QStringLiteral("N_COMP"))));
        agrupado.setSourceModel(nullptr);
        modelo.SetDataSource(nullptr);
    }
    if (filas != Documentos)
        state.SkipWithError("the tab did not list every document");
    state.counters["docs/s"] =
        benchmark::Counter(double(Documentos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PestanaSII)->Unit(benchmark::kMillisecond)->MinTime(3);

// The breakdown: the data module's listing alone (query, memory table, calculated fields), without the grid's model.
void BM_ListadoModulo(benchmark::State& state)
{
    Entorno& e = Mundo();
    for (auto _ : state)
        e.Dm->ConsultarPendientesSII(true, true, true);
    if (e.Dm->mdstCompPendSII.RecordCount() != Documentos)
        state.SkipWithError("the listing did not hold every document");
    state.counters["docs/s"] =
        benchmark::Counter(double(Documentos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListadoModulo)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same listing query alone, each row's fields read.
void BM_ConsultaSola(benchmark::State& state)
{
    Entorno& e = Mundo();
    e.Dm->ConsultarPendientesSII(true, true, true);  // the manager's state flags, as the tab sets them
    const QString sql = e.Dm->AdministradorSII().SentenciaComprobantes();
    int filas = 0;
    for (auto _ : state) {
        filas = 0;
        auto rs = e.FConexion.OpenRecordset(sql);
        for (; !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < rs->FieldCount(); ++i)
                benchmark::DoNotOptimize(rs->Fields(i).Value());
            ++filas;
        }
    }
    if (filas != Documentos)
        state.SkipWithError("the query did not read every document");
    state.counters["docs/s"] =
        benchmark::Counter(double(Documentos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConsultaSola)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
