// The callback rules and the answer pages, byte for byte.
#include "signin/callback_request.h"

#include <gtest/gtest.h>

#include <string>

namespace qlm::signin {
namespace {

const std::string STATE(64, 'a');
const std::string CODE = "0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789";
constexpr std::uint16_t PORT = 54321;

std::string request(std::string line, std::string headers = "Host: 127.0.0.1:54321\r\n") {
    return line + "\r\n" + headers + "\r\n";
}

std::string callback_line(const std::string& code = CODE, const std::string& state = STATE,
                          const std::string& version = " HTTP/1.1") {
    return "GET /callback?code=" + code + "&state=" + state + version;
}

struct RequestCase {
    const char* name;
    std::string bytes;
    RequestVerdict verdict;
};

TEST(CallbackRequest, JudgesWholeRequests) {
    const RequestCase cases[] = {
        {"plain callback", request(callback_line()), RequestVerdict::Valid},
        {"bare line feeds", callback_line() + "\nHost: 127.0.0.1:54321\n\n", RequestVerdict::Valid},
        {"other headers ignored", request(callback_line(), "Accept: */*\r\nHost: 127.0.0.1:54321\r\nX: y\r\n"),
         RequestVerdict::Valid},
        {"upper-case name, spaces around value", request(callback_line(), "HOST:   127.0.0.1:54321  \r\n"),
         RequestVerdict::Valid},
        {"tab around value", request(callback_line(), "host:\t127.0.0.1:54321\t\r\n"), RequestVerdict::Valid},
        {"favicon", request("GET /favicon.ico HTTP/1.1"), RequestVerdict::Invalid},
        {"wrong state", request(callback_line(CODE, std::string(64, 'b'))), RequestVerdict::Invalid},
        {"state with a suffix", request(callback_line(CODE, STATE + "x")), RequestVerdict::Invalid},
        {"no state", request("GET /callback?code=" + CODE + " HTTP/1.1"), RequestVerdict::Invalid},
        {"code of 63", request(callback_line(CODE.substr(1))), RequestVerdict::Invalid},
        {"code of 65", request(callback_line(CODE + "0")), RequestVerdict::Invalid},
        {"code with g", request(callback_line(CODE.substr(1) + "g")), RequestVerdict::Invalid},
        {"HTTP/1.0", request(callback_line(CODE, STATE, " HTTP/1.0")), RequestVerdict::Invalid},
        {"POST", request("POST /callback?code=" + CODE + "&state=" + STATE + " HTTP/1.1"), RequestVerdict::Invalid},
        {"host localhost", request(callback_line(), "Host: localhost:54321\r\n"), RequestVerdict::Invalid},
        {"host without port", request(callback_line(), "Host: 127.0.0.1\r\n"), RequestVerdict::Invalid},
        {"host other port", request(callback_line(), "Host: 127.0.0.1:54322\r\n"), RequestVerdict::Invalid},
        {"two host headers", request(callback_line(), "Host: 127.0.0.1:54321\r\nhost: 127.0.0.1:54321\r\n"),
         RequestVerdict::Invalid},
        {"no host header", request(callback_line(), "Accept: */*\r\n"), RequestVerdict::Invalid},
        {"header without colon", request(callback_line(), "Host: 127.0.0.1:54321\r\nbroken\r\n"),
         RequestVerdict::Invalid},
        {"name with a space is not host", request(callback_line(), "Host : 127.0.0.1:54321\r\n"),
         RequestVerdict::Invalid},
        {"bad UTF-8 in a header", request(callback_line(), "Host: 127.0.0.1:54321\r\nX: \xC3\x28\r\n"),
         RequestVerdict::Invalid},
        {"overlong UTF-8", request(callback_line(), "Host: 127.0.0.1:54321\r\nX: \xC0\xAF\r\n"),
         RequestVerdict::Invalid},
        {"good UTF-8 in a header", request(callback_line(), "Host: 127.0.0.1:54321\r\nX: \xC3\xA9\xF0\x9F\x99\x82\r\n"),
         RequestVerdict::Valid},
        {"two carriage returns", callback_line() + "\r\r\nHost: 127.0.0.1:54321\r\n\r\n", RequestVerdict::Invalid},
        {"no empty line yet", callback_line() + "\r\nHost: 127.0.0.1:54321\r\n", RequestVerdict::Incomplete},
        {"half a request line", "GET /callback?code=", RequestVerdict::Incomplete},
        {"bad first line decided early", "GET /favicon.ico HTTP/1.1\r\n", RequestVerdict::Invalid},
    };
    for (const auto& c : cases) {
        auto check = check_callback_request(c.bytes, STATE, PORT);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        if (check.verdict == RequestVerdict::Valid) {
            EXPECT_EQ(check.code, CODE) << c.name;
        }
    }
}

TEST(CallbackRequest, CodeIsKeptAsReceivedAndBodyIsNotRead) {
    auto upper = std::string(64, 'F');
    auto check = check_callback_request(request(callback_line(upper)) + "garbage body \xFF", STATE, PORT);
    ASSERT_EQ(check.verdict, RequestVerdict::Valid);
    EXPECT_EQ(check.code, upper);
}

TEST(CallbackRequest, ShortestLineIsRefused) {
    // 28 bytes meet the length rule but carry no "&state=".
    EXPECT_EQ(check_callback_request(request("GET /callback?code= HTTP/1.1"), "", PORT).verdict,
              RequestVerdict::Invalid);
}

const std::string HEADERS =
    "\r\nConnection: close\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'\r\n\r\n";
const std::string PAGE =
    "<!doctype html><meta name=viewport content='width=device-width'><title>Quellmoor</title><body "
    "style='background:#081b2a;color:#fff4da;text-align:center;font:18px system-ui;padding:20vh 5vw'><h1 "
    "style='font-family:Georgia;color:#ffda86'>Quellmoor</h1><p>";

TEST(CallbackAnswer, ByteForByte) {
    EXPECT_EQ(signed_in_answer(),
              "HTTP/1.1 200 OK" + HEADERS + PAGE + "You're signed in. Return to the launcher and close this tab.</p>");
    EXPECT_EQ(sign_in_failed_answer(),
              "HTTP/1.1 400 Bad Request" + HEADERS + PAGE + "Sign-in failed. Try again from the launcher.</p>");
    EXPECT_EQ(invalid_request_answer(), "HTTP/1.1 400 Bad Request" + HEADERS + PAGE + "Invalid sign-in request.</p>");
}

}  // namespace
}  // namespace qlm::signin
