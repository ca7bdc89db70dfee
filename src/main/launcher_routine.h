// The launcher routine the window shell runs once per frame: first-frame path by argument,
// the studio intro, launcher start-up, then one launcher frame after another until it closes.
// The decisions are made by step_launcher (launcher_step.h); this carries them out.
#pragma once

#include "common/service_profile.h"
#include "hub/hub.h"
#include "main/launcher_state.h"
#include "main/launcher_step.h"
#include "main/worker.h"
#include "screen/resources.h"
#include "shell/window.h"
#include "studio/studio_intro.h"

#include <optional>
#include <string>
#include <vector>

namespace qlm::main {

// Whether a launcher frame is drawn: always while the window can be seen; while it is
// minimised or hidden only when the frame is to be saved as a preview picture.
bool draws_frame(bool window_visible, CaptureDecision::Kind capture);

class LauncherRoutine {
public:
    // `run_job` runs the workers' jobs; empty means the real job runner on `profile`.
    LauncherRoutine(std::string argument, ServiceProfile profile, JobRunner run_job = {});

    // One shell frame; Close once the launcher has closed.
    shell::FrameAction frame();

    // Exit status for the process: 0, or 1 when start-up or a preview picture failed.
    int exit_status() const { return exit_status_; }

    // The launcher's state as the last frame left it.
    const LauncherState& state() const { return state_; }

private:
    enum class Stage { first_frame, intro, launcher, closed };

    void start_up();
    void launcher_frame();
    void carry_out(StepEffects effects);
    void close(int status = 0);

    Stage stage_ = Stage::first_frame;
    std::string argument_;
    ServiceProfile profile_;
    JobRunner run_job_;
    std::optional<studio::IntroPlayer> intro_;
    LauncherState state_;
    std::optional<hub::HubState> hub_;
    std::optional<screen::ScreenResources> resources_;
    int exit_status_ = 0;
};

// The glyph sizes start-up fills ahead: ceil(d * n) for the screen's text sizes n, clamped
// to 0..65535, for a display scale d.
std::vector<int> prefill_sizes(float display_scale);

}  // namespace qlm::main
