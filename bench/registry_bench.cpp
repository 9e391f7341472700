// The registry data module on a month of 50,000 sales documents: the sales summary by type and the list of
// non-electronic documents (30,000 rows), each as the module runs it (query into its dataset, copy into the memory
// table the grid shows) beside the same SQL text opened bare on a platform connection and read once.
//
// The reconciliation, once each, on another month of 50,000 electronic documents and a registry file of 50,000
// rows (49,500 of them the books' documents): the bare parse of the file (decode, split and trim into strings),
// the file read into its recordset, the bare queries of the books' documents and of the customer codes (the same
// texts the module runs, on the same keys, through the same temporary tables), and the whole run. The server is
// the test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE, or a throwaway one started (and removed)
// by this program.

#include "registry/udmRegistroDeComprasYVentas.h"

#include "registry/Qx.Share.StringTokenizer.h"
#include "registry/uConciliacionDocumentos.h"
#include "registry/uRegistroSQL.h"

#include "data/uDataSetUtils.h"
#include "environment/uInicializacion.h"
#include "foundation/uQxPaths.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Codecs.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// Times runs of the registry module against bare runs of the same SQL, over one database that is
// built once and shared. The first call to Entorno builds a Mundo: BenchServer clones the template
// database and loads two months of rows, then the environment object gets a company connection to
// it. The benchmarks reach Entorno, directly or through ArchivoRegistro, before their timed loop,
// so the set-up is not measured. Small subclasses expose the module's SQL builders, and the
// registry file is generated with the formulas of the June rows so that both sides match. main
// frees the world before it returns.
const int Documentos = 50000;

class TEntornoBench : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Bench"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    // Must stay equal to the name Mundo gives the company connection with SetDatabaseName.
    QString GetDatabaseName() override { return QStringLiteral("dbBench"); }
};

// Exposes the builders' texts, so the bare runs send exactly what the module sends.
class TModuloExpuesto : public TdmRegistroDeComprasYVentas {
public:
    // The period's bounds go into the inherited date fields before the builder is called, so the
    // text is made for APeriodo's month. The ORDER BY is added here, after the builder's text.
    QString Resumen(TDateTime APeriodo)
    {
        ::CalcularFechasPeriodo(APeriodo, FFechaDesde, FFechaHasta);
        QString sql;
        SQLResumenTipoDocVentas(sql);
        return sql + QStringLiteral("  ORDER BY T_DOC_DTE DESC ");
    }
    QString NoElectronicos(TDateTime APeriodo)
    {
        ::CalcularFechasPeriodo(APeriodo, FFechaDesde, FFechaHasta);
        QString sql;
        SQLComprobantesVentas(sql);
        return sql;
    }
};

