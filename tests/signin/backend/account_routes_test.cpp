// The account pages and the sign-in service over real TLS on loopback, in this process,
// with their SQLite files in a temporary state folder.
#include "account_routes.h"

#include "build_settings.h"
#include "codec/json.h"
#include "common/game_ticket.h"
#include "signin/browser_sign_in.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace qlm::devserver {
namespace {

const std::string STATE = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string VERIFIER(64, '9');

std::filesystem::path keys() { return std::string(build::DEV_KEYS_DIR); }

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Backend {
public:
    explicit Backend(const std::filesystem::path& state, AccountClock clock = std::chrono::steady_clock::now)
        : server_((keys() / "server.pem").c_str(), (keys() / "server.key").c_str()) {
        auto check = add_account_routes(server_, state, "/account", std::move(clock));
        if (!check) throw std::runtime_error("account routes did not start");
        check_ = *check;
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Backend() {
        server_.stop();
        thread_.join();
    }
    std::unique_ptr<httplib::SSLClient> client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
        c->set_ca_cert_path((keys() / "ca.pem").c_str());
        c->enable_server_certificate_verification(true);
        return c;
    }
    bool accepts(std::string_view ticket) const { return check_(ticket); }

private:
    httplib::SSLServer server_;
    TicketCheck check_;
    int port_ = 0;
    std::thread thread_;
};

class AccountRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlm-accounts-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        state_ = pattern;
        backend_ = std::make_unique<Backend>(state_);
    }
    void TearDown() override {
        backend_.reset();
        std::filesystem::remove_all(state_);
    }

    httplib::Params form(const std::string& user, const std::string& password, const std::string& port = "54321",
                         const std::string& state = STATE) {
        return {{"port", port}, {"state", state}, {"code_challenge", signin::code_challenge(VERIFIER)},
                {"username", user}, {"password", password}};
    }

    // The code of a 302 to the loopback callback, or empty.
    static std::string code_of_redirect(const httplib::Result& result, const std::string& port = "54321") {
        if (!result || result->status != 302) return {};
        std::smatch match;
        std::string location = result->get_header_value("Location");
        std::regex shape("http://127\\.0\\.0\\.1:" + port + "/callback\\?code=([0-9a-f]{64})&state=" + STATE);
        if (!std::regex_match(location, match, shape)) return {};
        return match[1];
    }

    std::string registered_code(const std::string& user = "Merlin_7", const std::string& password = "correct horse") {
        auto c = backend_->client();
        return code_of_redirect(c->Post("/account/register", form(user, password)));
    }

    httplib::Result exchange(const std::string& body) {
        auto c = backend_->client();
        return c->Post("/api/auth/exchange", body, "application/json");
    }

    std::filesystem::path state_;
    std::unique_ptr<Backend> backend_;
};

