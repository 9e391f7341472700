// The reconciliation windows offscreen on the test database: the selection window's enabling, checks, busy window
// and run into an intercepted result window; the result window's rows, counters, formats, columns, folio links and
// the purchases-module program's start.
#include "registry/ventanas/uFrmResultadoConciliacionDocumentos.h"
#include "registry/ventanas/uVentanasRegistro.h"
#include "registry/ventanas/ufrmSeleccionArchivosCSVConciliacion.h"

#include "AyudaPrueba.h"
#include "GuiPrueba.h"
#include "RechazoAlSalir.h"
#include "RegistroPrueba.h"
#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWPeriod.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/UCWCalenPopJwReglas.h"
#include "controls/uControlesEntorno.h"
#include "controls/uPieGrillaJw.h"
#include "forms/uFabricaVentanas.h"
#include "foundation/UAdministraprocesos.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "gui/ufrmMsjBox.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/services/ChildControl.h"
#include "registry/uConciliacionDocumentos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace registroprueba;

namespace {

struct EmpresaPrueba : services::ICompany {
    QString Name() override { return QStringLiteral("EMP01"); }
    QString DataDir() override { return QStringLiteral(" /datos/EMP01 "); }
    QString Id() override { return QStringLiteral("7"); }
    QString ConnectionString() override { return QString(); }
};

// Name and code differ so that a test can tell which one is passed on; the purchases program is
// expected to receive "USUARIO1", not "U1".
struct UsuarioPrueba : services::IUser {
    QString Name() override { return QStringLiteral("USUARIO1"); }
    QString Code() override { return QStringLiteral("U1"); }
};

// The logon service with a company, a user and a system folder.
struct LogOnConciliacion : guiprueba::LogOnFalso {
    // A plain field rather than a constant, because the help tests point it at a temporary
    // installation after the logon has been created. The folio test keeps this default and expects
    // Compras.exe directly under it.
    QString Sistema = QStringLiteral("/opt/suite/sistema");
    QString SystemDir() override { return Sistema; }
    // A new object is built on each call, so nothing a caller changes in a company or user carries
    // over to the next call.
    std::shared_ptr<services::ICompany> ActiveCompany() override { return std::make_shared<EmpresaPrueba>(); }
    std::shared_ptr<services::IUser> ActiveUser() override { return std::make_shared<UsuarioPrueba>(); }
};

// One intercepted program start. The parameters are kept already split, so tests compare arguments
// one by one and need not care how the command line was quoted.
struct ProcesoIniciado {
    QString Exe;
    QStringList Argumentos;
};

// Fixture for both windows. It replaces the process-wide hooks (messages, logon, halt, process
// start, dialogs) with recorders held in its own members, which the tests then read. Those hooks
// capture the fixture, so SetUp and TearDown have to stay in step: a hook added to one needs its
// removal in the other.
class VentanasConciliacionTest : public RegistroTest {
protected:
    void SetUp() override
    {
        guiprueba::AppPrueba();
        RegistroTest::SetUp();
        // A return inside the base SetUp only leaves that function, so its failure or skip has to
        // be tested here before going on. GoogleTest still runs TearDown afterwards, which is why
        // TearDown may only undo things that tolerate never having been set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        Mensajes->EscribirSalida = false;
        SetServicioMensajes(Mensajes);
        // The factory has to be in place before CreateLogon below, which is what should pick up
        // this service. It hands out the shared Servicio, so a test can still change the system
        // folder or the modules later through the member.
        TLogueoJw::SetLogOnFactory([this] { return Servicio; });
        TLogueoJw::SetHalt([](int) {});
        QString error;
        Inicializacion().Logueo().CreateLogon(error);
        // Records the start instead of launching anything. The folio test later replaces this
        // starter with one that throws, to play a missing program.
        TAdministraProcesos::SetIniciadorNuevoProceso([this](const QString& exe, const QString& parametros) {
            Iniciados.push_back({exe, services::child::SplitParameters(parametros)});
        });
    }
    // The hooks go first and the base class last. They hold lambdas that capture this fixture or a
    // test's local variables, so one left behind would be called with dangling references by a
    // later test. The dialog runner is cleared here too because a failed ASSERT leaves a test
    // before its own cleanup.
    void TearDown() override
    {
        TAdministraProcesos::SetIniciadorNuevoProceso({});
        SetEjecutorDialogos({});
        TfrmMsjBox::Liberate();
        SetServicioMensajes(nullptr);
        TLogueoJw::SetLogOnFactory({});
        TLogueoJw::SetHalt({});
        Aplicacion().Reset();
        RegistroTest::TearDown();
    }

