// The data-aware edit and memo over a memory table, offscreen.

#include "ControlesPrueba.h"
#include "SoltarPrueba.h"

#include "controls/UCWDbedit.h"
#include "controls/UCWPeriod.h"
#include "controls/UCWStdJw.h"
#include "controls/core/UCWDbeditReglas.h"
#include "controls/core/uFieldsJW.h"
#include "controls/uControlesEntorno.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>

using namespace controlesprueba;

namespace {

struct Datos {
    TMemData t;
    TDataSource ds{&t};
    TIntegerField* Cantidad = nullptr;
    TStringField* Glosa = nullptr;
    TDateTimeFieldJw* Fecha = nullptr;
    Datos()
    {
        Cantidad = t.AddField<TIntegerField>(QStringLiteral("CANTIDAD"));
        Glosa = t.AddField<TStringField>(QStringLiteral("GLOSA"), 40);
        Fecha = t.AddField<TDateTimeFieldJw>(QStringLiteral("FECHA"));
        Fecha->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        Fecha->SetEditMask(QStringLiteral("00/00/0000;1; "));
        t.Open();
        t.Append();
        Cantidad->SetAsInteger(9);
        Glosa->SetAsString(QStringLiteral("Venta de ejemplo"));
        Fecha->SetAsDateTime(EncodeDate(2026, 3, 5));
        t.Post();
    }
};

TDBEditJw* Editor(QWidget& v, Datos& d, const char* aCampo, int y = 10)
{
    auto e = new TDBEditJw(&v);
    e->SetDataSource(&d.ds);
    e->SetDataField(QString::fromLatin1(aCampo));
    e->setGeometry(10, y, 150, 24);
    e->show();
    return e;
}

}  // namespace

TEST_F(ControlesTest, EditDatosEscribeAlSalirYEscape)
{
    QWidget& v = Ventana();
    Datos d;
    TDBEditJw* glosa = Editor(v, d, "GLOSA");
    TEditJw otro(&v);
    otro.show();
    EXPECT_EQ(glosa->text(), QStringLiteral("Venta de ejemplo"));
    glosa->setFocus();
    glosa->selectAll();
    QTest::keyClicks(glosa, QStringLiteral("Otra"));
    EXPECT_EQ(d.t.State(), dsEdit);
    // Escape puts the field's text back.
    QTest::keyClick(glosa, Qt::Key_Escape);
    EXPECT_EQ(glosa->text(), QStringLiteral("Venta de ejemplo"));
    glosa->selectAll();
    QTest::keyClicks(glosa, QStringLiteral("Otra glosa"));
    otro.setFocus();
    EXPECT_EQ(d.Glosa->AsString(), QStringLiteral("Otra glosa"));
    d.t.Post();
    EXPECT_EQ(d.Glosa->AsString(), QStringLiteral("Otra glosa"));

    // A read-only edit refuses the keys.
    glosa->SetReadOnly(true);
    glosa->setFocus();
    QTest::keyClicks(glosa, QStringLiteral("x"));
    EXPECT_EQ(d.t.State(), dsBrowse);
}

TEST_F(ControlesTest, EditDatosNumerico)
{
    QWidget& v = Ventana();
    Datos d;
    TDBEditJw* cantidad = Editor(v, d, "CANTIDAD");
    TEditJw otro(&v);
    otro.show();
    cantidad->SetMinValue(0);
    cantidad->SetMaxValue(10);
    int arriba = 0;
    cantidad->OnUpClick = [&](QObject*) { ++arriba; };
    cantidad->SetSpinButton(true);
    cantidad->BotonArriba()->click();
    EXPECT_EQ(cantidad->text(), QStringLiteral("10"));
    EXPECT_EQ(arriba, 1);
    cantidad->UpClick();
    EXPECT_EQ(cantidad->text(), QStringLiteral("10"));
    EXPECT_EQ(arriba, 1);

    // Out of bounds: 1479 with the bounds, the user stays in the control.
    cantidad->setFocus();
    cantidad->selectAll();
    QTest::keyClicks(cantidad, QStringLiteral("11"));
    otro.setFocus();
    EXPECT_TRUE(cantidad->hasFocus());
    ASSERT_EQ(Codigos, QList<int>{1479});
    EXPECT_EQ(Parametros.value(0), QStringLiteral("0~10"));
    // "-" is refused with MinValue 0 enforced; a letter too.
    const int pitidos = ContadorPitidos();
    QTest::keyClick(cantidad, Qt::Key_Minus);
    QTest::keyClick(cantidad, Qt::Key_A);
    EXPECT_EQ(ContadorPitidos(), pitidos + 2);
    EXPECT_EQ(cantidad->text(), QStringLiteral("11"));
    // A paste that is not a number.
    QApplication::clipboard()->setText(QStringLiteral("1a"));
    cantidad->selectAll();
    QTest::keyClick(cantidad, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Codigos.value(1), 165);
    cantidad->selectAll();
    QTest::keyClicks(cantidad, QStringLiteral("7"));
    otro.setFocus();
    EXPECT_EQ(d.Cantidad->AsInteger(), 7);

    // Equal bounds: no bound at all.
    cantidad->SetMinValue(5);
    cantidad->SetMaxValue(5);
    EXPECT_NO_THROW(ValidarLimitesDB(QStringLiteral("99"), 5, 5, false, false));
    cantidad->SetReadOnly(true);
    const int antes = ContadorPitidos();
    cantidad->UpClick();
    EXPECT_EQ(ContadorPitidos(), antes + 1);
}

