// The type-ahead combo and the period combo with its linked date edits, offscreen.

#include "ControlesPrueba.h"

#include "controls/CombosJW.h"
#include "controls/UCWCombo.h"
#include "controls/UCWPeriod.h"
#include "controls/UCWStdJw.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

using namespace controlesprueba;

namespace {

TComboBoxJw* Meses(QWidget& v)
{
    auto c = new TComboBoxJw(&v);
    c->addItems({QStringLiteral("Enero"), QStringLiteral("Febrero")});
    c->setGeometry(10, 10, 150, 24);
    c->show();
    c->setFocus();
    return c;
}

}  // namespace

TEST_F(ControlesTest, ComboBusquedaMientrasSeEscribe)
{
    QWidget& v = Ventana();
    TComboBoxJw* c = Meses(v);
    QStringList avisos;
    c->OnClick = [&](QObject*) { avisos << QStringLiteral("click:") + c->currentText(); };
    c->OnChange = [&](QObject*) { avisos << QStringLiteral("change"); };

    QTest::keyClick(c->lineEdit(), Qt::Key_F);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("f"));
    EXPECT_TRUE(c->view()->isVisible());
    EXPECT_TRUE(avisos.isEmpty());
    QTest::keyClick(c->view(), Qt::Key_Return);
    EXPECT_FALSE(c->view()->isVisible());
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("Febrero"));
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("click:Febrero"), QStringLiteral("change")}));
    EXPECT_TRUE(c->Busqueda().isEmpty());

    // A letter that begins no item: the first item.
    c->lineEdit()->selectAll();
    QTest::keyClick(c->lineEdit(), Qt::Key_X);
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("x"));
    QTest::keyClick(c->view(), Qt::Key_Escape);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("Enero"));
    EXPECT_EQ(c->count(), 2);

    // With part of the text selected the character takes its place.
    c->lineEdit()->setSelection(2, 3);
    QTest::keyClick(c->lineEdit(), Qt::Key_E);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("Ene"));
    EXPECT_EQ(c->currentIndex(), 0);
    QTest::keyClick(c->view(), Qt::Key_Backspace);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("En"));
    QTest::keyClick(c->view(), Qt::Key_Return);
}