    // The selection window in a mode, shown, on the test's module.
    std::unique_ptr<TfrmSeleccionArchivosCSVConciliacion> Seleccion(bool aCompras, bool aConsolidado = false)
    {
        std::unique_ptr<TfrmSeleccionArchivosCSVConciliacion> f(
            TfrmAncestroInicialERP::Crear<TfrmSeleccionArchivosCSVConciliacion>(nullptr));
        // Mode, data module and consolidated flag are all given before SetearFormSegunModulo,
        // which adapts the form to them, and the form is shown last. The help and sales tests then
        // check the captions, topics and visible edits that result.
        f->SetEsCompras(aCompras);
        f->SetDataModule(&Modulo());
        f->SetEsConsolidado(aConsolidado);
        f->SetearFormSegunModulo();
        // Takes the place of running the result window, so Conciliar returns without waiting for a
        // user. What the tests need is noted here, while the window is certain to exist. The list
        // is kept as a bare pointer and not copied, so it is read only while the selection window
        // is still open.
        f->EjecutarResultado = [this](TFrmResultadoConciliacionDocumentos& r) {
            ++Resultados;
            // Goes up from the direct parent to its top-level window, so the owner check holds
            // even if the parent is a widget inside the selection form. Without a parent it stays
            // null and the comparison fails cleanly.
            DuenoVisto = r.parentWidget() ? r.parentWidget()->window() : nullptr;
            ListaVista = r.ListaResultados();
            SoloDiferenciasVisto = r.SoloDiferencias();
            ProcesadosVisto = r.CantidadDocumentosProcesados();
        };
        f->Mostrar();
        return f;
    }

    // The messages shown so far, then forgotten.
    QStringList Cajas()
    {
        QStringList textos;
        for (const TCajaMensaje& c : Mensajes->Cajas)
            textos << c.Texto;
        // Forgetting the messages lets a test call this after each step and see just that step's
        // messages. A step expected to be silent is compared with an empty list, which would
        // otherwise still hold the earlier ones.
        Mensajes->Cajas.clear();
        return textos;
    }

