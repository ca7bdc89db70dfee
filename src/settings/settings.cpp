// Locating and reading the game's settings file. The file is outside input read on the
// window thread, so only a regular file of sane size is read: a FIFO or device must never
// hang a frame, also not at the end of a link. Players and their tools link the file
// elsewhere, so links are followed; one that leads nowhere is a missing file.
#include "settings/settings.h"

#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/files.h"

#include <cerrno>

namespace qlm::settings {

namespace {

SettingsError error_from(const std::error_code& error) {
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return SettingsError::read_error;
    switch (error.value()) {
    case ENOENT:
    case ENOTDIR: return SettingsError::not_found;
    case EACCES:
    case EPERM: return SettingsError::no_access;
    case ELOOP:
    case ENXIO:
    case EISDIR:
    case EINVAL: return SettingsError::not_regular_file;
    case EFBIG: return SettingsError::too_large;
    default: return SettingsError::read_error;
    }
}

// Length of the UTF-8 sequence led by `lead`, 0 for a byte that cannot lead one.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        int length = sequence_length(lead);
        if (length == 0 || bytes.size() - i < static_cast<std::size_t>(length)) return false;
        for (int k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        if (length >= 3) {
            auto second = static_cast<unsigned char>(bytes[i + 1]);
            // Overlong three- and four-byte forms, surrogates, and values past U+10FFFF.
            if (lead == 0xE0 && second < 0xA0) return false;
            if (lead == 0xED && second > 0x9F) return false;
            if (lead == 0xF0 && second < 0x90) return false;
            if (lead == 0xF4 && second > 0x8F) return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::expected<std::filesystem::path, SettingsError> settings_path(std::string_view sub_folder) {
    auto root = platform::config_folder();
    if (!root) return std::unexpected(SettingsError::not_found);
    return *root / platform::path_from_utf8(sub_folder) / "settings.txt";
}

std::expected<std::string, SettingsError> read_settings_file(const std::filesystem::path& path) {
    auto text = platform::read_regular_file(path, MAX_SETTINGS_BYTES, platform::FinalLink::follow);
    if (!text) return std::unexpected(error_from(text.error()));
    if (!is_valid_utf8(*text)) return std::unexpected(SettingsError::not_utf8);
    return std::move(*text);
}

std::expected<std::string, SettingsError> read_settings() {
    auto read_in = [](std::string_view folder) -> std::expected<std::string, SettingsError> {
        auto path = settings_path(folder);
        if (!path) return std::unexpected(path.error());
        return read_settings_file(*path);
    };
    auto current = read_in(SETTINGS_FOLDER);
    if (current || current.error() != SettingsError::not_found) return current;
    return read_in(LEGACY_SETTINGS_FOLDER);
}

std::optional<std::string_view> appearance_value(std::string_view text) {
    constexpr std::string_view key = "appearance=";
    std::optional<std::string_view> value;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text = text.substr(end + 1);
            // Only a carriage return that ends a line is dropped; the last line has none.
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        if (line.starts_with(key)) value = line.substr(key.size());
    }
    return value;
}

}  // namespace qlm::settings
