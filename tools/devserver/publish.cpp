/*
 * Turns a game file and a launcher file into a signed release that the release routes can serve.
 * Both files are hashed and measured, their chunk indexes built, and smaller ways of fetching them
 * (packed copies, patches from the previous release) worked out before the release is serialized,
 * signed and written. Files go to releases/ under their SHA-256 digest, and the signed envelope
 * becomes the platform's manifest. The old manifest and its artifacts must still be on disk while
 * patches are made, because they supply the base; the new manifest is written last.
 */
#include "publish.h"

#include "updates/chunk_index.h"
#include "updates/delta.h"
#include "updates/install.h"
#include "updates/patch.h"
#include "updates/release.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qlm::devserver {

namespace {

// Failing to open is the error case. An empty file is not one: it gives an empty string.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The view borrows the string's storage, so the string has to outlive it and stay unchanged while
// it is in use.
std::span<const std::byte> bytes_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// The release the served manifest names now, if there is one that reads.
std::optional<updates::Release> previous_release(const std::filesystem::path& manifest) {
    // A missing or unreadable manifest is no error: a first publish has none, and simply gets no
    // patches.
    auto text = read_file(manifest);
    if (!text) return std::nullopt;
    auto envelope = updates::read_envelope(*text);
    if (!envelope) return std::nullopt;
    return updates::read_release(envelope->payload);
}

// What an update through the chunk index fetches from `base`: the index and the ranges.
std::uint64_t index_update_bytes(const std::string& index_bytes, const std::string& base) {
    auto index = updates::read_chunk_index(index_bytes);
    // Zero makes the size comparison in publish_release fail for any patch, so an index that does
    // not read leads to no patch being offered.
    if (!index) return 0;
    const std::vector<std::vector<updates::CutPiece>> sources{updates::cut_pieces(bytes_of(base))};
    return index_bytes.size() + updates::plan_delta(*index, sources).fetched_bytes;
}

}  // namespace

std::expected<std::vector<unsigned char>, std::string> sign_with_key_file(const std::filesystem::path& key_file,
                                                                          std::string_view message) {
    FILE* file = std::fopen(key_file.c_str(), "rb");
    if (!file) return std::unexpected("cannot open the release key " + key_file.string());
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    // A null key and a key of another type end the same way; EVP_PKEY_free accepts null. Clearing
    // the error queue keeps this failure from showing up in a later OpenSSL call on the same
    // thread.
    if (!key || EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        ERR_clear_error();
        return std::unexpected("the release key is not an Ed25519 private key");
    }
    std::vector<unsigned char> signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so no digest is named, and OpenSSL signs it in one EVP_DigestSign
    // call rather than in update steps. The length goes in as the buffer size and comes back as
    // the signature size, 64 for Ed25519.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestSign(ctx, signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    ERR_clear_error();
    if (!ok || length != 64) return std::unexpected("signing failed");
    return signature;
}