    std::shared_ptr<LogOnConciliacion> Servicio = std::make_shared<LogOnConciliacion>();
    std::shared_ptr<TServicioMensajesDesatendido> Mensajes = std::make_shared<TServicioMensajesDesatendido>();
    std::vector<ProcesoIniciado> Iniciados;
    int Resultados = 0;
    // Kept for comparing identity only and never dereferenced.
    const QWidget* DuenoVisto = nullptr;
    TComprobanteChileResultadoComparacionList* ListaVista = nullptr;
    bool SoloDiferenciasVisto = false;
    // Starts at -1 so that "no result window came" cannot be mistaken for a window reporting 0
    // documents.
    int ProcesadosVisto = -1;
};

// A registry file with the given header and rows (";", Windows-1252, CR LF).
QString Escribir(const QTemporaryDir& aDir, const QString& aNombre, const QStringList& aColumnas,
                 const std::vector<QStringList>& aFilas)
{
    // Values are joined as they are, without quoting, so one containing ";" would shift the
    // columns after it. With no rows the file holds just its header line, which is how the tests
    // make a file that is valid but has no documents.
    QStringList lineas{aColumnas.join(u';')};
    for (const QStringList& f : aFilas)
        lineas << f.join(u';');
    const QString ruta = aDir.filePath(aNombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The last line also gets its CR LF. The file is closed when f goes out of scope on return, so
    // the content is on disk before the caller uses the path.
    f.write(EncodeCp1252(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return ruta;
}

// A sales row with the columns the loading reads.
QStringList FilaVenta(const QString& aNro, const QString& aTipo, const QString& aRut, const QString& aFolio)
{
    QStringList f;
    // Walking ColumnasVentas keeps the values in the header's order even if that order changes.
    // Columns not named here stay empty. The names must match the header exactly: a renamed column
    // would not fail here but would silently become blank. The fixed date, 18/03/2024, falls in
    // the period 2024/3 that the end-to-end test selects.
    for (const QString& c : ColumnasVentas())
        f << (c == "Nro"           ? aNro
              : c == "Tipo Doc"    ? aTipo
              : c == "Rut cliente" ? aRut
              : c == "Folio"       ? aFolio
              : c == "Fecha Docto" ? QStringLiteral("18/03/2024")
              : c == "Monto total" ? QStringLiteral("11900")
              : c == "Tipo Venta"  ? QStringLiteral("Del Giro")
                                   : QString());
    return f;
}

// The action as the user reaches it: enabled by the window's update pass, then run.
void Conciliar(TfrmSeleccionArchivosCSVConciliacion& f)
{
    // Triggering a disabled QAction does nothing, so without this update the run would silently
    // not happen and a test would only see missing messages or results.
    f.ActualizarAcciones();
    f.actConciliarDocumentos->trigger();
}

void Periodo(TfrmSeleccionArchivosCSVConciliacion& f, int aAno, int aMes)
{
    // The edit holds a full date, so a period is represented by the first day of its month: 2017
    // and 8 become 1 August 2017. The calendar test compares against the same form.
    f.edtPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(aAno, aMes, 1)));
}

// None of these paths has to exist: enabling goes by the names alone, and existence is checked
// when the action runs. The cases show that the first file is required, that the extension is
// accepted in capitals, and that an optional file with the wrong extension blocks the action even
// when the first one is good.
TEST_F(VentanasConciliacionTest, SelectionActionEnablingFollowsTheFileNames)
{
    auto f = Seleccion(true);
    struct Caso {
        QStringList archivos;
        bool habilitada;
    };
    const std::vector<Caso> casos = {
        {{"", "", "", ""}, false},
        {{"/d/registro.txt", "", "", ""}, false},
        {{"/d/REGISTRO.CSV", "", "", ""}, true},
        {{"/d/registro.csv", "/d/pendientes.txt", "", ""}, false},
    };
    for (const Caso& c : casos) {
        // Each case writes all four edits, blanks included, so that no name from the previous case
        // remains in the shared window.
        for (int i = 0; i < 4; ++i)
            f->EditsArchivos()[i]->setText(c.archivos[i]);
        f->ActualizarAcciones();
        EXPECT_EQ(f->actConciliarDocumentos->isEnabled(), c.habilitada) << c.archivos.join(u'|').toStdString();
        EXPECT_EQ(f->btnConciliar->isEnabled(), c.habilitada);
    }
}

// The checks stop at the first failure, and several cases carry a second fault that a later check
// would report, which is what proves the order. Case one has an early period and a repeated name,
// but only the period is told; case two repeats a file that also does not exist, and only the
// repetition is told.
TEST_F(VentanasConciliacionTest, SelectionChecksRunInOrderWithTheirMessages)
{
    QTemporaryDir dir;
    const QStringList registro = ColumnasCompras() + ColumnasDistintivasCompras();
    const QString hay = Escribir(dir, QStringLiteral("hay.csv"), registro, {});
    // Same name as the file above except for its capital letter. In the third case the pair has to
    // get past the repetition check, so that the message is about the missing /no/uno.csv instead.
    const QString Hay = Escribir(dir, QStringLiteral("Hay.csv"), registro, {});
    auto f = Seleccion(true);
    const QString noEncontrado = QStringLiteral("No se encontró el archivo %1\rCompruebe que el directorio y el nombre "
                                                "de archivo sean correctos.");
    struct Caso {
        const char* que;
        int ano, mes;
        QStringList archivos;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {"period before August 2017 goes first",
         2017,
         7,
         {hay, hay, "", ""},
         QStringLiteral("El Registro de Compras y Ventas está disponible a partir del mes de Agosto 2017.")},
        {"repeated names before existence",
         2017,
         8,
         {"/no/hay.csv", "", "/no/hay.csv", ""},
         QStringLiteral("Existen nombres de archivos repetidos.")},
        {"names differing in case are different files",
         2017,
         8,
         {hay, Hay, "/no/uno.csv", "/no/otro.csv"},
         noEncontrado.arg("/no/uno.csv")},
        {"only the first missing file in the order",
         2017,
         8,
         {hay, "", "/no/tres.csv", "/no/cuatro.csv"},
         noEncontrado.arg("/no/tres.csv")},
        {"two files without rows",
         2017,
         8,
         {hay, "", "", ""},
         QStringLiteral("El archivo seleccionado no tiene documentos.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Periodo(*f, c.ano, c.mes);
        for (int i = 0; i < 4; ++i)
            f->EditsArchivos()[i]->setText(c.archivos[i]);
        Conciliar(*f);
        // Compares the whole list, so a second message after the right one fails the case as well.
        EXPECT_EQ(Cajas(), QStringList{c.mensaje});
        EXPECT_EQ(f->AvisoEspera(), nullptr);  // the busy window is gone after every failure
    }
    // An empty period.
    f->edtPeriodo->Clear();
    // The last case's file name is still in the first edit, which keeps the action enabled; the
    // empty period is therefore the only thing left to stop the run.
    Conciliar(*f);
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("El período es un dato obligatorio.")});
    EXPECT_EQ(Resultados, 0);
}

// A month typed wrong into the period and left with Tab: told once, the user back in the period, the window alive.
TEST_F(VentanasConciliacionTest, AMistypedPeriodIsToldOnce)
{
    auto f = Seleccion(false);
    // The digits are typed without a separator, month first: "132024" is read as month 13 of 2024
    // and refused, while "032024" is the valid value given to the helper for the correction.
    guiprueba::UnaVezAlSalir(f->edtPeriodo, QStringLiteral("132024"),
                             QStringLiteral("El período 13/2024 ingresado es inválido."), QStringLiteral("032024"),
                             *Mensajes);
}

// The period's ellipsis opens the month calendar on the typed month. A month picked before August 2017 is refused with
// the registry's message (the pick stays in the edit, as the registry window's does), a later one is taken; closing
// the calendar says nothing, and a typed year before the calendar's first gets the calendar's own message instead.
TEST_F(VentanasConciliacionTest, PeriodEllipsisOpensTheMonthCalendar)
{
    auto f = Seleccion(true);
    EXPECT_EQ(f->edtPeriodo->LinkStyle(), lsEllipsis);
    // The runner below captures this by reference, so each case chooses its month by assigning it
    // before the ellipsis is pressed.
    int mesElegido = 0;  // 0 closes the calendar
    QStringList abiertoEn;
    // Acts as the user in place of the modal loop: shows the calendar, notes the month it opened
    // on, picks one and returns the dialog's result. Any other dialog is rejected, so an
    // unexpected one cannot hang the test.
    SetEjecutorDialogos([&](QDialog& d) {
        auto* dlg = qobject_cast<TfrmDateTimeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, 60000));
        EXPECT_TRUE(dlg->sgrdMonths->isVisible());
        // Joins the selected month cell and the year button, giving for instance "Sep 2017". An
        // empty record later means the calendar was never opened.
        abiertoEn << dlg->sgrdMonths->currentItem()->text() + u' ' + dlg->sbtnMonthYear->text();
        if (mesElegido == 0)
            return int(QDialog::Rejected);
        // The position has the column in x and the row in y, while a model index takes the row
        // first; hence y before x in the next line.
        const QPoint celda = PosMonthInGrid(mesElegido);
        const QRect r = dlg->sgrdMonths->visualRect(dlg->sgrdMonths->model()->index(celda.y(), celda.x()));
        QTest::mouseClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        // The window is not running its own loop here, so the outcome is whatever result the
        // dialog set on itself while handling these clicks.
        QTest::mouseDClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        return d.result();
    });
    const QString agosto =
        QStringLiteral("El Registro de Compras y Ventas está disponible a partir del mes de Agosto 2017.");
    struct Caso {
        const char* que;
        int ano, mes, elegido;
        QStringList mensajes, abierto;
        int anoFinal, mesFinal;
    };
    // In the first case the pick is refused with a message, yet the edit ends on month 7. In the
    // last one the chosen month 10 is never used: the year 2016 is rejected before the calendar
    // opens, so the list of openings is empty and the period stays at December 2016.
    const std::vector<Caso> casos = {
        {"July 2017 picked", 2017, 9, 7, {agosto}, {"Sep 2017"}, 2017, 7},
        {"October 2017 picked", 2017, 9, 10, {}, {"Sep 2017"}, 2017, 10},
        {"closed on a typed May 2017", 2017, 5, 0, {}, {"May 2017"}, 2017, 5},
        {"a year before the calendar's", 2016, 12, 10, {"Fecha inválida."}, {}, 2016, 12},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        abiertoEn.clear();
        mesElegido = c.elegido;
        Periodo(*f, c.ano, c.mes);
        f->edtPeriodo->ButtonClick();
        EXPECT_EQ(Cajas(), c.mensajes);
        EXPECT_EQ(abiertoEn, c.abierto);
        EXPECT_EQ(f->edtPeriodo->DateTime(), Variant::FromDateTime(EncodeDate(c.anoFinal, c.mesFinal, 1)));
    }
    // The runner refers to local variables of this test, so it is removed while they still exist.
    SetEjecutorDialogos({});
}

