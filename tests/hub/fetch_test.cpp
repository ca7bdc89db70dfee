// The hub's requests and its fetch thread against the real stand-in game server over TLS,
// with the answers written into the server's root folder between requests.
#include "hub/fetch.h"
#include "hub/hub.h"
#include "stand_in.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace qlm::hub {
namespace {

using namespace std::chrono_literals;
using Kind = WorldStatus::Kind;
using qlm::testing::HubStandIn;

net::Client service_client() {
    auto client = net::make_service_client(HubStandIn::ca_pem());
    if (!client) throw std::runtime_error(client.error());
    return std::move(*client);
}

// A status document padded with spaces after the object to exactly `size` bytes.
std::string padded_status(std::size_t size) {
    std::string body = R"({"players":5,"capacity":10})";
    body.resize(size, ' ');
    return body;
}

class HubFetch : public ::testing::Test {
protected:
    HubStandIn server;
    net::Client client = service_client();
};

TEST_F(HubFetch, StatusTableAgainstTheServer) {
    struct Case {
        std::string body;
        Kind kind;
        std::uint64_t players = 0, capacity = 0;
    };
    const Case cases[] = {
        {R"({"players": 40, "capacity": 40})", Kind::online, 40, 40},
        {R"({"players": 0, "capacity": 1})", Kind::online, 0, 1},
        {R"({"players": 5, "capacity": 1000})", Kind::offline},
        {R"({"players": 5})", Kind::offline},
        {R"({"maintenance": true})", Kind::maintenance},
        {R"({"players": 5, "capacity": 10, "maintenance": true})", Kind::maintenance},
        {R"({"players": -1, "capacity": 10})", Kind::offline},
        {"not json", Kind::offline},
        {padded_status(MAX_SERVICE_TEXT_BYTES), Kind::online, 5, 10},
        {padded_status(MAX_SERVICE_TEXT_BYTES + 1), Kind::offline},
    };
    for (const auto& c : cases) {
        server.set_answer("status", c.body);
        WorldStatus world = fetch_world_status(client, server.url());
        EXPECT_EQ(world.kind, c.kind) << c.body.substr(0, 60) << " (" << c.body.size() << " bytes)";
        if (c.kind == Kind::online) {
            EXPECT_EQ(world.players, c.players);
            EXPECT_EQ(world.capacity, c.capacity);
        }
    }
    WorldStatus full = (server.set_answer("status", R"({"players": 40, "capacity": 40})"),
                        fetch_world_status(client, server.url()));
    EXPECT_EQ(world_status_text(full), "World full");
    EXPECT_EQ(world_status_colour(full), 0xFFDC8Au);
}

TEST_F(HubFetch, OnlyStatus200CountsAsAnAnswer) {
    server.set_answer("status", R"({"players": 1, "capacity": 2})");
    EXPECT_EQ(fetch_world_status(client, server.url()).kind, Kind::online);
    for (int code : {204, 500, 404, 301}) {
        server.set_code("status", code);
        EXPECT_EQ(fetch_world_status(client, server.url()).kind, Kind::offline) << code;
        server.set_code("news", code);
        EXPECT_FALSE(fetch_service_text(client, server.url(), "news").has_value()) << code;
    }
    server.clear_code("status");
    EXPECT_EQ(fetch_world_status(client, server.url()).kind, Kind::online);
}

TEST_F(HubFetch, BodyOfExactlyTheBoundIsReadAndOneMoreIsNot) {
    server.set_answer("news", std::string(MAX_SERVICE_TEXT_BYTES, 'x'));
    auto body = fetch_service_text(client, server.url(), "news");
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->size(), MAX_SERVICE_TEXT_BYTES);

