// Unsigned integers of 1 to 8 bytes, least significant first, as the binary formats of
// updates store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qlm::codec {

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The caller has checked that `in` holds `bytes` bytes from `at`.
inline std::uint64_t get_le(std::span<const std::byte> in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(std::to_integer<std::uint8_t>(in[at + i])) << (8 * i);
    return value;
}

}  // namespace qlm::codec
