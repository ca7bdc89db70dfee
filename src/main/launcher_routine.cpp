#include "main/launcher_routine.h"

#include "main/job_runner.h"
#include "main/launch_mode.h"
#include "main/launcher_step.h"
#include "platform/standard_input.h"
#include "screen/screen.h"
#include "shell/text.h"
#include "updates/launch.h"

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

bool is_local_sign_in_test(const ServiceProfile& profile) { return profile.kind == ServiceKind::local_sign_in_test; }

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

bool draws_frame(bool window_visible, CaptureDecision::Kind capture) {
    return window_visible || capture == CaptureDecision::Kind::save;
}

LauncherRoutine::LauncherRoutine(std::string argument, ServiceProfile profile, JobRunner run_job)
    : argument_(std::move(argument)), profile_(std::move(profile)),
      run_job_(run_job ? std::move(run_job)
                       : JobRunner([services = profile_](WorkerJob job, const EventSender& events) {
                             return main::run_job(std::move(job), services, events);
                         })),
      state_(initial_launcher_state(argument_, is_local_sign_in_test(profile_))) {}

shell::FrameAction LauncherRoutine::frame() {
    // The window's close button (or the desktop session ending) closes the launcher on any
    // screen, as Escape does where nothing else takes it.
    if (shell::frame_input().close_requested) {
        close();
        return shell::FrameAction::Close;
    }
    if (stage_ == Stage::first_frame) {
        switch (launch_mode(argument_)) {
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

    hub_ = hub::start_hub(is_local_sign_in_test(profile_));
    if (argument_ == "--preview-news") hub_->notes_open = true;
    state_ = initial_launcher_state(argument_, is_local_sign_in_test(profile_));
    stage_ = Stage::launcher;

    if (argument_ == "--resume") {
        // The status line keeps "Signing in" until the update's first progress.
        if (auto ticket = resume_ticket(platform::read_standard_input_line(RESUME_LINE_LIMIT)))
            state_.worker = start_worker(Update{*ticket}, run_job_);
    }
}

void LauncherRoutine::launcher_frame() {
    shell::Vec2 window = shell::window_size();
    ScreenLayout layout = compute_screen_layout(window.x, window.y);
    const shell::FrameInput& input = shell::frame_input();

    hub::poll_hub(*hub_);

    StepInput step;
    step.escape = input.escape;
    step.tab = input.tab;
    step.enter = input.enter;
    step.space = input.space;
    step.click = input.primary_pressed;
    step.pointer_x = input.pointer_x;
    step.pointer_y = input.pointer_y;
    step.window_width = window.x;
    step.window_height = window.y;
    step.now = MonotonicClock::now();
    if (state_.ready) {
        step.hub_took_input = screen::handle_hub_input(
            *hub_, to_design(layout.panel, input.pointer_x, input.pointer_y),
            to_design(layout.centre, input.pointer_x, input.pointer_y),
            to_design(layout.figure, input.pointer_x, input.pointer_y), input.primary_pressed, input);
    }

    carry_out(step_launcher(state_, step));
    if (stage_ == Stage::closed) return;

    shell::discard_presses();

    // Decided before drawing (it reads only state and clock), so that a hidden window can
    // skip the whole frame, the character's off-screen render included, and still save a
    // preview picture when one is due.
    bool checking = hub_->status.kind == hub::WorldStatus::Kind::checking;
    const double seconds = shell::time_since_start();
    CaptureDecision capture = capture_decision(state_, checking, seconds);
    if (!draws_frame(shell::window_visible(), capture.kind)) return;

    ViewItems items = view_items(state_);
    screen::LauncherView view{.hub = *hub_,
                              .resources = *resources_,
                              .layout = layout,
                              .pointer = to_design(layout.panel, input.pointer_x, input.pointer_y),
                              .pointer_pixels = {input.pointer_x, input.pointer_y},
                              .focus = state_.focus,
                              .session_user = items.session_user,
                              .message = items.message,
                              .status = {},
                              .account = {}};
    if (items.status) view.status = screen::StatusView{items.status->text, items.status->progress};
    if (items.account) view.account = screen::AccountView{items.account->username, items.account->version};
    view.seconds = static_cast<float>(seconds);
    view.now = step.now;
    screen::draw_launcher(view);

    if (capture.kind != CaptureDecision::Kind::save) return;
    auto saved = shell::capture_frame(capture.path);
    if (!saved) report(capture.path.string(), saved.error());
    close(saved ? 0 : 1);
}

void LauncherRoutine::carry_out(StepEffects effects) {
    if (effects.raise_window) shell::raise_window(WINDOW_TITLE);
    if (effects.start_job) state_.worker = start_worker(std::move(*effects.start_job), run_job_);
    if (effects.launch) {
        auto launched = updates::launch_game(*effects.launch);
        if (apply_launch_result(state_, launched).close) effects.close = true;
    }
    if (effects.close) close();
}

void LauncherRoutine::close(int status) {
    // A worker still running keeps its thread; its sends simply find no receiver.
    state_.worker.reset();
    state_.cancel.reset();
    state_.session.reset();
    state_.ready.reset();
    hub_.reset();
    resources_.reset();  // GL objects go while the window still exists
    exit_status_ = status;
    stage_ = Stage::closed;
}

}  // namespace qlm::main
