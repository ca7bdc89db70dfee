// Hexadecimal text of bytes: lower-case digits out, either letter case in. The digest
// names of the install folder, random tokens and JSON's \u escapes all use it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::codec {

// The digits, lower case, by value.
inline constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

// Two lower-case digits a byte, first byte first.
std::string hex_encode(std::span<const std::byte> bytes);

// The value of one digit (0-9, a-f, A-F), or nothing.
constexpr std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

constexpr bool is_hex_digit(char c) { return hex_value(c).has_value(); }

// Fills `out` from exactly 2 * out.size() digits; false (and `out` unspecified) otherwise.
constexpr bool hex_decode(std::string_view text, std::span<std::byte> out) {
    if (text.size() != 2 * out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto high = hex_value(text[2 * i]);
        auto low = hex_value(text[2 * i + 1]);
        if (!high || !low) return false;
        out[i] = std::byte((*high << 4) | *low);
    }
    return true;
}

}  // namespace qlm::codec