// Runs one command and throws on any status other than success, with or without rows. The message
// belongs to the connection, not to the result, so it can still be read after PQclear.
void Exec(PGconn* c, const QString& sql)
{
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType s = PQresultStatus(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error(PQerrorMessage(c));
}

// Owns the bench database from creation to drop, and the server too when it had to start one. The
// constructor's order matters: state file, ODBC environment, database, tables, rows.
class BenchServer {
public:
    BenchServer()
    {
        FState = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        if (FState.isEmpty()) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            // The process id in the name keeps two runs at the same time from sharing a state
            // file; the database name below uses it for the same reason.
            FState = QStringLiteral("/tmp/ovln-registry-bench-%1.state").arg(::getpid());
            const QString cmd =
                QStringLiteral("'%1' start '%2' '%3' >/dev/null").arg(script, FState, QStringLiteral(OVLN_SQL_LOAD));
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
            // Set once the start has succeeded; the destructor stops the server on this flag
            // alone, so a server named by the environment variable is left running.
            FOwned = true;
        }
        QFile f(FState);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no state file");
        QHash<QString, QString> v;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // Splits at the first equals sign only, because a value may hold more of them: "A=B=C"
            // gives key A and value "B=C". Lines without a sign, or with nothing before it, are
            // skipped.
            const int eq = line.indexOf(u'=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1));
        }
        // Has to be in the environment before CargarTablas opens the first ODBC connection, since
        // the driver manager finds its configuration through it.
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        // Ends in an open "dbname=" on purpose: Connect appends the database name to it.
        FInfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=")
                    .arg(v.value(QStringLiteral("PGHOST")), v.value(QStringLiteral("PGPORT")),
                         v.value(QStringLiteral("PGUSER")));
        const QString tmpl = v.value(QStringLiteral("PGDATABASE"));
        FDatabase = QStringLiteral("registry_bench_%1").arg(::getpid());
        FOdbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        // Points the ODBC string at the new database. The match includes the closing semicolon, so
        // a longer name that merely starts like the template's is not cut; the string must hold
        // the entry in exactly this form.
        FOdbc.replace(QStringLiteral("Database=") + tmpl + u';', QStringLiteral("Database=") + FDatabase + u';');

        // The session is on the postgres database because PostgreSQL refuses to copy a template
        // that has other sessions connected to it.
        PGconn* admin = Connect(QStringLiteral("postgres"));
        Exec(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(FDatabase, tmpl));
        PQfinish(admin);
        // Tables first, then rows: CargarMes inserts into what CargarTablas has made sure exists.
        CargarTablas();
        CargarMes();
    }

    ~BenchServer()
    {
        if (PGconn* admin = Connect(QStringLiteral("postgres"))) {
            try {
                // FORCE ends sessions still open on the database, which would otherwise make the
                // drop fail. An error here is swallowed so that it does not leave the destructor.
                Exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FDatabase));
            } catch (...) {
            }
            PQfinish(admin);
        }
        // Comes after the drop, which needs the server still running.
        if (FOwned) {
            const QString script = QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server");
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null").arg(script, FState).toLocal8Bit().constData());
        }
    }

    // Returns an open connection that the caller must close with PQfinish. A failed connection is
    // reported by an exception, so callers need not test the status.
    PGconn* Connect(const QString& database) const
    {
        PGconn* c = PQconnectdb((FInfo + database).toUtf8().constData());
        if (PQstatus(c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c));
        return c;
    }

    const QString& Odbc() const { return FOdbc; }

