// What the frame loop asks a background worker to do, what the worker reports back, and
// how a job ends. Records cross threads by value through qlm::Sender / qlm::Receiver.
#pragma once

#include "common/artifact.h"
#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "platform/clock.h"

#include <filesystem>
#include <string>
#include <variant>

namespace qlm {

// An empty message on the sign-in cancel queue means: stop waiting for the browser.
struct CancelRequest {};

// Jobs ---------------------------------------------------------------------------------

// Browser sign-in; `register_account` opens the account-creation page instead of log-in.
struct SignIn {
    Receiver<CancelRequest> cancel;
    bool register_account = false;
    bool local_sign_in_test = false;
};

// Revoke this bearer ticket.
struct LogOut {
    std::string ticket;
    bool local_sign_in_test = false;
};

// Release check, installation and launch preparation for this session.
struct Update {
    GameTicket ticket;
};

using WorkerJob = std::variant<SignIn, LogOut, Update>;

// Events ---------------------------------------------------------------------------------

// The installed, verified game the ready screen offers to start.
struct ReadyGame {
    GameTicket ticket;
    std::string version;
    std::filesystem::path executable;
    Artifact executable_file;
    MonotonicClock::time_point checked_at;  // the session expires 830 s after it
};

struct Progress {
    std::string text;
    float progress = 0;
};
struct Failed {
    Message message;
};
struct SignInAccepted {};
struct SignedIn {
    GameTicket ticket;
};
struct Notice {
    Message message;
};
struct LoggedOut {};
struct Exit {};
struct Ready {
    ReadyGame game;
};

using WorkerEvent = std::variant<Progress, Failed, SignInAccepted, SignedIn, Notice, LoggedOut, Exit, Ready>;
using EventSender = Sender<WorkerEvent>;
using EventReceiver = Receiver<WorkerEvent>;

// True for the events after which a run sends nothing more.
inline bool ends_run(const WorkerEvent& event) {
    return !std::holds_alternative<Progress>(event) && !std::holds_alternative<SignInAccepted>(event) &&
           !std::holds_alternative<Notice>(event);
}

// Outcomes -------------------------------------------------------------------------------

// Another launcher process has the session now; this one must close.
struct HandedOver {};

// How one job ends; the worker turns it into its last event.
using JobOutcome = std::variant<Failed, SignedIn, LoggedOut, HandedOver, ReadyGame>;

}  // namespace qlm
