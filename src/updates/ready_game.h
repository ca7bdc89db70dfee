// The installed, verified game the ready screen offers to start: what a finished update
// leaves and the game launch checks once more.
#pragma once

#include "common/artifact.h"
#include "common/game_ticket.h"
#include "platform/clock.h"

#include <filesystem>
#include <string>

namespace qlm::updates {

struct ReadyGame {
    GameTicket ticket;
    std::string version;
    std::filesystem::path executable;
    Artifact executable_file;
    MonotonicClock::time_point checked_at;  // the session expires 830 s after it
};

}  // namespace qlm::updates
