// Whole sign-in attempts on real sockets: the opener starts a scripted browser, the test
// plays the browser's callback (and everything else that might connect) on raw sockets,
// and a loopback service answers the exchange.
#include "signin/browser_sign_in.h"

#include "signin/callback_request.h"
#include "signin/service_calls.h"
#include "sign_in_fixture.h"

#include <gtest/gtest.h>

#include "platform/browser.h"
#include "support/system.h"
#include "support/waiting.h"

namespace qlm::signin {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::string TICKET = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
const std::string CODE(64, '5');

struct Attempt {
    std::string url;
    std::uint16_t port = 0;
    std::string state;
    std::string challenge;
};

Attempt attempt_of(const std::string& url) {
    Attempt a;
    a.url = url;
    a.port = static_cast<std::uint16_t>(std::stoi(query_value(url, "port")));
    a.state = query_value(url, "state");
    a.challenge = query_value(url, "code_challenge");
    return a;
}

std::string callback(const Attempt& a, const std::string& code = CODE, std::string host = {}) {
    if (host.empty()) host = "Host: 127.0.0.1:" + std::to_string(a.port) + "\r\n";
    return "GET /callback?code=" + code + "&state=" + a.state + " HTTP/1.1\r\n" + host + "User-Agent: t\r\n\r\n";
}

class BrowserSignIn : public ::testing::Test {
protected:
    ScriptedBrowser browser;
    ScriptedService service{false};
};

TEST_F(BrowserSignIn, RefusesWhatIsNotThisAttemptsCallbackAndKeepsWaiting) {
    service.answer({200, R"({"username":"Merlin","ticket":")" + TICKET + R"("})"});
    SignInRun run(net::make_test_client(), options_for(service));
    auto a = attempt_of(browser.wait_for_url());
    ASSERT_NE(a.port, 0) << a.url;

    const std::string host = "Host: 127.0.0.1:" + std::to_string(a.port) + "\r\n";
    const std::string refused[] = {
        "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n",
        "GET /callback?code=" + CODE + "&state=" + std::string(64, '0') + " HTTP/1.1\r\n" + host + "\r\n",
        callback(a, CODE, "Host: localhost:" + std::to_string(a.port) + "\r\n"),
        callback(a, CODE, host + host),
        callback(a, CODE, "Accept: */*\r\n"),
        callback(a, CODE.substr(1)),
        callback(a, CODE + "5"),
        callback(a, CODE.substr(1) + "x"),
        "GET /callback?code=" + CODE + "&state=" + a.state + " HTTP/1.0\r\n" + host + "\r\n",
        std::string(9000, 'G'),
    };
    for (const auto& bytes : refused) {
        EXPECT_EQ(exchange_raw(a.port, bytes), invalid_request_answer()) << bytes.substr(0, 80);
    }
    EXPECT_TRUE(service.seen().empty());

    auto answer = exchange_raw(a.port, callback(a, CODE, "HOST:   127.0.0.1:" + std::to_string(a.port) + "   \r\n"));
    EXPECT_EQ(answer, signed_in_answer());
    auto result = run.result();
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << result->error();
    EXPECT_EQ(**result, (GameTicket{"Merlin", TICKET}));

    // The exchange carried the code and a verifier whose challenge went to the browser.
    auto seen = service.seen();
    ASSERT_EQ(seen.size(), 1u);
    auto body_verifier = seen[0].body.substr(seen[0].body.find("\"verifier\":\"") + 12, 64);
    EXPECT_EQ(seen[0].body, exchange_request_body(CODE, a.port, body_verifier));
    EXPECT_EQ(code_challenge(body_verifier), a.challenge);
    EXPECT_NE(body_verifier, a.state);
    EXPECT_EQ(a.url.find(body_verifier), std::string::npos);

    // The listener is closed once a valid callback arrived.
    EXPECT_FALSE(connect_loopback(a.port));
}

TEST_F(BrowserSignIn, PageAddressCarriesPortStateAndChallengeOnly) {
    AttemptSetup options = options_for(service, 300ms);
    options.services.account_url = "https://accounts.example/account";
    SignInRun run(net::make_test_client(), options, AccountPage::create_account);
    auto url = browser.wait_for_url();
    auto a = attempt_of(url);
    EXPECT_EQ(url, sign_in_page_address("https://accounts.example/account", AccountPage::create_account, a.port, a.state, a.challenge));
    EXPECT_TRUE(url.starts_with("https://accounts.example/account/register?port="));
    EXPECT_EQ(a.state.size(), 64u);
    EXPECT_EQ(a.state.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.challenge.size(), 43u);
    auto result = run.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), SIGN_IN_TIMED_OUT);
}

