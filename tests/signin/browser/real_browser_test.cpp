// A player's sign-in from end to end: the job runner opens the stand-in's account page
// through xdg-open, a real headless Chromium registers (then, in a second attempt, logs
// in), the browser lands on the launcher's callback, the code is exchanged over TLS, and
// the worker goes on with the update using the ticket it got.
#include "main/job_runner.h"
#include "signin/browser_sign_in.h"
#include "signin/callback_request.h"
#include "signin/service_calls.h"
#include "support/devserver.h"
#include "updates/release.h"

#include "build_settings.h"
#include "codec/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qlm::signin {
namespace {

using namespace std::chrono_literals;
using namespace qlm::main;

const std::filesystem::path BROWSER_DIR = QLM_BROWSER_DIR;

// playwright-core, installed from the committed lock file by scripts/test before any test runs.
bool driver_installed() {
    return std::filesystem::exists(BROWSER_DIR / "node_modules" / "playwright-core" / "package.json");
}

std::vector<WorkerEvent> drain(EventReceiver& events) {
    std::vector<WorkerEvent> all;
    while (auto event = events.try_receive()) all.push_back(std::move(*event));
    return all;
}

class RealBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/chromium") || std::system("node --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs /usr/bin/chromium and node (scripts/packages.txt installs both)";
        if (!driver_installed())
            GTEST_SKIP() << "needs playwright-core in " << (BROWSER_DIR / "node_modules").string()
                         << ": run `npm ci` there (scripts/test does it before the tests)";
        auto server = test::DevServer::start();
        ASSERT_TRUE(server) << server.error();
        server_.emplace(std::move(*server));

        setenv("BROWSER", (BROWSER_DIR / "browser.sh").c_str(), 1);
        setenv("QLM_BROWSER_RESULT", result_file().c_str(), 1);
        setenv("QLM_BROWSER_USER", "Merlin_42", 1);
        setenv("QLM_BROWSER_PASSWORD", "owls at midnight", 1);
        setenv("QLM_DEV_KEYS_DIR", test::dev_keys_dir().c_str(), 1);
        setenv("LOCALAPPDATA", (work_.path() / "local").c_str(), 1);
        // Without a desktop, xdg-open hands the address to $BROWSER.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        for (const char* name : {"BROWSER", "QLM_BROWSER_RESULT", "QLM_BROWSER_USER", "QLM_BROWSER_PASSWORD"})
            unsetenv(name);
    }

    std::filesystem::path result_file() const { return work_.path() / "browser.json"; }

    ServiceProfile services() const {
        return {.game_server_url = server_->base_url(),
                .account_url = server_->base_url() + "/account",
                .ca_pem = server_->ca_pem(),
                .kind = ServiceKind::product};
    }

    // Runs one SignIn job to its end and returns every event it sent.
    std::vector<WorkerEvent> sign_in(bool register_account) {
        std::filesystem::remove(result_file());
        auto [cancel_sender, cancel] = make_channel<CancelRequest>();
        auto [sender, receiver] = make_channel<WorkerEvent>();
        auto page = register_account ? AccountPage::create_account : AccountPage::log_in;
        auto outcome = run_job(SignIn{.cancel = std::move(cancel), .page = page}, services(), sender);
        auto events = drain(receiver);
        std::visit([&](auto&& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, Failed>) events.push_back(Failed{o.message});
            if constexpr (std::is_same_v<T, ReadyGame>) events.push_back(Ready{o});
        }, outcome);
        return events;
    }

    // The browser's own report of what it saw; it finishes after the launcher's answer.
    codec::Value browser_report() const {
        for (int i = 0; i < 600 && !std::filesystem::exists(result_file()); ++i) std::this_thread::sleep_for(50ms);
        auto text = test::read_text(result_file());
        auto value = codec::read_document(text);
        EXPECT_TRUE(value) << "browser wrote: " << text;
        return value ? *value : codec::Value{};
    }

    static std::string text_of(const codec::Value& report, std::string_view key) {
        auto* v = report.find(key);
        return v && v->as_string() ? *v->as_string() : std::string();
    }

    static bool flag_of(const codec::Value& report, std::string_view key) {
        auto* v = report.find(key);
        return v && v->as_bool() && *v->as_bool();
    }

    void expect_signed_in_page(const codec::Value& report) {
        EXPECT_EQ(text_of(report, "error"), "");
        EXPECT_TRUE(flag_of(report, "address_ok"));
        EXPECT_TRUE(flag_of(report, "callback_state_ok"));
        EXPECT_EQ(text_of(report, "callback_host").substr(0, 10), "127.0.0.1:");
        auto* status = report.find("status");
        ASSERT_TRUE(status && status->as_unsigned());
        EXPECT_EQ(*status->as_unsigned(), 200u);
        EXPECT_EQ(text_of(report, "text"), SIGNED_IN_PAGE_TEXT);
        auto* headers = report.find("headers");
        ASSERT_TRUE(headers);
        EXPECT_EQ(text_of(*headers, "content-security-policy"),
                  "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
        EXPECT_EQ(text_of(*headers, "referrer-policy"), "no-referrer");
        auto* scripts = report.find("script_elements");
        ASSERT_TRUE(scripts && scripts->as_unsigned());
        EXPECT_EQ(*scripts->as_unsigned(), 0u);
        EXPECT_FALSE(flag_of(report, "script_ran"));
        EXPECT_NE(text_of(report, "script_refused_with").find("Content Security Policy"), std::string::npos);
    }

    test::TempDir work_;
    std::optional<test::DevServer> server_;
};

