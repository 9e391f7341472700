// The registry window, its detail windows and the complement file generator offscreen on the test database, with the
// message service's double, a recording process start and stand-ins for the modal runs and the branch chooser.
#include "registry/ventanas/uVentanasRegistro.h"
#include "registry/ventanas/ufrmDetalleComprobantesRegistroComprasVentas.h"
#include "registry/ventanas/ufrmDetalleResumenPorTipoDocumento.h"
#include "registry/ventanas/ufrmGeneradorArchivoRegistroComprasVentas.h"
#include "registry/ventanas/ufrmRegistroDeComprasYVentas.h"
#include "registry/ventanas/ufrmSeleccionArchivosCSVConciliacion.h"

#include "AyudaPrueba.h"
#include "GuiPrueba.h"
#include "RechazoAlSalir.h"
#include "RegistroPrueba.h"
#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/UCWCalenPopJwReglas.h"
#include "controls/UCWPeriod.h"
#include "controls/UCWStdJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/uControlesEntorno.h"
#include "foundation/UAdministraprocesos.h"
#include "data/uControlesKolvy.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "forms/udmConfigureKeys.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/services/ChildControl.h"
#include "registry/uArchivoComplementoRegistro.h"
#include "registry/uVorpExecuterObjects.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace registroprueba;

namespace {

// The Id "7" and the user's Name "USUARIO1" come back as the parameters at positions 3 and 2 of
// the program start checked in ElFolioAbreLaFichaDelDocumento, so changing either value breaks
// that expectation.
struct EmpresaPrueba : services::ICompany {
    QString Name() override { return QStringLiteral("EMP01"); }
    QString DataDir() override { return QStringLiteral("/datos/EMP01"); }
    QString Id() override { return QStringLiteral("7"); }
    QString ConnectionString() override { return QString(); }
};

struct UsuarioPrueba : services::IUser {
    QString Name() override { return QStringLiteral("USUARIO1"); }
    QString Code() override { return QStringLiteral("U1"); }
};

// Sistema stays empty until a test sets it; the help test points it at its own installed help.
// Company and user are built anew on each call, so nothing written to a returned object lasts
// until the next call.
struct LogOnRegistro : guiprueba::LogOnFalso {
    QString Sistema;
    QString SystemDir() override { return Sistema; }
    std::shared_ptr<services::ICompany> ActiveCompany() override { return std::make_shared<EmpresaPrueba>(); }
    std::shared_ptr<services::IUser> ActiveUser() override { return std::make_shared<UsuarioPrueba>(); }
};

// Answers every box with a fixed button and records it.
struct MensajesRespondidos : TServicioMensajesDesatendido {
    // The answer for yes/no boxes: 7 is No and 6 is Yes. Starting at No means a test has to ask
    // for a destructive step, such as overwriting a file, by setting 6 first.
    int Respuesta = 7;
    int Mostrar(const TCajaMensaje& aCaja) override
    {
        TServicioMensajesDesatendido::Mostrar(aCaja);
        // The low four bits of the flags choose the button set, and 4 is the yes/no pair. Flags of
        // 0x24 give 0x24 & 0x0F = 4 and return Respuesta; flags of 0x40 give 0 and return 1, the
        // OK button. The base class is called first so that the box is recorded whichever answer
        // it gets.
        return (aCaja.Flags & 0x0F) == 4 ? Respuesta : 1;
    }
};

// Joins the database fixture to the process-wide hooks the windows go through: message service,
// logon, halt, system folder and program start. SetUp points them at this object's members, the
// tests read the outcome from those members, and TearDown empties the hooks before the object goes
// away.
class VentanasRegistroTest : public RegistroTest {
protected:
    void SetUp() override
    {
        guiprueba::AppPrueba();
        RegistroTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be asked for here. Without this check the logon below would be built on a fixture
        // that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        Mensajes->EscribirSalida = false;
        SetServicioMensajes(Mensajes);
        // Hands out the fixture's own Servicio, so a test that later changes its Sistema or
        // Modulos changes the very object the program holds. The factory and the empty halt are
        // installed before CreateLogon so that they are in place while the logon is made.
        TLogueoJw::SetLogOnFactory([this] { return Servicio; });
        TLogueoJw::SetHalt([](int) {});
        QString error;
        Inicializacion().Logueo().CreateLogon(error);
        SetCarpetaSistemaVorplex([](const QString&) { return QStringLiteral("/opt/suite/sistema/"); });
        // Records the start instead of launching a process. Both lists grow by one entry per
        // start, so Iniciados[i] holds the split parameters of the program in Programas[i].
        TAdministraProcesos::SetIniciadorNuevoProceso([this](const QString& exe, const QString& parametros) {
            Iniciados.push_back(services::child::SplitParameters(parametros));
            Programas << exe;
        });
    }
    // The installed lambdas capture this fixture, and the hooks outlive it: one left behind would
    // call into a destroyed object during a later test. GoogleTest also runs this after a SetUp
    // that stopped early, so a hook may be reset here without having been set. The base TearDown
    // goes last, mirroring SetUp.
    void TearDown() override
    {
        TAdministraProcesos::SetIniciadorNuevoProceso({});
        SetCarpetaSistemaVorplex({});
        SetEjecutorDialogos({});
        SetServicioMensajes(nullptr);
        TLogueoJw::SetLogOnFactory({});
        TLogueoJw::SetHalt({});
        Aplicacion().Reset();
        RegistroTest::TearDown();
    }

    // Reading empties the record, so each call returns just the boxes shown since the previous
    // one, in order. An expectation of an empty list therefore means "no message since the last
    // check", and a bare call discards what earlier steps left.
    QStringList Cajas()
    {
        QStringList textos;
        for (const TCajaMensaje& c : Mensajes->Cajas)
            textos << c.Texto;
        Mensajes->Cajas.clear();
        return textos;
    }

