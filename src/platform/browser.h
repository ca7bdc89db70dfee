// Opening a web address in the user's browser without waiting for it. On Linux the
// opener (xdg-open) runs the browser in the foreground until it closes when there is no
// desktop, so its exit status is polled, never waited for. On Windows the shell's answer
// (ShellExecuteW with the default verb) is all there is: a browser already running takes the
// address over on its own, so no process comes back to watch.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace qlm::platform {

// How the opener is doing.
enum class BrowserStatus { Running, Succeeded, Failed };

// The started opener; dropping it leaves the opener running and still reaps it.
class BrowserLaunch {
public:
    BrowserLaunch(BrowserLaunch&& other) noexcept;
    BrowserLaunch& operator=(BrowserLaunch&& other) noexcept;
    ~BrowserLaunch();

    // Checks without waiting: Failed once the opener ended with a status other than 0 (on
    // Windows, where the shell's answer was the whole of it, never).
    BrowserStatus poll();

private:
    friend std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url);
    struct Native;  // the running opener, defined by the backend; none once it has ended
    explicit BrowserLaunch(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
    BrowserStatus status_ = BrowserStatus::Running;
};

// Starts the opener for `url`; an error when it cannot be started at all.
std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url);

// How the Windows opener reads ShellExecuteW's result: above 32 the shell has handed the
// address on; 32 or less is an error (0 and 8: out of memory, 2: file not found, 31: no
// program for the address). Apart from the call so that every build tests it.
bool shell_execute_opened(std::intptr_t result);

}  // namespace qlm::platform
