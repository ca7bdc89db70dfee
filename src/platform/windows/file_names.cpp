#include "platform/file_names.h"

#include "system_error.h"

#include <windows.h>

namespace qlm::platform {

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    // Without the replace flag the file system refuses an existing name in the same step.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return std::unexpected(windows::last_error());
    return {};
}

}  // namespace qlm::platform
