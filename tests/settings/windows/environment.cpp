#include "settings/environment.h"

#include <windows.h>

#include <climits>

namespace qlm::testing {

namespace {

std::wstring wide(const char* text) {
    std::string utf8(text);
    if (utf8.empty()) return {};
    int length = static_cast<int>(utf8.size());
    std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), static_cast<int>(out.size()));
    return out;
}

}  // namespace

void set_variable(const char* name, const char* value) {
    std::wstring wide_value = value ? wide(value) : std::wstring();
    SetEnvironmentVariableW(wide(name).c_str(), value ? wide_value.c_str() : nullptr);
}

std::string unique_suffix() {
    static int next = 0;
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next++);
}

}  // namespace qlm::testing
