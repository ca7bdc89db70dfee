// The status record and the decision of what the world's state is, without a network.
#include "hub/status.h"

#include <gtest/gtest.h>

namespace qlm::hub {
namespace {

using Kind = WorldStatus::Kind;

struct StatusCase {
    const char* document;
    Kind kind;  // offline also stands for an invalid document
    std::uint64_t players = 0;
    std::uint64_t capacity = 0;
};

constexpr StatusCase kStatuses[] = {
    {R"({"players": 40, "capacity": 40})", Kind::online, 40, 40},
    {R"({"players": 0, "capacity": 1})", Kind::online, 0, 1},
    {R"({"players": 999, "capacity": 999})", Kind::online, 999, 999},
    {R"({"players": 5, "capacity": 1000})", Kind::offline},
    {R"({"players": 0, "capacity": 0})", Kind::offline},
    {R"({"players": 11, "capacity": 10})", Kind::offline},
    {R"({"players": 5})", Kind::offline},
    {R"({"capacity": 5})", Kind::offline},
    {R"({"maintenance": true})", Kind::maintenance},
    {R"({"players": 5, "capacity": 10, "maintenance": true})", Kind::maintenance},
    {R"({"players": 5, "capacity": 10, "maintenance": false})", Kind::online, 5, 10},
    {R"({"players": 5, "capacity": 10, "maintenance": null})", Kind::online, 5, 10},
    {R"({"players": null, "capacity": 10})", Kind::offline},
    {R"({"players": -1, "capacity": 10})", Kind::offline},
    {R"({"players": 4.5, "capacity": 10})", Kind::offline},
    {R"({"players": 40.0, "capacity": 40})", Kind::offline},
    {R"({"players": 4e1, "capacity": 40})", Kind::offline},
    {R"({"players": "5", "capacity": 10})", Kind::offline},
    {R"({"players": 5, "capacity": 10, "maintenance": "yes"})", Kind::offline},
    {R"({"players": 5, "capacity": 10, "maintenance": 1})", Kind::offline},
    {R"({"players": 18446744073709551615, "capacity": 10})", Kind::offline},
    {R"({"players": 18446744073709551616, "capacity": 10, "maintenance": true})", Kind::offline},
    {R"({"players": 5, "players": 5, "capacity": 10})", Kind::offline},
    {R"({"players": 5, "capacity": 10, "region": {"name": "eu"}})", Kind::online, 5, 10},
    {R"([5, 10, false])", Kind::offline},
    {R"(null)", Kind::offline},
    {R"({})", Kind::offline},
    {R"({"players": 5, "capacity": 10} {})", Kind::offline},
};

// What fetch_world_status decides for a body that arrived.
WorldStatus decide(std::string_view body, std::uint64_t latency) {
    auto status = parse_status(body);
    if (!status) return {Kind::offline};
    return world_status_from(*status, latency);
}

TEST(WorldStatusDecision, FollowsTheStatusTable) {
    for (const auto& c : kStatuses) {
        WorldStatus world = decide(c.document, 42);
        EXPECT_EQ(world.kind, c.kind) << c.document;
        if (c.kind == Kind::online) {
            EXPECT_EQ(world.players, c.players) << c.document;
            EXPECT_EQ(world.capacity, c.capacity) << c.document;
            EXPECT_EQ(world.latency_ms, 42u) << c.document;
        }
    }
}

TEST(WorldStatusDecision, KeepsLargeUnsignedValuesExact) {
    auto status = parse_status(R"({"players": 18446744073709551615, "capacity": 18446744073709551614})");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->players, 18446744073709551615ull);
    EXPECT_EQ(status->capacity, 18446744073709551614ull);
    EXPECT_EQ(world_status_from(*status, 1).kind, Kind::offline);
}

TEST(StatusLine, TextsAndColours) {
    struct LineCase {
        WorldStatus status;
        std::string_view text;
        std::uint32_t colour;
    };
    const LineCase cases[] = {
        {{Kind::checking}, "Checking world status...", 0xD3C9DD},
        {{Kind::online, 3, 40, 12}, "World online", 0x94EFBC},
        {{Kind::online, 40, 40, 12}, "World full", 0xFFDC8A},
        {{Kind::online, 0, 1, 0}, "World online", 0x94EFBC},
        {{Kind::maintenance}, "World under maintenance", 0xFFDC8A},
        {{Kind::offline}, "World offline or unreachable", 0xFFAD94},
        {{Kind::local_test}, "Local sign-in test", 0xFFDC8A},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(world_status_text(c.status), c.text);
        EXPECT_EQ(world_status_colour(c.status), c.colour) << c.text;
    }
}

}  // namespace
}  // namespace qlm::hub
