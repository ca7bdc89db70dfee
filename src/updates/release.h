// The signed release manifest: its records, the manifest request, envelope verification,
// release validation and the rollback rule. Nothing from a manifest is used before
// verify_release_envelope has accepted it.
#pragma once

#include "build_settings.h"
#include "common/artifact.h"
#include "codec/hex.h"
#include "common/message.h"
#include "crypto/ed25519.h"
#include "net/http_client.h"
#include "platform/target.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::updates {

// Constants ------------------------------------------------------------------------------

// This launcher's build number.
inline constexpr std::uint64_t LAUNCHER_BUILD = build::LAUNCHER_BUILD;

// The platform whose executables this build can run.
inline constexpr std::string_view RELEASE_PLATFORM = platform::RELEASE_PLATFORM_NAME;

// Largest envelope accepted, from the network or from disk.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 8192;

// Largest artifact `size` accepted (128 MiB).
inline constexpr std::uint64_t MAX_ARTIFACT_SIZE = 134217728;

namespace detail {
constexpr crypto::Ed25519PublicKey key_from_hex(std::string_view hex) {
    crypto::Ed25519PublicKey key{};
    // A build-time error in a constant expression.
    if (!codec::hex_decode(hex, key)) throw "release signing key is not 64 hex digits";
    return key;
}
}  // namespace detail

// The public key every release envelope must be signed with (a build setting).
inline constexpr crypto::Ed25519PublicKey RELEASE_SIGNING_KEY = detail::key_from_hex(build::RELEASE_SIGNING_KEY_HEX);

// Messages -------------------------------------------------------------------------------

inline constexpr std::string_view RELEASE_VERIFICATION_FAILED = "Release verification failed.";
inline constexpr std::string_view CANNOT_REACH_UPDATE_SERVICE = "Cannot reach the update service.";
inline constexpr std::string_view SESSION_EXPIRED = "Session expired. Sign in again.";
inline constexpr std::string_view RELEASE_UNAVAILABLE = "Release unavailable. Try again.";
inline constexpr std::string_view DOWNLOAD_INTERRUPTED = "Download interrupted. Try again.";

// Records --------------------------------------------------------------------------------

struct MacGame {
    Artifact bundle;
    Artifact executable;

    bool operator==(const MacGame&) const = default;
};

// A patch that turns an older release's artifact of the same role into this release's.
struct Patch {
    Artifact file;     // the patch itself, served like an artifact
    std::string from;  // `sha256` of the artifact it applies to

    bool operator==(const Patch&) const = default;
};

struct Release {
    std::string version;
    std::string platform;
    std::uint64_t revision = 0;
    std::uint64_t launcher_build = 0;
    Artifact game;
    Artifact launcher;
    std::optional<Artifact> mac_bundle;
    std::optional<Artifact> mac_executable;
    std::optional<MacGame> mac_game;
    // Chunk indexes of the game and the launcher, for updates that fetch only what changed
    // (object form only; a launcher that ignores them downloads whole files as before).
    std::optional<Artifact> game_chunks;
    std::optional<Artifact> launcher_chunks;
    // Patches from the previous release's artifacts, and the artifacts packed, for updates
    // and first installs that fetch fewer bytes (object form only, like the indexes).
    std::optional<Patch> game_patch;
    std::optional<Patch> launcher_patch;
    std::optional<Artifact> game_packed;
    std::optional<Artifact> launcher_packed;

    bool operator==(const Release&) const = default;
};

// What the server sends: the release text and the signature over its UTF-8 bytes.
struct Envelope {
    std::string payload;
    std::vector<std::uint64_t> signature;  // as read; verification requires 64 values 0..255

    bool operator==(const Envelope&) const = default;
};

// Readers and writers of the records (object or array form; unknown keys ignored;
// a repeated key, a missing field or a wrong type fails).
std::optional<Envelope> read_envelope(std::string_view text);
std::optional<Release> read_release(std::string_view text);

// Compact JSON object text of the records, as the release signer writes them.
std::string write_release(const Release& release);
std::string write_envelope(const Envelope& envelope);

// Operations -----------------------------------------------------------------------------

// GET <base_url>/releases/<RELEASE_PLATFORM>.json with the ticket as bearer; the raw
// envelope bytes (at most MAX_MANIFEST_BYTES) or a player message.
std::expected<std::string, Message> fetch_release_envelope(net::Client& client, std::string_view base_url,
                                                           std::string_view ticket);

// The verified, validated release of an envelope, or RELEASE_VERIFICATION_FAILED.
std::expected<Release, Message> verify_release_envelope(std::span<const std::byte> bytes);
std::expected<Release, Message> verify_release_envelope(std::string_view bytes);

// True when the platform, the non-zero numbers and every present artifact are in form.
bool validate_release(const Release& release);

// True when the artifact's digest is 64 hex digits (either case) and 1 <= size <= MAX_ARTIFACT_SIZE.
bool validate_artifact(const Artifact& artifact);

// Nothing when the response may be read (status 200), else the player message for it.
std::optional<Message> map_service_status(const net::Outcome& outcome);

// True when `fetched` may not replace `installed` (a smaller revision or launcher build).
bool is_rollback(const Release& fetched, const Release& installed);

}  // namespace qlm::updates
