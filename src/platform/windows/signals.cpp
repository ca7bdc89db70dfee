#include "platform/signals.h"

namespace qlm::platform {

// Windows raises no signal for a write to a closed pipe or socket: the write fails with
// ERROR_NO_DATA or WSAECONNRESET already.
void ignore_broken_pipes() {}

}  // namespace qlm::platform
