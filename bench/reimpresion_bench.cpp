// Printing a document again from its stored print image: the renderer (image read line by line, fields on the grid,
// the PDF417 stamp) writing a PDF file, and the ZIP archive the company keeps of it; beside them the bare reference,
// the same text lines and one PDF417 symbol drawn straight with QPainter on a QPdfWriter page. Each iteration is one
// document; 500 documents per run, each with its own folio and stamp. No print server is asked.

#include "AplicacionFueraDePantalla.h"
#include "platform/print/Printers.h"
#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/archivo/uGrabacionPDF.h"
#include "printing/uPrntDestPDF.h"
#include "printing/uReimpresionComprobante.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int Documentos = 500;

void Aplicacion()
{
    AplicacionFueraDePantalla<QGuiApplication>("reimpresion_bench",
                                               [] { print::SetServer(QStringLiteral("127.0.0.1:1")); });
}

QString Timbre(int aFolio)
{
    return QStringLiteral("<TED version=\"1.0\"><DD><RE>76000000-0</RE><TD>33</TD><F>%1</F>"
                          "<FE>2026-12-12</FE><RR>11111111-1</RR><RSR>Compañía de Ejemplo Ltda.</RSR>"
                          "<MNT>1190</MNT><IT1>Servicio de impresión</IT1><CAF version=\"1.0\"><DA>"
                          "<RE>76000000-0</RE><RS>EMPRESA DE EJEMPLO</RS><TD>33</TD><RNG><D>1</D><H>1000</H>"
                          "</RNG><FA>2026-01-01</FA></DA></CAF><TSTED>2026-12-12T10:00:00</TSTED></DD>"
                          "<FRMT algoritmo=\"SHA1withRSA\">")
               .arg(aFolio) +
           QString(172, u'A') + QStringLiteral("==</FRMT></TED>");
}

struct Linea {
    QList<std::pair<int, QString>> Campos;  // column (from 1), value
};

// A document of the demo's shape: header, 20 items, totals, the stamp.
QList<Linea> Documento(int aFolio)
{
    QList<Linea> out;
    out << Linea{{{1, QStringLiteral("EMPRESA DE EJEMPLO S.A.")}, {50, QStringLiteral("R.U.T. 76.000.000-0")}}}
        << Linea{{{1, QStringLiteral("Av. Central 123, Santiago")}, {50, QStringLiteral("FACTURA ELECTRÓNICA")}}}
        << Linea{{{1, QStringLiteral("Cliente: Compañía de Ejemplo Ltda.")}, {50, QStringLiteral("Nº %1").arg(aFolio)}}}
        << Linea{};
    for (int i = 1; i <= 20; ++i)
        out << Linea{{{1, QString::number(i)},
                      {5, QStringLiteral("Servicio de impresión %1").arg(i)},
                      {40, QStringLiteral("1,00")},
                      {50, QStringLiteral("$ 1.000")},
                      {62, QStringLiteral("$ 1.000")}}};
    out << Linea{} << Linea{{{50, QStringLiteral("Neto")}, {62, QStringLiteral("$ 20.000")}}}
        << Linea{{{50, QStringLiteral("IVA 19%")}, {62, QStringLiteral("$ 3.800")}}}
        << Linea{{{50, QStringLiteral("TOTAL")}, {62, QStringLiteral("$ 23.800")}}} << Linea{};
    return out;
}

QString Imagen(const QList<Linea>& aLineas)
{
    QString out = QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n");
    for (const Linea& l : aLineas) {
        out += QStringLiteral("<LINEA NUMERO=\"1\">\r\n");
        for (const auto& [pos, valor] : l.Campos)
            out += QStringLiteral("<CAMPO NOMBRE=\"C\" POS=\"%1\" LENGTH=\"0\" NEGR=\"NO\" SUBR=\"NO\" COMP=\"NOR\" "
                                  "CBAR=\"\" ALTOBAR=\"0\">%2</CAMPO>\r\n")
                       .arg(pos)
                       .arg(valor.toHtmlEscaped());
        out += QStringLiteral("</LINEA>\r\n");
    }
    out +=
        QStringLiteral("<LINEA NUMERO=\"1\">\r\n<CAMPO NOMBRE=\"@TQ\" POS=\"1\" LENGTH=\"0\" NEGR=\"NO\" SUBR=\"NO\" "
                       "COMP=\"NOR\" CBAR=\"PDF417\" ALTOBAR=\"0\"></CAMPO>\r\n</LINEA>\r\n");
    return out + QStringLiteral("</COPIA>\r\n</PAGINA>\r\n</XML>\r\n");
}

QString Archivo(int i) { return QDir(CarpetaPrivadaImpresion()).filePath(QStringLiteral("33-%1.pdf").arg(i)); }

// The renderer: image to PDF file.
void BM_ReimpresionImagenAPdf(benchmark::State& state)
{
    Aplicacion();
    SetearHoja(0, 0, 0);
    QStringList imagenes;
    for (int i = 0; i < Documentos; ++i)
        imagenes << Imagen(Documento(1000 + i));
    int i = 0;
    for (auto _ : state) {
        TPrntDestPDFAPI d;
        d.SetAutoLaunch(false);
        d.SetPDFFileName(Archivo(i % Documentos));
        TRC_Preview rc;
        rc.SetPrntDestPrvJw(&d);
        if (!rc.Imprimir(imagenes[i % Documentos], QStringLiteral("@TQ=") + Timbre(1000 + i % Documentos)))
            state.SkipWithError("Imprimir answered False");
        ++i;
    }
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReimpresionImagenAPdf)->Unit(benchmark::kMillisecond)->Iterations(Documentos);

// The archive of each PDF the renderer wrote.
void BM_ComprimirPDF(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        const QString zip = TGrabacionPDF::ComprimirPDF(Archivo(i++ % Documentos));
        QFile::remove(zip);
    }
}
BENCHMARK(BM_ComprimirPDF)->Unit(benchmark::kMillisecond)->Iterations(Documentos);

// The bare reference: the same lines at the same cells and one PDF417 drawn straight on a QPdfWriter page.
void BM_ReferenciaQPdfWriter(benchmark::State& state)
{
    Aplicacion();
    QList<QList<Linea>> documentos;
    for (int i = 0; i < Documentos; ++i)
        documentos << Documento(1000 + i);
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % Documentos;
        QPdfWriter w(QDir(CarpetaPrivadaImpresion()).filePath(QStringLiteral("ref-%1.pdf").arg(k)));
        w.setResolution(103);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        QFont f(QStringLiteral("Courier New"));
        f.setPointSize(11);
        p.setFont(f);
        const QFontMetrics fm(f, &w);
        const int celda = fm.horizontalAdvance(u' ');
        int y = 30;
        for (const Linea& l : documentos[k]) {
            for (const auto& [pos, valor] : l.Campos)
                p.drawText(QPoint(20 + (pos - 1) * celda, y + fm.ascent()), valor);
            y += fm.height();
        }
        TSimboloCodBar s;
        s.BarCode = CodBarPDF417;
        s.Text = Timbre(1000 + k);
        QString error;
        s.Generar(error);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double m = 2.0;
        for (const QRectF& r : s.Bars())
            p.drawRect(QRectF(20 + r.x() * m, y + r.y() * m, r.width() * m, r.height() * m));
        p.end();
    }
}
BENCHMARK(BM_ReferenciaQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(Documentos);

}  // namespace
