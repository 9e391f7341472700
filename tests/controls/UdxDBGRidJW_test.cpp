// The Enter-driven grid: the check of a required column, Shift+Enter, the append at the end, the wrap.

#include "ControlesPrueba.h"

#include "controls/UdxDBGRidJW.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/Exceptions.h"

#include <QTest>

using namespace controlesprueba;

namespace {

// Sends Enter and Shift+Enter to a grid over a two-record memory table, then checks the current
// cell, the table's state and the message boxes raised. Each test builds the table, attaches a
// focused grid whose current cell is the first one, moves to the cell of interest and presses the
// key. Part of the grid's reaction arrives through the event loop, so results are read after
// Procesar(), except where a test looks at the moment before the check. The required CODIGO column
// is what makes leaving a cell fail.
struct Tabla {
    TMemData t;
    // Declared after the table it points to, so it is destroyed before it.
    TDataSource ds{&t};
    Tabla()
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6)->SetRequired(true);
        t.AddField<TStringField>(QStringLiteral("GLOSA"), 20);
        t.AddField<TIntegerField>(QStringLiteral("CANTIDAD"));
        t.Open();
        for (int i = 0; i < 2; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP0%1").arg(i + 1));
            t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(i);
            t.Post();
        }
        // Appending leaves the cursor on the second record; the tests expect to start on the
        // first.
        t.First();
    }
};

TDxDbgridJW* Grilla(QWidget& v, Tabla& d)
{
    auto g = new TDxDbgridJW(&v);
    g->SetDataSource(&d.ds);
    g->setGeometry(0, 0, 400, 200);
    g->show();
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QCoreApplication::processEvents();
    return g;
}

void Procesar()
{
    // Several passes, so that events posted while handling earlier ones are delivered too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

TEST_F(ControlesTest, EnterCompruebaElCampoObligatorio)
{
    // Null and the empty string both count as missing. Blanks pass, so the check does not trim the
    // text.
    const struct {
        const char* caso;
        bool nulo;
        const char* texto;
        bool falla;
    } casos[] = {{"nulo", true, "", true},
                 {"vacío", false, "", true},
                 {"blancos", false, "   ", false},
                 {"con valor", false, "EMP09", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Tabla d;
        TDxDbgridJW* g = Grilla(Ventana(), d);
        TField* codigo = d.t.FieldByName(QStringLiteral("CODIGO"));
        d.t.Edit();
        if (c.nulo)
            codigo->Clear();
        else
            codigo->SetAsString(QString::fromUtf8(c.texto));
        Mensajes->Cajas.clear();
        QTest::keyClick(g, Qt::Key_Return);
        // The cell moves at once and the check comes later: column 1 is current here even in the
        // failing cases, and only after the events run does the grid return to column 0.
        EXPECT_EQ(g->currentIndex().column(), 1);
        Procesar();
        if (c.falla) {
            ASSERT_EQ(Mensajes->Cajas.size(), 1);
            EXPECT_EQ(Mensajes->Cajas.front().Texto, QStringLiteral("Valor obligatorio"));
            EXPECT_EQ(g->currentIndex().column(), 0);
            // Called directly, the same check reports by throwing; through the key it ended as a
            // message box.
            EXPECT_THROW(g->Comprobar(1, 0), Exception);
        } else {
            EXPECT_TRUE(Mensajes->Cajas.isEmpty());
            EXPECT_EQ(g->currentIndex().column(), 1);
        }
        // Shift+Enter never checks.
        g->setCurrentIndex(g->model()->index(0, 1));
        Mensajes->Cajas.clear();
        QTest::keyClick(g, Qt::Key_Return, Qt::ShiftModifier);
        Procesar();
        EXPECT_EQ(g->currentIndex().column(), 0);
        EXPECT_TRUE(Mensajes->Cajas.isEmpty());
        // The grid goes before the table and data source it uses, which end with this pass.
        delete g;
    }
}

TEST_F(ControlesTest, EnterAlFinalAgregaSoloSiSePuede)
{
    for (bool puede : {true, false}) {
        SCOPED_TRACE(puede);
        Tabla d;
        TDxDbgridJW* g = Grilla(Ventana(), d);
        g->CanAppend = puede;
        // Row 1, column 2 is the last cell of the last record, the only place where Enter has
        // nowhere left to move.
        g->setCurrentIndex(g->model()->index(1, 2));
        d.t.Edit();
        d.t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(77);
        QTest::keyClick(g, Qt::Key_Return);
        Procesar();
        // The last record was posted first; a new one is being appended only when allowed.
        EXPECT_EQ(d.t.State(), puede ? dsInsert : dsEdit);
        if (puede) {
            // Cancelling drops only the new record: the count is back to 2, and the 77 found in
            // the last one proves it was posted before the append.
            d.t.Cancel();
            EXPECT_EQ(d.t.RecordCount(), 2);
            d.t.Last();
            EXPECT_EQ(d.t.FieldByName(QStringLiteral("CANTIDAD"))->AsInteger(), 77);
        }
        delete g;
    }
}

TEST_F(ControlesTest, EnterEnLaUltimaColumnaVuelveALaPrimera)
{
    Tabla d;
    TDxDbgridJW* g = Grilla(Ventana(), d);
    g->setCurrentIndex(g->model()->index(0, 2));
    QTest::keyClick(g, Qt::Key_Return);
    Procesar();
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(g->currentIndex().column(), 0);
    EXPECT_EQ(d.t.RecNo(), 2);
    // Still two records: wrapping to the next row appends nothing.
    EXPECT_EQ(d.t.RecordCount(), 2);
    // A column hidden is no tab stop: the first tab-stop column is the next visible one.
    g->setColumnHidden(0, true);
    g->setCurrentIndex(g->model()->index(1, 2));
    QTest::keyClick(g, Qt::Key_Return);
    Procesar();
    // Only columns are checked from here on, since this Enter was pressed on the last row.
    EXPECT_EQ(g->PrimeraColumna(), 1);
    EXPECT_EQ(g->currentIndex().column(), 1);
}
