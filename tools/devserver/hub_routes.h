// The stand-in game server's hub: GET /news and GET /status. Each answer is read from the
// server's root folder on every request, so tests and the run script can change it while
// the server runs; with nothing there the server makes up a lively world of its own.
//
//   <root>/hub/news.json    body of GET /news     (absent: a few made-up stories)
//   <root>/hub/status.json  body of GET /status   (absent: a player count that moves)
//   <root>/hub/news.code    optional HTTP status for /news, e.g. "500" or "204"
//   <root>/hub/status.code  optional HTTP status for /status
//   <root>/hub/requests.log one line ("news" or "status") per request, when hub/ exists
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>

namespace qlm::devserver {

// Folder under the root that holds the hub's answer files.
inline constexpr const char* HUB_FOLDER = "hub";

// Adds GET /news and GET /status to `server`, answering from `root`/hub.
void add_hub_routes(httplib::Server& server, const std::filesystem::path& root);

// The made-up news document served when no news file is present.
std::string default_news_document();

// The made-up status document for the given second since the epoch.
std::string default_status_document(long long unix_seconds);

}  // namespace qlm::devserver
