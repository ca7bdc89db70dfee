// Runs one worker job to its outcome against the profile's services: sign-in (then the
// update, except in the local sign-in test), log-out, or the update alone.
#pragma once

#include "common/service_profile.h"
#include "main/worker_types.h"
#include "net/http_client.h"

#include <expected>

namespace qlm::main {

// The job's outcome; Progress, SignInAccepted and Notice events go to `events` on the way.
JobOutcome run_job(WorkerJob job, const ServiceProfile& services, const EventSender& events);

// The client the profile's services are reached with: plain HTTP for the local sign-in
// test, otherwise HTTPS trusting the profile's CA only.
std::expected<net::Client, Message> make_client(const ServiceProfile& services);

}  // namespace qlm::main
