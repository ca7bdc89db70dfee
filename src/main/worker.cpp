#include "main/worker.h"

#include <exception>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace qlm::main {

WorkerEvent final_event(JobOutcome outcome) {
    return std::visit(
        [](auto&& o) -> WorkerEvent {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, Failed>) return Failed{std::move(o.message)};
            else if constexpr (std::is_same_v<O, SignedIn>) return SignedIn{std::move(o.ticket)};
            else if constexpr (std::is_same_v<O, LoggedOut>) return LoggedOut{};
            else if constexpr (std::is_same_v<O, HandedOver>) return Exit{};
            else {
                static_assert(std::is_same_v<O, ReadyGame>);
                return Ready{std::move(o)};
            }
        },
        std::move(outcome));
}

void run_worker(WorkerJob job, EventSender events, const JobRunner& run) {
    WorkerEvent last = Failed{Message(WORKER_BROKE_OFF)};
    // An exception leaving a detached thread would end the whole launcher; the run still
    // owes the frame loop its one final event.
    try {
        last = final_event(run(std::move(job), events));
    } catch (...) {
    }
    events.send(std::move(last));
}

void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

EventReceiver start_worker(WorkerJob job, JobRunner run, const ThreadStarter& start_thread) {
    auto [sender, receiver] = make_channel<WorkerEvent>();
    // The job and the sender live in one shared record, so that when the thread cannot be
    // started the sender is still here to report that.
    struct Launch {
        WorkerJob job;
        EventSender events;
        JobRunner run;
    };
    auto launch = std::make_shared<Launch>(Launch{std::move(job), sender, std::move(run)});
    try {
        start_thread([launch]() mutable {
            auto own = std::move(*launch);
            launch.reset();
            run_worker(std::move(own.job), std::move(own.events), own.run);
        });
    } catch (const std::system_error&) {
        sender.send(Failed{Message(WORKER_START_FAILED)});
    }
    return std::move(receiver);
}

}  // namespace qlm::main
