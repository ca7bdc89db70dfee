// A test build: QLM_SHELL_NOTIFY_LOG names the notification log.
#include "platform/backend/test_hooks.h"

#include "platform/env.h"

namespace qlm::platform::detail {

std::optional<std::filesystem::path> notify_log() { return env_folder("QLM_SHELL_NOTIFY_LOG"); }

}  // namespace qlm::platform::detail
