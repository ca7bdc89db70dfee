// The release signer: signs a Release for a game and a launcher file with the development
// release key and lays the envelope and the artifacts out as the release routes serve them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::devserver {

struct PublishRequest {
    std::filesystem::path keys;  // holds release.key (Ed25519 private key, PEM)
    std::filesystem::path out;   // the served root; releases/ is created inside
    std::string platform;
    std::filesystem::path game;
    std::filesystem::path launcher;
    std::string version;
    std::uint64_t revision = 0;
    std::uint64_t launcher_build = 0;
    bool chunk_indexes = true;  // name a chunk index per artifact, for updates by difference
    // Name each artifact packed, and a patch from the artifact of the release published
    // before this one, wherever that fetches fewer bytes.
    bool patches = true;
};

// Ed25519 signature of `message` with the PEM private key in `key_file`.
std::expected<std::vector<unsigned char>, std::string> sign_with_key_file(const std::filesystem::path& key_file,
                                                                          std::string_view message);

// Publishes the release; the path of the envelope written, or what went wrong.
std::expected<std::filesystem::path, std::string> publish_release(const PublishRequest& request);

}  // namespace qlm::devserver
