// What every build shares of opening a browser: how the Windows opener reads the shell's answer.
#include "platform/browser.h"

namespace qlm::platform {

bool shell_execute_opened(std::intptr_t result) { return result > 32; }

}  // namespace qlm::platform
