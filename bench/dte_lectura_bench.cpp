// The send road's reading alone: the stored documents of a batch read ahead as the road reads them (one reader
// thread on a connection of its own, blocks of sales documents with one statement per table, each document then
// filled by the reader's adapter), without writing, signing or sending. The demo company (scripts/demo-data.sql,
// scripts/demo-documentos.sql) is loaded in the test PostgreSQL server (scripts/pg-server) and its invoice
// FAC A0330100000081 and receipt BOL B0390100000501 are copied, every row of every table that holds them, as the
// invoices A03309<folio> and receipts B03909<folio> (folios 1..2,000).
//
// Counters, per document: "cpu_lector_us" the reader's processor time (the process's, less the waiting main
// thread's, which is nearly none), "cpu_servidor_bd_us" the database server's (all of its processes),
// "sentencias_por_doc" the statements the server ran for the batch (pg_stat_database's committed transactions:
// every statement of the reader's connection is one, as it runs in autocommit). For instruction counts per
// document, run it under perf stat or callgrind with a filter of one batch.
//
// BM_BloquesFacturas / BM_BloquesBoletas read 500 documents in blocks alone (LeerVentasEnBloque on one connection of
// their own, nothing filled), the blocks sized as the send road sizes them with a first block of the argument's size:
// 8 as the road has it (8, 56, then 64), 24 (24, 40, then 64) or 64 (every block whole); the counters show what a
// larger first block would save in statements and in the server's processor time per document.
//
// BM_LecturaFacturasTomaLenta reads 1,000 invoices for a taker that spends 2 ms on each (as the writer does while it
// writes and signs) with the reader kept 128 documents ahead: the statements per document show how large the
// reader's blocks stay once it waits for the taker.

#include "ApoyoBench.h"
#include "BaseDatosBench.h"

#include "dte/adapters/uLecturaBloqueVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "dte/sending/udmDTEcl.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MaxDocumentos = 2000;

QString NComp(int folio, bool boleta)
{
    return QStringLiteral("%1%2")
        .arg(boleta ? QStringLiteral("B03909") : QStringLiteral("A03309"))
        .arg(folio, 8, 10, QLatin1Char('0'));
}

struct Entorno {
    TBaseDatosBench Base{QStringLiteral("lectura")};
    db::Connection Con;

    Entorno()
    {
        SetClock([] { return EncodeDateTime(2024, 3, 20, 10, 0, 0, 0); });
        Con.Open(Base.Odbc());
        CargarVentasDemo(Con, MaxDocumentos);
    }
};

Entorno& Env()
{
    static Entorno e;
    return e;
}

double Transacciones(db::Connection& c, const QString& base)
{
    const auto rs = c.OpenRecordset(
        QStringLiteral("SELECT xact_commit + xact_rollback FROM pg_stat_database WHERE datname = '%1'").arg(base));
    return rs->Eof() ? 0 : rs->Fields(0).Value().ToDouble();
}

// Pausa: microseconds the taker spends on each document before it takes the next (as the writer does while it
// writes and signs), with the readers kept Adelanto documents ahead of it.
void Lectura(benchmark::State& state, bool boleta, int Pausa = 0, size_t Adelanto = 0)
{
    Entorno& env = Env();
    const int n = static_cast<int>(state.range(0));
    TdmDTEcl modulo;
    modulo.SetConexion(&env.Con);
    modulo.ADOQParametros.Open();
    modulo.ADOQArticuloCliente.Open();
    TCustomADODataSet consulta;
    consulta.SetConnection(&env.Con);
    std::vector<std::unique_ptr<TCompSII>> items;
    std::vector<TComprobante*> lote;
    for (int i = 1; i <= n; ++i) {
        auto item = std::make_unique<TCompSII>(&consulta);
        item->SetTComp(boleta ? QStringLiteral("BOL") : QStringLiteral("FAC"));
        item->SetNComp(NComp(boleta ? 500 + i : i, boleta));
        item->SetTDocDte(boleta ? QStringLiteral("39") : QStringLiteral("33"));
        lote.push_back(item.get());
        items.push_back(std::move(item));
    }
    TLecturaAnticipada::TLlenado llenado;
    llenado.Sistema = &modulo.Sistema();
    llenado.Parametros = &modulo.ADOQParametros;
    llenado.Articulos = &modulo.ADOQArticuloCliente;
    double cpu = 0, servidor = 0, sentencias = 0;
    int errores = 0;
    for (auto _ : state) {
        // The server's statistics of a database are sent by each backend when its transaction ends, at most every
        // half second: the reader's connection is closed and the counts read after a pause.
        const double t0 = Transacciones(env.Con, env.Base.Base());
        const double s0 = CpuServidorBD(env.Base.Estado());
        const double c0 = CpuEsteProceso();
        {
            TLecturaAnticipada lectura(env.Base.Odbc(), false, lote, 1, Adelanto ? Adelanto : size_t(n),
                                       TLecturaAnticipada::BloquePorDefecto, &llenado);
            for (int i = 0; i < n; ++i) {
                if (Pausa)
                    usleep(useconds_t(Pausa));
                TLecturaAnticipada::TLeido* l = lectura.Tomar(size_t(i));
                if (!l || !l->Ok || !l->Lleno)
                    ++errores;
                lectura.Soltar(size_t(i));
            }
        }
        cpu += CpuEsteProceso() - c0;
        servidor += CpuServidorBD(env.Base.Estado()) - s0;
        state.PauseTiming();
        usleep(700000);
        sentencias += Transacciones(env.Con, env.Base.Base()) - t0 - 1;
        state.ResumeTiming();
    }
    if (errores)
        state.SkipWithError("documents not read");
    const double docs = double(n) * double(state.iterations());
    state.counters["cpu_lector_us"] = cpu * 1e6 / docs;
    state.counters["cpu_servidor_bd_us"] = servidor * 1e6 / docs;
    state.counters["sentencias_por_doc"] = sentencias / docs;
}

