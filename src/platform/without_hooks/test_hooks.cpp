// A player's build: the launcher writes no log, whatever the environment holds.
#include "platform/backend/test_hooks.h"

namespace qlm::platform::detail {

std::optional<std::filesystem::path> notify_log() { return std::nullopt; }

}  // namespace qlm::platform::detail