    // The selection window on the module's list of a kind, shown.
    std::unique_ptr<TfrmDetalleComprobantesRegistroComprasVentas> Seleccion(TdmRegistroDeComprasYVentas& aModulo,
                                                                            bool aCentral = false)
    {
        // With a null parent the returned pointer is the sole owner, so the window goes away at
        // the end of the caller's scope. The tests use that as a way of closing it, and they must
        // let it happen before the module whose data source it holds is freed.
        std::unique_ptr<TfrmDetalleComprobantesRegistroComprasVentas> f(
            TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesRegistroComprasVentas>(nullptr));
        f->SetEsCentral(aCentral);
        f->MostrarTalonario = true;
        f->TituloCodigo = QStringLiteral("Cliente");
        f->SetDataSource(aModulo.dsDetalleComprobantes.get());
        f->Mostrar();
        return f;
    }

    // The registry window on the test's module, shown (the current month is consulted on showing).
    std::unique_ptr<TfrmRegistroComprasVentas> Registro(TdmRegistroDeComprasYVentas& aModulo, bool aCentral = false)
    {
        std::unique_ptr<TfrmRegistroComprasVentas> f(TfrmAncestroInicialERP::Crear<TfrmRegistroComprasVentas>(nullptr));
        // The module and the central flag go in before Mostrar because showing already consults
        // the current month and needs to know where.
        f->SetDataModule(&aModulo);
        f->SetEsCentral(aCentral);
        // Child windows are recorded by class name rather than run, since a modal run would wait
        // for a user who is not there. metaObject() is virtual, so the name is that of the
        // concrete window although the parameter is the common ancestor.
        f->EjecutarVentana = [this](TfrmAncestroInicialERP& v) { Abiertas << v.metaObject()->className(); };
        f->Mostrar();
        return f;
    }

    std::shared_ptr<LogOnRegistro> Servicio = std::make_shared<LogOnRegistro>();
    std::shared_ptr<MensajesRespondidos> Mensajes = std::make_shared<MensajesRespondidos>();
    std::vector<QStringList> Iniciados;
    QStringList Programas;
    QStringList Abiertas;
};

// Returns the ticks in view order, so index i here is the same row that Desmarcar reaches with
// position i. Rows are read by index instead of by walking the cursor with First and Next.
QList<bool> Marcas(TDataSet& d)
{
    QList<bool> m;
    TField* f = d.FieldByName(QStringLiteral("SELECCIONADO"));
    for (int i = 0; i < d.ViewRecordCount(); ++i)
        m << d.ValueAt(i, f).ToBool();
    return m;
}

// Unticks the rows at the given positions (each edit posted, as a click on the check box does).
void Desmarcar(TDataSet& d, const QList<int>& aFilas)
{
    // Positions count from the first row, which is why the cursor goes back to First for each one.
    // With {4, 5, 0} a move from the current row would land the second step on row 9 instead of
    // row 5.
    for (int fila : aFilas) {
        d.First();
        d.MoveBy(fila);
        d.Edit();
        d.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(false);
        d.Post();
    }
}

// A month is held as its first day. Setting it here is not the consultation: tests that need the
// month's figures trigger actConsultarResumen afterwards.
void Periodo(TfrmRegistroComprasVentas& f, int aAno, int aMes)
{
    f.edtPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(aAno, aMes, 1)));
}

// --- Detail windows ---------------------------------------------------------------------------------------------

TEST(DetalleResumen, DescripcionTipoDocumento)
{
    // The expected texts are exact, abbreviations included, and end with the code in parentheses.
    // A code without a description, here 99, gives an empty text rather than the bare code.
    EXPECT_EQ(DescripcionTipoDocumento(QStringLiteral("33")), QStringLiteral("Factura electrónica (33)"));
    EXPECT_EQ(DescripcionTipoDocumento(QStringLiteral("914")), QStringLiteral("DIN – Declarac. de Ingreso (914)"));
    EXPECT_EQ(DescripcionTipoDocumento(QStringLiteral("46")), QStringLiteral("Factura de Compra Electr (46)"));
    EXPECT_EQ(DescripcionTipoDocumento(QStringLiteral("99")), QString());
}

// Unticks the same three rows under three ways of closing: cancelling must bring the ticks back,
// accepting must keep the change, and closing with an edit not yet posted must keep that edit too.
// The blocks depend on each other, since the third starts from the ticks the second left.
TEST_F(VentanasRegistroTest, CancelarDevuelveCadaFilaYAceptarLasDeja)
{
    Modulo().SetTipoArchivoAGenerar(taNoElectVentas);
    Modulo().ConsultarComprobantes(Marzo2024());
    TDataSet& d = *Modulo().cmdDetalleComprobantes;
    // Document 1 (one row, its VAT and its other tax together), the next row and one more.
    QList<int> filas;
    for (int i = 0; i < d.ViewRecordCount(); ++i)
        if (d.ValueAt(i, d.FieldByName(QStringLiteral("ID_COMP"))).ToInt() == 1)
            filas << i;
    ASSERT_EQ(filas.size(), 1);
    // Picks a neighbour and then a row at the far end, so that restoring just one row, or just the
    // current one, would show. With document 1 at row 4 of 9 the list is 4, 5, 0; at row 0 it is
    // 0, 1, 8; at row 8 it is 8, 7, 0. The three differ as long as the view has at least three
    // rows.
    filas << (filas[0] + 1 < d.ViewRecordCount() ? filas[0] + 1 : filas[0] - 1);
    filas << (filas[0] == 0 ? d.ViewRecordCount() - 1 : 0);
    // The consultation is expected to leave its rows ticked, so this list is both the starting
    // state and what cancelling must give back.
    const QList<bool> todas(d.ViewRecordCount(), true);
    {
        // The rows are unticked with the window already open, as a user would do it, so cancelling
        // has to undo edits that are already posted in the shared dataset.
        auto f = Seleccion(Modulo());
        Desmarcar(d, filas);
        f->actCancelar->trigger();
        EXPECT_EQ(Marcas(d), todas);
    }
    {
        auto f = Seleccion(Modulo());
        Desmarcar(d, filas);
        f->actAceptar->trigger();
    }
    QList<bool> esperadas = todas;
    for (int i : filas)
        esperadas[i] = false;
    EXPECT_EQ(Marcas(d), esperadas);
    {
        // A click right before closing: the pending edit is kept.
        auto f = Seleccion(Modulo());
        // There is no Post here on purpose: the dataset is still in edit mode when the scope ends
        // and destroys the window. Neither action was triggered, yet the row must end up ticked.
        d.First();
        d.MoveBy(filas[0]);
        d.Edit();
        d.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(true);
    }
    esperadas[filas[0]] = true;
    EXPECT_EQ(Marcas(d), esperadas);
}