TEST_F(VentanasConciliacionTest, SelectionRunsPurchaseFilesOfWhichOnlyTheSecondHasRows)
{
    QTemporaryDir dir;
    const QStringList compras = ColumnasCompras();
    const QString registro = Escribir(dir, QStringLiteral("registro.csv"), compras + ColumnasDistintivasCompras(), {});
    QStringList fila;
    // Only the type, folio and supplier number matter to this test; the remaining columns are
    // filled with "1" so that none is empty.
    for (const QString& n : compras)
        fila << (n == "Tipo Doc" ? "33" : n == "Folio" ? "123" : n == "RUT Proveedor" ? "33333333-3" : "1");
    const QString pendientes = Escribir(dir, QStringLiteral("pendientes.csv"), compras, {fila});
    const QString vacio2 = Escribir(dir, QStringLiteral("vacio2.csv"), compras, {});
    auto f = Seleccion(true);
    Periodo(*f, 2024, 3);
    f->edtRegistro->setText(registro);
    // First run: two files with headers but no rows. The message is in the plural here, whereas
    // the earlier test with a single file expects the singular.
    f->edtPendiente->setText(vacio2);
    Conciliar(*f);
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Los archivos seleccionados no tienen documentos.")});
    EXPECT_EQ(Resultados, 0);

    // Only the second file changes between the runs, so the result window that now appears is due
    // to its one row; the registry itself is still without rows.
    f->edtPendiente->setText(pendientes);
    Conciliar(*f);
    EXPECT_EQ(Cajas(), QStringList());
    // Exactly one, counting the refused run before it, which was checked to have left the counter
    // at 0.
    EXPECT_EQ(Resultados, 1);
    // The result window is the selection window's: it stands over it under any window manager.
    EXPECT_EQ(DuenoVisto, f.get());
    // Stops the test here if no list arrived, because the next line dereferences it.
    ASSERT_NE(ListaVista, nullptr);
    EXPECT_GE(ListaVista->Count(), 1);
    EXPECT_EQ(f->AvisoEspera(), nullptr);
}

// Follows one sales file through the whole path: the form's sales layout, choosing the file by
// dialog, the reconciliation against the test database, and what reaches the result window.
TEST_F(VentanasConciliacionTest, SalesFileReconcilesEndToEndIntoTheResultWindow)
{
    QTemporaryDir dir;
    const QString ventas = Escribir(dir, QStringLiteral("RCV_VENTA_76000000-0_202403.csv"), ColumnasVentas(),
                                    {FilaVenta("1", "33", "11111111-1", "11"), FilaVenta("2", "33", "11111111-1", "12"),
                                     FilaVenta("3", "33", "12121212-1", "99")});
    auto f = Seleccion(false);
    // Sales mode: one row, centred, its label "RESUMEN:".
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Conciliación de documentos"));
    EXPECT_EQ(f->actConciliarDocumentos->text(), QStringLiteral("Conciliar documentos Registro de Ventas"));
    EXPECT_EQ(f->lblRegistro->text(), QStringLiteral("RESUMEN:"));
    EXPECT_EQ(f->edtRegistro->geometry().left(), 80);
    EXPECT_EQ(f->edtRegistro->width(), 785);
    // Sales mode works with a single file, so the other three edits must be hidden.
    for (QLineEdit* e : {f->edtPendiente, f->edtNoIncluir, f->edtReclamados})
        EXPECT_FALSE(e->isVisible());
    EXPECT_FALSE(f->actImprimir->isVisible());

    // "Examinar" through the dialog runner: the chosen file replaces the edit's text.
    SetEjecutorDialogos([&](QDialog& d) {
        // The cast is to a reference, so a dialog of another kind throws instead of being accepted
        // by mistake. The file dialog is never shown: the file is selected in code and Accepted is
        // returned as if the user had confirmed.
        auto& dialogo = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(dialogo.nameFilters(), QStringList{QStringLiteral("Archivos CSV (*.csv)")});
        dialogo.setDirectory(dir.path());
        dialogo.selectFile(ventas);
        return int(QDialog::Accepted);
    });
    f->Examinar(f->edtRegistro);
    EXPECT_EQ(f->edtRegistro->text(), ventas);

    Periodo(*f, 2024, 3);
    // The choice reaches the result window as a flag beside the list. The filtering itself is the
    // result window's work, as its own tests show with three entries of which two are displayed.
    f->chkProcesaSoloDiferencias->setChecked(true);
    Conciliar(*f);
    EXPECT_EQ(Cajas(), QStringList());
    ASSERT_EQ(Resultados, 1);
    EXPECT_TRUE(SoloDiferenciasVisto);
    // The company's documents of the month, not the file's rows.
    EXPECT_EQ(ProcesadosVisto, f->Conciliacion().CantidadDocumentosProcesados());
    // Depends on the documents in the test database for this month; adding one there changes this
    // number. It also differs from the 10 entries expected in the list below, so the two counts
    // are not interchangeable.
    EXPECT_EQ(ProcesadosVisto, 9);
    ASSERT_NE(ListaVista, nullptr);
    EXPECT_EQ(ListaVista->Count(), 10);
}

