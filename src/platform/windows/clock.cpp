// QueryPerformanceCounter: on Windows it keeps counting through sleep and hibernation, as
// CLOCK_BOOTTIME does (QueryUnbiasedInterruptTime would stop), at sub-microsecond steps
// where GetTickCount64 has 10 to 16 ms ones.
#include "platform/clock.h"

#include <windows.h>

namespace qlm {

MonotonicClock::time_point MonotonicClock::now() noexcept {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::int64_t ticks = counter.QuadPart;
    // Whole seconds and the rest apart, so that ticks * 10^9 cannot overflow.
    std::int64_t seconds = ticks / frequency;
    std::int64_t rest = ticks % frequency;
    return time_point(duration(seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency));
}

}  // namespace qlm
