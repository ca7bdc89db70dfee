// One browser sign-in attempt. The listener is polled, never waited on, so the cancel
// queue and the time limit are seen every 50 ms; a connection is read in waiting mode but
// under a 2-second budget in all, so no browser (or anything else on this machine that
// connects) can hold the attempt for longer than that per connection.
#include "signin/browser_sign_in.h"

#include "codec/base64url.h"
#include "codec/hex.h"
#include "crypto/sha256.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/socket.h"
#include "signin/callback_request.h"
#include "signin/service_calls.h"

#include <array>
#include <thread>

namespace qlm::signin {

namespace {

using Clock = MonotonicClock;

std::unexpected<Message> fail(std::string_view text) { return std::unexpected(Message(text)); }

// 64 lower-case hex digits of 32 fresh random bytes, or nothing when the source fails.
std::optional<std::string> random_hex() {
    std::array<std::byte, 32> bytes{};
    if (!platform::random_bytes(bytes)) return std::nullopt;
    return codec::hex_encode(bytes);
}

bool head_ended(std::string_view received) {
    return received.find("\n\n") != std::string_view::npos || received.find("\n\r\n") != std::string_view::npos;
}

// The code of a valid callback on `connection`, or nothing (then answer it as invalid).
std::optional<std::string> read_callback(platform::Connection& connection, std::string_view state, std::uint16_t port) {
    if (connection.set_write_timeout(CONNECTION_TIME_LIMIT)) return std::nullopt;
    const auto deadline = Clock::now() + CONNECTION_TIME_LIMIT;
    std::string received;
    received.reserve(1024);
    std::array<char, 2048> chunk{};
    // A refused head is still read to its end (within the same limits): closing with
    // unread bytes resets the connection, and the browser would lose our answer.
    bool refused = false;
    while (received.size() < MAX_REQUEST_BYTES) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0)) return std::nullopt;
        if (connection.set_read_timeout(left)) return std::nullopt;
        auto room = std::min(chunk.size(), MAX_REQUEST_BYTES - received.size());
        auto n = connection.read_some(std::span(chunk.data(), room));
        if (!n || *n == 0) return std::nullopt;
        received.append(chunk.data(), *n);
        if (refused) {
            if (head_ended(received)) return std::nullopt;
            continue;
        }
        auto check = check_callback_request(received, state, port);
        if (check.verdict == RequestVerdict::Valid) return std::move(check.code);
        refused = check.verdict == RequestVerdict::Invalid;
        if (refused && head_ended(received)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string code_challenge(std::string_view verifier) {
    auto digest = crypto::sha256(verifier);
    return codec::base64url_encode(digest);
}

std::string sign_in_page_address(std::string_view base, AccountPage page, std::uint16_t port,
                                 std::string_view state, std::string_view challenge) {
    std::string address(base);
    address += page == AccountPage::create_account ? "/register" : "/login";
    address += "?port=";
    address += std::to_string(port);
    address += "&state=";
    address += state;
    address += "&code_challenge=";
    address += challenge;
    return address;
}

std::expected<GameTicket, Message> browser_sign_in(net::Client& client, const ServiceProfile& services,
                                                   AccountPage page, Receiver<CancelRequest>& cancel,
                                                   std::chrono::milliseconds time_limit) {
    auto listener = platform::LoopbackListener::bind(0);
    if (!listener) return fail(CANNOT_OPEN_SIGN_IN_PORT);
    if (listener->set_non_blocking()) return fail(CANNOT_REACH_SIGN_IN_SERVICE);
    auto port = listener->port();
    if (!port) return fail(CANNOT_REACH_SIGN_IN_SERVICE);

    auto verifier = random_hex();
    if (!verifier) return fail(UNABLE_TO_START_SIGN_IN);
    auto state = random_hex();
    if (!state) return fail(UNABLE_TO_START_SIGN_IN);

    auto browser = platform::open_in_browser(
        sign_in_page_address(services.account_url, page, *port, *state, code_challenge(*verifier)));
    if (!browser) return fail(COULD_NOT_OPEN_BROWSER);

    const auto started = Clock::now();
    std::optional<platform::Connection> callback;
    std::string code;
    for (;;) {
        if (Clock::now() - started >= time_limit) return fail(SIGN_IN_TIMED_OUT);
        if (cancel.try_receive()) return fail(SIGN_IN_CANCELLED);
        if (browser->poll() == platform::BrowserStatus::Failed) return fail(COULD_NOT_OPEN_BROWSER);
        auto accepted = listener->accept_pending();
        if (!accepted) return fail(CANNOT_REACH_SIGN_IN_SERVICE);
        if (!*accepted) {
            std::this_thread::sleep_for(IDLE_POLL);
            continue;
        }
        auto connection = std::move(**accepted);
        auto received_code = read_callback(connection, *state, *port);
        if (!received_code) {
            connection.write_all(invalid_request_answer());
            continue;  // dropping the connection closes it
        }
        code = std::move(*received_code);
        callback.emplace(std::move(connection));
        break;
    }
    listener->close();

    auto ticket = exchange_code(client, services.game_server_url, code, *verifier, *port);
    callback->write_all(ticket ? signed_in_answer() : sign_in_failed_answer());
    callback->close();
    return ticket;
}

}  // namespace qlm::signin
