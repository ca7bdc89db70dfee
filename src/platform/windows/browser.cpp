// The browser through ShellExecuteW: no window, the default verb (null, so that the shell
// takes whatever verb the address's scheme names as its own), no parameters, no folder,
// SW_SHOWNORMAL. Its result is the whole answer: the browser may be running already and take
// the address over DDE or its own pipe, so there is no process of ours to watch.
#include "platform/browser.h"

#include "system_error.h"
#include "platform/wide.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace qlm::platform {

// Nothing runs on our side once the shell has answered.
struct BrowserLaunch::Native {};

BrowserLaunch::BrowserLaunch(std::unique_ptr<Native> native) : native_(std::move(native)) {}
BrowserLaunch::BrowserLaunch(BrowserLaunch&& other) noexcept = default;
BrowserLaunch& BrowserLaunch::operator=(BrowserLaunch&& other) noexcept = default;
BrowserLaunch::~BrowserLaunch() = default;

BrowserStatus BrowserLaunch::poll() {
    native_.reset();
    return status_ = BrowserStatus::Succeeded;
}

namespace {

// The shell's own error numbers (SE_ERR_*) are not Win32 codes; those that are keep theirs.
std::error_code shell_execute_error(std::intptr_t result) {
    switch (result) {
    case 0:
    case SE_ERR_OOM: return std::make_error_code(std::errc::not_enough_memory);
    case SE_ERR_FNF:
    case SE_ERR_PNF:
    case SE_ERR_ACCESSDENIED:
    case ERROR_BAD_FORMAT: return windows::error_from(static_cast<DWORD>(result));
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return std::make_error_code(std::errc::no_such_file_or_directory);
    default: return std::make_error_code(std::errc::io_error);
    }
}

}  // namespace

std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url) {
    if (url.empty() || url.front() == '-') return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // Shell extensions that may take the call expect COM on the calling thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring address = widen(url);
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) CoUninitialize();
    if (!shell_execute_opened(result)) return std::unexpected(shell_execute_error(result));
    return BrowserLaunch(std::make_unique<BrowserLaunch::Native>());
}

}  // namespace qlm::platform
