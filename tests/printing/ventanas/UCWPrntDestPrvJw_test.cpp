// The screen preview: the destination's pages in the page store, the window's zoom list and page box, and the
// page-range dialog against a recording output and the cups-pdf queue.

#include "VentanasPrueba.h"

#include "printing/ventanas/UCWPrntDestPrvJw.h"
#include "printing/ventanas/uPrntSelection.h"
#include "printing/ventanas/uVistaPaginas.h"

#include "printing/uPrinter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUuid>

using namespace ventanas;

namespace {

struct Grabacion {
    QString Impresora;
    QList<int> Paginas;
    bool Terminada = false;
    bool Abortada = false;
};

class SalidaGrabadora : public ISalidaPaginas {
public:
    SalidaGrabadora(Grabacion& aG, const QString& aImpresora) : G(aG) { G.Impresora = aImpresora; }
    void Comenzar(const QString&, const TAlmacenPaginas&) override {}
    void Pagina(int aNumero, const QPicture&) override { G.Paginas << aNumero; }
    void Terminar() override { G.Terminada = true; }
    void Abortar() override { G.Abortada = true; }
    Grabacion& G;
};

// A document of aPaginas pages, each with its number written on it.
void Documento(TPrntDestPrvJw& d, int aPaginas, const QString& aTitulo = QStringLiteral("Listado"))
{
    d.SetTitle(aTitulo);
    d.BeginDoc();
    for (int p = 1; p <= aPaginas; ++p) {
        if (p > 1)
            d.NewPage();
        d.Print_In_Canvas(0, 0, QStringLiteral("%1 pagina %2 de %3").arg(aTitulo).arg(p).arg(aPaginas));
        d.NewLine(true);
    }
    d.EndDoc();
}

class PreviewTest : public VentanasTest {
protected:
    void TearDown() override
    {
        SetFabricaSalidaPaginas({});
        VentanasTest::TearDown();
    }
};

}  // namespace

TEST_F(PreviewTest, CadaPaginaEnElAlmacenYTodasPreparadas)
{
    TPrntDestPrvJw d;
    int preparadas = 0;
    d.SetOnConfigFontSize([&] { ++preparadas; });
    EXPECT_FALSE(d.VentanaCreada());
    EXPECT_EQ(d.LeftMargin(), 7);
    EXPECT_EQ(d.PrintingMode(), pmScreen);
    Documento(d, 3);
    EXPECT_TRUE(d.VentanaCreada());
    EXPECT_EQ(d.QRPrinter()->PageCount(), 3);
    EXPECT_EQ(preparadas, 3);
    EXPECT_FALSE(d.QRPrinter()->Page(2).isNull());
    // Execute shows the pages modally at the page width, from page 1; they are dropped afterwards.
    int pagina = 0, paginas = 0;
    QString zoom;
    Guion([&](QDialog& v) {
        auto& w = static_cast<TfrmPrntDestPrvJw&>(v);
        pagina = w.QRPreview1->PageNumber();
        paginas = w.QRPreview1->QRPrinter()->PageCount();
        zoom = w.ComboSizeZoom->currentText();
        EXPECT_FALSE(w.Imprimir1->isEnabled());
        EXPECT_TRUE(w.ToolButton4->isEnabled());
    });
    d.Execute();
    EXPECT_EQ(Ventanas, QStringList{QStringLiteral("TfrmPrntDestPrvJw")});
    EXPECT_EQ(pagina, 1);
    EXPECT_EQ(paginas, 3);
    EXPECT_EQ(zoom, QStringLiteral("Ajustar al Ancho"));
    EXPECT_EQ(d.QRPrinter()->PageCount(), 0);
}

TEST_F(PreviewTest, SinAlmacenNoHayPreview)
{
    TfrmPrntDestPrvJw w;
    Guion({});
    w.Preview(true);
    EXPECT_TRUE(Ventanas.isEmpty());
    EXPECT_EQ(Mensajes(), QStringList{MensajeSinQRPrinter});
}

