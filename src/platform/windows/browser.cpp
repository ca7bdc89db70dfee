// The browser through the shell (ShellExecuteExW: ShellExecuteW's own call with the started
// process handed back). Often no process comes back at all: a browser already running takes
// the address over DDE or its own pipe. Then there is nothing to watch, and the start counts.
#include "platform/browser.h"

#include "system_error.h"
#include "unique_handle.h"
#include "wide.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace qlm::platform {

struct BrowserLaunch::Native {
    windows::UniqueHandle process;
};

BrowserLaunch::BrowserLaunch(std::unique_ptr<Native> native) : native_(std::move(native)) {}
BrowserLaunch::BrowserLaunch(BrowserLaunch&& other) noexcept = default;
BrowserLaunch& BrowserLaunch::operator=(BrowserLaunch&& other) noexcept = default;
BrowserLaunch::~BrowserLaunch() = default;

BrowserStatus BrowserLaunch::poll() {
    if (!native_) return status_;
    if (native_->process.valid()) {
        if (WaitForSingleObject(native_->process.get(), 0) == WAIT_TIMEOUT) return BrowserStatus::Running;
        DWORD code = 0;
        bool known = GetExitCodeProcess(native_->process.get(), &code);
        status_ = !known || code == 0 ? BrowserStatus::Succeeded : BrowserStatus::Failed;
    } else {
        status_ = BrowserStatus::Succeeded;
    }
    native_.reset();
    return status_;
}

std::expected<BrowserLaunch, std::error_code> open_in_browser(std::string_view url) {
    if (url.empty() || url.front() == '-') return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // Shell extensions that may take the call expect COM on the calling thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring address = windows::widen(url);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = address.c_str();
    request.nShow = SW_SHOWNORMAL;
    BOOL ok = ShellExecuteExW(&request);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) return std::unexpected(windows::error_from(error));
    auto native = std::make_unique<BrowserLaunch::Native>();
    native->process = windows::UniqueHandle(request.hProcess);
    return BrowserLaunch(std::move(native));
}

}  // namespace qlm::platform
