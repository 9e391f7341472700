// The grid container: the grids it takes, the column menus, the enabling of its actions and what they run.

#include "ControlesPrueba.h"

#include "controls/UCWDBGridJw.h"
#include "controls/uGridContainerQx.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace controlesprueba;

namespace {

// An open in-memory table with aFilas rows, EMP01, EMP02 and so on, with CANTIDAD counting from 0.
// The data source is built from the table's address, so t has to stay declared before ds.
struct Tabla {
    TMemData t;
    TDataSource ds{&t};
    explicit Tabla(int aFilas = 3)
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6);
        t.AddField<TIntegerField>(QStringLiteral("CANTIDAD"));
        t.Open();
        for (int i = 0; i < aFilas; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP0%1").arg(i + 1));
            t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(i);
            t.Post();
        }
        // Appending leaves the cursor on the last row; the tests count on starting at the first.
        t.First();
    }
};

// Flattens a menu into its captions in order, with "-" for a separator, so that a whole menu can
// be compared with one list.
QStringList Textos(const QMenu* m)
{
    QStringList r;
    for (QAction* a : m->actions())
        r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

}  // namespace

// A refused widget must raise the exact message and be left without a parent, so the container has
// to check before it adopts anything.
TEST_F(ControlesTest, ContenedorAceptaUnaSolaGrillaDeLaClaseJusta)
{
    TGridContainerQx c(&Ventana());
    QLineEdit ajeno;
    try {
        c.InsertarGrilla(&ajeno);
        // Reached only when no exception was thrown; without it a container that accepts the
        // widget would pass unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Lo siento, el componente TGridContainerQx sólo funciona con grillas TDBGridJw"));
    }
    EXPECT_EQ(ajeno.parent(), nullptr);
    auto primera = new TDBGridJw;
    c.InsertarGrilla(primera);
    EXPECT_EQ(c.Grid(), primera);
    // The second grid is refused, so it stays owned by this pointer; the null parent below shows
    // that the container did not take it before throwing.
    auto segunda = std::make_unique<TDBGridJw>();
    try {
        c.InsertarGrilla(segunda.get());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No puede haber más de una grilla en un TGridContainerQx"));
    }
    EXPECT_EQ(segunda->parent(), nullptr);

    // The toolbar: six buttons of 12 x 12 with the actions' hints, 14 high.
    QToolBar* barra = c.Toolbar();
    EXPECT_EQ(barra->height(), 14);
    // Fatal on a mismatch, because the loop below indexes six actions.
    ASSERT_EQ(barra->actions().size(), 6);
    // The toolbar lists the actions in the reverse of the order used in the column menus.
    const QStringList esperados = {"&Eliminar", "&Insertar", "&Último", "&Siguiente", "&Anterior", "&Primero"};
    for (int i = 0; i < 6; ++i) {
        QAction* a = barra->actions().at(i);
        EXPECT_EQ(a->text(), esperados.at(i));
        EXPECT_EQ(qobject_cast<QToolButton*>(barra->widgetForAction(a))->size(), QSize(12, 12));
    }
    EXPECT_EQ(c.Acciones().Accion(iaEliminar)->toolTip(), QStringLiteral("Eliminar fila actual (Ctrl+Del)"));
}

// Column menus are built once, when the grid first has columns: a column with its own menu gets
// the actions appended to it, and one without gets a new menu.
TEST_F(ControlesTest, ContenedorMenusDeColumnaUnaVez)
{
    Tabla d;
    TGridContainerQx c(&Ventana());
    auto grid = new TDBGridJw;
    auto propio = new QMenu(grid);
    propio->addAction(QStringLiteral("Copiar"));
    // The menu is assigned before the grid has a data source, so the column settings must survive
    // until the columns appear.
    grid->Column(QStringLiteral("CODIGO")).PopupMenu = propio;
    c.InsertarGrilla(grid);
    EXPECT_FALSE(c.PopupsCreated());  // no columns yet
    grid->SetDataSource(&d.ds);
    ASSERT_TRUE(c.PopupsCreated());

    const QStringList seis = {"&Primero", "&Anterior", "&Siguiente", "&Último", "&Insertar", "&Eliminar"};
    // The existing entry stays first and a separator divides it from the six actions. The new menu
    // of CANTIDAD has nothing to divide, so it starts directly with the actions.
    EXPECT_EQ(Textos(propio), (QStringList{"Copiar", "-"} + seis + QStringList{"-"}));
    QMenu* nuevo = grid->Column(QStringLiteral("CANTIDAD")).PopupMenu;
    ASSERT_NE(nuevo, nullptr);
    EXPECT_EQ(Textos(nuevo), seis + QStringList{"-"});

    // The link becoming active again adds nothing.
    d.t.Close();
    // Closing and reopening gives the grid its columns a second time; a second pass would show as
    // twelve actions in the menu.
    d.t.Open();
    EXPECT_EQ(Textos(nuevo), seis + QStringList{"-"});
}

