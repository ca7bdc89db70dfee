#include "main/launcher_routine.h"

#include "appearance/load_appearance.h"
#include "hub/hub.h"
#include "main/job_runner.h"
#include "main/launch_mode.h"
#include "platform/file_names.h"
#include "platform/standard_input.h"
#include "screen/screen.h"
#include "shell/draw.h"
#include "shell/frame_pacing.h"
#include "shell/text.h"
#include "updates/launch.h"
#include "updates/ticket_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qlm::main {

namespace {

constexpr int GLYPH_SIZES[] = {16, 17, 18, 19, 21, 22, 26, 29, 32, 42};

void report(std::string_view what, std::string_view why) {
    std::fprintf(stderr, "quellmoor-launcher: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(why.size()), why.data());
}

// The real job runner, for the profile's services.
JobRunner job_runner_for(const ServiceProfile& profile) {
    return [profile](WorkerJob job, const EventSender& events) { return main::run_job(std::move(job), profile, events); };
}

FrameInput snapshot_input() {
    FrameInput input;
    static_cast<shell::FrameInput&>(input) = shell::frame_input();
    const shell::Vec2 window = shell::window_size();
    input.window_width = window.x;
    input.window_height = window.y;
    input.seconds = shell::time_since_start();
    input.window_visible = shell::window_visible();
    return input;
}

}  // namespace

std::vector<int> prefill_sizes(float display_scale) {
    std::vector<int> sizes;
    for (int n : GLYPH_SIZES) {
        double size = std::ceil(static_cast<double>(display_scale) * n);
        if (std::isnan(size)) size = 0;
        sizes.push_back(static_cast<int>(std::clamp(size, 0.0, 65535.0)));
    }
    return sizes;
}

LauncherRoutine::LauncherRoutine(std::string argument, ServiceProfile profile, JobRunner run_job, FrameClock clock)
    : mode_(launch_mode(argument)), profile_(std::move(profile)),
      run_job_(run_job ? std::move(run_job) : job_runner_for(profile_)),
      clock_(clock ? std::move(clock) : FrameClock([] { return MonotonicClock::now(); })) {
    frame_.launcher = initial_launcher_state(mode_);
}

shell::FrameAction LauncherRoutine::frame() {
    // The window's close button (or the desktop session ending) closes the launcher on any
    // screen, as Escape does where nothing else takes it.
    if (shell::frame_input().close_requested) {
        close();
        return shell::FrameAction::Close;
    }
    if (stage_ == Stage::first_frame) {
        switch (mode_) {
        case LaunchMode::studio_preview: {
            auto saved = studio::save_studio_preview();
            if (!saved) report(studio::PREVIEW_PATH, saved.error());
            close(saved ? 0 : 1);
            return shell::FrameAction::Close;
        }
        case LaunchMode::normal:
            intro_.emplace(shell::time_since_start());
            stage_ = Stage::intro;
            break;
        default: start_up(); break;
        }
    }
    if (stage_ == Stage::intro) {
        if (intro_->play_frame(shell::time_since_start(), shell::frame_input()))
            return shell::FrameAction::Continue;
        // The key or click that skipped the intro must not act on the first launcher frame.
        shell::discard_presses();
        intro_.reset();
        start_up();
    }
    if (stage_ == Stage::launcher) launcher_frame();
    return stage_ == Stage::closed ? shell::FrameAction::Close : shell::FrameAction::Continue;
}

void LauncherRoutine::start_up() {
    for (int size : prefill_sizes(shell::display_scale()))
        if (size > 0) shell::prefill_glyphs(shell::builtin_font(), size, shell::PRINTABLE_ASCII);

    auto resources = screen::load_screen_resources();
    if (!resources) {
        report("start-up", resources.error());
        close(1);
        return;
    }
    resources_ = std::move(*resources);

    frame_ = initial_frame_state(mode_, hub::start_hub(profile_), clock_());
    stage_ = Stage::launcher;

    if (mode_ == LaunchMode::resume) {
        // The status line keeps "Signing in" until the update's first progress.
        if (auto ticket = resume_ticket(platform::read_standard_input_line(updates::MAX_TICKET_LINE_BYTES)))
            frame_.launcher.worker = start_worker(Update{*ticket}, run_job_);
    }
}

void LauncherRoutine::launcher_frame() {
    const FrameInput input = snapshot_input();
    if (input_active(input, last_input_)) last_input_seconds_ = input.seconds;
    last_input_ = input;
    shell::cap_frame_rate(
        frame_rate_cap(shell::renderer_kind() == shell::RendererKind::software, input.seconds, last_input_seconds_));
    FrameEffects effects = step_frame(frame_, input, clock_(), shell::frame_time());
    carry_out(effects);
    if (stage_ == Stage::closed) return;

    shell::discard_presses();

    // A hidden window skips the whole frame, the character's off-screen render included,
    // and still saves a preview picture when one is due.
    if (!draws_frame(input.window_visible, effects.capture.kind)) return;
    screen::draw_launcher(launcher_view(frame_), frame_.news, frame_.preview, *resources_);

    if (effects.capture.kind != CaptureDecision::Kind::save) return;
    auto saved = shell::capture_frame(effects.capture.path);
    if (!saved) report(platform::utf8_from_path(effects.capture.path), saved.error());
    close(saved ? 0 : 1);
}

void LauncherRoutine::carry_out(FrameEffects& effects) {
    if (effects.raise_window) shell::raise_window(WINDOW_TITLE);
    if (effects.start_job) frame_.launcher.worker = start_worker(std::move(*effects.start_job), run_job_);
    if (effects.launch) {
        auto launched = updates::launch_game(*effects.launch);
        if (apply_launch_result(frame_.launcher, launched).close) effects.close = true;
    }
    if (effects.reread_appearance) frame_.preview.appearance = appearance::load_appearance();
    if (effects.close) close();
}

void LauncherRoutine::close(int status) {
    // A worker still running keeps its thread; its sends simply find no receiver.
    frame_.launcher.worker.reset();
    frame_.launcher.cancel.reset();
    frame_.launcher.session.reset();
    frame_.launcher.ready.reset();
    frame_.news = {};
    resources_.reset();  // GL objects go while the window still exists
    exit_status_ = status;
    stage_ = Stage::closed;
}

}  // namespace qlm::main
