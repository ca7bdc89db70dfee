#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace qlm::platform {

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

}  // namespace qlm::platform
