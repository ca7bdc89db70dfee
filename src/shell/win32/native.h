// Inside the Win32 backend only: what its files hand each other.
#pragma once

#include "common/message.h"
#include "platform/wide.h"
#include "shell/window.h"

#include <windows.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::shell {

// UTF-8 inside, UTF-16 at the Windows calls: the platform's one conversion.
using platform::narrow;
using platform::widen;

// A window class of ours (the dummy window of context.cpp uses it too).
const wchar_t* window_class_name();
bool register_window_class(std::string& error);

// A GL context on the window of `dc` with the configuration's multisampling where the driver has it,
// current on return. The pixel format stays set on the window, so a window whose context
// failed cannot be used for another try. Without a GL 3 driver it tells the player so in
// a message box as well, since a program with a window has no console to read.
struct GlContext {
    HGLRC context = nullptr;
    int samples = 0;
    std::string version;  // as the driver names it
};
std::expected<GlContext, Message> create_gl_context(HDC dc, const WindowConfig& config);

// The icons as Windows icons, and the pair the title bar and task switcher show.
struct WindowIcons {
    std::vector<HICON> all;
    HICON small_icon = nullptr;
    HICON big_icon = nullptr;
};
WindowIcons make_window_icons(const std::vector<IconImage>& icons, UINT dpi);
void destroy_window_icons(WindowIcons& icons);

}  // namespace qlm::shell
