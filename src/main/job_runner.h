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

// The client `job` is run with: plain HTTP for a sign-in or log-out of the local sign-in
// test, otherwise (every update in every profile) HTTPS trusting the profile's CA only.
std::expected<net::Client, Message> make_client(const WorkerJob& job, const ServiceProfile& services);

// The services a sign-in or log-out talks to: in the local sign-in test the local base
// for the sign-in service and the account pages, otherwise the profile as it is.
ServiceProfile sign_in_services(const ServiceProfile& services);

}  // namespace qlm::main
