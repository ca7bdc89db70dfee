// A test build: QLM_SHELL_CLOCK ("START" or "START+STEP", seconds) and QLM_SHELL_RECORD (a
// folder) are read as each window opens.
#include "shell/backend/test_hooks.h"

#include "platform/env.h"
#include "platform/file_names.h"

#include <cstdio>

namespace qlm::shell::backend {

std::optional<SteppedClock> hooked_clock() {
    auto text = platform::env_value("QLM_SHELL_CLOCK");
    if (!text || text->empty()) return std::nullopt;
    auto clock = parse_stepped_clock(*text);
    if (!clock)
        std::fprintf(stderr, "QLM_SHELL_CLOCK is not START or START+STEP in seconds; the wall clock runs instead\n");
    return clock;
}

std::filesystem::path hooked_recording_folder() {
    auto folder = platform::env_value("QLM_SHELL_RECORD");
    if (!folder || folder->empty()) return {};
    return platform::path_from_utf8(*folder);
}

}  // namespace qlm::shell::backend