// The selection window's help opens the topic of its mode in the help file of the installation's system folder.
TEST_F(VentanasConciliacionTest, SelectionHelpOpensTheTopicOfItsMode)
{
    TAyudaInstalada ayuda;
    // Set before any window is created. The help object is declared first in the test, so it
    // outlives the windows of the loop, and its destructor removes the page opener.
    Servicio->Sistema = ayuda.Sistema();
    struct Caso {
        bool Compras, Consolidado;
        const char* Modulos;
        const char* Pagina;
    };
    // The installed modules are read once per session: the purchases module comes last.
    const Caso casos[] = {
        {false, false, "", "Ventas/1004301.html"},  {false, true, "", "CasaCentral/14500.html"},
        {true, true, "", "CasaCentral/14501.html"}, {true, false, "", "Proveedores/12907.html"},
        {true, false, "VP", "Compras/12907.html"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Compras ? "compras" : "ventas") + (c.Consolidado ? " consolidada" : ""));
        Servicio->Modulos = QString::fromLatin1(c.Modulos);
        auto f = Seleccion(c.Compras, c.Consolidado);
        EXPECT_TRUE(f->actAyuda->isVisible());
        f->actAyuda->trigger();
        // Reading the pages also empties the record, so each case sees only its own. The last two
        // cases expect the same page name and differ in the folder, which follows the installed
        // modules: Proveedores without "VP", Compras with it.
        EXPECT_EQ(ayuda.Abiertas(), QStringList{QString::fromLatin1(c.Pagina)});
    }
    EXPECT_EQ(Cajas(), QStringList());
}

TEST_F(VentanasConciliacionTest, ConsolidatedOpenerIsRegisteredForMenu3154)
{
    // Starts from an empty registry, so that the window found for the menu can only come from the
    // registration call that follows.
    OlvidarVentanas();
    RegistrarVentanasRegistro();
    const auto menu = VentanaDeMenu(QStringLiteral("3154"));
    ASSERT_TRUE(menu.has_value());
    EXPECT_TRUE(VentanaRegistrada(menu->Ventana));
    QString titulo, accion, info;
    bool consolidado = false;
    // The callback receives the configured window instead of it being run for a user. The texts
    // are copied out inside it, so the checks below do not rely on the window still existing.
    AbrirConciliacionConsolidada(nullptr, [&](TfrmSeleccionArchivosCSVConciliacion& f) {
        f.Mostrar();
        titulo = f.windowTitle();
        accion = f.actConciliarDocumentos->text();
        info = f.lblInfo->text();
        consolidado = f.DataModule()->EsConsolidado() && !f.EsCompras();
    });
    EXPECT_EQ(titulo, QStringLiteral("Conciliación de DTEs de ventas consolidada"));
    EXPECT_EQ(accion, QStringLiteral("Conciliar documentos consolidados"));
    EXPECT_EQ(info,
              QStringLiteral(
                  "Antes de conciliar es necesario que se hayan importado los documentos de todas las sucursales."));
    EXPECT_TRUE(consolidado);
    // Leaves no registrations behind for tests that run later in the same process.
    OlvidarVentanas();
}

// --- Result window ------------------------------------------------------------------------------------------------

class ResultadoConciliacionTest : public VentanasConciliacionTest {
protected:
    // Adds one entry to the shared list and returns it by reference, so a test can chain the
    // fields it cares about, as in Fila(...).SetMontoTotal(100). Leaving aTComp empty stands for a
    // document that is only in the registry file.
    TComprobanteChileResultadoComparacionItem& Fila(bool aDif, int aTipo, qint64 aFolio, const QStringList& aLineas,
                                                    const QString& aTComp = QString())
    {
        TComprobanteChileResultadoComparacionItem& r = *Lista.AddComprobanteChileResultadoComparacion();
        r.SetDif(aDif);
        r.SetTDocDTE(aTipo);
        r.SetFolio(aFolio);
        r.SetTComp(aTComp);
        // The voucher number is present only together with a voucher type. Its leading space is
        // kept on purpose: the folio test expects it in the argument "N_COMP_INT_C=
        // 0000100000123".
        r.SetNComp(aTComp.isEmpty() ? QString() : QStringLiteral(" 0000100000123"));
        r.Diferencias() << aLineas;
        return r;
    }