private:
    // The suite's tables, through the program's own layer, unless the template already holds them.
    void CargarTablas()
    {
        db::Connection c;
        c.Open(FOdbc);
        // The name is in lower case because PostgreSQL folds unquoted names that way in its
        // catalogue. This one table stands for the whole set: if it is there, the script is not
        // run.
        auto rs = c.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                 "WHERE table_name = 'gva12'"));
        if (rs->Fields(0).Value().ToInt() > 0)
            return;
        QFile f(QStringLiteral(OVLN_SOURCE_DIR "/sql/tables.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no sql/tables.sql");
        QString lote;
        for (const QString& linea : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // GO is a batch separator for client tools, not SQL, so it is cut out here and the
            // lines gathered so far are sent as one batch. A batch runs when its GO line is
            // reached, so the last one in the script needs a GO too. Trimming also lets lines with
            // a carriage return match.
            if (linea.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0) {
                if (!lote.trimmed().isEmpty())
                    c.Execute(lote);
                lote.clear();
            } else {
                lote += linea + u'\n';
            }
        }
    }

    // A month of documents: invoices (30) and credit and debit notes (60, 55) with a VAT line each, accepted
    // electronic invoices (33) and receipts (39).
    void CargarMes()
    {
        PGconn* c = Connect(FDatabase);
        // The same tax number appears in the name of the generated registry file.
        Exec(c, QStringLiteral("INSERT INTO gva16 (cuit, razon_soci, sucurs_sii) VALUES ('76000000-0', 'EMP01', '0')"));
        Exec(c,
             QStringLiteral("INSERT INTO gva15 (id_gva15, ident_comp, tipo_comp, iva_vtas) VALUES "
                            "(1, 'FAC', 'D', 'S'), (2, 'NCC', 'C', 'S'), (3, 'NDB', 'D', 'S'), (4, 'BOL', 'D', 'S')"));
        // Customer g gets code 'C' plus five digits and tax number g-1: customer 8 is C00008 with
        // 8-1. The document rows and the registry file derive their customer from the same
        // pattern.
        Exec(c, QStringLiteral("INSERT INTO gva14 (id_gva14, cod_client, razon_soci, cuit) "
                               "SELECT g, 'C' || lpad(g::text, 5, '0'), 'Cliente ' || g, g || '-1' "
                               "FROM generate_series(1, 1000) g"));
        // g % 5 picks the type, so each of the five gets 10,000 rows. For g = 7 the remainder is
        // 2: a BOL of type 39, number A39000 followed by 00000007, dated 8 March, customer C00008.
        // Ids run from 1 to Documentos and the June ids start above 100000, so Documentos must not
        // pass 100000 or the two ranges would overlap.
        Exec(c,
             QStringLiteral("INSERT INTO gva12 (id_gva12, t_comp, n_comp, t_doc_dte, fecha_emis, cod_client, importe, "
                            "importe_ex, importe_gr, importe_iv, estado, cod_vended, doc_electr, talonario) "
                            "SELECT g, t.tc, 'A' || t.td || '000' || lpad(g::text, 8, '0'), t.td, "
                            "timestamp '2024-03-01' + (g % 31) * interval '1 day', "
                            "'C' || lpad((g % 1000 + 1)::text, 5, '0'), 11900, 0, 10000, 1900, '', 'V1', "
                            "CASE WHEN t.td IN ('33', '39') THEN 1 ELSE 0 END, 1 "
                            "FROM generate_series(1, %1) g "
                            "JOIN (VALUES (0, '30', 'FAC'), (1, '33', 'FAC'), (2, '39', 'BOL'), (3, '60', 'NCC'), "
                            "(4, '55', 'NDB')) AS t(k, td, tc) ON t.k = g % 5")
                 .arg(Documentos));
        Exec(c,
             QStringLiteral("INSERT INTO gva42 (id_gva42, t_comp, n_comp, cod_alicuo, porcentaje, importe, neto_grav) "
                            "SELECT id_gva12, t_comp, n_comp, 1, 19, importe_iv, importe_gr FROM gva12 "
                            "WHERE t_doc_dte IN ('30', '55', '60')"));
        // Has to run before the June rows go in: the filter is on type 33 alone, and half of
        // June's documents have that type too.
        Exec(c, QStringLiteral("INSERT INTO gva12de (id_gva12de, t_comp, n_comp, estado_de) "
                               "SELECT id_gva12, t_comp, n_comp, 'A' FROM gva12 WHERE t_doc_dte = '33'"));
        // June: the reconciliation's month, electronic invoices and exempt invoices (33, 34) alternating.
        Exec(c,
             QStringLiteral("INSERT INTO gva12 (id_gva12, t_comp, n_comp, t_doc_dte, fecha_emis, cod_client, "
                            "importe, importe_ex, importe_gr, importe_iv, estado, cod_vended, doc_electr, talonario) "
                            "SELECT 100000 + g, 'FAC', 'A' || (33 + g % 2) || '001' || lpad(g::text, 8, '0'), "
                            "(33 + g % 2)::text, timestamp '2024-06-01' + (g % 30) * interval '1 day', "
                            "'C' || lpad((g % 1000 + 1)::text, 5, '0'), 11900, 0, 10000, 1900, '', 'V1', 1, 2 "
                            "FROM generate_series(1, %1) g")
                 .arg(Documentos));
        // Refreshes the planner's statistics after the bulk inserts, so that the measured plans do
        // not depend on whether autovacuum has already passed.
        Exec(c, QStringLiteral("ANALYZE"));
        PQfinish(c);
    }

    QString FState, FInfo, FDatabase, FOdbc;
    bool FOwned = false;
};

