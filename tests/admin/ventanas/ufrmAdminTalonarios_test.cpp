// The document book windows: their rules as tables, then the list, the editor, the range chooser, the head-office
// request and the import program offscreen on the test database, with the message service's double.
#include "admin/ventanas/uAdminFoliosReglas.h"
#include "admin/ventanas/ufrmAdminFolios.h"
#include "admin/ventanas/ufrmAdminTalonarios.h"
#include "admin/ventanas/ufrmSeleccionadorFolios.h"
#include "admin/ventanas/ufrmTipoDocumentoASolicitar.h"

#include "GuiPrueba.h"
#include "MundoVentanas.h"
#include "admin/uDmAdminTalonarios.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "gui/uHtmlHelp.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/RegistryStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Shared by three places that must agree: SetUp stores it in the registry, Libro encodes each next
// number with it, and the tests that save a book hand it to the editor's data module.
const QString Clave = QStringLiteral("Ovln#Talonario");

// The first argument stands for the box of books in force and the second for the box of finished
// or expired ones. The exact text matters because the list uses it as its row filter.
TEST(AdminFoliosVentanasReglas, ListFilterForTheFourBoxCombinations)
{
    // Both boxes checked means no filter at all, so every book is listed.
    EXPECT_EQ(FiltroTalonarios(true, true), QString());
    EXPECT_EQ(FiltroTalonarios(true, false), QStringLiteral("VENCIDO = 0 AND TERMINADO = 0"));
    EXPECT_EQ(FiltroTalonarios(false, true), QStringLiteral("VENCIDO = 1 OR TERMINADO = 1"));
    // Both flags hold 0 or 1, so comparing with 3 matches no row and the list comes out empty.
    EXPECT_EQ(FiltroTalonarios(false, false), QStringLiteral("VENCIDO = 3"));
}

// Each row gives its check mark, first number, last number, count still available, authorisation
// text and id. The test goes through none, two and one checked; the two refusals have different
// messages, and an empty message means the choice was accepted.
TEST(AdminFoliosVentanasReglas, ChooserTakesExactlyOneCheckedRow)
{
    std::vector<TFilaFolioDisponible> filas(2);
    filas[0] = {false, 1001, 2000, 300, QStringLiteral("<A/>"), 7};
    filas[1] = {false, 1, 500, 500, QStringLiteral("<B/>"), 8};
    EXPECT_EQ(ElegirFolio(filas, false).Mensaje, QStringLiteral("Debe seleccionar un (1) folio"));
    filas[0].Seleccionado = filas[1].Seleccionado = true;
    EXPECT_EQ(ElegirFolio(filas, false).Mensaje, QStringLiteral("Debe seleccionar solo un (1) folio"));
    filas[1].Seleccionado = false;
    const TFolioElegido descargado = ElegirFolio(filas, false);
    EXPECT_EQ(descargado.Mensaje, QString());
    // Worked from the end of the range: 2000 - 300 + 1 = 1701, so 1001 to 1700 count as used.
    EXPECT_EQ(descargado.FolioDesde, 1701);  // the first number still available
    EXPECT_EQ(descargado.FolioHasta, 2000);
    EXPECT_EQ(descargado.IdFolio, 7);
    EXPECT_EQ(descargado.XmlFolio, QStringLiteral("<A/>"));
    // The second argument marks a head-office range. The same row with 300 available then starts
    // at 1001, because the available count is ignored.
    EXPECT_EQ(ElegirFolio(filas, true).FolioDesde, 1001);  // a head-office range is taken whole
}

