// The body goes straight to disk while it is hashed, so memory stays at one read whatever
// the artifact's size; the target name appears only after the size and the digest have
// matched. What arrived before an interruption stays in the artifact's partial file and
// the next try asks only for the rest.
#include "updates/download.h"

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "net/content_range.h"
#include "platform/file_names.h"
#include "updates/install.h"
#include "updates/patch.h"
#include "updates/release.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

namespace qlm::updates {

namespace {

// A progress event at least this often (in bytes received) and at the end.
constexpr std::uint64_t kProgressStep = 65536;

struct Fetch {
    const Artifact& artifact;
    net::Client& client;
    std::string url;
    std::string_view ticket;
    UpdateReport& report;
    std::string_view stage;
    DownloadOptions options;

    void progress(std::uint64_t received) const {
        report.progress(stage, static_cast<float>(received) / static_cast<float>(artifact.size));
    }

    net::Outcome request(std::uint64_t from) const {
        net::Request request;
        request.url = url;
        request.headers = {{"Authorization", "Bearer " + std::string(ticket)}};
        if (from > 0) request.headers.push_back({"Range", "bytes=" + std::to_string(from) + "-"});
        request.stall = options.stall;
        return client.send(request);
    }
};

// How one try ended: the file is complete and verified, it failed with a message, all of it
// arrived and the digest differs, or the server cannot continue what the partial file holds.
enum class Verdict { complete, failed, mismatch, cannot_resume };

struct TryResult {
    Verdict verdict = Verdict::failed;
    Message message;
    bool resumed = false;  // the file held bytes from an earlier try
};

TryResult failed(std::string_view message) { return {Verdict::failed, Message(message), false}; }

// Reads the body after `received` bytes already written to `sink`, with the progress rule.
// A failure of the sink is a disk problem; more bytes than the artifact's size, a server's.
template <class Sink>
TryResult read_body(const Fetch& fetch, net::Response& response, Sink& sink, crypto::Sha256& hasher,
                    std::uint64_t received, const std::function<void()>& on_overrun) {
    const Artifact& artifact = fetch.artifact;
    std::vector<std::byte> buffer(std::clamp<std::size_t>(fetch.options.read_size, 1, net::MAX_READ_SIZE));
    std::uint64_t at_last_event = received;
    for (;;) {
        auto n = response.read(buffer);
        if (!n) return failed(DOWNLOAD_INTERRUPTED);
        if (*n == 0) break;
        if (*n > artifact.size - received) {
            on_overrun();
            return failed(RELEASE_VERIFICATION_FAILED);
        }
        std::span<const std::byte> chunk(buffer.data(), *n);
        hasher.update(chunk);
        if (!sink.write(chunk)) return failed(CHECK_PERMISSIONS);
        received += *n;
        if (received == artifact.size || received - at_last_event >= kProgressStep) {
            fetch.progress(received);
            at_last_event = received;
        }
    }
    if (received != artifact.size) return failed(RELEASE_VERIFICATION_FAILED);
    if (codec::hex_encode(hasher.finish()) != artifact.sha256) return {Verdict::mismatch, {}, false};
    return {Verdict::complete, {}, false};
}

// The whole body into a temporary of this process's own, as when no partial file can be had.
std::expected<std::filesystem::path, Message> fetch_whole(const Fetch& fetch, const std::filesystem::path& target) {
    auto response = fetch.request(0);
    if (auto message = map_service_status(response)) return std::unexpected(*message);
    auto file = AtomicFile::create(target, FileMode::Executable);
    if (!file) return std::unexpected(Message(CHECK_PERMISSIONS));
    crypto::Sha256 hasher;
    TryResult result = read_body(fetch, *response, *file, hasher, 0, [] {});
    if (result.verdict == Verdict::mismatch) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    if (result.verdict == Verdict::failed) return std::unexpected(result.message);
    if (auto committed = file->commit(fetch.artifact); !committed)
        return std::unexpected(Message(committed.error() == FILE_CHANGED_ON_DISK ? RELEASE_VERIFICATION_FAILED
                                                                                 : CHECK_PERMISSIONS));
    return target;
}

// An answer to a range request that says the range can never be served: asking for it again
// on the next start would only get the same answer.
bool refuses_range(const net::Response& response) {
    int status = response.status();
    if (status == 416 || status == 501) return true;
    return response.header("Content-Range").value_or("").starts_with("bytes */");
}

// One try into the partial file, continuing what it holds.
TryResult fetch_into(const Fetch& fetch, PartialFile& partial) {
    const Artifact& artifact = fetch.artifact;
    crypto::Sha256 hasher;
    if (partial.size() > artifact.size || (partial.size() > 0 && !partial.hash_into(hasher))) {
        if (!partial.cut_to(0)) return failed(CHECK_PERMISSIONS);
        hasher = crypto::Sha256();
    }
    std::uint64_t held = partial.size();
    if (held == artifact.size) {
        if (codec::hex_encode(hasher.finish()) != artifact.sha256) return {Verdict::mismatch, {}, true};
        fetch.progress(held);
        return {Verdict::complete, {}, true};
    }

    auto response = fetch.request(held);
    if (!response) return failed(CANNOT_REACH_UPDATE_SERVICE);
    int status = response->status();
    if (held > 0 && status != 200 && refuses_range(*response)) return {Verdict::cannot_resume, {}, true};
    if (status == 200 && held > 0) {
        // A server or mirror that ignores ranges sends the whole file: start again.
        if (!partial.cut_to(0)) return failed(CHECK_PERMISSIONS);
        hasher = crypto::Sha256();
        held = 0;
    } else if (status == 206 && held > 0) {
        auto range = net::parse_content_range(response->header("Content-Range").value_or(""));
        if (!range || range->first != held || range->last != artifact.size - 1 || range->total != artifact.size)
            return failed(RELEASE_VERIFICATION_FAILED);
        fetch.progress(held);
    } else if (auto message = map_service_status(response)) {
        return failed(*message);
    }

    // Bytes past the size prove the server wrong about this response, so none of it stays.
    std::uint64_t kept = held;
    auto forget_response = [&] { (void)partial.cut_to(kept); };
    TryResult result = read_body(fetch, *response, partial, hasher, held, forget_response);
    result.resumed = held > 0;
    return result;
}

// Fetches the patch or packed file into a partial file of its own, continued like any
// download, and applies it into `partial` from the first byte. True when `partial` then
// holds the artifact's length (the caller's check on disk decides whether it is right);
// false to go on without the patch; a message when the patch could not be fetched for a
// reason the whole file would meet as well (the patch's partial file then stays, to be
// continued).
std::expected<bool, Message> update_by_patch(const Fetch& fetch, std::string_view base_url, const PatchRoute& route,
                                             const std::filesystem::path& folder, PartialFile& partial) {
    const Artifact& artifact = fetch.artifact;
    // Made and killed before its check: the check tells.
    if (partial.size() == artifact.size) return true;
    std::filesystem::path base_path;
    if (route.base) {
        base_path = folder / platform::path_from_utf8(route.base->sha256 + ".exe");
        if (!artifact_file_matches(*route.base, base_path)) return false;
    }
    auto opened = PartialFile::open(folder, route.patch);
    if (!opened || !*opened) return false;
    PartialFile& patch = **opened;
    const std::string url = std::string(base_url) + "/releases/" + route.patch.sha256 + ".bin";
    Fetch patch_fetch{route.patch, fetch.client, url, fetch.ticket, fetch.report, fetch.stage, fetch.options};
    TryResult fetched = fetch_into(patch_fetch, patch);
    if (fetched.verdict == Verdict::cannot_resume || (fetched.verdict == Verdict::mismatch && fetched.resumed)) {
        if (patch.cut_to(0)) fetched = fetch_into(patch_fetch, patch);
    }
    if (fetched.verdict == Verdict::failed) {
        const Message& message = fetched.message;
        const bool shared_fate = message == DOWNLOAD_INTERRUPTED || message == CANNOT_REACH_UPDATE_SERVICE ||
                                 message == SESSION_EXPIRED || message == CHECK_PERMISSIONS;
        if (!shared_fate || message == CHECK_PERMISSIONS || patch.size() == 0) patch.remove();
        if (shared_fate) return std::unexpected(message);
        return false;
    }
    if (fetched.verdict != Verdict::complete) {
        patch.remove();
        return false;
    }

    std::ifstream base;
    if (route.base) base.open(base_path, std::ios::binary);
    PatchIo io{
        .read_patch = [&](std::span<std::byte> out) -> std::optional<std::size_t> {
            auto n = patch.read(out);
            if (!n) return std::nullopt;
            return *n;
        },
        .read_base = [&](std::uint64_t offset, std::span<std::byte> out) {
            base.clear();
            base.seekg(static_cast<std::streamoff>(offset));
            base.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
            return base.good() && base.gcount() == static_cast<std::streamsize>(out.size());
        },
        .write = [&](std::span<const std::byte> bytes) { return partial.write(bytes).has_value(); },
        .target_size = artifact.size,
        .base_size = route.base ? route.base->size : 0,
    };
    bool applied = (!route.base || base) && partial.cut_to(0) && patch.rewind() && apply_patch(io);
    patch.remove();
    if (!applied) (void)partial.cut_to(0);
    return applied;
}

}  // namespace

std::expected<std::filesystem::path, Message> fetch_artifact(const Artifact& artifact,
                                                             const std::filesystem::path& folder,
                                                             net::Client& client, std::string_view base_url,
                                                             std::string_view ticket, UpdateReport& report,
                                                             std::string_view stage, DownloadOptions options,
                                                             const UpdateSources& sources) {
    std::filesystem::path target = folder / platform::path_from_utf8(artifact.sha256 + ".exe");
    if (artifact_file_matches(artifact, target)) return target;

    Fetch fetch{artifact, client, std::string(base_url) + "/releases/" + artifact.sha256 + ".bin", ticket, report,
                stage, options};
    auto opened = PartialFile::open(folder, artifact);
    if (!opened) return std::unexpected(Message(CHECK_PERMISSIONS));
    // Another launcher is downloading the same file: ours goes its own way, whole.
    if (!*opened) return fetch_whole(fetch, target);
    PartialFile& partial = **opened;
    // That other launcher may have finished just before we took the partial file over.
    if (artifact_file_matches(artifact, target)) {
        partial.remove();
        return target;
    }

    // A patch that cannot be had or applied leaves the partial file empty for the index.
    bool patched = false;
    if (sources.patch) {
        auto made = update_by_patch(fetch, base_url, *sources.patch, folder, partial);
        if (!made) {
            // The patch's own partial file holds what arrived; an empty one of ours is no use.
            if (partial.size() == 0) partial.remove();
            return std::unexpected(made.error());
        }
        patched = *made;
    }
    if (!patched && sources.delta)
        update_by_index({artifact, *sources.delta, client, base_url, ticket, report, stage, options.stall}, partial);
    TryResult result = fetch_into(fetch, partial);
    if (result.verdict == Verdict::cannot_resume || (result.verdict == Verdict::mismatch && result.resumed)) {
        // What an earlier try left may be what is wrong, or the server cannot continue it:
        // once more from the first byte, without a range.
        if (!partial.cut_to(0)) {
            partial.remove();
            return std::unexpected(Message(CHECK_PERMISSIONS));
        }
        result = fetch_into(fetch, partial);
    }
    switch (result.verdict) {
    case Verdict::mismatch:
    case Verdict::cannot_resume:
        partial.remove();
        return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    case Verdict::failed:
        // A disk that cannot take the file should not keep a part of it either.
        if (result.message == CHECK_PERMISSIONS || partial.size() == 0) partial.remove();
        return std::unexpected(result.message);
    case Verdict::complete: break;
    }
    if (auto committed = partial.commit(target, artifact); !committed) {
        partial.remove();
        return std::unexpected(Message(committed.error() == FILE_CHANGED_ON_DISK ? RELEASE_VERIFICATION_FAILED
                                                                                 : CHECK_PERMISSIONS));
    }
    return target;
}

}  // namespace qlm::updates
