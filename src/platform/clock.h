// A monotonic clock that keeps counting while the machine sleeps, for time limits.
#pragma once

#include <chrono>
#include <cstdint>

namespace qlm {

struct MonotonicClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<MonotonicClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

}  // namespace qlm
