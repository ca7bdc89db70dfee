#include "support/devserver.h"

#include "net/http_client.h"
#include "platform/file_names.h"

#include <fstream>
#include <sstream>

namespace qlm::test {

bool make_key_set(const std::filesystem::path& folder) {
    std::filesystem::path log = folder;
    log += ".log";
    return run_and_wait({QLM_TEST_DEV_KEYS_SCRIPT, folder.string()}, log) == 0;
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
                        std::uint64_t revision, std::uint64_t launcher_build, std::string_view platform,
                        const std::vector<std::string>& flags) {
    TempDir input;
    write_text(input.path() / "game", game);
    write_text(input.path() / "launcher", launcher);
    std::vector<std::string> argv{devserver_path().string(), "publish", "--keys", keys_.string(), "--out",
                                  root().string(), "--platform", std::string(platform), "--game",
                                  (input.path() / "game").string(), "--launcher", (input.path() / "launcher").string(),
                                  "--version", std::string(version), "--revision", std::to_string(revision),
                                  "--launcher-build", std::to_string(launcher_build)};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return run_and_wait(argv, root() / "publish.log") == 0;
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

void DevServer::put_manifest(std::string_view platform, std::string_view envelope) {
    write_text(root() / "releases" / platform::path_from_utf8(std::string(platform) + ".json"), envelope);
}

void DevServer::put_artifact(std::string_view sha256, std::string_view bytes) {
    write_text(root() / "releases" / platform::path_from_utf8(std::string(sha256) + ".bin"), bytes);
}

}  // namespace qlm::test
