// Locating and reading the game's settings file. The file is outside input on the window
// thread, so it is opened without following a final link and without blocking, and read
// only when it is a regular file of sane size: a FIFO or device must never hang a frame.
#include "settings/settings.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::settings {

namespace {

// An absolute folder from the environment; empty or relative values count as unset.
std::optional<std::filesystem::path> folder_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path folder(value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> settings_root() {
    if (auto appdata = folder_from_env("APPDATA")) return appdata;
    if (auto config = folder_from_env("XDG_CONFIG_HOME")) return config;
    if (auto home = folder_from_env("HOME")) return *home / ".config";
    return std::nullopt;
}

SettingsError error_from_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return SettingsError::not_found;
    case EACCES:
    case EPERM: return SettingsError::no_access;
    case ELOOP:
    case ENXIO:
    case EISDIR: return SettingsError::not_regular_file;
    default: return SettingsError::read_error;
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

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
    auto root = settings_root();
    if (!root) return std::unexpected(SettingsError::not_found);
    return *root / std::filesystem::path(std::string(sub_folder)) / "settings.txt";
}

std::expected<std::string, SettingsError> read_settings_file(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then refuses it.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return std::unexpected(error_from_errno(errno));

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(SettingsError::read_error);
    if (!S_ISREG(info.st_mode)) return std::unexpected(SettingsError::not_regular_file);
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > MAX_SETTINGS_BYTES)
        return std::unexpected(SettingsError::too_large);

    // The size can change under us while the game saves: read to the end, but never past the
    // bound, whatever fstat said.
    std::string text;
    text.resize(MAX_SETTINGS_BYTES + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
        ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(SettingsError::read_error);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > MAX_SETTINGS_BYTES) return std::unexpected(SettingsError::too_large);
    text.resize(filled);
    if (!is_valid_utf8(text)) return std::unexpected(SettingsError::not_utf8);
    return text;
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
