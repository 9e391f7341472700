// A listing window offscreen sends its grid to every destination through the real chooser: the preview (a double),
// the cups-pdf queue, a text file, Excel (read back with openpyxl), mail (a recording xdg-email first on PATH) and a
// PDF through the template engine. Cancelled dialogs print and write nothing.

#include "ComponentesPrueba.h"
#include "RespuestasDialogos.h"

#include "printing/ventanas/UCWPrntDestDlgJw.h"
#include "printing/ventanas/UFrmDestinosExportacion.h"
#include "printing/ventanas/UQxFlatListView.h"
#include "printing/ventanas/uPrintingSystemReportJW.h"
#include "printing/ventanas/uSendMailMAPI.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include "controls/UCWDBGridJw.h"
#include "controls/uControlesEntorno.h"
#include "platform/rtl/Codecs.h"
#include "printing/uPrntDestReporter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <deque>

using namespace componentesprueba;

class TfrmListadoPrueba : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmListadoPrueba(QWidget* aOwner) : TfrmAncestroImpresionERP(aOwner), Datos(12)
    {
        Grilla = new TDBGridJw(this);
        Grilla->SetDataSource(&Datos.ds);
        Grilla->setColumnWidth(1, 200);
        setCentralWidget(Grilla);
        SetTituloReporte(QStringLiteral("Listado de clientes"));
        SetSubTitulosReporte(QStringLiteral("Período marzo 2026"));
        SetComponenteAImpremir(Grilla);
        SetNombreListadoActual(QStringLiteral("clientes"));
        PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmTxtFile, pmSelection, pmExcel, pmOutLook, pmPDF});
    }
    TablaListado Datos;
    TDBGridJw* Grilla;
};

