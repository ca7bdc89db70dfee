// One HTTP/1.1 request and its response over a byte stream that a backend provides (a
// TLS session or a plain connection): the time limits, the stall rule and the body framing
// are kept here, so that every backend that speaks HTTP/1.1 itself keeps them alike.
#pragma once

#include "net/backend/transfer.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

namespace qlm::net::backend {

using Clock = std::chrono::steady_clock;

enum class StreamError {
    Broken,    // reset, or closed without the end the protocol gives
    TimedOut,  // the deadline passed first
};

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Sends every byte before `deadline`.
    virtual std::expected<void, StreamError> send(std::string_view bytes, Clock::time_point deadline) = 0;
    // Waits until bytes arrive (their count), the peer ends the stream cleanly (0), or `deadline`.
    virtual std::expected<std::size_t, StreamError> receive(std::span<char> out, Clock::time_point deadline) = 0;
};

// Sends the request on `stream` and reads up to the end of the response head. `deadline`
// is the whole-request limit (Clock::time_point::max() for none).
std::expected<std::unique_ptr<Transfer>, NoResponse> exchange(std::unique_ptr<ByteStream> stream, const Request& request,
                                                              std::string_view request_head, Clock::time_point deadline);

}  // namespace qlm::net::backend
