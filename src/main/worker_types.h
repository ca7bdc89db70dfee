// What the frame loop asks a background worker to do, what the worker reports back, and
// how a job ends. Records cross threads by value through qlm::Sender / qlm::Receiver.
#pragma once

#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "signin/browser_sign_in.h"
#include "updates/pipeline.h"
#include "updates/ready_game.h"

#include <string>
#include <variant>

namespace qlm::main {

using signin::AccountPage;
using signin::CancelRequest;
using updates::HandedOver;
using updates::ReadyGame;

// Jobs ---------------------------------------------------------------------------------

// Browser sign-in on `page`, then the update.
struct SignIn {
    Receiver<CancelRequest> cancel;
    AccountPage page = AccountPage::log_in;
};

// Revoke this bearer ticket.
struct LogOut {
    std::string ticket;
};

// Release check, installation and launch preparation for this session.
struct Update {
    GameTicket ticket;
};

using WorkerJob = std::variant<SignIn, LogOut, Update>;

// Events ---------------------------------------------------------------------------------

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

// How one job ends; the worker turns it into its last event. HandedOver: another launcher
// process has the session now and this one must close.
using JobOutcome = std::variant<Failed, SignedIn, LoggedOut, HandedOver, ReadyGame>;

}  // namespace qlm::main
