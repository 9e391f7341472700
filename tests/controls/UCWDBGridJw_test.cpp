// The data grid over a memory table, offscreen.

#include "ControlesPrueba.h"

#include "controls/UCWDBGridJw.h"
#include "controls/uControlesEntorno.h"
#include "platform/dataset/MemData.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace controlesprueba;

namespace {

// Checks a data grid from the outside: simulated keys, mouse events and header signals go in, and
// the tests then read both the grid's state and the dataset's. Most tests start from the same
// four-row open table, bind a grid to it and give that grid the focus. Grid and table share one
// cursor and one row order, so a change made on either side is looked for on the other. An edited
// or inserted row stays pending in the dataset until Post or Cancel. Events queued by the view
// have to be run by hand before their effects are checked.
struct Tabla {
    TMemData t;
    // The source is built from the table's address, so the table has to be declared first;
    // destruction then runs in reverse and the source goes before the table.
    TDataSource ds{&t};
    Tabla()
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6);
        t.AddField<TIntegerField>(QStringLiteral("CANTIDAD"));
        t.Open();
        // Neither column is in order, and each sorts differently: by code the rows run 01, 02, 03,
        // 04, by quantity 04 (1), 02 (5), 03 (7), 01 (9). A sort that did nothing, or used the
        // wrong column, would show.
        const std::pair<const char*, int> filas[] = {{"EMP02", 5}, {"EMP01", 9}, {"EMP04", 1}, {"EMP03", 7}};
        for (const auto& [c, n] : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(c));
            t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(n);
            t.Post();
        }
        // The last Post leaves the cursor on the last row added; the tests count on starting at
        // EMP02, row 0 of the grid.
        t.First();
    }
    QStringList Codigos() const
    {
        QStringList r;
        // Reads by position in the view, so the list comes out in the order of the current sort
        // and not in the order of insertion.
        for (int i = 0; i < t.ViewRecordCount(); ++i)
            r << t.DisplayTextAt(i, t.FieldByName(QStringLiteral("CODIGO")));
        return r;
    }
};

// The view closes its editor through queued calls and deletes it later.
void Procesar()
{
    // The order matters: the queued calls run first and may post a deferred delete, which
    // processEvents by itself does not reliably carry out. The second call, with a null receiver,
    // delivers those deletes for any object, so a later search for the editor finds nothing.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns a grid owned by the parent widget, so callers do not delete it. It takes the focus
// because the tests send their keys straight to it.
TDBGridJw* Grilla(QWidget& v, Tabla& d)
{
    auto g = new TDBGridJw(&v);
    g->SetDataSource(&d.ds);
    g->setGeometry(0, 0, 300, 200);
    g->show();
    g->setFocus();
    return g;
}

}  // namespace

