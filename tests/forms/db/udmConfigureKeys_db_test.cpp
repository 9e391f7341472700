// The shortcut table on the test database: a form's rows applied to its actions, the dialog's duplicate check, its
// changes saved in one transaction (a failure leaves every row as it was), the defaults put back for one form or
// for the whole table, the quick search, and the article pages with the actions they rebuild.

#include "GuiPrueba.h"

#include "data/uControlesKolvy.h"
#include "environment/uFabricasEntorno.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "forms/udmConfigureKeys.h"
#include "forms/uShortcutToTextJW.h"
#include "gui/UInitApplication.h"
#include "gui/uAplicacion.h"
#include "platform/db/PgTestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QLineEdit>
#include <QtTest/QTest>

namespace {

const QString kForm = QStringLiteral("Ovln_TfrmEjemplo");
const QString kOtro = QStringLiteral("Ovln_TfrmOtro");

// The message service that answers every question with the given button.
struct TRespuestas : IServicioMensajes {
    int Respuesta = 6;
    QList<TCajaMensaje> Cajas;
    int Mostrar(const TCajaMensaje& aCaja) override
    {
        Cajas << aCaja;
        return Respuesta;
    }
};

class ConfigureKeysDb : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        guiprueba::AppPrueba();
        SetServicioMensajes(Respuestas);
        Db = std::make_unique<TCB4DataBaseJW>();
        Db->SetConnectionString(Odbc());
        Db->SetConnected(true);
        Keys = std::make_unique<TConfigureKeys>(QStringLiteral("TRA71"), QStringLiteral("ACCION;FORM"), QString());
        Keys->Conexion = [this]() -> TCB4DatabaseJW_SQL& { return *Db; };
        Fila(kForm, QStringLiteral("ActAceptar"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+A"));
        Fila(kForm, QStringLiteral("actCancelar"), QStringLiteral("Ctrl+L"), QStringLiteral("Ctrl+L"));
        Fila(kForm, QStringLiteral("actSalir"), QString(), QStringLiteral("Alt+F4"));
        Fila(kForm, QStringLiteral("actBuscar"), QStringLiteral("Shift+Ctrl+Del"), QStringLiteral("Ctrl+B"));
        Fila(kForm, QStringLiteral("actMarcada"), QStringLiteral("F9"), QStringLiteral("F9"));
        Fila(kOtro, QStringLiteral("actNuevo"), QStringLiteral("F2"), QStringLiteral("Ctrl+N"));
    }
    void TearDown() override
    {
        Keys.reset();
        Db.reset();
        SetServicioMensajes(nullptr);
        PgTest::TearDown();
    }
    void Fila(const QString& aForm, const QString& aAccion, const QString& aTeclas, const QString& aDef)
    {
        Db->Execute(
            QStringLiteral("INSERT INTO TRA71 (ACCION, FORM, TECLAS, TECLAS_DEF) VALUES ('%1', '%2', '%3', '%4')")
                .arg(aAccion, aForm, aTeclas, aDef));
    }
    QString Teclas(const QString& aForm, const QString& aAccion)
    {
        auto rs = Db->OpenRecordset(
            QStringLiteral("SELECT TECLAS FROM TRA71 WHERE FORM = '%1' AND ACCION = '%2'").arg(aForm, aAccion));
        return rs->Eof() ? QStringLiteral("<sin fila>") : rs->Fields(0).Value().ToString().trimmed();
    }
    QAction* Accion(const char* aNombre, const QKeySequence& aAtajo, int aTag = 0)
    {
        auto* a = new QAction(QString::fromLatin1(aNombre), &Dueno);
        a->setObjectName(QString::fromLatin1(aNombre));
        a->setShortcut(aAtajo);
        a->setProperty("Tag", aTag);
        return a;
    }

    std::shared_ptr<TRespuestas> Respuestas = std::make_shared<TRespuestas>();
    std::unique_ptr<TCB4DataBaseJW> Db;
    std::unique_ptr<TConfigureKeys> Keys;
    QObject Dueno;
};

}  // namespace

