/*
 * Holds a window lock together with a wait cursor, and undoes both in UnLock. Lock changes the
 * application's override cursor, LockControl the cursor of one control; FCurrentWinControl tells
 * UnLock which to restore. The counting subclass lets calls nest, and WindowLocker shares one
 * instance of it.
 */
#include "controls/uWindowLocker.h"

#include "controls/uLockWindowUpdate.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

TWindowLocker::~TWindowLocker()
{
    // A static locker can outlive the application object, hence the qApp test.
    if (IsLocked() && qApp)
        TWindowLocker::UnLock();
}

void TWindowLocker::Lock(QWidget* AHandle)
{
    if (!AHandle)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor appear before the lock is requested; pending event handlers run here
    // too.
    QCoreApplication::processEvents();
    if (!SolicitarBloqueoVentana(AHandle)) {
        // Override cursors form a stack, so a refused lock must pop the one pushed above.
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    FCurrentHandle = AHandle;
}

void TWindowLocker::LockControl(QWidget* AWinControl)
{
    if (!AWinControl)
        return;
    // Tells an own cursor from an inherited one; setting an inherited cursor back would stop the
    // control following its parent.
    FCursorPropio = AWinControl->testAttribute(Qt::WA_SetCursor);
    FSavedCursor = AWinControl->cursor();
    AWinControl->setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    if (!SolicitarBloqueoVentana(AWinControl)) {
        if (FCursorPropio)
            AWinControl->setCursor(FSavedCursor);
        else
            AWinControl->unsetCursor();
        return;
    }
    FCurrentWinControl = AWinControl;
}

void TWindowLocker::UnLock()
{
    if (!IsLocked())
        return;
    LiberarBloqueoVentana();
    if (FCurrentWinControl) {
        // The control's cursor before the lock: its own one, or the one it inherits.
        if (FCursorPropio)
            FCurrentWinControl->setCursor(FSavedCursor);
        else
            FCurrentWinControl->unsetCursor();
        FCurrentWinControl = nullptr;
    } else {
        QGuiApplication::restoreOverrideCursor();
        FCurrentHandle = nullptr;
    }
}

void TWindowLockerWithLockCount::Lock(QWidget* AHandle)
{
    if (FLockCount == 0)
        TWindowLocker::Lock(AHandle);
    ++FLockCount;
}

void TWindowLockerWithLockCount::LockControl(QWidget* AWinControl)
{
    if (FLockCount == 0)
        TWindowLocker::LockControl(AWinControl);
    ++FLockCount;
}

void TWindowLockerWithLockCount::UnLock()
{
    if (FLockCount == 0)
        return;
    if (FLockCount == 1)
        TWindowLocker::UnLock();
    // Lock, Lock, UnLock, UnLock counts 1, 2, 1, 0; the base unlock runs at the last step.
    --FLockCount;
}

TWindowLockerWithLockCount& WindowLocker()
{
    static TWindowLockerWithLockCount locker;
    return locker;
}