TEST_F(ControlesTest, GrillaOrdenPorTitulo)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    EXPECT_EQ(g->model()->rowCount(), 4);
    g->TitleSort = true;
    QList<int> titulos;
    // The handler is set along with TitleSort to show that sorting does not swallow the notice:
    // the four clicks below must leave 0, 0, 0, 1.
    g->OnTitleClick = [&](QObject*, int c) { titulos << c; };
    // Descending, ascending, descending on the same title; another title after a descending sort: ascending.
    const QStringList asc = {"EMP01", "EMP02", "EMP03", "EMP04"};
    const QStringList desc = {"EMP04", "EMP03", "EMP02", "EMP01"};
    // Emitting the header's own signal takes the place of a mouse click, so the test depends on no
    // pixel position in the title row.
    g->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(d.Codigos(), desc);
    EXPECT_TRUE(g->SortedDesc());
    // The title row draws the arrow of the sorted column, pointing down.
    auto* titulos_grilla = dynamic_cast<TEncabezadoGrillaJw*>(g->horizontalHeader());
    ASSERT_NE(titulos_grilla, nullptr);
    EXPECT_EQ(titulos_grilla->ColumnaFlecha(), 0);
    EXPECT_TRUE(titulos_grilla->FlechaDescendente());
    EXPECT_EQ(g->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    g->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(d.Codigos(), asc);
    g->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(d.Codigos(), desc);
    g->horizontalHeader()->sectionClicked(1);
    EXPECT_FALSE(g->SortedDesc());
    EXPECT_EQ(g->ColSorted(), 1);
    // Ascending by quantity: 1, 5, 7, 9 belong to EMP04, EMP02, EMP03 and EMP01.
    EXPECT_EQ(d.Codigos(), (QStringList{"EMP04", "EMP02", "EMP03", "EMP01"}));
    EXPECT_EQ(titulos, (QList<int>{0, 0, 0, 1}));
    EXPECT_EQ(g->horizontalHeader()->sortIndicatorSection(), 1);

    // The grid's row and the cursor move together.
    d.t.Last();
    // Grid rows count from 0 and RecNo from 1: the last of four records is row 3, and choosing row
    // 1 below gives RecNo 2. With the quantity sort still on, that row is EMP02.
    EXPECT_EQ(g->currentIndex().row(), 3);
    g->setCurrentIndex(g->model()->index(1, 0));
    EXPECT_EQ(d.t.RecNo(), 2);
    EXPECT_EQ(g->FocusedCellText(), QStringLiteral("EMP02"));
}