TEST_F(ConfigureKeysDb, GetShortCutsAplicaLasFilasDelForm)
{
    struct Caso {
        QAction* Accion;
        QString Esperado;
    };
    const QList<Caso> casos = {
        {Accion("ActAceptar", QKeySequence(Qt::CTRL | Qt::Key_A)), QStringLiteral("Ctrl+A")},
        {Accion("actCancelar", {}), QStringLiteral("Ctrl+L")},
        // Empty keys with a default: no shortcut.
        {Accion("actSalir", QKeySequence(Qt::ALT | Qt::Key_F4)), QString()},
        {Accion("actBuscar", {}), QStringLiteral("Shift+Ctrl+Del")},
        // No row: the key the window built it with (an empty table leaves every window its keys).
        {Accion("actNuevo", QKeySequence(Qt::CTRL | Qt::Key_N)), QStringLiteral("Ctrl+N")},
        // Kept as built: tag 1 (even with a row of its own) and the "ActCD" names, letter case counting.
        {Accion("actMarcada", QKeySequence(Qt::Key_F8), 1), QStringLiteral("F8")},
        {Accion("ActCDCliente", QKeySequence(Qt::Key_F7)), QStringLiteral("F7")},
        // Any other name with a row of its own takes the row's keys.
        {Accion("actCDCliente", QKeySequence(Qt::Key_F6)), QStringLiteral("F3")},
        // A row with both texts empty (a key the user removed when rows kept no default): still no key.
        {Accion("actActualizar", QKeySequence(Qt::Key_F5)), QString()},
    };
    Fila(kForm, QStringLiteral("actCDCliente"), QStringLiteral("F3"), QStringLiteral("F3"));
    Fila(kForm, QStringLiteral("actActualizar"), QString(), QString());
    QList<QAction*> acciones;
    for (const Caso& c : casos)
        acciones << c.Accion;
    Keys->GetShortCuts({acciones}, kForm);
    for (const Caso& c : casos)
        EXPECT_EQ(ShortCutToText(c.Accion->shortcut().isEmpty() ? QKeyCombination() : c.Accion->shortcut()[0]),
                  c.Esperado)
            << c.Accion->objectName().toStdString();
    EXPECT_EQ(Keys->GetTeclas(QStringLiteral("actBuscar"), kForm), QStringLiteral("Shift+Ctrl+Del"));
    EXPECT_EQ(Keys->GetTeclas(QStringLiteral("actNuevo"), kForm), QString());
    EXPECT_EQ(Keys->GetTeclas(QStringLiteral("actNuevo"), kOtro), QStringLiteral("F2"));
}

TEST_F(ConfigureKeysDb, DialogoRechazaUnaTeclaRepetidaYGuardaElBorrado)
{
    QAction* aceptar = Accion("ActAceptar", {});
    aceptar->setText(QStringLiteral("&Aceptar"));
    QAction* cancelar = Accion("actCancelar", {});
    cancelar->setText(QStringLiteral("Cance&lar"));
    std::unique_ptr<TfrmConfigureKeysERP> d(TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(
        nullptr, kForm, QList<QList<QAction*>>{{aceptar, cancelar}}));
    d->Keys = Keys.get();
    ASSERT_TRUE(d->Mostrar());
    QTreeWidget* lista = d->lbxAcciones();
    ASSERT_EQ(lista->topLevelItemCount(), 2);
    EXPECT_EQ(lista->topLevelItem(0)->text(0), QStringLiteral("Aceptar"));
    EXPECT_EQ(lista->topLevelItem(1)->text(1), QStringLiteral("Ctrl+L"));

    // Ctrl+A on Cancelar: refused, the row keeps its keys.
    lista->setFocus();
    lista->setCurrentItem(lista->topLevelItem(1));
    Respuestas->Cajas.clear();
    QTest::keyClick(lista, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Respuestas->Cajas.size(), 1);
    EXPECT_EQ(Respuestas->Cajas[0].Texto,
              QStringLiteral("La acción \"Aceptar\" ya contiene la secuencia de teclas Ctrl+A."));
    EXPECT_EQ(lista->topLevelItem(1)->text(1), QStringLiteral("Ctrl+L"));
    EXPECT_FALSE(d->EnModoEdicion());

    // Shift+A and F1 are not captured; Delete empties the keys and Aceptar stores the empty text.
    QTest::keyClick(lista, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(lista, Qt::Key_F1);
    EXPECT_EQ(lista->topLevelItem(1)->text(1), QStringLiteral("Ctrl+L"));
    // (The list's own type-ahead took the plain letter.)
    lista->setCurrentItem(lista->topLevelItem(1));
    QTest::keyClick(lista, Qt::Key_Delete);
    EXPECT_EQ(lista->topLevelItem(1)->text(1), QString());
    EXPECT_TRUE(d->EnModoEdicion());
    d->Aceptar();
    EXPECT_TRUE(d->DatosAplicados());
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actCancelar")), QString());
    EXPECT_EQ(Teclas(kForm, QStringLiteral("ActAceptar")), QStringLiteral("Ctrl+A"));
    // The open owner's actions work with the new keys at once.
    EXPECT_TRUE(cancelar->shortcut().isEmpty());
    EXPECT_EQ(aceptar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));

    // F5 on Cancelar: stored; an action without a row gets one.
    QTest::keyClick(lista, Qt::Key_F5, Qt::ControlModifier);
    d->Aceptar();
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actCancelar")), QStringLiteral("Ctrl+F5"));
    d->close();
}

