#include "common/game_ticket.h"

#include <algorithm>

namespace qlm {

namespace {

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_valid_username(std::string_view username) {
    if (username.empty() || username.size() > 20) return false;
    return std::ranges::all_of(username, [](char c) { return is_ascii_alnum(c) || c == '_'; });
}

bool is_hex_ticket(std::string_view ticket) {
    return ticket.size() == 64 && std::ranges::all_of(ticket, is_hex_digit);
}

bool is_acceptable(const GameTicket& ticket) {
    return is_valid_username(ticket.username) && is_hex_ticket(ticket.ticket);
}

}  // namespace qlm
