#include "platform/env.h"

#include <cstdlib>

namespace qlm::platform {

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> env_folder(const char* name) {
    auto value = env_value(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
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
