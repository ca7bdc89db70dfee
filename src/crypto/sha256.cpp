// The backend-independent half of SHA-256: text input.
#include "crypto/sha256.h"

#include <string_view>

namespace qlm::crypto {

void Sha256::update(std::string_view text) { update(std::as_bytes(std::span(text.data(), text.size()))); }

Sha256Digest sha256(std::string_view text) { return sha256(std::as_bytes(std::span(text.data(), text.size()))); }

}  // namespace qlm::crypto