TEST_F(ControlesTest, EditDatosFechaVaciaYPeriodo)
{
    QWidget& v = Ventana();
    Datos d;
    TDBEditJw* fecha = Editor(v, d, "FECHA");
    TEditJw otro(&v);
    otro.show();
    fecha->setFocus();
    EXPECT_EQ(fecha->Text(), QStringLiteral("05/03/2026"));
    fecha->selectAll();
    QTest::keyClick(fecha, Qt::Key_Delete);
    EXPECT_EQ(fecha->Text(), QStringLiteral("  /  /    "));
    otro.setFocus();
    EXPECT_TRUE(Codigos.isEmpty());
    EXPECT_TRUE(d.Fecha->IsNull());

    // Without AllowEmptyDate the half-empty mask is refused.
    d.t.Cancel();
    d.Fecha->SetAllowEmptyDate(false);
    fecha->setFocus();
    fecha->selectAll();
    QTest::keyClick(fecha, Qt::Key_Delete);
    otro.setFocus();
    EXPECT_EQ(Codigos, QList<int>{1253});
    EXPECT_TRUE(fecha->hasFocus());

    // Typing into an edit linked to a period combo selects the user's own period.
    d.t.Cancel();
    TPeriodJw combo(&v);
    combo.SetFunctionPeriodSet({fpDefUser, fpMesActual});
    combo.SetDateFromControl(fecha);
    EXPECT_EQ(fecha->PeriodControl(), &combo);
    combo.SetItemIndex(1);
    fecha->setFocus();
    fecha->setCursorPosition(0);
    QTest::keyClick(fecha, Qt::Key_1);
    EXPECT_EQ(combo.currentIndex(), 0);
    // Choosing a period writes the date into the field.
    QTest::keyClick(fecha, Qt::Key_Escape);
    combo.SetPeriodType(fpMesActual);
    EXPECT_EQ(d.Fecha->AsDateTime(), EncodeDate(YearOf(Date()), MonthOf(Date()), 1));
}

TEST_F(ControlesTest, MemoDatos)
{
    QWidget& v = Ventana();
    Datos d;
    TDBMemoJw memo(&v);
    memo.SetDataSource(&d.ds);
    memo.SetDataField(QStringLiteral("GLOSA"));
    memo.show();
    TEditJw otro(&v);
    otro.show();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Venta de ejemplo"));
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("X"));
    otro.setFocus();
    EXPECT_TRUE(d.Glosa->AsString().contains(u'X'));
}

TEST_F(ControlesTest, EditDatosSoltarTexto)
{
    QWidget& v = Ventana();
    Datos d;
    TDBEditJw* glosa = Editor(v, d, "GLOSA");
    TDBEditJw* cantidad = Editor(v, d, "CANTIDAD", 40);
    TEditJw origen(&v);
    origen.show();
    // A left-aligned field gets the text inserted where it falls.
    EXPECT_TRUE(AceptaArrastre(glosa, &origen, QStringLiteral("X")));
    EXPECT_TRUE(Soltar(glosa, &origen, QStringLiteral("Nueva "), QPoint(2, 12)));
    EXPECT_EQ(d.t.State(), dsEdit);
    EXPECT_EQ(glosa->text(), QStringLiteral("Nueva Venta de ejemplo"));
    // A right-aligned one takes the dropped text as its whole text.
    EXPECT_TRUE(Soltar(cantidad, &origen, QStringLiteral("42")));
    EXPECT_EQ(cantidad->text(), QStringLiteral("42"));
    TEditJw otro(&v);
    otro.show();
    otro.setFocus();
    EXPECT_EQ(d.Cantidad->AsInteger(), 42);
    // Without AutoEdit, or read-only, the drop is refused.
    d.ds.SetAutoEdit(false);
    EXPECT_FALSE(AceptaArrastre(glosa, &origen, QStringLiteral("X")));
    d.ds.SetAutoEdit(true);
    glosa->SetReadOnly(true);
    EXPECT_FALSE(AceptaArrastre(glosa, &origen, QStringLiteral("X")));
}
