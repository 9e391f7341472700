// A month of 10,000 electronic receipts spread over the 30 days of April 2024 in a throwaway database, the server's
// day pinned on 1 May: one run of the folio-consumption report (the day query, the 30 reports signed, written and
// stored with their relation rows in one transaction) beside the bare fetch of the same receipts, with their tax
// row, in the same run. The goal is that the run costs at most 3 times the bare fetch.
//
// With OVLN_PG_STATE_FILE (scripts/bench-run) the program makes a database of its own on that server from its
// template; otherwise it starts scripts/pg-server itself with the suite's tables loaded by ovln_sql_load.

#include "tests/books/db/CertificadoLibros.h"
#include "books/udmReporteConsumoFoliosBoletas.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Boletas = 10000;

QHash<QString, QString> LeerEstado(const QString& Archivo)
{
    QFile f(Archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no state file");
    QHash<QString, QString> v;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1));
    }
    return v;
}

void Ejecutar(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    const ExecStatusType s = PQresultStatus(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error(PQerrorMessage(c));
}

class Servidor {
public:
    Servidor()
    {
        FEstado = qEnvironmentVariable("OVLN_PG_STATE_FILE");
        FPropio = FEstado.isEmpty();
        if (FPropio) {
            const QString cargador = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', 0, -3) +
                                     QStringLiteral("/platform/db/ovln_sql_load");
            FEstado = QStringLiteral("/tmp/ovln-rcof-bench-%1.state").arg(::getpid());
            const QString cmd = QStringLiteral("'%1' start '%2' '%3' >/dev/null")
                                    .arg(QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server"), FEstado, cargador);
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                throw std::runtime_error("pg-server start failed");
        }
        const QHash<QString, QString> v = LeerEstado(FEstado);
        qputenv("ODBCSYSINI", v.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
        const QString plantilla = v.value(QStringLiteral("PGDATABASE"));
        QString odbc = v.value(QStringLiteral("OVLN_PG_ODBC"));
        QString base = plantilla;
        const auto conectar = [&](const QString& Base) {
            const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                        .arg(v.value(QStringLiteral("PGHOST")), v.value(QStringLiteral("PGPORT")),
                                             v.value(QStringLiteral("PGUSER")), Base)
                                        .toUtf8();
            PGconn* c = PQconnectdb(info.constData());
            if (PQstatus(c) != CONNECTION_OK)
                throw std::runtime_error(PQerrorMessage(c));
            return c;
        };
        if (!FPropio) {
            // A database of this program's own, from the shared server's template.
            base = QStringLiteral("rcof_bench_%1").arg(::getpid());
            PGconn* admin = conectar(QStringLiteral("postgres"));
            Ejecutar(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(base, plantilla).toUtf8().constData());
            PQfinish(admin);
            odbc.replace(QStringLiteral("Database=") + plantilla + u';', QStringLiteral("Database=") + base + u';');
            FBase = base;
            // The server's values are copied: the state read here is gone when the database is dropped at exit.
            const QByteArray infoAdmin = QStringLiteral("host=%1 port=%2 user=%3 dbname=postgres")
                                             .arg(v.value(QStringLiteral("PGHOST")), v.value(QStringLiteral("PGPORT")),
                                                  v.value(QStringLiteral("PGUSER")))
                                             .toUtf8();
            FAdmin = [infoAdmin, base] {
                PGconn* a = PQconnectdb(infoAdmin.constData());
                if (PQstatus(a) != CONNECTION_OK) {
                    PQfinish(a);
                    return;
                }
                try {
                    Ejecutar(a,
                             QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base).toUtf8().constData());
                } catch (const std::exception&) {
                    // The shared server is stopped after the run anyway.
                }
                PQfinish(a);
            };
        }
        PGconn* c = conectar(base);
        // 10,000 receipts 39 over 1 to 30 April, accepted, each with its VAT row and one article line.
        for (const char* sql : {
                 "INSERT INTO gva16 (cuit, fecha_inc_boleta, resolucion_sii_boleta) VALUES ('76543210-3', "
                 "'2024-04-01', 80)",
                 "INSERT INTO gva14 (id_gva14, cod_client, razon_soci, cuit) VALUES (1, '000000', 'Cliente "
                 "ocasional', '')",
                 "INSERT INTO gva12 (id_gva12, t_comp, n_comp, cod_client, fecha_emis, t_doc_dte, importe, importe_ex, "
                 "importe_gr, importe_iv, doc_electr, cod_vended, estado) SELECT g, 'BOL', 'B03901' || lpad(g::text, "
                 "8, '0'), '000000', timestamp '2024-04-01' + (g % 30) * interval '1 day', '39', 1190, 0, 1000, 190, "
                 "1, 'V01', CASE WHEN g % 97 = 0 THEN 'ANU' ELSE '' END FROM generate_series(1, 10000) g",
                 "INSERT INTO gva12de (id_gva12de, t_comp, n_comp, estado_de) SELECT id_gva12, t_comp, n_comp, 'A' "
                 "FROM gva12",
                 "INSERT INTO gva42 (id_gva42, t_comp, n_comp, cod_alicuo, porcentaje, importe, neto_grav) SELECT "
                 "id_gva12, t_comp, n_comp, 1, 19, 190, 1000 FROM gva12",
                 "INSERT INTO gva53 (id_gva53, t_comp, n_comp, n_rengl_v, cod_articu, cantidad, precio_net, porc_iva) "
                 "SELECT id_gva12, t_comp, n_comp, 1, 'ART-1', 1, 1000, 19 FROM gva12",
                 "ANALYZE",
             })
            Ejecutar(c, sql);
        PQfinish(c);
        qputenv("TMPDIR", QFile::encodeName(FTemporal.path()));
        FConexion.Open(odbc);
        FConexion.Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-05-01 09:00:00', false)"));
    }

    ~Servidor()
    {
        FConexion.Close();
        if (FAdmin)
            FAdmin();
        if (FPropio)
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null")
                            .arg(QStringLiteral(OVLN_SOURCE_DIR "/scripts/pg-server"), FEstado)
                            .toLocal8Bit()
                            .constData());
    }

    db::Connection& Conexion() { return FConexion; }
    QString Carpeta() const { return FTemporal.path() + QStringLiteral("/reportes"); }

private:
    QTemporaryDir FTemporal;
    QString FEstado;
    QString FBase;
    bool FPropio = true;
    std::function<void()> FAdmin;
    db::Connection FConexion;
};

Servidor& ElServidor()
{
    static Servidor s;
    return s;
}

// One run: the 30 reports of April.
void BM_ReportesDelMes(benchmark::State& state)
{
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("BENCH"), true, false};
    db::Connection& c = ElServidor().Conexion();
    int reportes = 0;
    for (auto _ : state) {
        TdmReporteConsumoFoliosBoletas m(c);
        m.CertificadoActivo = &certificado;
        m.DatosEmisor.CUIT = QStringLiteral("76543210-3");
        m.DatosEmisor.FechaInclusionBoleta = EncodeDate(2024, 4, 1);
        m.DatosEmisor.NroResolucionBoleta = 80;
        TFiltroReporteBoletas filtro;
        filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
        filtro.PathToSave = ElServidor().Carpeta();
        reportes = m.GenerarReportes(filtro);
        state.PauseTiming();
        c.Execute(QStringLiteral("DELETE FROM RELACION_DTES_CONSUMO_FOLIOS"));
        c.Execute(QStringLiteral("DELETE FROM REPORTES_CONSUMO_FOLIOS"));
        state.ResumeTiming();
    }
    if (reportes != 30)
        state.SkipWithError("the run did not write 30 reports");
    state.counters["reportes"] = reportes;
    state.counters["boletas"] = Boletas;
}
BENCHMARK(BM_ReportesDelMes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The day query of the run alone (days without data included), fetched.
void BM_ConsultaDelMes(benchmark::State& state)
{
    db::Connection& c = ElServidor().Conexion();
    for (auto _ : state) {
        TdmReporteConsumoFoliosBoletas m(c);
        TFiltroReporteBoletas filtro;
        filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
        m.ConsultarComprobantes(filtro);
        state.counters["filas"] = m.Comprobantes()->RecordCount();
    }
}
BENCHMARK(BM_ConsultaDelMes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The day query's statement alone (the day tables filled first), fetched through a recordset and every column read:
// what the server and the driver cost, without the documents dataset.
void BM_SentenciaDelMes(benchmark::State& state)
{
    db::Connection& c = ElServidor().Conexion();
    TdmReporteConsumoFoliosBoletas m(c);
    TFiltroReporteBoletas filtro;
    filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
    m.ConsultarComprobantes(filtro);
    // The query without the filling of its day table, which stays on the connection.
    const QString sql = m.SQLConsulta();
    const QString consulta = sql.mid(sql.indexOf(QStringLiteral("SELECT * FROM (")));
    for (auto _ : state) {
        auto rs = c.OpenRecordset(consulta);
        int filas = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < rs->FieldCount(); ++i)
                benchmark::DoNotOptimize(rs->Fields(i).Value());
            ++filas;
        }
        state.counters["filas"] = filas;
    }
}
BENCHMARK(BM_SentenciaDelMes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Fetches the rows of `sql` and walks them reading two of their cells, with nothing else.
void LecturaDesnuda(benchmark::State& state, const QString& sql)
{
    db::Connection& c = ElServidor().Conexion();
    for (auto _ : state) {
        auto rs = c.OpenRecordset(sql);
        int filas = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            benchmark::DoNotOptimize(rs->Fields(1).Value());
            benchmark::DoNotOptimize(rs->Fields(7).Value());
            ++filas;
        }
        state.counters["filas"] = filas;
    }
}

