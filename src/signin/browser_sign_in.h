// Browser sign-in: a one-shot listener on 127.0.0.1, the account page opened in the
// user's browser with a proof-key challenge, the callback checked and its code traded
// for a session. Runs on a worker thread; polls the cancel queue while it waits.
#pragma once

#include "common/channel.h"
#include "common/game_ticket.h"
#include "common/message.h"
#include "common/service_profile.h"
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

// The page the browser opens: "login" or "register".
enum class AccountPage { log_in, create_account };

// An empty message on the cancel queue means: stop waiting for the browser.
struct CancelRequest {};

// Runs one attempt against the profile's account pages and sign-in service: a GameTicket,
// or one of the texts above or of service_calls.h. Tests shorten `time_limit`.
std::expected<GameTicket, Message> browser_sign_in(net::Client& client, const ServiceProfile& services,
                                                   AccountPage page, Receiver<CancelRequest>& cancel,
                                                   std::chrono::milliseconds time_limit = SIGN_IN_TIME_LIMIT);

// base64url-no-padding of SHA-256 of the verifier's ASCII text: 43 characters.
std::string code_challenge(std::string_view verifier);

// base + "/" + page + "?port=" + port + "&state=" + state + "&code_challenge=" + challenge.
std::string sign_in_page_address(std::string_view base, AccountPage page, std::uint16_t port,
                                 std::string_view state, std::string_view challenge);

}  // namespace qlm::signin
