// The job runner's choice of client and its sign-in branches, with a scripted browser
// started through xdg-open and a sign-in service on loopback.
#include "pipeline_fixture.h"
#include "signin/callback_request.h"
#include "signin/sign_in_fixture.h"
#include "support/waiting.h"
#include "updates/job_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <variant>
#include <vector>

namespace qlm::updates {
namespace {

using namespace pipeline_test;
namespace scripted = signin::testing;

const std::string ISSUED = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
const std::string ISSUED_ANSWER = R"({"username":"Merlin","ticket":")" + ISSUED + R"("})";
const std::string CODE(64, '5');

// The callback the browser would make for the attempt that opened `url`.
std::string callback_of(const std::string& url, std::uint16_t port) {
    return "GET /callback?code=" + CODE + "&state=" + scripted::query_value(url, "state") +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

std::string message_of(const JobOutcome& outcome) {
    auto* failed = std::get_if<Failed>(&outcome);
    return failed ? failed->message : "";
}

class RunJob : public IsolatedInstall {
protected:
    struct Finished {
        JobOutcome outcome;
        std::vector<WorkerEvent> events;
        std::string browser_answer;  // what the listener told the browser
    };

    // Runs `job` on a thread of its own; for a sign-in, plays the browser's callback once
    // the page has been opened.
    Finished run(WorkerJob job, const JobOptions& options) {
        bool sign_in = std::holds_alternative<SignIn>(job);
        auto [sender, receiver] = make_channel<WorkerEvent>();
        auto outcome = std::async(std::launch::async,
                                  [job = std::move(job), sender = std::move(sender), options]() mutable {
                                      return run_job(std::move(job), sender, options);
                                  });
        Finished finished;
        if (sign_in) {
            auto url = browser.wait_for_url();
            auto port = scripted::query_value(url, "port");
            if (port.empty()) {
                ADD_FAILURE() << "the browser was not opened";
            } else {
                auto number = static_cast<std::uint16_t>(std::stoi(port));
                finished.browser_answer = scripted::exchange_raw(number, callback_of(url, number));
            }
        }
        finished.outcome = outcome.get();
        while (auto event = receiver.try_receive()) finished.events.push_back(std::move(*event));
        return finished;
    }

    static WorkerJob sign_in_job(bool local) {
        auto [cancel_sender, cancel] = make_channel<CancelRequest>();
        return SignIn{std::move(cancel), false, local};
    }

    scripted::ScriptedBrowser browser;
    scripted::ScriptedService tls{true};
};

TEST_F(RunJob, LocalTestJobsUseThePlainClientAndOthersTheServiceClient) {
    struct Case {
        const char* name;
        bool sign_in;
        bool local;
        std::string_view failure;  // empty: the job succeeds
    };
    const Case cases[] = {
        {.name = "local sign-in", .sign_in = true, .local = true, .failure = {}},
        {.name = "sign-in", .sign_in = true, .local = false, .failure = "Cannot reach the sign-in service."},
        {.name = "local log-out", .sign_in = false, .local = true, .failure = {}},
        {.name = "log-out", .sign_in = false, .local = false, .failure = "Log out in your browser too."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::ScriptedService service(false);
        service.answer({.status = c.sign_in ? 200 : 204, .body = c.sign_in ? ISSUED_ANSWER : ""});
        JobOptions options;
        // A service client could not even be made: the local test never needs one.
        if (c.local) options.service_ca_pem = "not a certificate";
        options.game_server_url = service.base(false);
        options.sign_in.account_url = "http://127.0.0.1:9/account";
        options.sign_in.game_server_url = service.base(false);
        auto finished = run(c.sign_in ? sign_in_job(c.local) : WorkerJob(LogOut{ISSUED, c.local}), options);
        browser.forget_url();

        EXPECT_EQ(message_of(finished.outcome), c.failure);
        // The service client refuses plain HTTP before anything is sent.
        EXPECT_EQ(service.seen().size(), c.failure.empty() ? 1u : 0u);
        if (!c.failure.empty()) {
            EXPECT_TRUE(finished.events.empty());
        } else if (c.sign_in) {
            auto* signed_in = std::get_if<SignedIn>(&finished.outcome);
            ASSERT_TRUE(signed_in);
            EXPECT_EQ(signed_in->ticket, (GameTicket{"Merlin", ISSUED}));
            ASSERT_EQ(finished.events.size(), 1u) << "no update in the local test";
            EXPECT_TRUE(std::holds_alternative<SignInAccepted>(finished.events[0]));
            EXPECT_EQ(finished.browser_answer, signin::signed_in_answer());
        } else {
            EXPECT_TRUE(std::holds_alternative<LoggedOut>(finished.outcome));
            EXPECT_EQ(service.seen()[0].authorization, "Bearer " + ISSUED);
        }
    }
}

TEST_F(RunJob, NoServiceClientFailsBeforeAnyRequestOrBrowser) {
    test::IdleListener nobody;
    JobOptions options;
    options.service_ca_pem = "not a certificate";
    options.game_server_url = nobody.url();
    options.sign_in.account_url = nobody.url();
    options.sign_in.game_server_url = nobody.url();
    options.sign_in.time_limit = std::chrono::seconds(2);  // a wrongly started attempt ends soon
    const std::pair<const char*, std::function<WorkerJob()>> jobs[] = {
        {"sign-in", [] { return sign_in_job(false); }},
        {"log-out", [] { return WorkerJob(LogOut{ISSUED, false}); }},
        {"update", [] { return WorkerJob(Update{GameTicket{"Merlin", ISSUED}}); }},
    };
    for (const auto& [name, make_job] : jobs) {
        SCOPED_TRACE(name);
        auto job = make_job();
        auto [sender, receiver] = make_channel<WorkerEvent>();
        JobOutcome outcome;
        // Returns once every child started meanwhile (a browser opener) has ended.
        auto children = test::output_of_children([&] { outcome = run_job(std::move(job), sender, options); });
        EXPECT_EQ(message_of(outcome), "Release verification failed.");
        EXPECT_FALSE(receiver.try_receive()) << "no event at all";
        EXPECT_EQ(children, "");
        EXPECT_FALSE(browser.opened());
        EXPECT_EQ(nobody.connections(), 0u);
    }
}

TEST_F(RunJob, SignInAcceptedThenAnUnreachableUpdateFailsTheUpdateOnly) {
    tls.answer({.status = 200, .body = ISSUED_ANSWER});
    std::string unreachable;
    {
        test::IdleListener closed;
        unreachable = closed.url();
    }
    JobOptions options;
    options.game_server_url = unreachable;
    options.sign_in.account_url = "http://127.0.0.1:9/account";
    options.sign_in.game_server_url = tls.base(true);
    auto finished = run(sign_in_job(false), options);

    EXPECT_EQ(finished.browser_answer, signin::signed_in_answer());
    EXPECT_EQ(message_of(finished.outcome), "Cannot reach the update service.");
    ASSERT_EQ(finished.events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SignInAccepted>(finished.events[0]));
    auto* checking = std::get_if<Progress>(&finished.events[1]);
    ASSERT_TRUE(checking);
    EXPECT_EQ(checking->text, "Checking for updates");
    EXPECT_EQ(tls.seen().size(), 1u);
}

}  // namespace
}  // namespace qlm::updates
