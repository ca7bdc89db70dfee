// Ed25519 signature verification (RFC 8032, pure Ed25519) of a raw 32-byte public key.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace qlm::crypto {

using Ed25519PublicKey = std::array<std::byte, 32>;

// The longest message every backend verifies; longer ones are refused. libgcrypt takes no
// more than 64 KiB less the 64 bytes of R and the key hashed with it, and crashes at 65535.
inline constexpr std::size_t ED25519_MAX_MESSAGE_BYTES = 65472;

// True when `signature` (exactly 64 bytes, its S below the group order) is a valid signature
// of `message` under `key`.
bool ed25519_verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                    std::span<const std::byte> signature);

}  // namespace qlm::crypto
