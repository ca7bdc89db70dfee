// What a test build lets its environment ask of the window: a stepped clock and a folder
// that frames are recorded into. CMake gives a player's build the file that asks nothing,
// so no variable of this kind is read there and none of their names is in the program.
#pragma once

#include "shell/window.h"

#include <filesystem>
#include <optional>

namespace qlm::shell::backend {

// The stepped clock a newly opened window runs on; none: the wall clock.
std::optional<SteppedClock> hooked_clock();

// The folder a newly opened window records its frames into; empty: none.
std::filesystem::path hooked_recording_folder();

}  // namespace qlm::shell::backend
