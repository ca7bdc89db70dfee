// The one bounded read of standard input that a started launcher or game does to receive
// the session.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qlm::platform {

// Reads standard input up to and including the first line feed, at end of input, or after
// `limit` bytes, whichever comes first. Nothing when standard input is a terminal (a
// player typing cannot be a hand-over) or cannot be read at all.
std::optional<std::string> read_standard_input_line(std::size_t limit);

}  // namespace qlm::platform
