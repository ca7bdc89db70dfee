// The stand-in as a POSIX child process; temporary folders through mkdtemp.
#include "support/devserver.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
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

}  // namespace qlm::test