    std::unique_ptr<TFrmResultadoConciliacionDocumentos> Ventana(bool aCompras, bool aConsolidado,
                                                                 bool aSoloDiferencias)
    {
        std::unique_ptr<TFrmResultadoConciliacionDocumentos> f(
            TfrmAncestroInicialERP::Crear<TFrmResultadoConciliacionDocumentos>(nullptr));
        // The window is given the address of the fixture's list, so several windows in one test
        // can show the same entries with different settings. All settings are made before showing
        // it.
        f->SetListaResultados(&Lista);
        f->SetSoloDiferencias(aSoloDiferencias);
        // Unrelated to the number of entries, so a label saying 12 proves that the count given
        // here is shown and not one taken from the list.
        f->SetCantidadDocumentosProcesados(12);
        f->SetEsCompras(aCompras);
        f->SetEsConsolidado(aConsolidado);
        f->Mostrar();
        return f;
    }

    static int Columna(TFrmResultadoConciliacionDocumentos& f, const QString& aCampo)
    {
        // Columns are found by field name because their positions depend on the mode: the
        // consolidated window puts Sucursal second, which moves Folio from column 1 to column 2.
        for (int i = 0; i < f.grdResultado->model()->columnCount(); ++i)
            if (f.grdResultado->Modelo()->FieldOfColumn(i)->FieldName() == aCampo)
                return i;
        return -1;
    }
    static QString Celda(TFrmResultadoConciliacionDocumentos& f, int aFila, const QString& aCampo)
    {
        return f.grdResultado->model()->index(aFila, Columna(f, aCampo)).data().toString();
    }
    // A click as the user gives it, in the middle of a cell.
    static void Clic(TFrmResultadoConciliacionDocumentos& f, int aFila, const QString& aCampo)
    {
        // Lets pending layout and paint events finish first; otherwise the cell's rectangle could
        // be read before the grid has its final geometry and the click would land elsewhere.
        QApplication::processEvents();
        const QRect r = f.grdResultado->visualRect(f.grdResultado->model()->index(aFila, Columna(f, aCampo)));
        // Sent to the viewport because visualRect gives its coordinates relative to it, not to the
        // grid with its headers.
        QTest::mouseClick(f.grdResultado->viewport(), Qt::LeftButton, {}, r.center());
    }

    // A member of the fixture, so it outlives the windows that tests hold in local variables and
    // that point to it.
    TComprobanteChileResultadoComparacionList Lista;
};

TEST_F(ResultadoConciliacionTest, EmptyListShowsAnEmptyGridAndZeroDifferences)
{
    auto f = Ventana(false, false, false);
    EXPECT_EQ(f->grdResultado->model()->rowCount(), 0);
    EXPECT_EQ(f->lblCantidadDiferencias->text(), QStringLiteral("Documentos con diferencias: 0"));
    EXPECT_EQ(f->lblCantidadProcesados->text(), QStringLiteral("Documentos procesados: 12"));
    // With no entries the columns are not built, so Columna and Celda are of no use in this state.
    EXPECT_FALSE(f->ColumnasCreadas());
    EXPECT_EQ(f->ComponenteAImpremir(), f->grdResultado);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Resultados de la conciliación"));
}

TEST_F(ResultadoConciliacionTest, RowsDetailAmountsAndTheUpdateChoice)
{
    // The fractions exercise the rounding to whole amounts: 1,234,567.6 has to appear as
    // 1,234,568, and 0.4 belongs to the second entry with a difference.
    Fila(true, 33, 11, {"Monto total difiere.", "Fecha difiere.", "RUT difiere."}).SetMontoTotal(1234567.6L);
    Fila(false, 33, 12, {"Documento Ok."}).SetMontoTotal(100);
    Fila(true, 61, 13, {"Documento inexistente en Vandrel."}).SetMontoTotal(0.4L);

    auto solo = Ventana(false, false, true);
    EXPECT_TRUE(solo->rbSoloConDiferencia->isChecked());
    // When the reconciliation was asked for differences only, the choice is locked; the user
    // cannot switch this window to all documents.
    EXPECT_FALSE(solo->grpVisualizar->isEnabled());
    EXPECT_FALSE(solo->btnActualizar->isEnabled());
    EXPECT_EQ(solo->grdResultado->model()->rowCount(), 2);
    // Each difference goes on its own line and the last one also ends in CR LF, so the text does
    // not equal a plain join of the lines.
    EXPECT_EQ(Celda(*solo, 0, "DETALLE"), QStringLiteral("Monto total difiere.\r\nFecha difiere.\r\nRUT difiere.\r\n"));
    EXPECT_EQ(Celda(*solo, 0, "MONTO_TOTAL"), QStringLiteral("1,234,568"));
    EXPECT_EQ(Celda(*solo, 0, "FOLIO"), QStringLiteral("11"));
    // Three lines make the row taller than a one-line row.
    EXPECT_GT(solo->grdResultado->rowHeight(0), solo->grdResultado->rowHeight(1));

    auto todos = Ventana(false, false, false);
    EXPECT_TRUE(todos->rbTodos->isChecked());
    // The footer sums the rows shown, in the amounts' format: 1,234,567.6 + 100 + 0.4.
    EXPECT_EQ(todos->grdResultado->TextoPie(Columna(*todos, "MONTO_TOTAL")), QStringLiteral("1,234,668"));
    // Only the displayed rows are summed: 1,234,567.6 + 0.4 gives 1,234,568, without the 100 of
    // the matching document.
    EXPECT_EQ(solo->grdResultado->TextoPie(Columna(*solo, "MONTO_TOTAL")), QStringLiteral("1,234,568"));
    EXPECT_TRUE(todos->btnActualizar->isEnabled());
    EXPECT_EQ(todos->grdResultado->model()->rowCount(), 3);
    todos->rbSoloConDiferencia->setChecked(true);
    // The new choice is applied through the action here and through the button further down, so
    // both ways are covered.
    todos->actActualizarResultados->trigger();
    EXPECT_EQ(todos->grdResultado->model()->rowCount(), 2);
    EXPECT_EQ(todos->lblCantidadDiferencias->text(), QStringLiteral("Documentos con diferencias: 2"));
    EXPECT_EQ(todos->lblCantidadProcesados->text(), QStringLiteral("Documentos procesados: 12"));
    todos->rbTodos->setChecked(true);
    todos->btnActualizar->click();
    EXPECT_EQ(todos->grdResultado->model()->rowCount(), 3);
    // The counter still says 2 while three rows are shown: it counts the entries with differences,
    // not the visible rows.
    EXPECT_EQ(todos->lblCantidadDiferencias->text(), QStringLiteral("Documentos con diferencias: 2"));
}

