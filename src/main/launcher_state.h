// Everything the launcher screen remembers between frames, as plain data: the launcher's
// own fields, the news and world status, and the character preview. The screen resources,
// which hold GPU objects, stay with the routine (launcher_routine.h).
#pragma once

#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "hub/hub.h"
#include "main/launch_mode.h"
#include "main/worker_types.h"
#include "platform/clock.h"
#include "screen/preview_state.h"
#include "screen/screen.h"

#include <optional>
#include <string>
#include <string_view>

namespace qlm::main {

inline constexpr std::string_view WINDOW_TITLE = "Quellmoor Launcher";
inline constexpr std::string_view STATUS_SIGNING_IN = "Signing in";
inline constexpr std::string_view STATUS_FINISH_IN_BROWSER = "Finish in browser (Esc to cancel)";
inline constexpr std::string_view STATUS_CANCELLING = "Cancelling sign-in";
inline constexpr std::string_view STATUS_LOGGING_OUT = "Logging out";
inline constexpr std::string_view SESSION_EXPIRED = "Session expired. Please log in.";
// Seconds after the update check began at which the ready screen gives up its session.
inline constexpr long long SESSION_LIFETIME_SECONDS = 830;

using screen::SignInFocus;

struct LauncherState {
    LaunchMode mode = LaunchMode::normal;            // what the first argument asked for

    std::optional<GameTicket> session;               // only a local sign-in test makes one
    std::optional<ReadyGame> ready;                  // a finished update check
    std::optional<EventReceiver> worker;             // present while a worker runs
    std::optional<Sender<CancelRequest>> cancel;     // until SignInAccepted or the run ends
    SignInFocus focus = SignInFocus::log_in;         // the sign-in screen's keyboard choice
    Message message;                                 // message line; empty = none
    std::string status_text{STATUS_SIGNING_IN};
    float status_progress = 0;
};

// Which screen the fields select.
enum class Screen { sign_in, working, local_session, ready };
Screen screen_of(const LauncherState& state);

// A fresh launcher screen in `mode`, with the initial values of every field.
LauncherState initial_launcher_state(LaunchMode mode);

// The whole state of one launcher frame.
struct FrameState {
    LauncherState launcher;
    hub::HubState news;             // stories, world status, the patch-notes overlay
    screen::PreviewState preview;   // the character preview's drag, facing, motion and look
    float seconds = 0;              // time since start at the last step, for the drawing
    ScreenLayout layout;            // the window's layout at the last step
    shell::Vec2 pointer;            // the pointer at the last step, in window points
};

// The frame state of a new launcher screen: the launcher's initial values, `news` (the
// patch notes open from the start for the news preview), and a preview showing the look
// read from the settings file now.
FrameState initial_frame_state(LaunchMode mode, hub::HubState news, MonotonicClock::time_point now);

}  // namespace qlm::main