TEST_F(VentanasRegistroTest, SeleccionVaciaYConsolidada)
{
    {
        Modulo().SetTipoArchivoAGenerar(taNoElectVentas);
        // A month expected to have no documents, so there is nothing to tick or untick and both
        // actions must be off.
        Modulo().ConsultarComprobantes(EncodeDate(2019, 1, 1));
        auto f = Seleccion(Modulo());
        f->ActualizarAcciones();
        EXPECT_FALSE(f->actSelectAll->isEnabled());
        EXPECT_FALSE(f->actUnselectAll->isEnabled());
        EXPECT_TRUE(f->Columnas().contains(QStringLiteral("TALONARIO")));
        EXPECT_FALSE(f->Columnas().contains(QStringLiteral("SUCURSAL")));
        EXPECT_TRUE(f->grdComprobantes->Column(QStringLiteral("N_COMP")).Enlace);
    }
    // The window of the block above is already destroyed here, so nothing is still attached to the
    // module's data source when the module is freed.
    LiberarModulo();
    Central().SetTipoArchivoAGenerar(taNoElectVentas);
    Central().ConsultarComprobantes(Marzo2024());
    auto f = Seleccion(Central(), true);
    f->ActualizarAcciones();
    EXPECT_TRUE(f->actSelectAll->isEnabled());
    // The helper sets MostrarTalonario in both modes, yet the consolidated list must leave
    // TALONARIO out: the central flag wins. That list shows the branch instead, and its folio is
    // no link, whereas the single company's folio is.
    EXPECT_TRUE(f->Columnas().contains(QStringLiteral("SUCURSAL")));
    EXPECT_FALSE(f->Columnas().contains(QStringLiteral("TALONARIO")));
    EXPECT_FALSE(f->Columnas().contains(QStringLiteral("TIPO_TRANSACCION_COMPRA")));
    EXPECT_FALSE(f->grdComprobantes->Column(QStringLiteral("N_COMP")).Enlace);
    f->actUnselectAll->trigger();
    EXPECT_FALSE(Marcas(*Central().cmdDetalleComprobantes).contains(true));
}

TEST_F(VentanasRegistroTest, ElFolioAbreLaFichaDelDocumento)
{
    Modulo().ConsultarDetalleResumenVentaPorTipo(Marzo2024(), QStringLiteral("30"), false, tRegistros);
    std::unique_ptr<TfrmDetalleResumenPorTipoDocumento> f(
        TfrmAncestroInicialERP::Crear<TfrmDetalleResumenPorTipoDocumento>(nullptr));
    f->SetDataSource(Modulo().dsDetalleResumenPorTipo.get());
    f->SetTipoDocumanto(QStringLiteral("30"));
    f->Mostrar();
    EXPECT_EQ(f->lblTipoDocumento->text(), QStringLiteral("Tipo de documento: Factura (30)"));
    // Invoices 1, 2 (of a kind marked as not counting for VAT) and 9.
    EXPECT_EQ(f->lblCantidadDocumentos->text(), QStringLiteral("Total de documentos: 3"));
    // Invoice 1's row, wherever the detail lists it.
    TDataSet& detalle = *Modulo().cmdDetalleResumenPorTipo;
    int fila = 0;
    // Counts rows while walking, so fila ends as the position of the matching row. Folios are
    // compared as zero-padded text, hence "00000001" and not "1". If nothing matches, the loop
    // stops at Eof with fila equal to the row count, which is not a valid row; the assertion below
    // stops the test before it is used.
    for (detalle.First(); !detalle.Eof() && detalle.FieldByName(QStringLiteral("FOLIO"))->AsString() != u"00000001";
         detalle.Next())
        ++fila;
    ASSERT_FALSE(detalle.Eof());
    f->AbrirFicha(fila);
    ASSERT_EQ(Iniciados.size(), 1u);
    EXPECT_EQ(Programas, QStringList({"/opt/suite/sistema/Vorplex.exe"}));
    // The parameters are checked by position: 1 to 4 hold "1", the user's name, the company's id
    // and "0", 5 names the form to open, 7 begins with the document's key, and 8 carries the
    // module. Positions 0 and 6 are left unchecked.
    const QStringList& a = Iniciados[0];
    EXPECT_EQ(a.mid(1, 4), QStringList({"1", "USUARIO1", "7", "0"}));
    EXPECT_EQ(a[5], QStringLiteral("LQN=VENTAS_FACTURA_FICHA"));
    EXPECT_TRUE(a[7].startsWith(QStringLiteral("CLAVE=FAC;"))) << a[7].toStdString();
    EXPECT_EQ(a[8], QStringLiteral("MODULO=10023"));
}

// --- Complement file generator ----------------------------------------------------------------------------------

