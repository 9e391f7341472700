// The process log window and the small shared routines: rows and caption, saving through the save dialog, the
// message-level log line.

#include "FormsPrueba.h"

#include "controls/UCWDialogs.h"
#include "controls/uControlesEntorno.h"
#include "forms/UFrmLog.h"

#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

// Exercises the process log window with no user present: a callback given to SetEjecutorDialogos
// stands in for the person, receiving the dialog, reading or filling it and returning the accept
// or reject code. The callbacks hold references to locals of the running test, so TearDown
// replaces them with an empty one before the base fixture is torn down. Expected file contents are
// checked by reading the saved file back, and error reports through the message boxes collected in
// Mensajes.
class LogVentanaTest : public guiprueba::GuiTest {
protected:
    void TearDown() override
    {
        SetEjecutorDialogos({});
        GuiTest::TearDown();
    }
};

TEST_F(LogVentanaTest, TresLineasDanTresFilasBlancasBajoElTitulo)
{
    const QStringList lineas = {QStringLiteral("Folio 1: aceptado"), QStringLiteral("Folio 2: rechazado por el SII"),
                                QStringLiteral("Folio 3: aceptado con reparos")};
    QString titulo;
    // Starts at -1 so that a callback that did not run cannot be mistaken for a grid with no rows.
    int filas = -1;
    SetEjecutorDialogos([&](QDialog& dlg) {
        titulo = dlg.windowTitle();
        // The cast is unchecked; it holds because the log window is the dialog this test opens.
        filas = static_cast<TFrmLogRepos&>(dlg).Grid()->rowCount();
        return int(QDialog::Accepted);
    });
    TFrmLogRepos log;
    log.ShowLog(lineas);
    EXPECT_EQ(titulo, QStringLiteral("Log del Proceso"));
    EXPECT_EQ(filas, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.Grid()->item(i, 0)->text(), lineas.at(i));
        EXPECT_EQ(log.Grid()->item(i, 0)->background().color(), QColor(Qt::white));
    }
    EXPECT_EQ(log.Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Descripción"));
    EXPECT_EQ(log.BtnCerrar()->text(), QStringLiteral("&Cerrar"));
    EXPECT_EQ(log.Enviaraarchivo1()->text(), QStringLiteral("Enviar a archivo"));

    // The first callback is still installed and writes to the same titulo. GridTitle is set before
    // ShowLog because the caption is read while the window is being shown.
    TFrmLogRepos resultados;
    resultados.GridTitle = QStringLiteral("Resultados ");
    resultados.ShowLog(lineas);
    EXPECT_EQ(titulo, QStringLiteral("Resultados "));
}

TEST_F(LogVentanaTest, GuardarEscribeElArchivoYCancelarNada)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("salida.txt"));
    TFrmLogRepos log;
    log.Preparar({QStringLiteral("línea uno"), QStringLiteral("línea dos")});

    QString ofrecido;
    SetEjecutorDialogos([&](QDialog& dlg) {
        auto& f = static_cast<QFileDialog&>(dlg);
        // Read before anything is selected, so this is the name the window proposes; value(0)
        // gives an empty string if the list is empty.
        ofrecido = f.selectedFiles().value(0);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(log.Enviaraarchivo1Click());
    EXPECT_TRUE(ofrecido.endsWith(QStringLiteral("/Log.txt"))) << ofrecido.toStdString();
    EXPECT_FALSE(QFile::exists(destino));

    SetEjecutorDialogos([&](QDialog& dlg) {
        static_cast<QFileDialog&>(dlg).selectFile(destino);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(log.Enviaraarchivo1Click());
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last line ends in a newline too, and the accented letters must come back as UTF-8.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("línea uno\nlínea dos\n"));

    // A file that cannot be written is reported, not passed off as saved.
    const QString imposible = dir.filePath(QStringLiteral("no-existe/salida.txt"));
    SetEjecutorDialogos([&](QDialog& dlg) {
        static_cast<QFileDialog&>(dlg).selectFile(imposible);
        return int(QDialog::Accepted);
    });
    log.SaveDlg()->Options = {};
    // Emptied so that the count of one below belongs to this save alone.
    Mensajes->Cajas.clear();
    EXPECT_FALSE(log.Enviaraarchivo1Click());
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(Mensajes->Cajas.front().Texto.startsWith(QStringLiteral("No se pudo guardar el archivo ")));
}

TEST_F(LogVentanaTest, RutinasPequenas)
{
    // An empty third part takes its separator with it.
    EXPECT_EQ(LineaMensaje("Envío", "EMP01", ""), QStringLiteral("Envío | EMP01"));
    EXPECT_EQ(LineaMensaje("Envío", "EMP01", "Folio 7"), QStringLiteral("Envío | EMP01 | Folio 7"));

    // A name that already has a value is kept; an empty one is filled in, with at most 50
    // characters.
    QString nombre = QStringLiteral("CAJA01");
    ObtenerNombreEquipo(nombre);
    EXPECT_EQ(nombre, QStringLiteral("CAJA01"));
    nombre.clear();
    ObtenerNombreEquipo(nombre);
    EXPECT_FALSE(nombre.isEmpty());
    EXPECT_LE(nombre.size(), 50);
}
