// What counts as a folder, and where the per-user folders are, the same on every system;
// reading a variable is the backend's (env_value).
#include "platform/env.h"

#include "platform/file_names.h"

namespace qlm::platform {

std::optional<std::filesystem::path> env_folder(const char* name) {
    auto value = env_value(name);
    if (!value || value->empty()) return std::nullopt;
    auto path = path_from_utf8(*value);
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
