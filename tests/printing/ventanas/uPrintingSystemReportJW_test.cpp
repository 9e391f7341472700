// The component printer: which components it takes, the title area, the printer chosen by name, and pages of a
// grid, a tree and a text document written as PDF (read back with pdftotext), shown in the preview and printed on
// the private print server.

#include "ComponentesPrueba.h"

#include "printing/ventanas/UCWPrntDestPrvJw.h"
#include "printing/ventanas/uAlmacenPaginas.h"
#include "printing/ventanas/uPrintingSystemReportJW.h"

#include "localisation/LocalisationStartup.h"
#include "platform/rtl/ResourceStrings.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWStdJw.h"
#include "controls/UdxDBGRidJW.h"
#include "controls/uControlesEntorno.h"

#include <QVBoxLayout>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace componentesprueba;

// A grid of another name: the printer takes classes by their exact name only.
class TGrillaPropia : public TDBGridJw {
    Q_OBJECT
public:
    using TDBGridJw::TDBGridJw;
};

// A class of an accepted name for which the printer has no link.
class TChart : public QWidget {
    Q_OBJECT
};

namespace {

// Subtitles travel as one string, parted by line breaks; these three fill the title area.
QString Subtitulos() { return QStringLiteral("Período marzo 2026\nSucursal EMP01\nSólo documentos vigentes"); }

// Each run gets a fresh printer, because links add up inside one and a table can switch its title
// off. The print title is also the name under which the print server lists the job.
std::unique_ptr<TPrintingSystemReportJW> Impresor()
{
    auto ps = std::make_unique<TPrintingSystemReportJW>(nullptr, QStringLiteral("Empresa de Prueba S.A."),
                                                        QStringLiteral("Listado de clientes"), Subtitulos());
    ps->SetPrintTitle(QStringLiteral("Vandrel - Listado de clientes"));
    return ps;
}

}  // namespace

