// What counts as a folder, and where the per-user folders are, the same on every system;
// reading a variable is the backend's (env_value).
#include "platform/env.h"

namespace qlm::platform {

std::optional<std::filesystem::path> env_folder(const char* name) {
    auto value = env_value(name);
    if (!value || value->empty()) return std::nullopt;
    // The value is UTF-8 on every system; a plain string would be read in Windows' ANSI page.
    std::filesystem::path path(std::u8string(value->begin(), value->end()));
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> local_data_folder() {
    if (auto folder = env_folder("LOCALAPPDATA")) return folder;
    if (auto folder = env_folder("XDG_DATA_HOME")) return folder;
    if (auto home = env_folder("HOME")) return *home / ".local" / "share";
    return std::nullopt;
}

std::optional<std::filesystem::path> config_folder() {
    if (auto folder = env_folder("APPDATA")) return folder;
    if (auto folder = env_folder("XDG_CONFIG_HOME")) return folder;
    if (auto home = env_folder("HOME")) return *home / ".config";
    return std::nullopt;
}

}  // namespace qlm::platform
