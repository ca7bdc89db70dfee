// Everything the launcher screen remembers between frames, apart from the hub and the
// screen resources, which the routine keeps beside it (launcher_routine.h).
#pragma once

#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "main/worker_types.h"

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

struct LauncherState {
    std::string argument;             // first command-line argument, empty if none
    bool preview = false;             // argument is a "--preview..." of 9 bytes or more
    bool local_sign_in_test = false;  // build option, handed to sign-in, log-out and hub

    std::optional<GameTicket> session;               // only a local sign-in test makes one
    std::optional<ReadyGame> ready;                  // a finished update check
    std::optional<EventReceiver> worker;             // present while a worker runs
    std::optional<Sender<CancelRequest>> cancel;     // until SignInAccepted or the run ends
    int focus = 0;                                   // 0 "Log in to Quellmoor", 1 "Create an account"
    Message message;                                 // message line; empty = none
    std::string status_text{STATUS_SIGNING_IN};
    float status_progress = 0;
};

// Which screen the fields select.
enum class Screen { sign_in, working, local_session, ready };
Screen screen_of(const LauncherState& state);

// A fresh launcher screen for `argument`, with the initial values of every field.
LauncherState initial_launcher_state(std::string argument, bool local_sign_in_test);

}  // namespace qlm::main