// A book's fields are: new, automatic-assignment row, document type, next number, last number and
// expiry. The date is fixed so that the boundary cases do not move with the clock.
TEST(AdminFoliosVentanasReglas, AllowanceOfAssigningAnAuthorisation)
{
    const TDateTime hoy = EncodeDate(2026, 12, 13);
    struct Caso {
        const char* Nombre;
        TLibroAAsignar Libro;
        bool Automatica;
        TPermisoAsignarFolio Esperado;
    };
    // The cases pin the boundaries. Next number 101 against last number 100 is finished, while 50
    // is still in use. An invoice expiring today already counts as expired, but a receipt (39) ten
    // days past its date does not. A new book is allowed even with automatic assignment on. The
    // automatic refusal needs both the row's flag and the setting, and it wins over a book that is
    // finished and expired.
    const Caso casos[] = {
        {"nuevo", {true, true, "33", 1, 100, 0}, true, TPermisoAsignarFolio::Permitido},
        {"factura en uso y vigente",
         {false, false, "33", 50, 100, hoy + 10},
         false,
         TPermisoAsignarFolio::NoTerminadoNiVencido},
        {"factura terminada", {false, false, "33", 101, 100, hoy + 10}, false, TPermisoAsignarFolio::Permitido},
        {"factura vencida hoy", {false, false, "33", 50, 100, hoy}, false, TPermisoAsignarFolio::Permitido},
        {"boleta con fecha pasada",
         {false, false, "39", 50, 100, hoy - 10},
         false,
         TPermisoAsignarFolio::NoTerminadoNiVencido},
        {"automatizado", {false, true, "33", 101, 100, hoy - 10}, true, TPermisoAsignarFolio::Automatizado},
        {"fila de asignación sin asignación automática",
         {false, true, "33", 101, 100, 0},
         false,
         TPermisoAsignarFolio::Permitido},
    };
    // The case name is streamed into the failure text, since the loop would otherwise not show
    // which row failed.
    for (const Caso& c : casos)
        EXPECT_EQ(PermiteAsignarFolio(c.Libro, c.Automatica, hoy), c.Esperado) << c.Nombre;
    EXPECT_EQ(MensajeAsignarFolio(TPermisoAsignarFolio::NoTerminadoNiVencido),
              QStringLiteral("El talonario no está terminado / vencido. No es posible reasignar folios."));
}

// The arguments are document type, date entered, last date the CAF allows, and today. The result
// lists the questions to put to the user in the order they are asked, and an empty list means the
// book can be saved without asking.
TEST(AdminFoliosVentanasReglas, ExpiryQuestionsOfTheSalesEditor)
{
    const TDateTime caf = EncodeDate(2021, 8, 26);
    using C = TControlVencimiento;
    // A date of 0 means none was entered. For an invoice that gives only the missing-date
    // question, without comparing the date further.
    EXPECT_EQ(ControlesVencimiento(QStringLiteral("33"), 0, caf, caf - 30), std::vector<C>{C::FaltaFecha});
    EXPECT_EQ(ControlesVencimiento(QStringLiteral("61"), caf + 1, caf, caf - 30), std::vector<C>{C::ExcedeCaf});
    // The date equals the CAF limit, so it does not exceed it, but it also equals today, and that
    // already counts as expired.
    EXPECT_EQ(ControlesVencimiento(QStringLiteral("34"), caf, caf, caf), std::vector<C>{C::Vencido});
    // One day past the limit and four days before today raises both questions, with the CAF one
    // first.
    EXPECT_EQ(ControlesVencimiento(QStringLiteral("56"), caf + 1, caf, caf + 5),
              (std::vector<C>{C::ExcedeCaf, C::Vencido}));
    // Receipts are exempt: neither the missing date nor a limit already past raises a question.
    EXPECT_TRUE(ControlesVencimiento(QStringLiteral("39"), 0, caf, caf + 5).empty());
    // The edge that passes: the date is exactly the CAF limit and today is still one day earlier.
    EXPECT_TRUE(ControlesVencimiento(QStringLiteral("33"), caf, caf, caf - 1).empty());
}

