// The database platform against plain libpq on the same PostgreSQL server: a one-row query round trip and the
// fetch of 10,000 rows. The server is the test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE, or
// a throwaway one started (and removed) by this program.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

const int Rows = 10000;

class BenchServer {
public:
    BenchServer()
    {
        FState = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        if (FState.isEmpty()) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            FState = QStringLiteral("/tmp/ovln-db-bench-%1.state").arg(::getpid());
            const QString cmd =
                QStringLiteral("'%1' start '%2' '%3' >/dev/null").arg(script, FState, QStringLiteral(OVLN_SQL_LOAD));
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
            FOwned = true;
        }
        QFile f(FState);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no state file");
        QHash<QString, QString> v;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const int eq = line.indexOf(u'=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1));
        }
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        FHost = v.value(QStringLiteral("PGHOST"));
        FPort = v.value(QStringLiteral("PGPORT"));
        FUser = v.value(QStringLiteral("PGUSER"));
        const QString tmpl = v.value(QStringLiteral("PGDATABASE"));
        FDatabase = QStringLiteral("bench_%1").arg(::getpid());
        FOdbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        FOdbc.replace(QStringLiteral("Database=") + tmpl + u';', QStringLiteral("Database=") + FDatabase + u';');

        PGconn* admin = Connect(QStringLiteral("postgres"));
        Exec(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FDatabase, tmpl));
        PQfinish(admin);
        PGconn* c = Connect(FDatabase);
        Exec(c, QStringLiteral("CREATE TABLE bench (id integer PRIMARY KEY, nombre varchar(40), importe numeric(15,2), "
                               "fecha timestamp(3))"));
        Exec(c, QStringLiteral("INSERT INTO bench SELECT g, 'Cliente ' || g, g * 1.25, timestamp '2021-01-01' + g * "
                               "interval '1 hour' FROM generate_series(1, %1) g")
                    .arg(Rows));
        PQfinish(c);
    }

    ~BenchServer()
    {
        if (PGconn* admin = Connect(QStringLiteral("postgres"))) {
            Exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FDatabase));
            PQfinish(admin);
        }
        if (FOwned) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null").arg(script, FState).toLocal8Bit().constData());
        }
    }

    PGconn* Connect(const QString& database) const
    {
        const QByteArray info =
            QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(FHost, FPort, FUser, database).toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c));
        return c;
    }

    static void Exec(PGconn* c, const QString& sql)
    {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(c));
    }

    const QString& Odbc() const { return FOdbc; }
    const QString& Database() const { return FDatabase; }

private:
    QString FState, FHost, FPort, FUser, FDatabase, FOdbc;
    bool FOwned = false;
};

BenchServer& Server()
{
    static BenchServer server;
    return server;
}

void OneRow_PlatformDb(benchmark::State& state)
{
    db::Connection c;
    c.Open(Server().Odbc());
    int id = 1;
    for (auto _ : state) {
        auto rs = c.OpenRecordset(QStringLiteral("SELECT ID, NOMBRE, IMPORTE FROM BENCH WHERE ID = %1").arg(id));
        benchmark::DoNotOptimize(rs->Fields(1).Value());
        id = id % Rows + 1;
    }
}

void OneRow_Libpq(benchmark::State& state)
{
    PGconn* c = Server().Connect(Server().Database());
    int id = 1;
    for (auto _ : state) {
        const QByteArray sql = QStringLiteral("SELECT id, nombre, importe FROM bench WHERE id = %1").arg(id).toUtf8();
        PGresult* r = PQexec(c, sql.constData());
        benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, 0, 1)));
        PQclear(r);
        id = id % Rows + 1;
    }
    PQfinish(c);
}

void Fetch10000_PlatformDb(benchmark::State& state)
{
    db::Connection c;
    c.Open(Server().Odbc());
    const auto cursor = state.range(0) == 0 ? db::CursorType::Static : db::CursorType::ForwardOnly;
    for (auto _ : state) {
        auto rs = c.OpenRecordset(QStringLiteral("SELECT ID, NOMBRE, IMPORTE, FECHA FROM BENCH ORDER BY ID"), cursor);
        qint64 sum = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            sum += rs->Fields(0).Value().ToInt64();
            benchmark::DoNotOptimize(rs->Fields(1).Value());
            benchmark::DoNotOptimize(rs->Fields(2).Value());
            benchmark::DoNotOptimize(rs->Fields(3).Value());
        }
        if (sum != qint64(Rows) * (Rows + 1) / 2)
            state.SkipWithError("wrong rows");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Fetch10000_Libpq(benchmark::State& state)
{
    PGconn* c = Server().Connect(Server().Database());
    for (auto _ : state) {
        PGresult* r = PQexec(c, "SELECT id, nombre, importe, fecha FROM bench ORDER BY id");
        qint64 sum = 0;
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            sum += std::atoll(PQgetvalue(r, i, 0));
            benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, i, 1)));
            benchmark::DoNotOptimize(QString::fromLatin1(PQgetvalue(r, i, 2)));
            benchmark::DoNotOptimize(QString::fromLatin1(PQgetvalue(r, i, 3)));
        }
        PQclear(r);
        if (sum != qint64(Rows) * (Rows + 1) / 2)
            state.SkipWithError("wrong rows");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    PQfinish(c);
}

}  // namespace

BENCHMARK(OneRow_PlatformDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneRow_Libpq)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fetch10000_PlatformDb)->Arg(0)->ArgName("forward_only")->Unit(benchmark::kMillisecond);
BENCHMARK(Fetch10000_PlatformDb)->Arg(1)->ArgName("forward_only")->Unit(benchmark::kMillisecond);
BENCHMARK(Fetch10000_Libpq)->Unit(benchmark::kMillisecond);
