// The chooser "Enviar a" offscreen against the private print server: its entries with and without printers, and
// its keys and mouse.

#include "VentanasPrueba.h"

#include "printing/ventanas/UCWPrntDestDlgJw.h"
#include "printing/ventanas/UFrmDestinosExportacion.h"

#include "gui/UInitApplication.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace ventanas;

namespace {

const TSetPrntMode DestinosBase{pmScreen, pmPrinter, pmTxtFile, pmSelection};

QStringList Titulos(const TMenuDestinosExportacion& aMenu)
{
    QStringList out;
    for (TDestinoExportacion d : aMenu.Destinos())
        out << TitleText(d);
    return out;
}

class ChooserTest : public VentanasTest {};

}  // namespace

TEST_F(ChooserTest, SinImpresorasQuedaSoloElArchivoDeTexto)
{
    print::SetServer(QStringLiteral("127.0.0.1:1"));
    TPrntDestDlgJw dlg;
    dlg.SetDestinations(DestinosBase);
    QStringList titulos;
    QSize tamano;
    Guion([&](QDialog& d) {
        auto& frm = static_cast<TFrmDestinosExportacion&>(d);
        titulos = Titulos(frm.Menu());
        tamano = frm.size();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Archivo de &texto")});
    EXPECT_EQ(tamano, QSize(394, 112 + 40));
    EXPECT_FALSE(dlg.AvailableDestinations().Contains(pmPrinter));
}

TEST_F(ChooserTest, ConImpresorasCuatroEntradasDe40Pixeles)
{
    TPrntDestDlgJw dlg;
    dlg.SetDestinations(DestinosBase);
    QStringList titulos;
    QSize tamano;
    int altoLista = 0;
    QString ventana;
    Guion([&](QDialog& d) {
        auto& frm = static_cast<TFrmDestinosExportacion&>(d);
        titulos = Titulos(frm.Menu());
        tamano = frm.size();
        altoLista =
            frm.Menu().ListView().View()->visualRect(frm.Menu().ListView().View()->model()->index(1, 0)).height();
        ventana = frm.windowTitle();
        // The first entry is selected and hovered, and the list has the focus.
        EXPECT_EQ(frm.Menu().Selected(), deScreen);
        EXPECT_EQ(frm.Menu().ListView().HoveredIndex(), 0);
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("&Pantalla"), QStringLiteral("&Impresión rápida"),
                                    QStringLiteral("Archivo de &texto"), QStringLiteral("&Seleccionar impresora")}));
    EXPECT_EQ(tamano, QSize(394, 112 + 160));
    EXPECT_EQ(altoLista, 40);
    EXPECT_EQ(ventana, QStringLiteral("Enviar a"));
    EXPECT_EQ(dlg.SaveDialog1, dlg.SaveDialog());
    EXPECT_EQ(dlg.PrintDialog1, dlg.PrintDialog());
}

TEST_F(ChooserTest, TeclasYRaton)
{
    struct Caso {
        const char* Nombre;
        std::function<void(TFrmDestinosExportacion&)> Accion;
        bool Resultado;
        TDestinoExportacion Destino;
    };
    const auto teclas = [](std::vector<int> aTeclas) {
        return [aTeclas](TFrmDestinosExportacion& f) {
            for (int k : aTeclas)
                QTest::keyClick(f.Menu().ListView().View(), Qt::Key(k));
        };
    };
    const Caso casos[] = {
        {"T elige el archivo de texto", teclas({Qt::Key_T}), true, deFileTxt},
        {"I la impresión rápida", teclas({Qt::Key_I}), true, dePrint},
        {"S elige impresora", teclas({Qt::Key_S}), true, deSelectPrinter},
        {"P la pantalla", teclas({Qt::Key_P}), true, deScreen},
        {"F10 la seleccionada", teclas({Qt::Key_Down, Qt::Key_F10}), true, dePrint},
        {"Enter la señalada", teclas({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}), true, deFileTxt},
        {"Fin y Enter la última", teclas({Qt::Key_End, Qt::Key_Enter}), true, deSelectPrinter},
        {"Arriba se detiene en la primera", teclas({Qt::Key_Up, Qt::Key_Up, Qt::Key_F10}), true, deScreen},
        {"Escape cancela", teclas({Qt::Key_Escape}), false, deNone},
        {"una letra que no está no hace nada", teclas({Qt::Key_X, Qt::Key_E, Qt::Key_Z}), false, deNone},
        {"un clic elige la línea",
         [](TFrmDestinosExportacion& f) {
             QListView* v = f.Menu().ListView().View();
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 0)).center());
         },
         true, deFileTxt},
        {"Cancelar", [](TFrmDestinosExportacion& f) { f.BtnCancelar()->click(); }, false, deNone},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        TPrntDestDlgJw dlg;
        dlg.SetDestinations(DestinosBase);
        bool abierta = false;
        Guion([&](QDialog& d) {
            c.Accion(static_cast<TFrmDestinosExportacion&>(d));
            Procesar();
            abierta = d.isVisible();
        });
        EXPECT_EQ(dlg.Execute(), c.Resultado);
        EXPECT_EQ(dlg.Destino(), c.Destino);
        EXPECT_EQ(dlg.PrintingDestination(), ModoDestino(c.Destino));
        // A stray letter leaves the window open for another choice.
        if (c.Accion && QString::fromUtf8(c.Nombre).startsWith(QStringLiteral("una letra"))) {
            EXPECT_TRUE(abierta);
        }
    }
}

