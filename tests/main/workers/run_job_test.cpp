// The job runner's choice of client and its sign-in branches, with a scripted browser
// started through the opener and a sign-in service on loopback.
#include "main/job_runner.h"
#include "signin/callback_request.h"
#include "signin/sign_in_fixture.h"
#include "support/devserver.h"
#include "support/http_service.h"
#include "support/tls_relay.h"
#include "support/waiting.h"
#include "updates/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <variant>
#include <vector>

namespace qlm::main {
namespace {

using pipeline_test::IsolatedInstall;
namespace scripted = signin::testing;

const std::string ISSUED = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
const std::string ISSUED_ANSWER = R"({"username":"Merlin","ticket":")" + ISSUED + R"("})";
const std::string CODE(64, '5');

// The callback the browser would make for the attempt that opened `url`.
std::string callback_of(const std::string& url, std::uint16_t port) {
    return "GET /callback?code=" + CODE + "&state=" + scripted::query_value(url, "state") +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// The profile of a stand-in game server at `base`; its CA, unless the profile says otherwise.
// The local sign-in test signs in at the same base.
ServiceProfile profile_at(std::string base, ServiceKind kind, std::string ca_pem = {}) {
    return {.game_server_url = base,
            .account_url = "http://127.0.0.1:9/account",
            .ca_pem = std::move(ca_pem),
            .kind = kind,
            .local_sign_in_url = kind == ServiceKind::local_sign_in_test ? base : std::string()};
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
    Finished run(WorkerJob job, const ServiceProfile& services) {
        bool sign_in = std::holds_alternative<SignIn>(job);
        auto [sender, receiver] = make_channel<WorkerEvent>();
        auto outcome = std::async(std::launch::async,
                                  [job = std::move(job), sender = std::move(sender), services]() mutable {
                                      return run_job(std::move(job), services, sender);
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

    static WorkerJob sign_in_job() {
        auto [cancel_sender, cancel] = make_channel<CancelRequest>();
        return SignIn{.cancel = std::move(cancel)};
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
        // A service client could not even be made: the local test never needs one.
        auto services = c.local ? profile_at(service.base(false), ServiceKind::local_sign_in_test, "not a certificate")
                                : profile_at(service.base(false), ServiceKind::product,
                                             std::string(build::service_ca_certificate()));
        auto finished = run(c.sign_in ? sign_in_job() : WorkerJob(LogOut{.ticket = ISSUED}), services);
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
    auto services = profile_at(nobody.url(), ServiceKind::product, "not a certificate");
    services.account_url = nobody.url();
    // The cancel request is already waiting, so a wrongly started attempt ends at once.
    auto cancelled_sign_in = [] {
        auto [cancel_sender, cancel] = make_channel<CancelRequest>();
        cancel_sender.send(CancelRequest{});
        return WorkerJob(SignIn{.cancel = std::move(cancel)});
    };
    const std::pair<const char*, std::function<WorkerJob()>> jobs[] = {
        {"sign-in", cancelled_sign_in},
        {"log-out", [] { return WorkerJob(LogOut{.ticket = ISSUED}); }},
        {"update", [] { return WorkerJob(Update{GameTicket{"Merlin", ISSUED}}); }},
    };
    for (const auto& [name, make_job] : jobs) {
        SCOPED_TRACE(name);
        auto job = make_job();
        auto [sender, receiver] = make_channel<WorkerEvent>();
        JobOutcome outcome;
        // Returns once every child started meanwhile (a browser opener) has ended.
        auto children = test::output_of_children([&] { outcome = run_job(std::move(job), services, sender); });
        EXPECT_EQ(message_of(outcome), "Release verification failed.");
        EXPECT_FALSE(receiver.try_receive()) << "no event at all";
        EXPECT_EQ(children, "");
        EXPECT_FALSE(browser.opened());
        EXPECT_EQ(nobody.connections(), 0u);
    }
}

TEST_F(RunJob, SignInAcceptedThenAFailedUpdateFailsTheUpdateOnly) {
    tls.answer({.status = 200, .body = ISSUED_ANSWER});
    // The sign-in service serves no releases: the update's request finds nothing there.
    auto finished = run(sign_in_job(), profile_at(tls.base(true), ServiceKind::product,
                                                  std::string(build::service_ca_certificate())));

    EXPECT_EQ(finished.browser_answer, signin::signed_in_answer());
    EXPECT_EQ(message_of(finished.outcome), "Release unavailable. Try again.");
    ASSERT_EQ(finished.events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SignInAccepted>(finished.events[0]));
    auto* checking = std::get_if<Progress>(&finished.events[1]);
    ASSERT_TRUE(checking);
    EXPECT_EQ(checking->text, "Checking for updates");
    EXPECT_EQ(tls.seen().size(), 1u);
}

// A resumed session in the local sign-in test still updates over HTTPS: the service client
// takes the manifest and the artifact from the game server, and the plain sign-in backend
// never sees the ticket.
TEST_F(RunJob, AnUpdateInTheLocalSignInTestGoesToTheTlsServiceOnly) {
    std::size_t plain_requests = 0;
    std::mutex plain_mutex;
    test::HttpService plain([&](const test::HttpRequest&) {
        std::lock_guard lock(plain_mutex);
        ++plain_requests;
        return test::HttpAnswer{.status = 404, .body = {}};
    });
    auto server = test::DevServer::start();
    ASSERT_TRUE(server) << server.error();
    const std::string game(70000, 'g');
    ASSERT_TRUE(server->publish(game, "#!/bin/sh\n", "0.1.19", 7, updates::LAUNCHER_BUILD, updates::RELEASE_PLATFORM));

    ServiceProfile services{.game_server_url = server->base_url(),
                            .account_url = "https://127.0.0.1:9/account",
                            .ca_pem = server->ca_pem(),
                            .kind = ServiceKind::local_sign_in_test,
                            .local_sign_in_url = "http://127.0.0.1:" + std::to_string(plain.port())};
    auto finished = run(Update{GameTicket{"Merlin", std::string(test::TEST_TICKET)}}, services);

    auto* ready = std::get_if<ReadyGame>(&finished.outcome);
    ASSERT_TRUE(ready) << message_of(finished.outcome);
    EXPECT_EQ(test::read_text(ready->executable), game);
    // The manifest and the artifact, both with the bearer ticket the stand-in requires.
    EXPECT_EQ(server->requests(), 2u);
    std::lock_guard lock(plain_mutex);
    EXPECT_EQ(plain_requests, 0u);
}

// An artifact whose TLS answer is cut in the middle, by the server's close_notify or by a
// dropped connection, fails that update and leaves its partial file; the next update asks
// for the rest and ends with the whole file, never a short one.
TEST_F(RunJob, AGameDownloadCutShortFailsThenResumes) {
    const struct {
        const char* name;
        test::TlsRelay::Cut cut;
        char fill;
    } cases[] = {
        {.name = "close_notify", .cut = test::TlsRelay::Cut::close_notify, .fill = 'n'},
        {.name = "dropped", .cut = test::TlsRelay::Cut::drop, .fill = 'd'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string game(300000, c.fill);
        for (std::size_t i = 0; i < game.size(); i += 997) game[i] = static_cast<char>(i / 997);
        updates::Release release;
        release.version = "0.1.19";
        release.platform = std::string(updates::RELEASE_PLATFORM);
        release.revision = 7;
        release.launcher_build = updates::LAUNCHER_BUILD;
        release.game = pipeline_test::artifact_of(game);
        release.launcher = pipeline_test::artifact_of("#!/bin/sh\n");
        const std::string envelope = test::signed_envelope(updates::write_release(release));
        const std::string artifact_path = "/releases/" + release.game.sha256 + ".bin";

        std::mutex mutex;
        std::vector<std::string> ranges;  // the Range header of each artifact request
        test::HttpService service([&](const test::HttpRequest& request) {
            if (request.path == "/releases/" + std::string(updates::RELEASE_PLATFORM) + ".json")
                return test::HttpAnswer{.status = 200, .body = envelope};
            if (request.path != artifact_path) return test::HttpAnswer{.status = 404, .body = {}};
            const std::string range = request.header("range");
            std::lock_guard lock(mutex);
            ranges.push_back(range);
            if (!range.starts_with("bytes=") || !range.ends_with("-")) return test::HttpAnswer{.status = 200, .body = game};
            std::size_t from = std::stoul(range.substr(6));
            return test::HttpAnswer{.status = 206,
                                    .body = game.substr(from),
                                    .headers = {{"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                      std::to_string(game.size() - 1) + "/" +
                                                                      std::to_string(game.size())}}};
        });
        auto relay = test::TlsRelay::start(service.port(), {.cut_after = 150000, .cut = c.cut});
        ASSERT_TRUE(relay) << relay.error();
        const ServiceProfile services = profile_at(relay->base_url(), ServiceKind::product,
                                                   test::read_text(test::dev_keys_dir() / "ca.pem"));
        const GameTicket ticket{"Merlin", ISSUED};

        auto cut = run(Update{ticket}, services);
        EXPECT_TRUE(std::holds_alternative<Failed>(cut.outcome)) << "the cut download ended otherwise";
        auto resumed = run(Update{ticket}, services);
        auto* ready = std::get_if<ReadyGame>(&resumed.outcome);
        ASSERT_TRUE(ready) << message_of(resumed.outcome);
        EXPECT_EQ(test::read_text(ready->executable), game);

        std::lock_guard lock(mutex);
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0], "");
        ASSERT_TRUE(ranges[1].starts_with("bytes=")) << ranges[1];
        std::size_t from = std::stoul(ranges[1].substr(6));
        EXPECT_GT(from, 0u);
        EXPECT_LT(from, game.size());
    }
}

}  // namespace
}  // namespace qlm::main
