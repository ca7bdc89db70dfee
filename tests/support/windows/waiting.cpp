// Standard output as an anonymous pipe that started children inherit; the Linux kernel's TCP
// table through Wine's drive mapping (Windows keeps no accept queue one could read).
#include "support/waiting.h"
#include "wine.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <thread>

namespace qlm::test {

std::optional<std::string> output_of_children(const std::function<void()>& start, std::chrono::milliseconds limit) {
    std::cout.flush();
    std::fflush(stdout);
    SECURITY_ATTRIBUTES private_ends{sizeof private_ends, nullptr, FALSE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &private_ends, 0)) return std::nullopt;
    // Children get copies of this process's standard output handle, so they get the pipe.
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    start();
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(write_end);

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr)) {
            // Every writer has let go and everything written has been read.
            bool ended = GetLastError() == ERROR_BROKEN_PIPE;
            CloseHandle(read_end);
            if (!ended) return std::nullopt;
            return output;
        }
        if (waiting == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr)) continue;
        output.append(buffer, got);
    }
    CloseHandle(read_end);
    return std::nullopt;
}

std::filesystem::path host_tcp_table() { return wine::windows_path("/proc/net/tcp"); }

}  // namespace qlm::test
