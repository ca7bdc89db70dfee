// The callback's rules, applied to whatever has arrived so far. A head is judged line by
// line as the lines complete, so a bad first line is refused without waiting for more.
#include "signin/callback_request.h"

#include "codec/hex.h"

#include <optional>
#include <string>

namespace qlm::signin {

namespace {

constexpr std::string_view REQUEST_PREFIX = "GET /callback?code=";
constexpr std::string_view REQUEST_SUFFIX = " HTTP/1.1";
constexpr std::string_view STATE_KEY = "&state=";
constexpr std::size_t CODE_LENGTH = 64;

constexpr std::string_view PAGE_HEAD =
    "<!doctype html><meta name=viewport content='width=device-width'><title>Quellmoor</title>"
    "<body style='background:#081b2a;color:#fff4da;text-align:center;font:18px system-ui;padding:20vh 5vw'>"
    "<h1 style='font-family:Georgia;color:#ffda86'>Quellmoor</h1><p>";

bool is_hex_code(std::string_view code) {
    if (code.size() != CODE_LENGTH) return false;
    for (char c : code) {
        if (!codec::is_hex_digit(c)) return false;
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c == 0xE0) length = 3, low = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) length = 3;
        else if (c == 0xED) length = 3, high = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) length = 3;
        else if (c == 0xF0) length = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) length = 4;
        else if (c == 0xF4) length = 4, high = 0x8F;
        else return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view WHITE = " \t\r\v\f";
    auto first = text.find_first_not_of(WHITE);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(WHITE);
    return text.substr(first, last - first + 1);
}

// The code of a request line, or nothing when the line is not a callback of this attempt.
std::optional<std::string_view> code_of_request_line(std::string_view line, std::string_view state) {
    if (line.size() < REQUEST_PREFIX.size() + REQUEST_SUFFIX.size()) return std::nullopt;
    if (!line.starts_with(REQUEST_PREFIX) || !line.ends_with(REQUEST_SUFFIX)) return std::nullopt;
    auto middle = line.substr(REQUEST_PREFIX.size(), line.size() - REQUEST_PREFIX.size() - REQUEST_SUFFIX.size());
    auto split = middle.find(STATE_KEY);
    if (split == std::string_view::npos) return std::nullopt;
    auto code = middle.substr(0, split);
    auto returned_state = middle.substr(split + STATE_KEY.size());
    if (returned_state != state || !is_hex_code(code)) return std::nullopt;
    return code;
}

}  // namespace

CallbackCheck check_callback_request(std::string_view received, std::string_view state, std::uint16_t port) {
    const std::string expected_host = "127.0.0.1:" + std::to_string(port);
    std::optional<std::string_view> code;
    int host_headers = 0;
    std::size_t start = 0;
    while (start < received.size()) {
        auto end = received.find('\n', start);
        if (end == std::string_view::npos) break;  // the line is not complete yet
        auto line = received.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!is_valid_utf8(line)) return {RequestVerdict::Invalid, {}};

        if (!code) {
            code = code_of_request_line(line, state);
            if (!code) return {RequestVerdict::Invalid, {}};
            continue;
        }
        if (line.empty()) {
            if (host_headers != 1) return {RequestVerdict::Invalid, {}};
            return {RequestVerdict::Valid, std::string(*code)};
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return {RequestVerdict::Invalid, {}};
        if (!equals_ignoring_case(line.substr(0, colon), "host")) continue;
        if (++host_headers > 1) return {RequestVerdict::Invalid, {}};
        if (trim_white_space(line.substr(colon + 1)) != expected_host) return {RequestVerdict::Invalid, {}};
    }
    return {RequestVerdict::Incomplete, {}};
}

std::string callback_answer(std::string_view status, std::string_view page_text) {
    std::string answer;
    answer.reserve(512 + page_text.size());
    answer += "HTTP/1.1 ";
    answer += status;
    answer +=
        "\r\n"
        "Connection: close\r\n"
        "Cache-Control: no-store\r\n"
        "Referrer-Policy: no-referrer\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'\r\n"
        "\r\n";
    answer += PAGE_HEAD;
    answer += page_text;
    answer += "</p>";
    return answer;
}

std::string invalid_request_answer() { return callback_answer("400 Bad Request", INVALID_SIGN_IN_REQUEST); }

std::string signed_in_answer() { return callback_answer("200 OK", SIGNED_IN_PAGE_TEXT); }

std::string sign_in_failed_answer() { return callback_answer("400 Bad Request", SIGN_IN_FAILED_PAGE_TEXT); }

}  // namespace qlm::signin
