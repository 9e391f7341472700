// The file, print and folder dialogs offscreen, answered through the dialog runner.

#include "ControlesPrueba.h"

#include "controls/FileCtrlJw.h"
#include "controls/UCWDialogs.h"
#include "controls/uControlesEntorno.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace controlesprueba;

namespace {

QString Etiqueta(QFileDialog& d, const char* aNombre)
{
    auto l = d.findChild<QLabel*>(QLatin1String(aNombre));
    return l ? l->text() : QStringLiteral("-");
}

QString Aceptar(QFileDialog& d)
{
    auto caja = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return caja && caja->button(QDialogButtonBox::Open)   ? caja->button(QDialogButtonBox::Open)->text()
           : caja && caja->button(QDialogButtonBox::Save) ? caja->button(QDialogButtonBox::Save)->text()
                                                          : QStringLiteral("-");
}

void Archivo(const QString& aRuta)
{
    QFile f(aRuta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

}  // namespace

TEST_F(ControlesTest, DialogosDeArchivoTitulosYEtiquetas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Archivo(dir.filePath(QStringLiteral("libro.csv")));
    struct Caso {
        bool Guardar;
        QString Title;
        QString Ventana, BotonAceptar, BuscarEn, Tipo;
    };
    const Caso casos[] = {
        {false, QString(), QStringLiteral("Abrir"), QStringLiteral("&Abrir"), QStringLiteral("&Buscar en:"),
         QStringLiteral("Archivos de &tipo:")},
        {false, QStringLiteral("Archivo del registro"), QStringLiteral("Archivo del registro"),
         QStringLiteral("&Abrir"), QStringLiteral("&Buscar en:"), QStringLiteral("Archivos de &tipo:")},
        {true, QString(), QStringLiteral("Guardar como"), QStringLiteral("&Guardar"), QStringLiteral("G&uardar en:"),
         QStringLiteral("Guardar c&omo tipo:")},
        {true, QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("&Guardar"),
         QStringLiteral("G&uardar en:"), QStringLiteral("Guardar c&omo tipo:")},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TOpenDialogJw> d(c.Guardar ? new TSaveDialogJw : new TOpenDialogJw);
        d->Title = c.Title;
        d->Filter = QStringLiteral("Archivos CSV (*.csv)|*.csv|Todos los archivos|*");
        d->InitialDir = dir.path();
        int mostrado = 0;
        d->OnShow = [&](QObject*) { ++mostrado; };
        SetEjecutorDialogos([&](QDialog& dlg) {
            auto& f = static_cast<QFileDialog&>(dlg);
            EXPECT_EQ(f.windowTitle(), c.Ventana);
            EXPECT_EQ(Aceptar(f), c.BotonAceptar);
            EXPECT_EQ(Etiqueta(f, "lookInLabel"), c.BuscarEn);
            EXPECT_EQ(Etiqueta(f, "fileNameLabel"), QStringLiteral("&Nombre:"));
            EXPECT_EQ(Etiqueta(f, "fileTypeLabel"), c.Tipo);
            EXPECT_EQ(f.findChild<QAbstractButton*>(QStringLiteral("toParentButton"))->toolTip(),
                      QStringLiteral("Subir un nivel"));
            EXPECT_EQ(f.findChild<QAbstractButton*>(QStringLiteral("detailModeButton"))->toolTip(),
                      QStringLiteral("Detalles"));
            auto lista = f.findChild<QTreeView*>(QStringLiteral("treeView"));
            EXPECT_EQ(lista->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
            EXPECT_EQ(lista->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tamaño"));
            EXPECT_EQ(lista->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Modificado"));
            EXPECT_EQ(f.nameFilters().value(0), QStringLiteral("Archivos CSV (*.csv)"));
            EXPECT_EQ(f.nameFilters().value(1), QStringLiteral("Todos los archivos (*)"));
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(d->Execute());
        EXPECT_EQ(mostrado, 1);
    }
}

TEST_F(ControlesTest, DialogoGuardarPreguntaAntesDeReemplazar)
{
    QTemporaryDir dir;
    const QString existente = dir.filePath(QStringLiteral("libro.csv"));
    Archivo(existente);
    TSaveDialogJw d;
    d.InitialDir = dir.path();
    int vueltas = 0;
    SetEjecutorDialogos([&](QDialog& dlg) {
        ++vueltas;
        if (vueltas > 2)
            return int(QDialog::Rejected);
        auto& f = static_cast<QFileDialog&>(dlg);
        f.selectFile(vueltas == 1 ? existente : dir.filePath(QStringLiteral("nuevo.csv")));
        return int(QDialog::Accepted);
    });
    // The recording service answers No: the dialog comes back, and the second, new name is taken.
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(vueltas, 2);
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto,
              QStringLiteral("El archivo %1 ya existe.\n¿Desea reemplazarlo?").arg(existente));
    EXPECT_EQ(d.FileName, dir.filePath(QStringLiteral("nuevo.csv")));

    // The caller may turn the question off.
    d.Options &= ~ofOverwritePrompt;
    vueltas = 0;
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName, existente);
    EXPECT_EQ(Mensajes->Cajas.size(), 1);

    // Unattended, with no runner installed, the dialogs answer Cancel.
    SetEjecutorDialogos({});
    SetModoDesatendido(true);
    EXPECT_FALSE(d.Execute());
    TPrintDialogJw impresion;
    EXPECT_FALSE(impresion.Execute());
    SetModoDesatendido(false);
}

TEST_F(ControlesTest, DialogoImprimir)
{
    TPrintDialogJw d;
    d.MinPage = 1;
    d.MaxPage = 5;
    d.FromPage = 2;
    d.ToPage = 3;
    d.PrintRange = prPageNums;
    SetEjecutorDialogos([&](QDialog& dlg) {
        auto& p = static_cast<QPrintDialog&>(dlg);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Imprimir"));
        EXPECT_EQ(p.printRange(), QAbstractPrintDialog::PageRange);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.FromPage, 2);
    EXPECT_EQ(d.ToPage, 3);
    EXPECT_EQ(d.PrintRange, prPageNums);
}

TEST_F(ControlesTest, DialogoCarpeta)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("libros/2026")));
    const QString libros = dir.filePath(QStringLiteral("libros"));
    TBrowseFolderDlgJW b;
    EXPECT_EQ(b.Title, QStringLiteral("Buscar Carpeta"));
    b.FolderName = libros + u'/';
    int inicios = 0;
    b.OnInitialized = [&](QObject*) { ++inicios; };
    SetEjecutorDialogos([&](QDialog& dlg) {
        auto& d = static_cast<TDlgBuscarCarpeta&>(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Buscar Carpeta"));
        EXPECT_EQ(d.Aceptar->text(), QStringLiteral("Aceptar"));
        EXPECT_EQ(d.Cancelar->text(), QStringLiteral("Cancelar"));
        EXPECT_FALSE(d.Extra->isVisibleTo(&d));
        EXPECT_EQ(b.SelectedName(), libros);
        EXPECT_TRUE(d.Aceptar->isEnabled());
        d.Aceptar->click();
        return d.result();
    });
    EXPECT_TRUE(b.Execute());
    EXPECT_EQ(b.FolderName, libros);
    EXPECT_EQ(inicios, 1);

    // Cancel keeps FolderName; SelectedName keeps the last selection.
    SetEjecutorDialogos([&](QDialog& dlg) {
        static_cast<TDlgBuscarCarpeta&>(dlg).SetSelection(libros + QStringLiteral("/2026"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(b.Execute());
    EXPECT_EQ(b.FolderName, libros);
    EXPECT_EQ(b.SelectedName(), libros + QStringLiteral("/2026"));

    // A start folder that does not exist is not selected.
    b.FolderName = dir.filePath(QStringLiteral("no-existe"));
    SetEjecutorDialogos([&](QDialog& dlg) {
        EXPECT_FALSE(static_cast<TDlgBuscarCarpeta&>(dlg).Aceptar->isEnabled());
        return int(QDialog::Rejected);
    });
    b.SetSelectedName(QString());
    EXPECT_FALSE(b.Execute());

    // Browsing computers is not available: nothing shows.
    TBrowseFolderDlgJW red;
    red.SetBrowseKind(bfComputers);
    int vistas = 0;
    SetEjecutorDialogos([&](QDialog&) { return ++vistas, int(QDialog::Accepted); });
    EXPECT_FALSE(red.Execute());
    EXPECT_EQ(vistas, 0);
}

TEST_F(ControlesTest, DialogoCarpetaNueva)
{
    QTemporaryDir dir;
    Archivo(dir.filePath(QStringLiteral("bloqueo")));
    TBrowseFolderDlgJW b;
    b.SetBtnType(btNew);
    b.FolderName = dir.path();
    QString nombre = QStringLiteral("salida/2026");
    SetEjecutorDialogos([&](QDialog& dlg) {
        if (auto pregunta = qobject_cast<QInputDialog*>(&dlg)) {
            EXPECT_EQ(pregunta->windowTitle(), QStringLiteral("Nueva Carpeta"));
            EXPECT_EQ(pregunta->labelText(), QStringLiteral("Ingrese nombre de carpeta a crear"));
            pregunta->setTextValue(nombre);
            return int(QDialog::Accepted);
        }
        auto& d = static_cast<TDlgBuscarCarpeta&>(dlg);
        EXPECT_EQ(d.Extra->text(), QStringLiteral("&Nuevo"));
        EXPECT_TRUE(d.Extra->isEnabled());
        d.Extra->click();
        // A name under a file cannot be created: the message names the path, the dialog stays.
        nombre = QStringLiteral("bloqueo/x");
        d.SetSelection(dir.path());
        d.Extra->click();
        d.Aceptar->click();
        return d.result();
    });
    EXPECT_TRUE(b.Execute());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("salida/2026"))).isDir());
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("No se pudo crear la ruta ") + dir.path() + "/bloqueo/x");
    EXPECT_EQ(b.FolderName, dir.path());
}

TEST_F(ControlesTest, DialogoArchivosColumnas)
{
    const TDateTime t = EncodeDateTime(2026, 3, 5, 14, 7, 30, 0);
    EXPECT_EQ(ColumnaArchivo(1, false, 0, QString(), t), QStringLiteral("0 KB"));
    EXPECT_EQ(ColumnaArchivo(1, false, 1, QString(), t), QStringLiteral("1 KB"));
    EXPECT_EQ(ColumnaArchivo(1, false, 2049, QString(), t), QStringLiteral("3 KB"));
    EXPECT_EQ(ColumnaArchivo(1, true, 4096, QString(), t), QString());
    EXPECT_EQ(ColumnaArchivo(2, true, 0, QString(), t), QStringLiteral("Carpeta"));
    EXPECT_EQ(ColumnaArchivo(2, false, 0, QStringLiteral("csv"), t), QStringLiteral("Archivo CSV"));
    EXPECT_EQ(ColumnaArchivo(2, false, 0, QString(), t), QStringLiteral("Archivo"));
    EXPECT_EQ(ColumnaArchivo(3, false, 0, QString(), t), QStringLiteral("05/03/2026 14:07"));
    EXPECT_EQ(FiltrosQt(QStringLiteral("Certificados (*.pfx;*.cer)|*.pfx;*.cer|Todos|*")),
              (QStringList{QStringLiteral("Certificados (*.pfx *.cer)"), QStringLiteral("Todos (*)")}));
}