TEST_F(VentanasRegistroTest, GeneradorEscribeSoloLoQueCorresponde)
{
    QTemporaryDir dir;
    std::unique_ptr<TfrmGeneradorArchivoRegistroComprasVentas> f(
        TfrmAncestroInicialERP::Crear<TfrmGeneradorArchivoRegistroComprasVentas>(nullptr));
    f->SetDataModule(&Modulo());
    f->SetPeriodo(Marzo2024());
    // The type is given to the module and to the window separately: the module's decides which
    // documents are consulted, the window's what title and file name it proposes. The period
    // supplies the name's ending as year and month, so March 2024 gives 202403.
    Modulo().SetTipoArchivoAGenerar(taNoElectVentas);
    f->SetTipoArchivoAGenerar(taNoElectVentas);
    f->Mostrar();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Registro de Ventas "));
    EXPECT_TRUE(f->edtDirectorio->text().endsWith(QStringLiteral("VENTA_MANUALES_202403.csv")));

    // A name made of the extension alone does not count as a file name, so generating must stay
    // off although the folder exists. The next step gives a full name in the same folder and
    // expects the action to come on.
    f->edtDirectorio->setText(dir.filePath(QStringLiteral(".csv")));
    EXPECT_FALSE(f->actGenerarArchivo->isEnabled());
    const QString destino = dir.filePath(QStringLiteral("VENTA_MANUALES_202403.csv"));
    f->edtDirectorio->setText(destino);
    EXPECT_TRUE(f->actGenerarArchivo->isEnabled());

    // Nothing selected: the message, no file, no probe.
    int selecciones = 0;
    // Stands in for the modal run of the selection window: it unticks the documents and accepts,
    // as a user would. The counter proves that the button really went through this hook, since
    // otherwise the later "nothing selected" message could have another cause.
    f->EjecutarSeleccion = [&selecciones](TfrmDetalleComprobantesRegistroComprasVentas& s) {
        ++selecciones;
        s.MarcarComprobantes(false);
        s.actAceptar->trigger();
    };
    f->btnConsultarDocumentos->click();
    EXPECT_EQ(selecciones, 1);
    f->actGenerarArchivo->trigger();
    EXPECT_EQ(Cajas(), QStringList({"Debe seleccionar al menos un comprobante para generar el archivo."}));
    // The folder must still hold no files: a test of write access that left something behind would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // Everything selected: written, then the completion message.
    f->EjecutarSeleccion = [](TfrmDetalleComprobantesRegistroComprasVentas& s) { s.MarcarComprobantes(true); };
    f->btnConsultarDocumentos->click();
    f->actGenerarArchivo->trigger();
    EXPECT_EQ(Cajas(), QStringList({MensajeArchivoGenerado(taNoElectVentas)}));
    QFile escrito(destino);
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    const QByteArray bytes = escrito.readAll();
    escrito.close();
    // The byte F3 is "ó" in the single-byte Western encoding; in UTF-8 it would be the two bytes
    // C3 B3. Comparing raw bytes therefore pins the file's encoding as well as its column order.
    EXPECT_TRUE(bytes.startsWith("Tipo Doc;Folio;Rut Contraparte;Tasa Impuesto;Raz\xF3n Social Contraparte;"));

    // An existing file answered No stays as it was.
    QFile::remove(destino);
    {
        // The inner scope destroys the QFile, which closes and flushes it, so the generator finds
        // the finished content on disk.
        QFile viejo(destino);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("anterior");
    }
    // Answering No must stop after the question: one box, no completion message, and the old bytes
    // still there.
    Mensajes->Respuesta = 7;
    f->actGenerarArchivo->trigger();
    EXPECT_EQ(Cajas(), QStringList({PreguntaSobrescribirComplemento}));
    QFile viejo(destino);
    ASSERT_TRUE(viejo.open(QIODevice::ReadOnly));
    EXPECT_EQ(viejo.readAll(), QByteArray("anterior"));
    viejo.close();
    // With Yes the same action shows the question and then the completion message, so the order of
    // the two texts matters in the expected list.
    Mensajes->Respuesta = 6;
    f->actGenerarArchivo->trigger();
    EXPECT_EQ(Cajas(), QStringList({PreguntaSobrescribirComplemento, MensajeArchivoGenerado(taNoElectVentas)}));

    // A destination under a plain file cannot be written, even by root.
    f->edtDirectorio->setText(destino + QStringLiteral("/sub/VENTA_MANUALES_202403.csv"));
    f->actGenerarArchivo->trigger();
    // The lack of access is told on its own, with neither the overwrite question nor the
    // completion message, and the listing below shows that the earlier file is still the folder's
    // sole one.
    EXPECT_EQ(Cajas(), QStringList({MensajeSinAccesoDestino}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"VENTA_MANUALES_202403.csv"}));
}

// --- Registry window --------------------------------------------------------------------------------------------

TEST(RegistroVentana, TitulosPorRegistro)
{
    struct Caso {
        bool Compras, Central;
        const char *Ventana, *Titulo, *Archivo, *Resumen;
    };
    const Caso casos[] = {
        {true, true, "Registro de Compras consolidado",
         "Registro de compras consolidado - Resúmenes por tipo de documento",
         "Generar archivo de Documentos NO Electrónicos recibidos", "Generar archivo de Caracterización de Compra"},
        {true, false, "Registro de Compras ", "Registro de compras - Resúmenes por tipo de documento",
         "Generar archivo de Documentos NO Electrónicos recibidos", "Generar archivo de Caracterización de Compra"},
        {false, true, "Registro de Ventas consolidado ",
         "Registro de ventas consolidado - Resúmenes por tipo de documento",
         "Generar archivo de Documentos NO Electrónicos emitidos", "Generar archivo de Resúmenes de Venta"},
        {false, false, "Registro de Ventas ", "Registro de ventas - Resúmenes por tipo de documento",
         "Generar archivo de Documentos NO Electrónicos emitidos", "Generar archivo de Resúmenes de Venta"},
    };
    // Covers the four combinations of purchases or sales and single company or consolidated. The
    // literals contain accents, so they are read as UTF-8.
    for (const Caso& c : casos) {
        const TTitulosRegistro t = TitulosRegistro(c.Compras, c.Central);
        // The comparison is exact, so trailing blanks count: "Registro de Ventas consolidado "
        // ends in one and "Registro de Compras consolidado" does not.
        EXPECT_EQ(t.Ventana, QString::fromUtf8(c.Ventana));
        EXPECT_EQ(t.Titulo, QString::fromUtf8(c.Titulo));
        EXPECT_EQ(t.ArchivoNoElectronicos, QString::fromUtf8(c.Archivo));
        EXPECT_EQ(t.ArchivoResumen, QString::fromUtf8(c.Resumen));
    }
    // The tab shows its count in parentheses when there is something to count; a count of 0 leaves
    // the plain title.
    EXPECT_EQ(TituloPestanaCompras(QStringLiteral("Registro"), 3), QStringLiteral("Registro (3)"));
    EXPECT_EQ(TituloPestanaCompras(QStringLiteral("Registro"), 0), QStringLiteral("Registro"));
}

