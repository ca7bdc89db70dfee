// How far apart frames come: a histogram of the intervals between the starts of a paced
// window's frames, and of a plain sleep to the same deadlines (the wait the window had
// before it held a frame wait). Built by both presets; scripts/bench runs both builds and
// puts the rows in one table. Timed here, not by Google Benchmark, which a Windows build
// does not have.
//
//   qlm_frame_intervals FRAMES     two Markdown rows: the window's frames, the plain sleep
//   qlm_frame_intervals --heading  the section's heading, its note and the table's head
#include "platform/frame_wait.h"
#include "platform/target.h"
#include "shell/shell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qlm;
using Clock = std::chrono::steady_clock;

// Bucket edges in milliseconds: a 15.6 ms system tick puts a 60 Hz frame at 15.6 or 31.2.
constexpr double EDGES[] = {15, 16, 16.5, 17, 18, 20, 25, 35};
// Eight edges bound nine buckets, since the values below 15 and those from 35 up each have an
// open-ended one.
constexpr int BUCKETS = static_cast<int>(std::size(EDGES)) + 1;

const char* kind_name(platform::FrameWaitKind kind) {
    switch (kind) {
    case platform::FrameWaitKind::precise_sleep: return "the system's sleep";
    case platform::FrameWaitKind::high_resolution_timer: return "high-resolution timer";
    case platform::FrameWaitKind::one_ms_period: return "sleep at a 1 ms timer period";
    case platform::FrameWaitKind::system_tick: return "sleep at the system tick";
    }
    return "?";
}

// N starts give N - 1 intervals, and an empty or single-entry list gives none. Counting i up from
// 1 avoids a size() - 1 that would wrap on an empty list.
std::vector<double> intervals_ms(const std::vector<Clock::time_point>& starts) {
    std::vector<double> out;
    for (std::size_t i = 1; i < starts.size(); ++i)
        out.push_back(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
    return out;
}

// Needs at least one interval, because size() - 1 below would wrap on an empty list. The list is
// taken by value so that it can be sorted here.
void print_row(const std::string& what, std::vector<double> intervals) {
    int counts[BUCKETS] = {};
    // upper_bound finds the first edge above ms, so an interval equal to an edge falls in the
    // bucket that starts there: 16.0 goes to 16–16.5, 16.67 to 16.5–17, and 40 finds no edge and
    // lands in the last.
    for (double ms : intervals) ++counts[std::upper_bound(std::begin(EDGES), std::end(EDGES), ms) - std::begin(EDGES)];
    std::sort(intervals.begin(), intervals.end());
    // The index is rounded down, with no interpolation: of 600 sorted intervals, counted from 0,
    // the median is entry 299 and the p99 entry 593.
    auto at = [&](double share) { return intervals[static_cast<std::size_t>(share * static_cast<double>(intervals.size() - 1))]; };
    std::printf("| %.*s | %s | %zu | %.2f | %.2f |", static_cast<int>(platform::RELEASE_PLATFORM_NAME.size()),
                platform::RELEASE_PLATFORM_NAME.data(), what.c_str(), intervals.size(), at(0.5), at(0.99));
    for (int count : counts) std::printf(" %.1f |", 100.0 * count / static_cast<double>(intervals.size()));
    std::printf("\n");
}

// The five fixed columns and the one per bucket must stay in step with the cells print_row writes.
void print_heading() {
    std::printf(
        "\n## Frame intervals\n\n"
        "`bench/timed/frame_intervals.cpp` from the default and the windows preset (the Windows one under Wine 8): "
        "the time between the starts of a paced window's frames (a 320x200 window that clears and shows each "
        "frame, paced to the display's rate, 60 Hz under Xvfb), and between the wake-ups of a plain "
        "`sleep_until` to the same deadlines, the wait the window had before. Share of intervals per bucket, "
        "in per cent. On Windows a plain sleep rounds up to the system tick (15.6 ms), so a 60 Hz frame would "
        "come 15.6 or 31.2 ms apart. Under Wine it does not: Wine sleeps on the host's clock, to the whole "
        "millisecond (16 or 17 ms for a 60 Hz deadline), so the Windows rows here say little about a real "
        "Windows: they show that the timer paces, not what it gains there.\n\n");
    std::printf("| build | wait | intervals | median ms | p99 ms |");
    double low = 0;
    // A low of 0 marks the first edge, which works because every edge is above 0; after the loop
    // it holds 35 for the open last column.
    for (double edge : EDGES) {
        if (low == 0) std::printf(" < %g |", edge);
        else std::printf(" %g–%g |", low, edge);
        low = edge;
    }
    std::printf(" ≥ %g |\n|---|---|---|---|---|", low);
    for (int i = 0; i < BUCKETS; ++i) std::printf("---|");
    std::printf("\n");
}

int measure(int frames) {
    shell::WindowConfig config;
    config.title = "Quellmoor Launcher frame intervals";
    config.width = 320;
    config.height = 200;
    config.resizable = false;
    if (auto opened = shell::open_window(config); !opened)
        return std::fprintf(stderr, "frame_intervals: %s\n", opened.error().c_str()), 1;
    // Read while the window is open, as the sleeps below reuse it after the window has closed.
    const int rate = shell::frame_rate();
    std::vector<Clock::time_point> starts;
    // One pass more than frames, so that exactly that many intervals come out.
    for (int i = 0; i <= frames; ++i) {
        shell::begin_frame();
        starts.push_back(Clock::now());
        shell::clear(shell::Color{20, 30, 40, 255});
        shell::end_frame();
    }
    shell::close_window();
    const char* window_wait = kind_name(platform::FrameWait().kind());

    // At 60 Hz this is about 16.67 ms, cut down to whole clock ticks.
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    std::vector<Clock::time_point> wakes;
    auto deadline = Clock::now();
    for (int i = 0; i <= frames; ++i) {
        // Each deadline follows from the last one, not from the wake-up, so lateness does not add
        // up: waking 3 ms late once shows as about 19.67 and then 13.67 ms.
        deadline += interval;
        std::this_thread::sleep_until(deadline);
        wakes.push_back(Clock::now());
    }
    print_row(std::string("window at ") + std::to_string(rate) + " Hz: " + window_wait, intervals_ms(starts));
    print_row("plain sleep_until, " + std::to_string(rate) + " Hz deadlines", intervals_ms(wakes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: qlm_frame_intervals FRAMES | --heading\n"
        "Paces a small window for FRAMES frames, then sleeps plainly to as many deadlines of the\n"
        "same rate, and prints the histograms of both as two Markdown table rows (needs a display).\n"
        "  --heading   prints the section's heading, its note and the table's head\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return std::fputs(usage, stdout), 0;
    if (argc == 2 && std::strcmp(argv[1], "--heading") == 0) return print_heading(), 0;
    if (argc != 2) return std::fputs(usage, stderr), 2;
    char* end = nullptr;
    const long frames = std::strtol(argv[1], &end, 10);
    // Empty text parses as 0 and fails the lower limit, an overflowing number is clamped to the
    // largest long and fails the upper one, and "12x" leaves end on the x. Two or more frames also
    // keep print_row's list from being empty.
    if (*end != '\0' || frames < 2 || frames > 100000) return std::fputs(usage, stderr), 2;
    return measure(static_cast<int>(frames));
}
