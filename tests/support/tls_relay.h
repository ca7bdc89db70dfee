// TLS with the development keys in front of a plain service on 127.0.0.1, for a build whose
// TLS library has no server side (Windows): the Linux qlm-tls-relay as a child.
#pragma once

#include "support/devserver.h"

#include <cstdint>
#include <expected>
#include <string>

namespace qlm::test {

class TlsRelay {
public:
    // Relays TLS connections on a port of its own to 127.0.0.1:`target`.
    static std::expected<TlsRelay, std::string> start(std::uint16_t target);

    TlsRelay(TlsRelay&& other) noexcept : folder_(std::move(other.folder_)), pid_(other.pid_), port_(other.port_) {
        other.pid_ = -1;
    }
    TlsRelay& operator=(TlsRelay&&) = delete;
    ~TlsRelay();

    std::uint16_t port() const { return port_; }

private:
    TlsRelay(TempDir folder, int pid, std::uint16_t port) : folder_(std::move(folder)), pid_(pid), port_(port) {}
    TempDir folder_;  // its port file and log
    int pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace qlm::test
