// A raw TCP client on 127.0.0.1, for tests that play a browser or a peer byte by byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::test {

class LoopbackClient {
public:
    // A connection to 127.0.0.1:`port` whose reads wait at most 10 s, or nothing.
    static std::optional<LoopbackClient> connect(std::uint16_t port);

    LoopbackClient(LoopbackClient&& other) noexcept;
    LoopbackClient& operator=(LoopbackClient&&) = delete;
    ~LoopbackClient();

    // False when not all of `bytes` could be sent (the peer has gone).
    bool send(std::string_view bytes);
    // Whether the peer has sent something (or closed) within `limit`.
    bool readable_within(std::chrono::milliseconds limit);
    // Everything the peer sends until it closes (or a read waits 10 s).
    std::string read_to_end();

private:
    struct Native;
    explicit LoopbackClient(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

}  // namespace qlm::test
