// The session as one line of JSON on a started process's standard input.
#pragma once

#include "common/game_ticket.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::updates {

// A receiver reads at most this many bytes, the line feed included.
inline constexpr std::size_t MAX_TICKET_LINE_BYTES = 1024;

// {"username":...,"ticket":...} and one line feed, escaped the way every receiver reads it.
std::string ticket_line(const GameTicket& ticket);

// The ticket in `line` under the reading contract: at most MAX_TICKET_LINE_BYTES, ending
// with a line feed, one JSON object with white space around it allowed. The acceptance
// rules of the session are the caller's to apply.
std::optional<GameTicket> parse_ticket_line(std::string_view line);

}  // namespace qlm::updates