// The type statements are compared whole, so even the order inside the IN list is fixed. The folio
// statements are only searched for the condition that the flags should add.
TEST(AdminFoliosVentanasReglas, StatementsOfTheChooserAndTheTypeQuestion)
{
    EXPECT_EQ(SentenciaTiposASolicitar(true, false),
              QStringLiteral("SELECT ID_GVA113, T_DOC_DTE, DESC_DTE FROM GVA113 WHERE T_DOC_DTE IN ('39', '41', '34', "
                             "'52', '33', '61', '56') ORDER BY T_DOC_DTE"));
    EXPECT_EQ(SentenciaTiposASolicitar(false, true),
              QStringLiteral("SELECT ID_GVA113, T_DOC_DTE, DESC_DTE FROM GVA113 WHERE T_DOC_DTE IN ('34', '52', '33', "
                             "'61') ORDER BY T_DOC_DTE"));
    EXPECT_TRUE(SentenciaFoliosDisponibles(false, true, false, false).contains(QStringLiteral("T.T_DOC_DTE = '52'")));
    EXPECT_TRUE(SentenciaFoliosDisponibles(true, true, true, false).contains(QStringLiteral("F.ORIGEN = 'V'")));
}

// A recording message service that answers the questions as told (No by default).
class ServicioRespuestas : public IServicioMensajes {
public:
    // The low four bits of the flags hold the button set, where 4 is Yes/No. Such a box takes the
    // next prepared answer, or 7 (No) once they run out. Other boxes return 1 (OK) and use up no
    // answer, so a test prepares answers for its questions only.
    int Mostrar(const TCajaMensaje& aCaja) override
    {
        Cajas << aCaja;
        if ((aCaja.Flags & 0xF) == 4)
            return Respuestas.isEmpty() ? 7 : Respuestas.takeFirst();
        return 1;
    }
    QList<TCajaMensaje> Cajas;
    QList<int> Respuestas;
    // Texts in the order shown, so one comparison checks the wording, the number and the sequence
    // of the boxes.
    QStringList Textos() const
    {
        QStringList t;
        for (const TCajaMensaje& c : Cajas)
            t << c.Texto;
        return t;
    }
};

using ventanasprueba::MundoGui;

// The folder is a macro holding a string literal, joined to "/caf/" at compile time.
QString Fixture(const char* nombre) { return QStringLiteral(OVLN_FIXTURES_DIR "/caf/") + QString::fromLatin1(nombre); }

class VentanasFoliosTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base only returns from the base function, so it has to be
        // checked here. Without that, the lines below would go on to use a connection that was
        // never set up.
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        // The service and the fixture share the same object, so a test can read the boxes and
        // queue answers while the windows use it.
        SetServicioMensajes(Cajas);
        Con = &Connect();
        {
            // The key has to be in place before a window opens a book, because the next number is
            // stored encoded. The block closes the registry object as soon as the value is
            // written.
            TRegistry registro(HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registro.OpenKey(RegKeyLlaves, true));
            registro.WriteString(RegValueClaveProximoNumero, Clave);
        }
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT) VALUES ('76543210-3')"));
        // The ids matter: the downloaded ranges in the chooser test refer to these rows as 1 for
        // invoices and 3 for dispatch guides.
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE, ID_GVA113) VALUES ('33', 'Factura electrónica', "
                           "1), ('39', 'Boleta electrónica', 2), ('52', 'Guía de despacho electrónica', 3)"));
    }
    void TearDown() override
    {
        Gui.TearDown();
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }

    // A sales book with its authorisation: the next number and the expiry decide its flags.
    void Libro(int id, const char* tipo, int proximo, const char* vto)
    {
        // The id fills every %1, so it serves as key, book number and part of the description. The
        // other three values go in with a single call, which keeps a percent sign in the encoded
        // number from being taken as a marker. A null date becomes an unquoted NULL. The range is
        // fixed at 1 to 100, so a next number of 101 makes an exhausted book.
        Sql(QStringLiteral(
                "INSERT INTO GVA43 (ID_GVA43, TALONARIO, DESCRIP, T_DOC_DTE, NRO_DESDE, NRO_HASTA, PROXIMO, "
                "DOC_ELECTR, FECHA_VTO) VALUES (%1, %1, 'Libro %1', '%2', '00000001', '00000100', '%3', 1, %4)")
                .arg(id)
                .arg(QString::fromLatin1(tipo), CodificarProximoNumero(QString::number(proximo), Clave),
                     vto ? QStringLiteral("'%1'").arg(QString::fromLatin1(vto)) : QStringLiteral("NULL")));
        // The authorisation covers the same 1 to 100 as the book and reuses its id both as key and
        // as link.
        Sql(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, XML_FOLIO, "
                           "FECHA_AUT) VALUES (%1, %1, '%2', 1, 100, '<AUTORIZACION><CAF><DA><RNG><D>1</D><H>100</H>"
                           "</RNG></DA></CAF></AUTORIZACION>', '20260701')")
                .arg(id)
                .arg(QString::fromLatin1(tipo)));
    }

    TfrmAdminTalonarios* Lista(const TConfigAdminFolios& config = {})
    {
        // The fixture owns the window. A second call destroys the previous one, so a pointer from
        // an earlier call must not be used afterwards.
        FLista.reset(TfrmAncestroInicialERP::Crear<TfrmAdminTalonarios>(nullptr, Con, config));
        FLista->Mostrar();
        return FLista.get();
    }

    // The books listed (the grid groups them under their document types).
    int Filas() { return FLista->grdTalonarios->Modelo()->rowCount(); }

    MundoGui Gui;
    std::shared_ptr<ServicioRespuestas> Cajas = std::make_shared<ServicioRespuestas>();
    db::Connection* Con = nullptr;
    // Declared last, so it is destroyed before the other members, while the message double and the
    // GUI setup still exist.
    std::unique_ptr<TfrmAdminTalonarios> FLista;
};

