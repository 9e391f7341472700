#include "foundation/uQxApplication.h"

#include "foundation/uQxWinUser.h"
#include "platform/rtl/SystemFolders.h"

#include <mutex>

namespace {

struct WindowsSlot {
    std::mutex lock;
    std::shared_ptr<IApplicationWindows> windows;
};

WindowsSlot& Slot()
{
    static WindowsSlot slot;
    return slot;
}

std::shared_ptr<IApplicationWindows> Windows()
{
    std::lock_guard<std::mutex> g(Slot().lock);
    return Slot().windows;
}

// The window layer, when one is installed and the user can see the windows.
std::shared_ptr<IApplicationWindows> VisibleWindows()
{
    auto windows = Windows();
    if (!windows || !TQxWinUser::UserInteractive())
        return nullptr;
    return windows;
}

}  // namespace

void TQxApplication::BringToFront(quintptr Handle)
{
    if (auto w = VisibleWindows())
        w->BringToFront(Handle);
}

void TQxApplication::Minimize()
{
    if (auto w = VisibleWindows())
        w->Minimize();
}

void TQxApplication::Restore()
{
    if (auto w = VisibleWindows())
        w->Restore();
}

void TQxApplication::BringToFrontForComWindows(QObject* Form)
{
    if (auto w = Windows(); w && Form)
        w->BringToFrontForComWindows(Form);
}

bool TQxApplication::UserInteractive() { return TQxWinUser::UserInteractive(); }
QString TQxApplication::CurrentUserName() { return TQxWinUser::CurrentUserName(); }
QString TQxApplication::InteractiveUserName() { return TQxWinUser::InteractiveUserName(); }
QString TQxApplication::DiferentUsersErrorMsg() { return TQxWinUser::DiferentUsersErrorMsg(); }

bool TQxApplication::IsTerminalServer() { return !EnvironmentVariable(QStringLiteral("XRDP_SESSION")).isEmpty(); }

bool TQxApplication::IsWow64Process() { return false; }

void TQxApplication::SetWindows(std::shared_ptr<IApplicationWindows> aWindows)
{
    std::lock_guard<std::mutex> g(Slot().lock);
    Slot().windows = std::move(aWindows);
}
