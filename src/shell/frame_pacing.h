// The frame cap's arithmetic: how fast frames run and when the next one may start. The
// window backend sleeps to these deadlines, since vertical sync is not honoured by every
// driver (llvmpipe under Xvfb ignores it) and an idle launcher must not spin a core.
#pragma once

#include <chrono>

namespace qlm::shell {

using PacingClock = std::chrono::steady_clock;

// Frames per second to pace to: the display's refresh rate (0 or less: unknown, 60),
// kept within 24..500 and under the cap, or 10 while the window cannot be seen.
int paced_frame_rate(int refresh_rate, bool visible);

// Holds visible frames to at most `frames_per_second` (0: no cap) until changed: a software
// renderer's launcher slows its ambient animation this way while no one touches it.
void cap_frame_rate(int frames_per_second);

// The start of the next frame: one interval after `previous`, or one interval after `now`
// when a stall (or a long hidden spell) left `previous` too far behind or ahead, so that
// frames start afresh instead of racing to catch up.
PacingClock::time_point next_frame_deadline(PacingClock::time_point previous, PacingClock::time_point now,
                                            int frame_rate);

}  // namespace qlm::shell
