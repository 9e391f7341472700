#pragma once
// What several benchmarks share to set up their data: the demo's scripts run on a connection, a fixture CAF widened
// to the range a batch needs, and a stored document copied as a range of documents; and what they read of the
// machine: its load and a process's processor time.

#include "platform/crypto/Rsa.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The cores of a cpu list as taskset -c takes it ("0-3", "4,6-7"); empty when the variable is unset or unreadable.
inline std::vector<int> NucleosDeLista(const char* Variable)
{
    std::vector<int> r;
    const QByteArray lista = qgetenv(Variable);
    for (const QByteArray& tramo : lista.split(',')) {
        if (tramo.trimmed().isEmpty())
            continue;
        const QList<QByteArray> ab = tramo.trimmed().split('-');
        bool ok1 = false, ok2 = true;
        const int a = ab.value(0).toInt(&ok1);
        const int b = ab.size() > 1 ? ab.value(1).toInt(&ok2) : a;
        if (!ok1 || !ok2 || a < 0 || b < a || b >= CPU_SETSIZE)
            return {};
        for (int n = a; n <= b; ++n)
            r.push_back(n);
    }
    return r;
}

// While it lives, the calling thread (and every thread it starts, which take its cores) runs on the cores of the
// cpu list in Variable (scripts/bench-run's OVLN_BENCH_NUCLEOS_OTROS: the database server's and the simulated
// authority's); nothing when the variable is unset. The thread's cores are given back when it ends.
class EnNucleos {
public:
    explicit EnNucleos(const char* Variable)
    {
        const std::vector<int> nucleos = NucleosDeLista(Variable);
        if (nucleos.empty() || sched_getaffinity(0, sizeof(FAntes), &FAntes) != 0)
            return;
        cpu_set_t otros;
        CPU_ZERO(&otros);
        for (const int n : nucleos)
            CPU_SET(n, &otros);
        FPuesto = sched_setaffinity(0, sizeof(otros), &otros) == 0;
    }
    ~EnNucleos()
    {
        if (FPuesto)
            sched_setaffinity(0, sizeof(FAntes), &FAntes);
    }
    EnNucleos(const EnNucleos&) = delete;
    EnNucleos& operator=(const EnNucleos&) = delete;

private:
    cpu_set_t FAntes;
    bool FPuesto = false;
};

// How many cores this process may run on (its affinity); the machine's when that cannot be read.
inline int NucleosPropios()
{
    cpu_set_t s;
    if (sched_getaffinity(0, sizeof(s), &s) == 0)
        return CPU_COUNT(&s);
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}

// The machine's one-minute load average.
inline double CargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// The fields of /proc/<pid>/stat after the process's name: state (0), ppid (1), ..., utime (11), stime (12), cutime
// (13), cstime (14), in clock ticks; empty when the process is not there.
inline QList<QByteArray> CamposProceso(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray t = f.readAll();
    return t.mid(t.lastIndexOf(')') + 2).split(' ');
}

