#include "platform/signals.h"

#include <csignal>

namespace qlm::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace qlm::platform