TEST_F(RealBrowser, RegisterThenLogInThroughTheAccountPages) {
    ASSERT_TRUE(server_->publish("game bytes", "launcher bytes", "1.0.0", 1, build::LAUNCHER_BUILD,
                                 updates::RELEASE_PLATFORM));

    for (bool register_account : {true, false}) {
        SCOPED_TRACE(register_account ? "register" : "log in");
        auto events = sign_in(register_account);
        expect_signed_in_page(browser_report());
        ASSERT_GE(events.size(), 3u);
        EXPECT_TRUE(std::holds_alternative<SignInAccepted>(events[0]));
        auto* checking = std::get_if<Progress>(&events[1]);
        ASSERT_TRUE(checking);
        EXPECT_EQ(checking->text, updates::CHECKING_FOR_UPDATES);
        // The issued ticket opened the release routes, so the update ran to the end.
        auto* ready = std::get_if<Ready>(&events.back());
        ASSERT_TRUE(ready) << (std::holds_alternative<Failed>(events.back()) ? std::get<Failed>(events.back()).message
                                                                              : "another event");
        EXPECT_EQ(ready->game.ticket.username, "Merlin_42");
        EXPECT_TRUE(is_acceptable(ready->game.ticket));
        EXPECT_EQ(ready->game.version, "1.0.0");
    }
}

TEST_F(RealBrowser, RevokedTicketNoLongerOpensReleases) {
    ASSERT_TRUE(server_->publish("game bytes", "launcher bytes", "1.0.0", 1, build::LAUNCHER_BUILD,
                                 updates::RELEASE_PLATFORM));
    auto events = sign_in(true);
    browser_report();
    auto* ready = std::get_if<Ready>(&events.back());
    ASSERT_TRUE(ready);
    auto ticket = ready->game.ticket.ticket;

    auto client = net::make_service_client(server_->ca_pem());
    ASSERT_TRUE(client);
    auto manifest = [&] {
        auto response = client->get(server_->base_url() + "/releases/" + std::string(updates::RELEASE_PLATFORM) + ".json",
                                    {{"Authorization", "Bearer " + ticket}});
        return response ? response->status() : 0;
    };
    EXPECT_EQ(manifest(), 200);
    EXPECT_TRUE(revoke_ticket(*client, ticket, server_->base_url()));
    EXPECT_EQ(manifest(), 401);
    auto again = revoke_ticket(*client, ticket, server_->base_url());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), LOG_OUT_IN_BROWSER_TOO);
}

}  // namespace
}  // namespace qlm::signin
