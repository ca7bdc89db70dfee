// qlm-tls-relay: TLS on 127.0.0.1 in front of a plain loopback service, for tests whose own
// build has no TLS server (Windows under Wine starts this Linux program), and for tests that
// need a TLS server to behave in a way the service cannot ask for. Each connection is
// relayed only once its handshake has succeeded, so a client that refuses the certificate
// sends the service nothing.
//
//   qlm-tls-relay CERT KEY TARGET_PORT PORT_FILE [--record FILE] [--cut-after N --cut HOW]
//
// --record appends every byte a client sent after its handshake to FILE (created empty at
// start), so a test sees even a request that never reached the service whole. --cut-after
// ends a connection once N bytes of the service's answer have been passed on, by
// HOW: "close_notify" (TLS's orderly end, then the socket's) or "drop" (the socket closed
// with no TLS end at all). Only the first answer that gets that far is cut; later ones are
// relayed whole, so a resumed download can finish.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

enum class Cut { close_notify, drop };

struct Settings {
    std::uint16_t target = 0;
    std::string record;  // empty: nothing recorded
    std::optional<std::size_t> cut_after;
    Cut cut = Cut::drop;
};

std::mutex record_mutex;
std::atomic<bool> cut_taken = false;

void record(const Settings& settings, const char* bytes, std::size_t size) {
    if (settings.record.empty()) return;
    std::lock_guard lock(record_mutex);
    std::ofstream(settings.record, std::ios::binary | std::ios::app).write(bytes, static_cast<std::streamsize>(size));
}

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

// Copies both ways until either side ends (or the cut comes), then closes both.
void relay(SSL_CTX* context, int client, const Settings& settings) {
    SSL* tls = SSL_new(context);
    SSL_set_fd(tls, client);
    int service = -1;
    bool orderly = true;
    if (SSL_accept(tls) == 1 && (service = connect_to(settings.target)) >= 0) {
        // The first connection whose answer reaches the cut is cut; the others pass whole.
        bool counting = settings.cut_after.has_value();
        std::size_t left = settings.cut_after.value_or(0);
        char buffer[16384];
        for (bool open = true; open;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            if (SSL_pending(tls) == 0 && ::poll(ends, 2, -1) < 0) break;
            if (SSL_pending(tls) > 0 || ends[0].revents) {
                int n = SSL_read(tls, buffer, sizeof buffer);
                if (n > 0) record(settings, buffer, static_cast<std::size_t>(n));
                open = n > 0 && ::send(service, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
            }
            if (open && ends[1].revents) {
                counting = counting && !cut_taken;
                ssize_t n = ::recv(service, buffer, counting ? std::min(sizeof buffer, left) : sizeof buffer, 0);
                open = n > 0 && SSL_write(tls, buffer, static_cast<int>(n)) == n;
                if (n > 0 && counting && (left -= static_cast<std::size_t>(n)) == 0 && !cut_taken.exchange(true)) {
                    open = false;
                    orderly = settings.cut == Cut::close_notify;
                }
            }
        }
    }
    if (orderly) SSL_shutdown(tls);
    if (service >= 0) ::close(service);
    SSL_free(tls);
    ::close(client);
    ERR_clear_error();
}

// The options after the four positional arguments; false on anything else.
bool read_options(int argc, char** argv, Settings& settings) {
    for (int i = 5; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--record") {
            settings.record = value;
        } else if (name == "--cut-after") {
            char* end = nullptr;
            unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n == 0) return false;
            settings.cut_after = static_cast<std::size_t>(n);
        } else if (name == "--cut" && (value == "close_notify" || value == "drop")) {
            settings.cut = value == "drop" ? Cut::drop : Cut::close_notify;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (argc < 5 || !read_options(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: qlm-tls-relay CERT KEY TARGET_PORT PORT_FILE [--record FILE] "
                     "[--cut-after N --cut close_notify|drop]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, argv[1]) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, argv[2], SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "qlm-tls-relay: cannot load %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    settings.target = static_cast<std::uint16_t>(std::atoi(argv[3]));
    if (!settings.record.empty() && !std::ofstream(settings.record, std::ios::binary | std::ios::trunc)) {
        std::fprintf(stderr, "qlm-tls-relay: cannot write %s\n", settings.record.c_str());
        return 1;
    }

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
        std::thread(relay, context, client, std::cref(settings)).detach();
    }
}
