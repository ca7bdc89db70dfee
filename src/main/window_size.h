// The launcher window's size from the command line: only the preview tools may choose it,
// and anything that is not a whole, in-range WIDTHxHEIGHT leaves the default.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::main {

struct WindowSize {
    int width = 1000;
    int height = 600;

    bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize DEFAULT_WINDOW_SIZE{1000, 600};

// A decimal 32-bit signed integer: one optional leading sign, then digits only.
std::optional<int> parse_window_dimension(std::string_view text);

// The window size for the arguments after the program name.
WindowSize window_size_for(std::span<const std::string> arguments);

}  // namespace qlm::main