// A sale of 3,000,006,980 net beside a document of the database's largest total: each cell shows its amount whole,
// the footer's sum is exact and shows whole under its column.
TEST_F(ResultadoConciliacionTest, LargeAmountsShowAndTotalWhole)
{
    auto& venta = Fila(true, 33, 95, {"Monto total difiere."});
    // Larger than a signed 32-bit integer can hold (2,147,483,647), so any narrowing on the way to
    // the cell would be visible.
    venta.SetMontoTotal(3570008306.0L);
    venta.SetMontoNeto(3000006980.0L);
    Fila(false, 33, 96, {"Documento Ok."}).SetMontoTotal(9999999999999.0L);
    auto f = Ventana(false, false, false);
    EXPECT_EQ(Celda(*f, 0, "MONTO_TOTAL"), QStringLiteral("3,570,008,306"));
    EXPECT_EQ(Celda(*f, 0, "MONTO_NETO"), QStringLiteral("3,000,006,980"));
    EXPECT_EQ(Celda(*f, 1, "MONTO_TOTAL"), QStringLiteral("9,999,999,999,999"));
    const int total = Columna(*f, "MONTO_TOTAL");
    // Measures the text in the grid's own font and adds 6 pixels for the cell's margins; the sum
    // has to stay below the column's width, so no digit is cut off.
    EXPECT_LT(f->grdResultado->fontMetrics().horizontalAdvance(Celda(*f, 1, "MONTO_TOTAL")) + 6,
              f->grdResultado->columnWidth(total));
    // 3,570,008,306 + 9,999,999,999,999 = 10,003,570,008,305. The total has one digit more than
    // its largest amount, so the column must be wide enough for the footer as well as for the
    // cells.
    EXPECT_EQ(f->grdResultado->TextoPie(total), QStringLiteral("10,003,570,008,305"));
    ASSERT_NE(f->grdResultado->Pie(), nullptr);
    EXPECT_LE(f->grdResultado->Pie()->AnchoNecesario(total), f->grdResultado->columnWidth(total));
}

TEST_F(ResultadoConciliacionTest, ColumnsOfSalesAndConsolidatedModes)
{
    // The branch is set on the entry for both windows, but only the consolidated one has a column
    // for it.
    Fila(true, 33, 11, {"Documento Ok."}).SetSucursal(4);
    auto titulos = [](TFrmResultadoConciliacionDocumentos& f) {
        QStringList t;
        for (int i = 0; i < f.grdResultado->model()->columnCount(); ++i)
            t << f.grdResultado->model()->headerData(i, Qt::Horizontal).toString();
        return t;
    };
    auto ventas = Ventana(false, false, false);
    EXPECT_EQ(titulos(*ventas),
              (QStringList{"Dif.", "Folio", "Tipo doc.", "Cód. cliente", "R. U. T.", "Razón social", "Fecha docto.",
                           "Monto exento", "Monto neto", "Monto IVA", "Monto total", "Tipo Venta", "Detalle"}));
    EXPECT_EQ(ventas->grdResultado->columnWidth(Columna(*ventas, "DETALLE")), 400);
    EXPECT_EQ(ventas->grdResultado->columnWidth(Columna(*ventas, "MONTO_NETO")), 100);

    auto consolidado = Ventana(false, true, false);
    // Only the first four titles are compared, enough to show that Sucursal is inserted between
    // the mark and the folio.
    EXPECT_EQ(titulos(*consolidado).mid(0, 4), (QStringList{"Dif.", "Sucursal", "Folio", "Tipo doc."}));
    EXPECT_EQ(Celda(*consolidado, 0, "SUCURSAL"), QStringLiteral("4"));
    EXPECT_EQ(consolidado->windowTitle(), QStringLiteral("Resultados de la conciliación consolidada"));
    // Neither mode opens anything from a folio.
    consolidado->AbrirDocumento(0);
    EXPECT_TRUE(Iniciados.empty());
}

