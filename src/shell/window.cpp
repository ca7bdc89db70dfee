// The parts of the window that are the same over every backend.
#include "shell/window.h"

#include <chrono>

namespace qlm::shell {

namespace {

// Taken when the program image is loaded, which is as close to "since start" as we get.
const std::chrono::steady_clock::time_point program_start = std::chrono::steady_clock::now();

}  // namespace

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
