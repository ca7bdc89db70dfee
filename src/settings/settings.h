// The game's settings file: where it lives and the one line the launcher takes from it.
// The game owns and writes the file; the launcher only ever reads it.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::settings {

// Why a settings file could not be read; only `not_found` lets the legacy folder be tried.
enum class SettingsError {
    not_found,         // no such file or folder, or no settings root folder is set
    no_access,         // the file exists but we may not open it
    not_regular_file,  // a folder, FIFO, device or link loop: never read
    too_large,         // more than MAX_SETTINGS_BYTES
    not_utf8,          // the bytes are not valid UTF-8
    read_error,        // any other failure of the system calls
};

// The most we read of a settings file; the game writes a few hundred bytes.
inline constexpr std::size_t MAX_SETTINGS_BYTES = 1024 * 1024;

// Current and legacy sub-folder names of the game's settings folder.
inline constexpr std::string_view SETTINGS_FOLDER = "Quellmoor";
inline constexpr std::string_view LEGACY_SETTINGS_FOLDER = "Ostwick";

// "settings.txt" in `sub_folder` of the per-user settings root: "APPDATA", else (on Linux)
// $XDG_CONFIG_HOME, else $HOME/.config; a variable that is empty or relative counts as unset.
std::expected<std::filesystem::path, SettingsError> settings_path(std::string_view sub_folder);

// The whole settings file as text: the current folder's, or the legacy folder's when the
// current one is not found. Any other failure of the current file is the result.
std::expected<std::string, SettingsError> read_settings();

// One settings file: a regular file (symbolic links followed; a dangling one is not
// found), bounded, valid UTF-8.
std::expected<std::string, SettingsError> read_settings_file(const std::filesystem::path& path);

// The text after "appearance=" on the last line that begins with it, or none.
std::optional<std::string_view> appearance_value(std::string_view text);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qlm::settings
