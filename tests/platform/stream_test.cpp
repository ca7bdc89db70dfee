// Outgoing TCP streams, the HTTPS client's transport where the system's TLS brings no
// sockets of its own: every wait ends by the deadline it is given, and the peer's end, a
// refused connection and a name that does not resolve are told apart.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace qlm::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The listener's next connection, waiting for it up to 10 s.
std::optional<Connection> accept_within(LoopbackListener& listener) {
    auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        auto next = listener.accept_pending();
        if (next && *next) return std::move(**next);
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

TEST(TcpStream, CarriesBytesBothWaysAndSeesThePeersEnd) {
    auto listener = LoopbackListener::bind();
    ASSERT_TRUE(listener);
    ASSERT_FALSE(listener->set_non_blocking());
    auto port = listener->port();
    ASSERT_TRUE(port);
    auto stream = TcpStream::connect("127.0.0.1", *port, Clock::now() + 10s);
    ASSERT_TRUE(stream);
    auto peer = accept_within(*listener);
    ASSERT_TRUE(peer);
    ASSERT_FALSE(peer->set_read_timeout(10s));

    // More than a socket buffer holds, so the send has to wait for the peer to read.
    const std::string sent(4 << 20, 'q');
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        while (received.size() < sent.size()) {
            auto got = peer->read_some(buffer);
            if (!got || *got == 0) break;
            received.append(buffer, *got);
        }
    });
    EXPECT_TRUE(stream->send_all(sent, Clock::now() + 30s));
    reader.join();
    EXPECT_EQ(received.size(), sent.size());

    // Nothing to read: the wait ends at its deadline, and says so.
    char buffer[16];
    auto start = Clock::now();
    auto nothing = stream->receive_some(buffer, start + 200ms);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), StreamFailure::timed_out);
    EXPECT_GE(Clock::now() - start, 200ms);

    ASSERT_TRUE(peer->write_all("answer"));
    peer->close();
    std::string answer;
    for (;;) {
        auto got = stream->receive_some(buffer, Clock::now() + 10s);
        ASSERT_TRUE(got);
        if (*got == 0) break;
        answer.append(buffer, *got);
    }
    EXPECT_EQ(answer, "answer");
}

TEST(TcpStream, NoConnectionSaysWhy) {
    // A port that was just free: nothing listens there.
    std::uint16_t closed = 0;
    {
        auto listener = LoopbackListener::bind();
        ASSERT_TRUE(listener);
        auto port = listener->port();
        ASSERT_TRUE(port);
        closed = *port;
    }
    auto refused = TcpStream::connect("127.0.0.1", closed, Clock::now() + 10s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), StreamFailure::connect);

    // ".invalid" never resolves (RFC 6761).
    auto nowhere = TcpStream::connect("launcher.invalid", 443, Clock::now() + 10s);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error(), StreamFailure::resolve);
}

}  // namespace
}  // namespace qlm::platform
