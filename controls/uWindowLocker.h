#pragma once
// TWindowLocker freezes the painting of one window while a caller rebuilds its contents and shows the hourglass
// meanwhile; TWindowLockerWithLockCount lets nested callers lock and unlock freely (only the outermost pair acts).
// The lock is the process's single window-update lock (uLockWindowUpdate.h): when another window holds it, Lock
// puts the cursor back and holds nothing.

#include <QCursor>
#include <QPointer>
#include <QWidget>

class TWindowLocker {
public:
    TWindowLocker() = default;
    virtual ~TWindowLocker();
    TWindowLocker(const TWindowLocker&) = delete;
    TWindowLocker& operator=(const TWindowLocker&) = delete;

    // A window: the application's cursor becomes the hourglass while it is locked.
    virtual void Lock(QWidget* AHandle);
    // A control: its own cursor becomes the hourglass.
    virtual void LockControl(QWidget* AWinControl);
    // Releases what this locker holds.
    virtual void UnLock();

    bool IsLocked() const { return FCurrentHandle || FCurrentWinControl; }

private:
    QPointer<QWidget> FCurrentHandle;
    QPointer<QWidget> FCurrentWinControl;
    bool FCursorPropio = false;  // the control had a cursor of its own before the lock
    QCursor FSavedCursor;
};

class TWindowLockerWithLockCount : public TWindowLocker {
public:
    void Lock(QWidget* AHandle) override;
    void LockControl(QWidget* AWinControl) override;
    // An unlock without a lock is ignored.
    void UnLock() override;

    int LockCount() const { return FLockCount; }

private:
    int FLockCount = 0;
};

// The shared counting locker, created on first use.
TWindowLockerWithLockCount& WindowLocker();