// Seconds of the given clock-tick fields of a process's stat fields added up.
inline double SegundosDeCampos(const QList<QByteArray>& Campos, std::initializer_list<int> Indices)
{
    double ticks = 0;
    for (const int i : Indices)
        ticks += Campos.value(i).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Processor time of a process (utime + stime) in seconds.
inline double CpuProceso(qint64 pid) { return SegundosDeCampos(CamposProceso(QString::number(pid)), {11, 12}); }

// This process's processor time in seconds (every thread's, user and system).
inline double CpuEsteProceso()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This process's minor page faults so far (pages the system gave it on first touch).
inline double FallosPaginaEsteProceso()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// The processor time in seconds of the database server of the state file Estado (scripts/pg-server): its main
// process, its processes alive now and those that ended (their time is the main process's children's); -1 when it
// cannot be read.
inline double CpuServidorBD(const QString& Estado)
{
    QFile estado(Estado);
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    QString dir;
    for (const QByteArray& l : estado.readAll().split('\n'))
        if (l.startsWith("PGDIR="))
            dir = QString::fromLocal8Bit(l.mid(6));
    QFile pidFile(dir + QStringLiteral("/data/postmaster.pid"));
    if (dir.isEmpty() || !pidFile.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray principal = pidFile.readLine().trimmed();
    const QList<QByteArray> p = CamposProceso(QString::fromLatin1(principal));
    if (p.size() < 15)
        return -1;
    double total = SegundosDeCampos(p, {11, 12, 13, 14});
    const QStringList procesos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : procesos) {
        if (!pid.front().isDigit())
            continue;
        const QList<QByteArray> c = CamposProceso(pid);
        if (c.size() > 12 && c[1] == principal)
            total += SegundosDeCampos(c, {11, 12});
    }
    return total;
}

// Runs a T-SQL script whose batches are separated by lines holding only "GO".
inline void EjecutarScript(db::Connection& c, const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("script not found");
    QString lote;
    for (const QString& linea : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (linea.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (!lote.trimmed().isEmpty())
                c.Execute(lote);
            lote.clear();
        } else {
            lote += linea + u'\n';
        }
    }
    if (!lote.trimmed().isEmpty())
        c.Execute(lote);
}

// The fixture CAF `caf` (its text) with its range set to Desde..Hasta, its authorisation signed again with the test
// authority's key (as tests/fixtures/caf/make-fixtures.sh signs it).
inline QString CafAmplio(QString caf, int Desde, int Hasta)
{
    const qsizetype rng = caf.indexOf(QStringLiteral("<RNG>"));
    const qsizetype finRng = caf.indexOf(QStringLiteral("</RNG>"));
    if (rng < 0 || finRng < rng)
        throw std::runtime_error("fixture CAF without a range");
    caf.replace(rng, finRng + 6 - rng, QStringLiteral("<RNG><D>%1</D><H>%2</H></RNG>").arg(Desde).arg(Hasta));
    const qsizetype desde = caf.indexOf(QStringLiteral("<DA>"));
    const qsizetype hasta = caf.indexOf(QStringLiteral("</DA>")) + 5;
    QFile f(QStringLiteral(OVLN_SOURCE_DIR "/tests/fixtures/caf/autoridad-privada.pem"));
    if (desde < 0 || hasta < desde || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture CAF or authority key missing");
    const crypto::RsaKey autoridad = crypto::RsaKey::FromPrivatePem(f.readAll());
    const QByteArray firma = crypto::ToBase64(autoridad.SignSha1(caf.mid(desde, hasta - desde).toLatin1()));
    const qsizetype frma = caf.indexOf(u'>', caf.indexOf(QStringLiteral("<FRMA"))) + 1;
    const qsizetype finFrma = caf.indexOf(QStringLiteral("</FRMA>"), frma);
    caf.replace(frma, finFrma - frma, QString::fromLatin1(firma));
    return caf;
}

// A table that holds rows of a sales document, with its key columns.
struct TablaDocumento {
    const char* Tabla;
    const char* Id;
    const char* TComp;
    const char* NComp;
};

// Copies the rows of table `t` of the stored document (TComp, NComp) as the documents Prefijo + folio (8 digits) for
// the folios Desde..Hasta, each copy's rows with identifiers of their own.
inline void CopiarFilasDocumento(db::Connection& c, const TablaDocumento& t, const QString& TComp, const QString& NComp,
                                 const QString& Prefijo, int Desde, int Hasta)
{
    const QString tabla = QString::fromLatin1(t.Tabla);
    QStringList columnas, valores;
    const auto rs = c.OpenRecordset(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                   "table_name = '%1' ORDER BY ordinal_position")
                                        .arg(tabla.toLower()));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString col = rs->Fields(0).Value().ToString().trimmed();
        columnas << u'[' + col + u']';
        if (col.compare(QLatin1String(t.Id), Qt::CaseInsensitive) == 0)
            valores << QStringLiteral("100000000 + f * 100 + %1").arg(col);
        else if (col.compare(QLatin1String(t.NComp), Qt::CaseInsensitive) == 0)
            valores << QStringLiteral("CONCAT('%1', LPAD(CAST(f AS VARCHAR(8)), 8, '0'))").arg(Prefijo);
        else
            valores << u'[' + col + u']';
    }
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 CROSS JOIN generate_series(%4, %5) AS f "
                             "WHERE %6 = '%7' AND %8 = '%9'")
                  .arg(tabla, columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")))
                  .arg(Desde)
                  .arg(Hasta)
                  .arg(QString::fromLatin1(t.TComp), TComp, QString::fromLatin1(t.NComp), NComp));
}

