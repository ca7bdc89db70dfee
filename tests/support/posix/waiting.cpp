// Standard output as a pipe through dup2; the kernel's TCP table where Linux keeps it.
#include "support/waiting.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace qlm::test {

std::optional<std::string> output_of_children(const std::function<void()>& start, std::chrono::milliseconds limit) {
    std::cout.flush();
    std::fflush(stdout);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    // dup2 leaves the new descriptor 1 inheritable: that is how the children get the pipe.
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    start();
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fds[0]);
            if (n < 0) return std::nullopt;
            return output;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    return std::nullopt;
}

std::filesystem::path host_tcp_table() { return "/proc/net/tcp"; }

}  // namespace qlm::test
