#include "updates/launch.h"

#include "platform/process.h"
#include "updates/install.h"
#include "updates/release.h"
#include "updates/self_update.h"
#include "updates/ticket_line.h"

namespace qlm::updates {

std::expected<void, Message> spawn_with_ticket(const std::filesystem::path& program,
                                               std::span<const std::string> arguments, const GameTicket& ticket) {
    std::vector<platform::EnvironmentEntry> environment;
    if (arguments.size() == 1 && arguments[0] == "--resume") environment = set_launcher_path_hint();
    auto child = platform::start_process(program, arguments, environment, platform::ChildInput::Pipe);
    if (!child) return std::unexpected(Message(COULD_NOT_START));
    std::string line = ticket_line(ticket);
    bool written = child->write_input_once(line);
    child->close_input();
    if (!written) return std::unexpected(Message(COULD_NOT_TRANSFER_SESSION));
    return {};
}

std::expected<void, Message> launch_game(const ReadyGame& game) {
    if (!artifact_file_matches(game.executable_file, game.executable))
        return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    static const std::string GAME_ARGUMENTS[] = {"--multiplayer", "--ticket-stdin"};
    return spawn_with_ticket(game.executable, GAME_ARGUMENTS, game.ticket);
}

}  // namespace qlm::updates
