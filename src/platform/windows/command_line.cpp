#include "command_line.h"

namespace qlm::platform::windows {

void append_argument(std::wstring& line, std::wstring_view argument) {
    if (!line.empty()) line.push_back(L' ');
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line.append(argument);
        return;
    }
    // Backslashes are literal unless they precede a quote: then each one is doubled, and a
    // quote in the argument gets one more to escape it.
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments) {
    // The program name ends at the next quote with no escapes at all; a path holds no quote.
    std::wstring line = L"\"";
    line.append(program);
    line.push_back(L'"');
    for (const auto& argument : arguments) append_argument(line, argument);
    return line;
}

}  // namespace qlm::platform::windows
