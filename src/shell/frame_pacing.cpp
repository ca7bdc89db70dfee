#include "shell/frame_pacing.h"

#include <algorithm>

namespace qlm::shell {

namespace {

constexpr int UNKNOWN_REFRESH_RATE = 60;
constexpr int HIDDEN_FRAME_RATE = 10;

}  // namespace

int paced_frame_rate(int refresh_rate, bool visible) {
    if (!visible) return HIDDEN_FRAME_RATE;
    if (refresh_rate <= 0) return UNKNOWN_REFRESH_RATE;
    return std::clamp(refresh_rate, 24, 500);
}

PacingClock::time_point next_frame_deadline(PacingClock::time_point previous, PacingClock::time_point now,
                                            int frame_rate) {
    auto interval =
        std::chrono::duration_cast<PacingClock::duration>(std::chrono::duration<double>(1.0 / std::max(frame_rate, 1)));
    auto next = previous + interval;
    if (next < now - interval || next > now + interval * 2) next = now + interval;
    return next;
}

}  // namespace qlm::shell