// The tables that hold a sales document's rows.
inline const TablaDocumento TablasDocumentoVentas[] = {
    {"GVA12", "ID_GVA12", "T_COMP", "N_COMP"},
    {"GVA12DE", "ID_GVA12DE", "T_COMP", "N_COMP"},
    {"GVA38", "ID_GVA38", "T_COMP", "N_COMP"},
    {"GVA53", "ID_GVA53", "T_COMP", "N_COMP"},
    {"GVA45", "ID_GVA45", "T_COMP", "N_COMP"},
    {"GVA46", "ID_GVA46", "T_COMP", "N_COMP"},
    {"GVA42", "ID_GVA42", "T_COMP", "N_COMP"},
    {"GVA07", "ID_GVA07", "T_COMP", "N_COMP"},
    {"GVA54", "ID_GVA54", "T_COMP_V", "N_COMP"},
    {"GVA105", "ID_GVA105", "TCOMP_V", "NCOMP_V"},
    {"GVA12DE_INFORMACION_ADICIONAL", "ID_GVA12DE_INFORMACION_ADICIONAL", "T_COMP", "N_COMP"},
    {"GVA12DE_TICKET_ESPECTACULO", "ID_GVA12DE_TICKET_ESPECTACULO", "T_COMP", "N_COMP"},
    {"GVA12DE_REFERENCIA_BOLETA", "ID_GVA12DE_REFERENCIA_BOLETA", "T_COMP", "N_COMP"},
    {"GVA12DE_REFERENCIA_ADICIONAL", "ID_GVA12DE_REFERENCIA_ADICIONAL", "T_COMP", "N_COMP"},
};

// Copies every row of the stored document (TComp, NComp) as the documents Prefijo + folio (8 digits) for the folios
// Desde..Hasta, each copy's rows with identifiers of their own.
inline void CopiarDocumentoVentas(db::Connection& c, const QString& TComp, const QString& NComp, const QString& Prefijo,
                                  int Desde, int Hasta)
{
    for (const TablaDocumento& t : TablasDocumentoVentas)
        CopiarFilasDocumento(c, t, TComp, NComp, Prefijo, Desde, Hasta);
}

// The demo company with its sales documents, issued by the fixture folio authorisations' company, and Documentos
// copies of demo invoice 81 (A03309 + folio, folios 1..Documentos) and of demo receipt 501 (B03909 + folio, folios
// 501..500 + Documentos).
inline void CargarVentasDemo(db::Connection& Con, int Documentos)
{
    const QString raiz = QStringLiteral(OVLN_SOURCE_DIR "/");
    EjecutarScript(Con, raiz + QStringLiteral("scripts/demo-data.sql"));
    EjecutarScript(Con, raiz + QStringLiteral("scripts/demo-documentos.sql"));
    Con.Execute(QStringLiteral("UPDATE GVA16 SET CUIT = '76543210-3'"));
    CopiarDocumentoVentas(Con, QStringLiteral("FAC"), QStringLiteral("A0330100000081"), QStringLiteral("A03309"), 1,
                          Documentos);
    CopiarDocumentoVentas(Con, QStringLiteral("BOL"), QStringLiteral("B0390100000501"), QStringLiteral("B03909"), 501,
                          500 + Documentos);
    Con.Execute(QStringLiteral("ANALYZE"));
}

}  // namespace
