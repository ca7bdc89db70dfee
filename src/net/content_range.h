// The Content-Range header of a 206 answer: which bytes of the whole a body holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::net {

struct ContentRange {
    std::uint64_t first = 0;                 // offset of the body's first byte
    std::uint64_t last = 0;                  // offset of its last byte (inclusive)
    std::optional<std::uint64_t> total;      // length of the whole, unless the server sent "*"
};

// Reads "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"); nothing for any other form, for
// LAST < FIRST, for LAST >= TOTAL and for numbers that do not fit 64 bits.
std::optional<ContentRange> parse_content_range(std::string_view value);

}  // namespace qlm::net
