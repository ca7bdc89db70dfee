// Whether a server certificate's names cover the host a URL names: the check a TLS client
// makes after the chain, kept apart from any TLS library so that its rules are the same
// everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::net {

// The four bytes of a dotted IPv4 address in its plain form ("127.0.0.1"), or nothing.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text);

// True when `host` is among the subject alternative names: an IP address only as an
// iPAddress entry, a host name only as a dNSName entry (ASCII, case-insensitive; "*." may
// stand for the whole left-most label of a name with at least three labels). The common
// name is never looked at.
bool certificate_names_host(std::string_view host, std::span<const std::string> dns_names,
                            std::span<const std::vector<std::uint8_t>> ip_addresses);

}  // namespace qlm::net
