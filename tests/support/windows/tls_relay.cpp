// The relay is a Linux program started through Wine, as the stand-in is (process.cpp).
#include "support/tls_relay.h"
#include "support/waiting.h"
#include "wine.h"

namespace qlm::test {

std::expected<TlsRelay, std::string> TlsRelay::start(std::uint16_t target, const Options& options) {
    TempDir folder;
    const auto pid_file = folder.path() / "pid";
    const auto port_file = folder.path() / "port";
    std::string script = "echo $$ >" + wine::quoted(wine::unix_path(pid_file)) + "; " +
                         wine::shell_command(command(target, options, folder.path())) +
                         " >>" + wine::quoted(wine::unix_path(folder.path() / "relay.log")) + " 2>&1";
    if (!wine::start_shell(script)) return std::unexpected(std::string("cannot start ") + QLM_TLS_RELAY_PATH);
    auto pid = first_line_of(pid_file, std::chrono::seconds(20));
    if (!pid) return std::unexpected("qlm-tls-relay did not start: " + read_text(folder.path() / "relay.log"));
    // From here on the relay is ours to stop, whether or not it says its port.
    TlsRelay relay(std::move(folder), std::stoi(*pid), 0);
    auto port = first_line_of(port_file, std::chrono::seconds(20));
    if (!port) return std::unexpected("qlm-tls-relay wrote no port file: " + read_text(relay.folder_.path() / "relay.log"));
    relay.port_ = static_cast<std::uint16_t>(std::stoi(*port));
    return relay;
}

TlsRelay::~TlsRelay() {
    if (pid_ <= 0) return;
    TempDir scratch;
    run_and_wait({"/bin/kill", "-TERM", std::to_string(pid_)}, scratch.path() / "kill.log");
}

}  // namespace qlm::test
