// Wine's own exports for its drive mapping, and /bin/sh through CreateProcessW.
#include "wine.h"

#include "platform/file_names.h"
#include "platform/wide.h"
#include "support/devserver.h"

#include <windows.h>

#include <cctype>
#include <stdexcept>
#include <thread>

namespace qlm::test::wine {

namespace {

using WineUnixName = char*(__cdecl*)(const wchar_t*);
using WineDosName = wchar_t*(__cdecl*)(const char*);

template <class F>
F wine_function(const char* name) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
    if (!f) throw std::runtime_error(std::string("not under Wine: no ") + name);
    return f;
}

bool is_windows_path(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

}  // namespace

std::string unix_path(const std::filesystem::path& path) {
    char* name = wine_function<WineUnixName>("wine_get_unix_file_name")(path.wstring().c_str());
    if (!name) throw std::runtime_error("no Unix name for " + path.string());
    std::string out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::filesystem::path windows_path(const char* unix) {
    wchar_t* name = wine_function<WineDosName>("wine_get_dos_file_name")(unix);
    if (!name) throw std::runtime_error(std::string("no Windows name for ") + unix);
    std::filesystem::path out(std::wstring_view{name});
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool start_shell(const std::string& script) {
    if (script.find('"') != std::string::npos) return false;
    std::wstring command = L"Z:\\bin\\sh -c \"";
    command += platform::widen(script);
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    return true;
}

std::string shell_command(const std::vector<std::string>& argv) {
    std::string line = "exec";
    for (const auto& a : argv) line += " " + quoted(is_windows_path(a) ? unix_path(platform::path_from_utf8(a)) : a);
    return line;
}

}  // namespace qlm::test::wine
