#include "net/client_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qlm::net {
namespace {

TEST_F(HttpClientTest, ConnectionsAreCloseOnExec) {
    auto c = client();
    auto response = c.get(url(), bearer());
    ASSERT_TRUE(response);
    int connections = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) continue;
        if (ntohs(peer.sin_port) != server_->port()) continue;
        ++connections;
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    }
    EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace qlm::net
