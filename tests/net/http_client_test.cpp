#include "net/http_client.h"

#include "net/content_range.h"

#include "net/client_fixture.h"
#include "net/loopback.h"
#include "support/devserver.h"
#include "support/http_service.h"
#include "support/tls_relay.h"

#include <gtest/gtest.h>

#include <string>

namespace qlm::net {
namespace {

using namespace std::chrono_literals;
using test::DevServer;


TEST_F(HttpClientTest, ReadsTheBodyInTheSizesAsked) {
    auto c = client();
    auto response = c.get(url(), bearer());
    ASSERT_TRUE(response) << response.error().detail;
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(response->header("content-type"), "application/octet-stream");
    std::string got;
    std::vector<std::byte> buffer(100000);
    std::vector<std::size_t> sizes;
    for (std::size_t ask : {1u, 40000u, 65536u, 100000u, 65536u, 65536u}) {
        auto n = response->read(std::span(buffer.data(), ask));
        ASSERT_TRUE(n);
        sizes.push_back(*n);
        got.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    // Each read is full except at the end; a read never exceeds 65536 bytes.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 40000, 65536, 65536, 28927, 0}));
    EXPECT_EQ(got, body_);
}

TEST_F(HttpClientTest, StatusesAreResponsesAndRedirectsAreNotFollowed) {
    auto c = client();
    auto refused = c.get(url());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 401);
    refused = c.get(url(), bearer("f" + std::string(63, '0')));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 401);

    ASSERT_TRUE(server_->misbehave("redirect=https://127.0.0.1:1/elsewhere"));
    auto redirected = c.get(url(), bearer());
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->status(), 302);
    EXPECT_EQ(redirected->header("Location"), "https://127.0.0.1:1/elsewhere");

    ASSERT_TRUE(server_->reset() && server_->misbehave("status=503"));
    auto unavailable = c.get(url(), bearer());
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->status(), 503);
}

TEST_F(HttpClientTest, NoResponseReasons) {
    test::TempDir other;
    ASSERT_TRUE(test::make_key_set(other.path() / "keys"));
    auto stranger = make_service_client(test::read_text(other.path() / "keys" / "ca.pem"));
    ASSERT_TRUE(stranger);
    auto tls = stranger->get(url(), bearer());
    ASSERT_FALSE(tls);
    EXPECT_EQ(tls.error().reason, NoResponseReason::Tls);

    auto c = client();
    auto nobody = c.get("https://127.0.0.1:" + std::to_string(closed_port()) + "/x");
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error().reason, NoResponseReason::Connect);

    auto plain = c.get("http://127.0.0.1:" + std::to_string(server_->port()) + "/x");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().reason, NoResponseReason::Refused);

    auto injected = c.get(url(), {{"Authorization", "Bearer x\r\nX-Evil: 1"}});
    ASSERT_FALSE(injected);
    EXPECT_EQ(injected.error().reason, NoResponseReason::Refused);

    // The test client speaks plain http: it gets as far as the (closed) port.
    Client local = make_test_client();
    auto attempt = local.get("http://127.0.0.1:" + std::to_string(closed_port()) + "/x");
    ASSERT_FALSE(attempt);
    EXPECT_EQ(attempt.error().reason, NoResponseReason::Connect);
}

TEST_F(HttpClientTest, TimeLimitBeforeAndDuringTheBody) {
    ASSERT_TRUE(server_->misbehave("hang=1"));
    auto c = client(500ms);
    auto silent = c.get(url(), bearer());
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().reason, NoResponseReason::TimedOut);

    // A per-request limit replaces the client's.
    auto c2 = client(120s);
    auto limited = c2.get(url(), bearer(), 300ms);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().reason, NoResponseReason::TimedOut);

    // Long enough for the head on a busy machine, far too short for the 10-second body.
    ASSERT_TRUE(server_->reset() && server_->misbehave("rate=20000"));
    auto patient = client(1500ms);
    auto slow = patient.get(url(), bearer());
    ASSERT_TRUE(slow) << slow.error().detail;
    auto body = slow->read_up_to(body_.size());
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), ReadError::TimedOut);
}

