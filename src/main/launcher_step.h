// One launcher frame as a pure step: the state and this frame's input in, state changes and
// the effects the routine must carry out (start a worker, launch the game, raise the window,
// close) out. Nothing here waits, draws or touches the system.
#pragma once

#include "main/worker_types.h"
#include "main/launcher_state.h"
#include "platform/clock.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::main {

// The parts of one frame that the state machine reads.
struct StepInput {
    bool escape = false;  // keys pressed this frame
    bool tab = false;
    bool enter = false;
    bool space = false;
    bool click = false;   // primary button went down this frame
    float pointer_x = 0;  // window points
    float pointer_y = 0;
    float window_width = 1000;  // window points
    float window_height = 600;
    MonotonicClock::time_point now{};
    bool hub_took_input = false;  // handle_hub_input consumed this frame's click and Escape
};

// What the routine must do after the step, in this order: raise, start, launch, close.
struct StepEffects {
    bool raise_window = false;          // a sign-in was accepted: bring our window forward
    std::optional<WorkerJob> start_job;  // start a worker and keep its receiver as `worker`
    std::optional<ReadyGame> launch;     // launch_game, then apply_launch_result
    bool close = false;                  // end the launcher routine
};

// Escape, the screen step and the event drain of one frame.
StepEffects step_launcher(LauncherState& state, const StepInput& input);

// What a launch attempt leaves: close on success, the failure text on the message line.
StepEffects apply_launch_result(LauncherState& state, const std::expected<void, Message>& result);

// Applies every waiting worker event in arrival order; true when `Exit` closed the launcher.
bool drain_worker_events(LauncherState& state, StepEffects& effects);

// Status line while a worker runs.
struct StatusItem {
    std::string text;
    float progress = 0;
};

// Signed-in account shown beside the hub.
struct AccountItem {
    std::string username;
    std::string version;
};

// The state-dependent items of the screen's view, preview overrides applied.
struct ViewItems {
    std::optional<std::string> session_user;
    Message message;
    std::optional<StatusItem> status;
    std::optional<AccountItem> account;
};
ViewItems view_items(const LauncherState& state);

// After the draw: keep going, wait for the world status, or save the frame and close.
struct CaptureDecision {
    enum class Kind { run_on, wait, save } kind = Kind::run_on;
    std::filesystem::path path;  // for save
};
CaptureDecision capture_decision(const LauncherState& state, bool hub_checking, double seconds_since_start);

// Seconds a preview waits for the world status, counted from the shell's start.
inline constexpr double PREVIEW_STATUS_WAIT_SECONDS = 5.0;

// The session handed over on standard input in the resume mode: one line of at most 1024
// bytes, ending with a line feed, holding one `GameTicket` object. Its fields are not judged
// here: the update refuses a ticket of the wrong form with a message.
inline constexpr std::size_t RESUME_LINE_LIMIT = 1024;
std::optional<GameTicket> resume_ticket(const std::optional<std::string>& line);

}  // namespace qlm::main
