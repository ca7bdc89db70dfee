// Winsock is started once per process, before the first socket, and never stopped: sockets
// may live until the process ends.
#pragma once

namespace qlm::platform::windows {

// False when Winsock cannot start at all.
bool ensure_winsock();

}  // namespace qlm::platform::windows