TEST_F(HttpClientTest, StallRuleTakesOverFromTheLimitOnceTheHeadIsIn) {
    const StallRule rule{.min_bytes = 4096, .window = 400ms};
    auto request = [&](std::chrono::milliseconds limit) {
        return Request{.url = url(), .headers = bearer(), .body = {}, .time_limit = limit, .stall = rule};
    };
    // The head still has its limit.
    ASSERT_TRUE(server_->misbehave("hang=1"));
    auto c = client();
    auto silent = c.send(request(500ms));
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().reason, NoResponseReason::TimedOut);

    // A body that keeps moving runs past it: 200000 bytes at 100000 a second against 500 ms.
    ASSERT_TRUE(server_->reset() && server_->misbehave("rate=100000"));
    auto moving = c.send(request(500ms));
    ASSERT_TRUE(moving) << moving.error().detail;
    auto whole = moving->read_up_to(body_.size() + 1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, body_);

    // A body that stops is a timed-out read once the window passes without 4096 bytes, and
    // every byte that came before it is still handed over first.
    ASSERT_TRUE(server_->reset() && server_->misbehave("stall_after=70000"));
    auto stopping = c.send(request(120s));
    ASSERT_TRUE(stopping) << stopping.error().detail;
    auto before_stall = stopping->read_up_to(body_.size() + 1);
    ASSERT_FALSE(before_stall);
    EXPECT_EQ(before_stall.error(), ReadError::TimedOut);
    auto again = c.send(request(120s));
    ASSERT_TRUE(again);
    std::string got;
    std::vector<std::byte> buffer(MAX_READ_SIZE);
    for (;;) {
        auto n = again->read(buffer);
        if (!n) {
            EXPECT_EQ(n.error(), ReadError::TimedOut);
            break;
        }
        ASSERT_NE(*n, 0u) << "a stalled body never looks ended";
        got.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    EXPECT_EQ(got, body_.substr(0, 70000));
}

TEST(ContentRange, ReadsOnlyARangeInsideItsWhole) {
    struct Case { std::string_view text; std::optional<ContentRange> range; };
    const Case cases[] = {
        {"bytes 100-199/200", ContentRange{100, 199, 200}},
        {"bytes 0-0/1", ContentRange{0, 0, 1}},
        {"BYTES 5-9/10", ContentRange{5, 9, 10}},
        {"bytes 5-9/*", ContentRange{5, 9, std::nullopt}},
        {"bytes 0-18446744073709551614/18446744073709551615",
         ContentRange{0, 18446744073709551614u, 18446744073709551615u}},
        {"bytes 0-18446744073709551615/18446744073709551616", std::nullopt},
        {"bytes 200-199/300", std::nullopt},
        {"bytes 100-200/200", std::nullopt},
        {"bytes */200", std::nullopt},
        {"bytes 1-2/3 ", std::nullopt},
        {"bytes  1-2/3", std::nullopt},
        {"bytes -1-2/3", std::nullopt},
        {"bytes 1-2", std::nullopt},
        {"items 1-2/3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = parse_content_range(c.text);
        ASSERT_EQ(got.has_value(), c.range.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->first, c.range->first) << c.text;
        EXPECT_EQ(got->last, c.range->last) << c.text;
        EXPECT_EQ(got->total, c.range->total) << c.text;
    }
}

TEST_F(HttpClientTest, BrokenBodyIsAReadErrorNotAnEnd) {
    ASSERT_TRUE(server_->misbehave("drop_after=70000"));
    auto c = client();
    auto response = c.get(url(), bearer());
    ASSERT_TRUE(response);
    std::vector<std::byte> buffer(65536);
    auto first = response->read(buffer);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 65536u);
    std::size_t total = *first;
    std::expected<std::size_t, ReadError> n;
    while ((n = response->read(buffer)) && *n > 0) total += *n;
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), ReadError::Broken);
    EXPECT_EQ(total, 70000u);
}

TEST_F(HttpClientTest, StoppingEarlyLeavesTheClientUsable) {
    auto c = client();
    {
        auto response = c.get(url(), bearer());
        ASSERT_TRUE(response);
        auto head = response->read_up_to(10);
        ASSERT_TRUE(head);
        EXPECT_EQ(*head, body_.substr(0, 10));
    }
    auto again = c.get(url(), bearer());
    ASSERT_TRUE(again);
    auto all = again->read_up_to(1 << 20);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, body_);
}

