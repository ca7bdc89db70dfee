// The world's status: the server's record and what the status line makes of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::hub {

// The game server's status record; every key is optional.
struct Status {
    std::optional<std::uint64_t> players;
    std::optional<std::uint64_t> capacity;
    bool maintenance = false;

    bool operator==(const Status&) const = default;
};

// What the status line shows about the game world.
struct WorldStatus {
    enum class Kind { checking, online, maintenance, offline, local_test };

    Kind kind = Kind::checking;
    std::uint64_t players = 0;     // online only
    std::uint64_t capacity = 0;    // online only
    std::uint64_t latency_ms = 0;  // online only: whole milliseconds of the status request

    bool operator==(const WorldStatus&) const = default;
};

// Largest capacity that still counts as a real world; larger figures read as a fault.
inline constexpr std::uint64_t MAX_CAPACITY = 999;

// A status document when it is an object whose keys have the right types; else none.
std::optional<Status> parse_status(std::string_view bytes);

// The world as a valid status record describes it: maintenance first, then a plausible
// count is online, anything else offline.
WorldStatus world_status_from(const Status& status, std::uint64_t latency_ms);

// The status line's text for `status`: "World online", "World full", ...
std::string_view world_status_text(const WorldStatus& status);

// The status line's colour for `status`, 0xRRGGBB.
std::uint32_t world_status_colour(const WorldStatus& status);

}  // namespace qlm::hub
