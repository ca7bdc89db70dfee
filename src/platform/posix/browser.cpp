// xdg-open started through the spawn helper. Whoever holds the launch polls it with WNOHANG; once
// the launch is dropped a detached thread takes over the wait, because a browser run in
// the foreground may outlive the sign-in by hours and must not turn into a zombie.
#include "platform/browser.h"

#include "spawn.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <sys/wait.h>

namespace qlm::platform {

// The opener while nobody has seen it end; dropping it hands the wait to a reaper.
struct BrowserLaunch::Native {
    pid_t pid;
    explicit Native(pid_t started) : pid(started) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        if (pid > 0) detail::reap_in_background(pid);
    }
};

BrowserLaunch::BrowserLaunch(std::unique_ptr<Native> native) : native_(std::move(native)) {}
BrowserLaunch::BrowserLaunch(BrowserLaunch&& other) noexcept = default;
BrowserLaunch& BrowserLaunch::operator=(BrowserLaunch&& other) noexcept = default;
BrowserLaunch::~BrowserLaunch() = default;

BrowserStatus BrowserLaunch::poll() {
    if (!native_) return status_;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(native_->pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return BrowserStatus::Running;
    // Reaped here (or lost): nothing left for a reaper to wait on.
    native_->pid = -1;
    native_.reset();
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
    return BrowserLaunch(std::make_unique<BrowserLaunch::Native>(*pid));
}

}  // namespace qlm::platform
