// The body goes straight into the temporary file while it is hashed, so memory stays at
// one read whatever the artifact's size; the target name appears only after the size and
// the digest have matched.
#include "updates/download.h"

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "updates/install.h"
#include "updates/release.h"

#include <algorithm>
#include <vector>

namespace qlm::updates {

namespace {

// A progress event at least this often (in bytes received) and at the end.
constexpr std::uint64_t kProgressStep = 65536;

}  // namespace

std::expected<std::filesystem::path, Message> fetch_artifact(const Artifact& artifact,
                                                             const std::filesystem::path& folder,
                                                             net::Client& client, std::string_view base_url,
                                                             std::string_view ticket, UpdateReport& report,
                                                             std::string_view stage, DownloadOptions options) {
    std::filesystem::path target = folder / (artifact.sha256 + ".exe");
    if (artifact_file_matches(artifact, target)) return target;

    std::string url = std::string(base_url) + "/releases/" + artifact.sha256 + ".bin";
    auto outcome = client.get(std::move(url), {{"Authorization", "Bearer " + std::string(ticket)}});
    if (auto message = map_service_status(outcome)) return std::unexpected(*message);

    auto file = AtomicFile::create(target, FileMode::Executable);
    if (!file) return std::unexpected(Message(CHECK_PERMISSIONS));

    crypto::Sha256 hasher;
    std::vector<std::byte> buffer(std::clamp<std::size_t>(options.read_size, 1, net::MAX_READ_SIZE));
    std::uint64_t received = 0;
    std::uint64_t at_last_event = 0;
    for (;;) {
        auto n = outcome->read(buffer);
        if (!n) return std::unexpected(Message(DOWNLOAD_INTERRUPTED));
        if (*n == 0) break;
        if (*n > artifact.size - received) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
        std::span<const std::byte> chunk(buffer.data(), *n);
        hasher.update(chunk);
        if (!file->write(chunk)) return std::unexpected(Message(CHECK_PERMISSIONS));
        received += *n;
        if (received == artifact.size || received - at_last_event >= kProgressStep) {
            report.progress(stage, static_cast<float>(received) / static_cast<float>(artifact.size));
            at_last_event = received;
        }
    }
    if (received != artifact.size || codec::hex_encode(hasher.finish()) != artifact.sha256)
        return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    if (!file->commit()) return std::unexpected(Message(CHECK_PERMISSIONS));
    return target;
}

}  // namespace qlm::updates
