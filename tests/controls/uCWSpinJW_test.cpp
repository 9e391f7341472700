// The spin edit offscreen.

#include "ControlesPrueba.h"

#include "controls/uCWSpinJW.h"
#include "controls/uControlesEntorno.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace controlesprueba;

TEST_F(ControlesTest, SpinPasos)
{
    QWidget& v = Ventana();
    auto s = new TSpinEditJW(&v);
    s->show();
    EXPECT_EQ(s->text(), QStringLiteral("0.00"));
    int subidas = 0;
    s->OnUpClick = [&](QObject*) { ++subidas; };
    s->setFocus();
    // Equal bounds: no bounds.
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->text(), QStringLiteral("0.10"));
    s->BotonArriba()->click();
    EXPECT_EQ(s->text(), QStringLiteral("0.20"));
    EXPECT_EQ(subidas, 2);
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Down);
    EXPECT_EQ(s->text(), QStringLiteral("-0.10"));
    // Clamped at the maximum.
    s->SetMaxValue(1);
    s->SetValue(0.95);
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->text(), QStringLiteral("1.00"));
    s->SetDecimals(0);
    EXPECT_EQ(s->text(), QStringLiteral("1"));
    // Read-only: a beep and no step.
    s->setReadOnly(true);
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(ContadorPitidos(), 1);
    EXPECT_EQ(s->text(), QStringLiteral("1"));
    EXPECT_GE(s->minimumHeight(), s->fontMetrics().height() + 2);
}

TEST_F(ControlesTest, SpinTeclas)
{
    QWidget& v = Ventana();
    auto s = new TSpinEditJW(&v);
    s->SetMaxValue(10);
    s->show();
    s->setFocus();
    s->end(false);
    QTest::keyClick(s, 'x');
    EXPECT_EQ(ContadorPitidos(), 1);
    EXPECT_EQ(s->text(), QStringLiteral("0.00"));
    QTest::keyClick(s, '-');
    EXPECT_EQ(s->text(), QStringLiteral("-0.00"));
    QTest::keyClick(s, '-');
    EXPECT_EQ(s->text(), QStringLiteral("0.00"));
    s->setText(QStringLiteral("10.00"));
    s->end(false);
    QTest::keyClick(s, '5');  // as long as the maximum: refused without a beep
    EXPECT_EQ(s->text(), QStringLiteral("10.00"));
    EXPECT_EQ(ContadorPitidos(), 1);
    s->setSelection(0, 2);
    QTest::keyClick(s, '5');
    EXPECT_EQ(s->text(), QStringLiteral("5.00"));
}

TEST_F(ControlesTest, SpinSinEditor)
{
    QWidget& v = Ventana();
    auto s = new TSpinEditJW(&v);
    s->SetEditorEnabled(false);
    s->show();
    s->setFocus();
    s->selectAll();
    QTest::keyClick(s, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0.00"));
    QTest::keyClick(s, '7');
    EXPECT_EQ(ContadorPitidos(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("5"));
    s->selectAll();
    QTest::keyClick(s, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(s, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s->text(), QStringLiteral("0.00"));
    QTest::keyClick(s, Qt::Key_Up);  // the buttons still step
    EXPECT_EQ(s->text(), QStringLiteral("0.10"));
}
