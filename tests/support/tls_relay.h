// TLS in front of a plain service on 127.0.0.1: for a build whose TLS library has no server
// side (Windows), and for a server that records what its clients sent or cuts its answer
// short. The Linux qlm-tls-relay as a child.
#pragma once

#include "support/devserver.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm::test {

class TlsRelay {
public:
    enum class Cut {
        close_notify,  // TLS's orderly end, then the socket's
        drop,          // the socket closed with no TLS end
    };
    struct Options {
        std::filesystem::path keys = dev_keys_dir();  // server.pem and server.key, issued by keys' ca.pem
        bool record = false;                          // keep every byte clients send after the handshake
        std::optional<std::size_t> cut_after = {};    // end the first answer that reaches this many bytes there
        Cut cut = Cut::drop;
    };

    // Relays TLS connections on a port of its own to 127.0.0.1:`target`.
    static std::expected<TlsRelay, std::string> start(std::uint16_t target, const Options& options);
    static std::expected<TlsRelay, std::string> start(std::uint16_t target) { return start(target, Options{}); }

    TlsRelay(TlsRelay&& other) noexcept : folder_(std::move(other.folder_)), pid_(other.pid_), port_(other.port_) {
        other.pid_ = -1;
    }
    TlsRelay& operator=(TlsRelay&&) = delete;
    ~TlsRelay();

    std::uint16_t port() const { return port_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

    // What clients have sent so far after their handshakes (with Options::record).
    std::string recorded() const;

private:
    TlsRelay(TempDir folder, int pid, std::uint16_t port) : folder_(std::move(folder)), pid_(pid), port_(port) {}
    // The relay's command line, writing its port and record into `folder`.
    static std::vector<std::string> command(std::uint16_t target, const Options& options, const std::filesystem::path& folder);

    TempDir folder_;  // its port file, record and log
    int pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace qlm::test
