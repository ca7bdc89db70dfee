#include "platform/file_names.h"

#include "platform/wide.h"
#include "system_error.h"

#include <windows.h>

namespace qlm::platform {

// Through the system's own conversion rather than the library's, which throws on the
// invalid sequences a name can hold.
std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(widen(text)); }

std::string utf8_from_path(const std::filesystem::path& path) { return narrow(path.native()); }

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    // Without the replace flag the file system refuses an existing name in the same step.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return std::unexpected(windows::last_error());
    return {};
}

}  // namespace qlm::platform
