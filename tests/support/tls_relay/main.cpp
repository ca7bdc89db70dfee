// qlm-tls-relay: TLS on 127.0.0.1 in front of a plain loopback service, for tests whose own
// build has no TLS server (Windows under Wine starts this Linux program). Each connection
// is relayed only once its handshake has succeeded, so a client that refuses the
// certificate sends the service nothing.
//
//   qlm-tls-relay CERT KEY TARGET_PORT PORT_FILE
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Copies both ways until either side ends, then closes both.
void relay(SSL_CTX* context, int client, std::uint16_t target) {
    SSL* tls = SSL_new(context);
    SSL_set_fd(tls, client);
    int service = -1;
    if (SSL_accept(tls) == 1 && (service = connect_to(target)) >= 0) {
        char buffer[16384];
        for (bool open = true; open;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            if (SSL_pending(tls) == 0 && ::poll(ends, 2, -1) < 0) break;
            if (SSL_pending(tls) > 0 || ends[0].revents) {
                int n = SSL_read(tls, buffer, sizeof buffer);
                open = n > 0 && ::send(service, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
            }
            if (open && ends[1].revents) {
                ssize_t n = ::recv(service, buffer, sizeof buffer, 0);
                open = n > 0 && SSL_write(tls, buffer, static_cast<int>(n)) == n;
                if (n == 0) SSL_shutdown(tls);
            }
        }
    }
    if (service >= 0) ::close(service);
    SSL_free(tls);
    ::close(client);
    ERR_clear_error();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: qlm-tls-relay CERT KEY TARGET_PORT PORT_FILE\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, argv[1]) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, argv[2], SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "qlm-tls-relay: cannot load %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    const auto target = static_cast<std::uint16_t>(std::atoi(argv[3]));

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("qlm-tls-relay: listen");
        return 1;
    }
    // Written whole and renamed: a reader never sees half the port.
    std::string part = std::string(argv[4]) + ".part";
    std::ofstream(part) << ntohs(address.sin_port) << "\n";
    if (std::rename(part.c_str(), argv[4]) != 0) return 1;

    for (;;) {
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::thread(relay, context, client, target).detach();
    }
}