// The server, the environment object (company connection on the bench database) and a log folder of its own.
struct Mundo {
    // Declared before the server, so it is destroyed after it: the folder outlasts the database.
    QTemporaryDir Raiz;
    BenchServer Servidor;
    Mundo()
    {
        // The path cache is reset after the variable changes, so that a root resolved earlier is
        // not kept.
        qputenv("OVLN_ROOT", QFile::encodeName(Raiz.path()));
        TQxPaths::ResetCache();
        // The factory has to be in place before Inicializacion() is called below, since that call
        // needs an environment object of the bench's own class.
        SetFabricaInicializacion([] { return CrearInicializacion<TEntornoBench>(); });
        auto empresa = std::make_unique<TCB4DataBaseJW>();
        empresa->SetDatabaseName(QStringLiteral("dbBench"));
        // The connection string is set before connecting, and the connected object is then handed
        // over to the environment object, which takes ownership.
        empresa->SetConnectionString(Servidor.Odbc());
        empresa->SetConnected(true);
        Inicializacion().AsignarDbConnection(std::move(empresa));
    }
    // This body runs before the members are destroyed, so the environment object is freed while
    // its database and log folder still exist.
    ~Mundo()
    {
        LiberarInicializacion();
        SetFabricaInicializacion({});
    }
};

// The world lives from the first benchmark to the end of main: freeing the environment object logs, and the log's
// per-thread settings are gone once static destruction starts.
std::unique_ptr<Mundo>& MundoActual()
{
    static std::unique_ptr<Mundo> mundo;
    return mundo;
}

// Builds the world on the first call and returns the same one afterwards. Whichever benchmark runs
// first pays for it, so a filtered run of a single benchmark works as well.
Mundo& Entorno()
{
    if (!MundoActual())
        MundoActual() = std::make_unique<Mundo>();
    return *MundoActual();
}

// Any day of the month would do: the date only names the period, whose first and last days are
// worked out from it.
const TDateTime Marzo = EncodeDate(2024, 3, 15);

// Reads every value of every row, as a grid would.
qint64 LeerTodo(db::Recordset& rs)
{
    // Counts from the current row and leaves the recordset at its end, so a second call on it
    // would give 0, as does an empty result.
    qint64 filas = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++filas)
        for (int i = 0; i < rs.FieldCount(); ++i)
            benchmark::DoNotOptimize(rs.Fields(i).Value());
    return filas;
}

void ResumenVentas_Modulo(benchmark::State& state)
{
    // Comes before the module is built, so that the environment object and its connection already
    // exist.
    Entorno();
    TdmRegistroDeComprasYVentas m;
    for (auto _ : state) {
        m.ActualizarGrillaResumenVentas(Marzo);
        benchmark::DoNotOptimize(m.cmdResumenTipoDocVentas->RecordCount());
    }
}

void ResumenVentas_SQLDirecto(benchmark::State& state)
{
    Entorno();
    TModuloExpuesto m;
    // Text and connection are prepared outside the loop; an iteration measures the query and the
    // reading of its rows.
    const QString sql = m.Resumen(Marzo);
    db::Connection c;
    c.Open(Entorno().Servidor.Odbc());
    for (auto _ : state) {
        auto rs = c.OpenRecordset(sql);
        benchmark::DoNotOptimize(LeerTodo(*rs));
    }
}

void NoElectronicos_Modulo(benchmark::State& state)
{
    Entorno();
    TdmRegistroDeComprasYVentas m;
    // Chooses the list of non-electronic sales documents, and so must be set before
    // ConsultarComprobantes.
    m.SetTipoArchivoAGenerar(taNoElectVentas);
    int filas = 0;
    for (auto _ : state) {
        m.ConsultarComprobantes(Marzo);
        filas = m.cmdDetalleComprobantes->RecordCount();
    }
    // The direct SQL benchmark reports the same counter; the two times compare only while both
    // counts agree.
    state.counters["filas"] = filas;
}

// The module's query dataset alone, without the memory copy: where the module's time goes.
void NoElectronicos_SoloDataSet(benchmark::State& state)
{
    Entorno();
    TModuloExpuesto m;
    const QString sql = m.NoElectronicos(Marzo);
    for (auto _ : state) {
        // Uses the module's own query dataset, reopened in each iteration with a text built once.
        AbrirConsulta(m.dstConsultaVentas.get(), sql, false);
        benchmark::DoNotOptimize(m.dstConsultaVentas->RecordCount());
    }
}

