// Background workers: one detached thread per job, reporting through its own event queue,
// always ending with exactly one run-ending event.
#pragma once

#include "common/message.h"
#include "main/worker_types.h"

#include <functional>
#include <string_view>

namespace qlm::main {

// Runs one job to its outcome, sending intermediate events itself (main::run_job).
using JobRunner = std::function<JobOutcome(WorkerJob, const EventSender&)>;

// Starts `body` on a new thread that nobody joins; may throw std::system_error.
using ThreadStarter = std::function<void(std::function<void()> body)>;

// Shown when no thread could be started for a job, or a job broke off without an outcome.
inline constexpr std::string_view WORKER_START_FAILED = "Could not start a background task.";
inline constexpr std::string_view WORKER_BROKE_OFF = "The background task stopped unexpectedly.";

// The last event of a run, made from the job's outcome.
WorkerEvent final_event(JobOutcome outcome);

// The worker thread's whole life: run the job, send its final event, let go of the queue.
void run_worker(WorkerJob job, EventSender events, const JobRunner& run);

// A detached std::thread.
void start_detached_thread(std::function<void()> body);

// Creates the job's event queue and starts its worker; returns the receiving end at once.
// When no thread can be started, the queue already holds a `Failed` event, so the frame
// loop leaves the working screen on its next drain as after any failed run.
EventReceiver start_worker(WorkerJob job, JobRunner run, const ThreadStarter& start_thread = start_detached_thread);

}  // namespace qlm::main