// The four books cover each way of being in force or not, and the boxes are switched through all
// four combinations.
TEST_F(VentanasFoliosTest, BookListFilteredByItsTwoBoxes)
{
    Libro(1, "33", 10, "20900101");  // in force
    Libro(2, "33", 10, "20000101");  // expired
    Libro(3, "39", 101, nullptr);    // exhausted
    Libro(4, "39", 5, "20000101");   // a receipt does not expire
    TfrmAdminTalonarios* f = Lista();
    EXPECT_EQ(Filas(), 4);
    // Leaves books 1 and 4. Book 4 has a date long past, but as a receipt it still counts as in
    // force.
    f->chkTerminados->setChecked(false);
    EXPECT_EQ(Filas(), 2);
    f->chkVigentes->setChecked(false);
    EXPECT_EQ(Filas(), 0);  // "VENCIDO = 3"
    // Now only books 2 (expired) and 3 (exhausted) match, because the filter joins the two flags
    // with OR.
    f->chkTerminados->setChecked(true);
    EXPECT_EQ(Filas(), 2);
    f->chkVigentes->setChecked(true);
    EXPECT_EQ(Filas(), 4);
    // With the default settings neither action is offered. The head-office and import tests turn
    // on the setting that shows each one.
    EXPECT_FALSE(f->actSolicitarFolios->isVisible());
    EXPECT_FALSE(f->actImportarXmls->isVisible());

    // The list as a user sees it.
    const QString carpeta = QDir::current().filePath(QStringLiteral("capturas"));
    QDir().mkpath(carpeta);
    // Lets pending layout and paint events run so the picture shows the finished window. The
    // picture is not compared with anything.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    f->grab().save(carpeta + QStringLiteral("/TfrmAdminTalonarios.png"));
}

TEST(AdminFoliosReglas, HelpFileAndContextBySide)
{
    TConfigAdminFolios c;
    c.DirSistema = QStringLiteral("/sistema");
    const struct {
        bool Ventas, TieneCompras;
        const char* Archivo;
        int Contexto;
    } casos[] = {
        {true, true, "/sistema/Ventas.chm", 100402},
        {true, false, "/sistema/Ventas.chm", 100402},
        {false, true, "/sistema/Compras.chm", 12890},
        {false, false, "/sistema/Proveedores.chm", 12890},
    };
    // On the sales side the purchase flag changes nothing. On the other side it selects the file,
    // while the context stays the same.
    for (const auto& k : casos) {
        c.TieneCompras = k.TieneCompras;
        const TAyudaTalonarios a = AyudaTalonarios(k.Ventas, c);
        EXPECT_EQ(a.Archivo, QString::fromLatin1(k.Archivo));
        EXPECT_EQ(a.Contexto, k.Contexto);
    }
    // Without a system folder the bare file name is returned, with no leading slash.
    c.DirSistema.clear();
    EXPECT_EQ(AyudaTalonarios(true, c).Archivo, QStringLiteral("Ventas.chm"));
}

