// The sign-in service's two calls on the game server: trading the browser's one-time
// code for a session, and revoking a session on log-out.
#pragma once

#include "common/game_ticket.h"
#include "common/message.h"
#include "net/http_client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qlm::signin {

inline constexpr std::string_view CANNOT_REACH_SIGN_IN_SERVICE = "Cannot reach the sign-in service.";
inline constexpr std::string_view SIGN_IN_EXPIRED = "Sign-in expired. Please try again.";
inline constexpr std::string_view TOO_MANY_ATTEMPTS = "Too many attempts. Wait a minute.";
inline constexpr std::string_view SIGN_IN_SERVICE_UNAVAILABLE = "Sign-in service unavailable.";
inline constexpr std::string_view LOG_OUT_IN_BROWSER_TOO = "Log out in your browser too.";

inline constexpr std::chrono::seconds EXCHANGE_TIME_LIMIT{12};
inline constexpr std::chrono::seconds REVOKE_TIME_LIMIT{8};

// Largest exchange answer we read; the service sends a small object, anything larger is
// treated as a bad answer.
inline constexpr std::size_t MAX_EXCHANGE_ANSWER_BYTES = 16 * 1024;

// {"code":...,"port":<number>,"verifier":...} with no white space.
std::string exchange_request_body(std::string_view code, std::uint16_t port, std::string_view verifier);

// POST base + "/api/auth/exchange"; an acceptable GameTicket or one of the texts above.
std::expected<GameTicket, Message> exchange_code(net::Client& client, std::string_view base_url,
                                                 std::string_view code, std::string_view verifier,
                                                 std::uint16_t port);

// POST base + "/api/auth/revoke" with the ticket as bearer; only 204 counts as success,
// anything else is LOG_OUT_IN_BROWSER_TOO.
std::expected<void, Message> revoke_ticket(net::Client& client, std::string_view ticket,
                                           std::string_view base_url);

}  // namespace qlm::signin
