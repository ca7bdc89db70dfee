// The response is pulled from the stream only as far as the caller reads, so a large body
// never waits in memory beyond one received piece.
#include "net/backend/http1_exchange.h"

#include "net/http1.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace qlm::net::backend {

namespace {

inline constexpr std::size_t RECEIVE_SIZE = 16384;

NoResponse no_response(StreamError error, std::string_view what) {
    if (error == StreamError::TimedOut) return NoResponse{NoResponseReason::TimedOut, std::string(what) + ": time limit passed"};
    return NoResponse{NoResponseReason::Other, std::string(what) + ": connection broken"};
}

class Http1Transfer final : public Transfer {
public:
    Http1Transfer(std::unique_ptr<ByteStream> stream, http1::Head head, http1::Framing framing, std::string rest,
                  std::optional<StallRule> stall, Clock::time_point deadline)
        : stream_(std::move(stream)),
          head_(std::move(head)),
          body_(framing),
          input_(std::move(rest)),
          stall_(stall),
          deadline_(stall ? Clock::time_point::max() : deadline) {}

    int status() const override { return head_.status; }

    std::optional<std::string> header(std::string_view name) const override { return http1::find_header(head_.headers, name); }

    std::expected<std::size_t, ReadError> read(std::span<std::byte> out) override {
        std::span<char> target(reinterpret_cast<char*>(out.data()), out.size());
        std::size_t made = 0;
        while (made < target.size()) {
            if (failed_) break;
            if (offset_ < input_.size()) {
                auto step = body_.decode(std::string_view(input_).substr(offset_), target.subspan(made));
                offset_ += step.used;
                made += step.made;
            }
            if (body_.progress() == http1::Progress::Done) return made;
            if (body_.progress() == http1::Progress::Bad) {
                failed_ = ReadError::Broken;
                break;
            }
            if (made == target.size()) break;
            if (offset_ < input_.size()) continue;
            if (auto got = receive(); !got) {
                failed_ = got.error();
            } else if (*got == 0) {
                if (body_.ends_with_connection()) return made;
                failed_ = ReadError::Broken;
            }
        }
        // Bytes that came before a failure are handed over first; the failure comes next.
        if (made > 0 || !failed_) return made;
        return std::unexpected(*failed_);
    }

private:
    // One piece from the stream into the input buffer; 0 at the stream's clean end.
    std::expected<std::size_t, ReadError> receive() {
        input_.resize(RECEIVE_SIZE);
        offset_ = 0;
        auto start = Clock::now();
        auto deadline = deadline_;
        if (stall_) deadline = start + std::chrono::duration_cast<Clock::duration>(stall_->window) - stall_waited_;
        auto got = stream_->receive(input_, deadline);
        if (stall_) {
            stall_waited_ += Clock::now() - start;
            if (got) bytes_since_mark_ += *got;
            if (bytes_since_mark_ >= stall_->min_bytes) {
                bytes_since_mark_ = 0;
                stall_waited_ = Clock::duration::zero();
            }
        }
        if (!got) {
            input_.clear();
            return std::unexpected(got.error() == StreamError::TimedOut ? ReadError::TimedOut : ReadError::Broken);
        }
        input_.resize(*got);
        return *got;
    }

    std::unique_ptr<ByteStream> stream_;
    http1::Head head_;
    http1::BodyReader body_;
    std::string input_;
    std::size_t offset_ = 0;
    std::optional<ReadError> failed_;
    std::optional<StallRule> stall_;
    Clock::time_point deadline_;
    Clock::duration stall_waited_{};
    std::size_t bytes_since_mark_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<Transfer>, NoResponse> exchange(std::unique_ptr<ByteStream> stream, const Request& request,
                                                              std::string_view request_head, Clock::time_point deadline) {
    if (auto sent = stream->send(request_head, deadline); !sent) return std::unexpected(no_response(sent.error(), "sending"));
    if (request.method == Method::Post && !request.body.empty()) {
        if (auto sent = stream->send(request.body, deadline); !sent) return std::unexpected(no_response(sent.error(), "sending"));
    }

    http1::HeadReader reader;
    std::string buffer(RECEIVE_SIZE, '\0');
    std::size_t used = 0;
    std::size_t got = 0;
    while (reader.progress() == http1::Progress::NeedMore) {
        auto received = stream->receive(buffer, deadline);
        if (!received) return std::unexpected(no_response(received.error(), "waiting for the response"));
        if (*received == 0) return std::unexpected(NoResponse{NoResponseReason::Other, "the server sent no response"});
        got = *received;
        used = reader.feed(std::string_view(buffer).substr(0, got));
    }
    if (reader.progress() == http1::Progress::Bad)
        return std::unexpected(NoResponse{NoResponseReason::Other, "malformed response: " + reader.fault()});
    auto framing = http1::body_framing(reader.head());
    if (!framing) return std::unexpected(NoResponse{NoResponseReason::Other, "malformed response: contradictory body length"});
    buffer.resize(got);
    buffer.erase(0, used);
    return std::make_unique<Http1Transfer>(std::move(stream), reader.head(), *framing, std::move(buffer), request.stall,
                                           deadline);
}

}  // namespace qlm::net::backend
