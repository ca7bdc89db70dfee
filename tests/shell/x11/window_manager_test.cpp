// Raising our own window under a real window manager (openbox on a display of the test's
// own): a maximised window stays maximised, a minimised one comes back.
#include "shell/shell_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib last: it defines None, which the shell's headers use as a name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qlm::shell {
SDL_Window* sdl_window();
}

namespace qlm::shell::testing {
namespace {

using namespace std::chrono_literals;

std::optional<std::filesystem::path> on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

pid_t spawn(const std::filesystem::path& program, std::vector<std::string> args, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 8) != "DISPLAY=") environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Reads X events until `done` holds or ten seconds pass; each event may be the awaited change.
bool wait_for(Display* display, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

std::vector<Atom> atoms_of(Display* display, Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        XFree(data);
    }
    return atoms;
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto xvfb = on_path("Xvfb");
        auto openbox = on_path("openbox");
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
        if (!openbox) GTEST_SKIP() << "openbox is not installed (apt-get install openbox)";

        // Xvfb picks a free display and writes its number to the pipe once it accepts clients.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        xvfb_ = spawn(*xvfb, {"-displayfd", std::to_string(ready[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                      {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        ASSERT_GT(xvfb_, 0);
        std::string number;
        pollfd fd{ready[0], POLLIN, 0};
        for (char c = 0; number.find('\n') == std::string::npos;) {
            ASSERT_EQ(::poll(&fd, 1, 20000), 1) << "Xvfb did not start";
            ASSERT_EQ(::read(ready[0], &c, 1), 1) << "Xvfb did not start";
            number += c;
        }
        ::close(ready[0]);
        display_name_ = ":" + number.substr(0, number.find('\n'));

        display_ = XOpenDisplay(display_name_.c_str());
        ASSERT_NE(display_, nullptr);
        Window root = DefaultRootWindow(display_);
        XSelectInput(display_, root, PropertyChangeMask);
        openbox_ = spawn(*openbox, {"--sm-disable"}, {"DISPLAY=" + display_name_});
        ASSERT_GT(openbox_, 0);
        ASSERT_TRUE(wait_for(display_, [&] { return !atoms_of(display_, root, "_NET_SUPPORTING_WM_CHECK").empty(); }))
            << "openbox did not take over the display";

        const char* previous = std::getenv("DISPLAY");
        if (previous) previous_display_ = previous;
        ::setenv("DISPLAY", display_name_.c_str(), 1);
        WindowConfig config;
        config.title = "Window Manager Raise Test";
        auto opened = open_window(config);
        ASSERT_TRUE(opened) << opened.error();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window(), &info));
        sdl_display_ = info.info.x11.display;
        window_ = info.info.x11.window;
        XSelectInput(display_, window_, PropertyChangeMask | StructureNotifyMask);
    }

    void TearDown() override {
        if (window_is_open()) close_window();
        if (display_) XCloseDisplay(display_);
        for (pid_t pid : {openbox_, xvfb_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        if (previous_display_) ::setenv("DISPLAY", previous_display_->c_str(), 1);
    }

    bool has_state(const char* name) {
        auto states = atoms_of(display_, window_, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), XInternAtom(display_, name, False)) != states.end();
    }
    bool maximised() { return has_state("_NET_WM_STATE_MAXIMIZED_VERT") && has_state("_NET_WM_STATE_MAXIMIZED_HORZ"); }

    // Asks the manager for one more state change and waits for it: what SDL asked before
    // has then been carried out too, since the manager handles requests in order.
    void settle(const char* marker) {
        XSync(sdl_display_, False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // add
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, marker, False));
        event.xclient.data.l[3] = 1;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
        ASSERT_TRUE(wait_for(display_, [&] { return has_state(marker); })) << marker;
    }

    void pump_until(Uint32 flag, bool set) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (((SDL_GetWindowFlags(sdl_window()) & flag) != 0) != set && std::chrono::steady_clock::now() < deadline)
            SDL_WaitEventTimeout(nullptr, 100);
    }

    std::pair<int, int> size() {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        return {attributes.width, attributes.height};
    }

    pid_t xvfb_ = -1, openbox_ = -1;
    std::string display_name_;
    std::optional<std::string> previous_display_;
    Display* display_ = nullptr;
    Display* sdl_display_ = nullptr;
    Window window_ = 0;
};

TEST_F(WindowManagerTest, RaisingKeepsAMaximisedWindowAndShowsAMinimisedOne) {
    SDL_MaximizeWindow(sdl_window());
    // The manager sets the state and the new size in either order.
    ASSERT_TRUE(wait_for(display_, [&] { return maximised() && size().first > 1000 && size().second > 600; }));
    const auto maximised_size = size();
    pump_until(SDL_WINDOW_MAXIMIZED, true);

    EXPECT_TRUE(raise_window("Window Manager Raise Test"));
    settle("_NET_WM_STATE_ABOVE");
    EXPECT_TRUE(maximised());
    EXPECT_EQ(size(), maximised_size);

    SDL_MinimizeWindow(sdl_window());
    ASSERT_TRUE(wait_for(display_, [&] { return has_state("_NET_WM_STATE_HIDDEN"); }));
    pump_until(SDL_WINDOW_MINIMIZED, true);
    EXPECT_TRUE(raise_window("Window Manager Raise Test"));
    EXPECT_TRUE(wait_for(display_, [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable &&
               !has_state("_NET_WM_STATE_HIDDEN");
    })) << "the minimised window did not come back";
}

}  // namespace
}  // namespace qlm::shell::testing