// The block sizes of a batch of Total documents as the send road sizes them (TLecturaAnticipada::TamanoBloque: a
// small first block, a second that reaches BloquePorDefecto, then blocks of that size), with a first block of
// Primero documents.
std::vector<size_t> Bloques(size_t Total, size_t Primero)
{
    const size_t tope = TLecturaAnticipada::BloquePorDefecto;
    std::vector<size_t> r;
    for (size_t desde = 0; desde < Total;) {
        const size_t tamano = desde == 0 ? qMin(Primero, tope) : desde < tope ? tope - desde : tope;
        r.push_back(qMin(tamano, Total - desde));
        desde += r.back();
    }
    return r;
}

void LecturaEnBloques(benchmark::State& state, bool boleta)
{
    Entorno& env = Env();
    const int n = 500;
    const std::vector<size_t> bloques = Bloques(size_t(n), size_t(state.range(0)));
    double cpu = 0, servidor = 0, sentencias = 0;
    int errores = 0;
    for (auto _ : state) {
        db::Connection con;
        con.SetDescribeBaseColumns(false);
        con.Open(env.Base.Odbc());
        const double t0 = Transacciones(env.Con, env.Base.Base());
        const double s0 = CpuServidorBD(env.Base.Estado());
        const double c0 = CpuEsteProceso();
        int folio = 1;
        // One set of queries reads every block, as each reader of the send road keeps one.
        TdmDTEclConsultas bloque;
        bloque.SetConexion(&con);
        for (const size_t b : bloques) {
            std::vector<std::unique_ptr<TdmDTEclConsultas>> consultas;
            std::vector<TDocumentoEnBloque> docs;
            for (size_t k = 0; k < b; ++k, ++folio) {
                consultas.push_back(std::make_unique<TdmDTEclConsultas>());
                consultas.back()->SetConexion(&con);
                docs.push_back({boleta ? QStringLiteral("BOL") : QStringLiteral("FAC"),
                                NComp(boleta ? 500 + folio : folio, boleta), consultas.back().get()});
            }
            LeerVentasEnBloque(bloque, docs);
            for (const TDocumentoEnBloque& d : docs)
                errores += d.Leido ? 0 : 1;
        }
        cpu += CpuEsteProceso() - c0;
        servidor += CpuServidorBD(env.Base.Estado()) - s0;
        con.Close();
        state.PauseTiming();
        usleep(700000);
        sentencias += Transacciones(env.Con, env.Base.Base()) - t0 - 1;
        state.ResumeTiming();
    }
    if (errores)
        state.SkipWithError("documents not read");
    const double docs = double(n) * double(state.iterations());
    state.counters["bloques"] = double(bloques.size());
    state.counters["cpu_lector_us"] = cpu * 1e6 / docs;
    state.counters["cpu_servidor_bd_us"] = servidor * 1e6 / docs;
    state.counters["sentencias_por_doc"] = sentencias / docs;
}

void BM_LecturaBoletas(benchmark::State& state) { Lectura(state, true); }
void BM_LecturaFacturas(benchmark::State& state) { Lectura(state, false); }
// The reader ahead of a taker slower than itself, as the send road's writer is: how large its blocks stay.
void BM_LecturaFacturasTomaLenta(benchmark::State& state) { Lectura(state, false, 2000, 128); }
void BM_BloquesBoletas(benchmark::State& state) { LecturaEnBloques(state, true); }
void BM_BloquesFacturas(benchmark::State& state) { LecturaEnBloques(state, false); }

}  // namespace

BENCHMARK(BM_LecturaBoletas)->Arg(2000)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LecturaFacturas)->Arg(2000)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BloquesBoletas)->Arg(8)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BloquesFacturas)->Arg(8)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LecturaFacturasTomaLenta)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