TEST_F(PreviewTest, ZoomLimitadoDe25A200)
{
    EXPECT_EQ(ZoomDeEntrada(ZoomAjustar, QString(), 500, 100), 200);
    EXPECT_EQ(ZoomDeEntrada(ZoomAncho, QString(), 7, 100), 25);
    EXPECT_EQ(ZoomDeEntrada(ZoomAncho, QString(), 83, 100), 83);
    EXPECT_EQ(ZoomDeEntrada(0, QStringLiteral("200 %"), 0, 100), 200);
    EXPECT_EQ(ZoomDeEntrada(3, QStringLiteral("75 %"), 0, 100), 75);
    EXPECT_EQ(ZoomDeEntrada(3, QStringLiteral("x %"), 0, 80), 80);
    EXPECT_EQ(EntradasZoom().size(), 8);

    TPrntDestPrvJw d;
    Documento(d, 2);
    TfrmPrntDestPrvJw& w = d.Ventana();
    w.QRPreview1->SetQRPrinter(d.QRPrinter());
    w.show();
    w.resize(200, 200);
    w.ComboSizeZoom->setCurrentIndex(ZoomAjustar);
    EXPECT_EQ(w.QRPreview1->Zoom(), 25);
    w.resize(4000, 3000);
    w.ComboSizeZoom->setCurrentIndex(ZoomAncho);
    EXPECT_EQ(w.QRPreview1->Zoom(), 200);
    d.SetZoom(50);
    EXPECT_EQ(w.ComboSizeZoom->currentText(), QStringLiteral("50 %"));
    EXPECT_EQ(d.Zoom(), 50);
    w.close();
}

TEST_F(PreviewTest, TeclasDeLaCajaDePagina)
{
    EXPECT_EQ(PaginaDeTecla(Qt::Key_Return, QStringLiteral("3"), 5), 3);
    EXPECT_EQ(PaginaDeTecla(Qt::Key_PageUp, QStringLiteral("1"), 5), 0);
    EXPECT_EQ(PaginaDeTecla(Qt::Key_PageDown, QStringLiteral("5"), 5), 0);

    TPrntDestPrvJw d;
    Documento(d, 5);
    TfrmPrntDestPrvJw& w = d.Ventana();
    w.QRPreview1->SetQRPrinter(d.QRPrinter());
    w.show();
    struct Caso {
        int Desde;
        const char* Texto;
        int Tecla;
        int Pagina;
    } casos[] = {
        {2, "4", Qt::Key_Return, 4},   {2, "0", Qt::Key_Return, 2},   {2, "-1", Qt::Key_Return, 2},
        {2, "6", Qt::Key_Return, 2},   {2, "abc", Qt::Key_Return, 2}, {2, "3", Qt::Key_PageUp, 2},
        {2, "1", Qt::Key_PageUp, 2},   {2, "abc", Qt::Key_PageUp, 2}, {2, "4", Qt::Key_PageDown, 5},
        {2, "5", Qt::Key_PageDown, 2}, {2, "x", Qt::Key_PageDown, 2}, {2, "", Qt::Key_End, 5},
        {4, "", Qt::Key_Home, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Texto) + " " + std::to_string(c.Tecla));
        w.FirstPage();
        for (int i = 1; i < c.Desde; ++i)
            w.NextPage();
        w.NumberPage->setText(QString::fromLatin1(c.Texto));
        QTest::keyClick(w.NumberPage, Qt::Key(c.Tecla));
        EXPECT_EQ(w.QRPreview1->PageNumber(), c.Pagina);
    }
    // The page buttons stop at the ends.
    w.LastPage();
    w.NextPage();
    EXPECT_EQ(w.QRPreview1->PageNumber(), 5);
    EXPECT_EQ(w.NumberPage->text(), QStringLiteral("5"));
    QTest::keyClick(w.NumberPage, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PreviewTest, SeleccionDePaginasContraUnaSalidaGrabadora)
{
    TPrntDestPrvJw d;
    Documento(d, 20);
    TfrmPrntDestPrvJw& w = d.Ventana();
    w.QRPreview1->SetQRPrinter(d.QRPrinter());
    Grabacion g;
    SetFabricaSalidaPaginas([&](const QString& aImpresora) {
        g = Grabacion{};
        return std::make_unique<SalidaGrabadora>(g, aImpresora);
    });
    struct Caso {
        const char* Texto;
        QList<int> Paginas;
        QString Mensaje;
        bool Cierra;
    };
    QList<int> cinco;
    for (int p = 5; p <= 12; ++p)
        cinco << p;
    const Caso casos[] = {
        {"5-12,14", cinco + QList<int>{14}, QString(), true},
        {"12-5", {12}, QString(), true},
        {"1,3", {1, 3}, QString(), true},
        {"1-3-5", {1, 2, 3, 4, 5}, QString(), true},
        {"1, 3", {}, MensajeSecuenciaPaginas, false},
        {"1-", {}, MensajeSecuenciaPaginas, false},
        {"-3", {}, MensajeSecuenciaPaginas, false},
        {"2a", {}, MensajeSecuenciaPaginas, false},
        {"99999999999999999999", {}, MensajeSecuenciaPaginas, false},
        {"25-30,40", {}, MensajeSeleccionPaginas, true},
        {"  ", {}, MensajeSinPaginas, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Texto);
        Cajas->Cajas.clear();
        g = Grabacion{};
        TFrmPrint dlg;
        bool cerro = false;
        Guion([&](QDialog&) {
            dlg.RB_SelPag->click();
            EXPECT_TRUE(dlg.EPages->isEnabled());
            dlg.EPages->setText(QString::fromLatin1(c.Texto));
            QTest::keyClick(dlg.EPages, Qt::Key_Return);
            cerro = !dlg.isVisible();
        });
        dlg.Imprimir(w.QRPreview1);
        EXPECT_EQ(g.Paginas, c.Paginas);
        EXPECT_EQ(g.Terminada, !c.Paginas.isEmpty());
        EXPECT_EQ(Mensajes(), c.Mensaje.isEmpty() ? QStringList() : QStringList{c.Mensaje});
        EXPECT_EQ(cerro, c.Cierra);
    }
    // The page on view, and every page on the preview's printer.
    w.FirstPage();
    w.NextPage();
    w.NextPage();
    for (QRadioButton* TFrmPrint::*boton : {&TFrmPrint::RB_PagAct, &TFrmPrint::RB_Todos}) {
        g = Grabacion{};
        TFrmPrint dlg;
        Guion([&](QDialog&) {
            (dlg.*boton)->click();
            dlg.Button1->click();
        });
        dlg.Imprimir(w.QRPreview1);
        if (boton == &TFrmPrint::RB_PagAct) {
            EXPECT_EQ(g.Paginas, QList<int>{3});
        } else {
            EXPECT_EQ(g.Paginas.size(), 20);
        }
        EXPECT_TRUE(g.Terminada);
    }
}