TEST_F(ControlesTest, ContenedorHabilitaEliminarEInsertar)
{
    const struct {
        const char* caso;
        TEstadoGrilla e;
        bool eliminar, insertar;
    } casos[] = {
        {"abierta", {true, true, true, true, false, 1, true}, true, true},
        {"sin grilla", {false, true, true, true, false, 1, true}, false, false},
        {"cerrada", {true, false, true, true, false, 1, true}, false, false},
        {"sin CanDelete", {true, true, false, true, false, 1, true}, false, true},
        {"sin CanInsert", {true, true, true, false, false, 1, true}, true, false},
        {"solo lectura", {true, true, true, true, true, 1, true}, false, false},
        {"vacía", {true, true, true, true, false, 0, true}, false, true},
        {"no modificable", {true, true, true, true, false, 1, false}, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(PuedeEliminarFila(c.e), c.eliminar);
        EXPECT_EQ(PuedeInsertarFila(c.e), c.insertar);
    }

    // The same rules on a container: an empty dataset, then a read-only grid.
    Tabla vacia(0);
    TGridContainerQx c(&Ventana());
    auto grid = new TDBGridJw;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&vacia.ds);
    EXPECT_FALSE(c.Acciones().Accion(iaEliminar)->isEnabled());
    EXPECT_TRUE(c.Acciones().Accion(iaInsertar)->isEnabled());
    EXPECT_FALSE(c.Acciones().Accion(iaSiguiente)->isEnabled());
    Tabla d;
    // Changing the data source refreshes the actions by itself. The cursor is on the first of
    // three rows, so moving next is possible and moving to the first is not.
    grid->SetDataSource(&d.ds);
    EXPECT_TRUE(c.Acciones().Accion(iaEliminar)->isEnabled());
    EXPECT_TRUE(c.Acciones().Accion(iaSiguiente)->isEnabled());
    EXPECT_FALSE(c.Acciones().Accion(iaPrimero)->isEnabled());
    grid->SetReadOnly(true);
    // After the read-only change the test asks for the refresh itself before it looks at the
    // actions.
    c.Acciones().Actualizar();
    EXPECT_FALSE(c.Acciones().Accion(iaEliminar)->isEnabled());
    EXPECT_FALSE(c.Acciones().Accion(iaInsertar)->isEnabled());
}

// The actions are triggered as a user would, and the result is read from the dataset. RecNo counts
// from 1, so the moves over three rows give 3, 1, 2 and 1.
TEST_F(ControlesTest, ContenedorEjecutaLasAcciones)
{
    Tabla d;
    TGridContainerQx c(&Ventana());
    auto grid = new TDBGridJw;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&d.ds);
    TAccionesGrilla& a = c.Acciones();
    a.Accion(iaUltimo)->trigger();
    EXPECT_EQ(d.t.RecNo(), 3);
    a.Accion(iaPrimero)->trigger();
    EXPECT_EQ(d.t.RecNo(), 1);
    a.Accion(iaSiguiente)->trigger();
    EXPECT_EQ(d.t.RecNo(), 2);
    a.Accion(iaAnterior)->trigger();
    EXPECT_EQ(d.t.RecNo(), 1);

    // OnDeleteRows replaces the grid's deletion.
    int llamadas = 0;
    c.OnDeleteRows() = [&](QObject* s) {
        // The handler receives the container as sender, not the grid or the action.
        EXPECT_EQ(s, &c);
        ++llamadas;
    };
    a.Accion(iaEliminar)->trigger();
    EXPECT_EQ(llamadas, 1);
    // The handler deletes nothing, so three rows left proves that the grid's own deletion did not
    // run as well.
    EXPECT_EQ(d.t.RecordCount(), 3);

    // A deletion that fails is reported and stops; the row stays.
    c.OnDeleteRows() = [](QObject*) { throw Exception(QStringLiteral("El registro está en uso")); };
    // Emptied first so that the size check counts only the message of this failure. The exception
    // must be caught inside the action and shown as a box, not leave trigger().
    Mensajes->Cajas.clear();
    a.Accion(iaEliminar)->trigger();
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas.front().Texto, QStringLiteral("El registro está en uso"));
    EXPECT_EQ(d.t.RecordCount(), 3);

    // Insert clears the grid's selection and inserts.
    a.Accion(iaInsertar)->trigger();
    // The new row is still being edited and not posted, so the state is the check here.
    EXPECT_EQ(d.t.State(), dsInsert);
}
