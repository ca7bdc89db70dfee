#include "publish.h"

#include "updates/chunk_index.h"
#include "updates/install.h"
#include "updates/release.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qlm::devserver {

namespace {

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

std::expected<std::vector<unsigned char>, std::string> sign_with_key_file(const std::filesystem::path& key_file,
                                                                          std::string_view message) {
    FILE* file = std::fopen(key_file.c_str(), "rb");
    if (!file) return std::unexpected("cannot open the release key " + key_file.string());
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key || EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        ERR_clear_error();
        return std::unexpected("the release key is not an Ed25519 private key");
    }
    std::vector<unsigned char> signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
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
    if (request.chunk_indexes) {
        release.game_chunks = Artifact{updates::sha256_hex(game_index), game_index.size()};
        release.launcher_chunks = Artifact{updates::sha256_hex(launcher_index), launcher_index.size()};
    }
    std::string payload = updates::write_release(release);

    auto signature = sign_with_key_file(request.keys / "release.key", payload);
    if (!signature) return std::unexpected(signature.error());
    updates::Envelope envelope{payload, {signature->begin(), signature->end()}};

    std::filesystem::path folder = request.out / "releases";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
    std::vector<std::pair<Artifact, const std::string*>> files{{release.game, &*game}, {release.launcher, &*launcher}};
    if (release.game_chunks) files.push_back({*release.game_chunks, &game_index});
    if (release.launcher_chunks) files.push_back({*release.launcher_chunks, &launcher_index});
    for (const auto& [artifact, bytes] : files) {
        if (!updates::write_file_atomically(folder / (artifact.sha256 + ".bin"), *bytes))
            return std::unexpected("cannot write the artifact " + artifact.sha256);
    }
    std::filesystem::path manifest = folder / (request.platform + ".json");
    if (!updates::write_file_atomically(manifest, updates::write_envelope(envelope)))
        return std::unexpected("cannot write " + manifest.string());
    return manifest;
}

}  // namespace qlm::devserver
