#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace qlm::platform {

// A Linux name is bytes, and the program's bytes are UTF-8 already.
std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string utf8_from_path(const std::filesystem::path& path) { return path.native(); }

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

}  // namespace qlm::platform
