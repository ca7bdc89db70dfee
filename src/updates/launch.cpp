#include "updates/launch.h"

#include "platform/process.h"
#include "updates/install.h"
#include "updates/release.h"
#include "updates/self_update.h"
#include "updates/ticket_line.h"

namespace qlm::updates {

namespace {

// The hint for a launcher hand-over ("--resume" alone); nothing for anything else.
std::vector<platform::EnvironmentEntry> hint_for(std::span<const std::string> arguments) {
    if (arguments.size() == 1 && arguments[0] == "--resume") return set_launcher_path_hint();
    return {};
}

// Writes the ticket line to a started child in one write and closes its input.
std::expected<void, Message> hand_ticket(platform::StartedChild& child, const GameTicket& ticket) {
    std::string line = ticket_line(ticket);
    bool written = child.write_input_once(line);
    child.close_input();
    if (!written) return std::unexpected(Message(COULD_NOT_TRANSFER_SESSION));
    return {};
}

}  // namespace

std::expected<void, Message> spawn_with_ticket(const std::filesystem::path& program,
                                               std::span<const std::string> arguments, const GameTicket& ticket) {
    auto child = platform::start_process(program, arguments, hint_for(arguments), platform::ChildInput::Pipe);
    if (!child) return std::unexpected(Message(COULD_NOT_START));
    return hand_ticket(*child, ticket);
}

std::expected<void, Message> spawn_checked_with_ticket(const Artifact& artifact, const std::filesystem::path& program,
                                                       std::span<const std::string> arguments,
                                                       const GameTicket& ticket) {
    auto held = platform::HeldFile::open(program);
    if (!held || !artifact_file_matches(artifact, *held)) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    auto child = platform::start_process(*held, arguments, hint_for(arguments), platform::ChildInput::Pipe);
    if (!child) return std::unexpected(Message(COULD_NOT_START));
    return hand_ticket(*child, ticket);
}

std::expected<void, Message> launch_game(const ReadyGame& game) {
    static const std::string GAME_ARGUMENTS[] = {"--multiplayer", "--ticket-stdin"};
    return spawn_checked_with_ticket(game.executable_file, game.executable, GAME_ARGUMENTS, game.ticket);
}

}  // namespace qlm::updates
