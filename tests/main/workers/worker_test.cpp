#include "main/launcher_step.h"
#include "main/worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace qlm::main {
namespace {

using namespace std::chrono_literals;

const GameTicket kTicket{"quindle", std::string(64, 'c')};

// Takes events until the queue is closed and empty; fails the test after 10 s.
std::vector<WorkerEvent> drain_until_closed(EventReceiver& receiver) {
    std::vector<WorkerEvent> events;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        while (auto event = receiver.try_receive()) events.push_back(std::move(*event));
        if (receiver.closed()) return events;
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the worker never let go of its queue";
    return events;
}

TEST(Worker, EachOutcomeBecomesItsFinalEvent) {
    ReadyGame game;
    game.version = "0.1.19";
    game.ticket = kTicket;
    EXPECT_EQ(std::get<Failed>(final_event(Failed{"Cannot reach the sign-in service."})).message,
              "Cannot reach the sign-in service.");
    EXPECT_EQ(std::get<SignedIn>(final_event(SignedIn{kTicket})).ticket, kTicket);
    EXPECT_TRUE(std::holds_alternative<LoggedOut>(final_event(LoggedOut{})));
    EXPECT_TRUE(std::holds_alternative<Exit>(final_event(HandedOver{})));
    EXPECT_EQ(std::get<Ready>(final_event(game)).game.version, "0.1.19");
}

TEST(Worker, RunsTheJobOnItsOwnThreadAndEndsWithExactlyOneFinalEvent) {
    const auto caller = std::this_thread::get_id();
    std::thread::id job_thread;
    auto receiver = start_worker(Update{kTicket}, [&](WorkerJob job, const EventSender& events) -> JobOutcome {
        job_thread = std::this_thread::get_id();
        EXPECT_EQ(std::get<Update>(job).ticket, kTicket);
        events.send(Progress{"Checking for updates", 0});
        events.send(Notice{"note"});
        events.send(Progress{"Downloading game", 0.5f});
        ReadyGame game;
        game.ticket = std::get<Update>(job).ticket;
        return game;
    });
    auto events = drain_until_closed(receiver);
    EXPECT_NE(job_thread, caller);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<Progress>(events[0]).text, "Checking for updates");
    EXPECT_EQ(std::get<Notice>(events[1]).message, "note");
    EXPECT_EQ(std::get<Progress>(events[2]).progress, 0.5f);
    EXPECT_EQ(std::get<Ready>(events[3]).game.ticket, kTicket);
    int final_events = 0;
    for (const auto& e : events) final_events += ends_run(e);
    EXPECT_EQ(final_events, 1);
}

// Waits go through futures, not std::latch: mingw's libstdc++ 12 waits on atomics with a
// wake-up that can be lost, and such a test then hangs until its time-out under Wine.
TEST(Worker, SignInJobKeepsItsCancelQueueOnTheWorker) {
    auto [cancel, cancel_receiver] = make_channel<CancelRequest>();
    std::promise<void> cancelled;
    auto receiver = start_worker(SignIn{.cancel = std::move(cancel_receiver), .page = AccountPage::create_account},
                                 [&](WorkerJob job, const EventSender&) -> JobOutcome {
                                     auto& sign_in = std::get<SignIn>(job);
                                     EXPECT_EQ(sign_in.page, AccountPage::create_account);
                                     while (!sign_in.cancel.try_receive()) std::this_thread::sleep_for(1ms);
                                     cancelled.set_value();
                                     return Failed{"Sign-in cancelled."};
                                 });
    ASSERT_TRUE(cancel.send(CancelRequest{}));
    cancelled.get_future().wait();
    auto events = drain_until_closed(receiver);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Failed>(events[0]).message, "Sign-in cancelled.");
}

TEST(Worker, AJobThatThrowsStillEndsItsRun) {
    auto receiver = start_worker(LogOut{.ticket = "t"}, [](WorkerJob, const EventSender& events) -> JobOutcome {
        events.send(Progress{"half", 0.5f});
        throw std::runtime_error("boom");
    });
    auto events = drain_until_closed(receiver);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<Failed>(events[1]).message, WORKER_BROKE_OFF);
}

TEST(Worker, AThreadThatCannotStartLeavesAFailedRunInsteadOfARunningOne) {
    bool job_ran = false;
    auto refuse = [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    auto receiver = start_worker(LogOut{.ticket = "t"},
                                 [&](WorkerJob, const EventSender&) -> JobOutcome {
                                     job_ran = true;
                                     return LoggedOut{};
                                 },
                                 refuse);
    EXPECT_FALSE(receiver.closed());  // the Failed event is waiting

    // Through the frame loop: one frame later the working screen is gone.
    FrameState frame;
    LauncherState& state = frame.launcher;
    state.status_text = "Logging out";
    state.focus = SignInFocus::create_account;
    state.worker = std::move(receiver);
    step_frame(frame, FrameInput{}, {}, 0);
    EXPECT_FALSE(job_ran);
    EXPECT_EQ(screen_of(state), Screen::sign_in);
    EXPECT_EQ(state.message, WORKER_START_FAILED);
    EXPECT_EQ(state.focus, SignInFocus::log_in);
}

TEST(Worker, EventsAfterTheReceiverIsGoneAreDroppedAndTheWorkerRunsToItsEnd) {
    std::promise<void> receiver_gone, finished;
    bool sends_failed = false;
    {
        auto receiver = start_worker(Update{kTicket}, [&, gone = receiver_gone.get_future().share()](
                                                          WorkerJob, const EventSender& events) -> JobOutcome {
            gone.wait();
            sends_failed = !events.send(Progress{"late", 1});
            finished.set_value();
            return HandedOver{};
        });
    }
    receiver_gone.set_value();
    finished.get_future().wait();
    EXPECT_TRUE(sends_failed);
}

TEST(Worker, OneWorkerAfterAnotherGetsAFreshQueue) {
    for (int i = 0; i < 20; ++i) {
        auto receiver = start_worker(LogOut{.ticket = std::to_string(i)},
                                     [](WorkerJob job, const EventSender&) -> JobOutcome {
                                         return Failed{std::get<LogOut>(job).ticket};
                                     });
        auto events = drain_until_closed(receiver);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<Failed>(events[0]).message, std::to_string(i));
    }
}

}  // namespace
}  // namespace qlm::main
