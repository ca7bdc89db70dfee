// The relay's command line and its record, the same on both systems.
#include "support/tls_relay.h"

namespace qlm::test {

std::vector<std::string> TlsRelay::command(std::uint16_t target, const Options& options, const std::filesystem::path& folder) {
    std::vector<std::string> argv = {QLM_TLS_RELAY_PATH, (options.keys / "server.pem").string(),
                                     (options.keys / "server.key").string(), std::to_string(target),
                                     (folder / "port").string()};
    if (options.record) argv.insert(argv.end(), {"--record", (folder / "received").string()});
    if (options.cut_after) {
        argv.insert(argv.end(), {"--cut-after", std::to_string(*options.cut_after), "--cut",
                                 options.cut == Cut::close_notify ? "close_notify" : "drop"});
    }
    return argv;
}

std::string TlsRelay::recorded() const { return read_text(folder_.path() / "received"); }

}  // namespace qlm::test
