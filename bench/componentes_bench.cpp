// 5,000 listing rows through the component printer to a PDF (a data grid over a memory table: header, title,
// column titles and footer on every page, two passes), beside the same cells drawn straight with QPainter on a
// QPdfWriter; and the same rows through the Excel export, beside a bare libxlsxwriter loop writing the same values
// with the same formats. Each reports rows per second. No print server is asked.

#include "AplicacionFueraDePantalla.h"
#include "controls/UCWDBGridJw.h"
#include "platform/dataset/MemData.h"
#include "platform/print/Printers.h"
#include "printing/ventanas/uDBExportToExcel.h"
#include "printing/ventanas/uPrintingSystemReportJW.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <xlsxwriter.h>

namespace {

// Each of the four benchmarks writes one whole file per iteration from the same table, which is
// built once and shared by reference. They come in pairs, a component of the program and then a
// plain loop producing similar cells. Each sets up the application first, since the grid, fonts
// and painter depend on it, and only then touches the table. The output name is fixed, so an
// iteration overwrites the file of the one before, and deletion waits until the timed loop is
// over.
constexpr int Filas = 5000;

void Aplicacion()
{
    // Every benchmark calls this on entry, so it has to stand repeated calls. The lambda names a
    // loopback print server, which keeps a run independent of a real one.
    AplicacionFueraDePantalla<QApplication>("componentes_bench",
                                            [] { print::SetServer(QStringLiteral("127.0.0.1:1")); });
}

struct Tabla {
    TMemData t;
    // Declared after t because it takes its address; members are destroyed in reverse order, so
    // the source goes before its dataset.
    TDataSource ds{&t};
    Tabla()
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 8);
        t.AddField<TStringField>(QStringLiteral("NOMBRE"), 30);
        t.AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
        t.AddField<TBooleanField>(QStringLiteral("ACTIVO"));
        t.Open();
        for (int i = 1; i <= Filas; ++i) {
            t.Append();
            // Padding to five digits gives EMP00001 to EMP05000, exactly the eight characters the
            // field was declared with.
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP%1").arg(i, 5, 10, QChar(u'0')));
            t.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Cliente de ejemplo %1").arg(i));
            t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(i * 1000.5);
            t.FieldByName(QStringLiteral("ACTIVO"))->SetAsBoolean(i % 2 == 0);
            t.Post();
        }
        // Appending leaves the cursor on the last row, so it is put back at the top for the first
        // reader.
        t.First();
    }
};

Tabla& Datos()
{
    // Built on the first call and kept until the program ends; a benchmark may move the cursor but
    // must leave the rows as they are.
    static Tabla tabla;
    return tabla;
}

QString Archivo(const char* aNombre) { return QDir::temp().filePath(QString::fromLatin1(aNombre)); }

void BM_ImpresorComponentesPdf(benchmark::State& state)
{
    Aplicacion();
    TDBGridJw grilla;
    grilla.SetDataSource(&Datos().ds);
    grilla.setColumnWidth(1, 200);
    const QString pdf = Archivo("ovln-componentes-bench.pdf");
    int paginas = 0;
    for (auto _ : state) {
        // A new printing system per iteration puts its construction inside the timing, while the
        // grid is built once outside it.
        TPrintingSystemReportJW ps(nullptr, QStringLiteral("Empresa de Ejemplo"), QStringLiteral("Listado de clientes"),
                                   QStringLiteral("Período marzo 2026"));
        ps.SetComponentToPrint(&grilla);
        QString error;
        if (!ps.ExportarPDF(pdf, error))
            state.SkipWithError(error.toUtf8().constData());
        // Overwritten each time, so the counter shows the pages of the last iteration and not a
        // sum.
        paginas = ps.PaginasUltimaCorrida();
    }
    QFile::remove(pdf);
    state.counters["paginas"] = paginas;
    state.SetItemsProcessed(state.iterations() * Filas);
}
BENCHMARK(BM_ImpresorComponentesPdf)->Unit(benchmark::kMillisecond);

