// The database platform against plain libpq on the same PostgreSQL server: a one-row query round trip and the
// fetch of 10,000 rows, with the bare ODBC driver in between (the platform's bound C types, text as UTF-16, and its
// row array, no values built) to show how much of the platform's time is the driver's; and the fetch of 10,000 rows
// of text (names, addresses and notes with accents, ñ and €) with text cells fetched as UTF-16 or as the server's
// UTF-8 (Connection::SetFetchTextAsUtf8), its bounded columns alone or beside an unbounded one. The server is the
// test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE, or a throwaway one started (and removed) by
// this program.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// The first benchmark to ask for the server gets a private database cloned from a template and
// filled with two tables of this many rows; later ones reuse it, and it is dropped at program
// exit. Each benchmark opens its own connection before its timed loop, so neither setup nor
// connecting is measured. The fetch benchmarks add up the ids they read and compare the sum with
// n(n+1)/2, here 50,005,000, so a lost or repeated row marks the run as failed. This relies on the
// ids running from 1 without gaps.
const int Rows = 10000;

// Owns the bench database and, when it started one, the server too. The constructor finds or
// starts the server, reads its settings, then clones and fills the database; the destructor undoes
// this in reverse.
class BenchServer {
public:
    BenchServer()
    {
        FState = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        // Unset and empty are treated alike: both start a throwaway server.
        if (FState.isEmpty()) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            // The process id keeps the state files of simultaneous runs apart.
            FState = QStringLiteral("/tmp/ovln-db-bench-%1.state").arg(::getpid());
            const QString cmd =
                QStringLiteral("'%1' start '%2' '%3' >/dev/null").arg(script, FState, QStringLiteral(OVLN_SQL_LOAD));
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
            // Set only once the start has succeeded, so the destructor never stops a server that
            // was already running.
            FOwned = true;
        }
        QFile f(FState);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no state file");
        QHash<QString, QString> v;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // The split is at the first equals sign, so a value may hold more of them, as a
            // connection string does: A=B=C;D=E gives key A and value B=C;D=E. Lines with no key
            // are skipped.
            const int eq = line.indexOf(u'=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1));
        }
        // Has to be set before the first ODBC connection of the process, because the driver
        // manager uses it to find its configuration.
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        FHost = v.value(QStringLiteral("PGHOST"));
        FPort = v.value(QStringLiteral("PGPORT"));
        FUser = v.value(QStringLiteral("PGUSER"));
        const QString tmpl = v.value(QStringLiteral("PGDATABASE"));
        FDatabase = QStringLiteral("bench_%1").arg(::getpid());
        FOdbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        // The closing semicolon makes the whole name match, not just the start of a longer one. If
        // the text is not found in exactly this form, the string goes on naming the template
        // database.
        FOdbc.replace(QStringLiteral("Database=") + tmpl + u';', QStringLiteral("Database=") + FDatabase + u';');

        // The clone is ordered from the postgres database because PostgreSQL refuses to copy a
        // template that has other sessions connected.
        PGconn* admin = Connect(QStringLiteral("postgres"));
        Exec(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FDatabase, tmpl));
        PQfinish(admin);
        // A PostgreSQL session is tied to one database, so filling the new one takes a second
        // connection.
        PGconn* c = Connect(FDatabase);
        Exec(c, QStringLiteral("CREATE TABLE bench (id integer PRIMARY KEY, nombre varchar(40), importe numeric(15,2), "
                               "fecha timestamp(3))"));
        // Row 4, for example, becomes 'Cliente 4', 5.00 and 2021-01-01 04:00.
        Exec(c, QStringLiteral("INSERT INTO bench SELECT g, 'Cliente ' || g, g * 1.25, timestamp '2021-01-01' + g * "
                               "interval '1 hour' FROM generate_series(1, %1) g")
                    .arg(Rows));
        // The column nota has no declared length, unlike the other text columns; codigo is
        // blank-padded by the server, so 'C7' comes back as ten characters.
        Exec(c, QStringLiteral("CREATE TABLE bench_textos (id integer PRIMARY KEY, nombre varchar(60), direccion "
                               "varchar(120), giro varchar(80), codigo char(10), nota text)"));
        // The server rejects values that are too long, so the texts must fit their columns: the
        // longest nombre has 42 characters plus 5 digits, within 60. Lengths count characters, not
        // UTF-8 bytes.
        Exec(c, QStringLiteral("INSERT INTO bench_textos SELECT g, 'Comercializadora Ñandú Pérez y Cía. Ltda. ' || g, "
                               "'Avenida Libertador Bernardo O''Higgins ' || g || ', Ñuñoa, Región Metropolitana', "
                               "'Venta al por menor de artículos de ferretería', 'C' || g, "
                               "'Nota de crédito por € ' || g || ': ' || repeat('corrección de precio, ', 4) "
                               "FROM generate_series(1, %1) g")
                    .arg(Rows));
        PQfinish(c);
    }

    ~BenchServer()
    {
        if (PGconn* admin = Connect(QStringLiteral("postgres"))) {
            // FORCE ends sessions still open on the database, which would otherwise block the
            // drop. This is done for a borrowed server too, and before an owned one is stopped.
            Exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FDatabase));
            PQfinish(admin);
        }
        if (FOwned) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null").arg(script, FState).toLocal8Bit().constData());
        }
    }

    // Returns an open connection that the caller must release with PQfinish; a failed one is
    // reported by exception, not by a null pointer. The values go in unquoted, so none may contain
    // a blank.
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
        // The status is read before PQclear frees the result. The message comes from the
        // connection, so it is still available afterwards.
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
    // Created on first use, so merely listing the benchmarks starts no server.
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
        // Walks the ids 1 to 10,000 and wraps (10,000 % 10,000 + 1 = 1), so each query asks for
        // another row and always one that exists.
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
        // Decodes the same column as the platform benchmark reads, so both sides end with a usable
        // text and not just raw bytes.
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
    // Argument 0 selects the static cursor and 1 the forward-only one.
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
        // Widening before the multiplication keeps the product from overflowing an int, which
        // would happen from 46,341 rows on.
        if (sum != qint64(Rows) * (Rows + 1) / 2)
            state.SkipWithError("wrong rows");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// Arguments: text cells as UTF-8 (0/1), with the unbounded column "nota" (read cell by cell) or without (0/1).