TEST_F(VentanasRegistroTest, PeriodoConsultaYMensajes)
{
    auto f = Registro(Modulo());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Registro de Ventas "));
    // isVisibleTo asks whether the group would show inside this window, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(f->GroupVentas->isVisibleTo(f.get()));
    EXPECT_FALSE(f->GroupCompras->isVisibleTo(f.get()));
    EXPECT_EQ(f->btnGenerarArchivo->parentWidget(), f->PanelBotonesVentas);

    // An empty period blocks the three ways in: consulting and both file buttons. Each must give
    // its own message, which is why the second check expects the text twice, and Abiertas stays
    // empty because neither button got as far as opening a window.
    f->edtPeriodo->SetDateTime(Variant());
    f->actConsultarResumen->trigger();
    EXPECT_EQ(Cajas(), QStringList({"El período es un dato obligatorio."}));
    f->btnGenerarArchivo->click();
    f->btnGenerarArchivoResumen->click();
    EXPECT_EQ(Cajas(), QStringList({"El período es un dato obligatorio.", "El período es un dato obligatorio."}));
    EXPECT_TRUE(Abiertas.isEmpty());

    // July and August 2017 are the two sides of the first month accepted: the former is refused
    // with a message, the latter is consulted without one.
    Periodo(*f, 2017, 7);
    f->actConsultarResumen->trigger();
    EXPECT_EQ(Cajas(), QStringList({"El Registro de Compras y Ventas está disponible a partir del mes de Agosto "
                                    "2017."}));
    Periodo(*f, 2017, 8);
    f->actConsultarResumen->trigger();
    EXPECT_EQ(Cajas(), QStringList());
    Periodo(*f, 2024, 3);
    f->actConsultarResumen->trigger();
    EXPECT_EQ(f->grdComprobantes->Modelo()->rowCount(), 9);  // the month's types the registry counts
    EXPECT_EQ(f->grdComprobantes->Modelo()->FieldNames().last(), QStringLiteral("DETALLE"));

    f->btnGenerarArchivoResumen->click();
    // The reconciliation is reached from the "Archivo" menu, right before printing.
    const QList<QAction*> archivo = f->MenuArchivo()->actions();
    // indexOf gives -1 for a missing action, and the assertion stops the test before that is used
    // as an index. value() returns null past the end, so a reconciliation placed last would fail
    // the comparison instead of reading outside the list.
    const qsizetype conciliar = archivo.indexOf(f->actConciliarComprobantes);
    ASSERT_GE(conciliar, 0);
    EXPECT_EQ(archivo.value(conciliar + 1), f->actImprimir);
    archivo[conciliar]->trigger();
    EXPECT_EQ(Abiertas,
              QStringList({"TfrmGeneradorArchivoRegistroComprasVentas", "TfrmSeleccionArchivosCSVConciliacion"}));
}

// A month typed wrong into the period and left with Tab: told once, the user back in the period, the window alive.
TEST_F(VentanasRegistroTest, UnPeriodoMalTecleadoSeAvisaUnaVez)
{
    auto f = Registro(Modulo());
    Periodo(*f, 2024, 3);
    // Discards whatever showing the window and setting the month may have recorded, so that the
    // checks below start from an empty list.
    Cajas();
    // The six digits are month and then year, so 002024 is told as 00/2024. Months 0 and 13 lie
    // just outside the two ends of the valid range. Both rounds are corrected with 032024, which
    // is why the period must end on March 2024.
    guiprueba::UnaVezAlSalir(f->edtPeriodo, QStringLiteral("002024"),
                             QStringLiteral("El período 00/2024 ingresado es inválido."), QStringLiteral("032024"),
                             *Mensajes);
    guiprueba::UnaVezAlSalir(f->edtPeriodo, QStringLiteral("132024"),
                             QStringLiteral("El período 13/2024 ingresado es inválido."), QStringLiteral("032024"),
                             *Mensajes);
    EXPECT_EQ(f->edtPeriodo->DateTime(), Variant::FromDateTime(EncodeDate(2024, 3, 1)));
}

