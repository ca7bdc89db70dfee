// The relay is a Linux program started through Wine, as the stand-in is (process.cpp).
#include "support/tls_relay.h"
#include "wine.h"

namespace qlm::test {

std::expected<TlsRelay, std::string> TlsRelay::start(std::uint16_t target) {
    TempDir folder;
    const auto keys = dev_keys_dir();
    const auto pid_file = folder.path() / "pid";
    const auto port_file = folder.path() / "port";
    std::string script = "echo $$ >" + wine::quoted(wine::unix_path(pid_file)) + "; " +
                         wine::shell_command({QLM_TLS_RELAY_PATH, (keys / "server.pem").string(),
                                              (keys / "server.key").string(), std::to_string(target),
                                              port_file.string()}) +
                         " >>" + wine::quoted(wine::unix_path(folder.path() / "relay.log")) + " 2>&1";
    if (!wine::start_shell(script)) return std::unexpected(std::string("cannot start ") + QLM_TLS_RELAY_PATH);
    auto pid = wine::wait_for_line(pid_file, std::chrono::seconds(20));
    auto port = wine::wait_for_line(port_file, std::chrono::seconds(20));
    if (!pid || !port) return std::unexpected("qlm-tls-relay wrote no port file: " + read_text(folder.path() / "relay.log"));
    return TlsRelay(std::move(folder), std::stoi(*pid), static_cast<std::uint16_t>(std::stoi(*port)));
}

TlsRelay::~TlsRelay() {
    if (pid_ <= 0) return;
    TempDir scratch;
    run_and_wait({"/bin/kill", "-TERM", std::to_string(pid_)}, scratch.path() / "kill.log");
}

}  // namespace qlm::test
