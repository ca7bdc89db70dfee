// The relay as a child process (this build's scripted services have TLS of their own, so
// only the relay's own test starts one here).
#include "support/tls_relay.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace qlm::test {

std::expected<TlsRelay, std::string> TlsRelay::start(std::uint16_t target, const Options& options) {
    TempDir folder;
    const auto port_file = folder.path() / "port";
    std::vector<std::string> argv = command(target, options, folder.path());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return std::unexpected(std::string("cannot start ") + QLM_TLS_RELAY_PATH);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = read_text(port_file);
        if (!text.empty() && text.back() == '\n') return TlsRelay(std::move(folder), pid, static_cast<std::uint16_t>(std::stoi(text)));
        if (waitpid(pid, nullptr, WNOHANG) == pid) return std::unexpected("qlm-tls-relay exited");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::unexpected("qlm-tls-relay wrote no port file");
}

TlsRelay::~TlsRelay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace qlm::test
