#include "platform/random.h"

#include <cerrno>

#ifdef __linux__
#include <sys/random.h>
#endif

namespace qlm::platform {

bool random_bytes(std::span<std::byte> out) {
#ifdef __linux__
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
#else
#error "random_bytes: no random source for this platform yet"
#endif
}

}  // namespace qlm::platform
