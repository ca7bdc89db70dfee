// Windows through the messages the desktop sends.
#include "main/routine_test_support.h"

#include "platform/wide.h"

#include <windows.h>

namespace qlm::test {

struct ManagedDesktop::Native {};

std::expected<std::unique_ptr<ManagedDesktop>, std::string> ManagedDesktop::start() {
    return std::unique_ptr<ManagedDesktop>(new ManagedDesktop);
}

ManagedDesktop::~ManagedDesktop() = default;

std::optional<DesktopWindow> DesktopWindow::find(const std::string& title) {
    HWND window = FindWindowW(nullptr, platform::widen(title).c_str());
    if (!window) return std::nullopt;
    return DesktopWindow(reinterpret_cast<std::uintptr_t>(window));
}

// Hiding a window whole is what a program does to another's; minimising is the title
// bar's button, which Windows turns into this system command.
bool DesktopWindow::hide(Hiding way) const {
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id_));
    // ShowWindow answers with the window's previous state, not with success.
    if (way == Hiding::Unmap) return ShowWindow(window, SW_HIDE), IsWindow(window);
    return PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

bool DesktopWindow::show(Hiding way) const {
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id_));
    if (way == Hiding::Unmap) return ShowWindow(window, SW_SHOW), IsWindow(window);
    return PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
}

}  // namespace qlm::test