// The books stand under their document types, the first type open; F1 opens the sales help at 100402.
TEST_F(VentanasFoliosTest, BookListGroupedByDocumentTypeWithItsHelpOnF1)
{
    Libro(1, "33", 10, "20900101");
    Libro(2, "39", 5, nullptr);
    Libro(3, "33", 20, "20900101");
    QTemporaryDir sistema;
    ASSERT_TRUE(sistema.isValid());
    const QString ventas = sistema.filePath(QStringLiteral("Ventas"));
    ASSERT_TRUE(QDir().mkpath(ventas));
    // The help is a folder named like the help file without its extension. Its contextos.txt maps
    // each context number to a page, and the second entry is there to show that the right one is
    // picked.
    for (const auto& [nombre, texto] : {std::pair{"/index.html", "<html></html>"},
                                        std::pair{"/contextos.txt", "100402=talonarios.html\n12890=otro.html\n"}}) {
        QFile f(ventas + QString::fromLatin1(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    TConfigAdminFolios config;
    config.DirSistema = sistema.path();
    TfrmAdminTalonarios* f = Lista(config);
    // Counts books only; the grouped model below also counts the headings.
    ASSERT_EQ(Filas(), 3);
    ASSERT_TRUE(f->grdTalonarios->Agrupada());
    GroupedTableModel* g = f->grdTalonarios->Agrupacion();
    // Type 33 with its two books open, type 39 closed.
    ASSERT_EQ(g->rowCount(), 4);
    // A negative source row marks a heading. The four rows are the heading of type 33, its books 1
    // and 3, and the heading of type 39, whose single book is hidden while the group is closed.
    EXPECT_LT(g->FilaFuente(0), 0);
    EXPECT_TRUE(g->Expandido(0));
    EXPECT_EQ(g->CuentaFila(0), 2);
    EXPECT_GE(g->FilaFuente(1), 0);
    EXPECT_GE(g->FilaFuente(2), 0);
    EXPECT_LT(g->FilaFuente(3), 0);
    EXPECT_FALSE(g->Expandido(3));
    EXPECT_EQ(g->CuentaFila(3), 1);

    EXPECT_EQ(f->HelpContext(), 100402);
    EXPECT_EQ(f->actAyuda->shortcut(), QKeySequence(Qt::Key_F1));
    QStringList abiertas;
    // Replaces the opener so that no browser starts. Paths are kept relative to the temporary
    // folder, whose name changes on each run.
    SetAbridorAyuda([&](const QUrl& url) {
        abiertas << QDir(sistema.path()).relativeFilePath(url.toLocalFile());
        return true;
    });
    f->actAyuda->trigger();
    // The opener captures local variables by reference, so it must be removed before they go out
    // of scope.
    SetAbridorAyuda({});
    EXPECT_EQ(abiertas, QStringList{QStringLiteral("Ventas/talonarios.html")});
}

TEST_F(VentanasFoliosTest, SalesBookAddedFromACafFile)
{
    TfrmAdminTalonarios* f = Lista();
    int resultado = 0;
    // Runs on the new editor before it is shown, replacing the file dialog with a fixed file and
    // supplying the key for encoding the next number.
    f->AlCrearEditor = [](TfrmAdminFolios& e) {
        e.ElegirArchivoXml = [] { return Fixture("caf-39.xml"); };
        e.DataModule().SetClaveProximoNumero(Clave);
    };
    // Stands in for the modal loop: it does what the user would do and returns the window's
    // result, which the list uses to decide what happens next.
    f->EjecutarModal = [&resultado](TfrmAncestroInicialERP& v) {
        // Casting to a reference throws if another kind of window was opened, so this also checks
        // that the sales editor was chosen.
        auto& editor = dynamic_cast<TfrmAdminFoliosVtas&>(v);
        editor.Mostrar();
        editor.AsignarFolio();
        // The range in the file starts at 501. The editor pads it to eight digits and proposes the
        // same number as the next one.
        EXPECT_EQ(editor.edtDesde->text(), QStringLiteral("00000501"));
        EXPECT_EQ(editor.edtProximo->text(), QStringLiteral("00000501"));
        EXPECT_EQ(editor.grdFolios->rowCount(), 1);
        editor.edtDescripcion->setText(QStringLiteral("Boletas EMP01"));
        QDir().mkpath(QStringLiteral("capturas"));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        editor.grab().save(QStringLiteral("capturas/TfrmAdminFoliosVtas.png"));
        editor.Aceptar();
        resultado = editor.ModalResult();
        return resultado;
    };
    f->AgregarTalonario(true);
    EXPECT_EQ(resultado, 1);
    // The question gets the default No, so the range goes to a single book and exactly one
    // authorisation is stored.
    EXPECT_EQ(Cajas->Textos(), QStringList{QStringLiteral("¿Desea aplicar este rango de folios a varios talonarios?")});
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT DESCRIP FROM GVA43")).ToString().trimmed(),
              QStringLiteral("Boletas EMP01"));
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA116")).ToInt(), 1);
    EXPECT_EQ(Filas(), 1);  // the list was refreshed
}

TEST_F(VentanasFoliosTest, AnExpiryBeyondTheCafAsksAndNoKeepsTheEditorOpen)
{
    std::unique_ptr<TfrmAdminFoliosVtas> e(
        TfrmAncestroInicialERP::Crear<TfrmAdminFoliosVtas>(nullptr, Con, TConfigAdminFolios{}, 0));
    e->DataModule().SetClaveProximoNumero(Clave);
    // Today is fixed before the CAF limit, so only the question about exceeding the CAF can
    // appear.
    e->Hoy = [] { return EncodeDate(2021, 3, 1); };
    e->ElegirArchivoXml = [] { return Fixture("caf-33.xml"); };
    e->Mostrar();
    e->AsignarFolio();
    // The proposed expiry is six months after the authorisation: 26 February gives 26 August.
    EXPECT_EQ(e->edtFechaVto->text(), QStringLiteral("26/08/2021"));  // authorised 2021-02-26
    e->edtFechaVto->setText(QStringLiteral("31/12/2021"));
    // Drops the boxes shown while the range was assigned, so that the count below covers only the
    // save.
    Cajas->Cajas.clear();
    e->Aceptar();
    ASSERT_EQ(Cajas->Cajas.size(), 1);
    EXPECT_EQ(Cajas->Cajas[0].Texto, QStringLiteral("La fecha ingresada excede la validez del CAF. Si ingresa DTEs "
                                                    "para este talonario, serán rechazados por el SII. ¿Confirma?"));
    EXPECT_EQ(Cajas->Cajas[0].Titulo, QStringLiteral("Confirmar"));
    // After No the result stays 0, the editor remains open and editable, and nothing has been
    // written.
    EXPECT_EQ(e->ModalResult(), 0);
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->EnModoEdicion());
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA43")).ToInt(), 0);

    // Yes saves.
    Cajas->Respuestas = {6};
    e->Aceptar();
    EXPECT_EQ(e->ModalResult(), 1);
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA43")).ToInt(), 1);
}

TEST_F(VentanasFoliosTest, AnInvoiceBookInUseCannotTakeANewAuthorisation)
{
    Libro(1, "33", 10, "20900101");
    // The last argument is the id of the book to edit; the tests that create a book pass 0 here.
    std::unique_ptr<TfrmAdminFoliosVtas> e(
        TfrmAncestroInicialERP::Crear<TfrmAdminFoliosVtas>(nullptr, Con, TConfigAdminFolios{}, 1));
    int archivos = 0;
    e->ElegirArchivoXml = [&archivos] {
        ++archivos;
        return QString();
    };
    e->Mostrar();
    e->AsignarFolio();
    // The book is refused before the file is asked for: next number 10 of 100 and an expiry in
    // 2090 make it neither finished nor expired.
    EXPECT_EQ(archivos, 0);
    EXPECT_EQ(Cajas->Textos(),
              QStringList{QStringLiteral("El talonario no está terminado / vencido. No es posible reasignar folios.")});
}

// The purchase-side editor has no mail box, and its description is the purchase book's own (DESCRIPCIO), not the
// short name beside it.
TEST_F(VentanasFoliosTest, APurchaseBookEditsItsOwnDescriptionAndHasNoMailBox)
{
    Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE, ID_GVA113) VALUES ('46', 'Factura de compra "
                       "electrónica', 4)"));
    // The two descriptions differ on purpose, so reading the wrong column would show. Unlike the
    // sales books above, the next number is stored here as plain digits.
    Sql(QStringLiteral("INSERT INTO CPA56 (ID_CPA56, TALONARIO, DESCRIP, DESCRIPCIO, T_DOC_DTE, NRO_DESDE, NRO_HASTA, "
                       "PROXIMO, DOC_ELECTR) VALUES (7, 7, 'Corto', 'Compras del norte', '46', '00000001', "
                       "'00000100', '00000010', 1)"));
    std::unique_ptr<TfrmAdminFoliosCompras> e(
        TfrmAncestroInicialERP::Crear<TfrmAdminFoliosCompras>(nullptr, Con, TConfigAdminFolios{}, 7));
    e->Mostrar();
    EXPECT_FALSE(e->chkMail->isVisible());
    EXPECT_EQ(e->edtDescripcion->text(), QStringLiteral("Compras del norte"));
}

