// The hub: news stories and the world's status, fetched on a thread of their own and
// applied by the frame loop once per frame. Depends on common (queues, the service
// profile) and net (through the fetch thread).
#pragma once

#include "common/channel.h"
#include "common/service_profile.h"
#include "hub/status.h"
#include "hub/stories.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qlm::hub {

// A validated news list from the server, 1 to 16 stories.
struct News {
    std::vector<Story> stories;
};

// From the hub fetch thread to the frame loop.
using HubMessage = std::variant<News, WorldStatus>;

// Everything the launcher screen keeps about the news and the world; owned by the frame loop.
struct HubState {
    std::optional<Receiver<HubMessage>> receiver;  // absent in local-test mode
    WorldStatus status;                            // checking, or local test
    std::vector<Story> stories;                    // never empty; the built-in list at first
    std::size_t index = 0;                         // current story, below stories.size()
    bool notes_open = false;                       // the patch-notes overlay is shown
};

// Time between two rounds of the fetch thread.
inline constexpr std::chrono::milliseconds HUB_ROUND_INTERVAL{10'000};

// News are fetched on every this-many-th round, the status on every round.
inline constexpr std::uint64_t NEWS_EVERY_ROUNDS = 6;

// How tests run the fetch thread: faster rounds, a hook at its end, their own thread start.
struct HubTestHooks {
    std::chrono::milliseconds interval = HUB_ROUND_INTERVAL;
    std::function<void()> on_thread_end;  // called last on the fetch thread
    // Starts `body` on a thread of its own and returns true, or returns false when no thread
    // could be started. None: a detached std::thread.
    std::function<bool(std::function<void()> body)> start_thread;
};

// The hub of a new launcher screen: the built-in stories and, for the product's services,
// the fetch thread against the profile's game server, trusting the profile's CA. The local
// sign-in test starts no thread and shows "Local sign-in test".
HubState start_hub(const ServiceProfile& profile, HubTestHooks hooks = {});

// Applies every waiting message from the fetch thread; never waits.
void poll_hub(HubState& hub);

}  // namespace qlm::hub
