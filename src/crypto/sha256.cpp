// The backend-independent half of SHA-256: text input and the hex names.
#include "crypto/sha256.h"

#include <string>

namespace qlm::crypto {

void Sha256::update(std::string_view text) { update(std::as_bytes(std::span(text.data(), text.size()))); }

Sha256Digest sha256(std::string_view text) { return sha256(std::as_bytes(std::span(text.data(), text.size()))); }

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::byte b : digest) {
        auto v = std::to_integer<unsigned>(b);
        text.push_back(digits[v >> 4]);
        text.push_back(digits[v & 15]);
    }
    return text;
}

}  // namespace qlm::crypto
