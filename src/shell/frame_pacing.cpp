#include "shell/frame_pacing.h"

#include <algorithm>

namespace qlm::shell {

namespace {

constexpr int UNKNOWN_REFRESH_RATE = 60;
constexpr int HIDDEN_FRAME_RATE = 10;

// Written and read on the window thread only.
int frame_rate_cap = 0;

}  // namespace

int paced_frame_rate(int refresh_rate, bool visible) {
    if (!visible) return HIDDEN_FRAME_RATE;
    const int rate = refresh_rate <= 0 ? UNKNOWN_REFRESH_RATE : std::clamp(refresh_rate, 24, 500);
    return frame_rate_cap > 0 ? std::min(rate, frame_rate_cap) : rate;
}

void cap_frame_rate(int frames_per_second) { frame_rate_cap = std::max(frames_per_second, 0); }

PacingClock::time_point next_frame_deadline(PacingClock::time_point previous, PacingClock::time_point now,
                                            int frame_rate) {
    auto interval =
        std::chrono::duration_cast<PacingClock::duration>(std::chrono::duration<double>(1.0 / std::max(frame_rate, 1)));
    auto next = previous + interval;
    if (next < now - interval || next > now + interval * 2) next = now + interval;
    return next;
}

}  // namespace qlm::shell
