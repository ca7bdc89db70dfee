// xdg-open started through the spawn helper. Whoever holds the launch polls it with WNOHANG; once
// the launch is dropped a detached thread takes over the wait, because a browser run in
// the foreground may outlive the sign-in by hours and must not turn into a zombie.
#include "platform/browser.h"

#include "platform/spawn.h"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sys/wait.h>
#endif

namespace qlm::platform {

#ifdef __linux__

BrowserLaunch::BrowserLaunch(BrowserLaunch&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

BrowserLaunch& BrowserLaunch::operator=(BrowserLaunch&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0) detail::reap_in_background(pid_);
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
    }
    return *this;
}

BrowserLaunch::~BrowserLaunch() {
    if (pid_ > 0) detail::reap_in_background(pid_);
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
    // The browser gets no input from us; it must not read the launcher's standard input.
    detail::SpawnRequest request{"xdg-open", true, {std::string(url)}, nullptr, detail::SpawnInput::DevNull, -1};
    auto pid = detail::spawn(request);
    if (!pid) return std::unexpected(pid.error());
    return BrowserLaunch(*pid);
}

#else
#error "open_in_browser: not written for this platform yet"
#endif

}  // namespace qlm::platform
