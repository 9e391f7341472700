// Cost of a sales book of 10,000 detail lines written and signed (text assembly, ISO-8859-1 file, signature, the
// signed file saved again behind its declaration), against the signature alone of the same unsigned file in the
// same run. The goal is that the book costs at most twice its signature.
//
// The generator's share: 10,000 documents with 20,000 tax rows in memory tables become the signed book (cover,
// detail lines, period summaries, file), beside the writer and signer alone on the very book the generator makes.
// The goal is that the generator adds at most half of what writing and signing cost.

#include "tests/books/db/CertificadoLibros.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "books/uGeneradorLibros.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"
#include "dte/signature/uDTESign.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Size of the hand-made book only. The generator's tables are sized by Documentos, so changing one
// leaves the other benchmark group as it was.
constexpr int Lineas = 10000;

// Fills cover, details and summary without reading any table, and without random data, so each run
// measures the same content. The period totals are summed while the lines are added, which keeps
// the summary equal to its details.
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
    // One summary is enough because every detail below has the same TpoDoc, 33. A second document
    // type would need its own.
    TDTEIEV_ResumenPeriodo* p = libro->AddResumenPeriodo();
    p->TpoDoc = 33;
    for (int i = 0; i < Lineas; ++i) {
        TDTEIEV_Detalle* d = libro->AddDetalle();
        d->TpoDoc = 33;
        d->NroDoc = 100000 + i;
        d->TasaImp = 19;
        // Days run from 1 to 28 and start again: i = 27 gives 28 March, i = 28 gives 1 March. All
        // lines stay within the cover's month.
        d->FchDoc = EncodeDate(2021, 3, 1 + i % 28);
        d->CdgSIISucur = 81234567;
        d->RutDoc = QStringLiteral("11111111-1");
        // The accented letters and the ampersand are deliberate load: they make the text pass
        // through character conversion and XML escaping instead of being plain ASCII.
        d->RznSoc = QStringLiteral("Comercial Núñez & Hijos Limitada %1").arg(i % 97);
        d->MntNeto = 10000 + i;
        d->MntIVA = (10000 + i) * 0.19;
        d->MntTotal = d->MntNeto + d->MntIVA;
        // One line in ten carries a further tax, 1,000 of the 10,000. For i = 0 the net is 10000
        // and the IVA 1900, so the total goes from 11900 to 12900. This has to come before the
        // sums below, or the period's total would miss the tax.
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

// State shared by the writer and signer benchmarks. Ventas is filled by its initializer, before
// the constructor's body hands it to a writer, and the files live in Dir until the object is
// destroyed.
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
        // No OnSign is set on this writer, so the file is left as input for the benchmark that
        // signs alone. It has the same book and the same id as the full road, which makes the two
        // times comparable.
        TDTEIELibroVentas_XMLWriter w(Ventas.get());
        w.SetIDEnvioLibro(QStringLiteral("1"));
        w.WriteXMLToFile(SinFirmar);
    }
};

// Built on the first call. The benchmarks call it before their loops, so building the book and the
// unsigned file is never timed.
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
        // The writer calls back here with its input and output paths and the node to sign; the
        // signer's result and error text go back to it unchanged. Capturing the shared pointer by
        // value keeps the signer alive as long as the callback.
        w.OnSign = [firmador](const QString& in, const QString& out, const QString& nodo, QString& error) {
            return firmador->Sign(in, out, nodo, error);
        };
        w.WriteXMLToFile(archivo);
    }
    state.counters["lineas"] = Lineas;
    // Every iteration writes the same path, so this is the size of the last book, read once
    // outside the timing.
    state.counters["bytes"] = static_cast<double>(QFile(archivo).size());
}
BENCHMARK(BM_LibroVentasEscritoYFirmado)->Unit(benchmark::kMillisecond);

