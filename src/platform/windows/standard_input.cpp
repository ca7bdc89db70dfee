// Standard input may be a pipe (a hand-over), a file, a console (a player typing) or a
// character device such as NUL. A console and NUL look alike by type; only a console has a mode.
#include "platform/standard_input.h"

#include <windows.h>

namespace qlm::platform {

std::optional<std::string> read_standard_input_line(std::size_t limit) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD mode = 0;
    if (GetFileType(input) == FILE_TYPE_CHAR && GetConsoleMode(input, &mode)) return std::nullopt;
    std::string line;
    // Byte by byte: the line is short, and nothing past the line feed may be consumed.
    while (line.size() < limit) {
        char c;
        DWORD n = 0;
        if (!ReadFile(input, &c, 1, &n, nullptr)) {
            // The writer closing the pipe is the end of the input.
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            return line.empty() ? std::nullopt : std::optional(line);
        }
        if (n == 0) break;
        line.push_back(c);
        if (c == '\n') break;
    }
    return line;
}

}  // namespace qlm::platform
