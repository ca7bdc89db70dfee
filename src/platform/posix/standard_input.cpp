#include "platform/standard_input.h"

#include <cerrno>
#include <unistd.h>

namespace qlm::platform {

std::optional<std::string> read_standard_input_line(std::size_t limit) {
    if (isatty(STDIN_FILENO)) return std::nullopt;
    std::string line;
    // Byte by byte: the line is short, and nothing past the line feed may be consumed.
    while (line.size() < limit) {
        char c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return line.empty() ? std::nullopt : std::optional(line);
        if (n == 0) break;
        line.push_back(c);
        if (c == '\n') break;
    }
    return line;
}

}  // namespace qlm::platform
