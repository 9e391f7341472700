// The window locks: nested counts, the single lock of the process, the hourglass.

#include "ControlesPrueba.h"

#include "controls/uLockWindowUpdate.h"
#include "controls/uWindowLocker.h"

#include <QApplication>
#include <QCursor>

using namespace controlesprueba;

namespace {
bool Reloj()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}
}  // namespace

TEST_F(ControlesTest, BloquearRepintadoAnidado)
{
    QWidget a, b;
    BloquearRepintado(&a);
    BloquearRepintado(&b);  // another window while one is locked only counts
    EXPECT_EQ(ContadorRepintado(), 2);
    EXPECT_FALSE(a.updatesEnabled());
    EXPECT_TRUE(b.updatesEnabled());
    BloquearRepintado(nullptr);
    EXPECT_FALSE(a.updatesEnabled());
    BloquearRepintado(nullptr);
    EXPECT_TRUE(a.updatesEnabled());
    EXPECT_EQ(VentanaBloqueada(), nullptr);
    BloquearRepintado(nullptr);  // a third unlock changes nothing
    EXPECT_EQ(ContadorRepintado(), 0);
    BloquearRepintado(&b);
    EXPECT_FALSE(b.updatesEnabled());
    BloquearRepintado(nullptr);
    EXPECT_TRUE(b.updatesEnabled());

    SuspenderRepintado(&a);
    EXPECT_FALSE(a.updatesEnabled());
    ReanudarRepintado(&a, mrInvalidarYActualizar);
    EXPECT_TRUE(a.updatesEnabled());
}

TEST_F(ControlesTest, WindowLockerConCuenta)
{
    QWidget a;
    TWindowLockerWithLockCount locker;
    locker.Lock(&a);
    locker.Lock(&a);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_TRUE(Reloj());
    locker.UnLock();
    EXPECT_FALSE(a.updatesEnabled());  // still frozen
    EXPECT_TRUE(Reloj());
    locker.UnLock();
    EXPECT_TRUE(a.updatesEnabled());
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the saved cursor is back

    // An unlock too many is ignored, so the next lock still locks.
    locker.UnLock();
    EXPECT_EQ(locker.LockCount(), 0);
    locker.Lock(&a);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_FALSE(a.updatesEnabled());
    locker.UnLock();
    EXPECT_TRUE(a.updatesEnabled());
}

TEST_F(ControlesTest, WindowLockerRechazado)
{
    QWidget a, b;
    ASSERT_TRUE(SolicitarBloqueoVentana(&b));  // another window holds the process's lock
    TWindowLocker locker;
    locker.Lock(&a);
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(a.updatesEnabled());
    locker.UnLock();  // holds nothing: leaves the other window locked
    EXPECT_EQ(VentanaBloqueada(), &b);
    LiberarBloqueoVentana();

    // A control's own cursor.
    b.setCursor(Qt::PointingHandCursor);
    locker.LockControl(&b);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_EQ(b.cursor().shape(), Qt::WaitCursor);
    locker.UnLock();
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(b.updatesEnabled());
    EXPECT_EQ(&WindowLocker(), &WindowLocker());
}