void NoElectronicos_SQLDirecto(benchmark::State& state)
{
    Entorno();
    TModuloExpuesto m;
    const QString sql = m.NoElectronicos(Marzo);
    db::Connection c;
    c.Open(Entorno().Servidor.Odbc());
    qint64 filas = 0;
    for (auto _ : state) {
        auto rs = c.OpenRecordset(sql);
        filas = LeerTodo(*rs);
    }
    state.counters["filas"] = double(filas);
}

// --- Reconciliation -----------------------------------------------------------------------------------------------

const TDateTime Junio = EncodeDate(2024, 6, 15);

// The month's registry file as the authority writes it: 49,500 of the books' June documents and 500 it alone has.
const QString& ArchivoRegistro()
{
    // The path doubles as the "already written" mark: the first call generates the file and later
    // calls return at once. It lies in the world's temporary folder and goes away with it.
    static QString ruta;
    if (!ruta.isEmpty())
        return ruta;
    ruta = Entorno().Raiz.filePath(QStringLiteral("RCV_VENTA_76000000-0_202406.csv"));
    const QStringList columnas = ColumnasVentas();
    QString texto = columnas.join(u';') + QStringLiteral("\r\n");
    for (int g = 1; g <= Documentos; ++g) {
        // The last 500 rows, g from 49,501 on, get folios from 90,049,501 up, far above the books'
        // highest folio of 50,000, so they find no partner.
        const bool soloSII = g > Documentos - 500;
        // Type, folio, customer and date repeat the formulas of the June insert in CargarMes. For
        // g = 7 both sides give type 34, folio 7, tax number 8-1 and 8 June. A change to one side
        // must be made to the other, or the documents stop matching.
        const int tipo = 33 + g % 2;
        const qint64 folio = soloSII ? 90000000 + g : g;
        QStringList fila;
        // Walks the layout's own column list, so values stay under their headings if the order
        // changes. Exact names are tested before the prefixes; otherwise "Fecha Docto" would be
        // caught by "Fecha" and left blank.
        for (const QString& c : columnas) {
            if (c == u"Nro")
                fila << QString::number(g);
            else if (c == u"Tipo Doc")
                fila << QString::number(tipo);
            else if (c == u"Tipo Venta")
                fila << QStringLiteral("Del Giro");
            else if (c == u"Rut cliente")
                fila << QStringLiteral("%1-1").arg(g % 1000 + 1);
            else if (c == u"Razon Social")
                fila << QStringLiteral("Cliente Compañía %1").arg(g % 1000 + 1);
            else if (c == u"Folio")
                fila << QString::number(folio);
            else if (c == u"Fecha Docto")
                fila << QStringLiteral("%1/06/2024").arg(g % 30 + 1, 2, 10, QChar(u'0'));
            else if (c == u"Fecha Recepcion")
                fila << QStringLiteral("%1/06/2024 10:15:00").arg(g % 30 + 1, 2, 10, QChar(u'0'));
            else if (c == u"Monto Neto")
                fila << QStringLiteral("10000");
            else if (c == u"Monto IVA")
                fila << QStringLiteral("1900");
            else if (c == u"Monto total")
                fila << QStringLiteral("11900");
            else if (c.startsWith(u"Fecha") || c.startsWith(u"RUT") || c.startsWith(u"Codigo"))
                fila << QString();
            else
                fila << QStringLiteral("0");
        }
        texto += fila.join(u';') + QStringLiteral("\r\n");
    }
    QFile f(ruta);
    // Written in code page 1252, the encoding the bare parse decodes; the customer names contain
    // accented letters that differ in UTF-8.
    if (!f.open(QIODevice::WriteOnly) || f.write(EncodeCp1252(texto)) < 0)
        throw std::runtime_error("no registry file");
    return ruta;
}

