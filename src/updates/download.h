// Downloading one artifact of a verified release into the install folder, with progress.
#pragma once

#include "common/artifact.h"
#include "common/message.h"
#include "net/http_client.h"
#include "updates/update_sources.h"
#include "updates/update_report.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>

namespace qlm::updates {

// How fetch_artifact reads a body (tests change them): bytes asked for at a time, and when
// a body that has stopped moving is given up.
struct DownloadOptions {
    std::size_t read_size = net::MAX_READ_SIZE;
    net::StallRule stall = net::ARTIFACT_STALL_RULE;
};

// `folder`/<sha256>.exe when it already matches; otherwise GET <base_url>/releases/<sha256>.bin
// with the ticket as bearer, streamed into the artifact's partial file while hashing, and
// renamed to that name only after size and digest match. A partial file left by an earlier
// try is continued with a Range request; one that another launcher holds is left to it and
// the body goes to a temporary of our own. Progress is reported under `stage` and starts at the
// fraction already held. With a patch or packed file (`sources.patch`) the file is first
// made from that, else with a chunk index (`sources.delta`) from the player's own pieces
// and ranges of the rest; whatever that leaves undone is downloaded as above.
std::expected<std::filesystem::path, Message> fetch_artifact(const Artifact& artifact,
                                                             const std::filesystem::path& folder,
                                                             net::Client& client, std::string_view base_url,
                                                             std::string_view ticket, UpdateReport& report,
                                                             std::string_view stage, DownloadOptions options = {},
                                                             const UpdateSources& sources = {});

}  // namespace qlm::updates
