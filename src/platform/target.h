// Which system this build runs on, as the release service names it.
#pragma once

#include <string_view>

namespace qlm::platform {

// The release platform whose executables this build can run; the build names it for the
// system it compiles for (src/platform/CMakeLists.txt).
inline constexpr std::string_view RELEASE_PLATFORM_NAME = QLM_RELEASE_PLATFORM;

}  // namespace qlm::platform