TEST_F(VentanasFoliosTest, ChooserWithNoneOneAndTwoRowsChecked)
{
    // Three ranges: invoices with 300 left, invoices with none left, and dispatch guides with all
    // 50 left. Only the first and the last can be offered.
    Sql(QStringLiteral(
        "INSERT INTO FOLIO_DESCARGADO (ID_GVA113, FOLIO_DESDE, FOLIO_HASTA, CANT_DISPONIBLES, "
        "XML_FOLIOS) VALUES (1, 1001, 2000, 300, '<A/>'), (1, 1, 1000, 0, '<B/>'), (3, 1, 50, 50, '<C/>')"));
    std::unique_ptr<TfrmSeleccionadorFolios> s(TfrmAncestroInicialERP::Crear<TfrmSeleccionadorFolios>(nullptr, Con));
    s->AsignaFolioAutomaticamente = true;
    s->Mostrar();
    s->Consultar();
    ASSERT_EQ(s->CantidadFolios, 2);  // the used-up range is not listed
    // Accepting with nothing checked gives the first message and leaves the window open, so the
    // same window serves for the remaining steps.
    s->Aceptar();
    s->Grilla()->item(0, 0)->setCheckState(Qt::Checked);
    s->Grilla()->item(1, 0)->setCheckState(Qt::Checked);
    s->Aceptar();
    EXPECT_EQ(Cajas->Textos(), (QStringList{QStringLiteral("Debe seleccionar un (1) folio"),
                                            QStringLiteral("Debe seleccionar solo un (1) folio")}));
    EXPECT_EQ(s->ModalResult(), 0);
    // The invoice range starting at 1001 is therefore row 0, and the dispatch range starting at 1
    // is the row unchecked here.
    s->Grilla()->item(1, 0)->setCheckState(Qt::Unchecked);  // ordered by the first number, descending
    s->Aceptar();
    EXPECT_EQ(s->ModalResult(), 1);
    // The available count gives the start again: 2000 - 300 + 1 = 1701.
    EXPECT_EQ(s->FolioDesde, 1701);
    EXPECT_EQ(s->FolioHasta, 2000);
    EXPECT_EQ(s->XmlFolio, QStringLiteral("<A/>"));
}