std::expected<std::filesystem::path, std::string> publish_release(const PublishRequest& request) {
    auto game = read_file(request.game);
    if (!game) return std::unexpected(game.error());
    auto launcher = read_file(request.launcher);
    if (!launcher) return std::unexpected(launcher.error());

    updates::Release release;
    release.version = request.version;
    release.platform = request.platform;
    release.revision = request.revision;
    release.launcher_build = request.launcher_build;
    release.game = {updates::sha256_hex(*game), game->size()};
    release.launcher = {updates::sha256_hex(*launcher), launcher->size()};
    // Each artifact's chunk index is served as one more artifact under its own digest.
    auto index_of = [](const std::string& bytes) {
        return updates::write_chunk_index(updates::build_chunk_index(std::as_bytes(std::span(bytes.data(), bytes.size()))));
    };
    const std::string game_index = index_of(*game);
    const std::string launcher_index = index_of(*launcher);
    // Both indexes are built regardless, but they are named in the release, and so served, only
    // when asked for.
    if (request.chunk_indexes) {
        release.game_chunks = Artifact{updates::sha256_hex(game_index), game_index.size()};
        release.launcher_chunks = Artifact{updates::sha256_hex(launcher_index), launcher_index.size()};
    }

    std::filesystem::path folder = request.out / "releases";
    std::filesystem::path manifest = folder / (request.platform + ".json");
    // Files served besides the artifacts themselves: indexes, patches, packed artifacts.
    std::vector<std::string> extra;
    // Keeps the bytes alive until the write at the end and returns the digest and size by value,
    // so growth of the vector does not disturb artifacts already handed out.
    auto serve = [&](std::string bytes) {
        extra.push_back(std::move(bytes));
        return Artifact{updates::sha256_hex(extra.back()), extra.back().size()};
    };
    if (release.game_chunks) serve(game_index);
    if (release.launcher_chunks) serve(launcher_index);
    if (request.patches) {
        // Has to be read before the new envelope replaces this same file. The pointers passed to
        // shorten point into it.
        const auto previous = previous_release(manifest);
        auto shorten = [&](const Artifact& artifact, const std::string& bytes, const std::string& index,
                           const Artifact* before, std::optional<updates::Patch>& patch,
                           std::optional<Artifact>& packed) {
            std::string packed_bytes = updates::build_patch(bytes_of(bytes), {});
            if (packed_bytes.size() < bytes.size()) packed = serve(std::move(packed_bytes));
            // An unchanged artifact needs no patch, since its holder already has the target file.
            if (!before || before->sha256 == artifact.sha256) return;
            auto base = read_file(folder / (before->sha256 + ".bin"));
            // The base must match the size its manifest recorded; otherwise the patch is skipped
            // and the release still goes out.
            if (!base || base->size() != before->size) return;
            // The player who holds the base would otherwise update through the index, if any.
            std::string patch_bytes = updates::build_patch(bytes_of(bytes), bytes_of(*base));
            // With an index of 2,000 bytes and 30,000 bytes of ranges to fetch, a patch is offered
            // at 31,999 bytes but not at 32,000. Without indexes the patch has to be smaller than
            // the whole file.
            if (patch_bytes.size() < (request.chunk_indexes ? index_update_bytes(index, *base) : bytes.size()))
                patch = updates::Patch{serve(std::move(patch_bytes)), before->sha256};
        };
        shorten(release.game, *game, game_index, previous ? &previous->game : nullptr, release.game_patch,
                release.game_packed);
        shorten(release.launcher, *launcher, launcher_index, previous ? &previous->launcher : nullptr,
                release.launcher_patch, release.launcher_packed);
    }
    // Serialized once: the signature covers exactly these bytes, and the same string goes into the
    // envelope.
    std::string payload = updates::write_release(release);

    auto signature = sign_with_key_file(request.keys / "release.key", payload);
    if (!signature) return std::unexpected(signature.error());
    updates::Envelope envelope{payload, {signature->begin(), signature->end()}};

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
    // Pointers into extra are taken after its last push_back, as a later one could move the
    // strings.
    std::vector<const std::string*> files{&*game, &*launcher};
    for (const std::string& bytes : extra) files.push_back(&bytes);
    // Artifacts go first, so a client that sees the new manifest finds the files it names. If a
    // write fails here, the old manifest is still in place. Earlier .bin files are not deleted;
    // the next publish reads its patch base from them.
    for (const std::string* bytes : files) {
        const std::string sha = updates::sha256_hex(*bytes);
        if (!updates::write_file_atomically(folder / (sha + ".bin"), *bytes))
            return std::unexpected("cannot write the artifact " + sha);
    }
    if (!updates::write_file_atomically(manifest, updates::write_envelope(envelope)))
        return std::unexpected("cannot write " + manifest.string());
    return manifest;
}

}  // namespace qlm::devserver
