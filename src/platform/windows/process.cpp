// Children through CreateProcessW. Handles are inherited only through an explicit list
// (the pipe's read end and the three standard streams), never everything inheritable the
// process happens to hold: the sign-in listener, a locked partial file or a library's
// handles stay ours. A finished child leaves nothing to reap; its handles are closed at once.
#include "platform/process.h"

#include "command_line.h"
#include "system_error.h"
#include "unique_handle.h"
#include "platform/wide.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <vector>

namespace qlm::platform {

struct StartedChild::Native {
    windows::UniqueHandle input;  // invalid without a pipe or once closed
};

namespace {

// Windows' pipes hold 4 KiB by default; Linux's 64 KiB, which a hand-over fits in.
constexpr DWORD kPipeBytes = 65536;

bool same_name(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// Our environment with `extra` set: names compare without case on Windows. The block is
// NAME=value entries each ending in a null, then one more null.
std::wstring merged_environment(std::span<const EnvironmentEntry> extra) {
    std::vector<std::pair<std::wstring, std::wstring>> wide_extra;
    for (const auto& x : extra) wide_extra.emplace_back(widen(x.name), widen(x.value));
    std::wstring block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1) {
            std::wstring_view entry(e);
            // Entries such as "=C:=C:\games" (a drive's current folder) start with '='.
            std::size_t equals = entry.find(L'=', 1);
            std::wstring_view name = entry.substr(0, equals);
            bool replaced = false;
            for (const auto& x : wide_extra) replaced = replaced || same_name(name, x.first);
            if (replaced) continue;
            block.append(entry);
            block.push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : wide_extra) {
        block.append(name).append(L"=").append(value);
        block.push_back(L'\0');
    }
    if (block.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// An inheritable copy of one of our standard handles, or none when we have none.
windows::UniqueHandle inheritable_copy(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return {};
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return {};
    return windows::UniqueHandle(copy);
}

class AttributeList {
public:
    explicit AttributeList(std::span<HANDLE> handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                       handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

StartedChild::StartedChild(std::unique_ptr<Native> native) : native_(std::move(native)) {}
StartedChild::StartedChild(StartedChild&& other) noexcept = default;
StartedChild::~StartedChild() = default;

bool StartedChild::write_input_once(std::span<const char> bytes) {
    if (!native_ || !native_->input.valid()) return false;
    DWORD done = 0;
    if (bytes.size() > MAXDWORD) return false;
    if (!WriteFile(native_->input.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr)) return false;
    return done == bytes.size();
}

void StartedChild::close_input() {
    if (native_) native_->input.reset();
}

namespace {

// Starts `program`; the write end of the child's input pipe, when it has one.
std::expected<windows::UniqueHandle, std::error_code> start(const std::filesystem::path& program,
                                                            std::span<const std::string> arguments,
                                                            std::span<const EnvironmentEntry> extra,
                                                            ChildInput input) {
    windows::UniqueHandle read_end, write_end;
    if (input == ChildInput::Pipe) {
        HANDLE r = nullptr, w = nullptr;
        if (!CreatePipe(&r, &w, nullptr, kPipeBytes)) return std::unexpected(windows::last_error());
        read_end = windows::UniqueHandle(r);
        write_end = windows::UniqueHandle(w);
        if (!SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            return std::unexpected(windows::last_error());
    }
    // Copies, because the list takes only inheritable handles and each at most once (standard
    // output and error are often one handle).
    windows::UniqueHandle input_copy = input == ChildInput::Pipe ? windows::UniqueHandle()
                                                                 : inheritable_copy(GetStdHandle(STD_INPUT_HANDLE));
    windows::UniqueHandle output_copy = inheritable_copy(GetStdHandle(STD_OUTPUT_HANDLE));
    windows::UniqueHandle error_copy = inheritable_copy(GetStdHandle(STD_ERROR_HANDLE));
    HANDLE child_input = input == ChildInput::Pipe ? read_end.get() : input_copy.get();

    std::vector<HANDLE> inherited;
    for (HANDLE h : {child_input, output_copy.get(), error_copy.get()})
        if (h) inherited.push_back(h);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input;
    startup.StartupInfo.hStdOutput = output_copy.get();
    startup.StartupInfo.hStdError = error_copy.get();
    std::optional<AttributeList> attributes;
    if (!inherited.empty()) {
        attributes.emplace(inherited);
        if (!attributes->get()) return std::unexpected(windows::last_error());
        startup.lpAttributeList = attributes->get();
    }

    std::vector<std::wstring> wide_arguments;
    for (const auto& a : arguments) wide_arguments.push_back(widen(a));
    std::wstring line = windows::command_line(program.native(), wide_arguments);
    std::wstring environment = merged_environment(extra);
    PROCESS_INFORMATION started{};
    BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
                             CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.data(), nullptr,
                             &startup.StartupInfo, &started);
    if (!ok) return std::unexpected(windows::last_error());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    // The child holds its own copy of the read end; ours would keep the pipe open forever.
    read_end.reset();
    return write_end;
}

}  // namespace

std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    auto input_end = start(program, arguments, extra, input);
    if (!input_end) return std::unexpected(input_end.error());
    return StartedChild(std::make_unique<StartedChild::Native>(std::move(*input_end)));
}

// The held handle shares the file for reading only, which is all the system's own open for
// the start asks of it; nobody can write, rename or remove the file until the process exists.
std::expected<StartedChild, std::error_code> start_process(const HeldFile& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    if (!program.file().is_open()) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    auto input_end = start(program.path(), arguments, extra, input);
    if (!input_end) return std::unexpected(input_end.error());
    return StartedChild(std::make_unique<StartedChild::Native>(std::move(*input_end)));
}

std::optional<std::filesystem::path> current_executable() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::nullopt;
        // A full buffer means the name was cut off.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        if (name.size() >= 32768) return std::nullopt;
        name.resize(name.size() * 2);
    }
}

void end_process(int status) {
    std::fflush(nullptr);
    // ExitProcess would still run every library's detach code after stopping the other
    // threads wherever they were; terminating skips it, as _exit does on Linux.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace qlm::platform
