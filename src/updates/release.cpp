#include "updates/release.h"

#include "codec/json.h"
#include "common/game_ticket.h"

#include <algorithm>

namespace qlm::updates {

namespace {

using codec::Value;

constexpr std::string_view kArtifactFields[] = {"sha256", "size"};
constexpr std::string_view kPatchFields[] = {"sha256", "size", "from"};
constexpr std::string_view kMacGameFields[] = {"bundle", "executable"};
constexpr std::string_view kReleaseFields[] = {"version", "platform", "revision", "launcher_build", "game",
                                               "launcher", "mac_bundle", "mac_executable", "mac_game"};
constexpr std::string_view kEnvelopeFields[] = {"payload", "signature"};

std::optional<Artifact> artifact_from(const Value& value) {
    auto fields = codec::record_fields(value, kArtifactFields);
    if (!fields) return std::nullopt;
    const std::string* sha = (*fields)[0]->as_string();
    const std::uint64_t* size = (*fields)[1]->as_unsigned();
    if (!sha || !size) return std::nullopt;
    return Artifact{*sha, *size};
}

std::optional<Patch> patch_from(const Value& value) {
    auto fields = codec::record_fields(value, kPatchFields);
    if (!fields) return std::nullopt;
    const std::string* sha = (*fields)[0]->as_string();
    const std::uint64_t* size = (*fields)[1]->as_unsigned();
    const std::string* from = (*fields)[2]->as_string();
    if (!sha || !size || !from) return std::nullopt;
    return Patch{{*sha, *size}, *from};
}

// An optional record: null or absent is "not present" (true, nothing stored); anything
// else must read.
template <class T, class Read>
bool optional_from(const Value& value, std::optional<T>& out, Read read) {
    if (value.is_null()) return true;
    out = read(value);
    return out.has_value();
}

std::optional<MacGame> mac_game_from(const Value& value) {
    auto fields = codec::record_fields(value, kMacGameFields);
    if (!fields) return std::nullopt;
    auto bundle = artifact_from(*(*fields)[0]);
    auto executable = artifact_from(*(*fields)[1]);
    if (!bundle || !executable) return std::nullopt;
    return MacGame{*bundle, *executable};
}

codec::Value artifact_value(const Artifact& artifact) {
    return Value{codec::Object{{"sha256", Value{artifact.sha256}}, {"size", Value{artifact.size}}}};
}

codec::Value patch_value(const Patch& patch) {
    return Value{codec::Object{
        {"sha256", Value{patch.file.sha256}}, {"size", Value{patch.file.size}}, {"from", Value{patch.from}}}};
}

bool is_hex_digest(std::string_view text) { return is_hex_ticket(text); }

}  // namespace

std::optional<Envelope> read_envelope(std::string_view text) {
    auto document = codec::read_document(text);
    if (!document) return std::nullopt;
    auto fields = codec::record_fields(*document, kEnvelopeFields);
    if (!fields) return std::nullopt;
    const std::string* payload = (*fields)[0]->as_string();
    const codec::Array* signature = (*fields)[1]->as_array();
    if (!payload || !signature) return std::nullopt;
    Envelope envelope{*payload, {}};
    envelope.signature.reserve(signature->size());
    for (const Value& element : *signature) {
        const std::uint64_t* v = element.as_unsigned();
        if (!v) return std::nullopt;
        envelope.signature.push_back(*v);
    }
    return envelope;
}

std::optional<Release> read_release(std::string_view text) {
    auto document = codec::read_document(text);
    if (!document) return std::nullopt;
    auto fields = codec::record_fields(*document, kReleaseFields);
    if (!fields) return std::nullopt;
    const auto& f = *fields;
    const std::string* version = f[0]->as_string();
    const std::string* platform = f[1]->as_string();
    const std::uint64_t* revision = f[2]->as_unsigned();
    const std::uint64_t* launcher_build = f[3]->as_unsigned();
    if (!version || !platform || !revision || !launcher_build) return std::nullopt;
    auto game = artifact_from(*f[4]);
    auto launcher = artifact_from(*f[5]);
    if (!game || !launcher) return std::nullopt;
    Release release{*version, *platform, *revision, *launcher_build, *game, *launcher, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    if (!optional_from(*f[6], release.mac_bundle, artifact_from)) return std::nullopt;
    if (!optional_from(*f[7], release.mac_executable, artifact_from)) return std::nullopt;
    if (!optional_from(*f[8], release.mac_game, mac_game_from)) return std::nullopt;
    // The array form keeps its nine fields, so arrays written before these keys still read.
    if (document->as_object()) {
        auto optional_key = [&](std::string_view key, auto& out, auto read) {
            const Value* value = document->find(key);
            return !value || optional_from(*value, out, read);
        };
        if (!optional_key("game_chunks", release.game_chunks, artifact_from) ||
            !optional_key("launcher_chunks", release.launcher_chunks, artifact_from) ||
            !optional_key("game_patch", release.game_patch, patch_from) ||
            !optional_key("launcher_patch", release.launcher_patch, patch_from) ||
            !optional_key("game_packed", release.game_packed, artifact_from) ||
            !optional_key("launcher_packed", release.launcher_packed, artifact_from))
            return std::nullopt;
    }
    return release;
}

std::string write_release(const Release& release) {
    codec::Object object{
        {"version", Value{release.version}},
        {"platform", Value{release.platform}},
        {"revision", Value{release.revision}},
        {"launcher_build", Value{release.launcher_build}},
        {"game", artifact_value(release.game)},
        {"launcher", artifact_value(release.launcher)},
    };
    if (release.mac_bundle) object.emplace_back("mac_bundle", artifact_value(*release.mac_bundle));
    if (release.mac_executable) object.emplace_back("mac_executable", artifact_value(*release.mac_executable));
    if (release.mac_game)
        object.emplace_back("mac_game", Value{codec::Object{{"bundle", artifact_value(release.mac_game->bundle)},
                                                            {"executable", artifact_value(release.mac_game->executable)}}});
    if (release.game_chunks) object.emplace_back("game_chunks", artifact_value(*release.game_chunks));
    if (release.launcher_chunks) object.emplace_back("launcher_chunks", artifact_value(*release.launcher_chunks));
    if (release.game_patch) object.emplace_back("game_patch", patch_value(*release.game_patch));
    if (release.launcher_patch) object.emplace_back("launcher_patch", patch_value(*release.launcher_patch));
    if (release.game_packed) object.emplace_back("game_packed", artifact_value(*release.game_packed));
    if (release.launcher_packed) object.emplace_back("launcher_packed", artifact_value(*release.launcher_packed));
    return codec::write(Value{std::move(object)});
}

std::string write_envelope(const Envelope& envelope) {
    std::string out = "{\"payload\":" + codec::write_string(envelope.payload) + ",\"signature\":[";
    for (std::size_t i = 0; i < envelope.signature.size(); ++i) {
        if (i) out.push_back(',');
        out += std::to_string(envelope.signature[i]);
    }
    out += "]}";
    return out;
}

std::expected<std::string, Message> fetch_release_envelope(net::Client& client, std::string_view base_url,
                                                           std::string_view ticket) {
    if (!is_hex_ticket(ticket)) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    std::string url = std::string(base_url) + "/releases/" + std::string(RELEASE_PLATFORM) + ".json";
    auto outcome = client.get(std::move(url), {{"Authorization", "Bearer " + std::string(ticket)}});
    if (auto message = map_service_status(outcome)) return std::unexpected(*message);
    // One byte past the limit is enough to know the body is too long; nothing more is read.
    auto body = outcome->read_up_to(MAX_MANIFEST_BYTES + 1);
    if (!body) return std::unexpected(Message(DOWNLOAD_INTERRUPTED));
    if (body->size() > MAX_MANIFEST_BYTES) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    return *body;
}

std::expected<Release, Message> verify_release_envelope(std::string_view bytes) {
    const std::unexpected<Message> failed(Message{RELEASE_VERIFICATION_FAILED});
    auto envelope = read_envelope(bytes);
    if (!envelope) return failed;
    if (envelope->signature.size() != 64) return failed;
    std::array<std::byte, 64> signature{};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (envelope->signature[i] > 255) return failed;
        signature[i] = std::byte(envelope->signature[i]);
    }
    const auto& payload = envelope->payload;
    if (!crypto::ed25519_verify(RELEASE_SIGNING_KEY, std::as_bytes(std::span(payload.data(), payload.size())), signature))
        return failed;
    auto release = read_release(payload);
    if (!release || !validate_release(*release)) return failed;
    return *release;
}

std::expected<Release, Message> verify_release_envelope(std::span<const std::byte> bytes) {
    return verify_release_envelope(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool validate_artifact(const Artifact& artifact) {
    return is_hex_digest(artifact.sha256) && artifact.size >= 1 && artifact.size <= MAX_ARTIFACT_SIZE;
}

bool validate_release(const Release& release) {
    if (release.platform != RELEASE_PLATFORM) return false;
    if (release.revision == 0 || release.launcher_build == 0) return false;
    if (!validate_artifact(release.game) || !validate_artifact(release.launcher)) return false;
    if (release.mac_bundle && !validate_artifact(*release.mac_bundle)) return false;
    if (release.mac_executable && !validate_artifact(*release.mac_executable)) return false;
    if (release.mac_game &&
        (!validate_artifact(release.mac_game->bundle) || !validate_artifact(release.mac_game->executable)))
        return false;
    if (release.game_chunks && !validate_artifact(*release.game_chunks)) return false;
    if (release.launcher_chunks && !validate_artifact(*release.launcher_chunks)) return false;
    for (const auto& patch : {release.game_patch, release.launcher_patch})
        if (patch && (!validate_artifact(patch->file) || !is_hex_digest(patch->from))) return false;
    if (release.game_packed && !validate_artifact(*release.game_packed)) return false;
    if (release.launcher_packed && !validate_artifact(*release.launcher_packed)) return false;
    return true;
}

std::optional<Message> map_service_status(const net::Outcome& outcome) {
    if (!outcome) return Message(CANNOT_REACH_UPDATE_SERVICE);
    int status = outcome->status();
    if (status == 401 || status == 403) return Message(SESSION_EXPIRED);
    if (status != 200) return Message(RELEASE_UNAVAILABLE);
    return std::nullopt;
}

bool is_rollback(const Release& fetched, const Release& installed) {
    return fetched.revision < installed.revision || fetched.launcher_build < installed.launcher_build;
}

}  // namespace qlm::updates