TEST(PrintingSystemReportJWReglas, TituloImpresorasYPie)
{
    // Three subtitles under a one-line title of height H with the 20-point font: 5 × MulDiv(H, 10, 20) + H.
    const struct {
        // The expected heights follow (Subtitulos + 2) × MulDiv(height of one line, 10, Tamano) +
        // H, and MulDiv rounds halves up. For the third case 46 over 2 lines is 23, 23 × 10 / 20 =
        // 11.5 becomes 12, and 2 × 12 + 46 = 70. Zero lines count as one, as the second case
        // shows.
        int H, Lineas, Subtitulos, Tamano, Alto;
    } casos[] = {
        {23, 1, 3, 20, 5 * 12 + 23}, {23, 0, 3, 20, 5 * 12 + 23}, {46, 2, 0, 20, 2 * 12 + 46},
        {25, 1, 1, 20, 3 * 13 + 25}, {30, 1, 2, 10, 4 * 30 + 30},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AltoTitulo(c.H, c.Lineas, c.Subtitulos, c.Tamano), c.Alto) << c.H << " " << c.Lineas;
    // Both fit the first size times 10 over 20, so the subtitles stay at half of it when it grows.
    EXPECT_EQ(TamanoSubtitulos(20, 20), 10);
    EXPECT_EQ(TamanoSubtitulos(30, 20), 15);
    // A blank line stands before the first subtitle and another after the last.
    EXPECT_EQ(TextoSubtitulos({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("\na\nb\n\n"));

    const QStringList impresoras{QStringLiteral("Oficina"), QStringLiteral("PDF"), QStringLiteral("Bodega"),
                                 QStringLiteral("pdf")};
    EXPECT_EQ(IndiceImpresora(impresoras, QStringLiteral("Pdf")), 3);  // two matches: the later one
    EXPECT_EQ(IndiceImpresora(impresoras, QStringLiteral("bodega")), 2);
    EXPECT_EQ(IndiceImpresora(impresoras, QStringLiteral("Bodega ")), -1);  // untrimmed
    EXPECT_EQ(IndiceImpresora(impresoras, QStringLiteral("  ")), -1);
    EXPECT_EQ(IndiceImpresora({}, QStringLiteral("PDF")), -1);

    EXPECT_EQ(TextoPagina(3, 5), QStringLiteral("Página 3 de 5"));
    // The seconds are cut, not rounded: 09:04:59 stays 09:04.
    EXPECT_EQ(TextoFechaImpresion(EncodeDateTime(2026, 3, 5, 9, 4, 59, 0)), QStringLiteral("05/03/2026 09:04"));
}

TEST_F(ComponentesTest, AceptaPorElNombreExactoDeLaClase)
{
    TDBGridJw grilla;
    TDxDbgridJW grillaDx;
    QTableView tabla;
    QTableWidget tablaW;
    QTreeView arbol;
    QTreeWidget arbolW;
    QTextEdit texto;
    QListWidget lista;
    QLabel imagen;
    TGrillaPropia propia;
    QPlainTextEdit plano;
    TMemoJw memo;
    QWidget widget;
    TChart grafico;
    // Clase is the name the link reports, not that of the Qt class: both grids answer TdxDBGrid,
    // and a QTableView and a QTableWidget get different names though one derives from the other.
    const struct {
        QObject* Componente;
        const char* Clase;  // "" refused
    } casos[] = {
        {&grilla, "TdxDBGrid"},
        {&grillaDx, "TdxDBGrid"},
        {&tabla, "TcxGrid"},
        {&tablaW, "TStringGrid"},
        {&arbol, "TdxTreeList"},
        {&arbolW, "TTreeView"},
        {&texto, "TcxRichEdit"},
        {&lista, "TListBox"},
        {&imagen, "TImage"},
        {&propia, ""},
        {&plano, ""},
        {&memo, ""},
        {&widget, ""},
        {nullptr, ""},
    };
    for (const auto& c : casos) {
        TPrintingSystemReportJW ps(nullptr, QStringLiteral("EMP01"), QStringLiteral("T"), QString());
        // An accepted grid goes in first, so that a refusal can be seen to clear the component:
        // ComponentToPrint turns null while the grid's link stays and Links remains at 1.
        ps.SetComponentToPrint(&grilla);
        const QString clase = QString::fromLatin1(c.Clase);
        if (clase.isEmpty()) {
            try {
                ps.SetComponentToPrint(c.Componente);
                // Reached only when the call didn't throw, which would otherwise pass unnoticed.
                ADD_FAILURE() << "aceptado";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("No es un componente valido."));
            }
            EXPECT_EQ(ps.ComponentToPrint(), nullptr);
            EXPECT_EQ(ps.Links(), 1);
        } else {
            ps.SetComponentToPrint(c.Componente);
            EXPECT_EQ(ps.ComponentToPrint(), c.Componente);
            EXPECT_EQ(ps.Links(), 2);  // every accepted component adds a link, the newest is current
            EXPECT_EQ(ps.ClaseLinkActual(), clase);
        }
    }
    // An accepted name without a link: nothing changes.
    TPrintingSystemReportJW ps(nullptr, QStringLiteral("EMP01"), QStringLiteral("T"), QString());
    // Unlike a refused class, which throws and clears the component, an accepted name without a
    // link is passed over silently and the earlier component stays current.
    ps.SetComponentToPrint(&texto);
    ps.SetComponentToPrint(&grafico);
    EXPECT_EQ(ps.ComponentToPrint(), &texto);
    EXPECT_EQ(ps.Links(), 1);
}

TEST_F(ComponentesTest, GrillaDeDoscientasFilasEnCincoPaginas)
{
    TablaListado datos(200);
    TDBGridJw grilla;
    // Font and size are fixed because the count of five pages depends on the height of the rows.
    QFont fuente(QStringLiteral("Arial"));
    fuente.setPointSize(10);
    grilla.setFont(fuente);
    grilla.SetDataSource(&datos.ds);
    grilla.setColumnWidth(1, 200);
    auto ps = Impresor();
    ps->SetComponentToPrint(&grilla);
    const QString pdf = Tmp(QStringLiteral("grilla.pdf"));
    QString error;
    ASSERT_TRUE(ps->ExportarPDF(pdf, error)) << error.toStdString();
    // The date is taken once per run and kept, so the text in FechaUltimaCorrida is the one
    // printed on the pages.
    EXPECT_EQ(ps->FechaUltimaCorrida(), QStringLiteral("05/03/2026 14:07"));
    ASSERT_EQ(PaginasPdf(pdf), 5);
    EXPECT_EQ(ps->PaginasUltimaCorrida(), 5);

    const QString primera = TextoPdf(pdf, 1);
    for (const char* t : {"Empresa de Prueba S.A.", "Listado de clientes", "Período marzo 2026", "Sucursal EMP01",
                          "Sólo documentos vigentes", "Código", "EMP001", "Cliente de prueba 1", "1,000.50",
                          "Página 1 de 5", "05/03/2026 14:07"})
        EXPECT_TRUE(primera.contains(QString::fromUtf8(t))) << t;
    // The rows follow each other over the pages; the title is on the first page only; the date is the same on
    // every page though the clock moved on.
    int siguiente = 1;
    // siguiente is the next code to look for. It moves on only while the page holds it, so a
    // missing or misplaced row stops it for good and the final value falls short of 201, one past
    // the last of 200 rows.
    for (int pagina = 1; pagina <= 5; ++pagina) {
        const QString texto = TextoPdf(pdf, pagina);
        EXPECT_TRUE(texto.contains(TextoPagina(pagina, 5))) << pagina;
        EXPECT_TRUE(texto.contains(QStringLiteral("05/03/2026 14:07"))) << pagina;
        EXPECT_TRUE(texto.contains(QStringLiteral("Código"))) << pagina;  // the column titles on every page
        EXPECT_EQ(texto.contains(QStringLiteral("Listado de clientes")), pagina == 1);
        // Padding to three digits matches the codes and keeps one from being found inside another.
        while (texto.contains(QStringLiteral("EMP%1").arg(siguiente, 3, 10, QChar(u'0'))))
            ++siguiente;
    }
    EXPECT_EQ(siguiente, 201);
    EXPECT_TRUE(TextoPdf(pdf, 3).contains(QStringLiteral("Página 3 de 5")));
}

// A grid of amounts past a 32-bit integer, up to the database's largest, its columns sized to their contents as the
// windows size them: every amount and the footer's total print whole (the footer in bold is wider than on screen).
TEST_F(ComponentesTest, ImportesGrandesYSuTotalSeImprimenEnteros)
{
    TablaListado datos(3);
    // 2147483648 is one past the largest signed 32-bit integer. The three add up to
    // 10005717491953.99, the total looked for below.
    const double importes[] = {3570008306.0, 9999999999999.99, 2147483648.0};
    TField* monto = datos.t.FieldByName(QStringLiteral("MONTO"));
    int i = 0;
    for (datos.t.First(); !datos.t.Eof(); datos.t.Next()) {
        datos.t.Edit();
        monto->SetAsFloat(importes[i++]);
        datos.t.Post();
    }
    QWidget ventana;
    auto* caja = new QVBoxLayout(&ventana);
    auto* grilla = new TDBGridJw(&ventana);
    caja->addWidget(grilla);
    grilla->SetDataSource(&datos.ds);
    // The total gets a format of its own with a currency sign, which also tells it apart from the
    // amounts in the page's text.
    grilla->AgregarResumen({QStringLiteral("MONTO"), trSuma, QStringLiteral("$ #,##0.00")});
    ventana.resize(900, 300);
    // The columns are sized after the window is shown, so the widths come from a grid that has
    // been laid out.
    ventana.show();
    grilla->resizeColumnsToContents();
    auto ps = Impresor();
    ps->SetComponentToPrint(grilla);
    const QString pdf = Tmp(QStringLiteral("importes.pdf"));
    QString error;
    ASSERT_TRUE(ps->ExportarPDF(pdf, error)) << error.toStdString();
    const QString texto = TextoPdf(pdf);
    for (const char* t : {"3,570,008,306.00", "9,999,999,999,999.99", "2,147,483,648.00", "$ 10,005,717,491,953.99"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(t))) << t << "\n" << texto.toStdString();
}

// A check cell prints the store's check texts: a ticked box "Verdadero", a clear one "Falso" (the grid's check
// column, and a table's tri-state items), an undetermined one nothing at all, never the ticked box's text.
TEST_F(ComponentesTest, CeldasDeMarcaImprimenLosTextosDelAlmacen)
{
    // Changes made to the store by an earlier test must not reach the expected texts, so it is
    // reset before the translators run.
    ResetResourceStrings();
    RunTranslators();
    TablaListado datos(2);  // EMP001 clear, EMP002 ticked
    TDBGridJw grilla;
    grilla.SetDataSource(&datos.ds);
    grilla.SetColumnaMarca(QStringLiteral("ACTIVO"));

    QStandardItemModel modelo(3, 2);
    const Qt::CheckState estados[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    for (int f = 0; f < 3; ++f) {
        modelo.setItem(f, 0, new QStandardItem(QStringLiteral("FILA%1").arg(f + 1)));
        auto* marca = new QStandardItem;
        marca->setCheckable(true);
        marca->setUserTristate(true);
        marca->setCheckState(estados[f]);
        modelo.setItem(f, 1, marca);
    }
    QTableView tabla;
    tabla.setModel(&modelo);

    // Each call prints with a new printer to the same file name and reads that file before
    // returning, so the results of earlier calls are unaffected.
    const auto lineas = [this](QObject* aComponente) {
        auto ps = Impresor();
        ps->SetComponentToPrint(aComponente);
        const QString pdf = Tmp(QStringLiteral("marcas.pdf"));
        QString error;
        EXPECT_TRUE(ps->ExportarPDF(pdf, error)) << error.toStdString();
        return TextoPdf(pdf).split(u'\n');
    };
    // pdftotext pads columns with runs of blanks; simplified folds them into one, so a printed row
    // reads as its cells parted by single spaces.
    const auto linea = [](const QStringList& aLineas, const QString& aClave) {
        const QStringList l = aLineas.filter(aClave);
        return l.isEmpty() ? QString() : l.first().simplified();
    };
    const QStringList deGrilla = lineas(&grilla);
    EXPECT_TRUE(linea(deGrilla, QStringLiteral("EMP001")).endsWith(QStringLiteral(" Falso")))
        << linea(deGrilla, QStringLiteral("EMP001")).toStdString();
    EXPECT_TRUE(linea(deGrilla, QStringLiteral("EMP002")).endsWith(QStringLiteral(" Verdadero")))
        << linea(deGrilla, QStringLiteral("EMP002")).toStdString();

    const QStringList deTabla = lineas(&tabla);
    // Here the whole line is compared, so for FILA3 nothing may follow the key: an undetermined
    // box that printed a text would fail.
    EXPECT_EQ(linea(deTabla, QStringLiteral("FILA1")), QStringLiteral("FILA1 Verdadero"));
    EXPECT_EQ(linea(deTabla, QStringLiteral("FILA2")), QStringLiteral("FILA2 Falso"));
    EXPECT_EQ(linea(deTabla, QStringLiteral("FILA3")), QStringLiteral("FILA3"));

    // The printer reads the store at each run.
    ResourceStrings().Set(QStringLiteral("cxSEditCheckBoxChecked"), QStringLiteral("Sí"));
    EXPECT_EQ(linea(lineas(&tabla), QStringLiteral("FILA1")), QStringLiteral("FILA1 Sí"));
    // Puts back the text changed above, so later tests in this process don't print it.
    ResetResourceStrings();
}

TEST_F(ComponentesTest, ArbolTextoEImagen)
{
    // The branches are never expanded, so finding the child accounts in the PDF shows that a tree
    // prints whole, and not just the rows open on screen.
    QTreeWidget arbol;
    arbol.setHeaderLabels({QStringLiteral("Cuenta"), QStringLiteral("Saldo")});
    auto* activo = new QTreeWidgetItem(&arbol, {QStringLiteral("Activo"), QStringLiteral("1.500")});
    new QTreeWidgetItem(activo, {QStringLiteral("Caja EMP01"), QStringLiteral("500")});
    auto* banco = new QTreeWidgetItem(activo, {QStringLiteral("Bancos"), QStringLiteral("1.000")});
    new QTreeWidgetItem(banco, {QStringLiteral("Banco de ejemplo"), QStringLiteral("1.000")});
    new QTreeWidgetItem(&arbol, {QStringLiteral("Pasivo"), QStringLiteral("0")});
    arbol.setColumnWidth(0, 250);

    QTextEdit texto;
    QString parrafos;
    // Enough paragraphs to overrun a page; the count of pages depends on fonts, so the expected
    // text leaves the total open.
    for (int i = 1; i <= 150; ++i)
        parrafos += QStringLiteral("<p>Párrafo %1 del informe de prueba.</p>").arg(i);
    texto.setHtml(parrafos);

    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    QLabel imagen;
    imagen.setPixmap(QPixmap::fromImage(img));

    const struct {
        QObject* Componente;
        QStringList Textos;
    } casos[] = {
        {&arbol, {"Cuenta", "Activo", "Caja EMP01", "Banco de ejemplo", "Pasivo", "Página 1 de 1"}},
        {&texto, {"Párrafo 1 del informe", "Párrafo 150 del informe", "Página 1 de "}},
        {&imagen, {"Página 1 de 1"}},
    };
    for (const auto& c : casos) {
        auto ps = Impresor();
        ps->SetComponentToPrint(c.Componente);
        const QString pdf = Tmp(QStringLiteral("componente.pdf"));
        QString error;
        ASSERT_TRUE(ps->ExportarPDF(pdf, error)) << error.toStdString();
        const QString todo = TextoPdf(pdf);
        for (const QString& t :
             c.Textos + QStringList{QStringLiteral("Listado de clientes"), QStringLiteral("Sucursal EMP01"),
                                    QStringLiteral("Empresa de Prueba S.A."), ps->FechaUltimaCorrida()})
            EXPECT_TRUE(todo.contains(t)) << ps->ClaseLinkActual().toStdString() << ": " << t.toStdString();
        if (c.Componente == &texto) {
            // A long text runs over several pages, each numbered of the total.
            const int paginas = PaginasPdf(pdf);
            EXPECT_GT(paginas, 2);
            EXPECT_TRUE(TextoPdf(pdf, paginas).contains(TextoPagina(paginas, paginas)));
        }
    }
}

TEST_F(ComponentesTest, LaTablaImprimeSusSubtitulosComoTituloSinTituloDibujado)
{
    QStandardItemModel modelo(3, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Folio"), QStringLiteral("Total")});
    for (int r = 0; r < 3; ++r)
        modelo.setItem(r, 0, new QStandardItem(QStringLiteral("F%1").arg(r + 1)));
    QTableView tabla;
    tabla.setModel(&modelo);
    auto ps = Impresor();
    EXPECT_TRUE(ps->IncludeTitle());
    ps->SetComponentToPrint(&tabla);
    // Giving a QTableView to the printer switches IncludeTitle off as a side effect, so the title
    // is absent while the subtitles still print. The flag is therefore worth reading only after
    // SetComponentToPrint.
    EXPECT_FALSE(ps->IncludeTitle());
    const QString pdf = Tmp(QStringLiteral("tabla.pdf"));
    QString error;
    ASSERT_TRUE(ps->ExportarPDF(pdf, error)) << error.toStdString();
    const QString texto = TextoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Período marzo 2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("F3")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Listado de clientes")));

    // A table wider than the page is scaled down to its width: its last column is printed too.
    QTableWidget ancha(2, 16);
    for (int c = 0; c < 16; ++c) {
        ancha.setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("Col%1").arg(c + 1)));
        // Sixteen columns of 120 make 1920 pixels, well over the width of a page.
        ancha.setColumnWidth(c, 120);
    }
    // The only filled cell sits in the last row and column, which would be the first to be lost if
    // the print were cut at the page's edge.
    ancha.setItem(1, 15, new QTableWidgetItem(QStringLiteral("UltimaCelda")));
    auto ps2 = Impresor();
    ps2->SetComponentToPrint(&ancha);
    // A QTableWidget keeps the title, unlike the QTableView above, though it derives from it; the
    // class name decides.
    EXPECT_TRUE(ps2->IncludeTitle());
    ASSERT_TRUE(ps2->ExportarPDF(pdf, error)) << error.toStdString();
    const QString anchoTexto = TextoPdf(pdf);
    for (const char* t : {"Col1", "Col16", "UltimaCelda", "Listado de clientes"})
        EXPECT_TRUE(anchoTexto.contains(QString::fromLatin1(t))) << t;
}

TEST_F(ComponentesTest, VistaPreviaImpresoraYDialogoCancelado)
{
    TablaListado datos(60);
    TDBGridJw grilla;
    grilla.SetDataSource(&datos.ds);
    auto ps = Impresor();
    ps->SetComponentToPrint(&grilla);

    // The preview gets every page, on A4 in points.
    TPaginasImpresas vistas;
    SetVistaPreviaComponente([&](const TPaginasImpresas& p) { vistas = p; });
    ps->Execute(tdPreview);
    SetVistaPreviaComponente({});
    EXPECT_EQ(vistas.Paginas.size(), ps->PaginasUltimaCorrida());
    // Without a double the pages go to the preview window "Presentación Preliminar", modal.
    int enVentana = 0;
    // Stands in for the modal loop: it reads the page count while the window is there and answers
    // Rejected at once.
    SetEjecutorDialogos([&](QDialog& d) {
        if (auto v = qobject_cast<TfrmPrntDestPrvJw*>(&d))
            enVentana = v->QRPrinter()->PageCount();
        return int(QDialog::Rejected);
    });
    ps->Execute(tdPreview);
    SetEjecutorDialogos({});
    EXPECT_EQ(enVentana, ps->PaginasUltimaCorrida());
    EXPECT_GE(vistas.Paginas.size(), 2);
    // A4 is 210 mm wide, and 210 / 25.4 × 72 = 595.28 points.
    EXPECT_NEAR(vistas.TamanoPt.width(), 595.3, 0.5);
    EXPECT_EQ(vistas.Titulo, QStringLiteral("Vandrel - Listado de clientes"));

    // By name (another letter case) on the cups-pdf queue, without dialog even for tdSelection.
    ASSERT_FALSE(St.PdfQueue.isEmpty());
    // PrinterName must give back the queue's own spelling and not the lower-case text passed here.
    ps->Execute(tdSelection, St.PdfQueue.toLower());
    ASSERT_EQ(ps->Trabajos().size(), 1);
    EXPECT_EQ(Printer().PrinterName(), St.PdfQueue);
    // The server works on the job after Execute has returned, so the files are looked for only
    // once the job is done.
    ASSERT_TRUE(WaitJobDone(St.PdfQueue, ps->Trabajos()[0]));
    const QStringList archivos = CupsPdfFiles(St, QStringLiteral("Vandrel"));
    ASSERT_FALSE(archivos.isEmpty());
    // cups-pdf writes the glyphs again without their text, so the pages are counted.
    const int paginas = PaginasPdf(archivos.last());
    // Removed after counting, so a later search for files of this name doesn't find them.
    for (const QString& a : archivos)
        QFile::remove(a);
    EXPECT_EQ(paginas, ps->PaginasUltimaCorrida());

    // A print dialog cancelled prints nothing.
    int dialogos = 0;
    SetEjecutorDialogos([&](QDialog&) {
        ++dialogos;
        return int(QDialog::Rejected);
    });
    // The queue may still list the job printed above, so the count is compared with this figure
    // and not with zero.
    const int antes = TrabajosDe(St.PdfQueue, QStringLiteral("Vandrel - Listado de clientes"));
    // Without a printer name tdSelection asks the user, and the cancelled answer must leave the
    // list of jobs at the one from before.
    ps->Execute(tdSelection);
    SetEjecutorDialogos({});
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(ps->Trabajos().size(), 1);
    EXPECT_EQ(TrabajosDe(St.PdfQueue, QStringLiteral("Vandrel - Listado de clientes")), antes);
}

TEST_F(ComponentesTest, TextoDeLosComponentes)
{
    TablaListado datos(2);
    TDBGridJw grilla;
    grilla.SetDataSource(&datos.ds);
    // Cells are parted by tabs and rows by line breaks, with no break at the end. Fields without a
    // label show their name, and ACTIVO, not made a check column here, reads False and True.
    EXPECT_EQ(TextoComponente(&grilla), QStringLiteral("Código\tNombre\tMONTO\tACTIVO\n"
                                                       "EMP001\tCliente de prueba 1\t1,000.50\tFalse\n"
                                                       "EMP002\tCliente de prueba 2\t2,001.00\tTrue"));
    QTreeWidget arbol;
    arbol.setHeaderLabels({QStringLiteral("Cuenta"), QStringLiteral("Saldo")});
    // The tab inside the second cell must come out as a space, or it would split the cell in two;
    // the child row is indented by two blanks.
    auto* a = new QTreeWidgetItem(&arbol, {QStringLiteral("Activo"), QStringLiteral("1\t5")});
    new QTreeWidgetItem(a, {QStringLiteral("Caja"), QStringLiteral("5")});
    EXPECT_EQ(TextoComponente(&arbol), QStringLiteral("Cuenta\tSaldo\nActivo\t1 5\n  Caja\t5"));
    QListWidget lista;
    lista.addItems({QStringLiteral("uno"), QStringLiteral("dos")});
    EXPECT_EQ(TextoComponente(&lista), QStringLiteral("uno\ndos"));
    QTextEdit texto;
    texto.setPlainText(QStringLiteral("línea 1\nlínea 2"));
    EXPECT_EQ(TextoComponente(&texto), QStringLiteral("línea 1\nlínea 2"));
    // An image has no text, so the result is empty and not an error.
    QLabel imagen;
    EXPECT_EQ(TextoComponente(&imagen), QString());
}

#include "uPrintingSystemReportJW_test.moc"
