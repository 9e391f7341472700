// The data-aware combos over a memory table, offscreen.

#include "ControlesPrueba.h"

#include "controls/DBCombosJW.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWStdJw.h"
#include "platform/dataset/MemData.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

using namespace controlesprueba;

TEST_F(ControlesTest, ComboDatosConValores)
{
    QWidget& v = Ventana();
    TMemData t;
    auto tipo = t.AddField<TStringField>(QStringLiteral("TIPO"), 1);
    auto color = t.AddField<TIntegerField>(QStringLiteral("COLOR"));
    TDataSource ds(&t);
    t.Open();
    t.Append();
    tipo->SetAsString(QStringLiteral("A"));
    t.Post();

    auto c = new TDBComboBoxJw(&v);
    c->SetItems({QStringLiteral("Afecta"), QStringLiteral("Exenta")});
    c->SetValues({QStringLiteral("A"), QStringLiteral("E")});
    c->SetDataSource(&ds);
    c->SetDataField(QStringLiteral("TIPO"));
    c->show();
    TEditJw otro(&v);
    otro.show();
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(c->currentText(), QStringLiteral("Afecta"));

    // Choosing the second item stores its code when the control is left.
    c->setFocus();
    QTest::keyClick(c->lineEdit(), Qt::Key_E);
    QTest::keyClick(c->view(), Qt::Key_Return);
    EXPECT_EQ(c->currentText(), QStringLiteral("Exenta"));
    EXPECT_EQ(t.State(), dsEdit);
    otro.setFocus();
    EXPECT_EQ(tipo->AsString(), QStringLiteral("E"));
    t.Post();

    // Escape before leaving puts the field's value back and writes nothing.
    c->setFocus();
    QTest::keyClick(c->lineEdit(), Qt::Key_A);
    QTest::keyClick(c->view(), Qt::Key_Return);
    QTest::keyClick(c->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(c->currentText(), QStringLiteral("Exenta"));
    otro.setFocus();
    t.Cancel();
    EXPECT_EQ(tipo->AsString(), QStringLiteral("E"));

    // A value found in no entry of Values is shown as it is.
    t.Edit();
    tipo->SetAsString(QStringLiteral("X"));
    EXPECT_EQ(c->currentIndex(), -1);
    EXPECT_EQ(c->currentText(), QStringLiteral("X"));
    t.Post();

    // The colour combo over an integer column; a text column is refused when the dataset opens.
    auto colores = new TDBColorComboBoxJW(&v);
    colores->SetDataSource(&ds);
    colores->SetDataField(QStringLiteral("COLOR"));
    EXPECT_EQ(colores->ColorValue(), 0);  // Null: black
    colores->setCurrentIndex(2);
    colores->activated(2);
    EXPECT_EQ(color->AsInteger(), 0x0000FF);
    t.Post();

    TMemData texto;
    texto.AddField<TStringField>(QStringLiteral("COLOR"), 10);
    TDataSource dsTexto(&texto);
    TDBColorComboBoxJW malo(&v);
    malo.SetDataSource(&dsTexto);
    malo.SetDataField(QStringLiteral("COLOR"));
    try {
        texto.Open();
        FAIL();
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.ErrorCode, 0);
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TDBButtonColorJw.DataField can only be connected to columns of type Integer"));
    }
}
