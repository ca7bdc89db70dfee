// The hub: news stories and the world's status, fetched on a thread of their own and
// applied by the frame loop once per frame. Depends on common (queues), net (through the
// fetch thread) and settings (the preview's first appearance).
#pragma once

#include "common/channel.h"
#include "hub/preview_state.h"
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

// Everything the launcher screen keeps about the hub; owned by the frame loop.
struct HubState {
    std::optional<Receiver<HubMessage>> receiver;  // absent in local-test mode
    WorldStatus status;                            // checking, or local test
    std::vector<Story> stories;                    // never empty; the built-in list at first
    std::size_t index = 0;                         // current story, below stories.size()
    bool notes_open = false;                       // the patch-notes overlay is shown
    PreviewState preview;                          // the character preview's own state
};

// Time between two rounds of the fetch thread.
inline constexpr std::chrono::milliseconds HUB_ROUND_INTERVAL{10'000};

// News are fetched on every this-many-th round, the status on every round.
inline constexpr std::uint64_t NEWS_EVERY_ROUNDS = 6;

// Where and how the fetch thread talks to the game server; tests point it elsewhere.
struct HubOptions {
    std::string base_url;                                  // no trailing slash
    std::optional<std::string> ca_pem;                     // none: the built-in service CA
    std::chrono::milliseconds interval = HUB_ROUND_INTERVAL;
    std::function<void()> on_thread_end;                   // called last on the fetch thread
    // Starts `body` on a thread of its own and returns true, or returns false when no thread
    // could be started. None: a detached std::thread.
    std::function<bool(std::function<void()> body)> start_thread;
};

// The hub of a new launcher screen: the built-in stories, and in normal mode the fetch
// thread against the build's game server. Local-test mode starts no thread.
HubState start_hub(bool local_sign_in_test);

// Normal mode with the fetch thread configured by `options`.
HubState start_hub(HubOptions options);

// Applies every waiting message from the fetch thread; never waits.
void poll_hub(HubState& hub);

}  // namespace qlm::hub
