// The rules every backend's verdict sits behind: one signature encoding only, and a message
// length that every library takes.
#include "crypto/ed25519.h"

#include "crypto/backend/primitives.h"

#include <array>

namespace qlm::crypto {

namespace {

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::array<unsigned char, 32> kOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
};

// S + L verifies the same equation as S; some libraries accept it, which would make one
// release have two valid signatures. Only S < L is taken.
bool is_canonical_scalar(std::span<const std::byte, 32> s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        auto byte = std::to_integer<unsigned char>(s[i]);
        if (byte != kOrder[i]) return byte < kOrder[i];
    }
    return false;
}

}  // namespace

bool ed25519_verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                    std::span<const std::byte> signature) {
    if (signature.size() != 64) return false;
    // Signed records are far shorter; the limit keeps every backend's verdict the same.
    if (message.size() > ED25519_MAX_MESSAGE_BYTES) return false;
    auto fixed = signature.first<64>();
    if (!is_canonical_scalar(fixed.last<32>())) return false;
    return backend::ed25519_verify(key, message, fixed);
}

}  // namespace qlm::crypto
