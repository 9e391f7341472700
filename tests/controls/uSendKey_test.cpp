// Key synthesis into the focused control.

#include "ControlesPrueba.h"

#include "controls/uSendKey.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace controlesprueba;

TEST_F(ControlesTest, PressKeysEscribeEnElControlConFoco)
{
    QWidget& v = Ventana();
    auto e = new QLineEdit(&v);
    e->show();
    e->setFocus();
    TSendKey teclado;
    teclado.Esperar = {};
    teclado.PressKeys(QStringLiteral("aÑ?"));
    EXPECT_EQ(e->text(), QStringLiteral("aÑ?"));
    teclado.PressKey(Qt::Key_Backspace);
    EXPECT_EQ(e->text(), QStringLiteral("aÑ"));
    teclado.PressKey(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), QStringLiteral("aÑA"));
    teclado.PressKey(Qt::Key_Home);
    teclado.PressKey(Qt::Key_1);
    EXPECT_EQ(e->text(), QStringLiteral("1aÑA"));
}

TEST_F(ControlesTest, PressKeyConModificadoresEnOrden)
{
    QWidget& v = Ventana();
    struct TRegistro : QLineEdit {
        using QLineEdit::QLineEdit;
        QStringList Eventos;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
                auto k = static_cast<QKeyEvent*>(e);
                Eventos << (e->type() == QEvent::KeyPress ? QStringLiteral("+") : QStringLiteral("-")) +
                               QString::number(k->key(), 16);
            }
            return QLineEdit::event(e);
        }
    };
    auto e = new TRegistro(&v);
    e->show();
    e->setFocus();
    TSendKey teclado;
    int pausas = 0;
    teclado.Esperar = [&](int ms) {
        EXPECT_EQ(ms, 10);
        ++pausas;
    };
    teclado.PressKey(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QStringList esperados = {QStringLiteral("+1000020"), QStringLiteral("+1000021"), QStringLiteral("+1000023"),
                                   QStringLiteral("+43"),      QStringLiteral("-43"),      QStringLiteral("-1000023"),
                                   QStringLiteral("-1000021"), QStringLiteral("-1000020")};
    EXPECT_EQ(e->Eventos, esperados);
    EXPECT_EQ(pausas, 2);
    EXPECT_EQ(teclado.KeyboardIsSpanish(), teclado.EnglishName().toUpper() == QLatin1String("SPANISH"));
}
