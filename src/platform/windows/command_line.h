// A command line that the C runtime's parser (and CommandLineToArgvW) splits back into
// exactly the given arguments.
#pragma once

#include <span>
#include <string>

namespace qlm::platform::windows {

// Appends `argument` to `line`, quoted where it needs to be, with a space before it unless
// `line` is empty.
void append_argument(std::wstring& line, std::wstring_view argument);

// The program (always quoted: its name is read by other rules) and then each argument.
std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments);

}  // namespace qlm::platform::windows
