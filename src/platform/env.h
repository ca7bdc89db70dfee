// Environment variables. A variable that is set but empty or relative counts as not set,
// so a stray "LOCALAPPDATA=" can never put the install folder under the working directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qlm::platform {

// The value of `name`, when set (may be empty).
std::optional<std::string> env_value(const char* name);

// The value of `name` as an absolute path; none when unset, empty or relative.
std::optional<std::filesystem::path> env_folder(const char* name);

// Base of per-user local data: "LOCALAPPDATA", else $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> local_data_folder();

// Base of per-user roaming settings: "APPDATA", else $XDG_CONFIG_HOME, else $HOME/.config.
std::optional<std::filesystem::path> config_folder();

}  // namespace qlm::platform
