// What a test build lets its environment ask of the platform layer: a file that shell
// notifications are also written to, for tests that watch another process. CMake gives a
// player's build the file that asks nothing, so the launcher writes no log there and the
// variable's name is not in the program.
#pragma once

#include <filesystem>
#include <optional>

namespace qlm::platform::detail {

// The notification log, when the environment names one (an absolute path).
std::optional<std::filesystem::path> notify_log();

}  // namespace qlm::platform::detail
