#include "support/devserver.h"

#include "net/http_client.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qlm::test {

namespace {

std::optional<int> spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    return pid;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qlm-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Tests make folders unreadable on purpose; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path devserver_path() { return QLM_DEVSERVER_PATH; }

std::filesystem::path dev_keys_dir() { return QLM_TEST_DEV_KEYS_DIR; }

bool make_key_set(const std::filesystem::path& folder) {
    return run_and_wait({QLM_TEST_DEV_KEYS_SCRIPT, folder.string()}, folder.string() + ".log") == 0;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::vector<std::uint64_t> sign_payload(std::string_view payload, const std::filesystem::path& keys) {
    std::vector<std::uint64_t> result;
    FILE* file = std::fopen((keys / "release.key").c_str(), "rb");
    if (!file) return result;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key) return result;
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size()) == 1)
        result.assign(signature, signature + length);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return result;
}

std::string signed_envelope(std::string_view payload, const std::filesystem::path& keys) {
    std::string out = "{\"payload\":\"";
    for (char c : payload) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out += "\",\"signature\":[";
    auto signature = sign_payload(payload, keys);
    for (std::size_t i = 0; i < signature.size(); ++i) out += (i ? "," : "") + std::to_string(signature[i]);
    out += "]}";
    return out;
}

int run_and_wait(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    auto pid = spawn(argv, log);
    if (!pid) return -1;
    int status = 0;
    while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::expected<DevServer, std::string> DevServer::start(Options options) {
    TempDir root;
    auto port_file = root.path() / "port";
    std::vector<std::string> argv = {devserver_path().string(), "serve", "--keys", options.keys.string(),
                                     "--root", root.path().string(), "--port", "0", "--port-file", port_file.string()};
    if (!options.ticket.empty()) argv.insert(argv.end(), {"--ticket", options.ticket});
    if (options.admin) argv.push_back("--admin");
    for (const auto& knob : options.misbehave) argv.insert(argv.end(), {"--misbehave", knob});
    auto pid = spawn(argv, root.path() / "server.log");
    if (!pid) return std::unexpected("cannot start " + devserver_path().string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = read_text(port_file);
        if (!text.empty() && text.back() == '\n') {
            std::string ca = read_text(options.keys / "ca.pem");
            return DevServer(std::move(root), *pid, std::stoi(text), std::move(ca), options.keys);
        }
        int status = 0;
        if (waitpid(*pid, &status, WNOHANG) == *pid)
            return std::unexpected("qlm-devserver exited: " + read_text(root.path() / "server.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    return std::unexpected("qlm-devserver wrote no port file");
}

DevServer::DevServer(TempDir root, int pid, int port, std::string ca_pem, std::filesystem::path keys)
    : root_(std::move(root)), pid_(pid), port_(port), ca_pem_(std::move(ca_pem)), keys_(std::move(keys)) {}

DevServer::DevServer(DevServer&& other) noexcept
    : root_(std::move(other.root_)),
      pid_(other.pid_),
      port_(other.port_),
      ca_pem_(std::move(other.ca_pem_)),
      keys_(std::move(other.keys_)) {
    other.pid_ = -1;
}

DevServer::~DevServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string DevServer::log() const { return read_text(root() / "server.log"); }

std::optional<int> DevServer::admin_post(const std::string& path) {
    auto client = net::make_service_client(ca_pem_);
    if (!client) return std::nullopt;
    auto outcome = client->post(base_url() + path, {}, "");
    if (!outcome) return std::nullopt;
    return outcome->status();
}

bool DevServer::misbehave(std::string_view query) { return admin_post("/_admin/misbehave?" + std::string(query)) == 204; }

bool DevServer::reset() { return admin_post("/_admin/reset") == 204; }

std::size_t DevServer::requests() {
    auto client = net::make_service_client(ca_pem_);
    if (!client) return 0;
    auto outcome = client->get(base_url() + "/_admin/requests");
    if (!outcome || outcome->status() != 200) return 0;
    auto body = outcome->read_up_to(64);
    return body ? std::stoull(*body) : 0;
}

bool DevServer::publish(std::string_view game, std::string_view launcher, std::string_view version,
                        std::uint64_t revision, std::uint64_t launcher_build, std::string_view platform) {
    TempDir input;
    write_text(input.path() / "game", game);
    write_text(input.path() / "launcher", launcher);
    return run_and_wait({devserver_path().string(), "publish", "--keys", keys_.string(), "--out", root().string(),
                         "--platform", std::string(platform), "--game", (input.path() / "game").string(),
                         "--launcher", (input.path() / "launcher").string(), "--version", std::string(version),
                         "--revision", std::to_string(revision), "--launcher-build", std::to_string(launcher_build)},
                        root() / "publish.log") == 0;
}

void DevServer::put_manifest(std::string_view platform, std::string_view envelope) {
    write_text(root() / "releases" / (std::string(platform) + ".json"), envelope);
}

void DevServer::put_artifact(std::string_view sha256, std::string_view bytes) {
    write_text(root() / "releases" / (std::string(sha256) + ".bin"), bytes);
}

}  // namespace qlm::test
