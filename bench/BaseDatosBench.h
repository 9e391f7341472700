#pragma once
// A throwaway database for a bench: on the test server of scripts/pg-server (the one named by OVLN_PG_STATE_FILE, as
// scripts/bench-run sets it, or one started here and stopped at the end), made from the server's template database
// with the suite's tables, and dropped at the end.

#include <libpq-fe.h>

#include <QFile>
#include <QHash>
#include <QString>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// The KEY=value lines of a server's state file.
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

class TBaseDatosBench {
public:
    // aNombre names the database ("bench_<aNombre>_<pid>") and a server of our own.
    explicit TBaseDatosBench(const QString& aNombre)
    {
        FEstadoPg = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        if (FEstadoPg.isEmpty()) {
            FEstadoPg = QStringLiteral("/tmp/ovln-%1-bench-%2.state").arg(aNombre).arg(::getpid());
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
        FBase = QStringLiteral("bench_%1_%2").arg(aNombre).arg(::getpid());
        FOdbc = pg.value(QStringLiteral("OVLN_PG_ODBC"));
        FOdbc.replace(QStringLiteral("Database=") + plantilla + u';', QStringLiteral("Database=") + FBase + u';');
        PGconn* admin = Conectar(QStringLiteral("postgres"));
        Ejecutar(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FBase, plantilla));
        PQfinish(admin);
    }

    ~TBaseDatosBench()
    {
        try {
            PGconn* admin = Conectar(QStringLiteral("postgres"));
            Ejecutar(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FBase));
            PQfinish(admin);
        } catch (const std::exception&) {
            // The server is gone already: nothing to drop.
        }
        if (FPgPropio) {
            [[maybe_unused]] const int rc = std::system(QStringLiteral("'%1/scripts/pg-server' stop '%2' >/dev/null")
                                                            .arg(QStringLiteral(OVLN_SOURCE_DIR), FEstadoPg)
                                                            .toLocal8Bit()
                                                            .constData());
        }
    }

    TBaseDatosBench(const TBaseDatosBench&) = delete;
    TBaseDatosBench& operator=(const TBaseDatosBench&) = delete;

    // The ODBC connection string of the bench's database.
    const QString& Odbc() const { return FOdbc; }
    const QString& Base() const { return FBase; }
    // The server's state file (scripts/pg-server's KEY=value lines).
    const QString& Estado() const { return FEstadoPg; }

    PGconn* Conectar(const QString& base) const
    {
        const QByteArray info = (FInfo + QStringLiteral(" dbname=") + base).toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string error = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error(error);
        }
        return c;
    }

    static void Ejecutar(PGconn* c, const QString& sql)
    {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(c));
    }

private:
    QString FEstadoPg, FInfo, FBase, FOdbc;
    bool FPgPropio = false;
};

}  // namespace
