#pragma once
// Moves the application's windows only when a user can see them, and tells how the process runs.
//
// The windows themselves belong to the user-interface layer: it installs an IApplicationWindows at start-up.
// Without one (headless programs, tests) the window operations do nothing.

#include <QString>
#include <QtGlobal>
#include <memory>

class QObject;

class IApplicationWindows {
public:
    virtual ~IApplicationWindows() = default;
    // Bring the application to the front, put the window on top, activate and focus it.
    virtual void BringToFront(quintptr aHandle) = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    // Raise the form above the others (stay-on-top set and at once put back).
    virtual void BringToFrontForComWindows(QObject* aForm) = 0;
};

class TQxApplication {
public:
    // Only when the user is interactive (TQxWinUser::UserInteractive).
    static void BringToFront(quintptr Handle);
    static void Minimize();
    static void Restore();
    static void BringToFrontForComWindows(QObject* Form);

    static bool UserInteractive();
    static QString CurrentUserName();
    static QString InteractiveUserName();
    static QString DiferentUsersErrorMsg();

    // The process runs on a remote desktop.
    static bool IsTerminalServer();
    // A 32-bit process on a 64-bit system: never here.
    static bool IsWow64Process();

    // Installs the window layer (nullptr removes it).
    static void SetWindows(std::shared_ptr<IApplicationWindows> aWindows);
};
