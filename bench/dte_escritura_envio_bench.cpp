// The write-back of one uploaded envelope (TComprobantes::EscribirEnvio), alone, on loopback PostgreSQL (the test
// server of scripts/pg-server, as db_bench): the demo company's invoice FAC A0330100000081 and receipt BOL
// B0390100000501 are copied (their header, electronic-document row, VAT lines and instalments) as invoices
// A03309<folio> and receipts B03909<folio>, each with its upload record (as the send road records it before the
// envelope leaves). Each iteration writes one envelope's items back, as the send road hands them over (the signed
// DTE as a stretch of the envelope file, the stamp as its Windows-1252 bytes, the track id and the DTE's amounts),
// inside a transaction that is then rolled back, so every iteration writes the same rows over the same tables.
//
// The texts are the signed DTE and stamp of the tests' golden envelopes (a receipt of 5.3 KB, an invoice of 7.0 KB),
// each with the document's own folio. The envelope is 500 receipts (the REST road's envelope) or 1,000 invoices
// (about what an invoice envelope of the SOAP road holds).
//
// Counters per envelope: "ms_cliente" the calling thread's processor time (building the statements and their
// values, reading the DTEs back from the envelope file, the driver), "ms_servidor" the server process's processor
// time for the connection (its backend's, from /proc), "ms_pared" the wall time, and "sentencias" the statements run
// (round trips, the transaction's own included); "carga" the machine's one-minute load average at the start.
// BM_Registro* give the same for the recording of one envelope's upload records before it leaves.

#include "dte/sending/uDTEComprobantes.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include "ApoyoBench.h"
#include "BaseDatosBench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

QString Raiz() { return QStringLiteral(OVLN_SOURCE_DIR "/"); }

// Copies the rows of the stored document (TComp, NComp) that the write-back touches as the documents Prefijo +
// folio (8 digits) for the folios Desde..Hasta, each copy's rows with identifiers of their own.
void CopiarDocumento(db::Connection& c, const QString& TComp, const QString& NComp, const QString& Prefijo, int Desde,
                     int Hasta)
{
    for (const TablaDocumento& t : {TablaDocumento{"GVA12", "ID_GVA12", "T_COMP", "N_COMP"},
                                    TablaDocumento{"GVA12DE", "ID_GVA12DE", "T_COMP", "N_COMP"},
                                    TablaDocumento{"GVA42", "ID_GVA42", "T_COMP", "N_COMP"},
                                    TablaDocumento{"GVA46", "ID_GVA46", "T_COMP", "N_COMP"}})
        CopiarFilasDocumento(c, t, TComp, NComp, Prefijo, Desde, Hasta);
}