// A server the client cannot verify must not see even the request line; it counts every
// release request that reaches it. Each server also takes one request from a client that
// can verify it, so the count is known to work.
TEST(ServiceClient, NothingReachesAServerThatIsNotVerified) {
    test::TempDir keys;
    ASSERT_TRUE(test::make_key_set(keys.path() / "rogue"));
    ASSERT_EQ(test::run_and_wait({"/bin/sh", std::string(QLM_SOURCE_DIR) + "/tests/net/wrong-name-keys",
                                  test::dev_keys_dir().string(), (keys.path() / "wrong-name").string()},
                                 keys.path() / "wrong-name.log"),
              0)
        << test::read_text(keys.path() / "wrong-name.log");
    const std::string service_ca = test::read_text(test::dev_keys_dir() / "ca.pem");
    struct Case {
        std::string_view name;
        std::filesystem::path keys;
        std::string_view verified_host;  // a host under which a client can verify this server
        std::string_view verified_by;    // "service" for the service's CA, else the server's own
    };
    const Case cases[] = {
        {.name = "rogue CA", .keys = keys.path() / "rogue", .verified_host = "127.0.0.1", .verified_by = "own"},
        {.name = "wrong name", .keys = keys.path() / "wrong-name", .verified_host = "localhost", .verified_by = "service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = DevServer::start({.keys = c.keys, .ticket = std::string(test::TEST_TICKET), .misbehave = {}, .admin = true});
        ASSERT_TRUE(server) << server.error();
        auto service = make_service_client(service_ca);
        ASSERT_TRUE(service);
        auto refused = service->get(server->base_url() + "/releases/windows-x64.json", bearer());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().reason, NoResponseReason::Tls) << refused.error().detail;

        auto knowing = make_service_client(c.verified_by == "service" ? service_ca : server->ca_pem());
        ASSERT_TRUE(knowing);
        std::string base = "https://" + std::string(c.verified_host) + ":" + std::to_string(server->port());
        auto control = knowing->get(base + "/releases/windows-x64.json", bearer());
        ASSERT_TRUE(control) << control.error().detail;
        auto count = knowing->get(base + "/_admin/requests");
        ASSERT_TRUE(count) << count.error().detail;
        EXPECT_EQ(count->read_up_to(64), "1\n");
    }
}

TEST(ServiceClient, UnreadableCertificateFails) {
    for (std::string_view pem : {std::string_view(""), std::string_view("not a certificate")}) {
        auto made = make_service_client(pem);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), "Release verification failed.");
    }
    EXPECT_TRUE(make_service_client());
}

TEST(ServiceClient, PostSendsTheBody) {
    // The stand-in's admin endpoint answers a POST; a wrong path answers 404 as a response.
    auto started = DevServer::start();
    ASSERT_TRUE(started) << started.error();
    auto c = make_service_client(started->ca_pem());
    ASSERT_TRUE(c);
    auto ok = c->post(started->base_url() + "/_admin/misbehave?status=500", {{"Content-Type", "text/plain"}}, "x");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status(), 204);
    auto missing = c->post(started->base_url() + "/nothing-here", {}, "{}");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status(), 404);
}

// The tests' own scripted services on a build without a TLS server (Windows) answer through
// the relay: what a request carries must reach the handler whole, and its answer come back.
TEST(TestServices, APlainServiceBehindTheRelayAnswersOverTls) {
    test::HttpService service([](const test::HttpRequest& request) {
        return test::HttpAnswer{.status = 201, .body = request.method + " " + request.path + " " +
                                                       request.header("authorization") + " " + request.body};
    });
    auto relay = test::TlsRelay::start(service.port());
    ASSERT_TRUE(relay) << relay.error();
    auto c = make_service_client(test::read_text(test::dev_keys_dir() / "ca.pem"));
    ASSERT_TRUE(c);
    const std::string body(100000, 'b');  // more than one TLS record each way
    auto answer = c->post("https://127.0.0.1:" + std::to_string(relay->port()) + "/exchange?x=1", bearer(), body);
    ASSERT_TRUE(answer) << answer.error().detail;
    EXPECT_EQ(answer->status(), 201);
    EXPECT_EQ(answer->header("content-type"), "application/json");
    auto text = answer->read_up_to(1 << 20);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "POST /exchange?x=1 Bearer " + std::string(test::TEST_TICKET) + " " + body);
}

}  // namespace
}  // namespace qlm::net
