// The session: who is signed in and the bearer credential that proves it.
#pragma once

#include <string>
#include <string_view>

namespace qlm {

struct GameTicket {
    std::string username;  // 1-20 of A-Z, a-z, 0-9, "_"
    std::string ticket;    // 64 hex digits, either letter case

    bool operator==(const GameTicket&) const = default;
};

// True for 1 to 20 characters, each A-Z, a-z, 0-9 or "_".
bool is_valid_username(std::string_view username);

// True for exactly 64 characters, each 0-9, a-f or A-F.
bool is_hex_ticket(std::string_view ticket);

// True when both fields pass: the only tickets the launcher accepts or hands on.
bool is_acceptable(const GameTicket& ticket);

}  // namespace qlm
