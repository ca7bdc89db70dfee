// The parts of the window that are the same over every backend.
#include "shell/context.h"
#include "shell/frame_book.h"
#include "shell/frame_pacing.h"
#include "shell/window.h"

#include <chrono>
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
};

FrameBook book;

}  // namespace

void book_window_opened() {
    book = FrameBook{};
    book.next_deadline = PacingClock::now();
}

void book_frame_started(FrameInput& incoming) {
    auto now = PacingClock::now();
    if (book.had_frame) book.frame_seconds = std::chrono::duration<float>(now - book.last_frame_start).count();
    book.last_frame_start = now;
    book.had_frame = true;
    book.input = incoming;
    incoming.discard_presses();
    incoming.close_requested = false;
    book.stats = {};
}

void book_frame_ended(int refresh_rate, bool visible) {
    book.last_stats = book.stats;
    int rate = paced_frame_rate(refresh_rate, visible);
    book.next_deadline = next_frame_deadline(book.next_deadline, PacingClock::now(), rate);
    std::this_thread::sleep_until(book.next_deadline);
}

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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - program_start).count();
}

float display_scale() {
    Vec2 points = window_size();
    Vec2 pixels = drawable_size();
    if (points.x <= 0 || pixels.x <= 0) return 1.0f;  // minimised windows can report 0 x 0
    return pixels.x / points.x;
}

}  // namespace qlm::shell