// Decode, split and trim into strings: what any reader of the file must do at least.
void Conciliacion_ParseoDesnudo(benchmark::State& state)
{
    // Creates the file, and the world if need be, before timing starts.
    const QString ruta = ArchivoRegistro();
    qint64 valores = 0;
    for (auto _ : state) {
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no registry file");
        const QString texto = DecodeCp1252(f.readAll());
        std::vector<QStringList> filas;
        // Lines are split at the line feed alone; the carriage return stays on the last field
        // until trimmed() removes it. The views point into texto, so toString makes the copies
        // that are kept.
        for (const QStringView linea : QStringView(texto).split(u'\n', Qt::SkipEmptyParts)) {
            QStringList fila;
            for (const QStringView v : linea.split(u';'))
                fila << v.trimmed().toString();
            // Adds up over iterations and includes the heading row. It equals the file's own count
            // because the benchmark is registered with one iteration.
            valores += fila.size();
            filas.push_back(std::move(fila));
        }
        benchmark::DoNotOptimize(filas.data());
    }
    state.counters["valores"] = double(valores);
    state.counters["bytes"] = double(QFileInfo(ruta).size());
}

// The process's resident memory in MiB (VmRSS).
double MemoriaResidente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line reads like "VmRSS: 204800 kB": dropping the six-character label and taking the
    // first word gives 204800, which divided by 1024 is 200 MiB.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void Conciliacion_LecturaRecordset(benchmark::State& state)
{
    const QString ruta = ArchivoRegistro();
    qint64 filas = 0;
    double memoria = 0;
    for (auto _ : state) {
        const double antes = MemoriaResidente();
        auto rs = TStringTokenizer::GetRecordsetFromCSV(ruta);
        filas = rs->RecordCount();
        // Taken while rs is still alive, so its memory is counted. It is a difference of resident
        // memory: pages the process already held and reuses do not show up in it.
        memoria = MemoriaResidente() - antes;
    }
    state.counters["filas"] = double(filas);
    // What the recordset of the file holds in memory, for the bound on the file's size.
    state.counters["MiB_recordset"] = memoria;
}

// Exposes the reconciliation texts, so that the bare queries send exactly what the module sends.
class TConciliacionExpuesta : public TdmRegistroDeComprasYVentas {
public:
    using TdmRegistroDeComprasYVentas::SQLCodigosClientes;
    using TdmRegistroDeComprasYVentas::SQLConciliacion;
};

// The keys of the file as the run builds them.
struct ClavesRegistro {
    QList<TDocumentoRegistro> Documentos;
    QStringList Ruts;
};

// Parses the file once and keeps the keys for later calls. ArmarFiltros has to run first, as it
// collects the two lists copied out afterwards; the module and the recordset are then released.
const ClavesRegistro& Claves()
{
    static ClavesRegistro c;
    if (c.Documentos.isEmpty()) {
        TdmRegistroDeComprasYVentas m;
        TConciliacionDocumentos carga(m);
        auto rs = TStringTokenizer::GetRecordsetFromCSV(ArchivoRegistro());
        carga.ArmarFiltros(rs.get());
        c.Documentos = carga.DocumentosRegistro();
        c.Ruts = carga.ListaRuts();
    }
    return c;
}

// Fills a temporary table as the module does: 1,000 rows per statement.
void LlenarTabla(db::Connection& c, const QString& ATabla, const QStringList& AColumnas,
                 const QList<QStringList>& AFilas)
{
    QStringList defs;
    // Each column is plain text, so the values can be sent as quoted strings.
    for (const QString& col : AColumnas)
        defs << col + QStringLiteral(" VARCHAR(4000)");
    c.Execute(QStringLiteral("CREATE TABLE ") + ATabla + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + u')');
    // 2,500 rows would go as 1,000, 1,000 and 500. With no rows the table is still created, empty,
    // and queries on it remain valid.
    for (qsizetype desde = 0; desde < AFilas.size(); desde += 1000) {
        QStringList valores;
        for (qsizetype i = desde; i < std::min<qsizetype>(AFilas.size(), desde + 1000); ++i) {
            QStringList v;
            // Values are placed by position, so each row must follow the order of AColumnas.
            for (const QString& x : AFilas[i])
                v << db::SqlQuoted(x);
            valores << u'(' + v.join(QStringLiteral(", ")) + u')';
        }
        c.Execute(QStringLiteral("INSERT INTO ") + ATabla + QStringLiteral(" (") +
                  AColumnas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") +
                  valores.join(QStringLiteral(", ")));
    }
}

