// Test fixtures around the real stand-in game server: temporary folders, key sets, a
// qlm-devserver child process on a system-chosen port, publishing and signing releases.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::test {

// A bearer ticket the fixture's server accepts.
inline constexpr std::string_view TEST_TICKET = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempDir& operator=(TempDir&&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Path of the qlm-devserver executable of this build.
std::filesystem::path devserver_path();

// The development keys the build trusts (its CA and its release key).
std::filesystem::path dev_keys_dir();

// Makes a complete, unrelated key set with dev-keys into `folder`.
bool make_key_set(const std::filesystem::path& folder);

// Whole content of a file ("" when unreadable).
std::string read_text(const std::filesystem::path& path);

// Writes a file, creating its folder.
void write_text(const std::filesystem::path& path, std::string_view content);

// Ed25519 signature of `payload` with `keys`/release.key, as the envelope's integer list.
std::vector<std::uint64_t> sign_payload(std::string_view payload, const std::filesystem::path& keys = dev_keys_dir());

// A compact envelope document with `payload` and its signature.
std::string signed_envelope(std::string_view payload, const std::filesystem::path& keys = dev_keys_dir());

// Exit status of a child run to completion (stdout and stderr appended to `log`).
int run_and_wait(const std::vector<std::string>& argv, const std::filesystem::path& log);

// qlm-devserver serve as a child process, with a temporary root.
class DevServer {
public:
    struct Options {
        std::filesystem::path keys = dev_keys_dir();
        std::string ticket = std::string(TEST_TICKET);
        std::vector<std::string> misbehave;  // "name=value" knobs from the start
        bool admin = true;
    };

    // Starts the server and waits (up to 20 s) for its port file.
    static std::expected<DevServer, std::string> start(Options options);
    static std::expected<DevServer, std::string> start() { return start(Options{}); }

    DevServer(DevServer&& other) noexcept;
    DevServer& operator=(DevServer&&) = delete;
    ~DevServer();

    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    const std::filesystem::path& root() const { return root_.path(); }
    const std::string& ca_pem() const { return ca_pem_; }
    std::string log() const;

    // Changes the release routes' behaviour through the admin endpoint ("status=302&target=json").
    bool misbehave(std::string_view query);
    bool reset();
    // Release requests received so far, refused ones included.
    std::size_t requests();

    // Publishes a release of `game` and `launcher` into the root with `qlm-devserver publish`.
    // `flags` go to it as they are ("--no-patches").
    bool publish(std::string_view game, std::string_view launcher, std::string_view version, std::uint64_t revision,
                 std::uint64_t launcher_build, std::string_view platform, const std::vector<std::string>& flags = {});

    // Places a hand-made envelope as the served manifest of `platform`.
    void put_manifest(std::string_view platform, std::string_view envelope);
    // Places an artifact body under `sha256`.bin.
    void put_artifact(std::string_view sha256, std::string_view bytes);

private:
    DevServer(TempDir root, int pid, int port, std::string ca_pem, std::filesystem::path keys);
    std::optional<int> admin_post(const std::string& path);

    TempDir root_;
    int pid_ = -1;
    int port_ = 0;
    std::string ca_pem_;
    std::filesystem::path keys_;
};

}  // namespace qlm::test