// "Cancelar" (the X of the dialog's toolbar), clicked after a change, drops it: the row shows its stored keys again,
// the dialog leaves its edit mode and nothing is stored.
// A window's own key, with no row in the table, is what the action answers and what the dialog shows; deleted in the
// dialog it stays deleted when the window opens again, and the window's defaults give it back.
TEST_F(ConfigureKeysDb, LaTeclaPropiaBorradaQuedaBorradaHastaLosDefectos)
{
    const auto abrir = [this](QAction* a) {
        Keys->GetShortCuts({{a}}, kForm);
        return a->shortcut();
    };
    QAction* refrescar = Accion("actActualizar", QKeySequence(Qt::Key_F5));
    refrescar->setText(QStringLiteral("Actualizar"));
    ASSERT_EQ(abrir(refrescar), QKeySequence(Qt::Key_F5));
    std::unique_ptr<TfrmConfigureKeysERP> d(
        TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(nullptr, kForm, QList<QList<QAction*>>{{refrescar}}));
    d->Keys = Keys.get();
    ASSERT_TRUE(d->Mostrar());
    QTreeWidget* lista = d->lbxAcciones();
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("F5"));
    lista->setFocus();
    lista->setCurrentItem(lista->topLevelItem(0));
    QTest::keyClick(lista, Qt::Key_Delete);
    d->Aceptar();
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actActualizar")), QString());
    EXPECT_TRUE(refrescar->shortcut().isEmpty());
    d->close();

    // The window again: a fresh action built with F5 answers no key.
    QAction* otraVez = Accion("actActualizar", QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(abrir(otraVez).isEmpty());
    Keys->RestaurarTeclas(kForm);
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actActualizar")), QStringLiteral("F5"));
    EXPECT_EQ(abrir(otraVez), QKeySequence(Qt::Key_F5));
}

TEST_F(ConfigureKeysDb, CancelarDeshaceLosCambiosSinGuardar)
{
    QAction* cancelar = Accion("actCancelar", {});
    cancelar->setText(QStringLiteral("Cance&lar"));
    std::unique_ptr<TfrmConfigureKeysERP> d(
        TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(nullptr, kForm, QList<QList<QAction*>>{{cancelar}}));
    d->Keys = Keys.get();
    ASSERT_TRUE(d->Mostrar());
    QApplication::setActiveWindow(d.get());
    QTreeWidget* lista = d->lbxAcciones();
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    lista->setFocus();
    lista->setCurrentItem(lista->topLevelItem(0));
    QTest::keyClick(lista, Qt::Key_Delete);
    ASSERT_EQ(lista->topLevelItem(0)->text(1), QString());
    ASSERT_TRUE(d->EnModoEdicion());
    d->ActualizarAcciones();  // the update pass of the idle loop
    QWidget* boton = d->BarraUtiles()->widgetForAction(d->actCancelar);
    ASSERT_TRUE(boton && boton->isVisible() && boton->isEnabled());
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("Ctrl+L"));
    EXPECT_FALSE(d->EnModoEdicion());
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actCancelar")), QStringLiteral("Ctrl+L"));
    d->close();
}

