// The system's environment block, which the launcher reads (GetEnvironmentVariableW) and
// children copy; the C library's copy can hold no empty value and is left alone.
#include "support/environment.h"

#include "platform/wide.h"

#include <windows.h>

namespace qlm::test {

void set_env(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(platform::widen(name).c_str(), platform::widen(value).c_str());
}

void unset_env(const std::string& name) { SetEnvironmentVariableW(platform::widen(name).c_str(), nullptr); }

}  // namespace qlm::test
