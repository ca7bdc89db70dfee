#include "main/window_size.h"

#include "main/launch_mode.h"

#include <cstdint>
#include <limits>

namespace qlm::main {

std::optional<int> parse_window_dimension(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a magnitude one past INT32_MAX so that -2147483648 still fits.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    if (!negative && magnitude == limit) return std::nullopt;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

WindowSize window_size_for(std::span<const std::string> arguments) {
    if (arguments.empty()) return DEFAULT_WINDOW_SIZE;
    if (!is_preview(launch_mode(arguments[0]))) return DEFAULT_WINDOW_SIZE;
    if (arguments.size() < 2) return DEFAULT_WINDOW_SIZE;

    std::string_view size = arguments[1];
    auto x = size.find('x');
    if (x == std::string_view::npos) return DEFAULT_WINDOW_SIZE;
    auto width = parse_window_dimension(size.substr(0, x));
    auto height = parse_window_dimension(size.substr(x + 1));
    if (!width || !height) return DEFAULT_WINDOW_SIZE;
    if (*width < 640 || *width > 3840 || *height < 400 || *height > 2160) return DEFAULT_WINDOW_SIZE;
    return {*width, *height};
}

}  // namespace qlm::main