TEST_F(ConfigureKeysDb, CadaAccionConSuNombreYSusTeclas)
{
    // An image-only button is listed by its tip; an action without a row shows the keys the window gave it; a row's
    // keys stand over them.
    QAction* estado = Accion("actCambiarEstadoCLI", {});
    estado->setText(QString());
    estado->setToolTip(QStringLiteral("Cambiar estado"));
    QAction* propia = Accion("actPropia", QKeySequence(Qt::Key_F7));
    propia->setText(QStringLiteral("Propia"));
    QAction* cancelar = Accion("actCancelar", QKeySequence(Qt::Key_Escape));
    cancelar->setText(QStringLiteral("Cancelar"));
    TListaTeclas lista;
    lista.Llenar({{estado, propia, cancelar}}, *Keys, kForm);
    QStringList filas;
    for (const TFilaAccionTeclas& f : lista.Filas)
        filas << f.Descripcio + u'=' + f.Teclas;
    EXPECT_EQ(filas, (QStringList{QStringLiteral("Cambiar estado="), QStringLiteral("Cancelar=Ctrl+L"),
                                  QStringLiteral("Propia=F7")}));
    EXPECT_FALSE(lista.HayCambios());

    // Every window lists its help and its key dialog with their keys.
    std::unique_ptr<TfrmAncestroProcesoERP> form(TfrmAncestroInicialERP::Crear<TfrmAncestroProcesoERP>(nullptr));
    lista.Llenar(form->ListasDeAcciones(), *Keys, QStringLiteral("Ovln_SinFilas"));
    filas.clear();
    for (const TFilaAccionTeclas& f : lista.Filas)
        filas << f.Descripcio + u'=' + f.Teclas;
    EXPECT_TRUE(filas.contains(QStringLiteral("Ayuda=F1"))) << filas.join(u'|').toStdString();
    EXPECT_TRUE(filas.contains(QStringLiteral("Configurar teclas de acceso rápido.=Ctrl+F1")))
        << filas.join(u'|').toStdString();
}

TEST_F(ConfigureKeysDb, UnFalloAlGuardarDeshaceTodo)
{
    TListaTeclas lista;
    lista.Filas = {{QStringLiteral("Aceptar"), QStringLiteral("ActAceptar"), QStringLiteral("Ctrl+A"), false, {}, {}},
                   {QStringLiteral("Larga"), QString(60, QLatin1Char('X')), QString(), false, {}, {}}};
    ASSERT_TRUE(lista.Borrar(0));
    lista.Asignar(1, QKeyCombination(Qt::CTRL, Qt::Key_G));
    // The second row's name does not fit the column: the first row's write is undone with it.
    EXPECT_ANY_THROW(lista.Guardar(*Keys, kForm));
    EXPECT_EQ(Teclas(kForm, QStringLiteral("ActAceptar")), QStringLiteral("Ctrl+A"));
    EXPECT_TRUE(lista.HayCambios());
    EXPECT_FALSE(Db->InTransaction());
    // Without the failing row the same change goes through.
    lista.Filas.removeLast();
    lista.Guardar(*Keys, kForm);
    EXPECT_EQ(Teclas(kForm, QStringLiteral("ActAceptar")), QString());
    EXPECT_FALSE(lista.HayCambios());
}