TEST_F(ControlesTest, GrillaBorrarEInsertar)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    // One row: the single-row question; the recording service answers No.
    QTest::keyClick(g, Qt::Key_Delete);
    // An assertion and not an expectation, because the next lines index the first box and must not
    // run on an empty list.
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("El registro será borrado, ¿confirma?"));
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Confirmación"));
    EXPECT_EQ(d.t.RecordCount(), 4);

    // Several rows, answered Yes: the multi-row question, then a veto, then all three deleted.
    struct TSi : IServicioMensajes {
        // Keeps the question texts, so the test can tell the multi-row wording from the single-row
        // one.
        QStringList Textos;
        int Mostrar(const TCajaMensaje& c) override
        {
            Textos << c.Texto;
            // The answer that lets a deletion go ahead; the fixture's own service gives the
            // refusing one.
            return 6;
        }
    };
    // The test keeps its own shared pointer so that it can still read the texts after handing the
    // service over.
    auto respuestas = std::make_shared<TSi>();
    SetServicioMensajes(respuestas);
    g->SetMultiSelect(true);
    // Select adds to the selection without clearing it, and Rows widens each index to its whole
    // row. Rows 0, 1 and 3 end up chosen, leaving out row 2, EMP04, the only one expected to
    // survive.
    g->selectionModel()->select(g->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g->selectionModel()->select(g->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g->selectionModel()->select(g->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bool veto = true;
    // The handler decides through its reference argument: false stops the deletion even after the
    // user has confirmed. It reads the local flag by reference, so the same handler lets the
    // second attempt through.
    g->OnDeleteRows = [&](QObject*, bool& seguir) { seguir = !veto; };
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    // Reading with value gives an empty string if no question was asked, so the check fails
    // cleanly instead of indexing out of range.
    EXPECT_EQ(respuestas->Textos.value(0), QStringLiteral("¿Los registros seleccionados serán borrados ¿Confirma?"));
    EXPECT_EQ(d.t.RecordCount(), 4);
    veto = false;
    // The veto left the selection alone, so this call still works on the same three rows: 4 - 3 =
    // 1.
    g->DeleteRows();
    EXPECT_EQ(d.t.RecordCount(), 1);
    EXPECT_EQ(d.Codigos(), QStringList{QStringLiteral("EMP04")});

    // CanInsert False: Down on the last row stays, Ctrl+Insert and Insert add nothing.
    g->CanInsert = false;
    d.t.Last();
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_Insert);
    // One check covers the three keys: had one of them begun a new row, the state would be
    // dsInsert.
    EXPECT_EQ(d.t.State(), dsBrowse);
    g->CanInsert = true;
    // Plain Insert adds nothing even when inserting is allowed; it is Down on the last row that
    // starts the new record.
    QTest::keyClick(g, Qt::Key_Insert);
    EXPECT_EQ(d.t.State(), dsBrowse);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(d.t.State(), dsInsert);
    d.t.Cancel();
    // The message service is set through a free function and outlives this test's grid, so the
    // fixture's one is put back. Only expectations stand between the swap and this line; a failing
    // assertion there would return early and skip it.
    SetServicioMensajes(Mensajes);
}

TEST_F(ControlesTest, GrillaHintsYFlechas)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    // The hint carries one line per column, in column order: the first goes with CODIGO, the
    // second with CANTIDAD.
    g->SetHint(QStringLiteral("Código del cliente\r\nCantidad pedida"));
    g->SetViewColHint(true);
    // Five pixels inside the second column, measured from where the column really starts, so the
    // test holds for any width of the first.
    const int x = g->columnViewportPosition(1) + 5;
    QTest::mouseMove(g->viewport(), QPoint(x, 10));
    EXPECT_EQ(g->toolTip(), QStringLiteral("Cantidad pedida"));
    QTest::mouseMove(g->viewport(), QPoint(5, 10));
    EXPECT_EQ(g->toolTip(), QStringLiteral("Código del cliente"));
    int arriba = 0;
    // With this handler set, a plain Up calls it in place of moving: the cursor stays on record 4.
    // Ctrl+Up still moves, and goes to the first record.
    g->OnArrowUp = [&](QObject*) { ++arriba; };
    d.t.Last();
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(arriba, 1);
    EXPECT_EQ(d.t.RecNo(), 4);
    QTest::keyClick(g, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(d.t.RecNo(), 1);
}

TEST_F(ControlesTest, GrillaEditorDeCelda)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    // On an ordinary field the pick list holds the values to choose from, and having one makes the
    // cell editor an esPickList.
    g->Column(QStringLiteral("CODIGO")).PickList = {QStringLiteral("EMP10"), QStringLiteral("EMP20"),
                                                    QStringLiteral("OTRO")};
    // Looks the editor up afresh at each use, because the view destroys it on closing and a stored
    // pointer would dangle. A null result means that no cell is being edited.
    const auto editor = [g] { return g->viewport()->findChild<TDBGridInplaceEditJW*>(); };

    // A letter opens the pick list; Escape leaves the cell as it was.
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->EditStyle(), esPickList);
    EXPECT_EQ(editor()->text(), QStringLiteral("EMP02"));
    QTest::keyClick(editor(), Qt::Key_O);
    EXPECT_TRUE(editor()->ListVisible());
    EXPECT_TRUE(editor()->property("ListVisible").toBool());
    EXPECT_EQ(editor()->PickList()->currentItem()->text(), QStringLiteral("OTRO"));
    // The first Escape closes only the list; the editor stays open, which is why it can still be
    // queried below.
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(editor()->text(), QStringLiteral("EMP02"));
    // Two letters within two seconds choose by both; Enter writes the item.
    qint64 ahora = 10000;
    // A clock moved by hand makes the typing times exact. The keys fall at 10000, 10500, 11000 and
    // 11500, close enough to join into "EMP2"; up to "EMP" the first match is still EMP10, and the
    // 2 settles on EMP20.
    SetRelojMilisegundos([&] { return ahora; });
    QTest::keyClick(editor(), Qt::Key_E);
    ahora += 500;
    QTest::keyClick(editor(), Qt::Key_M);
    ahora += 500;
    QTest::keyClick(editor(), Qt::Key_P);
    ahora += 500;
    QTest::keyClick(editor(), Qt::Key_2);
    EXPECT_EQ(editor()->PickList()->currentItem()->text(), QStringLiteral("EMP20"));
    // Return has two stages: here it takes the highlighted item into the editor and closes the
    // list, and the next one commits the editor's text to the cell.
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor()->text(), QStringLiteral("EMP20"));
    QTest::keyClick(editor(), Qt::Key_Return);  // the grid writes the cell
    Procesar();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("EMP20"));
    // Committing a cell writes the field but does not post the record, so the test posts it
    // itself.
    EXPECT_EQ(d.t.State(), dsEdit);
    d.t.Post();
    // The clock function refers to a local variable, so it has to be removed before this test
    // returns.
    SetRelojMilisegundos({});

    // A numeric cell: "-" turns the sign, a letter is refused, Ctrl+Left leaves for the previous cell.
    g->setCurrentIndex(g->model()->index(0, 1));
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // With the caret after the 5, a minus merely inserted would give "5-"; the expected "-5" shows
    // that the key changes the sign wherever the caret is.
    editor()->setCursorPosition(int(editor()->text().size()));
    QTest::keyClick(editor(), Qt::Key_Minus);
    EXPECT_EQ(editor()->text(), QStringLiteral("-5"));
    QTest::keyClick(editor(), Qt::Key_A);
    EXPECT_EQ(editor()->text(), QStringLiteral("-5"));
    // Leaving the cell this way also commits it: the column becomes 0 and the field holds -5.
    QTest::keyClick(editor(), Qt::Key_Left, Qt::ControlModifier);
    Procesar();
    EXPECT_EQ(g->currentIndex().column(), 0);
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("CANTIDAD"))->AsInteger(), -5);

    // A read-only grid edits nothing.
    d.t.Post();
    g->SetReadOnly(true);
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(ControlesTest, GrillaColumnaLookup)
{
    QWidget& v = Ventana();
    // Declared before the documents table that looks rows up in it, so it is destroyed after that
    // table.
    TMemData clientes;
    clientes.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    clientes.AddField<TStringField>(QStringLiteral("RAZON_SOCI"), 30);
    clientes.AddField<TStringField>(QStringLiteral("CUIT"), 12);
    clientes.Open();
    const std::tuple<const char*, const char*, const char*> filas[] = {{"EMP01", "Empresa uno", "11111111-1"},
                                                                       {"EMP02", "Comercial dos", "22222222-2"}};
    for (const auto& [c, r, t] : filas) {
        clientes.Append();
        clientes.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QString::fromLatin1(c));
        clientes.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QString::fromLatin1(r));
        clientes.FieldByName(QStringLiteral("CUIT"))->SetAsString(QString::fromLatin1(t));
        clientes.Post();
    }
    TMemData docs;
    // Hidden, so the lookup field is the grid's first column and index (0, 0) below points at
    // RAZON.
    docs.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6)->SetVisible(false);
    // The lookup field takes its value from the other table: the row's COD_CLIENT is searched
    // there and its RAZON_SOCI is shown, so EMP01 reads "Empresa uno".
    auto razon = docs.AddField<TStringField>(QStringLiteral("RAZON"), 30, fkLookup);
    razon->SetKeyFields(QStringLiteral("COD_CLIENT"));
    razon->SetLookupDataSet(&clientes);
    razon->SetLookupKeyFields(QStringLiteral("COD_CLIENT"));
    razon->SetLookupResultField(QStringLiteral("RAZON_SOCI"));
    docs.Open();
    docs.Append();
    docs.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("EMP01"));
    docs.Post();
    TDataSource ds(&docs);
    auto g = new TDBGridJw(&v);
    g->SetDataSource(&ds);
    g->setGeometry(0, 0, 300, 150);
    g->show();
    g->setFocus();
    QStringList avisos;
    // Both notices receive the name of the field shown from the list, RAZON_SOCI, and not the grid
    // column's RAZON; this one comes first.
    g->OnBeforeLookupDropDown = [&](TDataSet*, const QString& campo) { avisos << QStringLiteral("antes:") + campo; };
    g->OnLookupDropDown = [&](TDataSet*, const QString& campo) { avisos << campo; };
    // On a lookup column the pick list has another meaning: it names the list dataset's fields to
    // show as columns, not values to choose.
    g->Column(QStringLiteral("RAZON")).PickList = {QStringLiteral("COD_CLIENT"), QStringLiteral("RAZON_SOCI"),
                                                   QStringLiteral("CUIT")};
    const auto editor = [g] { return g->viewport()->findChild<TDBGridInplaceEditJW*>(); };
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->EditStyle(), esDataList);
    EXPECT_EQ(editor()->text(), QStringLiteral("Empresa uno"));
    QTest::keyClick(editor(), Qt::Key_C);
    ASSERT_TRUE(editor()->ListVisible());
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("antes:RAZON_SOCI"), QStringLiteral("RAZON_SOCI")}));
    // Three fields in their order, as wide as their display widths.
    TPopupDataListJw* lista = editor()->DataList();
    EXPECT_EQ(lista->Modelo()->columnCount(), 3);
    EXPECT_EQ(lista->Modelo()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CUIT"));
    const int a = g->fontMetrics().horizontalAdvance(u'a');
    // Column 1 is RAZON_SOCI, of size 30, so it is thirty times the width of an "a" in the grid's
    // font.
    EXPECT_EQ(lista->Vista()->columnWidth(1), 30 * a);
    // The search runs on the result field: "co" finds "Comercial dos".
    QTest::keyClick(editor(), Qt::Key_O);
    EXPECT_EQ(editor()->SearchText(), QStringLiteral("co"));
    EXPECT_EQ(lista->Vista()->currentIndex().row(), 1);
    // Unlike the plain pick list, a single Return here already writes the record: the chosen row's
    // key, EMP02, goes into COD_CLIENT and the shown text follows from it.
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(docs.FieldByName(QStringLiteral("COD_CLIENT"))->AsString(), QStringLiteral("EMP02"));
    EXPECT_EQ(editor()->text(), QStringLiteral("Comercial dos"));
    // Escape gives the text back and writes nothing.
    QTest::keyClick(editor(), Qt::Key_E);
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(editor()->text(), QStringLiteral("Comercial dos"));
    EXPECT_EQ(docs.FieldByName(QStringLiteral("COD_CLIENT"))->AsString(), QStringLiteral("EMP02"));
    docs.Post();
}

