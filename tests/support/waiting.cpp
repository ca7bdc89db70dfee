#include "support/waiting.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qlm::test {

namespace {

platform::LoopbackListener listen_on_loopback() {
    auto listener = platform::LoopbackListener::bind();
    if (!listener) throw std::runtime_error("cannot listen on 127.0.0.1: " + listener.error().message());
    return std::move(*listener);
}

}  // namespace

std::optional<std::size_t> unaccepted_connections(std::uint16_t port) {
    // For a listening socket the kernel reports its accept queue as the receive queue.
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table(host_tcp_table());
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address != local || state != "0A") continue;
        auto colon = queues.find(':');
        if (colon == std::string::npos) return std::nullopt;
        return std::stoul(queues.substr(colon + 1), nullptr, 16);
    }
    return std::nullopt;
}

IdleListener::IdleListener() : listener_(listen_on_loopback()) {
    auto port = listener_.port();
    if (!port) throw std::runtime_error("no port for the listener on 127.0.0.1");
    port_ = *port;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<std::string> first_line_of(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    std::optional<std::string> line;
    wait_until(
        [&] {
            std::ifstream in(path, std::ios::binary);
            std::string text;
            if (!std::getline(in, text) || in.eof()) return false;  // no line end yet
            line = std::move(text);
            return true;
        },
        limit);
    return line;
}

}  // namespace qlm::test
