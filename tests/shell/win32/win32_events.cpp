// The test events as window messages posted to the test's window, which its message loop
// then reads as it reads the desktop's.
#include "shell/native_events.h"

#include <windows.h>

#include <string_view>

namespace qlm::shell::testing {
namespace {

// The shell's window on this thread (other test programs share the display and titles).
HWND test_window() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring_view(name) != L"QuellmoorLauncherWindow") return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

WPARAM virtual_key(TestKey key) {
    switch (key) {
    case TestKey::Escape: return VK_ESCAPE;
    case TestKey::Tab: return VK_TAB;
    case TestKey::Enter:
    case TestKey::KeypadEnter: return VK_RETURN;
    case TestKey::Space: return VK_SPACE;
    case TestKey::Left: return VK_LEFT;
    case TestKey::Right: return VK_RIGHT;
    case TestKey::N: return 'N';
    case TestKey::A: return 'A';
    }
    return 0;
}

}  // namespace

void begin_synthetic_input() {
    // What the desktop queued so far (the pointer resting on a new window) is dropped.
    MSG message;
    while (PeekMessageW(&message, test_window(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    while (PeekMessageW(&message, test_window(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}

void end_synthetic_input() {}

void send_key(TestKey key, Repeat repeat) {
    LPARAM flags = 1;  // repeat count
    if (key == TestKey::KeypadEnter) flags |= LPARAM{1} << 24;  // the extended-key bit
    if (repeat == Repeat::Yes) flags |= LPARAM{1} << 30;        // the key was down already
    PostMessageW(test_window(), WM_KEYDOWN, virtual_key(key), flags);
}

void send_button(Press press, int x, int y, Button button) {
    UINT message = button == Button::Primary ? (press == Press::Down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                                             : (press == Press::Down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    PostMessageW(test_window(), message, 0, MAKELPARAM(x, y));
}

void send_motion(int x, int y) { PostMessageW(test_window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
void send_close_request() { PostMessageW(test_window(), WM_CLOSE, 0, 0); }
void send_focus_loss() { PostMessageW(test_window(), WM_KILLFOCUS, 0, 0); }

void hide_test_window() { ShowWindow(test_window(), SW_HIDE); }
void show_test_window() { ShowWindow(test_window(), SW_SHOW); }

}  // namespace qlm::shell::testing
