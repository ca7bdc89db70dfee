// The environment's UTF-16 block read directly: the C library's copy is in the ANSI code
// page and loses every name a player's user folder can have outside it.
#include "platform/env.h"

#include "platform/wide.h"

#include <windows.h>

namespace qlm::platform {

std::optional<std::string> env_value(const char* name) {
    std::wstring wide_name = widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // Too small: the length asked for includes the terminating null.
        if (length >= value.size()) {
            value.resize(length);
            continue;
        }
        value.resize(length);
        return narrow(value);
    }
}

}  // namespace qlm::platform
