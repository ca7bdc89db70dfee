// xdg-open started with posix_spawn. Whoever holds the launch polls it with WNOHANG; once
// the launch is dropped a detached thread takes over the wait, because a browser run in
// the foreground may outlive the sign-in by hours and must not turn into a zombie.
#include "platform/browser.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qlm::platform {

#ifdef __linux__

namespace {

void reap_later(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: init collects the child once the launcher exits.
    }
}

}  // namespace

BrowserLaunch::BrowserLaunch(BrowserLaunch&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

BrowserLaunch& BrowserLaunch::operator=(BrowserLaunch&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0) reap_later(pid_);
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
    }
    return *this;
}

BrowserLaunch::~BrowserLaunch() {
    if (pid_ > 0) reap_later(pid_);
}

BrowserStatus BrowserLaunch::poll() {
    if (pid_ <= 0) return status_;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return BrowserStatus::Running;
    pid_ = -1;
    // A lost child (ECHILD: someone else reaped it) tells us nothing; do not call it a failure.
    if (done < 0) status_ = BrowserStatus::Succeeded;
    else status_ = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? BrowserStatus::Succeeded : BrowserStatus::Failed;
    return status_;
}

std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url) {
    // An address that looks like an option would be taken as one by xdg-open.
    if (url.empty() || url.front() == '-') return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    std::string program = "xdg-open";
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    // The browser gets no input from us; it must not read the launcher's standard input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A browser run in the foreground must not see signals the launcher ignores.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::unexpected(std::error_code(error, std::system_category()));
    return BrowserLaunch(pid);
}

#else
#error "open_in_browser: not written for this platform yet"
#endif

}  // namespace qlm::platform
