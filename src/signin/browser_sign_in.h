// Browser sign-in: a one-shot listener on 127.0.0.1, the account page opened in the
// user's browser with a proof-key challenge, the callback checked and its code traded
// for a session. Runs on a worker thread; polls the cancel queue while it waits.
#pragma once

#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "common/worker_types.h"
#include "net/http_client.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::signin {

inline constexpr std::string_view CANNOT_OPEN_SIGN_IN_PORT = "Cannot open a local sign-in port.";
inline constexpr std::string_view UNABLE_TO_START_SIGN_IN = "Unable to start sign-in.";
inline constexpr std::string_view COULD_NOT_OPEN_BROWSER = "Could not open your web browser.";
inline constexpr std::string_view SIGN_IN_TIMED_OUT = "Sign-in timed out. Try again.";
inline constexpr std::string_view SIGN_IN_CANCELLED = "Sign-in cancelled.";
// "Cannot reach the sign-in service." is CANNOT_REACH_SIGN_IN_SERVICE (service_calls.h).

inline constexpr std::chrono::seconds SIGN_IN_TIME_LIMIT{300};
inline constexpr std::chrono::milliseconds IDLE_POLL{50};
inline constexpr std::chrono::seconds CONNECTION_TIME_LIMIT{2};

// Where the attempt goes and how long it may wait. Unset bases follow the build settings,
// or the local test base when `local_sign_in_test` is set; tests point them elsewhere.
struct SignInOptions {
    std::optional<std::string> account_url;      // base of the "login" and "register" pages
    std::optional<std::string> game_server_url;  // base of the sign-in service
    std::chrono::milliseconds time_limit = SIGN_IN_TIME_LIMIT;
};

// Runs one attempt: a GameTicket, or one of the texts above or of service_calls.h.
std::expected<GameTicket, Message> browser_sign_in(net::Client& client, bool register_account,
                                                   bool local_sign_in_test, Receiver<CancelRequest>& cancel,
                                                   const SignInOptions& options = {});

// base64url-no-padding of SHA-256 of the verifier's ASCII text: 43 characters.
std::string code_challenge(std::string_view verifier);

// base + "/" + page + "?port=" + port + "&state=" + state + "&code_challenge=" + challenge.
std::string sign_in_page_address(std::string_view base, bool register_account, std::uint16_t port,
                                 std::string_view state, std::string_view challenge);

}  // namespace qlm::signin
