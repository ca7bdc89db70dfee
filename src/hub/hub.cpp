// The hub's frame-loop side: applying the fetch thread's messages without ever waiting.
#include "hub/hub.h"

#include "hub/fetch.h"

#include <system_error>
#include <thread>
#include <type_traits>

namespace qlm::hub {

namespace {

// The position of the first story titled like the one the reader is on, else the first.
std::size_t keep_title(const std::vector<Story>& old_stories, std::size_t old_index,
                       const std::vector<Story>& new_stories) {
    if (old_index >= old_stories.size()) return 0;
    const std::string& title = old_stories[old_index].title;
    for (std::size_t i = 0; i < new_stories.size(); ++i) {
        if (new_stories[i].title == title) return i;
    }
    return 0;
}

}  // namespace

void poll_hub(HubState& hub) {
    if (!hub.receiver) return;
    while (auto message = hub.receiver->try_receive()) {
        std::visit(
            [&hub](auto& item) {
                using Item = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Item, WorldStatus>) {
                    hub.status = item;
                } else {
                    // The open overlay must never change under the reader.
                    if (hub.notes_open) return;
                    // The thread only sends lists that passed every rule; an empty one would
                    // break the index invariant, so it is never applied.
                    if (item.stories.empty()) return;
                    hub.index = keep_title(hub.stories, hub.index, item.stories);
                    hub.stories = std::move(item.stories);
                }
            },
            *message);
    }
}

}  // namespace qlm::hub

namespace qlm::hub {

namespace {

bool start_detached(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Runs the fetch loop and then the end hook, letting no exception out of the thread.
void fetch_thread_body(Sender<HubMessage> sender, const ServiceProfile& profile, const HubTestHooks& hooks) {
    try {
        run_hub_fetch(std::move(sender), profile, hooks.interval);
    } catch (...) {
        // A thread may not throw; the frame loop keeps whatever it last received.
    }
    if (hooks.on_thread_end) hooks.on_thread_end();
}

// The state every new hub starts from, whichever mode it runs in.
HubState new_hub(WorldStatus::Kind kind) {
    HubState hub;
    hub.stories = builtin_stories();
    hub.status = {kind};
    hub.index = 0;
    hub.notes_open = false;
    return hub;
}

}  // namespace

HubState start_hub(const ServiceProfile& profile, HubTestHooks hooks) {
    if (profile.kind == ServiceKind::local_sign_in_test) return new_hub(WorldStatus::Kind::local_test);
    HubState hub = new_hub(WorldStatus::Kind::checking);

    auto [sender, receiver] = make_channel<HubMessage>();
    auto starter = hooks.start_thread ? std::move(hooks.start_thread) : start_detached;
    hooks.start_thread = nullptr;
    auto body = [sender = std::move(sender), profile, hooks = std::move(hooks)]() mutable {
        fetch_thread_body(std::move(sender), profile, hooks);
    };
    if (starter(std::move(body))) {
        hub.receiver.emplace(std::move(receiver));
    } else {
        // Nothing will ever fetch: say so, rather than "checking" for ever.
        hub.status = {WorldStatus::Kind::offline};
    }
    return hub;
}

}  // namespace qlm::hub