TEST_F(ConfigureKeysDb, DefectosDelFormYDelSistema)
{
    QAction* salir = Accion("actSalir", {});
    std::unique_ptr<TfrmConfigureKeysERP> d(
        TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(nullptr, kForm, QList<QList<QAction*>>{{salir}}));
    d->Keys = Keys.get();
    ASSERT_TRUE(d->Mostrar());

    // The form's defaults: only its rows, and its open actions get them.
    d->RestaurarForm();
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actSalir")), QStringLiteral("Alt+F4"));
    EXPECT_EQ(Teclas(kForm, QStringLiteral("actBuscar")), QStringLiteral("Ctrl+B"));
    EXPECT_EQ(Teclas(kOtro, QStringLiteral("actNuevo")), QStringLiteral("F2"));
    EXPECT_EQ(salir->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_EQ(d->lbxAcciones()->topLevelItem(0)->text(1), QStringLiteral("Alt+F4"));

    // The whole table, after the question: No changes nothing, Yes every module's rows.
    Respuestas->Respuesta = 7;
    d->RestaurarSistema();
    EXPECT_EQ(Teclas(kOtro, QStringLiteral("actNuevo")), QStringLiteral("F2"));
    Respuestas->Respuesta = 6;
    Respuestas->Cajas.clear();
    d->RestaurarSistema();
    ASSERT_EQ(Respuestas->Cajas.size(), 1);
    EXPECT_EQ(Respuestas->Cajas[0].Texto, QStringLiteral("¿Restaura las Teclas Rápidas Por Defecto?."));
    EXPECT_EQ(Teclas(kOtro, QStringLiteral("actNuevo")), QStringLiteral("Ctrl+N"));
    d->close();
}

TEST_F(ConfigureKeysDb, ElEntornoCreaElModuloPorLaFabrica)
{
    InstalarFabricaConfigureKeys();
    auto k = CrearConfigureKeys(QStringLiteral("TRA71"), QStringLiteral("ACCION;FORM"), QString());
    SetFabricaConfigureKeys({});
    ASSERT_NE(dynamic_cast<TConfigureKeys*>(k.get()), nullptr);
    EXPECT_EQ(k->IdxAccionForm(), QStringLiteral("ACCION;FORM"));
    // A table name that is not a plain name never reaches a statement.
    EXPECT_ANY_THROW(TdmConfigureKeys(QStringLiteral("TRA71; DROP TABLE GVA14"), QString(), QString()));
}

TEST_F(ConfigureKeysDb, TextoDeAyudaPorOrdenYElDeLasAccionesBase)
{
    const QString form = QStringLiteral("Ovln_TfrmAncestroProcesoERP");
    Fila(form, QStringLiteral("actSalir"), QStringLiteral("Alt+F4"), QStringLiteral("Alt+F4"));
    Fila(form, QStringLiteral("ActAceptar"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+A"));
    Db->Execute(QStringLiteral("UPDATE TRA71 SET ORDEN = 2 WHERE FORM = '%1' AND ACCION = 'actSalir'").arg(form));
    Db->Execute(QStringLiteral("UPDATE TRA71 SET ORDEN = 1 WHERE FORM = '%1' AND ACCION = 'ActAceptar'").arg(form));
    std::unique_ptr<TfrmAncestroProcesoERP> f(TfrmAncestroInicialERP::Crear<TfrmAncestroProcesoERP>(nullptr));
    EXPECT_EQ(f->TextoShortcuts(Keys.get()), QStringLiteral("Aceptar (Ctrl+A) - Salir (Alt+F4)"));
    // Without orders: the process form's base actions, those with a shortcut, in their fixed order.
    Db->Execute(QStringLiteral("UPDATE TRA71 SET ORDEN = 0"));
    Keys->InicializarFormTeclas();
    f->actEliminar->setVisible(false);
    EXPECT_EQ(
        f->TextoShortcuts(Keys.get()),
        QStringLiteral("Salir (Alt+F4) - Aceptar (Ctrl+A) - Cancelar (Ctrl+L) - Actualizar (F5) - Nuevo (Ctrl+N) - "
                       "Configurar teclas (Ctrl+F1)"));
}

// With Enter-as-Tab on, as the program runs: the search typed, Return chooses the one row left and the list takes the
// focus; Return on an empty search moves on.
TEST_F(ConfigureKeysDb, BusquedaRapidaEnfocaLaFilaElegida)
{
    struct ReglaEnter : guiprueba::MundoGui {
        ReglaEnter()
        {
            SetUp();
            Entorno().EnterPorTab = true;
            Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
        }
        ~ReglaEnter() override { TearDown(); }
    } regla;
    QAction* aceptar = Accion("ActAceptar", {});
    aceptar->setText(QStringLiteral("Aceptar"));
    QAction* cancelar = Accion("actCancelar", {});
    cancelar->setText(QStringLiteral("Cancelar"));
    QAction* salir = Accion("actSalir", {});
    salir->setText(QStringLiteral("Salir"));
    std::unique_ptr<TfrmConfigureKeysERP> d(TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(
        nullptr, kForm, QList<QList<QAction*>>{{aceptar, cancelar, salir}}));
    d->Keys = Keys.get();
    ASSERT_TRUE(d->Mostrar());
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QTreeWidget* lista = d->lbxAcciones();
    ASSERT_EQ(QApplication::focusWidget(), d->BusquedaRapida());
    QTest::keyClicks(d->BusquedaRapida(), QStringLiteral("cance"));
    EXPECT_TRUE(lista->topLevelItem(0)->isHidden());
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_NE(lista->currentItem(), nullptr);
    EXPECT_EQ(lista->currentItem()->text(0), QStringLiteral("Cancelar"));
    EXPECT_TRUE(d->BusquedaRapida()->text().isEmpty());
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        EXPECT_FALSE(lista->topLevelItem(i)->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), lista);
    // An empty search: Return moves on.
    d->BusquedaRapida()->setFocus();
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), d->BusquedaRapida());
    // A search that finds nothing leaves the list as it was.
    d->BusquedaRapida()->setText(QStringLiteral("zzz"));
    d->ElegirBusqueda();
    EXPECT_EQ(d->BusquedaRapida()->text(), QStringLiteral("zzz"));
    d->close();
}

