#include "platform/clock.h"

#include <ctime>

namespace qlm {

MonotonicClock::time_point MonotonicClock::now() noexcept {
    // CLOCK_BOOTTIME: a suspended laptop must not make an old session fresh again.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(duration(std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec));
}

}  // namespace qlm
