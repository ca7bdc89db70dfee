// The parts of the window that are the same over every backend.
#include "shell/context.h"
#include "shell/frame_book.h"
#include "shell/frame_pacing.h"
#include "shell/window.h"
#include "shell/backend/test_hooks.h"
#include "platform/frame_wait.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qlm::shell {

namespace {

// Taken when the program image is loaded, which is as close to "since start" as we get.
const std::chrono::steady_clock::time_point program_start = std::chrono::steady_clock::now();

struct FrameBook {
    FrameInput input;
    PacingClock::time_point last_frame_start{};
    bool had_frame = false;
    float frame_seconds = 0;
    PacingClock::time_point next_deadline{};
    FrameStats stats;
    FrameStats last_stats;
    std::optional<SteppedClock> clock;
    std::int64_t frames_started = 0;
    std::filesystem::path recording;  // empty: none
    int frames_recorded = 0;
    // Held while the window can be seen: on Windows a timer or the system's 1 ms period,
    // which a hidden window's 10 frames a second do not need.
    std::optional<platform::FrameWait> wait;
};

FrameBook book;

// Tenths of a second recorded: the first at the clock's first frame, then one a tenth.
constexpr double RECORDING_INTERVAL = 0.1;

std::optional<double> parse_seconds(std::string_view text, double most) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(value >= 0) || !(value <= most)) return std::nullopt;
    return value;
}

// A hidden window's frames are not recorded: nobody sees them. A microsecond of slack lets a step written in decimals, such as 0.0333333333, land on every tenth.
void record_frame() {
    if (book.recording.empty() || !window_visible()) return;
    const double due = book.clock ? book.clock->start : 0;
    if (time_since_start() + 1e-6 < due + RECORDING_INTERVAL * book.frames_recorded) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", book.frames_recorded);
    if (auto saved = capture_frame(book.recording / name); !saved) {
        std::fprintf(stderr, "The frame recording stops: %s\n", saved.error().c_str());
        book.recording.clear();
        return;
    }
    // A late frame is saved once, under the first number due; the numbers it missed are
    // skipped, so that a file's number still tells its time.
    while (time_since_start() + 1e-6 >= due + RECORDING_INTERVAL * book.frames_recorded) ++book.frames_recorded;
}

}  // namespace

std::optional<Message> window_config_problem(const WindowConfig& config) {
    if (config.width <= 0 || config.height <= 0) return Message("The window size is not valid.");
    auto fits = [](const IconImage& icon) {
        return icon.width > 0 && icon.height > 0 && icon.width <= 1024 && icon.height <= 1024 &&
               icon.rgba.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
    };
    for (const auto& icon : config.icons)
        if (!fits(icon)) return Message("A window icon does not match its size.");
    return std::nullopt;
}

std::optional<SteppedClock> parse_stepped_clock(std::string_view text) {
    const std::size_t plus = text.find('+');
    auto start = parse_seconds(text.substr(0, plus), 1e6);
    if (!start) return std::nullopt;
    if (plus == std::string_view::npos) return SteppedClock{*start, 0};
    auto step = parse_seconds(text.substr(plus + 1), 10);
    if (!step) return std::nullopt;
    return SteppedClock{*start, *step};
}

void book_window_opened() {
    book = FrameBook{};
    book.next_deadline = PacingClock::now();
    book.clock = backend::hooked_clock();
    book.recording = backend::hooked_recording_folder();
}

void book_window_closed() { book.wait.reset(); }

void book_frame_started(FrameInput& incoming) {
    auto now = PacingClock::now();
    if (book.had_frame)
        book.frame_seconds = book.clock ? static_cast<float>(book.clock->step)
                                        : std::chrono::duration<float>(now - book.last_frame_start).count();
    ++book.frames_started;
    book.last_frame_start = now;
    book.had_frame = true;
    book.input = incoming;
    incoming.discard_presses();
    incoming.close_requested = false;
    book.stats = {};
}

void end_frame() {
    if (!window_is_open()) return;
    flush();
    record_frame();
    const bool visible = window_visible();
    // A hidden window that drew nothing has nothing to present; under a software renderer
    // presenting alone keeps every rasterising thread waking.
    if (visible || book.stats.draw_calls > 0) present_frame();
    book.last_stats = book.stats;
    const int rate = paced_frame_rate(display_refresh_rate(), visible);
    book.next_deadline = next_frame_deadline(book.next_deadline, PacingClock::now(), rate);
    if (!visible) book.wait.reset();
    else if (!book.wait) book.wait.emplace();
    if (book.wait) book.wait->sleep_until(book.next_deadline);
    else std::this_thread::sleep_until(book.next_deadline);
}

int frame_rate() { return paced_frame_rate(display_refresh_rate(), true); }

const FrameInput& frame_input() { return book.input; }
void discard_presses() { book.input.discard_presses(); }
float frame_time() { return book.frame_seconds; }
FrameStats frame_stats() { return book.stats; }
FrameStats last_frame_stats() { return book.last_stats; }

void count_draw_call(int vertices) {
    ++book.stats.draw_calls;
    book.stats.vertices += vertices;
}

std::expected<void, Message> run_window(const WindowConfig& config, const std::function<FrameAction()>& frame) {
    if (auto opened = open_window(config); !opened) return opened;
    for (;;) {
        begin_frame();
        FrameAction action = frame();
        if (action == FrameAction::Close) break;
        end_frame();
    }
    close_window();
    return {};
}

double time_since_start() {
    if (book.clock) {
        const auto steps = static_cast<double>(std::max<std::int64_t>(book.frames_started - 1, 0));
        return book.clock->start + book.clock->step * steps;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - program_start).count();
}

float display_scale() {
    Vec2 points = window_size();
    Vec2 pixels = drawable_size();
    if (points.x <= 0 || pixels.x <= 0) return 1.0f;  // minimised windows can report 0 x 0
    return pixels.x / points.x;
}

}  // namespace qlm::shell
