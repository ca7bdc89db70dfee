// Which system this build runs on, as the release service names it.
#pragma once

#include <string_view>

namespace qlm::platform {

// The release platform whose executables this build can run.
#if defined(_WIN32)
inline constexpr std::string_view RELEASE_PLATFORM_NAME = "windows-x64";
#elif defined(__linux__) && defined(__x86_64__)
inline constexpr std::string_view RELEASE_PLATFORM_NAME = "linux-x64";
#else
#error "no release platform for this system yet"
#endif

}  // namespace qlm::platform
