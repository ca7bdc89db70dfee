// X11 pieces SDL does not offer: every icon size on the window, and raising another
// program's window by its title (the launcher finds its own window that way too).
#include "shell/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Xlib last: it defines macros such as None and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qlm::shell {

SDL_Window* sdl_window();

namespace {

// Xlib's default error handler ends the process; a window that vanishes between finding
// and raising it must not take the launcher down.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct ErrorTrap {
    Display* display;
    int (*previous)(Display*, XErrorEvent*);
    explicit ErrorTrap(Display* d) : display(d), previous(XSetErrorHandler(ignore_x_error)) {}
    ~ErrorTrap() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
};

std::optional<std::string> window_title(Display* display, Window window) {
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (type == utf8) return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::nullopt;
}

// Top-level windows carry the title; under a window manager they sit one level down,
// inside the manager's frame, so two levels are searched.
std::optional<Window> find_titled(Display* display, Window parent, std::string_view title, int depth) {
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    // Topmost first: the stacking order lists the bottom window first.
    for (unsigned int i = count; i-- > 0 && !found;) {
        auto name = window_title(display, children[i]);
        if (name && *name == title) found = children[i];
    }
    for (unsigned int i = count; i-- > 0 && !found && depth > 1;) found = find_titled(display, children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
}

Window top_level_of(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    for (;;) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

void activate(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // a normal application asks
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Without a window manager nobody answers that message; do it ourselves.
    XMapRaised(display, top_level_of(display, window));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
}

}  // namespace

bool raise_window(std::string_view title) {
    if (SDL_Window* own = sdl_window()) {
        const char* own_title = SDL_GetWindowTitle(own);
        if (own_title && title == own_title) {
            SDL_ShowWindow(own);
            // Restoring a maximised window would shrink it back to its first size.
            if (SDL_GetWindowFlags(own) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(own);
            SDL_RaiseWindow(own);
            // Without a window manager the raise request goes unanswered; focus directly.
            SDL_SetWindowInputFocus(own);
            return true;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    {
        ErrorTrap trap(display);
        if (auto window = find_titled(display, DefaultRootWindow(display), title, 2)) {
            activate(display, *window);
            found = true;
        }
    }
    XCloseDisplay(display);
    return found;
}

void set_x11_icons(SDL_Window* window, const std::vector<IconImage>& icons) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // _NET_WM_ICON: width, height, then ARGB pixels, each in a long (format 32).
    std::vector<unsigned long> data;
    for (const auto& icon : icons) {
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
            unsigned long r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2], a = icon.rgba[i + 3];
            data.push_back((a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    Display* display = info.info.x11.display;
    Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
}

}  // namespace qlm::shell
