// Starting the test child (qlm_platform_child.exe, beside the test program) and receiving
// its one answer over a loopback listener of the test's own.
#pragma once

#include "platform/process.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qlm::testing {

inline std::filesystem::path child_program() {
    auto self = platform::current_executable();
    if (!self) return {};
    return self->parent_path() / "qlm_platform_child.exe";
}

// A listener the child reports to; its answer is waited for as a connection, up to a
// limit that only a child that never started reaches.
class ChildReport {
public:
    ChildReport() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ChildReport(const ChildReport&) = delete;
    ChildReport& operator=(const ChildReport&) = delete;
    ~ChildReport() { closesocket(listener_); }

    // The arguments that make the child answer here.
    std::vector<std::string> arguments(std::vector<std::string> request) const {
        request.insert(request.begin(), std::to_string(port_));
        return request;
    }

    // The child's answer, or nothing when none came within 30 seconds.
    std::optional<std::string> answer() const {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener_, &ready);
        timeval limit{30, 0};
        if (select(0, &ready, nullptr, nullptr, &limit) != 1) return std::nullopt;
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return std::nullopt;
        DWORD ms = 30000;
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
        std::string text;
        char buffer[512];
        for (;;) {
            int n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        closesocket(connection);
        return text;
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

// Starts the child with `request` and gives its answer.
inline std::optional<std::string> ask_child(std::vector<std::string> request,
                                            std::span<const platform::EnvironmentEntry> extra = {}) {
    ChildReport report;
    auto child = platform::start_process(child_program(), report.arguments(std::move(request)), extra,
                                         platform::ChildInput::Inherit);
    if (!child) {
        ADD_FAILURE() << "the child did not start: " << child.error().message();
        return std::nullopt;
    }
    return report.answer();
}

}  // namespace qlm::testing
