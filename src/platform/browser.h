// Opening a web address in the user's browser without waiting for it. On Linux the
// opener (xdg-open) runs the browser in the foreground until it closes when there is no
// desktop, so its exit status is polled, never waited for.
#pragma once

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

    // Checks without waiting: Failed once the opener ended with a status other than 0.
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

}  // namespace qlm::platform
