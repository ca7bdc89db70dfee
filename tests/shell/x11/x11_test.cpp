// What other programs see of the window: its icons, and raising windows by title.
#include "shell/shell_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Xlib last: it defines None, which the shell's headers use as a name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace qlm::shell {
SDL_Window* sdl_window();
}

namespace qlm::shell::testing {
namespace {

// Other tests' windows come and go on the same display while we walk the tree; Xlib's
// default handler would end this program on the first window that vanished mid-walk.
int ignore_vanished_window(Display*, XErrorEvent*) { return 0; }

// The X window that carries `title`, searched the way a desktop would see it.
Window find_x_window(Display* display, Window parent, const std::string& title) {
    XSetErrorHandler(ignore_vanished_window);
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found) found = find_x_window(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

TEST(ShellWindow, IconsOfEverySizeReachTheDesktop) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    std::vector<std::vector<unsigned char>> pixels;
    WindowConfig config;
    config.title = "Shell Icon Window";
    config.width = 200;
    config.height = 150;
    for (int size : {16, 32, 64}) {
        pixels.emplace_back(static_cast<std::size_t>(size * size * 4), static_cast<unsigned char>(size));
        config.icons.push_back({size, size, pixels.back()});
    }
    ASSERT_TRUE(open_window(config));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = find_x_window(display, DefaultRootWindow(display), config.title);
    ASSERT_NE(window, 0u);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                                 XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    auto* longs = reinterpret_cast<unsigned long*>(data);
    std::vector<unsigned long> sizes;
    for (unsigned long i = 0; i + 1 < count; i += 2 + longs[i] * longs[i + 1]) sizes.push_back(longs[i]);
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 64}));
    EXPECT_EQ(count, 2 * 3 + 16 * 16 + 32 * 32 + 64 * 64);
    EXPECT_EQ(longs[2], 0x10101010ul);  // ARGB of the first 16-pixel texel
    XFree(data);
    XCloseDisplay(display);
    close_window();
}

// The player sees every window that is mapped: opening one must map exactly one, the window
// we draw in, whatever windows SDL and the renderer probe make and drop on the way. Other
// tests' windows share the display, so only this program's connection's windows count.
TEST(ShellWindow, OpeningMapsExactlyOneWindowAndItIsOurs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    Display* watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);

    WindowConfig config;
    config.title = "Shell One Window " + std::to_string(::getpid());
    ASSERT_TRUE(open_window(config));
    for (int i = 0; i < 3; ++i) {
        begin_frame();
        end_frame();
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window(), &info));
    const Window ours = info.info.x11.window;
    XSync(info.info.x11.display, False);
    XSync(watcher, False);

    // A client's resources share the bits above the server's resource mask, which Xlib
    // keeps to itself and xcb tells.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const XID mask = xcb_get_setup(connection)->resource_id_mask;
    xcb_disconnect(connection);
    const auto of_ours = [&](Window w) { return (w & ~mask) == (ours & ~mask); };
    std::vector<Window> created, mapped;
    while (XPending(watcher)) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == CreateNotify && of_ours(event.xcreatewindow.window)) created.push_back(event.xcreatewindow.window);
        if (event.type == MapNotify && of_ours(event.xmap.window)) mapped.push_back(event.xmap.window);
    }
    close_window();
    XCloseDisplay(watcher);
    EXPECT_EQ(mapped, std::vector<Window>{ours}) << created.size() << " windows made on the way";
    EXPECT_GE(created.size(), 1u);
}

// A title no parallel test shares, so this window can be told apart on the display.
class RaiseTest : public ShellTest {
protected:
    std::string window_title() const override { return "Shell Raise Test " + std::to_string(::getpid()); }
};

// Position of `window` in the root's stacking order (bottom first), or -1.
int stacking_index(Display* display, Window window) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count)) return -1;
    int index = -1;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == window) index = static_cast<int>(i);
    if (children) XFree(children);
    return index;
}

TEST_F(RaiseTest, RaisesOwnWindowOtherWindowsAndReportsMissingOnes) {
    EXPECT_TRUE(raise_window(window_title()));
    EXPECT_FALSE(raise_window("No Window Has This Title 7f3a"));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window own = find_x_window(display, DefaultRootWindow(display), window_title());
    ASSERT_NE(own, 0u);
    const std::string other_title = "Another Program " + std::to_string(::getpid());
    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XStoreName(display, other, other_title.c_str());
    XMapWindow(display, other);
    XLowerWindow(display, other);
    XSync(display, False);
    ASSERT_LT(stacking_index(display, other), stacking_index(display, own));

    EXPECT_TRUE(raise_window(other_title));
    XSync(display, False);
    // Windows of parallel tests may appear on top at any time; ours must now be below it.
    EXPECT_GT(stacking_index(display, other), stacking_index(display, own));

    EXPECT_TRUE(raise_window(window_title()));
    XSync(display, False);
    SDL_Delay(50);  // SDL raises through its own connection
    XSync(display, False);
    EXPECT_LT(stacking_index(display, other), stacking_index(display, own));
    XDestroyWindow(display, other);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace qlm::shell::testing
