// Opening a web address in the user's browser. On Linux this starts `xdg-open URL`
// without waiting: without a desktop it runs the browser (or $BROWSER) in the foreground
// until it closes, so its exit status is polled, never waited for.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace qlm::platform {

// How the opener is doing.
enum class BrowserStatus { Running, Succeeded, Failed };

// The started opener; dropping it leaves the opener running and still reaps it.
class BrowserLaunch {
public:
    explicit BrowserLaunch(int pid) : pid_(pid) {}
    BrowserLaunch(BrowserLaunch&& other) noexcept;
    BrowserLaunch& operator=(BrowserLaunch&& other) noexcept;
    BrowserLaunch(const BrowserLaunch&) = delete;
    BrowserLaunch& operator=(const BrowserLaunch&) = delete;
    ~BrowserLaunch();

    // Checks without waiting: Failed once the opener ended with a status other than 0.
    BrowserStatus poll();

private:
    int pid_;
    BrowserStatus status_ = BrowserStatus::Running;
};

// Starts the opener for `url`; an error when it cannot be started at all.
std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url);

}  // namespace qlm::platform
