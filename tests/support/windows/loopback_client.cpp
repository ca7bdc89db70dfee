#include "support/loopback_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace qlm::test {

namespace {

bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

struct LoopbackClient::Native {
    SOCKET socket = INVALID_SOCKET;
    ~Native() {
        if (socket != INVALID_SOCKET) ::closesocket(socket);
    }
};

LoopbackClient::LoopbackClient(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept = default;
LoopbackClient::~LoopbackClient() = default;

std::optional<LoopbackClient> LoopbackClient::connect(std::uint16_t port) {
    if (!winsock_started()) return std::nullopt;
    auto native = std::make_unique<Native>();
    native->socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (native->socket == INVALID_SOCKET ||
        ::connect(native->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    DWORD limit_ms = 10000;
    setsockopt(native->socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms), sizeof limit_ms);
    return LoopbackClient(std::move(native));
}

bool LoopbackClient::send(std::string_view bytes) {
    return ::send(native_->socket, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}

bool LoopbackClient::readable_within(std::chrono::milliseconds limit) {
    WSAPOLLFD p{native_->socket, POLLRDNORM, 0};
    return WSAPoll(&p, 1, static_cast<INT>(limit.count())) > 0;
}

std::string LoopbackClient::read_to_end() {
    std::string all;
    char buffer[4096];
    for (;;) {
        int n = ::recv(native_->socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

}  // namespace qlm::test
