// The exchange and revoke calls. Every answer the service may give maps to one fixed text;
// the exchange answer is read with a bound of our own so a runaway body cannot fill memory.
#include "signin/service_calls.h"

#include "codec/json.h"

#include <string>

namespace qlm::signin {

std::string exchange_request_body(std::string_view code, std::uint16_t port, std::string_view verifier) {
    std::string body = "{\"code\":";
    body += codec::write_string(code);
    body += ",\"port\":";
    body += std::to_string(port);
    body += ",\"verifier\":";
    body += codec::write_string(verifier);
    body += "}";
    return body;
}

std::expected<GameTicket, Message> exchange_code(net::Client& client, std::string_view base_url,
                                                 std::string_view code, std::string_view verifier,
                                                 std::uint16_t port) {
    auto outcome = client.post(std::string(base_url) + "/api/auth/exchange",
                               {{"Content-Type", "application/json"}}, exchange_request_body(code, port, verifier),
                               EXCHANGE_TIME_LIMIT);
    if (!outcome) return std::unexpected(Message(CANNOT_REACH_SIGN_IN_SERVICE));
    auto& response = *outcome;
    switch (response.status()) {
    case 200: break;
    case 400:
    case 401: return std::unexpected(Message(SIGN_IN_EXPIRED));
    case 429: return std::unexpected(Message(TOO_MANY_ATTEMPTS));
    default: return std::unexpected(Message(SIGN_IN_SERVICE_UNAVAILABLE));
    }
    // A body cut off by the network or the time limit is no answer at all.
    auto body = response.read_up_to(MAX_EXCHANGE_ANSWER_BYTES + 1);
    if (!body) return std::unexpected(Message(CANNOT_REACH_SIGN_IN_SERVICE));
    if (body->size() > MAX_EXCHANGE_ANSWER_BYTES) return std::unexpected(Message(SIGN_IN_EXPIRED));
    auto ticket = codec::read_game_ticket(*body);
    if (!ticket || !is_acceptable(*ticket)) return std::unexpected(Message(SIGN_IN_EXPIRED));
    return *ticket;
}

std::expected<void, Message> revoke_ticket(net::Client& client, std::string_view ticket, std::string_view base_url) {
    auto outcome = client.post(std::string(base_url) + "/api/auth/revoke",
                               {{"Authorization", "Bearer " + std::string(ticket)}}, "", REVOKE_TIME_LIMIT);
    if (!outcome || outcome->status() != 204) return std::unexpected(Message(LOG_OUT_IN_BROWSER_TOO));
    return {};
}

}  // namespace qlm::signin
