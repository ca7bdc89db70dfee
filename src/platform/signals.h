// Process-wide signal settings made once at start-up.
#pragma once

namespace qlm::platform {

// Writing to a pipe or socket whose reader is gone must fail with an error, not end the
// process: a game or browser that closes early cannot take the launcher down with it.
void ignore_broken_pipes();

}  // namespace qlm::platform