// The same receipts with their VAT row, fetched and walked with nothing else.
void BM_LecturaDesnuda(benchmark::State& state)
{
    LecturaDesnuda(
        state,
        QStringLiteral(
            "SELECT GVA12.T_COMP, GVA12.N_COMP, GVA12.T_DOC_DTE, GVA12.FECHA_EMIS, GVA12.ESTADO, GVA12.IMPORTE, "
            "GVA12.IMPORTE_EX, GVA42.NETO_GRAV, GVA42.IMPORTE, GVA42.PORCENTAJE FROM GVA12 JOIN GVA12DE ON "
            "GVA12DE.T_COMP = GVA12.T_COMP AND GVA12DE.N_COMP = GVA12.N_COMP LEFT JOIN GVA42 ON GVA42.T_COMP = "
            "GVA12.T_COMP AND GVA42.N_COMP = GVA12.N_COMP AND GVA42.COD_ALICUO = 1 WHERE GVA12.T_DOC_DTE IN ('39', "
            "'41') ORDER BY GVA12.FECHA_EMIS, GVA12.N_COMP"));
}
BENCHMARK(BM_LecturaDesnuda)->Unit(benchmark::kMillisecond);

// The same receipts fetched as plainly but with as many columns as the day query gives (its 28, read from the tables
// without any figure computed): how much of the query's cost is only the width of its rows.
void BM_LecturaDesnudaMismasColumnas(benchmark::State& state)
{
    LecturaDesnuda(
        state,
        QStringLiteral(
            "SELECT GVA12.T_COMP, GVA12.N_COMP, GVA12.T_DOC_DTE, GVA12.FECHA_EMIS, GVA12.ESTADO, GVA12.IMPORTE, "
            "GVA12.IMPORTE_EX, GVA12.IMPORTE_GR, GVA12.IMPORTE_IV, GVA12.COD_CLIENT, GVA12.DOC_ELECTR, GVA12.MON_CTE, "
            "GVA12.COTIZ, GVA12.SERV_DESDE, GVA12.SERV_HASTA, GVA12.SUCURS_SII, GVA12.DTE_ANU, GVA12.FOLIO_ANU, "
            "GVA12.EXENTA, GVA12.TCOMP_IN_V, GVA12.REBAJA_DEB, GVA12.T_DTO_COMP, GVA12DE.IND_SERVIC, GVA12DE.T_PAGO, "
            "GVA12DE.ESTADO_DE, GVA42.NETO_GRAV, GVA42.IMPORTE, GVA42.PORCENTAJE FROM GVA12 JOIN GVA12DE ON "
            "GVA12DE.T_COMP = GVA12.T_COMP AND GVA12DE.N_COMP = GVA12.N_COMP LEFT JOIN GVA42 ON GVA42.T_COMP = "
            "GVA12.T_COMP AND GVA42.N_COMP = GVA12.N_COMP AND GVA42.COD_ALICUO = 1 WHERE GVA12.T_DOC_DTE IN ('39', "
            "'41') ORDER BY GVA12.FECHA_EMIS, GVA12.N_COMP"));
}
BENCHMARK(BM_LecturaDesnudaMismasColumnas)->Unit(benchmark::kMillisecond);

}  // namespace