TEST_F(BrowserSignIn, SilentAndTricklingClientsDoNotHoldTheAttempt) {
    service.answer({200, R"({"username":"Merlin","ticket":")" + TICKET + R"("})"});
    SignInRun run(net::make_test_client(), options_for(service));
    auto a = attempt_of(browser.wait_for_url());
    auto silent = connect_loopback(a.port);
    ASSERT_TRUE(silent);
    // A head that never ends, one byte every 100 ms for up to 10 s: the 2-second budget
    // holds for the whole connection, so the attempt answers while the bytes still come.
    constexpr int MAX_BYTES = 100;
    int sent = 0;
    std::string trickle_answer;
    std::thread trickle([&] {
        auto client = connect_loopback(a.port);
        for (; sent < MAX_BYTES && client; ++sent) {
            if (!client->send("X")) break;
            if (client->readable_within(100ms)) {
                trickle_answer = read_to_end(*client);
                break;
            }
        }
    });
    EXPECT_EQ(read_to_end(*silent), invalid_request_answer());
    silent.reset();
    trickle.join();
    EXPECT_EQ(trickle_answer, invalid_request_answer());
    EXPECT_LT(sent, MAX_BYTES);
    EXPECT_EQ(exchange_raw(a.port, callback(a)), signed_in_answer());
    auto result = run.result();
    ASSERT_TRUE(result && *result);
}

TEST_F(BrowserSignIn, CancelActsAtTheNextRound) {
    SignInRun run(net::make_test_client(), options_for(service));
    auto a = attempt_of(browser.wait_for_url());
    auto silent = connect_loopback(a.port);
    ASSERT_TRUE(silent);
    // Once the listener's queue is empty again, the attempt is reading this connection.
    ASSERT_TRUE(test::wait_until([&] { return test::unaccepted_connections(a.port) == 0u; }));
    run.cancel();
    auto result = run.result();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), SIGN_IN_CANCELLED);
    EXPECT_EQ(read_to_end(*silent), invalid_request_answer());
    silent.reset();
    EXPECT_FALSE(connect_loopback(a.port));
}

TEST_F(BrowserSignIn, GoneCancelSenderDoesNotCancel) {
    SignInRun run(net::make_test_client(), options_for(service, 400ms));
    run.drop_cancel_sender();
    auto result = run.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), SIGN_IN_TIMED_OUT);
}

TEST_F(BrowserSignIn, FailedExchangeStillAnswersTheBrowser) {
    service.answer({401, ""});
    SignInRun run(net::make_test_client(), options_for(service));
    auto a = attempt_of(browser.wait_for_url());
    EXPECT_EQ(exchange_raw(a.port, callback(a)), sign_in_failed_answer());
    auto result = run.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), SIGN_IN_EXPIRED);
}

TEST_F(BrowserSignIn, ExchangeWithoutServiceFails) {
    AttemptSetup options = options_for(service);
    options.services.game_server_url = "http://127.0.0.1:1";
    SignInRun run(net::make_test_client(), options);
    auto a = attempt_of(browser.wait_for_url());
    EXPECT_EQ(exchange_raw(a.port, callback(a)), sign_in_failed_answer());
    auto result = run.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), CANNOT_REACH_SIGN_IN_SERVICE);
}

// On Linux the failure is the browser's own exit status, which xdg-open passes on. Windows
// has no status to wait for (Wine's winebrowser does not even wait for its browser): the
// failure there is the shell's answer, made real by an address whose scheme no program is
// registered for (ShellExecuteW answers 31).
TEST(BrowserSignInOpening, BrowserThatFailsEndsTheAttempt) {
    ScriptedBrowser failing(3);
    ScriptedService service(false);
    AttemptSetup options = options_for(service);
    if (test::ON_WINDOWS) options.services.account_url = "qlm-nobody-opens-this://accounts.example";
    SignInRun run(net::make_test_client(), options);
    auto result = run.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), COULD_NOT_OPEN_BROWSER);
}

// ShellExecuteW's answer is a number: above 32 the address was handed on, 32 or less is the
// shell's error (the SE_ERR_* numbers and the Win32 codes it passes through).
TEST(BrowserSignInOpening, ShellAnswersOf32OrLessAreFailures) {
    struct Case {
        std::intptr_t result;
        bool opened;
    };
    constexpr Case cases[] = {
        {0, false},  {2, false},  {3, false},  {5, false},  {8, false},   {11, false},  {26, false},
        {27, false}, {28, false}, {31, false}, {32, false}, {-1, false},  {33, true},   {42, true},
        {0x7fffffff, true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::shell_execute_opened(c.result), c.opened) << c.result;
}

TEST(CodeChallenge, Rfc7636Example) {
    // RFC 7636 appendix B uses a base64url verifier; the rule is the same for ours.
    EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace qlm::signin