TEST_F(ChooserTest, ElRatonSenalaYSeleccionaYEnterNoPasaAlSiguienteControl)
{
    TPrntDestDlgJw dlg;
    dlg.SetDestinations(DestinosBase);
    TDestinoExportacion senalada = deNone;
    TAccionEnter enter = TAccionEnter::PublicarTab;
    Guion([&](QDialog& d) {
        auto& f = static_cast<TFrmDestinosExportacion&>(d);
        QListView* v = f.Menu().ListView().View();
        QTest::mouseMove(v->viewport(), v->visualRect(v->model()->index(3, 0)).center());
        Procesar();
        senalada = f.Menu().Selected();
        enter = DecidirEnterPorTab(DatosControlEnter(v));
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(senalada, deSelectPrinter);
    EXPECT_EQ(enter, TAccionEnter::Ignorar);
    // The last choice stays across showings; the window starts again on the first entry.
    Guion([](QDialog& d) {
        QTest::keyClick(static_cast<TFrmDestinosExportacion&>(d).Menu().ListView().View(), Qt::Key_T);
    });
    EXPECT_TRUE(dlg.Execute());
    Guion({});
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.Destino(), deFileTxt);
    EXPECT_EQ(dlg.PrintingDestination(), pmTxtFile);
}

TEST_F(ChooserTest, CorreoSoloConElCompositorEnElPath)
{
    const QByteArray path = qgetenv("PATH");
    const QString bin = Tmp(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    qputenv("PATH", QFile::encodeName(bin));
    const TSetPrntMode sinCompositor = TPrntDestDlgJw().AvailableDestinations();
    QFile stub(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\nexit 0\n");
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const TSetPrntMode conCompositor = TPrntDestDlgJw().AvailableDestinations();
    qputenv("PATH", path);
    EXPECT_FALSE(sinCompositor.Contains(pmOutLook));
    EXPECT_TRUE(conCompositor.Contains(pmOutLook));
    for (const TSetPrntMode& s : {sinCompositor, conCompositor}) {
        EXPECT_TRUE(s.Contains(pmExcel));
        EXPECT_TRUE(s.Contains(pmPrinter));
        EXPECT_FALSE(s.Contains(pmWord));
        EXPECT_FALSE(s.Contains(pmAccess));
    }
}