TEST_F(ControlesTest, GrillaDibujoPropio)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    // The theme's painter paints the first column and leaves the others to the grid.
    int propias = 0;
    // The return value tells the grid who painted the cell: true means it is done, false leaves it
    // to the grid's own drawing.
    g->SetDibujoCelda([&](TDBGridJw* grilla, QPainter& p, const QStyleOptionViewItem& o, const QModelIndex& i) {
        if (i.column() != 0)
            return false;
        // The background goes first because DrawCell then puts the cell's content over it; the
        // other way round the fill would cover the text.
        p.fillRect(o.rect, QColor(89, 122, 164));
        grilla->DrawCell(p, o, i);
        ++propias;
        return true;
    });
    g->SetDrawingStyle(gdsGradient);
    EXPECT_EQ(g->DrawingStyle(), gdsGradient);
    // Grabbing the viewport forces a paint without a screen, so the counter and the pixels can be
    // checked at once.
    const QImage imagen = g->viewport()->grab().toImage();
    EXPECT_GT(propias, 0);
    // The cell's rectangle is in viewport coordinates, the same as the grabbed image, so it can be
    // used to pick pixels. Row 2 is away from the cursor, which is on row 0.
    const QRect celda = g->visualRect(g->model()->index(2, 0));
    EXPECT_EQ(imagen.pixelColor(celda.right() - 2, celda.center().y()), QColor(89, 122, 164));
    const QRect otra = g->visualRect(g->model()->index(2, 1));
    EXPECT_NE(imagen.pixelColor(otra.left() + 2, otra.center().y()), QColor(89, 122, 164));
}