TEST_F(VentanasFoliosTest, TwoHeadOfficeRequestsTakeMinusOneAndMinusTwo)
{
    TConfigAdminFolios config;
    config.FolioModoCentralizado = true;
    TfrmAdminTalonarios* f = Lista(config);
    EXPECT_TRUE(f->actSolicitarFolios->isVisible());
    // Accepts the type window as it opens, without choosing a type, so both requests go out with
    // the initial selection.
    f->EjecutarModal = [](TfrmAncestroInicialERP& v) {
        auto& tipos = dynamic_cast<TfrmTipoDocumentoASolicitar&>(v);
        tipos.Mostrar();
        EXPECT_EQ(tipos.Tipos()->count(), 2);  // 52 and 33 of the types on file; no receipts
        tipos.Aceptar();
        return tipos.ModalResult();
    };
    f->SolicitarFolios();
    f->SolicitarFolios();
    EXPECT_EQ(Cajas->Textos(), QStringList(2, QStringLiteral("Solicitud realizada exitosamente.")));
    // The minimum and maximum together show that the second request took a new number below the
    // first instead of repeating it.
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT MIN(TALONARIO) FROM SOLICITUD_FOLIO")).ToInt(), -2);
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT MAX(TALONARIO) FROM SOLICITUD_FOLIO")).ToInt(), -1);

    // A failing request is said, not swallowed.
    Sql(QStringLiteral("DROP TABLE SOLICITUD_FOLIO"));
    Cajas->Cajas.clear();
    f->SolicitarFolios();
    ASSERT_EQ(Cajas->Cajas.size(), 1);
    EXPECT_TRUE(Cajas->Cajas[0].Texto.startsWith(QStringLiteral("No se pudo realizar la solicitud de folios")));
}

