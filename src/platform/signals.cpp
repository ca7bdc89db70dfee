#include "platform/signals.h"

#ifdef __linux__
#include <csignal>
#endif

namespace qlm::platform {

void ignore_broken_pipes() {
#ifdef __linux__
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace qlm::platform
