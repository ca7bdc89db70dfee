// The loopback callback as any local program could send it. Besides never crashing, the
// verdict must not depend on how the bytes were split into reads: the listener judges
// after every read and stops at the first decision, so a decision on a prefix is final.
#include "fuzz_check.h"
#include "settings/settings.h"
#include "signin/callback_request.h"

#include <algorithm>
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

// Host header lines in the header lines of `head` (the request line excluded), or -1 when
// a line has no colon or a Host header names another address.
int good_host_headers(std::string_view head) {
    const std::string expected = "127.0.0.1:" + std::to_string(PORT);
    int hosts = 0;
    std::size_t start = head.find('\n');
    while (start != std::string_view::npos && start + 1 < head.size()) {
        std::size_t end = head.find('\n', start + 1);
        std::string_view line = head.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return -1;
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (name != "host") continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && std::string_view(" \t\r\v\f").find(value.front()) != std::string_view::npos)
            value.remove_prefix(1);
        while (!value.empty() && std::string_view(" \t\r\v\f").find(value.back()) != std::string_view::npos)
            value.remove_suffix(1);
        if (value != expected) return -1;
        ++hosts;
    }
    return hosts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received = fuzz::as_text(data, size);
    const signin::CallbackCheck whole = signin::check_callback_request(received, STATE, PORT);

    if (whole.verdict == RequestVerdict::Valid) {
        check(whole.code.size() == 64 && is_hex(whole.code), "a valid callback with a code that is not 64 hex digits");
        const std::string line = "GET /callback?code=" + whole.code + "&state=" + std::string(STATE) + " HTTP/1.1";
        check(received.starts_with(line), "a valid callback whose request line is not the expected one");
        // The head ends at the first empty line, with or without its carriage return.
        const std::size_t blank = std::min(received.find("\n\n"), received.find("\n\r\n"));
        check(blank != std::string_view::npos, "a callback judged valid before its head ended");
        check(settings::is_valid_utf8(received.substr(0, blank)), "a callback whose head is not UTF-8 passed");
        check(good_host_headers(received.substr(0, blank)) == 1, "a callback without exactly one good Host header passed");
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