TEST_F(ConfigureKeysDb, PaginaDeArticulosYSusAcciones)
{
    for (const auto& [id, codigo, descripcion] :
         {std::tuple{1, "A001", "Artículo uno"}, std::tuple{2, "A002", "Artículo dos"},
          std::tuple{3, "A003", "Artículo tres"}})
        Db->Execute(QStringLiteral("INSERT INTO STA11 (ID_STA11, COD_ARTICU, DESCRIPCIO) VALUES (%1, '%2', '%3')")
                        .arg(id)
                        .arg(QString::fromLatin1(codigo), QString::fromUtf8(descripcion)));
    Fila(kForm, QStringLiteral("ArtSCA001"), QStringLiteral("F3"), QStringLiteral("F3"));
    Fila(kForm, QStringLiteral("ArtSCA002"), QString(), QString());
    Fila(kOtro, QStringLiteral("ArtSCA003"), QStringLiteral("F6"), QStringLiteral("F6"));

    // The page's rows: every article, with its row of this form when it has one.
    const QList<TFilaAdicional> filas =
        Keys->GetAdicionalQuery(kForm, QStringLiteral("STA11"), QStringLiteral("ArtSC"));
    ASSERT_EQ(filas.size(), 3);
    EXPECT_EQ(filas[0].Accion, QStringLiteral("ArtSCA001"));
    EXPECT_EQ(filas[0].Teclas, QStringLiteral("F3"));
    EXPECT_EQ(filas[1].Accion, QStringLiteral("ArtSCA002"));
    EXPECT_TRUE(filas[2].Accion.isEmpty());
    EXPECT_EQ(filas[2].Descripcion, QStringLiteral("Artículo tres"));
    EXPECT_TRUE(Keys->GetAdicionalQuery(kForm, QStringLiteral("GVA14"), QStringLiteral("ArtSC")).isEmpty());
    EXPECT_EQ(Keys->GetAdicionalShortCut(kForm, QStringLiteral("ArtSC"), QStringLiteral("A001")), QStringLiteral("F3"));
    EXPECT_EQ(Keys->GetAdicionalShortCut(kForm, QStringLiteral("ArtSC"), QStringLiteral("A003")), QString());

    // The module's actions: only rows with keys become actions, the old ones go.
    QList<QAction*> acciones{Accion("ArtSCVieja", QKeySequence(Qt::Key_F9))};
    QStringList ejecutadas;
    const auto ejecutar = [&](QAction* a) { ejecutadas << a->objectName(); };
    Keys->GetAdicionalShortCuts(acciones, &Dueno, kForm, QStringLiteral("STA11"), QStringLiteral("ArtSC"),
                                QStringLiteral("COD_ARTICU"), QStringLiteral("DESCRIPCIO"), ejecutar, {});
    ASSERT_EQ(acciones.size(), 1);
    EXPECT_EQ(acciones[0]->objectName(), QStringLiteral("ArtSCA001"));
    EXPECT_EQ(acciones[0]->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(acciones[0]->statusTip(), QStringLiteral("Artículo uno"));
    EXPECT_EQ(Dueno.findChild<QAction*>(QStringLiteral("ArtSCVieja")), nullptr);
    acciones[0]->trigger();
    EXPECT_EQ(ejecutadas, QStringList{QStringLiteral("ArtSCA001")});
    // A field name that is not a plain name never reaches a statement.
    EXPECT_ANY_THROW(Keys->GetAdicionalShortCuts(acciones, &Dueno, kForm, QStringLiteral("STA11"),
                                                 QStringLiteral("ArtSC"), QStringLiteral("COD_ARTICU; --"),
                                                 QStringLiteral("DESCRIPCIO"), ejecutar, {}));
    EXPECT_EQ(acciones.size(), 1);

    // The dialog's page: its rows, a key already taken on the general page refused, a new key saved, and the
    // module's actions built again when the dialog closes.
    QAction* aceptar = Accion("ActAceptar", {});
    aceptar->setText(QStringLiteral("Aceptar"));
    std::unique_ptr<TfrmConfigureKeysERP> d(
        TfrmAncestroInicialERP::Crear<TfrmConfigureKeysERP>(nullptr, kForm, QList<QList<QAction*>>{{aceptar}}));
    d->Keys = Keys.get();
    EXPECT_FALSE(d->actVerTeclasArticulos->isVisible());
    TItemPage& pagina = d->AddPage(QStringLiteral("Artículos"), QStringLiteral("ArtSC"), kForm, QStringLiteral("STA11"),
                                   1, &acciones, &Dueno, ejecutar, {});
    EXPECT_TRUE(d->actVerTeclasArticulos->isVisible());
    ASSERT_TRUE(d->Mostrar());
    QApplication::setActiveWindow(d.get());
    QTreeWidget* grilla = pagina.GrillaAsociada;
    ASSERT_EQ(grilla->topLevelItemCount(), 3);
    EXPECT_EQ(grilla->topLevelItem(2)->text(0), QStringLiteral("A003"));
    EXPECT_EQ(grilla->topLevelItem(2)->text(3), QStringLiteral("ArtSCA003"));
    d->actVerTeclasArticulos->trigger();
    EXPECT_EQ(d->PageControl()->currentWidget(), grilla->parentWidget());
    grilla->setFocus();
    grilla->setCurrentItem(grilla->topLevelItem(2));
    Respuestas->Cajas.clear();
    QTest::keyClick(grilla, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Respuestas->Cajas.size(), 1);
    EXPECT_EQ(Respuestas->Cajas[0].Texto,
              QStringLiteral("La acción \"Aceptar\" ya contiene la secuencia de teclas Ctrl+A."));
    QTest::keyClick(grilla, Qt::Key_F4);
    EXPECT_EQ(grilla->topLevelItem(2)->text(2), QStringLiteral("F4"));
    d->Aceptar();
    EXPECT_EQ(Teclas(kForm, QStringLiteral("ArtSCA003")), QStringLiteral("F4"));
    d->close();
    ASSERT_EQ(acciones.size(), 2);
    EXPECT_EQ(acciones[1]->objectName(), QStringLiteral("ArtSCA003"));
    EXPECT_EQ(acciones[1]->shortcut(), QKeySequence(Qt::Key_F4));
}
