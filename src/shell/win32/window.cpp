// The window, its message loop and input over Win32, with a WGL context, paced by the
// shared frame book. The process is DPI aware through its manifest; sizes in window
// points are device pixels over the window's DPI / 96.
#include "gl_api.h"
#include "native.h"
#include "shell/context.h"
#include "shell/frame_book.h"
#include "shell/window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace qlm::shell {

namespace {

struct WindowState {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    Vec2 restored_size;  // the client area as it was when last not minimised
    std::uint64_t generation = 0;
    float scale = 1;  // device pixels per window point
    bool high_dpi = true;
    FrameInput incoming;  // what messages made of input since the last frame started
    WindowIcons icons;
};

WindowState state;
std::uint64_t generations = 0;

float scale_of(HWND window, bool high_dpi) {
    if (!high_dpi) return 1;
    UINT dpi = GetDpiForWindow(window);
    return dpi > 0 ? static_cast<float>(dpi) / USER_DEFAULT_SCREEN_DPI : 1.0f;
}

void apply_key(FrameInput& input, WPARAM key, LPARAM flags) {
    if (flags & (LPARAM{1} << 30)) return;  // held down: the key repeats, it is no new press
    input.any_key = true;
    switch (key) {
    case VK_ESCAPE: input.escape = true; break;
    case VK_TAB: input.tab = true; break;
    case VK_RETURN: input.enter = true; break;  // the keypad's Enter is VK_RETURN too
    case VK_SPACE: input.space = true; break;
    case VK_LEFT: input.left = true; break;
    case VK_RIGHT: input.right = true; break;
    case 'N': input.n = true; break;
    default: break;
    }
}

void apply_pointer(FrameInput& input, LPARAM position) {
    input.pointer_x = static_cast<float>(GET_X_LPARAM(position)) / state.scale;
    input.pointer_y = static_cast<float>(GET_Y_LPARAM(position)) / state.scale;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The dummy window of the context set-up shares the class and gets no input of ours.
    if (window != state.window) return DefWindowProcW(window, message, wparam, lparam);
    FrameInput& input = state.incoming;
    switch (message) {
    case WM_CLOSE: input.close_requested = true; return 0;  // the frame decides
    case WM_KEYDOWN: apply_key(input, wparam, lparam); return 0;
    case WM_SYSKEYDOWN:
        apply_key(input, wparam, lparam);
        break;  // Alt+F4 and the system menu still need the default handling
    case WM_MOUSEMOVE: apply_pointer(input, lparam); return 0;
    case WM_LBUTTONDOWN:
        apply_pointer(input, lparam);
        input.primary_pressed = true;
        input.primary_held = true;
        SetCapture(window);  // its release may come outside the window
        return 0;
    case WM_LBUTTONUP:
        apply_pointer(input, lparam);
        input.primary_held = false;
        ReleaseCapture();
        return 0;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
        input.primary_held = false;  // its release goes elsewhere
        break;
    case WM_DPICHANGED: {
        state.scale = state.high_dpi ? static_cast<float>(HIWORD(wparam)) / USER_DEFAULT_SCREEN_DPI : 1.0f;
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // every frame paints all of it
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void destroy_window() {
    if (state.dc) ReleaseDC(state.window, state.dc);
    if (state.window) DestroyWindow(state.window);
    destroy_window_icons(state.icons);
    state = WindowState{};
}

// Made at its final size and place: a GL surface made at a first size may keep it after
// the window grows (Wine's does until the next resize).
std::expected<HWND, Message> create_window(const WindowConfig& config) {
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!config.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    UINT dpi = config.high_dpi ? GetDpiForSystem() : USER_DEFAULT_SCREEN_DPI;
    float scale = static_cast<float>(dpi) / USER_DEFAULT_SCREEN_DPI;
    RECT area{0, 0, static_cast<LONG>(std::lround(static_cast<float>(config.width) * scale)),
              static_cast<LONG>(std::lround(static_cast<float>(config.height) * scale))};
    AdjustWindowRectExForDpi(&area, style, FALSE, 0, dpi);
    // Centred on the primary monitor's work area, as the desktop places a dialog.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    int width = area.right - area.left, height = area.bottom - area.top;
    int x = (monitor.rcWork.left + monitor.rcWork.right - width) / 2;
    int y = std::max<int>((monitor.rcWork.top + monitor.rcWork.bottom - height) / 2, monitor.rcWork.top);
    HWND window = CreateWindowExW(0, window_class_name(), widen(config.title).c_str(), style, x, y, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return std::unexpected(Message("Could not create the window."));
    return window;
}

}  // namespace

const wchar_t* window_class_name() { return L"QuellmoorLauncherWindow"; }

bool register_window_class(std::string& error) {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;  // WGL wants a DC of the window's own
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = window_class_name();
    if (!RegisterClassExW(&window_class)) {
        error = "Could not register the window class.";
        return false;
    }
    registered = true;
    return true;
}

std::uint64_t context_generation() { return state.generation; }
bool context_alive(std::uint64_t generation) { return state.window && generation == state.generation; }

std::expected<void, Message> open_window(const WindowConfig& config) {
    if (state.window) return std::unexpected(Message("The window is already open."));
    if (auto problem = window_config_problem(config)) return std::unexpected(*problem);
    if (std::string error; !register_window_class(error)) return std::unexpected(error);

    auto window = create_window(config);
    if (!window) return std::unexpected(window.error());
    state.window = *window;
    state.dc = GetDC(state.window);
    state.high_dpi = config.high_dpi;
    state.scale = scale_of(state.window, config.high_dpi);
    auto context = create_gl_context(state.dc, config);
    if (!context) {
        destroy_window();
        return std::unexpected(context.error());
    }
    state.context = context->context;
    state.generation = ++generations;
    state.icons = make_window_icons(config.icons, GetDpiForWindow(state.window));
    if (state.icons.small_icon)
        SendMessageW(state.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.icons.small_icon));
    if (state.icons.big_icon)
        SendMessageW(state.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icons.big_icon));
    ShowWindow(state.window, SW_SHOW);
    SetForegroundWindow(state.window);

    std::string error;
    text_start();
    if (!renderer_start(error)) {
        close_window();
        return std::unexpected(Message("Could not prepare drawing: " + error));
    }
    POINT pointer{};
    if (GetCursorPos(&pointer) && ScreenToClient(state.window, &pointer)) {
        state.incoming.pointer_x = static_cast<float>(pointer.x) / state.scale;
        state.incoming.pointer_y = static_cast<float>(pointer.y) / state.scale;
    }
    book_window_opened();
    return {};
}

void close_window() {
    if (!state.window) return;
    book_window_closed();
    renderer_stop();
    text_stop();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(state.context);
    state.context = nullptr;
    destroy_window();
    // What the destroyed window left in the queue is not the next window's.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT) DispatchMessageW(&message);
}

bool window_is_open() { return state.window != nullptr; }

void begin_frame() {
    if (!state.window) return;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            state.incoming.close_requested = true;  // the session ends
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    book_frame_started(state.incoming);
    Vec2 pixels = drawable_size();
    renderer_begin_frame(static_cast<int>(pixels.x), static_cast<int>(pixels.y));
}

void present_frame() { SwapBuffers(state.dc); }

// The display's refresh rate in Hz, 0 when unknown.
int display_refresh_rate() {
    if (!state.window) return 0;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(state.window, MONITOR_DEFAULTTONEAREST), &monitor)) return 0;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    return mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;  // 0 and 1: "the default"
}

Vec2 window_size() {
    Vec2 pixels = drawable_size();
    return {pixels.x / state.scale, pixels.y / state.scale};
}

Vec2 drawable_size() {
    if (!state.window) return {};
    // A minimised window has an empty client area, yet a preview taken then must still
    // have the window's size.
    if (IsIconic(state.window)) return state.restored_size;
    RECT client{};
    GetClientRect(state.window, &client);
    state.restored_size = {static_cast<float>(client.right - client.left), static_cast<float>(client.bottom - client.top)};
    return state.restored_size;
}

bool window_visible() { return state.window && IsWindowVisible(state.window) && !IsIconic(state.window); }

// Restoring a maximised window would shrink it back to its first size: only a minimised
// one is restored; a hidden one is shown as it was.
bool raise_window(std::string_view title) {
    HWND window = FindWindowW(nullptr, widen(title).c_str());
    if (!window) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    else if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return true;
}

}  // namespace qlm::shell
