// The one window of the program: configuration, the paced frame loop, the frame's input,
// clocks and sizes, frame capture and window raising. One window per process, held in a
// global context like the drawing functions of shell/draw.h use.
#pragma once

#include "common/message.h"
#include "shell/input.h"
#include "shell/types.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::shell {

// A window icon: raw RGBA rows, top to bottom, exactly width * height * 4 bytes.
struct IconImage {
    int width = 0;
    int height = 0;
    std::span<const unsigned char> rgba;
};

struct WindowConfig {
    std::string title;
    int width = 1000;  // in window points
    int height = 600;
    bool resizable = true;
    bool high_dpi = true;
    int samples = 4;     // multisampling of the window's framebuffer; 0 or 1 for none
    // The same on a software renderer (unset: `samples`), where every sample is one more
    // fill of the whole window on the processor's cores.
    std::optional<int> software_samples;
    bool vsync = true;   // asked for; frames are paced by the shell either way
    std::vector<IconImage> icons;  // e.g. 16, 32 and 64 pixels square
};

// What the per-frame function wants after its frame.
enum class FrameAction { Continue, Close };

// Opens the window and runs `frame` once per displayed frame until it returns Close, then
// destroys the window. Fails before the first frame when the window or context cannot be made.
std::expected<void, Message> run_window(const WindowConfig& config, const std::function<FrameAction()>& frame);

// Lower-level steps of run_window, for tests and tools that drive frames themselves.
std::expected<void, Message> open_window(const WindowConfig& config);
void close_window();
bool window_is_open();
// Reads the window's events into this frame's input and starts drawing a frame.
void begin_frame();
// Flushes drawing, shows the frame and sleeps to the display's pace (about 10 Hz when hidden).
void end_frame();

// This frame's input snapshot.
const FrameInput& frame_input();
// Forgets this frame's presses, so that code later in the frame sees none.
void discard_presses();

// Seconds since the program started.
double time_since_start();
// Duration of the last whole frame in seconds (0 before the second frame).
float frame_time();

// A clock that runs by frames instead of by the wall, so that two runs draw the same
// pictures: time_since_start() is `start` up to and in a window's first frame and
// start + n * step in the n-th frame after it; frame_time() is `step` from the second
// frame. In a test build (QLM_TEST_HOOKS), QLM_SHELL_CLOCK set to "START" or "START+STEP"
// (seconds) puts each window that opens on it, and QLM_SHELL_RECORD, set to a folder,
// saves the frame at every tenth of a second of time_since_start() there as
// frame-0000.png, frame-0001.png, ... A player's build reads neither.
struct SteppedClock {
    double start = 0;
    double step = 0;
};
// The clock "START" or "START+STEP" names: both in seconds, 0 <= START <= 1e6,
// 0 <= STEP <= 10; nothing for any other text.
std::optional<SteppedClock> parse_stepped_clock(std::string_view text);

// Window size in points (device pixels divided by the display scale).
Vec2 window_size();
// Drawable size of the window in device pixels.
Vec2 drawable_size();
// Device pixels per window point: drawable size over window size (1 on a standard display).
float display_scale();
// False while the window is minimised or hidden: skip drawing then, timers still run.
bool window_visible();
// The display's refresh rate in Hz that frames are paced to (60 when unknown).
int frame_rate();
// Samples per pixel of the window's framebuffer (1 without multisampling).
int framebuffer_samples();

// The frame drawn so far (before end_frame), resolved, rows top to bottom, alpha 255.
std::expected<Image, Message> read_frame();
// Saves the frame drawn so far (before end_frame) as an RGB PNG of the drawable size,
// creating missing parent folders.
std::expected<void, Message> capture_frame(const std::filesystem::path& path);

// Raises and focuses the top-level window titled `title` (our own or another program's);
// false when no such window was found.
bool raise_window(std::string_view title);

// Sends everything batched and waits until the GPU has drawn it (for benchmarks).
void finish_drawing();

// Counters of the frame in progress (reset by begin_frame), for benchmarks.
struct FrameStats {
    int draw_calls = 0;  // GL draw calls issued
    int vertices = 0;    // stream vertices and mesh indices sent
};
FrameStats frame_stats();
// Counters of the last finished frame.
FrameStats last_frame_stats();

}  // namespace qlm::shell
