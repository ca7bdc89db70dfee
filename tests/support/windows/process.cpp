// The stand-in is a Linux program, and Wine starts a Unix executable named to CreateProcessW
// as a native process (without a handle to it): the shell runs it, writes its process id or
// exit status into a file, and a folder on either side is the same through Wine's drive
// mapping. This works under Wine only, which is where these tests run.
#include "platform/file_names.h"
#include "support/devserver.h"
#include "support/waiting.h"
#include "wine.h"

#include <windows.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace qlm::test {

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / platform::path_from_utf8("qlm-test-" + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path devserver_path() { return wine::windows_path(QLM_DEVSERVER_PATH); }

std::filesystem::path dev_keys_dir() { return wine::windows_path(QLM_TEST_DEV_KEYS_DIR); }

int run_and_wait(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    std::filesystem::path status = log;
    status += ".status";
    std::filesystem::remove(status);
    std::string script = "(" + wine::shell_command(argv) + ") >>" + wine::quoted(wine::unix_path(log)) + " 2>&1; echo $? >" +
                         wine::quoted(wine::unix_path(status));
    if (!wine::start_shell(script)) return -1;
    auto line = first_line_of(status, std::chrono::seconds(120));
    return line ? std::stoi(*line) : -1;
}

std::expected<DevServer, std::string> DevServer::start(Options options) {
    TempDir root;
    auto port_file = root.path() / "port";
    auto pid_file = root.path() / "pid";
    std::vector<std::string> argv = {devserver_path().string(), "serve", "--keys", options.keys.string(),
                                     "--root", root.path().string(), "--port", "0", "--port-file", port_file.string()};
    if (!options.ticket.empty()) argv.insert(argv.end(), {"--ticket", options.ticket});
    if (options.admin) argv.push_back("--admin");
    for (const auto& knob : options.misbehave) argv.insert(argv.end(), {"--misbehave", knob});
    std::string script = "echo $$ >" + wine::quoted(wine::unix_path(pid_file)) + "; " + wine::shell_command(argv) + " >>" +
                         wine::quoted(wine::unix_path(root.path() / "server.log")) + " 2>&1";
    if (!wine::start_shell(script)) return std::unexpected("cannot start " + devserver_path().string());
    auto pid = first_line_of(pid_file, std::chrono::seconds(20));
    auto port = first_line_of(port_file, std::chrono::seconds(20));
    if (!pid || !port) return std::unexpected("qlm-devserver wrote no port file: " + read_text(root.path() / "server.log"));
    std::string ca = read_text(options.keys / "ca.pem");
    return DevServer(std::move(root), std::stoi(*pid), std::stoi(*port), std::move(ca), options.keys);
}

DevServer::~DevServer() {
    if (pid_ <= 0) return;
    // The server is no child of ours on the Linux side, so it is stopped, not waited for.
    TempDir scratch;
    run_and_wait({"/bin/kill", "-TERM", std::to_string(pid_)}, scratch.path() / "kill.log");
}

}  // namespace qlm::test
