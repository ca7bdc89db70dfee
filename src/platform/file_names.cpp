#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>

#ifdef __linux__
#include <fcntl.h>
#endif

namespace qlm::platform {

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
#else
#error "rename_no_replace: no implementation for this platform yet"
#endif
}

}  // namespace qlm::platform