void BM_FirmaDelMismoArchivo(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    const QString archivo = e.Dir.filePath(QStringLiteral("firmado.xml"));
    for (auto _ : state) {
        QString error;
        // The output goes to another path, so SinFirmar stays unsigned and every iteration signs
        // the same bytes.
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

// --- The generator ---------------------------------------------------------------------------------------------

constexpr int Documentos = 10000;

// Back on a record by number, also off the end of the dataset (SetRecNo on the current record keeps Eof).
void Volver(TDataSet& Ds, int RecNo)
{
    // Zero is Generar's mark for tax rows already exhausted: the dataset stays at its end.
    if (RecNo <= 0)
        return;
    // The first record has no predecessor to step from, so it is reached with First.
    if (RecNo == 1) {
        Ds.First();
    } else {
        // Arriving through Next clears Eof. To return to record 19999, it goes to 19998 and
        // advances one.
        Ds.SetRecNo(RecNo - 1);
        Ds.Next();
    }
}

// Member order matters: TmpAnterior is read before the constructor's body changes TMPDIR, and
// Consulta must exist before Certificado, which is constructed from it.
struct EntornoGenerador {
    QTemporaryDir Dir;
    QByteArray TmpAnterior = qgetenv("TMPDIR");
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("BENCH"), true, false};
    TCustomMemDataJw Docs;
    TCustomMemDataJw Impuestos;
    TFiltroVentas Filtro;

    // The number is padded to eight digits: i = 0 gives A0000100100000 and i = 9999 gives
    // A0000100109999. Documents and tax rows both take their key from here, so they match.
    static QString NComp(int i) { return QStringLiteral("A00001%1").arg(100000 + i, 8, 10, QLatin1Char('0')); }

    EntornoGenerador()
    {
        // The variable holds for the whole process. Temporary files placed by it land in Dir and
        // are removed with it.
        qputenv("TMPDIR", QFile::encodeName(Dir.path()));
        for (const char* n : {"T_COMP", "N_COMP", "T_DOC_DTE", "T_DTO_COMP", "CORRECCION", "CUIT", "RAZON_SOCI",
                              "DTE_ANU", "FOLIO_ANU", "TCOMP_IN_V"})
            Docs.AddField<TStringField>(QString::fromUtf8(n), 60);
        for (const char* n : {"IMPORTE_EX", "IMPORTE_GR", "IMPORTE_NETO", "TASAIMP"})
            Docs.AddField<TFloatField>(QString::fromUtf8(n));
        for (const char* n : {"IND_SERVIC", "SUCURS_SII", "NRO_SUCURS"})
            Docs.AddField<TIntegerField>(QString::fromUtf8(n));
        Docs.AddField<TBooleanField>(QStringLiteral("ANULADO"));
        Docs.AddField<TBooleanField>(QStringLiteral("REBAJA_DEB"));
        Docs.AddField<TDateTimeField>(QStringLiteral("FECHA_EMIS"));
        Docs.AddField<TDateTimeField>(QStringLiteral("SERV_HASTA"));
        for (const char* n : {"T_COMP", "N_COMP", "T_DOC_DTE", "COD_SII"})
            Impuestos.AddField<TStringField>(QString::fromUtf8(n), 20);
        Impuestos.AddField<TFloatField>(QStringLiteral("PORCENTAJE"));
        Impuestos.AddField<TFloatField>(QStringLiteral("IMPORTE"));
        Docs.Open();
        Impuestos.Open();
        for (int i = 0; i < Documentos; ++i) {
            Docs.Append();
            Docs.FieldByName(QStringLiteral("T_COMP"))->SetAsString(QStringLiteral("FAC"));
            Docs.FieldByName(QStringLiteral("N_COMP"))->SetAsString(NComp(i));
            Docs.FieldByName(QStringLiteral("T_DOC_DTE"))->SetAsString(QStringLiteral("33"));
            Docs.FieldByName(QStringLiteral("CUIT"))->SetAsString(QStringLiteral("0011111111-1"));
            Docs.FieldByName(QStringLiteral("RAZON_SOCI"))
                ->SetAsString(QStringLiteral("Comercial Núñez & Hijos Limitada %1").arg(i % 97));
            Docs.FieldByName(QStringLiteral("IMPORTE_GR"))->SetAsFloat(10000 + i);
            Docs.FieldByName(QStringLiteral("TASAIMP"))->SetAsFloat(19);
            Docs.FieldByName(QStringLiteral("SUCURS_SII"))->SetAsInteger(81234567);
            Docs.FieldByName(QStringLiteral("REBAJA_DEB"))->SetAsBoolean(true);
            Docs.FieldByName(QStringLiteral("FECHA_EMIS"))->SetAsDateTime(EncodeDate(2021, 3, 1 + i % 28));
            Docs.Post();
            // Both rows are appended right after their document, so the tax table follows document
            // order: document i owns records 2i + 1 and 2i + 2. Generar depends on this order.
            for (const char* codigo : {"27", "271"}) {
                Impuestos.Append();
                Impuestos.FieldByName(QStringLiteral("T_COMP"))->SetAsString(QStringLiteral("FAC"));
                Impuestos.FieldByName(QStringLiteral("N_COMP"))->SetAsString(NComp(i));
                Impuestos.FieldByName(QStringLiteral("T_DOC_DTE"))->SetAsString(QStringLiteral("33"));
                Impuestos.FieldByName(QStringLiteral("COD_SII"))->SetAsString(QString::fromUtf8(codigo));
                Impuestos.FieldByName(QStringLiteral("PORCENTAJE"))->SetAsFloat(10);
                Impuestos.FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(500 + i % 7);
                Impuestos.Post();
            }
        }
        Filtro.SetTipoLibro(QStringLiteral("Especial"));
        Filtro.SetTipoEnvio(QStringLiteral("Total"));
        Filtro.SetFechaDesde(EncodeDate(2021, 3, 1));
        Filtro.SetNroNotificacion(102006);
    }
    // The body runs before the members are destroyed, so TMPDIR no longer points to Dir when Dir
    // is removed.
    ~EntornoGenerador() { qputenv("TMPDIR", TmpAnterior); }

    // The walk of the data module: the tax rows in document order, the dataset back on the document's first tax row
    // before each call.
    std::unique_ptr<TGeneradorLibrosVtas> Generar()
    {
        // The generator receives pointers to this object's tables, filter and certificate, so it
        // must not outlive it. Both tables are rewound on each call, so repeated calls start from
        // the same state.
        auto g = std::make_unique<TGeneradorLibrosVtas>();
        g->CertificadoActivo = &Certificado;
        g->DatosEmisor.CUIT = QStringLiteral("76543210-3");
        g->DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        g->DatosEmisor.ResSII = 80;
        g->Filtro = &Filtro;
        g->SetCompAGenerar(&Docs);
        g->SetImpuestos(&Impuestos);
        g->GenerarCaratula();
        Impuestos.First();
        for (Docs.First(); !Docs.Eof(); Docs.Next()) {
            // Remembers the document's first tax row, since both calls below read from there. The
            // loop never advances the tax rows itself: it relies on AcumularPeriodo leaving them
            // at the next document's first row.
            const int inicio = Impuestos.Eof() ? 0 : Impuestos.RecNo();
            g->GenerarDetalle();
            Volver(Impuestos, inicio);
            g->AcumularPeriodo();
        }
        return g;
    }
};

EntornoGenerador& ElEntornoGenerador()
{
    static EntornoGenerador e;
    return e;
}

void BM_GeneradorLibroVentasDesdeTablas(benchmark::State& state)
{
    EntornoGenerador& e = ElEntornoGenerador();
    QString archivo;
    // The generator is a temporary, so freeing its book is part of each iteration; only the path
    // is kept.
    for (auto _ : state)
        archivo = e.Generar()->ObtenerArchivoXML(QStringLiteral("1"));
    state.counters["documentos"] = Documentos;
    state.counters["impuestos"] = e.Impuestos.RecordCount();
    state.counters["bytes"] = static_cast<double>(QFile(archivo).size());
}
BENCHMARK(BM_GeneradorLibroVentasDesdeTablas)->Unit(benchmark::kMillisecond);

// The generator's walk alone: the book in memory, no file.
void BM_GeneradorSoloRecorrido(benchmark::State& state)
{
    EntornoGenerador& e = ElEntornoGenerador();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Generar());
}
BENCHMARK(BM_GeneradorSoloRecorrido)->Unit(benchmark::kMillisecond);

// The writer and signer alone on the book the generator makes.
void BM_LibroGeneradoEscritoYFirmado(benchmark::State& state)
{
    // Generated once, outside the timing, and kept for the whole loop because each writer works on
    // its book. Against the full generator benchmark this gives the generator's share: 150 ms
    // there and 100 ms here would be exactly the allowed half.
    EntornoGenerador& e = ElEntornoGenerador();
    const std::unique_ptr<TGeneradorLibrosVtas> g = e.Generar();
    const QString archivo = e.Dir.filePath(QStringLiteral("solo-escritor.xml"));
    // If nothing has used the other environment yet, this call also builds its book and unsigned
    // file, still before the loop.
    std::shared_ptr<TDTESign> firmador = ElEntorno().Firmador;
    for (auto _ : state) {
        TDTEIELibroVentas_XMLWriter w(g->Libro());
        w.SetIDEnvioLibro(QStringLiteral("1"));
        w.OnSign = [firmador](const QString& in, const QString& out, const QString& nodo, QString& error) {
            return firmador->Sign(in, out, nodo, error);
        };
        w.WriteXMLToFile(archivo);
    }
}
BENCHMARK(BM_LibroGeneradoEscritoYFirmado)->Unit(benchmark::kMillisecond);

}  // namespace
