// Loopback helpers whose sockets differ by platform.
#pragma once

namespace qlm::net {

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace qlm::net
