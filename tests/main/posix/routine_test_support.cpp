// Windows through xdotool (package xdotool); a managed desktop is Xvfb and openbox.
#include "main/routine_test_support.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace qlm::test {

namespace {

// xdotool's output and whether it ended with BadWindow: it does when any window it looks at
// vanishes under it, which says nothing of the window searched for.
struct Search {
    std::optional<unsigned long long> id;
    bool window_vanished = false;
};

Search search_once(const std::string& title) {
    // This process's own window, not another of the same title.
    std::string command = "xdotool search --all --pid " + std::to_string(::getpid()) + " --name '^" + title + "$' 2>&1";
    Search result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned long long id = 0;
        if (std::string(line).find("BadWindow") != std::string::npos) result.window_vanished = true;
        else if (!result.id && std::sscanf(line, "%llu", &id) == 1) result.id = id;
    }
    pclose(pipe);
    return result;
}

// Starts a program of PATH with its output and errors in `log`: Xvfb and openbox talk there
// about what a test display lacks (menus, fonts). `closed` is not passed on.
pid_t spawn(std::vector<std::string> argv, const std::string& log, int closed = -1) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (closed >= 0) posix_spawn_file_actions_addclose(&actions, closed);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string text_of(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// What xprop says of the root window's property `name` (DISPLAY names the display); none
// when the display did not answer.
std::optional<std::string> root_property(const char* name) {
    std::string command = std::string("xprop -root ") + name + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char line[256] = {};
    bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    int status = pclose(pipe);
    if (!read || status != 0) return std::nullopt;
    return std::string(line);
}

bool xdotool(const char* command, std::uint64_t id) {
    std::string line = std::string("xdotool ") + command + " " + std::to_string(id);
    return std::system(line.c_str()) == 0;
}


}  // namespace

struct ManagedDesktop::Native {
    pid_t xvfb = -1, openbox = -1;
    std::string log;  // what both said
    std::optional<std::string> previous_display;
};

std::expected<std::unique_ptr<ManagedDesktop>, std::string> ManagedDesktop::start() {
    std::unique_ptr<ManagedDesktop> desktop(new ManagedDesktop);
    desktop->native_ = std::make_unique<Native>();
    Native& native = *desktop->native_;
    if (const char* display = std::getenv("DISPLAY")) native.previous_display = display;
    native.log = "/tmp/qlm-desktop-" + std::to_string(::getpid()) + ".log";
    std::remove(native.log.c_str());

    // Xvfb picks a free display and writes its number to the pipe once it accepts clients.
    // An X server resets itself whenever its last client leaves, refusing connections for a
    // moment (a busy machine makes it a long one): each check below is a client that leaves,
    // and openbox must not arrive in such a moment.
    int ready[2];
    if (::pipe(ready) != 0) return std::unexpected("no pipe");
    native.xvfb = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-noreset", "-screen", "0", "1600x1000x24",
                         "-nolisten", "tcp"},
                        native.log, ready[0]);
    ::close(ready[1]);
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    for (char c = 0; native.xvfb > 0 && number.find('\n') == std::string::npos;) {
        if (::poll(&fd, 1, 30000) != 1 || ::read(ready[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos) return std::unexpected("Xvfb did not start: " + text_of(native.log));
    ::setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);

    native.openbox = spawn({"openbox", "--sm-disable"}, native.log);
    if (native.openbox <= 0) return std::unexpected("openbox did not start (apt-get install openbox)");
    // However busy the machine, openbox either takes the display or ends.
    for (;;) {
        auto check = root_property("_NET_SUPPORTING_WM_CHECK");
        if (check && check->find("window id") != std::string::npos) break;
        if (::waitpid(native.openbox, nullptr, WNOHANG) == native.openbox) {
            native.openbox = -1;
            return std::unexpected("openbox ended without taking the display: " + text_of(native.log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return desktop;
}

ManagedDesktop::~ManagedDesktop() {
    if (!native_) return;
    stop(native_->openbox);
    stop(native_->xvfb);
    if (native_->previous_display) ::setenv("DISPLAY", native_->previous_display->c_str(), 1);
    else ::unsetenv("DISPLAY");
    std::remove(native_->log.c_str());
}

std::optional<DesktopWindow> DesktopWindow::find(const std::string& title) {
    for (int tries = 0; tries < 20; ++tries) {
        Search search = search_once(title);
        if (search.id && !search.window_vanished) return DesktopWindow(*search.id);
        if (!search.window_vanished) return std::nullopt;
    }
    return std::nullopt;
}

bool DesktopWindow::hide(Hiding way) const {
    return xdotool(way == Hiding::Unmap ? "windowunmap" : "windowminimize", id_);
}

bool DesktopWindow::show(Hiding way) const {
    return xdotool(way == Hiding::Unmap ? "windowmap" : "windowactivate", id_);
}

}  // namespace qlm::test