TEST_F(PreviewTest, TodoEnLaColaCupsPdf)
{
    const int i = int(Printer().Printers().indexOf(St.PdfQueue));
    ASSERT_GE(i, 0);
    Printer().SetPrinterIndex(i);
    const QString titulo = QStringLiteral("Preview-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    TPrntDestPrvJw d;
    Documento(d, 3, titulo);
    int trabajo = 0;
    SetFabricaSalidaPaginas([&](const QString& aImpresora) {
        struct Salida : TSalidaImpresora {
            Salida(const QString& n, int& t) : TSalidaImpresora(n), T(t) {}
            void Terminar() override
            {
                TSalidaImpresora::Terminar();
                T = Trabajo();
            }
            int& T;
        };
        return std::make_unique<Salida>(aImpresora, trabajo);
    });
    Guion([&](QDialog& v) {
        auto* w = qobject_cast<TfrmPrntDestPrvJw*>(&v);
        if (!w)
            return;
        Guion([](QDialog& p) { static_cast<TFrmPrint&>(p).Button1->click(); });
        w->ToolButton4->trigger();
    });
    d.Execute();
    ASSERT_GT(trabajo, 0);
    ASSERT_TRUE(WaitJobDone(St.PdfQueue, trabajo));
    const QStringList files = CupsPdfFiles(St, titulo);
    ASSERT_EQ(files.size(), 1);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {files[0]});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
    // Each page carries its line (the queue's own conversion keeps the glyphs, not their letters).
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {files[0], QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QStringList paginas = QString::fromUtf8(texto.readAllStandardOutput()).split(u'\f');
    ASSERT_GE(paginas.size(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_GE(paginas[p].trimmed().size(), 20) << p;
    for (const QString& f : files)
        QFile::remove(f);
}
