#include "net/host_names.h"

#include <algorithm>
#include <charconv>

namespace qlm::net {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool dns_name_matches(std::string_view host, std::string_view name) {
    if (name.empty() || host.empty()) return false;
    if (!name.starts_with("*.")) return iequal(host, name);
    // A wildcard never stands for a dot, a partial label or a whole registrable name.
    std::string_view suffix = name.substr(1);  // ".example.com"
    if (suffix.find('*') != std::string_view::npos || std::count(suffix.begin(), suffix.end(), '.') < 2) return false;
    if (host.size() <= suffix.size()) return false;
    std::string_view label = host.substr(0, host.size() - suffix.size());
    return label.find('.') == std::string_view::npos && iequal(host.substr(label.size()), suffix);
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        if ((i < 3) == (dot == std::string_view::npos)) return std::nullopt;
        // Leading zeros read as octal in some resolvers: refuse them rather than guess.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
        unsigned value = 256;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc{} || end != part.data() + part.size() || value > 255) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return bytes;
}

bool certificate_names_host(std::string_view host, std::span<const std::string> dns_names,
                            std::span<const std::vector<std::uint8_t>> ip_addresses) {
    if (auto ip = parse_ipv4(host)) {
        return std::any_of(ip_addresses.begin(), ip_addresses.end(),
                           [&](const std::vector<std::uint8_t>& entry) { return std::ranges::equal(entry, *ip); });
    }
    // A host of digits and dots that is no plain address is no name either.
    if (std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) return false;
    return std::any_of(dns_names.begin(), dns_names.end(), [&](const std::string& name) { return dns_name_matches(host, name); });
}

}  // namespace qlm::net
