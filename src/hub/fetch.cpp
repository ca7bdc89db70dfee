// The hub fetch thread: its own service client, rounds of requests, and nothing shared with
// the frame loop but the queue. Every failure here is silent by design; the status line
// and the old news say enough.
#include "hub/fetch.h"

#include "platform/clock.h"

#include <exception>
#include <thread>

namespace qlm::hub {

std::optional<std::string> fetch_service_text(net::Client& client, std::string_view base_url,
                                              std::string_view path) {
    std::string url;
    url.reserve(base_url.size() + 1 + path.size());
    url.append(base_url).append("/").append(path);

    auto response = client.get(std::move(url), {}, SERVICE_TEXT_TIME_LIMIT);
    if (!response) return std::nullopt;
    if (response->status() != 200) return std::nullopt;
    // One byte past the bound tells a body of exactly the bound from a longer one.
    auto body = response->read_up_to(MAX_SERVICE_TEXT_BYTES + 1);
    if (!body) return std::nullopt;
    if (body->size() > MAX_SERVICE_TEXT_BYTES) return std::nullopt;
    return std::move(*body);
}

WorldStatus fetch_world_status(net::Client& client, std::string_view base_url) {
    const auto started = MonotonicClock::now();
    auto body = fetch_service_text(client, base_url, "status");
    if (!body) return {WorldStatus::Kind::offline};
    const auto elapsed = MonotonicClock::now() - started;
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();

    auto status = parse_status(*body);
    if (!status) return {WorldStatus::Kind::offline};
    return world_status_from(*status, latency < 0 ? 0 : static_cast<std::uint64_t>(latency));
}

void run_hub_fetch(Sender<HubMessage> sender, const ServiceProfile& profile, std::chrono::milliseconds interval) {
    auto client = net::make_service_client(profile.ca_pem);
    if (!client) {
        sender.send(WorldStatus{WorldStatus::Kind::offline});
        return;
    }
    for (std::uint64_t round = 0;; ++round) {
        if (round % NEWS_EVERY_ROUNDS == 0) {
            auto body = fetch_service_text(*client, profile.game_server_url, "news");
            if (body) {
                if (auto stories = parse_stories(*body)) {
                    if (!sender.send(News{std::move(*stories)})) return;
                }
            }
        }
        if (!sender.send(fetch_world_status(*client, profile.game_server_url))) return;
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace qlm::hub