TEST_F(ControlesTest, GrillaColumnasFijas)
{
    QWidget& v = Ventana();
    Tabla d;
    // Thirty more rows make 34, far more than fit in a grid 200 pixels high, so there is something
    // to scroll.
    for (int i = 0; i < 30; ++i) {
        d.t.Append();
        d.t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("X%1").arg(i));
        d.t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(i);
        d.t.Post();
    }
    TDBGridJw* g = Grilla(v, d);
    // Puts the current cell in the column about to be fixed; appending had left the cursor on the
    // last row.
    g->setCurrentIndex(g->model()->index(0, 0));
    g->SetFixedCols(1);
    // The fixed part is a second view that shows the fixed columns and hides the rest, as wide as
    // what it shows.
    ASSERT_NE(g->VistaFija(), nullptr);
    EXPECT_TRUE(g->VistaFija()->isVisible());
    EXPECT_FALSE(g->VistaFija()->isColumnHidden(0));
    EXPECT_TRUE(g->VistaFija()->isColumnHidden(1));
    EXPECT_EQ(g->VistaFija()->width(), g->columnWidth(0));
    // The current cell leaves the fixed column, and Left and Home do not bring it back.
    EXPECT_EQ(g->currentIndex().column(), 1);
    // Column 1 is now the leftmost the cursor can reach, so both keys must leave it there.
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(g->currentIndex().column(), 1);
    QTest::keyClick(g, Qt::Key_Home);
    EXPECT_EQ(g->currentIndex().column(), 1);
    // The fixed part scrolls with the rows.
    g->verticalScrollBar()->setValue(10);
    EXPECT_EQ(g->VistaFija()->verticalScrollBar()->value(), 10);
}

