#include "codec/hex.h"

namespace qlm::codec {

std::string hex_encode(std::span<const std::byte> bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::byte b : bytes) {
        auto v = std::to_integer<unsigned>(b);
        text.push_back(HEX_DIGITS[v >> 4]);
        text.push_back(HEX_DIGITS[v & 15]);
    }
    return text;
}

}  // namespace qlm::codec
