#include "updates/ticket_line.h"

#include "codec/json.h"

namespace qlm::updates {

std::string ticket_line(const GameTicket& ticket) { return codec::write_game_ticket(ticket) + "\n"; }

std::optional<GameTicket> parse_ticket_line(std::string_view line) {
    if (line.size() > MAX_TICKET_LINE_BYTES || !line.ends_with('\n')) return std::nullopt;
    auto ticket = codec::read_game_ticket(line);
    if (!ticket) return std::nullopt;
    return *ticket;
}

}  // namespace qlm::updates
