// The frame cap's arithmetic on made-up clock readings: no window, no sleeping.
#include "shell/frame_pacing.h"

#include <gtest/gtest.h>

namespace qlm::shell {
namespace {

using namespace std::chrono_literals;

TEST(FramePacing, RateFollowsTheDisplayWithinBounds) {
    struct Case { int refresh; bool visible; int rate; };
    constexpr Case cases[] = {
        {.refresh = 60, .visible = true, .rate = 60},   {.refresh = 144, .visible = true, .rate = 144},
        {.refresh = 0, .visible = true, .rate = 60},    {.refresh = -1, .visible = true, .rate = 60},
        {.refresh = 12, .visible = true, .rate = 24},   {.refresh = 1000, .visible = true, .rate = 500},
        {.refresh = 144, .visible = false, .rate = 10}, {.refresh = 0, .visible = false, .rate = 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paced_frame_rate(c.refresh, c.visible), c.rate) << c.refresh << (c.visible ? " shown" : " hidden");
}

TEST(FramePacing, DeadlinesKeepTheirBeatAndRestartAfterAStall) {
    const PacingClock::time_point start{1000s};  // frames at 10 per second: 100 ms apart
    struct Case { const char* what; PacingClock::duration previous, now, next; };
    const Case cases[] = {
        {.what = "on time: one interval on", .previous = 0ms, .now = 50ms, .next = 100ms},
        {.what = "a little late: the beat holds", .previous = 0ms, .now = 150ms, .next = 100ms},
        {.what = "stalled: start afresh from now", .previous = 0ms, .now = 450ms, .next = 550ms},
        {.what = "far ahead (clock jumped back): from now", .previous = 900ms, .now = 0ms, .next = 100ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_frame_deadline(start + c.previous, start + c.now, 10), start + c.next) << c.what;
    EXPECT_EQ(next_frame_deadline(start, start, 0), start + 1s) << "no rate is never a division by zero";
}

}  // namespace
}  // namespace qlm::shell