// The signed DTE and its stamp of a golden envelope of the tests, with the document's own folio.
QString DelSobre(bool Boleta, const QString& Desde, const QString& Hasta, int Folio)
{
    QFile f(Raiz() + (Boleta ? QStringLiteral("tests/fixtures/golden/EnvioBOLETA-F777T39.xml")
                             : QStringLiteral("tests/fixtures/golden/EnvioDTE-F84T33.xml")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("golden envelope not found");
    const QString sobre = DecodeCp1252(f.readAll());
    const qsizetype i = sobre.indexOf(Desde), j = sobre.indexOf(Hasta, i);
    if (i < 0 || j < 0)
        throw std::runtime_error("golden envelope without a DTE");
    QString t = sobre.mid(i, j + Hasta.size() - i);
    t.replace(Boleta ? QStringLiteral("<F>777</F>") : QStringLiteral("<F>84</F>"),
              QStringLiteral("<F>%1</F>").arg(Folio));
    t.replace(Boleta ? QStringLiteral("<Folio>777</Folio>") : QStringLiteral("<Folio>84</Folio>"),
              QStringLiteral("<Folio>%1</Folio>").arg(Folio));
    return t;
}

QString Dte(bool Boleta, int Folio)
{
    return DelSobre(Boleta, QStringLiteral("<DTE "), QStringLiteral("</DTE>"), Folio);
}

QString Ted(bool Boleta, int Folio)
{
    return DelSobre(Boleta, QStringLiteral("<TED "), QStringLiteral("</TED>"), Folio);
}

struct Entorno {
    TBaseDatosBench Base{QStringLiteral("escritura_envio")};
    QTemporaryDir Trabajo;
    db::Connection Con;

    static constexpr int Documentos = 1000;

    Entorno()
    {
        Con.Open(Base.Odbc());
        EjecutarScript(Con, Raiz() + QStringLiteral("scripts/demo-data.sql"));
        EjecutarScript(Con, Raiz() + QStringLiteral("scripts/demo-documentos.sql"));
        CopiarDocumento(Con, QStringLiteral("FAC"), QStringLiteral("A0330100000081"), QStringLiteral("A03309"), 1,
                        Documentos);
        CopiarDocumento(Con, QStringLiteral("BOL"), QStringLiteral("B0390100000501"), QStringLiteral("B03909"), 501,
                        500 + Documentos);
        Con.Execute(QStringLiteral("ANALYZE"));
    }

    static QString NComp(int folio, bool boleta)
    {
        return QStringLiteral("%1%2")
            .arg(boleta ? QStringLiteral("B03909") : QStringLiteral("A03309"))
            .arg(folio, 8, 10, QLatin1Char('0'));
    }
};

Entorno& Env()
{
    static Entorno e;
    return e;
}

double CpuHilo()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The counters both benchmarks give, per iteration.
void Informar(benchmark::State& state, double cliente, double servidor, double pared, qint64 statements, double carga)
{
    const double it = double(state.iterations());
    state.counters["ms_cliente"] = cliente * 1000 / it;
    state.counters["ms_servidor"] = servidor * 1000 / it;
    state.counters["ms_pared"] = pared * 1000 / it;
    state.counters["sentencias"] = double(statements) / it;
    state.counters["carga"] = carga;
}

void Escritura(benchmark::State& state, bool boleta)
{
    Entorno& env = Env();
    const int n = static_cast<int>(state.range(0));
    const int primero = boleta ? 501 : 1;
    // The envelope file: the documents' DTEs one after the other, as Windows-1252 bytes.
    const QString archivo =
        env.Trabajo.filePath(boleta ? QStringLiteral("EnvioBOLETA.xml") : QStringLiteral("EnvioDTE.xml"));
    struct Tramo {
        qint64 Desde, Largo;
        size_t Huella;
    };
    std::vector<Tramo> tramos;
    std::vector<QByteArray> timbres;
    // The upload records, as the send road makes them before the envelope leaves.
    std::vector<TEnvioEnCurso> registros;
    {
        QByteArray sobre("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><EnvioDTE><SetDTE>");
        for (int i = 0; i < n; ++i) {
            const QByteArray dte = EncodeCp1252(Dte(boleta, primero + i));
            tramos.push_back({sobre.size(), dte.size(), HuellaTramo(dte)});
            sobre += dte;
            timbres.push_back(EncodeCp1252(Ted(boleta, primero + i)));
            TEnvioEnCurso e;
            e.TComp = boleta ? QStringLiteral("BOL") : QStringLiteral("FAC");
            e.NComp = Entorno::NComp(primero + i, boleta);
            e.TDocDte = boleta ? QStringLiteral("39") : QStringLiteral("33");
            e.Folio = primero + i;
            e.XmlComp = Dte(boleta, primero + i);
            e.XmlTimbre = Ted(boleta, primero + i);
            e.Archivo = archivo;
            registros.push_back(std::move(e));
        }
        sobre += "</SetDTE></EnvioDTE>";
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(sobre) != sobre.size())
            throw std::runtime_error("envelope file not written");
    }
    TEnviosEnCurso(env.Con).Registrar(registros);
    TCustomADODataSet consulta;
    consulta.SetConnection(&env.Con);
    qint64 sentencias = 0;
    env.Con.SetStatementObserver([&](const QString&) { ++sentencias; });
    const qint64 backend =
        env.Con.OpenRecordset(QStringLiteral("SELECT pg_backend_pid()"))->Fields(0).Value().ToInt64();
    const double carga = CargaMaquina();
    double cliente = 0, servidor = 0, pared = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TComprobantes lote;
        std::vector<TComprobante*> items;
        for (int i = 0; i < n; ++i) {
            auto item = std::make_unique<TCompSII>(&consulta);
            item->SetTComp(boleta ? QStringLiteral("BOL") : QStringLiteral("FAC"));
            item->SetNComp(Entorno::NComp(primero + i, boleta));
            item->SetTDocDte(boleta ? QStringLiteral("39") : QStringLiteral("33"));
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetNroEnvSII(QStringLiteral("0123456789"));
            item->SetXmlTimbreCp1252(timbres[size_t(i)]);
            item->SetXmlCompEnArchivo(archivo, tramos[size_t(i)].Desde, tramos[size_t(i)].Largo,
                                      tramos[size_t(i)].Huella);
            item->SetMontoExento(0);
            item->SetMontoGravado(8387 + i % 7);
            item->SetMontoIVA(1593 + i % 3);
            item->SetMontoTotal(9980 + i % 7 + i % 3);
            item->SetDatosEnvio(true);
            items.push_back(item.get());
            lote.Add(std::move(item));
        }
        env.Con.BeginTrans();
        sentencias = 0;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double c0 = CpuHilo();
        const double s0 = CpuProceso(backend);
        lote.EscribirEnvio(items);
        env.Con.Execute(QStringLiteral("SELECT 1"));  // the server is done with the last statement
        const double s1 = CpuProceso(backend);
        cliente += CpuHilo() - c0;
        pared += t.nsecsElapsed() / 1e9;
        servidor += s1 - s0;
        statements += sentencias - 1;
        state.PauseTiming();
        for (TComprobante* c : items)
            if (c->EstadoDe() != QLatin1String("S"))
                state.SkipWithError("an item was not written back");
        env.Con.RollbackTrans();
        state.ResumeTiming();
    }
    env.Con.SetStatementObserver(nullptr);
    consulta.SetConnection(nullptr);
    Informar(state, cliente, servidor, pared, statements, carga);
}

