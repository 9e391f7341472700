// The main window's tax-authority tab with 5,000 documents in a throwaway database: the main data module's listing
// (the manager's query, the memory table with its calculated fields) and the grid's grouped model over it (grouped by
// Estado, sorted by folio, the rows counted in the footer); beside it, in the same run, the bare listing query read
// row by row. Goal: the window adds at most 50 % to the bare query. Each iteration lists all 5,000 documents;
// docs/s is the rate of documents.
//
// The database server is the test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE (scripts/bench-run),
// or a throwaway one started (and removed) by this program.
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

QHash<QString, QString> LeerEstado(const QString& archivo)
{
    QHash<QString, QString> v;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no state file");
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1));
    }
    return v;
}

class Entorno {
public:
    Entorno()
    {
        static int argc = 1;
        static char nombre[] = "ventana_principal_bench";
        static char* argv[] = {nombre, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        FEstadoPg = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        if (FEstadoPg.isEmpty()) {
            FEstadoPg = QStringLiteral("/tmp/ovln-ventana-bench-%1.state").arg(::getpid());
            const QString cmd = QStringLiteral("'%1/scripts/pg-server' start '%2' '%3' >/dev/null")
                                    .arg(QStringLiteral(OVLN_SOURCE_DIR), FEstadoPg, QStringLiteral(OVLN_SQL_LOAD));
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
            FPgPropio = true;
        }
        const QHash<QString, QString> pg = LeerEstado(FEstadoPg);
        qputenv("ODBCSYSINI", pg.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        FInfo = QStringLiteral("host=%1 port=%2 user=%3")
                    .arg(pg.value(QStringLiteral("PGHOST")), pg.value(QStringLiteral("PGPORT")),
                         pg.value(QStringLiteral("PGUSER")));
        const QString plantilla = pg.value(QStringLiteral("PGDATABASE"));
        FBase = QStringLiteral("bench_ventana_%1").arg(::getpid());
        QString odbc = pg.value(QStringLiteral("OVLN_PG_ODBC"));
        odbc.replace(QStringLiteral("Database=") + plantilla + u';', QStringLiteral("Database=") + FBase + u';');
        PGconn* admin = Conectar(QStringLiteral("postgres"));
        Ejecutar(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FBase, plantilla));
        PQfinish(admin);
        PGconn* c = Conectar(FBase);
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
             })
            Ejecutar(c, sql);
        PQfinish(c);
        FConexion.Open(odbc);
        Dm = std::make_unique<TdmOvln>(&FConexion);
    }

    ~Entorno()
    {
        Dm.reset();
        FConexion.Close();
        if (PGconn* admin = Conectar(QStringLiteral("postgres"))) {
            Ejecutar(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FBase));
            PQfinish(admin);
        }
        if (FPgPropio) {
            [[maybe_unused]] const int rc = std::system(QStringLiteral("'%1/scripts/pg-server' stop '%2' >/dev/null")
                                                            .arg(QStringLiteral(OVLN_SOURCE_DIR), FEstadoPg)
                                                            .toLocal8Bit()
                                                            .constData());
        }
    }

    PGconn* Conectar(const QString& base) const
    {
        const QByteArray info = (FInfo + QStringLiteral(" dbname=") + base).toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c));
        return c;
    }
    static void Ejecutar(PGconn* c, const QString& sql)
    {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(c));
    }

    db::Connection FConexion;
    std::unique_ptr<TdmOvln> Dm;

private:
    QString FEstadoPg, FInfo, FBase;
    bool FPgPropio = false;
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