// F5 consults the month the period shows: one it refuses, typed and not left, is told at once (the user back in it
// with the text typed) and nothing is consulted; corrected, F5 consults that month.
TEST_F(VentanasRegistroTest, F5ConsultaElPeriodoQueSeVe)
{
    auto f = Registro(Modulo());
    guiprueba::ManejadorDelPrograma manejador;
    // Focus and key presses reach the edit only in an active window, so activation is requested
    // and waited for; the assertion ends the test here rather than letting the later focus checks
    // fail for that reason.
    f->activateWindow();
    QApplication::setActiveWindow(f.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    Cajas();
    // The row count from the consultation on showing. Finding it unchanged after the refused F5 is
    // the sign that nothing was consulted.
    const int alMostrar = f->grdComprobantes->Modelo()->rowCount();
    TDateJw* periodo = f->edtPeriodo;
    QTest::mouseClick(periodo, Qt::LeftButton, {}, QPoint(6, periodo->height() / 2));
    ASSERT_TRUE(periodo->hasFocus());
    periodo->selectAll();
    // Typed digit by digit, 999920 appears as 99/9920. F5 is pressed with the focus still in the
    // edit, so the text has not been through the check made on leaving it.
    QTest::keyClicks(periodo, QStringLiteral("999920"));
    QTest::keyClick(periodo, Qt::Key_F5);
    EXPECT_EQ(Cajas(), QStringList({"El período 99/9920 ingresado es inválido."}));
    EXPECT_TRUE(periodo->hasFocus());
    EXPECT_EQ(periodo->text(), QStringLiteral("99/9920"));
    EXPECT_EQ(f->grdComprobantes->Modelo()->rowCount(), alMostrar);
    // Opening the "Archivo" menu uses no value: it opens, with no message, and Escape gives the user back the edit
    // with the text typed.
    QTest::keyClick(f->windowHandle(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Cajas(), QStringList());
    EXPECT_EQ(QApplication::activePopupWidget(), f->MenuArchivo());
    // If the menu did not open, the expectation above has already recorded it; the condition just
    // avoids sending a key to a null widget.
    if (QWidget* menu = QApplication::activePopupWidget())
        QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(periodo->text(), QStringLiteral("99/9920"));
    EXPECT_EQ(Cajas(), QStringList());
    periodo->selectAll();
    QTest::keyClicks(periodo, QStringLiteral("032024"));
    QTest::keyClick(periodo, Qt::Key_F5);
    EXPECT_EQ(Cajas(), QStringList());
    EXPECT_EQ(f->grdComprobantes->Modelo()->rowCount(), 9);  // the month's types the registry counts
    // What the window answers is listed in its key dialog: "Consultar" with F5, the reconciliation and the two files.
    TCB4DataBaseJW db;
    db.SetConnectionString(Odbc());
    db.SetConnected(true);
    TConfigureKeys keys(QStringLiteral("TRA71"), QStringLiteral("ACCION;FORM"), QString());
    // Returns a reference to the local connection, so db has to outlive keys and anything using
    // it. It does: locals are destroyed in reverse order, and the dialog is declared after both.
    keys.Conexion = [&db]() -> TCB4DatabaseJW_SQL& { return db; };
    TListaTeclas lista;
    lista.Llenar(f->ListasDeAcciones(), keys, f->IDConfigKey());
    QMap<QString, QString> teclas;
    // Indexes the rows by action name, so the checks do not depend on the order in which the
    // actions are listed.
    for (const TFilaAccionTeclas& fila : lista.Filas)
        teclas.insert(fila.Accion, fila.Teclas);
    for (const char* a : {"actConciliarComprobantes", "actGenerarArchivo", "actGenerarArchivoResumen"})
        EXPECT_TRUE(teclas.contains(QString::fromLatin1(a))) << a;
    EXPECT_EQ(teclas.value(QStringLiteral("actConsultarResumen")), QStringLiteral("F5"));
    // The dialog as the user sees it (a picture when asked for).
    std::unique_ptr<TfrmConfigureKeysERP> dialogo(
        TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(f.get(), f->IDConfigKey(), f->ListasDeAcciones()));
    // The dialog keeps a pointer to the local keys and needs it before it is shown. It has both a
    // Qt parent and a unique_ptr; since it is declared after the window it is destroyed first and
    // detaches itself, so it is not deleted twice.
    dialogo->Keys = &keys;
    ASSERT_TRUE(dialogo->Mostrar());
    // The dialog must list as many actions as TListaTeclas found by itself from the same action
    // lists and keys.
    EXPECT_EQ(dialogo->lbxAcciones()->topLevelItemCount(), lista.Filas.size());
    guiprueba::Capturar(*dialogo, QStringLiteral("ConfiguracionTeclas-RegistroVentas.png"));
    dialogo->close();
}

// The period's ellipsis reads the typed month and opens the month calendar on it; a month picked before August 2017
// is refused with the registry's message, a later one is taken.
TEST_F(VentanasRegistroTest, ElipsisDelPeriodoAbreElCalendarioDeMeses)
{
    auto f = Registro(Modulo());
    EXPECT_EQ(f->edtPeriodo->LinkStyle(), lsEllipsis);
    Periodo(*f, 2017, 9);
    int mesElegido = 7;
    QStringList abiertoEn;
    // Plays the user inside the calendar's modal run. It captures by reference, so changing
    // mesElegido between openings changes the month it picks. Any other dialog is rejected; the
    // cast to int is needed because both returns of the lambda must have the same type as
    // d.result().
    SetEjecutorDialogos([&](QDialog& d) {
        auto* dlg = qobject_cast<TfrmDateTimeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.show();
        QApplication::setActiveWindow(&d);
        // The cell's rectangle is meaningful once the window is laid out and shown, so the clicks
        // wait for it to be exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, 60000));
        EXPECT_TRUE(dlg->sgrdMonths->isVisible());
        // Notes the month the calendar opened on, before anything is picked: the current cell's
        // text and the year button together give "Sep 2017".
        abiertoEn << dlg->sgrdMonths->currentItem()->text() + u' ' + dlg->sbtnMonthYear->text();
        // The point holds the column in x and the row in y, whereas index() takes the row first,
        // hence the swapped order below.
        const QPoint celda = PosMonthInGrid(mesElegido);
        const QRect r = dlg->sgrdMonths->visualRect(dlg->sgrdMonths->model()->index(celda.y(), celda.x()));
        QTest::mouseClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        return d.result();
    });
    f->edtPeriodo->ButtonClick();
    EXPECT_EQ(Cajas(), QStringList({"El Registro de Compras y Ventas está disponible a partir del mes de Agosto "
                                    "2017."}));
    // The period is set to September again so that the second opening starts from the same known
    // month, whatever the refused pick left behind. That is why the expected list holds "Sep 2017"
    // twice.
    mesElegido = 10;
    Periodo(*f, 2017, 9);
    f->edtPeriodo->ButtonClick();
    EXPECT_EQ(Cajas(), QStringList());
    EXPECT_EQ(f->edtPeriodo->DateTime(), Variant::FromDateTime(EncodeDate(2017, 10, 1)));
    EXPECT_EQ(abiertoEn, QStringList({"Sep 2017", "Sep 2017"}));
    SetEjecutorDialogos({});
}

TEST_F(VentanasRegistroTest, SucursalesDelConsolidado)
{
    auto f = Registro(Central(), true);
    // The head office's minimise button does not take the window off the screen.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Registro de Ventas consolidado "));
    EXPECT_FALSE(f->actConciliarComprobantes->isVisible());
    EXPECT_TRUE(f->actSeleccionarSucursales->isVisible());
    // With no branches chosen there is nothing to generate from, so both file buttons stay off
    // until a choice is made.
    EXPECT_FALSE(f->btnGenerarArchivo->isEnabled());
    EXPECT_FALSE(f->btnGenerarArchivoResumen->isEnabled());
    Periodo(*f, 2024, 3);

    // A marker that differs from an empty text: afterwards an empty value proves that the chooser
    // was asked with no preselection, while the marker would mean that it was not asked.
    QString preseleccion = QStringLiteral("<no preguntado>");
    f->ElegirSucursales = [&](QWidget*, TDataSet* consultas, const QString& pre, QStringList&) {
        EXPECT_EQ(consultas, Central().dstConsultas.get());
        preseleccion = pre;
        // Returning false is cancelling: the module's branches stay empty and the buttons stay
        // off.
        return false;
    };
    f->actSeleccionarSucursales->trigger();
    EXPECT_EQ(preseleccion, QString());
    EXPECT_EQ(Central().Sucursales(), QString());
    EXPECT_FALSE(f->btnGenerarArchivo->isEnabled());

    // Just the text added to the log after this point is searched, so a query from an earlier step
    // cannot satisfy the check. Finding the new branch filter there shows that choosing branches
    // consults straight away, without a separate step.
    const QString antes = TextoLog();
    f->ElegirSucursales = [](QWidget*, TDataSet*, const QString&, QStringList& elegidas) {
        elegidas = QStringList({"2", "5"});
        return true;
    };
    f->actSeleccionarSucursales->trigger();
    // The chosen "2" and "5" are joined as "2,5", and the window and its module must hold the same
    // text, since that text ends up inside the query's IN list.
    EXPECT_EQ(f->Sucursales(), QStringLiteral("2,5"));
    EXPECT_EQ(Central().Sucursales(), QStringLiteral("2,5"));
    EXPECT_TRUE(TextoLog().mid(antes.size()).contains(QStringLiteral("IN ( 2,5 )")));
    EXPECT_TRUE(f->btnGenerarArchivo->isEnabled());
    EXPECT_TRUE(f->btnGenerarArchivoResumen->isEnabled());
}

TEST_F(VentanasRegistroTest, EnlacesDetalleEImpresion)
{
    auto f = Registro(Modulo());
    Periodo(*f, 2024, 3);
    f->actConsultarResumen->trigger();
    struct Llamada {
        QString Tipo;
        bool Compras;
        TTipoFiltro Filtro;
    };
    std::vector<Llamada> llamadas;
    // Replaces the opening of the detail, so the links can be checked by the arguments they pass:
    // document type, purchases or sales, and filter.
    f->MostrarDetalle = [&llamadas](const QString& t, bool c, TTipoFiltro k) { llamadas.push_back({t, c, k}); };
    f->AbrirDetalle(f->grdComprobantes, 0);
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_EQ(llamadas[0].Tipo, QStringLiteral("61"));
    EXPECT_FALSE(llamadas[0].Compras);
    EXPECT_EQ(llamadas[0].Filtro, tRegistros);

    // The purchase views, on the purchases' summaries of the same month.
    Modulo().ActualizarGrillasResumenCompras(Marzo2024());
    // Pairs each purchase grid with the filter its links must pass. The window here is the sales
    // one, so the grids are attached by hand to the purchase summaries before their links are
    // tried.
    const std::pair<TDBGridJw*, TTipoFiltro> vistas[] = {{f->grdRegistro, tRegistros},
                                                         {f->grdPendientes, tPendientes},
                                                         {f->grdNoIncluir, tNoIncluir},
                                                         {f->grdReclamados, tReclamados}};
    const std::pair<TDBGridJw*, TDataSource*> fuentes[] = {{f->grdRegistro, Modulo().dsComprasRegistro.get()},
                                                           {f->grdPendientes, Modulo().dsComprasPendientes.get()},
                                                           {f->grdNoIncluir, Modulo().dsComprasNoIncluir.get()},
                                                           {f->grdReclamados, Modulo().dsComprasReclamados.get()}};
    for (const auto& [g, ds] : fuentes)
        g->SetDataSource(ds);
    for (const auto& [g, filtro] : vistas) {
        // Cleared for each grid so that the count below refers to this grid's link alone.
        llamadas.clear();
        f->AbrirDetalle(g, 0);
        // A link on an empty grid must open nothing, so an empty view is a valid case here and not
        // a failure.
        if (g->DataSource()->DataSet()->RecordCount() == 0) {
            EXPECT_TRUE(llamadas.empty());
            continue;
        }
        ASSERT_EQ(llamadas.size(), 1u) << g->objectName().toStdString();
        EXPECT_TRUE(llamadas[0].Compras);
        EXPECT_EQ(llamadas[0].Filtro, filtro) << g->objectName().toStdString();
    }

    // The detail itself opens on the module's detail rows.
    f->MostrarDetalleResumen(QStringLiteral("30"), false, tRegistros);
    EXPECT_EQ(Abiertas, QStringList({"TfrmDetalleResumenPorTipoDocumento"}));

    // Printing: the visible view's grid (the destination chooser is cancelled).
    SetEjecutorDialogos([](QDialog&) { return int(QDialog::Rejected); });
    f->Imprimir();
    // Although the chooser was rejected, printing must already have settled on its source: in a
    // sales window the sales grid and the sales summary, not one of the purchase grids filled
    // above.
    EXPECT_EQ(f->ComponenteAImpremir(), f->grdComprobantes);
    EXPECT_EQ(f->DsGrilla, Modulo().dsResumenTipoDocVentas.get());
}

// The help of the registry window, its summary-row detail and the complement file generator opens the topic of their
// registry in its help file of the installation's system folder; the document selection window offers none. A help
// file missing from the folder is said, with the folder it is looked for in.
TEST_F(VentanasRegistroTest, AyudaDeCadaVentanaEnSuArchivoYTema)
{
    TAyudaInstalada ayuda;
    Servicio->Sistema = ayuda.Sistema();
    using TCrear = std::function<TfrmAncestroInicialERP*(bool aCompras, bool aCentral)>;
    // The three window classes are configured differently, so each row carries its own way of
    // building one and the loop below can treat them alike through the common ancestor.
    const std::pair<const char*, TCrear> ventanas[] = {
        {"registro",
         [](bool aCompras, bool aCentral) {
             auto* f = TfrmAncestroInicialERP::Crear<TfrmRegistroComprasVentas>(nullptr);
             f->SetEsCompras(aCompras);
             f->SetEsCentral(aCentral);
             return static_cast<TfrmAncestroInicialERP*>(f);
         }},
        {"detalle",
         [](bool aCompras, bool aCentral) {
             auto* f = TfrmAncestroInicialERP::Crear<TfrmDetalleResumenPorTipoDocumento>(nullptr);
             f->SetEsCompras(aCompras);
             f->SetEsCentral(aCentral);
             return static_cast<TfrmAncestroInicialERP*>(f);
         }},
        {"generador",
         [](bool aCompras, bool aCentral) {
             auto* f = TfrmAncestroInicialERP::Crear<TfrmGeneradorArchivoRegistroComprasVentas>(nullptr);
             // This window gets no purchases flag of its own; the direction comes from the file
             // type, so one type of each registry is used.
             f->SetTipoArchivoAGenerar(aCompras ? taCaracterizacionCompra : taResumenVenta);
             f->SetEsCentral(aCentral);
             return static_cast<TfrmAncestroInicialERP*>(f);
         }},
    };
    // Builds a fresh window for each request and destroys it on return. It is not shown and is
    // given no data module, so the help topic has to follow from its mode alone.
    const auto abrirAyuda = [&](const TCrear& aCrear, bool aCompras, bool aCentral) {
        std::unique_ptr<TfrmAncestroInicialERP> f(aCrear(aCompras, aCentral));
        EXPECT_TRUE(f->actAyuda->isVisible());
        f->actAyuda->trigger();
        return ayuda.Abiertas();
    };
    struct Caso {
        bool Compras, Central;
        const char* Modulos;
        const char* Pagina;
    };
    // The installed modules are read once per session: the purchases module comes last.
    const Caso casos[] = {
        {false, false, "", "Ventas/1004301.html"},  {false, true, "", "CasaCentral/11003.html"},
        {true, true, "", "CasaCentral/11004.html"}, {true, false, "", "Proveedores/12907.html"},
        {true, false, "VP", "Compras/12907.html"},
    };
    // Five cases on three windows make fifteen openings. The last two cases differ just in the
    // installed modules: the single company's purchases use topic 12907 in "Proveedores" without
    // "VP" and the same topic in "Compras" with it.
    for (const Caso& c : casos) {
        Servicio->Modulos = QString::fromLatin1(c.Modulos);
        for (const auto& [nombre, crear] : ventanas) {
            SCOPED_TRACE(std::string(nombre) + (c.Compras ? " compras" : " ventas") + (c.Central ? " central" : ""));
            EXPECT_EQ(abrirAyuda(crear, c.Compras, c.Central), QStringList{QString::fromLatin1(c.Pagina)});
        }
    }
    EXPECT_EQ(Cajas(), QStringList());

    std::unique_ptr<TfrmDetalleComprobantesRegistroComprasVentas> seleccion(
        TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesRegistroComprasVentas>(nullptr));
    EXPECT_FALSE(seleccion->actAyuda->isVisible());

    ayuda.Quitar(QStringLiteral("Ventas"));
    // Entry 0 is the registry window, here for the single company's sales, which used
    // Ventas/1004301.html above. With that folder gone no page may open, and the message must give
    // the same number as its context.
    EXPECT_EQ(abrirAyuda(ventanas[0].second, false, false), QStringList());
    EXPECT_EQ(Cajas(), QStringList({QStringLiteral("La ayuda no está instalada (contexto 1004301): se busca en la "
                                                   "carpeta %1, que debe tener index.html y contextos.txt.")
                                        .arg(QDir::toNativeSeparators(ayuda.Sistema() + QStringLiteral("/Ventas/")))}));
}

TEST_F(VentanasRegistroTest, FabricaAbreElRegistroDeVentas)
{
    QString titulo;
    bool central = false;
    // The callback receives the window built by the factory, which is the one place where the test
    // can reach it. Replacing EjecutarVentana there keeps the window from running child windows.
    AbrirRegistroComprasVentas(nullptr, true, [&](TfrmRegistroComprasVentas& f) {
        f.EjecutarVentana = [](TfrmAncestroInicialERP&) {};
        // Both halves are needed: the flag on the window and a module of the centralised class,
        // since dynamic_cast gives null for another one. As central starts false, a factory that
        // did not invoke the callback would fail the check too.
        central = f.EsCentral() && dynamic_cast<TdmRegistroDeComprasYVentasCentralizado*>(f.DataModule());
        EXPECT_FALSE(f.EsCompras());
    });
    EXPECT_TRUE(central);
}

}  // namespace