void Fetch10000Textos_PlatformDb(benchmark::State& state)
{
    db::Connection c;
    c.Open(Server().Odbc());
    c.SetFetchTextAsUtf8(state.range(0) != 0);
    // The setting is read back because it may not take effect; going on would report UTF-16
    // figures under the UTF-8 label.
    if (c.FetchTextAsUtf8() != (state.range(0) != 0)) {
        state.SkipWithError("text as UTF-8 not possible in this process (its character set is not UTF-8)");
        return;
    }
    const QString sql = QStringLiteral("SELECT ID, NOMBRE, DIRECCION, GIRO, CODIGO%1 FROM BENCH_TEXTOS ORDER BY ID")
                            .arg(state.range(1) != 0 ? QStringLiteral(", NOTA") : QString());
    for (auto _ : state) {
        auto rs = c.OpenRecordset(sql);
        qint64 sum = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            sum += rs->Fields(0).Value().ToInt64();
            // Starts at 1 because the id was already read for the sum; the count takes in nota
            // when it was selected.
            for (int i = 1; i < rs->FieldCount(); ++i)
                benchmark::DoNotOptimize(rs->Fields(i).Value());
        }
        if (sum != qint64(Rows) * (Rows + 1) / 2)
            state.SkipWithError("wrong rows");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Fetch10000_OdbcDriver(benchmark::State& state)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version must be declared on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QString odbc = db::EffectiveOdbcConnectionString(Server().Odbc());
    // The casts hold only where SQLWCHAR is a 16-bit unit like those of QString.
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr,
                                         const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(odbc.utf16())),
                                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        state.SkipWithError("connect failed");
        return;
    }
    // Rows per fetch: 10,000 rows take 79 fetches, 78 full ones and a last one of 16.
    const SQLULEN block = 128;
    std::vector<qint64> id(block);
    // 81 units a row hold 40 characters of up to two UTF-16 units each, plus the terminator.
    std::vector<SQLWCHAR> nombre(block * 81);
    std::vector<char> importe(block * 128);
    std::vector<SQL_TIMESTAMP_STRUCT> fecha(block);
    // One array serves four columns: each gets its own stretch of 128 length indicators, at
    // offsets 0, 128, 256 and 384.
    std::vector<SQLLEN> ind(block * 4);
    SQLULEN fetched = 0;
    for (auto _ : state) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLExecDirectW(stmt,
                       const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(
                           u"SELECT id, nombre, importe, fecha FROM bench ORDER BY id")),
                       SQL_NTS);
        // Binding by column gives each column its own array. The row layout, block size and
        // bindings must all be in place before the first SQLFetch.
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLBindCol(stmt, 1, SQL_C_SBIGINT, id.data(), sizeof(qint64), &ind[0]);
        // The length is in bytes, not characters, and is also the step between rows: the text of
        // row i starts at nombre[i * 81].
        SQLBindCol(stmt, 2, SQL_C_WCHAR, nombre.data(), 81 * sizeof(SQLWCHAR), &ind[block]);
        SQLBindCol(stmt, 3, SQL_C_CHAR, importe.data(), 128, &ind[block * 2]);
        SQLBindCol(stmt, 4, SQL_C_TYPE_TIMESTAMP, fecha.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[block * 3]);
        qint64 sum = 0;
        // Only the first fetched entries are new; after the short last block the rest still hold
        // the block before. The loop ends when SQLFetch reports no more data.
        while (SQL_SUCCEEDED(SQLFetch(stmt)))
            for (SQLULEN i = 0; i < fetched; ++i)
                sum += id[i];
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (sum != qint64(Rows) * (Rows + 1) / 2)
            state.SkipWithError("wrong rows");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    // Teardown runs opposite to setup: a connection must be closed before its handle is freed, and
    // the environment goes last.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

void Fetch10000_Libpq(benchmark::State& state)
{
    PGconn* c = Server().Connect(Server().Database());
    for (auto _ : state) {
        // PQexec returns once the whole result is in client memory, so the loop below only reads
        // and converts, with no further server traffic.
        PGresult* r = PQexec(c, "SELECT id, nombre, importe, fecha FROM bench ORDER BY id");
        qint64 sum = 0;
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            sum += std::atoll(PQgetvalue(r, i, 0));
            benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, i, 1)));
            // Numbers and timestamps arrive as plain ASCII text, so the simpler Latin-1 decoding
            // gives the same result as UTF-8.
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
// The product of both lists registers four runs, one for each pairing of text encoding and
// presence of nota.
BENCHMARK(Fetch10000Textos_PlatformDb)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"utf8", "nota"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Fetch10000_OdbcDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(Fetch10000_Libpq)->Unit(benchmark::kMillisecond);
