// Starting a process that needs the session (the game, or another launcher copy), with the
// session written to its standard input; and the game launch with its last check.
#pragma once

#include "common/artifact.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "updates/ready_game.h"

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qlm::updates {

inline constexpr std::string_view COULD_NOT_START = "Could not start the update.";
inline constexpr std::string_view COULD_NOT_TRANSFER_SESSION = "Could not transfer the session.";

// Starts `program` with `arguments` and a pipe as standard input, writes the ticket line in
// one write and closes the pipe. A launcher hand-over ("--resume" alone) gets the
// launcher-path hint in its environment.
std::expected<void, Message> spawn_with_ticket(const std::filesystem::path& program,
                                               std::span<const std::string> arguments, const GameTicket& ticket);

// Opens `program` as a held file, checks it against `artifact` through that open and starts
// it from it, as spawn_with_ticket does: nothing can change the file between its check and
// its start (on Linux: nothing can swap it). A file that is missing, changed or open for
// writing elsewhere is "Release verification failed." and nothing starts.
std::expected<void, Message> spawn_checked_with_ticket(const Artifact& artifact, const std::filesystem::path& program,
                                                       std::span<const std::string> arguments,
                                                       const GameTicket& ticket);

// Checks the installed game once more, then starts it with "--multiplayer" and
// "--ticket-stdin" and the session.
std::expected<void, Message> launch_game(const ReadyGame& game);

}  // namespace qlm::updates
