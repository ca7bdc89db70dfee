// The loopback callback as the browser sends it, and the pages the browser gets back.
// Pure functions over bytes, so the rules are tested without a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::signin {

// Most bytes read from one connection in all.
inline constexpr std::size_t MAX_REQUEST_BYTES = 8192;

inline constexpr std::string_view INVALID_SIGN_IN_REQUEST = "Invalid sign-in request.";
inline constexpr std::string_view SIGNED_IN_PAGE_TEXT = "You're signed in. Return to the launcher and close this tab.";
inline constexpr std::string_view SIGN_IN_FAILED_PAGE_TEXT = "Sign-in failed. Try again from the launcher.";

// How far the bytes read so far go.
enum class RequestVerdict {
    Incomplete,  // no decision yet: read on
    Invalid,     // not a valid callback of this attempt
    Valid,       // a valid callback; `code` holds the code as received
};

struct CallbackCheck {
    RequestVerdict verdict = RequestVerdict::Incomplete;
    std::string code;
};

// Judges the first bytes of one connection against this attempt's `state` and `port`.
// Incomplete means the empty line that ends the head has not arrived yet; the caller
// treats the end of input, a read error or MAX_REQUEST_BYTES reached as Invalid.
CallbackCheck check_callback_request(std::string_view received, std::string_view state, std::uint16_t port);

// The whole answer: status line, the fixed headers, the empty line and the page; no
// Content-Length (closing the connection ends the page).
std::string callback_answer(std::string_view status, std::string_view page_text);

// The three answers the listener gives.
std::string invalid_request_answer();  // 400, "Invalid sign-in request."
std::string signed_in_answer();        // 200, success text
std::string sign_in_failed_answer();   // 400, failure text

}  // namespace qlm::signin
