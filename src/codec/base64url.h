// Base64url without padding (RFC 4648 section 5), for the sign-in code challenge.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::codec {

// The URL-safe alphabet ("-" and "_"), no "=" padding.
std::string base64url_encode(std::span<const std::byte> bytes);

// Bytes of `text`, or nothing for a character outside the alphabet, padding, a length
// that no encoding has (1 modulo 4), or unused low bits that are not zero.
std::optional<std::vector<std::byte>> base64url_decode(std::string_view text);

}  // namespace qlm::codec