namespace {

class ListadoTest : public ComponentesTest {
protected:
    void SetUp() override
    {
        ComponentesTest::SetUp();
        // The recording mail composer, first on PATH.
        const QString bin = Tmp(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile stub(bin + QStringLiteral("/xdg-email"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\n"
                   "d=$(dirname \"$0\")\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/registro.txt\"\n"
                   "exit $(cat \"$d/salida\" 2>/dev/null || echo 0)\n");
        stub.close();
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + FPath);
        QDir().mkpath(Tmp(QStringLiteral("documentos")));
        SetCarpetaDocumentosImpresion([this] { return Tmp(QStringLiteral("documentos")); });
        SetAbrirArchivoExportado([this](const QString& a) { Abiertos << a; });
        SetVistaPreviaComponente([this](const TPaginasImpresas& p) { Vistas << p; });
        Frm.reset(TfrmAncestroInicialERP::Crear<TfrmListadoPrueba>(nullptr));
    }
    void TearDown() override
    {
        Frm.reset();
        SetVistaPreviaComponente({});
        SetAbrirArchivoExportado({});
        SetCarpetaDocumentosImpresion({});
        qputenv("PATH", FPath);
        ComponentesTest::TearDown();
    }
    QStringList Registro() const
    {
        QFile f(Tmp(QStringLiteral("bin/registro.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

    std::unique_ptr<TfrmListadoPrueba> Frm;
    QList<TPaginasImpresas> Vistas;
    QStringList Abiertos;

private:
    QByteArray FPath;
};

}  // namespace

TEST_F(ListadoTest, PantallaImpresoraYSeleccionCanceladaOElegida)
{
    TfrmListadoPrueba& f = *Frm;
    {
        // The chooser cancelled: nothing.
        TRespuestas r;
        r.Cancelar();
        f.Imprimir();
    }
    EXPECT_TRUE(Vistas.isEmpty());
    {
        TRespuestas r;
        r.Destino(Qt::Key_P);
        f.Imprimir();
    }
    ASSERT_EQ(Vistas.size(), 1);
    EXPECT_EQ(f.PrintingDestination(), pmScreen);
    EXPECT_EQ(Vistas[0].Paginas.size(), 1);
    EXPECT_EQ(Vistas[0].Titulo, QStringLiteral("Listado de clientes"));
    EXPECT_FALSE(f.HayPSReportJW());  // a new component printer for every print

    ASSERT_TRUE(SeleccionarCola(St.PdfQueue));
    // Titles of this test's own, so that a job or a file found by its title is the one this print made.
    const QString rapida = QStringLiteral("Rapida-EMP-%1").arg(QCoreApplication::applicationPid());
    const QString elegida = QStringLiteral("Elegida-EMP-%1").arg(QCoreApplication::applicationPid());
    f.SetTituloReporte(elegida);
    {
        // The printer chosen in the print dialog is cancelled: nothing is printed.
        TRespuestas r;
        r.Destino(Qt::Key_S).Cancelar();
        f.Imprimir();
    }
    EXPECT_EQ(TrabajosDe(St.PdfQueue, elegida), 0);
    f.SetTituloReporte(rapida);
    {
        TRespuestas r;
        r.Destino(Qt::Key_I);
        f.Imprimir();
    }
    f.SetTituloReporte(elegida);
    {
        TRespuestas r;
        r.Destino(Qt::Key_S).Impresora(St.PdfQueue);
        f.Imprimir();
    }
    EXPECT_EQ(f.PrintingDestination(), pmSelection);
    EXPECT_EQ(TrabajosDe(St.PdfQueue, rapida), 1);
    EXPECT_EQ(TrabajosDe(St.PdfQueue, elegida), 1);
    EXPECT_EQ(Printer().PrinterName(), St.PdfQueue);
    // The one-page listing: once on the printer, twice (the copies of the print dialog) on the chosen printer.
    for (const auto& [titulo, paginas] : {std::pair{rapida, 1}, std::pair{elegida, 2}}) {
        QElapsedTimer reloj;
        reloj.start();
        QStringList archivos;
        while ((archivos = CupsPdfFiles(St, titulo)).isEmpty() && reloj.elapsed() < 60000)
            QThread::msleep(200);
        ASSERT_EQ(archivos.size(), 1) << titulo.toStdString();
        int leidas = -1;
        for (int i = 0; i < 300 && (leidas = PaginasPdf(archivos[0])) != paginas; ++i)
            QThread::msleep(200);  // the file may still be being written
        EXPECT_EQ(leidas, paginas) << titulo.toStdString();
        QFile::remove(archivos[0]);
    }
}

TEST_F(ListadoTest, UnClicEnImprimirEsUnaEleccionYUnArchivo)
{
    // The print action as the toolbar and the menu run it: one chooser per click, whatever the answer, and one file
    // for a text export (a second chooser after it, or after Cancelar, fails the answers).
    TfrmListadoPrueba& f = *Frm;
    f.actImprimir->setEnabled(true);  // as on the shown window
    {
        TRespuestas r;
        r.Cancelar();
        f.actImprimir->trigger();
    }
    EXPECT_TRUE(Vistas.isEmpty());
    {
        TRespuestas r;
        r.Destino(Qt::Key_T).Archivo(Tmp(QStringLiteral("unclic")));
        f.actImprimir->trigger();
    }
    EXPECT_EQ(QDir(Tmp(QString())).entryList({QStringLiteral("unclic*")}), QStringList{QStringLiteral("unclic.txt")});
    {
        TRespuestas r;
        r.Destino(Qt::Key_P);
        f.actImprimir->trigger();
    }
    EXPECT_EQ(Vistas.size(), 1);
}

TEST_F(ListadoTest, GuardarATextoDejaAbiertaLaVentanaModal)
{
    // A listing shown modally (as the book windows are) stays open once its text file is saved.
    TfrmListadoPrueba& f = *Frm;
    bool abierta = false;
    QTimer::singleShot(0, &f, [&] {
        f.actImprimir->setEnabled(true);
        {
            TRespuestas r;
            r.Destino(Qt::Key_T).Archivo(Tmp(QStringLiteral("modal")));
            f.actImprimir->trigger();
        }
        QApplication::processEvents();
        abierta = f.isVisible();
        f.close();
    });
    f.showModal();
    EXPECT_TRUE(abierta);
    EXPECT_TRUE(QFile::exists(Tmp(QStringLiteral("modal.txt"))));
}

TEST_F(ListadoTest, ArchivoDeTextoYExcel)
{
    TfrmListadoPrueba& f = *Frm;
    const QString lista = Tmp(QStringLiteral("lista"));
    {
        // A cancelled save dialog writes nothing, the earlier file neither.
        TRespuestas r;
        r.Destino(Qt::Key_T).Cancelar();
        f.Imprimir();
    }
    EXPECT_TRUE(QDir(Tmp(QString())).entryList({QStringLiteral("lista*")}).isEmpty());
    {
        TRespuestas r;
        r.Destino(Qt::Key_T).Archivo(lista);
        f.Imprimir();
    }
    QFile txt(lista + QStringLiteral(".txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QByteArray bytes = txt.readAll();
    const QList<QByteArray> lineas = bytes.split('\n');
    EXPECT_EQ(lineas.value(0), EncodeCp1252(QStringLiteral("Código\tNombre\tMONTO\tACTIVO\r")));
    EXPECT_EQ(lineas.value(1), QByteArray("EMP001\tCliente de prueba 1\t1,000.50\tFalse\r"));
    EXPECT_EQ(lineas.size(), 14);  // title line, 12 rows, the last line's end
    {
        TRespuestas r;
        r.Destino(Qt::Key_T).Archivo(lista + QStringLiteral(".csv"));
        f.Imprimir();
    }
    EXPECT_TRUE(QFile::exists(lista + QStringLiteral(".csv")));
    EXPECT_FALSE(QFile::exists(lista + QStringLiteral(".csv.txt")));

    {
        TRespuestas r;
        r.Destino(Qt::Key_E);
        f.Imprimir();
    }
    ASSERT_EQ(Abiertos.size(), 1);
    EXPECT_TRUE(Abiertos[0].endsWith(QLatin1String("/clientes.xlsx")));
    const QJsonObject hoja = Python(QStringLiteral("import json, sys, openpyxl\n"
                                                   "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                   "print(json.dumps({'a1': ws['A1'].value, 'd2': ws['D2'].value,"
                                                   " 'd3': ws['D3'].value, 'c2': ws['C2'].number_format,"
                                                   " 'rows': ws.max_row, 'wa': ws.column_dimensions['A'].width}))"),
                                    {Abiertos[0]});
    EXPECT_EQ(hoja[QStringLiteral("a1")].toString(), QStringLiteral("Código"));
    EXPECT_EQ(hoja[QStringLiteral("d2")].toString(), QStringLiteral("No"));
    EXPECT_EQ(hoja[QStringLiteral("d3")].toString(), QStringLiteral("Si"));
    EXPECT_EQ(hoja[QStringLiteral("c2")].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(hoja[QStringLiteral("rows")].toInt(), 13);
    EXPECT_EQ(int(hoja[QStringLiteral("wa")].toDouble()), 17);
}

TEST_F(ListadoTest, CorreoYPdfDelListadoAcumulado)
{
    TfrmListadoPrueba& f = *Frm;
    // The grid's rows gathered in the plain-text editor, which mail and PDF send.
    f.SetAcumulaTxt(true);
    {
        TRespuestas r;
        r.Destino(Qt::Key_T).Archivo(Tmp(QStringLiteral("acumulado")));
        f.Imprimir();
    }
    EXPECT_FALSE(QFile::exists(Tmp(QStringLiteral("acumulado.txt"))));
    QTextEdit* editor = f.EditorTextoPlano();
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("EMP012\tCliente de prueba 12")));
    f.SetComponenteAImpremir(editor);

    // The PDF through the template engine, into the documents folder (the reporter has no file name yet).
    {
        TRespuestas r;
        r.Destino(Qt::Key_D);
        f.Imprimir();
    }
    const QString pdf = Tmp(QStringLiteral("documentos/clientes.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << Mensajes->Cajas.value(0).Texto.toStdString();
    EXPECT_TRUE(TextoPdf(pdf).contains(QStringLiteral("EMP012")));
    // A failing run of the engine is shown.
    f.PrntDestReporter1().FileName = Tmp(QStringLiteral("no-existe/x.pdf"));
    {
        TRespuestas r;
        r.Destino(Qt::Key_D);
        f.Imprimir();
    }
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_FALSE(Mensajes->Cajas[0].Texto.isEmpty());
    Mensajes->Cajas.clear();

    // Mail: the listing as a PDF attachment first, then the message to two recipients.
    f.SetAgregaAdjuntos(true);
    f.SetTipoArchivoMail(QStringLiteral("M"));
    {
        TRespuestas r;
        r.Destino(Qt::Key_O);
        f.Imprimir();
    }
    ASSERT_EQ(f.Adjuntos().size(), 1) << (Mensajes->Cajas.isEmpty() ? std::string()
                                                                    : Mensajes->Cajas[0].Texto.toStdString());
    EXPECT_TRUE(Registro().isEmpty());  // collected, not sent
    f.SetAgregaAdjuntos(false);
    f.SetDestinatarioMail(QStringLiteral(" a@x;b@y "));
    {
        TRespuestas r;
        r.Destino(Qt::Key_O);
        f.Imprimir();
    }
    EXPECT_EQ(Registro(),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Listado de clientes"),
                           QStringLiteral("--attach"), f.Adjuntos()[0], QStringLiteral("a@x"), QStringLiteral("b@y")}));
    EXPECT_TRUE(Mensajes->Cajas.isEmpty());
    // The composer's failure is reported.
    QFile salida(Tmp(QStringLiteral("bin/salida")));
    ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
    salida.write("4\n");
    salida.close();
    {
        TRespuestas r;
        r.Destino(Qt::Key_O);
        f.Imprimir();
    }
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(Mensajes->Cajas[0].Texto.startsWith(QLatin1String("No se pudo enviar el correo (")))
        << Mensajes->Cajas[0].Texto.toStdString();
}

TEST(SendMailMAPI, Direcciones)
{
    const std::pair<const char*, QStringList> casos[] = {
        {"", {}},
        {"   ", {}},
        {" a@example.com ", {QStringLiteral("a@example.com")}},
        {"a@x;b@y", {QStringLiteral("a@x"), QStringLiteral("b@y")}},
        {"a@x; ;b@y;", {QStringLiteral("a@x"), QStringLiteral("b@y")}},
    };
    for (const auto& [texto, direcciones] : casos)
        EXPECT_EQ(DireccionesCorreo(QString::fromLatin1(texto)), direcciones) << texto;
    EXPECT_EQ(NombreArchivoTexto(QStringLiteral("/tmp/lista")), QStringLiteral("/tmp/lista.txt"));
    EXPECT_EQ(NombreArchivoTexto(QStringLiteral("/tmp/lista.csv")), QStringLiteral("/tmp/lista.csv"));
    EXPECT_EQ(NombreArchivoTexto(QString()), QString());
    EXPECT_TRUE(RutaArchivoTemporal(QStringLiteral("a/b.pdf")).endsWith(QLatin1String("/a_b.pdf")));
}

#include "ufrmAncestroImpresionERP_test.moc"