TEST_F(ControlesTest, ComboTextoEnBlancoYLibre)
{
    QWidget& v = Ventana();
    TComboBoxJw* c = Meses(v);
    // A blank text stays blank (AllowBlankText is on at creation).
    c->lineEdit()->selectAll();
    QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
    QTest::keyClick(c->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(c->lineEdit()->text(), QString());
    EXPECT_EQ(c->currentIndex(), -1);
    // Without it the first item comes back.
    c->SetAllowBlankText(false);
    QTest::keyClick(c->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("Enero"));
    // Free text stays as typed.
    c->SetAllowUserItems(true);
    c->lineEdit()->selectAll();
    QTest::keyClicks(c->lineEdit(), QStringLiteral("Marzo"));
    QTest::keyClick(c->view(), Qt::Key_Return);
    EXPECT_EQ(c->lineEdit()->text(), QStringLiteral("Marzo"));
    EXPECT_EQ(c->currentIndex(), -1);
    EXPECT_EQ(c->count(), 2);
}

TEST_F(ControlesTest, ComboPeriodoYFechasVinculadas)
{
    SetClock([] { return EncodeDateTime(2026, 3, 16, 9, 0, 0, 0); });
    QWidget& v = Ventana();
    auto combo = new TPeriodJw(&v);
    auto desde = new TDateFromJw(&v);
    auto hasta = new TDateToJw(&v);
    desde->SetDateToControl(hasta);
    hasta->SetDateFromControl(desde);
    combo->SetFunctionPeriodSet({fpDefUser, fpHoy, fpMesActual, fpMesAnterior});
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), QStringLiteral("Mes anterior"));
    combo->SetDateFromControl(desde);
    combo->SetDateToControl(hasta);
    EXPECT_EQ(desde->PeriodControl(), combo);
    // A control that is not a date edit is not linked.
    combo->SetDateToControl(new TEditJw(&v));
    EXPECT_EQ(combo->DateToControl(), hasta);
    int clics = 0;
    combo->OnClick = [&](QObject*) { ++clics; };
    for (QWidget* w : std::initializer_list<QWidget*>{combo, desde, hasta})
        w->show();

    // Choosing "Mes anterior" fills both dates.
    combo->setCurrentIndex(3);
    combo->activated(3);
    EXPECT_EQ(desde->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 1)));
    EXPECT_EQ(hasta->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 28)));
    EXPECT_EQ(combo->PeriodType(), fpMesAnterior);
    EXPECT_EQ(clics, 2);

    // Typing a date switches the combo to the user's own period.
    desde->SetDateTime(Variant::FromDateTime(EncodeDate(2026, 2, 10)));
    EXPECT_EQ(combo->PeriodType(), fpDefUser);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Definido por el usuario"));
    EXPECT_EQ(combo->FechaDesde(), Variant::FromDateTime(EncodeDate(2026, 2, 10)));
    EXPECT_NO_THROW(desde->ValidaRangos());

    // An inverted range.
    hasta->SetDateTime(Variant::FromDateTime(EncodeDate(2026, 2, 5)));
    try {
        desde->ValidaRangos();
        FAIL();
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.ErrorCode, 1379);
        EXPECT_EQ(e.Message(), QStringLiteral("Rango de fechas inválido."));
    }
    EXPECT_THROW(hasta->ValidaRangos(), EZelvoControl);

    // A combo that does not offer the user's period shows no item after a date is typed.
    combo->SetFunctionPeriodSet({fpHoy, fpMesActual});
    combo->SetPeriodType(fpMesActual);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Mes actual"));
    EXPECT_EQ(hasta->DateTime(), Variant::FromDateTime(EncodeDate(2026, 3, 31)));
    desde->SetDateTime(Variant::FromDateTime(EncodeDate(2026, 3, 2)));
    EXPECT_EQ(combo->currentIndex(), -1);

    // A period editor gets the first day of the month.
    desde->SetEditPeriod(true);
    combo->SetPeriodType(fpHoy);
    EXPECT_EQ(desde->DateTime(), Variant::FromDateTime(EncodeDate(2026, 3, 1)));
    EXPECT_EQ(hasta->DateTime(), Variant::FromDateTime(EncodeDate(2026, 3, 16)));
}

TEST_F(ControlesTest, ComboColores)
{
    QWidget& v = Ventana();
    auto c = new TColorComboBoxJW(&v);
    c->show();
    EXPECT_EQ(c->count(), 68);
    EXPECT_EQ(c->currentText(), QStringLiteral("Negro"));
    EXPECT_EQ(c->metaObject()->className(), QByteArray("TColorComboBoxJW"));
    int cambios = 0;
    c->OnChange = [&](QObject*) { ++cambios; };
    c->SetColorValue(0x000081);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(c->currentText(), QStringLiteral("Rojo Oscuro"));
    EXPECT_EQ(c->ColorValue(), 0x000081);
    EXPECT_EQ(cambios, 1);
    c->SetColorValue(0x000081);
    EXPECT_EQ(cambios, 1);
    // Display names: an empty row keeps the table's name; the value stays.
    c->SetColorNames({QStringLiteral("Carbón"), QString()});
    EXPECT_EQ(c->itemText(0), QStringLiteral("Carbón"));
    EXPECT_EQ(c->itemText(1), QStringLiteral("Rojo Oscuro"));
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(ColorQt(0x0000FF), QColor(Qt::red));
    EXPECT_EQ(ColorQt(0xFF0000), QColor(Qt::blue));

    // Choosing an item in the list.
    c->setCurrentIndex(26);
    c->activated(26);
    EXPECT_EQ(c->ColorValue(), 0xFF0000);
    EXPECT_EQ(cambios, 2);
}
