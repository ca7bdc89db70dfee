// The wait between frames: which one a system gets, and that it never wakes early. No
// upper bound on the wake-up is checked: a busy machine may wake anyone late. The fault the
// timer is for, Windows' plain sleep rounding up to the 15.6 ms tick, does not show under
// Wine (it sleeps on the host's clock), so the choice is tested on its own.
#include "platform/frame_wait.h"

#include "support/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace qlm::shell {
namespace {

using namespace std::chrono_literals;
using platform::FrameWaitKind;

// The 1 ms period speeds up the timer of the whole system (and its power use): it is asked
// for only when the high-resolution timer cannot be made, as on Windows before 10 1803.
TEST(FrameWait, TakesTheHighResolutionTimerElseTheOneMsPeriodElseTheTick) {
    struct Case {
        const char* what;
        bool timer_made, period_granted;
        FrameWaitKind kind;
        bool period_asked;
    };
    constexpr Case cases[] = {
        {.what = "Windows 10 1803 and later", .timer_made = true, .period_granted = true,
         .kind = FrameWaitKind::high_resolution_timer, .period_asked = false},
        {.what = "older Windows", .timer_made = false, .period_granted = true,
         .kind = FrameWaitKind::one_ms_period, .period_asked = true},
        {.what = "no timer and no winmm", .timer_made = false, .period_granted = false,
         .kind = FrameWaitKind::system_tick, .period_asked = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int timers = 0, periods = 0;
        auto kind = platform::choose_frame_wait([&] { ++timers; return c.timer_made; },
                                                [&] { ++periods; return c.period_granted; });
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(timers, 1);
        EXPECT_EQ(periods, c.period_asked ? 1 : 0);
    }
}

// Linux sleeps precisely on its own; Windows 10 1803 and later (and Wine 8, which takes the
// flag) give the high-resolution timer.
TEST(FrameWait, ThisSystemGivesItsBestWait) {
    platform::FrameWait wait;
    EXPECT_EQ(wait.kind(), test::ON_WINDOWS ? FrameWaitKind::high_resolution_timer : FrameWaitKind::precise_sleep);
}

TEST(FrameWait, NeverWakesBeforeItsDeadline) {
    platform::FrameWait wait;
    const std::chrono::steady_clock::duration offsets[] = {-5ms, 0ms, 1ms, 2500us, 7300us, 16667us, 50us};
    for (auto offset : offsets) {
        SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(offset).count()) + " us");
        const auto deadline = std::chrono::steady_clock::now() + offset;
        wait.sleep_until(deadline);
        EXPECT_GE(std::chrono::steady_clock::now(), deadline);
    }
    // Moved, it still holds what it was given and keeps its kind.
    const auto kind = wait.kind();
    platform::FrameWait moved = std::move(wait);
    EXPECT_EQ(moved.kind(), kind);
    const auto deadline = std::chrono::steady_clock::now() + 3ms;
    moved.sleep_until(deadline);
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

}  // namespace
}  // namespace qlm::shell