// The floor: the same cells (read from the same grid model) drawn one drawText each, 45 rows a page.
void BM_CeldasQPainterPdf(benchmark::State& state)
{
    Aplicacion();
    TDBGridJw grilla;
    grilla.SetDataSource(&Datos().ds);
    QAbstractItemModel* m = grilla.model();
    const QString pdf = Archivo("ovln-celdas-bench.pdf");
    // Widths in points, one for each of the four columns the inner loop visits.
    const double anchos[] = {75, 150, 75, 75};
    for (auto _ : state) {
        QPdfWriter w(pdf);
        w.setResolution(300);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        // From here one unit is a point (1/72 inch) on a 300 dpi page: x = 36 lands on device
        // pixel 150.
        p.scale(300 / 72.0, 300 / 72.0);
        QFont f(QStringLiteral("Arial"));
        // A pixel size follows the painter's scale, so 9 means 9 points; a point size would be
        // converted by the resolution and then scaled again.
        f.setPixelSize(9);
        p.setFont(f);
        for (int r = 0; r < Filas; ++r) {
            // The writer starts with a page already open, hence r > 0. Breaks fall at rows 45, 90
            // and so on, giving 112 pages, the last with 5 rows.
            if (r > 0 && r % 45 == 0) {
                w.newPage();
            }
            const double y = 80 + (r % 45) * 15;
            double x = 36;
            for (int c = 0; c < 4; ++c) {
                p.drawText(QRectF(x + 2, y, anchos[c] - 4, 15), Qt::AlignVCenter | Qt::AlignLeft,
                           m->index(r, c).data().toString());
                x += anchos[c];
            }
        }
        p.end();
    }
    QFile::remove(pdf);
    state.SetItemsProcessed(state.iterations() * Filas);
}
BENCHMARK(BM_CeldasQPainterPdf)->Unit(benchmark::kMillisecond);

void BM_ExportacionExcel(benchmark::State& state)
{
    Aplicacion();
    const QString xlsx = Archivo("ovln-excel-bench.xlsx");
    for (auto _ : state) {
        QString error;
        if (!ExportarDataSetAExcel(Datos().t, xlsx, error))
            state.SkipWithError(error.toUtf8().constData());
    }
    QFile::remove(xlsx);
    state.SetItemsProcessed(state.iterations() * Filas);
}
BENCHMARK(BM_ExportacionExcel)->Unit(benchmark::kMillisecond);

// The floor: the same values and formats written straight with libxlsxwriter from the same table.
void BM_LibxlsxwriterDesnudo(benchmark::State& state)
{
    Aplicacion();
    // The C library wants a char pointer in the file system's encoding; the array stays alive so
    // that pointer is valid in every iteration.
    const QByteArray xlsx = QFile::encodeName(Archivo("ovln-xlsx-bench.xlsx"));
    TDataSet& t = Datos().t;
    // The fields are looked up once, outside the timing; each then gives the value of whatever row
    // the cursor is on.
    TField* codigo = t.FieldByName(QStringLiteral("CODIGO"));
    TField* nombre = t.FieldByName(QStringLiteral("NOMBRE"));
    TField* monto = t.FieldByName(QStringLiteral("MONTO"));
    TField* activo = t.FieldByName(QStringLiteral("ACTIVO"));
    for (auto _ : state) {
        lxw_workbook* libro = workbook_new(xlsx.constData());
        lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
        // Index 0 is the plain variant and 1 the filled one. Formats belong to their workbook, so
        // they are made again in each iteration.
        lxw_format* texto[2];
        lxw_format* numero[2];
        for (int k = 0; k < 2; ++k) {
            texto[k] = workbook_add_format(libro);
            format_set_border(texto[k], LXW_BORDER_THIN);
            format_set_num_format(texto[k], "@");
            numero[k] = workbook_add_format(libro);
            format_set_border(numero[k], LXW_BORDER_THIN);
            format_set_num_format(numero[k], "#,##0.00");
            if (k == 1) {
                format_set_pattern(texto[k], LXW_PATTERN_SOLID);
                format_set_bg_color(texto[k], 0xFFFF99);
                format_set_pattern(numero[k], LXW_PATTERN_SOLID);
                format_set_bg_color(numero[k], 0xFFFF99);
            }
        }
        // Sheet row 0 stays empty. Data starts at row 1, where 1 % 2 picks the filled formats, and
        // the shading alternates from there.
        lxw_row_t fila = 1;
        // The previous pass left the shared cursor at the end, so without First() later iterations
        // would write no rows.
        for (t.First(); !t.Eof(); t.Next(), ++fila) {
            const int k = fila % 2;
            worksheet_write_string(hoja, fila, 0, codigo->AsString().toUtf8().constData(), texto[k]);
            worksheet_write_string(hoja, fila, 1, nombre->AsString().toUtf8().constData(), texto[k]);
            worksheet_write_number(hoja, fila, 2, monto->AsFloat(), numero[k]);
            worksheet_write_string(hoja, fila, 3, activo->AsBoolean() ? "Si" : "No", texto[k]);
        }
        // Closing assembles and writes the file, so much of the cost falls here; it also frees the
        // workbook with its sheet and formats.
        if (workbook_close(libro) != LXW_NO_ERROR)
            state.SkipWithError("workbook_close");
    }
    QFile::remove(QFile::decodeName(xlsx));
    state.SetItemsProcessed(state.iterations() * Filas);
}
BENCHMARK(BM_LibxlsxwriterDesnudo)->Unit(benchmark::kMillisecond);

}  // namespace
