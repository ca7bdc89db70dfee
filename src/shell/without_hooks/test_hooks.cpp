// A player's build: the window runs on the wall clock and records nothing, whatever the
// environment holds.
#include "shell/backend/test_hooks.h"

namespace qlm::shell::backend {

std::optional<SteppedClock> hooked_clock() { return std::nullopt; }

std::filesystem::path hooked_recording_folder() { return {}; }

}  // namespace qlm::shell::backend
