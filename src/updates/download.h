// Downloading one artifact of a verified release into the install folder, with progress.
#pragma once

#include "common/artifact.h"
#include "common/message.h"
#include "net/http_client.h"
#include "updates/update_report.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>

namespace qlm::updates {

// How many bytes fetch_artifact asks the body reader for at a time (tests change it).
struct DownloadOptions {
    std::size_t read_size = net::MAX_READ_SIZE;
};

// `folder`/<sha256>.exe when it already matches; otherwise GET <base_url>/releases/<sha256>.bin
// with the ticket as bearer, streamed into a temporary file while hashing, and renamed to
// that name only after size and digest match. Progress is reported under `stage`.
std::expected<std::filesystem::path, Message> fetch_artifact(const Artifact& artifact,
                                                             const std::filesystem::path& folder,
                                                             net::Client& client, std::string_view base_url,
                                                             std::string_view ticket, UpdateReport& report,
                                                             std::string_view stage, DownloadOptions options = {});

}  // namespace qlm::updates
