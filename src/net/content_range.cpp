#include "net/content_range.h"

#include <limits>

namespace qlm::net {

namespace {

// The decimal number at the front of `text`; advances past it.
std::optional<std::uint64_t> take_number(std::string_view& text) {
    std::size_t n = 0;
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        std::uint64_t digit = static_cast<std::uint64_t>(text[n] - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++n;
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return value;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool take_unit(std::string_view& text) {
    constexpr std::string_view unit = "bytes ";
    if (text.size() < unit.size()) return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != unit[i]) return false;
    }
    text.remove_prefix(unit.size());
    return true;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    if (!take_unit(value)) return std::nullopt;
    auto first = take_number(value);
    if (!first || !take(value, '-')) return std::nullopt;
    auto last = take_number(value);
    if (!last || *last < *first || !take(value, '/')) return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    if (value == "*") return range;
    auto total = take_number(value);
    if (!total || !value.empty() || *last >= *total) return std::nullopt;
    range.total = *total;
    return range;
}

}  // namespace qlm::net
