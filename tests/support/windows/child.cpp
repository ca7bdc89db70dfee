// Children through CreateProcessW, their input a pipe that the test fills and closes.
#include "support/child.h"

#include "platform/file_names.h"
#include "platform/wide.h"
#include "platform/windows/command_line.h"

#include <windows.h>

#include <cwctype>

namespace qlm::test {

using platform::widen;

struct Child::Native {
    HANDLE process = nullptr;
    DWORD id = 0;
    std::optional<int> status;
    ~Native() {
        if (process) CloseHandle(process);
    }
};

namespace {

constexpr DWORD PIPE_BUFFER_BYTES = 65536;

std::string last_error_text(const std::string& what) { return what + ": error " + std::to_string(GetLastError()); }

bool same_name(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// Our environment block with `changes` set; names compare without case.
std::wstring environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::wstring block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1) {
            std::wstring_view entry(e);
            std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
            bool replaced = false;
            for (const auto& change : changes) replaced = replaced || same_name(name, widen(change.first));
            if (replaced) continue;
            block.append(entry);
            block.push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : changes) {
        block.append(widen(name + "=" + value));
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

HANDLE inheritable_file(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.empty() ? L"NUL" : path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Child::Child(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Child::Child(Child&& other) noexcept = default;
Child::~Child() {
    if (!native_ || native_->status) return;
    kill();
    wait_for(std::chrono::seconds(5));
}

std::expected<Child, std::string> Child::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, PIPE_BUFFER_BYTES)) return std::unexpected(last_error_text("CreatePipe"));
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    // Written before the child exists, so it must fit the pipe's buffer: a larger text is
    // refused rather than left waiting for a reader.
    bool filled = options.input.size() <= PIPE_BUFFER_BYTES &&
                  WriteFile(write_end, options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                            nullptr) &&
                  written == options.input.size();
    CloseHandle(write_end);
    HANDLE output = inheritable_file(options.output);
    HANDLE error = inheritable_file(options.error);
    auto close_ours = [&] {
        CloseHandle(read_end);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
    };
    if (!filled || output == INVALID_HANDLE_VALUE || error == INVALID_HANDLE_VALUE) {
        close_ours();
        return std::unexpected(last_error_text("the child's streams"));
    }

    // A path from the build (/work/...) names the current drive's root on Windows: made whole.
    std::filesystem::path program = std::filesystem::absolute(platform::path_from_utf8(argv[0]));
    std::vector<std::wstring> arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments.push_back(widen(argv[i]));
    std::wstring line = platform::windows::command_line(program.wstring(), arguments);
    std::wstring environment = environment_with(options.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             environment.data(), options.folder.empty() ? nullptr : options.folder.c_str(), &startup,
                             &started);
    std::string failure = ok ? "" : last_error_text("cannot start " + program.string());
    close_ours();
    if (!ok) return std::unexpected(failure);
    CloseHandle(started.hThread);
    auto native = std::make_unique<Native>();
    native->process = started.hProcess;
    native->id = started.dwProcessId;
    return Child(std::move(native));
}

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
    if (native_->status) return native_->status;
    if (WaitForSingleObject(native_->process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(native_->process, &code)) return std::nullopt;
    return native_->status = static_cast<int>(code);
}

void Child::request_close() {
    if (native_->status) return;
    // What the close button does: WM_CLOSE to each of its top-level windows.
    EnumWindows(
        [](HWND window, LPARAM id) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == static_cast<DWORD>(id)) PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(native_->id));
}

void Child::kill() {
    if (!native_->status) TerminateProcess(native_->process, 137);
}

std::optional<std::uint64_t> Child::display_process_id() const { return std::nullopt; }

bool child_windows_follow_display_variable() { return false; }

}  // namespace qlm::test
