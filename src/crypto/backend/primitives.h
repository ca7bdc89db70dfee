// What each crypto backend provides beneath the shared rules of ed25519.cpp and pem.cpp.
#pragma once

#include "crypto/ed25519.h"
#include "crypto/pem.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace qlm::crypto::backend {

// The library's verdict on a signature of 64 bytes whose S is already known to be canonical
// and whose message is within the shared length limit.
bool ed25519_verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                    std::span<const std::byte, 64> signature);

// Every certificate block of `pem` read in order into DER, stopping at the first block
// that fails.
PemCertificates read_pem_certificates(std::string_view pem);

}  // namespace qlm::crypto::backend