// The result window's help opens the topic of its mode; its link "Haga clic aquí para conocer cómo solucionarlas",
// clicked or reached by Ctrl+F3, opens the topic on solving differences.
TEST_F(ResultadoConciliacionTest, HelpAndTheLinkOnSolvingDifferencesOpenTheirTopics)
{
    TAyudaInstalada ayuda;
    Servicio->Sistema = ayuda.Sistema();
    struct Caso {
        bool Compras, Consolidado;
        const char* Modulos;
        const char* Ayuda;
        const char* Guia;
    };
    // The installed modules are read once per session: the purchases module comes last.
    const Caso casos[] = {
        {false, false, "", "Ventas/1004301.html", "Ventas/100431.html"},
        {false, true, "", "Ventas/1004301.html", "CasaCentral/14500.html"},
        {true, true, "", "Proveedores/12907.html", "CasaCentral/14501.html"},
        {true, false, "", "Proveedores/12907.html", "Proveedores/12911.html"},
        {true, false, "VP", "Compras/12907.html", "Compras/12911.html"},
    };
    // The help and the guide are chosen separately. In the consolidated cases the help stays in
    // the sales or purchases file while the guide comes from CasaCentral; in the plain purchases
    // cases both move together from Proveedores to Compras once "VP" is installed.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Compras ? "compras" : "ventas") + (c.Consolidado ? " consolidada" : ""));
        Servicio->Modulos = QString::fromLatin1(c.Modulos);
        auto f = Ventana(c.Compras, c.Consolidado, false);
        f->actAyuda->trigger();
        EXPECT_EQ(ayuda.Abiertas(), QStringList{QString::fromLatin1(c.Ayuda)});
        QTest::mouseClick(f->lblLinkGuiaImplementacion, Qt::LeftButton);
        EXPECT_EQ(ayuda.Abiertas(), QStringList{QString::fromLatin1(c.Guia)});
    }
    // The shortcut, as the link's hint announces it.
    auto f = Ventana(false, false, false);
    QApplication::setActiveWindow(f.get());
    // Qt delivers a shortcut only in the active window, so the key would be lost if it were sent
    // before activation; the test stops here if that never happens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 60000));
    QTest::keyClick(f.get(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(ayuda.Abiertas(), QStringList{QStringLiteral("Ventas/100431.html")});
    EXPECT_EQ(Cajas(), QStringList());
}

TEST_F(ResultadoConciliacionTest, PurchaseFolioOpensTheDocumentInThePurchasesProgram)
{
    // The two entries differ in what makes a folio a link: the first has a voucher type, "FC", and
    // the second has none.
    Fila(true, 33, 11, {"Monto total difiere."}, QStringLiteral("FC"));
    Fila(true, 33, 12, {"Documento inexistente en Vandrel."});
    auto f = Ventana(true, false, false);
    EXPECT_FALSE(f->FolioEnNegro(0));
    EXPECT_TRUE(f->FolioEnNegro(1));

    // Blue for a document of the books, black for one only in the file.
    EXPECT_EQ(f->grdResultado->EstiloDeCelda(f->grdResultado->model()->index(0, Columna(*f, "FOLIO"))).Color,
              QColor(Qt::blue));
    const TEstiloCelda negro = f->grdResultado->EstiloDeCelda(f->grdResultado->model()->index(1, Columna(*f, "FOLIO")));
    EXPECT_EQ(negro.Color, QColor(Qt::black));
    EXPECT_FALSE(negro.Enlace);

    Clic(*f, 0, "FOLIO");
    // Has to be an ASSERT, since the next lines read element 0.
    ASSERT_EQ(Iniciados.size(), 1u);
    EXPECT_EQ(Iniciados[0].Exe, QStringLiteral("/opt/suite/sistema/Compras.exe"));
    EXPECT_EQ(Iniciados[0].Argumentos, (QStringList{" /datos/EMP01 ", "40", "USUARIO1", "7", "326", "",
                                                    "/T_COMP_INT_C=FC", "N_COMP_INT_C= 0000100000123"}));
    // A row without TCOMP (only in the registry file) starts nothing; neither does a click on another column.
    Clic(*f, 1, "FOLIO");
    Clic(*f, 0, "RUT");
    EXPECT_EQ(Iniciados.size(), 1u);

    // The program missing: the start's own words are logged, the user is told in Spanish which document and program.
    TAdministraProcesos::SetIniciadorNuevoProceso(
        [](const QString&, const QString&) { throw Exception(QStringLiteral("could not create the process")); });
    // Clicks the same folio that worked before, so the only difference is the failing starter. The
    // exception must not leave the window: it becomes one message naming the voucher and the
    // program, and its technical text goes to the log alone.
    Clic(*f, 0, "FOLIO");
    EXPECT_EQ(Cajas(),
              QStringList{QStringLiteral("No se pudo abrir el comprobante FC 0000100000123: no se pudo iniciar "
                                         "el programa /opt/suite/sistema/Compras.exe. Verifique que esté "
                                         "instalado.")});
    EXPECT_TRUE(TextoLog().contains(QStringLiteral("TFrmResultadoConciliacionDocumentos.AbrirDocumento")));
    EXPECT_TRUE(TextoLog().contains(QStringLiteral("could not create the process")));
}

}  // namespace
