/*
 * Starts a private PostgreSQL server, fills its database with fixed sales data and keeps an ODBC
 * connection to it open for the benches. The constructor does the whole sequence: it runs the
 * server script, reads the state file the script wrote, loads the rows through libpq and then
 * opens the ODBC connection. The state file serves both routes, with host, port, user and database
 * for libpq and a ready connection string for ODBC. The destructor closes the connection before it
 * stops the server, which it names by the same state file.
 */
#pragma once
// The throwaway database of the sales-book benches: scripts/pg-server's server, started (and removed) by the
// program with the suite's tables loaded by ovln_sql_load from the same build, holding a month of 10,000 sales
// documents (a third manual invoices, the others accepted electronic invoices) with three tax lines each.
// Each bench names its server (the state file's name) and keeps one for the whole run.

#include "platform/db/Connection.h"

#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// The seeding SQL spells 10000 out in both generate_series calls, so a change here must be made
// there too.
constexpr int Documentos = 10000;

class Servidor {
public:
    explicit Servidor(const char* aNombre)
    {
        // Dropping the last two path parts gives the build root: /b/bench/prog becomes /b, and the
        // loader is /b/platform/db/ovln_sql_load. The program must therefore sit one folder below
        // that root.
        const QString cargador = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', 0, -3) +
                                 QStringLiteral("/platform/db/ovln_sql_load");
        FEstado = QStringLiteral("/tmp/ovln-%1-%2.state").arg(QLatin1String(aNombre)).arg(::getpid());
        const QString cmd = QStringLiteral("'%1' start '%2' '%3' >/dev/null")
                                .arg(QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server"), FEstado, cargador);
        if (std::system(cmd.toLocal8Bit().constData()) != 0)
            throw std::runtime_error("pg-server start failed");
        QFile f(FEstado);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no state file");
        QHash<QString, QString> v;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // Only the first equals sign splits the line, so an ODBC string keeps its own; a line
            // without one, or with an empty key, is skipped.
            const int eq = line.indexOf(u'=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1));
        }
        // The ODBC driver manager takes its configuration folder from this variable, so it is set
        // before FConexion opens.
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        FOdbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(v.value(QStringLiteral("PGHOST")), v.value(QStringLiteral("PGPORT")),
                                         v.value(QStringLiteral("PGUSER")), v.value(QStringLiteral("PGDATABASE")))
                                    .toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c));
        // A third of the documents are manual invoices (30); the others electronic invoices (33), accepted.
        for (const char* sql : {
                 "INSERT INTO gva14 (id_gva14, cod_client, razon_soci, cuit) VALUES (1, 'C00001', 'Comercial Núñez & "
                 "Hijos Limitada', '0011111111-1')",
                 "INSERT INTO gva15 (id_gva15, ident_comp, descrip, tipo_comp) VALUES (1, 'FAC', 'Factura', 'D')",
                 "INSERT INTO gva41 (id_gva41, cod_alicuo, descrip, porcentaje, cod_sii) VALUES (1, 1, 'IVA', 19, ''), "
                 "(2, 21, 'Bebidas', 10, '27'), (3, 22, 'Licores', 18, '24')",
                 "INSERT INTO gva12 (id_gva12, t_comp, n_comp, cod_client, fecha_emis, t_doc_dte, importe, importe_ex, "
                 "importe_gr, importe_iv, doc_electr, cod_vended) SELECT g, 'FAC', 'A00001' || lpad(g::text, 8, '0'), "
                 "'C00001', timestamp '2024-03-01' + (g % 28) * interval '1 day', CASE WHEN g % 3 = 0 THEN '30' ELSE "
                 "'33' END, 1190 + g, 0, 1000 + g, 190, CASE WHEN g % 3 = 0 THEN 0 ELSE 1 END, '01' FROM "
                 "generate_series(1, 10000) g",
                 "INSERT INTO gva12de (id_gva12de, t_comp, n_comp, estado_de) SELECT id_gva12, t_comp, n_comp, 'A' "
                 "FROM gva12 WHERE doc_electr = 1",
                 "INSERT INTO gva42 (id_gva42, t_comp, n_comp, cod_alicuo, porcentaje, importe, neto_grav) SELECT "
                 "g * 3 + a.n, 'FAC', 'A00001' || lpad(g::text, 8, '0'), a.cod, a.pct, a.imp, 1000 FROM "
                 "generate_series(1, 10000) g CROSS JOIN (VALUES (0, 1, 19, 190), (1, 21, 10, 100), (2, 22, 18, 180)) "
                 "AS a(n, cod, pct, imp)",
                 "ANALYZE",
             }) {
            // The statements run in list order, as gva12de selects from gva12. Tax line ids are g
            // * 3 + n: document 1 takes 3 to 5 and document 2 takes 6 to 8, so they never overlap.
            PGresult* r = PQexec(c, sql);
            const ExecStatusType s = PQresultStatus(r);
            PQclear(r);
            // The error text belongs to the connection, not to the result, so it can still be read
            // after PQclear.
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                throw std::runtime_error(PQerrorMessage(c));
        }
        PQfinish(c);
        qputenv("TMPDIR", QFile::encodeName(FTemporal.path()));
        FConexion.Open(FOdbc);
    }

    ~Servidor()
    {
        FConexion.Close();
        std::system(QStringLiteral("'%1' stop '%2' >/dev/null")
                        .arg(QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server"), FEstado)
                        .toLocal8Bit()
                        .constData());
    }

    db::Connection& Conexion() { return FConexion; }

private:
    QTemporaryDir FTemporal;
    QString FEstado;
    QString FOdbc;
    db::Connection FConexion;
};

}  // namespace
