// The update pipeline for one session: release check, launcher self-update, game download,
// ending with a verified game ready to start or a hand-over to a newer launcher.
#pragma once

#include "common/game_ticket.h"
#include "common/message.h"
#include "net/http_client.h"
#include "updates/download.h"
#include "updates/ready_game.h"

#include <expected>
#include <string_view>
#include <variant>

namespace qlm::updates {

inline constexpr std::string_view CHECKING_FOR_UPDATES = "Checking for updates";
inline constexpr std::string_view INSTALLING_LAUNCHER = "Installing Quellmoor Launcher";
inline constexpr std::string_view UPDATING_LAUNCHER = "Updating launcher";
inline constexpr std::string_view RESTARTING_LAUNCHER = "Restarting launcher";
inline constexpr std::string_view VERIFYING_GAME_FILES = "Verifying game files";
inline constexpr std::string_view DOWNLOADING_GAME = "Downloading game";

// Another launcher process has the session now; this one must close.
struct HandedOver {};

// How a pipeline that did not fail ends.
using UpdateOutcome = std::variant<ReadyGame, HandedOver>;

// Runs the pipeline against the game server at `game_server_url` (no trailing slash);
// the stages and notices go to `report` on the way, the failure is the player's message.
std::expected<UpdateOutcome, Message> run_update(net::Client& client, const GameTicket& ticket,
                                                 std::string_view game_server_url, UpdateReport& report,
                                                 DownloadOptions download = {});

}  // namespace qlm::updates