TEST_F(AccountRoutes, PagesArePlainFormsCarryingTheAttempt) {
    auto c = backend_->client();
    auto query = "?port=54321&state=" + STATE + "&code_challenge=" + signin::code_challenge(VERIFIER);
    for (const char* page : {"/account/login", "/account/register"}) {
        auto result = c->Get(page + query);
        ASSERT_TRUE(result) << page;
        EXPECT_EQ(result->status, 200) << page;
        EXPECT_EQ(result->body.find("<script"), std::string::npos) << page;
        EXPECT_NE(result->body.find("name=state value=\"" + STATE + "\""), std::string::npos) << page;
        EXPECT_NE(result->body.find("type=password"), std::string::npos) << page;
        EXPECT_NE(result->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
}

TEST_F(AccountRoutes, RegisterAndLogInRedirectOnlyToTheLoopbackCallback) {
    EXPECT_FALSE(registered_code().empty());
    auto c = backend_->client();
    // Names are unique regardless of letter case.
    auto taken = c->Post("/account/register", form("merlin_7", "another password"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 409);
    EXPECT_NE(taken->body.find("That user name is taken."), std::string::npos);

    auto wrong = c->Post("/account/login", form("Merlin_7", "wrong horse"));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_NE(wrong->body.find("Wrong user name or password."), std::string::npos);
    EXPECT_NE(wrong->body.find("<form"), std::string::npos);
    auto unknown = c->Post("/account/login", form("Nobody", "correct horse"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 401);

    EXPECT_FALSE(code_of_redirect(c->Post("/account/login", form("merlin_7", "correct horse"))).empty());
    auto to_port_one = c->Post("/account/login", form("Merlin_7", "correct horse", "1"));
    EXPECT_FALSE(code_of_redirect(to_port_one, "1").empty());
}

TEST_F(AccountRoutes, RefusesLinksThatCouldSendTheCodeElsewhere) {
    ASSERT_FALSE(registered_code().empty());
    struct Case { std::string port, state, challenge; };
    const std::string good_challenge = signin::code_challenge(VERIFIER);
    const Case cases[] = {
        {"0", STATE, good_challenge},           {"65536", STATE, good_challenge},
        {"08080", STATE, good_challenge},       {"80@evil.example", STATE, good_challenge},
        {"80/x", STATE, good_challenge},        {"", STATE, good_challenge},
        {"54321", "", good_challenge},          {"54321", "a&code=1", good_challenge},
        {"54321", "a#b", good_challenge},       {"54321", std::string(257, 'a'), good_challenge},
        {"54321", "a\r\nLocation: x", good_challenge},
        {"54321", STATE, good_challenge.substr(1)}, {"54321", STATE, good_challenge.substr(1) + "+"},
    };
    auto c = backend_->client();
    for (const auto& k : cases) {
        httplib::Params p = {{"port", k.port}, {"state", k.state}, {"code_challenge", k.challenge},
                             {"username", "Merlin_7"}, {"password", "correct horse"}};
        auto posted = c->Post("/account/login", p);
        ASSERT_TRUE(posted) << k.port << " " << k.state;
        EXPECT_EQ(posted->status, 400) << k.port << " " << k.state << " " << k.challenge;
        EXPECT_FALSE(posted->has_header("Location"));
        auto shown = c->Get("/account/login?" + httplib::detail::params_to_query_str(p));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->status, 400) << k.port << " " << k.state;
    }
    // Two values for one key are refused rather than guessed between.
    auto doubled = c->Post("/account/login", "port=54321&port=1&state=" + STATE + "&code_challenge=" + good_challenge +
                                                "&username=Merlin_7&password=correct+horse",
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->status, 400);
}

TEST_F(AccountRoutes, EchoedValuesAreEscaped) {
    auto c = backend_->client();
    auto result = c->Post("/account/register", form("<img src=x onerror=alert(1)>\"'&", "long enough"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(result->body.find("<img"), std::string::npos);
    EXPECT_NE(result->body.find("&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;"), std::string::npos);
    EXPECT_EQ(escape_html("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&#39;");
}

TEST_F(AccountRoutes, RegisterRulesForNamesAndPasswords) {
    auto c = backend_->client();
    struct Case { const char* user; const char* password; int status; };
    constexpr Case cases[] = {
        {"", "long enough", 400}, {"a-b", "long enough", 400}, {"abcdefghijklmnopqrstu", "long enough", 400},
        {"ok", "short", 400},     {"abcdefghijklmnopqrst", "long enough", 302}, {"_", "12345678", 302},
    };
    for (const auto& k : cases) {
        auto result = c->Post("/account/register", form(k.user, k.password));
        ASSERT_TRUE(result) << k.user;
        EXPECT_EQ(result->status, k.status) << k.user << " / " << k.password;
    }
}

TEST_F(AccountRoutes, ExchangeIsSingleUseAndBoundToPortAndChallenge) {
    auto body = [](const std::string& code, const std::string& port, const std::string& verifier) {
        return R"({"code":")" + code + R"(","port":)" + port + R"(,"verifier":")" + verifier + R"("})";
    };
    auto code = registered_code();
    auto ok = exchange(body(code, "54321", VERIFIER));
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->status, 200);
    auto ticket = codec::read_game_ticket(ok->body);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(is_acceptable(*ticket));
    EXPECT_EQ(ticket->username, "Merlin_7");
    EXPECT_TRUE(backend_->accepts(ticket->ticket));
    EXPECT_EQ(exchange(body(code, "54321", VERIFIER))->status, 401);  // spent

    auto c = backend_->client();
    struct Case { const char* name; std::string port, verifier; int status; };
    const Case spent_on_first_try[] = {
        {"other port", "54322", VERIFIER, 401},
        {"other verifier", "54321", std::string(64, '8'), 401},
    };
    for (const auto& k : spent_on_first_try) {
        auto fresh = code_of_redirect(c->Post("/account/login", form("Merlin_7", "correct horse")));
        EXPECT_EQ(exchange(body(fresh, k.port, k.verifier))->status, k.status) << k.name;
        EXPECT_EQ(exchange(body(fresh, "54321", VERIFIER))->status, 401) << k.name << ": the code is spent";
    }
    auto fresh = code_of_redirect(c->Post("/account/login", form("Merlin_7", "correct horse")));
    const std::string malformed[] = {
        "", "[]", "{", body(fresh, "\"54321\"", VERIFIER), body(fresh, "-1", VERIFIER), body(fresh, "54321.0", VERIFIER),
        body(fresh.substr(1), "54321", VERIFIER), body(fresh, "54321", "short"),
        R"({"code":")" + fresh + R"(","code":")" + fresh + R"(","port":54321,"verifier":")" + VERIFIER + R"("})",
    };
    for (const auto& m : malformed) EXPECT_EQ(exchange(m)->status, 400) << m;
    EXPECT_EQ(exchange(body(fresh, "54321", VERIFIER))->status, 200) << "malformed bodies do not spend the code";
}

TEST_F(AccountRoutes, CodesExpire) {
    // The backend's clock stands still unless the test moves it.
    auto advanced = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto origin = std::chrono::steady_clock::now();
    backend_ = std::make_unique<Backend>(state_, [origin, advanced] {
        return origin + std::chrono::milliseconds(advanced->load());
    });
    auto body = [](const std::string& code) {
        return R"({"code":")" + code + R"(","port":54321,"verifier":")" + VERIFIER + R"("})";
    };
    auto last_moment = registered_code();
    auto c = backend_->client();
    auto late = code_of_redirect(c->Post("/account/login", form("Merlin_7", "correct horse")));
    ASSERT_FALSE(late.empty());

    *advanced = std::chrono::duration_cast<std::chrono::milliseconds>(CODE_LIFETIME).count() - 1;
    EXPECT_EQ(exchange(body(last_moment))->status, 200) << "still good just before its minute is over";
    *advanced += 1;
    EXPECT_EQ(exchange(body(late))->status, 401) << "gone once its minute is over";
    auto fresh = code_of_redirect(c->Post("/account/login", form("Merlin_7", "correct horse")));
    EXPECT_EQ(exchange(body(fresh))->status, 200);
}

TEST_F(AccountRoutes, TooManyFailedExchangesAreThrottled) {
    const std::string bogus = R"({"code":")" + std::string(64, 'a') + R"(","port":1,"verifier":")" + VERIFIER + R"("})";
    for (int i = 0; i < MAX_FAILED_EXCHANGES_PER_MINUTE; ++i) EXPECT_EQ(exchange(bogus)->status, 401) << i;
    auto code = registered_code();
    auto throttled = exchange(R"({"code":")" + code + R"(","port":54321,"verifier":")" + VERIFIER + R"("})");
    ASSERT_TRUE(throttled);
    EXPECT_EQ(throttled->status, 429);
}

TEST_F(AccountRoutes, RevokeEndsTheTicketForReleases) {
    auto code = registered_code();
    auto ok = exchange(R"({"code":")" + code + R"(","port":54321,"verifier":")" + VERIFIER + R"("})");
    ASSERT_TRUE(ok && ok->status == 200);
    auto ticket = codec::read_game_ticket(ok->body)->ticket;
    auto c = backend_->client();
    auto revoke = [&](const std::string& header) {
        httplib::Headers headers;
        if (!header.empty()) headers.emplace("Authorization", header);
        return c->Post("/api/auth/revoke", headers, "", "text/plain")->status;
    };
    EXPECT_EQ(revoke(""), 401);
    EXPECT_EQ(revoke("Bearer " + std::string(64, 'f')), 401);
    EXPECT_EQ(revoke("Basic " + ticket), 401);
    EXPECT_TRUE(backend_->accepts(ticket));
    EXPECT_EQ(revoke("Bearer " + ticket), 204);
    EXPECT_FALSE(backend_->accepts(ticket));
    EXPECT_EQ(revoke("Bearer " + ticket), 401);
}

TEST_F(AccountRoutes, SecretsAreNotStoredInTheClearAndSurviveARestart) {
    auto code = registered_code("Morgana", "a very secret phrase");
    auto ok = exchange(R"({"code":")" + code + R"(","port":54321,"verifier":")" + VERIFIER + R"("})");
    ASSERT_TRUE(ok && ok->status == 200);
    auto ticket = codec::read_game_ticket(ok->body)->ticket;

    backend_ = std::make_unique<Backend>(state_);
    EXPECT_TRUE(backend_->accepts(ticket));
    auto c = backend_->client();
    EXPECT_FALSE(code_of_redirect(c->Post("/account/login", form("Morgana", "a very secret phrase"))).empty());
    for (const auto& entry : std::filesystem::directory_iterator(state_)) {
        auto bytes = file_bytes(entry.path());
        EXPECT_EQ(bytes.find("a very secret phrase"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(ticket), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(code), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace qlm::devserver