// The upload records of one envelope (TEnviosEnCurso::Registrar, on the journal's own connection, committed), as
// the send road makes them before the envelope leaves; removed again after each iteration, untimed.
void Registro(benchmark::State& state, bool boleta)
{
    Entorno& env = Env();
    const int n = static_cast<int>(state.range(0));
    const int primero = boleta ? 501 : 1;
    std::vector<TEnvioEnCurso> registros;
    for (int i = 0; i < n; ++i) {
        TEnvioEnCurso e;
        e.TComp = boleta ? QStringLiteral("BOL") : QStringLiteral("FAC");
        e.NComp = Entorno::NComp(primero + i, boleta);
        e.TDocDte = boleta ? QStringLiteral("39") : QStringLiteral("33");
        e.Folio = primero + i;
        e.FechaEmis = EncodeDate(2024, 3, 14);
        e.RutReceptor = QStringLiteral("66666666-6");
        e.MontoGravado = 8387;
        e.MontoIVA = 1593;
        e.MontoTotal = 9980;
        e.XmlComp = Dte(boleta, primero + i);
        e.XmlTimbre = Ted(boleta, primero + i);
        e.Archivo = env.Trabajo.filePath(QStringLiteral("EnvioBOLETA.xml"));
        e.Digest = QString(64, u'a');
        registros.push_back(std::move(e));
    }
    db::Connection propia;
    propia.Open(env.Base.Odbc());
    TEnviosEnCurso diario(propia);
    diario.Quitar(registros);
    qint64 sentencias = 0;
    propia.SetStatementObserver([&](const QString&) { ++sentencias; });
    const qint64 backend = propia.OpenRecordset(QStringLiteral("SELECT pg_backend_pid()"))->Fields(0).Value().ToInt64();
    const double carga = CargaMaquina();
    double cliente = 0, servidor = 0, pared = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        sentencias = 0;
        QElapsedTimer t;
        t.start();
        const double c0 = CpuHilo();
        const double s0 = CpuProceso(backend);
        diario.Registrar(registros);
        const double s1 = CpuProceso(backend);
        cliente += CpuHilo() - c0;
        pared += t.nsecsElapsed() / 1e9;
        servidor += s1 - s0;
        statements += sentencias;
        state.PauseTiming();
        diario.Quitar(registros);
        state.ResumeTiming();
    }
    propia.SetStatementObserver(nullptr);
    Informar(state, cliente, servidor, pared, statements, carga);
}

void BM_EscrituraEnvioBoletas(benchmark::State& state) { Escritura(state, true); }
void BM_RegistroEnvioBoletas(benchmark::State& state) { Registro(state, true); }
void BM_RegistroEnvioFacturas(benchmark::State& state) { Registro(state, false); }
void BM_EscrituraEnvioFacturas(benchmark::State& state) { Escritura(state, false); }

}  // namespace

BENCHMARK(BM_EscrituraEnvioBoletas)->Arg(500)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EscrituraEnvioFacturas)->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegistroEnvioBoletas)->Arg(500)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegistroEnvioFacturas)->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
