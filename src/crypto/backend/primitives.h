// What each crypto backend provides beneath the shared rules of ed25519.cpp and pem.cpp.
#pragma once

#include "crypto/ed25519.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace qlm::crypto::backend {

// The library's verdict on a signature of 64 bytes whose S is already known to be canonical
// and whose message is within the shared length limit.
bool ed25519_verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                    std::span<const std::byte, 64> signature);

struct PemReading {
    std::size_t certificates = 0;
    // A block that began like PEM but did not read as a certificate.
    bool unreadable_block = false;
};

// Every certificate block of `pem` read in order, stopping at the first that fails.
PemReading read_pem_certificates(std::string_view pem);

}  // namespace qlm::crypto::backend
