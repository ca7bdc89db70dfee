// The system's environment block, which the launcher reads (GetEnvironmentVariableW) and
// children copy; the C library's copy can hold no empty value and is left alone.
#include "support/environment.h"

#include <windows.h>

#include <filesystem>

namespace qlm::test {

void set_env(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(std::filesystem::path(name).wstring().c_str(), std::filesystem::path(value).wstring().c_str());
}

void unset_env(const std::string& name) {
    SetEnvironmentVariableW(std::filesystem::path(name).wstring().c_str(), nullptr);
}

}  // namespace qlm::test
