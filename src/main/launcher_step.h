// One launcher frame as a step: the frame state, this frame's input snapshot and the time
// in; state changes and the effects the routine must carry out (start a worker, launch the
// game, raise the window, re-read the appearance, save a picture, close) out. Nothing here
// waits, draws, reads a clock or touches the system.
#pragma once

#include "main/worker_types.h"
#include "main/launcher_state.h"
#include "platform/clock.h"
#include "screen/screen.h"
#include "shell/input.h"
#include "updates/ticket_line.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace qlm::main {

// One frame's snapshot: the shell's keys and pointer, the window, and the time since start.
struct FrameInput : shell::FrameInput {
    float window_width = 1000;  // window points
    float window_height = 600;
    double seconds = 0;          // time since the shell started, read once for the frame
    bool window_visible = true;  // a hidden or minimised window is not drawn
};

// After the draw: keep going, wait for the world status, or save the frame and close.
struct CaptureDecision {
    enum class Kind { run_on, wait, save } kind = Kind::run_on;
    std::filesystem::path path;  // for save
};

// What the routine must do after the step, in this order: raise, start, launch, re-read,
// close; then draw when the window shows or a picture is due, and save it.
struct FrameEffects {
    bool raise_window = false;           // a sign-in was accepted: bring our window forward
    std::optional<WorkerJob> start_job;  // start a worker and keep its receiver as `worker`
    std::optional<ReadyGame> launch;     // launch_game, then apply_launch_result
    bool reread_appearance = false;      // load the appearance into the preview
    bool close = false;                  // end the launcher routine
    CaptureDecision capture;             // after the draw
};

// The whole frame's rules in their order: layout and pointer, the hub's messages, the news
// and overlay input, Escape, the screen step and the worker's events, then the preview's
// appearance timer and motion (advanced by `dt` seconds) and the capture decision.
FrameEffects step_frame(FrameState& frame, const FrameInput& input, MonotonicClock::time_point now, float dt);

// What a launch attempt leaves: close on success, the failure text on the message line.
FrameEffects apply_launch_result(LauncherState& state, const std::expected<void, Message>& result);

// Applies every waiting worker event in arrival order; true when `Exit` closed the launcher.
bool drain_worker_events(LauncherState& state, FrameEffects& effects);

// True while the screen shows an account: a ready record, or the ready previews' stand-in.
bool shows_account(const LauncherState& state);

// What the state shows this frame, the preview tools' stand-ins applied.
screen::LauncherView launcher_view(const FrameState& frame);

// Whether a launcher frame is drawn: always while the window can be seen; while it is
// minimised or hidden only when the frame is to be saved as a preview picture.
bool draws_frame(bool window_visible, CaptureDecision::Kind capture);

// On a software renderer the launcher holds itself to the ambient rate while nobody
// touches it, and runs at the display's pace for a moment after any input, so hover and
// drag are answered at once while the slow animation costs half the frames.
inline constexpr int AMBIENT_FRAME_RATE = 30;
inline constexpr double FULL_RATE_AFTER_INPUT_SECONDS = 0.5;

// True when this frame's input differs from the last frame's: the pointer moved, a key
// or button was pressed, or the button is held.
bool input_active(const shell::FrameInput& now, const shell::FrameInput& before);

// The frame-rate cap for the frame at `seconds` (0: none): none on a GPU, none within
// FULL_RATE_AFTER_INPUT_SECONDS of the last input, else the ambient rate.
int frame_rate_cap(bool software_renderer, double seconds, double last_input_seconds);

// Seconds a preview waits for the world status, counted from the shell's start.
inline constexpr double PREVIEW_STATUS_WAIT_SECONDS = 5.0;

CaptureDecision capture_decision(const LauncherState& state, bool hub_checking, double seconds_since_start);

// The session handed over on standard input in the resume mode: one ticket line as
// updates reads it (at most updates::MAX_TICKET_LINE_BYTES, ending with a line feed). Its
// fields are not judged here: the update refuses a ticket of the wrong form with a message.
std::optional<GameTicket> resume_ticket(const std::optional<std::string>& line);

}  // namespace qlm::main
