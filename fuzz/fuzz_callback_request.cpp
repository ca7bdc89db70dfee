// The loopback callback as any local program could send it. Besides never crashing, the
// verdict must not depend on how the bytes were split into reads: the listener judges
// after every read and stops at the first decision, so a decision on a prefix is final.
#include "fuzz_check.h"
#include "signin/callback_request.h"

#include <string>

using namespace qlm;
using qlm::fuzz::check;
using signin::RequestVerdict;

namespace {

// What an attempt draws: 64 lower-case hex digits of state, and a system-chosen port.
constexpr std::string_view STATE = "5f0c3a9e1b7d46e28c0a9f3b71d2e4c65a8b9c0d1e2f30415263748596a7b8c9";
constexpr std::uint16_t PORT = 51234;

// Line ends after which the prefix is judged again; the rest only costs time.
constexpr int MAX_PREFIXES = 64;

bool is_hex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received = fuzz::as_text(data, size);
    const signin::CallbackCheck whole = signin::check_callback_request(received, STATE, PORT);

    if (whole.verdict == RequestVerdict::Valid) {
        check(whole.code.size() == 64 && is_hex(whole.code), "a valid callback with a code that is not 64 hex digits");
        const std::string line = "GET /callback?code=" + whole.code + "&state=" + std::string(STATE) + " HTTP/1.1";
        check(received.starts_with(line), "a valid callback whose request line is not the expected one");
        check(received.find("\n\n") != std::string_view::npos || received.find("\n\r\n") != std::string_view::npos,
              "a callback judged valid before its head ended");
    } else {
        check(whole.code.empty(), "a refused callback still carries a code");
    }

    int judged = 0;
    for (std::size_t end = received.find('\n'); end != std::string_view::npos && judged < MAX_PREFIXES;
         end = received.find('\n', end + 1), ++judged) {
        const auto prefix = signin::check_callback_request(received.substr(0, end + 1), STATE, PORT);
        if (prefix.verdict == RequestVerdict::Incomplete) continue;
        check(prefix.verdict == whole.verdict && prefix.code == whole.code,
              "the verdict on the whole request differs from the one on its first decided prefix");
        break;
    }
    return 0;
}
