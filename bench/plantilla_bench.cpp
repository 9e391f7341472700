// A 2,000-line listing printed through the template engine to a PDF file (a header line and 49 detail lines a
// page, the detail band fed record by record from its token events), beside the same lines drawn straight with
// QPainter on a QPdfWriter. Both report lines per second. No print server is asked.

#include "AplicacionFueraDePantalla.h"
#include "platform/print/Printers.h"
#include "printing/uDrawGraphic.h"
#include "printing/uPrntDestReporter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int Lineas = 2000;
// Counts the heading too: 49 records fit on a page, so 2,000 records need 41 pages, the last one
// with 40.
constexpr int PorPagina = 50;

// Both benchmarks call this first, since Qt needs a QGuiApplication before fonts are used.
void Aplicacion()
{
    AplicacionFueraDePantalla<QGuiApplication>("plantilla_bench",
                                               [] { print::SetServer(QStringLiteral("127.0.0.1:1")); });
}

// The number is padded to five digits: 7 gives ART-00007, and Precio gives 1007.50 for it.
QString Codigo(int i) { return QStringLiteral("ART-%1").arg(i, 5, 10, QChar(u'0')); }
QString Descripcion(int i) { return QStringLiteral("Artículo de ejemplo número %1").arg(i); }
QString Precio(int i) { return QStringLiteral("%1.50").arg(1000 + i); }

void BM_ListadoMotor(benchmark::State& state)
{
    Aplicacion();
    const QString pdf = QDir::temp().filePath(QStringLiteral("ovln-plantilla-bench.pdf"));
    // The template is the @LINEAS 51 directive, the heading and, from the loop below, 49 equal
    // detail lines.
    QStringList typ = {QStringLiteral("@LINEAS %1").arg(PorPagina + 1),
                       QStringLiteral("LISTADO DE ARTICULOS                      Pagina @NPAGINA")};
    for (int i = 1; i < PorPagina; ++i)
        typ << QStringLiteral("@CODIGO  @DESCRIP=40                          @PRECIO");
    for (auto _ : state) {
        TPrntDestReporter r;
        // The names added to the band are those of the template's tokens without the at sign, and
        // the token event compares against the same names.
        TPDCustomBand* items = r.PDBands().PDMasterBand()->CreateDetailBand(QStringLiteral("Items"));
        items->Add(QStringLiteral("CODIGO"));
        items->Add(QStringLiteral("DESCRIP"));
        items->Add(QStringLiteral("PRECIO"));
        int n = 0;
        r.OnBeforePrinting = [items] { items->ReachEOF = false; };
        r.EventosToken.UserDef = [&n, items](const QString&, TPDToken& t) {
            // CODIGO is the first token of a detail line, so it alone moves to the next record;
            // the other two read the n it left. Moving it after them in the template would pair
            // them with the previous record.
            if (t.Text() == u"CODIGO") {
                ++n;
                // The end is flagged while record 2,000 itself is being supplied. Requests beyond
                // it get empty text, or a price of 0, instead of invented records.
                items->ReachEOF = n >= Lineas;
                t.SetValue(n <= Lineas ? Codigo(n) : QString());
            } else if (t.Text() == u"DESCRIP") {
                t.SetValue(n <= Lineas ? Descripcion(n) : QString());
            } else if (t.Text() == u"PRECIO") {
                t.SetAsPrecio(0, QString(), n <= Lineas ? Precio(n) : QStringLiteral("0"));
            }
        };
        r.Typ = typ;
        r.SetPrintingMode(pmPDF);
        r.FileName = pdf;
        QString err;
        // Execute runs only if Prepare succeeded, and err serves both.
        if (!r.Prepare(err) || !r.Execute(&err))
            state.SkipWithError(err.toStdString().c_str());
    }
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()) * Lineas, benchmark::Counter::kIsRate);
    QFile::remove(pdf);
}
BENCHMARK(BM_ListadoMotor)->Unit(benchmark::kMillisecond);

void BM_ListadoQPainter(benchmark::State& state)
{
    Aplicacion();
    const QString pdf = QDir::temp().filePath(QStringLiteral("ovln-plantilla-ref.pdf"));
    for (auto _ : state) {
        QPdfWriter w(pdf);
        w.setResolution(96);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        QFont f(QStringLiteral("Courier New"));
        f.setPointSize(11);
        p.setFont(f);
        // Measured against the writer, so line heights follow its 96 dpi and not the screen's
        // resolution.
        const QFontMetrics fm(f, &w);
        int y = 0, pagina = 1;
        for (int i = 1; i <= Lineas; ++i) {
            // True for records 1, 50, 99 and so on. The writer already starts with a page open, so
            // record 1 only draws the heading.
            if ((i - 1) % (PorPagina - 1) == 0) {
                if (i > 1) {
                    w.newPage();
                    ++pagina;
                }
                y = 20;
                // drawText takes the baseline, so the ascent is added to the top of the line.
                p.drawText(QPoint(20, y + fm.ascent()),
                           QStringLiteral("LISTADO DE ARTICULOS                      Pagina %1").arg(pagina, 7));
                y += fm.height();
            }
            p.drawText(QPoint(20, y + fm.ascent()),
                       QStringLiteral("%1  %2  %3").arg(Codigo(i), Descripcion(i).leftJustified(40), Precio(i)));
            y += fm.height();
        }
        // Finishes the PDF within the measured time.
        p.end();
    }
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()) * Lineas, benchmark::Counter::kIsRate);
    QFile::remove(pdf);
}
BENCHMARK(BM_ListadoQPainter)->Unit(benchmark::kMillisecond);

}  // namespace
