// What a user waits for when a document is printed: the PDF417 stamp encoded from its text, and a whole page (box
// and text on the grid, the stamp) written to a PDF file. No print server is asked (an unreachable one is set), so
// the figures are the drawing's own.

#include "AplicacionFueraDePantalla.h"
#include "platform/print/Printers.h"
#include "platform/rtl/Codecs.h"
#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/uPrntDestPDF.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>

namespace {

void Aplicacion()
{
    AplicacionFueraDePantalla<QGuiApplication>("printing_bench",
                                               [] { print::SetServer(QStringLiteral("127.0.0.1:1")); });
}

QString Timbre()
{
    QString ted = QStringLiteral("<TED version=\"1.0\"><DD><RE>76000000-0</RE><TD>33</TD><F>15</F>"
                                 "<FE>2026-12-12</FE><RR>11111111-1</RR><RSR>Compañía de Ejemplo Ltda.</RSR>"
                                 "<MNT>1190</MNT><IT1>Servicio de impresión</IT1><CAF version=\"1.0\"><DA>"
                                 "<RE>76000000-0</RE><RS>EMPRESA DE EJEMPLO</RS><TD>33</TD><RNG><D>1</D><H>100</H>"
                                 "</RNG><FA>2026-01-01</FA></DA></CAF><TSTED>2026-12-12T10:00:00</TSTED></DD>"
                                 "<FRMT algoritmo=\"SHA1withRSA\">");
    return ted + QString(172, u'A') + QStringLiteral("==</FRMT></TED>");
}

void BM_Pdf417Timbre(benchmark::State& state)
{
    const QString ted = Timbre();
    for (auto _ : state) {
        TSimboloCodBar s;
        s.BarCode = CodBarPDF417;
        s.Text = ted;
        QString error;
        benchmark::DoNotOptimize(s.Generar(error));
    }
}
BENCHMARK(BM_Pdf417Timbre)->Unit(benchmark::kMicrosecond);

// One page of a document: a box of 60 grid lines and the stamp, written to a PDF file.
void BM_PaginaPDF(benchmark::State& state)
{
    Aplicacion();
    SetearHoja(0, 0, 0);
    const QString file = QDir::temp().filePath(QStringLiteral("ovln-printing-bench.pdf"));
    const QString linea =
        QChar(179) + QStringLiteral(" 1 SERVICIO DE IMPRESIÓN        1,00   $ 1.000   $ 1.000 ") + QChar(179);
    for (auto _ : state) {
        TPrntDestPDF d;
        d.SetAutoLaunch(false);
        d.SetPDFFileName(file);
        d.BeginDoc();
        d.SetMaxLineHeight(d.NormalTextHeight());
        d.Print_In_Canvas(0, 0, QChar(218) + QString(int(linea.size()) - 2, QChar(196)) + QChar(191));
        for (int i = 0; i < 60; ++i) {
            d.NewLine(true);
            d.Print_In_Canvas(0, 0, linea);
        }
        TSimboloCodBar s;
        s.BarCode = CodBarPDF417;
        s.Text = Timbre();
        QString error;
        s.Generar(error);
        d.Print_Image_In_Canvas(s.Bitmap(s.Width(), s.Height()), TRect{20, d.ActualPos().y() + 30, 0, 0});
        d.EndDoc();
    }
    QFile::remove(file);
}
BENCHMARK(BM_PaginaPDF)->Unit(benchmark::kMillisecond);

}  // namespace
