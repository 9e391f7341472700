// The lookup editors: no list, no search, BeforeExit before OnExit.

#include "ControlesPrueba.h"

#include "controls/uQxButtonEdit.h"
#include "controls/uQxLookupComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

using namespace controlesprueba;

TEST_F(ControlesTest, LookupComboSinLista)
{
    QWidget& v = Ventana();
    auto combo = new TQxDBLookupComboBox(&v);
    auto otro = new QLineEdit(&v);
    combo->addItems({QStringLiteral("EMP01"), QStringLiteral("EMP02")});
    combo->setCurrentIndex(-1);
    combo->show();
    otro->show();
    int popups = 0;
    QStringList orden;
    combo->OnPopup = [&](QObject*) { ++popups; };
    combo->BeforeExit = [&](QObject*) { orden << QStringLiteral("BeforeExit"); };
    combo->OnExit = [&](QObject*) { orden << QStringLiteral("OnExit"); };
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(popups, 0);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), -1);
    QTest::keyClick(combo, Qt::Key_F4);
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->completer(), nullptr);
    QTest::keyClicks(combo, QStringLiteral("EM"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("EM"));  // no incremental search
    otro->setFocus();
    EXPECT_EQ(orden, (QStringList{QStringLiteral("BeforeExit"), QStringLiteral("OnExit")}));
    EXPECT_EQ(EditoresRegistradosQx(), (QStringList{QStringLiteral("QxLookupCombo|LookupComboBox para FormLookup"),
                                                    QStringLiteral("QxButtonEdit|ButtonEdit para FormLookup")}));
}

TEST_F(ControlesTest, ButtonEdit)
{
    QWidget& v = Ventana();
    auto e = new TQxButtonEdit(&v);
    auto otro = new QLineEdit(&v);
    e->show();
    otro->show();
    QStringList orden;
    e->BeforeExit = [&](QObject*) { orden << QStringLiteral("BeforeExit"); };
    e->OnExit = [&](QObject*) { orden << QStringLiteral("OnExit"); };
    int clics = 0;
    e->OnButtonClick = [&](QObject*) { ++clics; };
    e->KeyValue = Variant(42);
    e->setFocus();
    e->Boton()->trigger();
    EXPECT_EQ(clics, 1);
    otro->setFocus();
    EXPECT_EQ(orden, (QStringList{QStringLiteral("BeforeExit"), QStringLiteral("OnExit")}));
    EXPECT_EQ(e->KeyValue.ToInt(), 42);
}