void Conciliacion_ConsultasDesnudas(benchmark::State& state)
{
    Entorno();
    const ClavesRegistro& claves = Claves();
    TConciliacionExpuesta m;
    TParamConciliadorDocumentos p;
    p.SetEsVentas(true);
    p.SetPeriodo(Junio);
    // The condition refers to the temporary table by name and by column, so both must agree with
    // the table filled inside the loop.
    p.SetFiltroComprobantes(registro::CondicionTablaRegistro(registro::ColumnasFiltroConciliacion(false, false),
                                                             QStringLiteral("#REGISTRO_CONCILIACION")));
    const QString libros = TADODataSetJW_SQL::DateFormatPrefix() + m.SQLConciliacion(p);
    const QString codigos =
        TADODataSetJW_SQL::DateFormatPrefix() + m.SQLCodigosClientes(QStringLiteral("SELECT RUT FROM #REGISTRO_RUTS"));
    QList<QStringList> documentos, ruts;
    // The order type, folio, tax number is that of the column list given to LlenarTabla below.
    for (const TDocumentoRegistro& d : claves.Documentos)
        documentos << QStringList{d.Tipo, d.Folio, d.Rut};
    for (const QString& r : claves.Ruts)
        ruts << QStringList{r};
    db::Connection c;
    c.Open(Entorno().Servidor.Odbc());
    qint64 filas = 0;
    for (auto _ : state) {
        // The temporary tables are filled and queried on the same connection. The customer codes
        // come first, then the books' documents; filling is part of the measured time.
        LlenarTabla(c, QStringLiteral("#REGISTRO_RUTS"), {QStringLiteral("RUT")}, ruts);
        filas = LeerTodo(*c.OpenRecordset(codigos));
        // Dropped so that the next iteration can create it again. The recordset above was a
        // temporary and is already closed here.
        c.Execute(QStringLiteral("DROP TABLE #REGISTRO_RUTS"));
        LlenarTabla(c, QStringLiteral("#REGISTRO_CONCILIACION"),
                    {QStringLiteral("T_DOC_DTE"), QStringLiteral("FOLIO"), QStringLiteral("RUT")}, documentos);
        filas += LeerTodo(*c.OpenRecordset(libros));
        c.Execute(QStringLiteral("DROP TABLE #REGISTRO_CONCILIACION"));
    }
    state.counters["filas"] = double(filas);
}

void Conciliacion_Completa(benchmark::State& state)
{
    Entorno();
    const QString ruta = ArchivoRegistro();
    // Declared before the reconciler that works on it, so it also outlives it.
    TdmRegistroDeComprasYVentas m;
    TConciliacionDocumentos c(m);
    int resultados = 0;
    // One file, marked as a sales registry, goes through the whole reconciliation in each
    // iteration.
    for (auto _ : state)
        resultados = c.Conciliar({{ruta, eResumenVenta}}, Junio).Count();
    state.counters["resultados"] = resultados;
    // Read after the loop, so it tells how many documents the reconciler had processed by the end
    // of the run.
    state.counters["libros"] = c.CantidadDocumentosProcesados();
}

}  // namespace

// No iteration count is given for this group, so the library repeats each benchmark until its time
// is steady enough to report.
BENCHMARK(ResumenVentas_Modulo)->Unit(benchmark::kMillisecond);
BENCHMARK(ResumenVentas_SQLDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(NoElectronicos_Modulo)->Unit(benchmark::kMillisecond);
BENCHMARK(NoElectronicos_SoloDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(NoElectronicos_SQLDirecto)->Unit(benchmark::kMillisecond);
// The reconciliation group runs a single iteration each; the value and memory counters above rely
// on it.
BENCHMARK(Conciliacion_ParseoDesnudo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Conciliacion_LecturaRecordset)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Conciliacion_ConsultasDesnudas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Conciliacion_Completa)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Leaves before a server is started, because the world is built only when a benchmark asks for
    // it.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the server or drops the database while main is still running. If no benchmark built
    // the world, the pointer is empty and nothing happens.
    MundoActual().reset();
    return 0;
}
