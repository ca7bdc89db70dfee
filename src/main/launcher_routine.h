// The launcher routine the window shell runs once per frame: first-frame path by argument,
// the studio intro, launcher start-up, then one launcher frame after another until it closes.
// A launcher frame is: snapshot the input, step_frame (launcher_step.h), carry out its
// effects, draw the state.
#pragma once

#include "common/service_profile.h"
#include "main/launcher_state.h"
#include "main/launcher_step.h"
#include "main/worker.h"
#include "platform/clock.h"
#include "screen/resources.h"
#include "shell/window.h"
#include "studio/studio_intro.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlm::main {

// The monotonic clock the routine reads once per frame; tests step their own.
using FrameClock = std::function<MonotonicClock::time_point()>;

class LauncherRoutine {
public:
    // `run_job` runs the workers' jobs (empty: the real job runner for `profile`); `clock`
    // gives the frame's time (empty: the monotonic clock).
    LauncherRoutine(std::string argument, ServiceProfile profile, JobRunner run_job = {}, FrameClock clock = {});

    // One shell frame; Close once the launcher has closed.
    shell::FrameAction frame();

    // Exit status for the process: 0, or 1 when start-up or a preview picture failed.
    int exit_status() const { return exit_status_; }

    // The launcher's state as the last frame left it.
    const LauncherState& state() const { return frame_.launcher; }

private:
    enum class Stage { first_frame, intro, launcher, closed };

    void start_up();
    void launcher_frame();
    void carry_out(FrameEffects& effects);
    void close(int status = 0);

    Stage stage_ = Stage::first_frame;
    LaunchMode mode_;
    ServiceProfile profile_;
    JobRunner run_job_;
    FrameClock clock_;
    std::optional<studio::IntroPlayer> intro_;
    FrameState frame_;
    std::optional<screen::ScreenResources> resources_;
    shell::FrameInput last_input_;   // the previous launcher frame's, to tell input from stillness
    double last_input_seconds_ = 0;  // when input last came in
    int exit_status_ = 0;
};

// The glyph sizes start-up fills ahead: ceil(d * n) for the screen's text sizes n, clamped
// to 0..65535, for a display scale d.
std::vector<int> prefill_sizes(float display_scale);

}  // namespace qlm::main