TEST_F(VentanasFoliosTest, ImportProgramReceivesItsArgumentList)
{
    // The process id in the name keeps test runs that share a working directory apart.
    const QString dir =
        QDir::current().filePath(QStringLiteral("importacion-%1").arg(QString::number(qApp->applicationPid())));
    // A leftover argument file would end the wait below at once and be read as this run's result.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString registro = dir + QStringLiteral("/argumentos.txt");
    const QString stub = dir + QStringLiteral("/importar-folios");
    {
        QFile f(stub);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes each argument in brackets, one per line, so blanks become visible. It
        // writes to a temporary name and renames it at the end, so the waiting loop cannot see a
        // half-written file.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"" +
                QFile::encodeName(registro) + "\"\n");
    }
    // The script is started as a program, so it needs the execute permission.
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TConfigAdminFolios config;
    config.AsignaFolioAutomaticamente = true;
    config.Usuario = QStringLiteral("USR01");
    config.Empresa = QStringLiteral("EMP01");
    TfrmAdminTalonarios* sin = Lista(config);
    EXPECT_TRUE(sin->actImportarXmls->isVisible());
    sin->ImportarXmls();
    ASSERT_EQ(Cajas->Cajas.size(), 1);  // no program named: said so
    EXPECT_TRUE(Cajas->Cajas[0].Texto.contains(QStringLiteral("ProgramaImportacionFolios")));

    // A new window is needed because the settings are passed in when it is created. This call
    // destroys the first one, so its pointer is not used again.
    config.ProgramaImportacion = stub;
    Lista(config)->ImportarXmls();
    // The script runs in its own process, so the test polls for its file for up to 1200 × 50 ms,
    // about a minute. If it never appears, opening it below fails.
    for (int i = 0; i < 1200 && !QFile::exists(registro); ++i)
        QThread::msleep(50);
    QFile r(registro);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // Seven arguments in a fixed order. The first and the last two are a single space, which must
    // arrive as arguments of their own and not be dropped.
    EXPECT_EQ(QString::fromUtf8(r.readAll()), QStringLiteral("[ ]\n[A]\n[USR01]\n[EMP01]\n[3487]\n[ ]\n[ ]\n"));
    QDir(dir).removeRecursively();
}

}  // namespace
