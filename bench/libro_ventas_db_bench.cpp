// A month of 10,000 sales documents (a third not electronic, 20,000 other-tax lines) in a throwaway database: the
// monthly total book and a special book of every document chosen by hand (the selection included), each queried,
// generated, signed and stored with its relation rows, beside the bare fetch of the same documents and the bare
// GROUP BY t_doc_dte aggregate in the same run. The goal is that each book costs at most 3 times the bare fetch.
//
// The server is scripts/pg-server's, started (and removed) by this program with the suite's tables loaded by
// ovln_sql_load from the same build.

#include "bench/ServidorLibroVentasBench.h"
#include "tests/books/db/CertificadoLibros.h"
#include "books/udmLibroVentas.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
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
    static Servidor s("libro-bench");
    return s;
}

struct Modulo {
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("BENCH"), true, false};
    TdmLibroVentas Libro{ElServidor().Conexion()};

    Modulo()
    {
        Libro.CertificadoActivo = &Certificado;
        Libro.DatosEmisor.CUIT = QStringLiteral("76543210-3");
        Libro.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Libro.DatosEmisor.ResSII = 80;
    }
};

TFiltroVentas Marzo(const QString& TipoLibro)
{
    TFiltroVentas f;
    f.SetTipoLibro(TipoLibro);
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetFechaDesde(EncodeDate(2024, 3, 1));
    f.SetFechaHasta(EncodeDate(2024, 3, 1));
    f.SetNroNotificacion(102006);
    return f;
}

void BM_LibroMensualTotal(benchmark::State& state)
{
    Modulo m;
    for (auto _ : state) {
        TFiltroVentas filtro = Marzo(QStringLiteral("Mensual"));
        m.Libro.GenerarLibro(filtro);
    }
    state.counters["documentos"] = Documentos;
}
BENCHMARK(BM_LibroMensualTotal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibroEspecialElegidoAMano(benchmark::State& state)
{
    for (auto _ : state) {
        Modulo m;
        TFiltroVentas filtro = Marzo(QStringLiteral("Especial"));
        m.Libro.ConsultarComprobantes(filtro);
        TDataSet* docs = m.Libro.Comprobantes();
        for (docs->First(); !docs->Eof(); docs->Next())
            m.Libro.SeleccionarComprobante(QStringLiteral("Agregar"));
        m.Libro.GenerarLibro(filtro);
        state.PauseTiming();
        m.Libro.EliminarLibro(m.Libro.IdLibro());
        state.ResumeTiming();
    }
    state.counters["documentos"] = Documentos;
}
BENCHMARK(BM_LibroEspecialElegidoAMano)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same documents, fetched and walked with nothing else.
void BM_LecturaDesnuda(benchmark::State& state)
{
    TFiltroVentas filtro = Marzo(QStringLiteral("Mensual"));
    filtro.SetNoEnviados(true);
    const QString sql = TSQLLibroVentas::SQLComprobantes(filtro);
    db::Connection& c = ElServidor().Conexion();
    for (auto _ : state) {
        auto rs = c.OpenRecordset(QStringLiteral(" SET DATEFORMAT dmy; ") + sql);
        int filas = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            benchmark::DoNotOptimize(rs->Fields(1).Value());
            ++filas;
        }
        state.counters["filas"] = filas;
    }
}
BENCHMARK(BM_LecturaDesnuda)->Unit(benchmark::kMillisecond);

void BM_AgregadoPorTipo(benchmark::State& state)
{
    db::Connection& c = ElServidor().Conexion();
    for (auto _ : state) {
        auto rs = c.OpenRecordset(QStringLiteral(
            " SET DATEFORMAT dmy; SELECT t_doc_dte, COUNT(*), SUM(importe), SUM(importe_gr), SUM(importe_iv) FROM "
            "gva12 WHERE fecha_emis >= '01/03/2024' AND fecha_emis <= '31/03/2024' GROUP BY t_doc_dte"));
        for (; !rs->Eof(); rs->MoveNext())
            benchmark::DoNotOptimize(rs->Fields(1).Value());
    }
}
BENCHMARK(BM_AgregadoPorTipo)->Unit(benchmark::kMillisecond);

}  // namespace
