#include "support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qlm::test {

struct LoopbackClient::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) ::close(fd);
    }
};

LoopbackClient::LoopbackClient(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept = default;
LoopbackClient::~LoopbackClient() = default;

std::optional<LoopbackClient> LoopbackClient::connect(std::uint16_t port) {
    auto native = std::make_unique<Native>();
    native->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (native->fd < 0 || ::connect(native->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        return std::nullopt;
    timeval tv{10, 0};
    setsockopt(native->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return LoopbackClient(std::move(native));
}

bool LoopbackClient::send(std::string_view bytes) {
    return ::send(native_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool LoopbackClient::readable_within(std::chrono::milliseconds limit) {
    pollfd p{native_->fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

std::string LoopbackClient::read_to_end() {
    std::string all;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(native_->fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

}  // namespace qlm::test