TEST_F(ControlesTest, GrillaFilaNuevaMenuDeColumnaYDesplazamiento)
{
    QWidget& v = Ventana();
    Tabla d;
    TDBGridJw* g = Grilla(v, d);
    // Ctrl+Insert on the second row: the new row shows there, the others move down, the cursor on it.
    g->setCurrentIndex(g->model()->index(1, 0));
    QTest::keyClick(g, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(d.t.State(), dsInsert);
    // The model counts the pending row: 4 + 1 = 5. It sits at row 1 with empty text and pushes
    // EMP01 from row 1 to row 2; Cancel takes it away again.
    EXPECT_EQ(g->model()->rowCount(), 5);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(g->model()->data(g->model()->index(1, 0)).toString(), QString());
    EXPECT_EQ(g->model()->data(g->model()->index(2, 0)).toString(), QStringLiteral("EMP01"));
    d.t.Cancel();
    EXPECT_EQ(g->model()->rowCount(), 4);
    // Down on the last row appends after it, once.
    d.t.Last();
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->currentIndex().row(), 4);
    // The new row is still untouched, so a second Down adds no other: the count stays at 5 and not
    // 6.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->model()->rowCount(), 5);
    d.t.Cancel();

    // A shortcut of the selected column's pop-up menu runs its item, also from the cell editor.
    QMenu menu;
    int corridas = 0;
    QAction* item = menu.addAction(QStringLiteral("Buscar"));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    QObject::connect(item, &QAction::triggered, [&] { ++corridas; });
    // The menu belongs to one column, so the same key does nothing on CODIGO and runs the item on
    // CANTIDAD.
    g->Column(QStringLiteral("CANTIDAD")).PopupMenu = &menu;
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(corridas, 0);  // another column: not its menu
    g->setCurrentIndex(g->model()->index(0, 1));
    QTest::keyClick(g, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(corridas, 1);
    QTest::keyClick(g, Qt::Key_F2);
    auto editor = g->viewport()->findChild<TDBGridInplaceEditJW*>();
    ASSERT_NE(editor, nullptr);
    // The editor has the key here, not the grid, so the count reaches 2 only if the editor also
    // looks at its column's menu.
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(corridas, 2);
    QTest::keyClick(editor, Qt::Key_Escape);

    // The lookup list scrolls while the mouse is held outside it: the farther, the faster.
    EXPECT_EQ(IntervaloDesplazamientoLista(0), 200);
    EXPECT_EQ(IntervaloDesplazamientoLista(4), 140);
    EXPECT_EQ(IntervaloDesplazamientoLista(20), 0);
    TPopupDataListJw lista(&v);
    lista.Fuente().SetDataSet(&d.t);
    lista.resize(200, 60);
    lista.show();
    QWidget* vista = lista.Vista()->viewport();
    QTest::mousePress(vista, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(lista.Vista()->currentIndex().row(), 0);
    // Built by hand to have a move with the left button held: no button causes the event, but the
    // left one is listed as down. The last row of pixels inside is height - 1, so height + 3 lies
    // 4 pixels outside, hence the interval for 4 below.
    QMouseEvent abajo(QEvent::MouseMove, QPoint(5, vista->height() + 3), vista->mapToGlobal(QPoint(5, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vista, &abajo);
    ASSERT_TRUE(lista.Temporizador()->isActive());
    EXPECT_EQ(lista.Temporizador()->interval(), IntervaloDesplazamientoLista(4));
    // Calling the timer's step directly avoids waiting for real time; each call moves one row,
    // from 0 to 2.
    lista.PasoTemporizador();
    lista.PasoTemporizador();
    EXPECT_EQ(lista.Vista()->currentIndex().row(), 2);
    bool soltada = false;
    // Called for a release over the list; one outside must still stop the timer but choose
    // nothing.
    lista.OnSoltar = [&] { soltada = true; };
    QTest::mouseRelease(vista, Qt::LeftButton, {}, QPoint(5, vista->height() + 3));
    EXPECT_FALSE(lista.Temporizador()->isActive());
    EXPECT_FALSE(soltada);  // released outside the list
}

TEST_F(ControlesTest, GrillaVentanaDeDatasetAnidado)
{
    QWidget& v = Ventana();
    Tabla d;
    Tabla detalle;
    // Leaves the nested table with a single visible column, which the pop-up grid has to respect.
    detalle.t.FieldByName(QStringLiteral("CANTIDAD"))->SetVisible(false);
    TDBGridJw* g = Grilla(v, d);
    // These two settings are made on the parent grid so that the pop-up can be seen to take them
    // over.
    g->SetReadOnly(true);
    g->CanDelete = false;
    d.t.FieldByName(QStringLiteral("CODIGO"))->SetDisplayLabel(QStringLiteral("Detalle"));
    // No nested dataset: nothing.
    EXPECT_EQ(g->ShowPopupEditor(0, 10, 10), nullptr);
    // Maps a field to its nested dataset; a null answer means the column has none, and then no
    // window is opened.
    g->DataSetAnidado = [&](TField* f) { return f->FieldName() == QStringLiteral("CODIGO") ? &detalle.t : nullptr; };
    EXPECT_EQ(g->ShowPopupEditor(1, 10, 10), nullptr);
    TDBGridJw* flotante = g->ShowPopupEditor(0, 40, 50);
    ASSERT_NE(flotante, nullptr);
    EXPECT_TRUE(flotante->window()->isVisible());
    EXPECT_EQ(flotante->window()->windowTitle(), QStringLiteral("Detalle"));
    EXPECT_TRUE(flotante->ReadOnly());
    EXPECT_FALSE(flotante->CanDelete);
    // The columns follow their fields' visibility.
    EXPECT_EQ(flotante->model()->columnCount(), 1);
    EXPECT_EQ(flotante->model()->rowCount(), 4);
    // Asked again: the same window.
    EXPECT_EQ(g->ShowPopupEditor(0, 40, 50), flotante);
    flotante->window()->close();
    // Runs what the closing queued while both tables still exist.
    Procesar();
}

TEST_F(ControlesTest, GrillaEnlaceColumnaFilaSuperiorYTitulosSinOrden)
{
    // The link notice: once when the source brings an open dataset, then at each close and open, never twice.
    {
        TMemData t;
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6);
        t.Open();
        TDataSource ds(&t);
        QList<bool> enlaces;
        TDBGridJw g(&Ventana());
        // Set before the source is given, or the first notice would be missed. The four expected
        // values come from the first source, Close, Open and the null source; giving the same
        // source again adds none.
        g.OnLinkActive = [&](bool activo) { enlaces << activo; };
        g.SetDataSource(&ds);
        t.Close();
        t.Open();
        g.SetDataSource(&ds);  // the same source again: no change
        g.SetDataSource(nullptr);
        EXPECT_EQ(enlaces, (QList<bool>{true, false, true, false}));
    }

    Tabla d;
    int columnas = 0;
    auto g = new TDBGridJw(&Ventana());
    g->OnColEnterEx = [&](QObject* s) {
        EXPECT_EQ(s, g);
        ++columnas;
    };
    g->SetDataSource(&d.ds);
    // Room for the titles and one row and a half of the four.
    g->setGeometry(0, 0, 300,
                   g->horizontalHeader()->sizeHint().height() + g->verticalHeader()->defaultSectionSize() * 3 / 2 + 4);
    g->show();
    // Lets pending events run first, so the zero below also covers notices that arrive late.
    Procesar();
    EXPECT_EQ(columnas, 0);  // the first cell is no column entered
    g->setCurrentIndex(g->model()->index(0, 1));
    EXPECT_EQ(columnas, 1);
    g->setCurrentIndex(g->model()->index(1, 1));  // same column: no notice
    EXPECT_EQ(columnas, 1);
    g->setCurrentIndex(g->model()->index(1, 0));
    EXPECT_EQ(columnas, 2);

    // The top row follows the scroll; setting it scrolls that row to the top.
    g->setCurrentIndex(g->model()->index(0, 0));
    // TopRow counts from 1 while the scroll bar counts from 0: a scroll value of 1 reads back as
    // 2.
    EXPECT_EQ(g->TopRow(), 1);
    // The grid was made to show barely more than one row so that the third of four can reach the
    // top; a taller one would run out of scroll before that.
    g->SetTopRow(3);
    EXPECT_EQ(g->TopRow(), 3);
    g->verticalScrollBar()->setValue(1);
    EXPECT_EQ(g->TopRow(), 2);

    // Data columns sort; a calculated one takes the unsorted title colour.
    EXPECT_EQ(g->UnOrderTitleColor(), g->palette().color(QPalette::Button));
    EXPECT_FALSE(g->ColumnaSinOrden(0));
    Tabla c;
    // The table is closed while the field is added and opened again after, so that the new column
    // is there when the grid gets the source.
    c.t.Close();
    c.t.AddField<TStringField>(QStringLiteral("CALCULADO"), 10, fkCalculated);
    c.t.Open();
    g->SetDataSource(&c.ds);
    g->SetUnOrderTitleColor(QColor(200, 220, 240));
    // Added last, so the calculated field is the last column.
    const int calc = g->model()->columnCount() - 1;
    EXPECT_TRUE(g->ColumnaSinOrden(calc));
    Procesar();
    // Taken from the header's viewport, whose coordinates are the ones the section positions below
    // are given in.
    const QImage titulos = g->horizontalHeader()->viewport()->grab().toImage();
    // Probed right of the caption, clear of the section's border.
    QHeaderView* h = g->horizontalHeader();
    auto fondo = [&](int columna) {
        return titulos.pixelColor(h->sectionViewportPosition(columna) + h->sectionSize(columna) - 6,
                                  titulos.height() / 2);
    };
    EXPECT_EQ(fondo(calc), QColor(200, 220, 240));
    EXPECT_NE(fondo(0), QColor(200, 220, 240));
}