    server.set_answer("news", std::string(MAX_SERVICE_TEXT_BYTES + 1, 'x'));
    EXPECT_FALSE(fetch_service_text(client, server.url(), "news").has_value());
    server.set_answer("news", std::string(200'000, 'x'));
    EXPECT_FALSE(fetch_service_text(client, server.url(), "news").has_value());
}

TEST_F(HubFetch, OnlineStatusCarriesTheRequestLatency) {
    server.set_answer("status", R"({"players": 3, "capacity": 30})");
    WorldStatus world = fetch_world_status(client, server.url());
    ASSERT_EQ(world.kind, Kind::online);
    // A loopback round trip: some milliseconds at most, well inside the request limit.
    EXPECT_LT(world.latency_ms, 5000u);
}

TEST_F(HubFetch, DefaultAnswersAreAWorldAndNewsTheLauncherAccepts) {
    server.clear_answer("news");
    server.clear_answer("status");
    auto news = fetch_service_text(client, server.url(), "news");
    ASSERT_TRUE(news.has_value());
    auto stories = parse_stories(*news);
    ASSERT_TRUE(stories.has_value());
    EXPECT_GE(stories->size(), 2u);
    EXPECT_NE(*stories, builtin_stories());
    WorldStatus world = fetch_world_status(client, server.url());
    EXPECT_EQ(world.kind, Kind::online);
    EXPECT_GT(world.capacity, 0u);
}

TEST(HubFetchFailures, NoServerMeansNoAnswer) {
    // A port that was just free: the connection is refused.
    std::string url;
    {
        qlm::test::IdleListener closed;
        url = closed.url();
    }
    auto client = service_client();
    EXPECT_FALSE(fetch_service_text(client, url, "news").has_value());
    EXPECT_EQ(fetch_world_status(client, url).kind, Kind::offline);
}

TEST(HubFetchFailures, WrongCertificateAuthorityMeansOffline) {
    HubStandIn server;
    server.set_answer("status", R"({"players": 1, "capacity": 2})");
    auto client = net::make_service_client(HubStandIn::other_ca_pem());
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(fetch_world_status(*client, server.url()).kind, Kind::offline);
}

TEST(HubFetchFailures, ASilentServerGivesOfflineAfterTheRequestLimit) {
    qlm::test::IdleListener silent;
    auto client = service_client();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch_world_status(client, silent.url()).kind, Kind::offline);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The hub's own 5-second limit, not the service client's two minutes.
    EXPECT_GE(waited, 4s);
    EXPECT_LT(waited, 15s);
}

// The hub's fetch thread -----------------------------------------------------------------

// Polls `hub` until `done` holds or `limit` passes.
template <class Done>
bool poll_until(HubState& hub, Done done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        poll_hub(hub);
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

ServiceProfile profile_for(std::string url, std::string ca_pem = HubStandIn::ca_pem()) {
    return {.game_server_url = std::move(url), .account_url = {}, .ca_pem = std::move(ca_pem),
            .kind = ServiceKind::product};
}

HubTestHooks hooks_for(std::chrono::milliseconds interval, std::shared_ptr<std::promise<void>> ended) {
    return {.interval = interval, .on_thread_end = [ended] { ended->set_value(); }, .start_thread = {}};
}

HubState start_against(const HubStandIn& server, std::chrono::milliseconds interval,
                       std::shared_ptr<std::promise<void>> ended) {
    return start_hub(profile_for(server.url()), hooks_for(interval, std::move(ended)));
}

TEST(HubThread, FetchesNewsFirstThenStatusAndKeepsPolling) {
    HubStandIn server;
    server.set_answer("news", R"([{"tag":"LIVE","title":"From the server","summary":"s","notes":["n"]}])");
    server.set_answer("status", R"({"players": 7, "capacity": 70})");
    auto ended = std::make_shared<std::promise<void>>();
    HubState hub = start_against(server, 20ms, ended);
    ASSERT_TRUE(hub.receiver.has_value());
    EXPECT_EQ(hub.status.kind, Kind::checking);
    EXPECT_EQ(hub.stories, builtin_stories());

    ASSERT_TRUE(poll_until(hub, [&] { return hub.status.kind == Kind::online; }));
    ASSERT_EQ(hub.stories.size(), 1u);  // news came before the first status
    EXPECT_EQ(hub.stories[0].title, "From the server");
    EXPECT_EQ(hub.status.players, 7u);

    server.set_answer("status", R"({"maintenance": true})");
    EXPECT_TRUE(poll_until(hub, [&] { return hub.status.kind == Kind::maintenance; }));
}

TEST(HubThread, InvalidNewsKeepTheCurrentStories) {
    HubStandIn server;
    server.set_answer("news", R"([{"tag":"LIVE","title":"This title is far too long for the card","summary":"s","notes":["n"]}])");
    server.set_answer("status", R"({"players": 1, "capacity": 9})");
    auto ended = std::make_shared<std::promise<void>>();
    HubState hub = start_against(server, 5ms, ended);
    // Enough rounds for several news requests (one in six).
    ASSERT_TRUE(poll_until(hub, [&] { return server.requests("news") >= 3; }));
    poll_hub(hub);
    EXPECT_EQ(hub.stories, builtin_stories());
    EXPECT_EQ(hub.status.kind, Kind::online);
}

TEST(HubThread, NewsComeOnEverySixthRound) {
    HubStandIn server;
    server.set_answer("status", R"({"players": 1, "capacity": 9})");
    // Invalid news are never sent, so the thread can only end on a status send, after a
    // whole round; valid ones could end it between the two requests of a round.
    server.set_answer("news", "[]");
    auto ended = std::make_shared<std::promise<void>>();
    {
        HubState hub = start_against(server, 2ms, ended);
        ASSERT_TRUE(poll_until(hub, [&] { return server.requests("status") >= 25; }));
    }
    ASSERT_EQ(ended->get_future().wait_for(20s), std::future_status::ready);
    const int statuses = server.requests("status");
    const int news = server.requests("news");
    // Rounds 0, 6, 12, ... ask for news before their status.
    EXPECT_EQ(news, (statuses + 5) / 6) << statuses << " status requests";
}

TEST(HubThread, EndsByItselfOnceTheHubIsDropped) {
    HubStandIn server;
    server.set_answer("status", R"({"players": 1, "capacity": 9})");
    auto ended = std::make_shared<std::promise<void>>();
    auto finished = ended->get_future();
    {
        HubState hub = start_against(server, 10ms, ended);
        ASSERT_TRUE(poll_until(hub, [&] { return hub.status.kind == Kind::online; }));
        EXPECT_NE(finished.wait_for(0s), std::future_status::ready);
    }
    const int at_drop = server.requests("status");
    // At most one more round after the drop: its send fails and the thread returns.
    ASSERT_EQ(finished.wait_for(20s), std::future_status::ready);
    EXPECT_LE(server.requests("status"), at_drop + 1);
}

TEST(HubThread, DroppingTheHubNeverWaitsForARequestInFlight) {
    qlm::test::IdleListener silent;
    auto ended = std::make_shared<std::promise<void>>();
    auto finished = ended->get_future();
    {
        HubState hub = start_hub(profile_for(silent.url()), hooks_for(10ms, ended));
        // Its connection waiting on the silent server: the thread is inside its first request.
        ASSERT_TRUE(qlm::test::wait_until([&] { return silent.connections() >= 1u; }));
    }
    // The hub is gone while the thread still waits on the silent server...
    EXPECT_EQ(finished.wait_for(0s), std::future_status::timeout);
    // ...and once its request times out, its send fails and it ends by itself.
    EXPECT_EQ(finished.wait_for(30s), std::future_status::ready);
}

TEST(HubThread, AClientThatCannotBeMadeReportsOfflineAndEnds) {
    HubStandIn server;
    auto ended = std::make_shared<std::promise<void>>();
    auto finished = ended->get_future();
    HubState hub = start_hub(profile_for(server.url(), "not a certificate"), hooks_for(10ms, ended));
    ASSERT_EQ(finished.wait_for(20s), std::future_status::ready);
    poll_hub(hub);
    EXPECT_EQ(hub.status.kind, Kind::offline);
    EXPECT_EQ(server.requests("status"), 0);
}

TEST(HubThread, NewsThatArriveWhileNotesAreOpenAreDropped) {
    HubStandIn server;
    server.set_answer("status", R"({"players": 2, "capacity": 9})");
    server.set_answer("news", R"([{"tag":"LIVE","title":"Fresh","summary":"s","notes":["n"]}])");
    auto ended = std::make_shared<std::promise<void>>();
    HubState hub = start_against(server, 10ms, ended);
    hub.notes_open = true;
    ASSERT_TRUE(poll_until(hub, [&] { return hub.status.kind == Kind::online; }));
    EXPECT_EQ(hub.stories, builtin_stories());
    hub.notes_open = false;
    // The next news round (six rounds on) applies again.
    EXPECT_TRUE(poll_until(hub, [&] { return hub.stories.size() == 1; }));
}

}  // namespace
}  // namespace qlm::hub
