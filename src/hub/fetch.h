// The hub's requests to the game server, and the fetch thread that makes them in rounds.
#pragma once

#include "common/channel.h"
#include "hub/hub.h"
#include "net/http_client.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::hub {

// Whole-request limit of each hub request, in place of the service client's own.
inline constexpr std::chrono::milliseconds SERVICE_TEXT_TIME_LIMIT{5000};

// Largest hub response body; anything longer counts as no response.
inline constexpr std::size_t MAX_SERVICE_TEXT_BYTES = 16384;

// The body of GET base_url/path when the server answers 200 with at most 16384 bytes in
// time; nothing on any failure.
std::optional<std::string> fetch_service_text(net::Client& client, std::string_view base_url,
                                              std::string_view path);

// The world's status from GET base_url/status, timed; offline on any failure.
WorldStatus fetch_world_status(net::Client& client, std::string_view base_url);

// The fetch thread's body: rounds of news (every sixth) and status from the profile's game
// server, `interval` apart, until a send fails.
void run_hub_fetch(Sender<HubMessage> sender, const ServiceProfile& profile, std::chrono::milliseconds interval);

}  // namespace qlm::hub
