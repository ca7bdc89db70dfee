// Runs one worker job to its outcome: sign-in (then the update), log-out, or the update
// pipeline that ends with a verified game ready to start or a hand-over to a newer launcher.
#pragma once

#include "common/game_ticket.h"
#include "common/worker_types.h"
#include "net/http_client.h"
#include "signin/browser_sign_in.h"
#include "updates/download.h"

#include <optional>
#include <string>

namespace qlm::updates {

inline constexpr std::string_view CHECKING_FOR_UPDATES = "Checking for updates";
inline constexpr std::string_view INSTALLING_LAUNCHER = "Installing Quellmoor Launcher";
inline constexpr std::string_view UPDATING_LAUNCHER = "Updating launcher";
inline constexpr std::string_view RESTARTING_LAUNCHER = "Restarting launcher";
inline constexpr std::string_view VERIFYING_GAME_FILES = "Verifying game files";
inline constexpr std::string_view DOWNLOADING_GAME = "Downloading game";

// Where jobs go; the defaults are the build settings, tests point them at a stand-in.
struct JobOptions {
    std::optional<std::string> game_server_url;
    std::optional<std::string> service_ca_pem;  // in place of the built-in CA
    signin::SignInOptions sign_in;
    DownloadOptions download;
};

// The job's outcome; Progress, SignInAccepted and Notice events go to `events` on the way.
JobOutcome run_job(WorkerJob job, const EventSender& events, const JobOptions& options = {});

// The update pipeline for one session.
JobOutcome run_update(net::Client& client, const GameTicket& ticket, const EventSender& events,
                      const JobOptions& options = {});

}  // namespace qlm::updates
