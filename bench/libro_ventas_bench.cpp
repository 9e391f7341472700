// Cost of a sales book of 10,000 detail lines written and signed (text assembly, ISO-8859-1 file, signature, the
// signed file saved again behind its declaration), against the signature alone of the same unsigned file in the
// same run. The goal is that the book costs at most twice its signature.

#include "books/uDTEIECV_XMLWriter.h"
#include "dte/signature/uDTESign.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int Lineas = 10000;

std::unique_ptr<TDTEIELibroVentas> Libro()
{
    auto libro = std::make_unique<TDTEIELibroVentas>();
    TDTELibroVenta_Caratula& c = *libro->Caratula();
    c.RutEmisorLibro = QStringLiteral("76543210-3");
    c.RutEnvia = QStringLiteral("12345678-5");
    c.PeriodoTributario = EncodeDate(2021, 3, 1);
    c.FchResol = EncodeDate(2014, 8, 22);
    c.NroResol = 80;
    c.TipoOperacion = QStringLiteral("VENTA");
    c.TipoLibro = QStringLiteral("ESPECIAL");
    c.TipoEnvio = QStringLiteral("TOTAL");
    c.FolioNotificacion = 102006;
    TDTEIEV_ResumenPeriodo* p = libro->AddResumenPeriodo();
    p->TpoDoc = 33;
    for (int i = 0; i < Lineas; ++i) {
        TDTEIEV_Detalle* d = libro->AddDetalle();
        d->TpoDoc = 33;
        d->NroDoc = 100000 + i;
        d->TasaImp = 19;
        d->FchDoc = EncodeDate(2021, 3, 1 + i % 28);
        d->CdgSIISucur = 81234567;
        d->RutDoc = QStringLiteral("11111111-1");
        d->RznSoc = QStringLiteral("Comercial Núñez & Hijos Limitada %1").arg(i % 97);
        d->MntNeto = 10000 + i;
        d->MntIVA = (10000 + i) * 0.19;
        d->MntTotal = d->MntNeto + d->MntIVA;
        if (i % 10 == 0) {
            TDTEIECV_OtrosImp* o = d->AddTotOtrosImp();
            o->CodImp = 27;
            o->TasaImp = 10;
            o->MntImp = 1000;
            d->MntTotal += 1000;
        }
        p->TotDoc += 1;
        p->TotMntNeto += d->MntNeto;
        p->TotMntIVA += d->MntIVA;
        p->TotMntTotal += d->MntTotal;
    }
    return libro;
}

struct Entorno {
    QTemporaryDir Dir;
    std::unique_ptr<TDTEIELibroVentas> Ventas = Libro();
    std::shared_ptr<TDTESign> Firmador = std::make_shared<TDTESign>();
    QString SinFirmar;

    Entorno()
    {
        Firmador->SetCertFilename(QStringLiteral(OVLN_SOURCE_DIR "/tests/fixtures/cert/firmante.pfx"));
        Firmador->SetCertPassword(QStringLiteral("prueba-1234"));
        SinFirmar = Dir.filePath(QStringLiteral("sin-firmar.xml"));
        TDTEIELibroVentas_XMLWriter w(Ventas.get());
        w.SetIDEnvioLibro(QStringLiteral("1"));
        w.WriteXMLToFile(SinFirmar);
    }
};

Entorno& ElEntorno()
{
    static Entorno e;
    return e;
}

void BM_LibroVentasEscritoYFirmado(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    const QString archivo = e.Dir.filePath(QStringLiteral("libro.xml"));
    std::shared_ptr<TDTESign> firmador = e.Firmador;
    for (auto _ : state) {
        TDTEIELibroVentas_XMLWriter w(e.Ventas.get());
        w.SetIDEnvioLibro(QStringLiteral("1"));
        w.OnSign = [firmador](const QString& in, const QString& out, const QString& nodo, QString& error) {
            return firmador->Sign(in, out, nodo, error);
        };
        w.WriteXMLToFile(archivo);
    }
    state.counters["lineas"] = Lineas;
    state.counters["bytes"] = static_cast<double>(QFile(archivo).size());
}
BENCHMARK(BM_LibroVentasEscritoYFirmado)->Unit(benchmark::kMillisecond);

void BM_FirmaDelMismoArchivo(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    const QString archivo = e.Dir.filePath(QStringLiteral("firmado.xml"));
    for (auto _ : state) {
        QString error;
        if (!e.Firmador->Sign(e.SinFirmar, archivo, QStringLiteral("EnvioLibro"), error))
            state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_FirmaDelMismoArchivo)->Unit(benchmark::kMillisecond);

// The text alone, without files or signature: the writer's own share of the book.
void BM_TextoDelLibro(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    for (auto _ : state) {
        TDTEIELibroVentas_XMLWriter w(e.Ventas.get());
        benchmark::DoNotOptimize(w.LibroVenta());
    }
}
BENCHMARK(BM_TextoDelLibro)->Unit(benchmark::kMillisecond);

}  // namespace
