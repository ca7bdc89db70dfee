// A body cut short is a failed read, never an end: by the server's orderly TLS end in the
// middle of it, by a connection dropped without one, and, below the sockets, by the clean
// stream end that a real Windows reports for the first (Wine's Schannel never does; see
// windows/schannel_records_test.cpp).
#include "net/backend/http1_exchange.h"
#include "net/http1.h"
#include "net/http_client.h"
#include "support/devserver.h"
#include "support/http_service.h"
#include "support/tls_relay.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace qlm::net {
namespace {

std::string numbered_body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

TEST(TruncatedBody, ACutAnswerFailsItsReadAndTheRestCanStillBeFetched) {
    const std::string body = numbered_body(200000);
    test::HttpService service([&](const test::HttpRequest&) { return test::HttpAnswer{.status = 200, .body = body}; });
    const struct {
        const char* name;
        test::TlsRelay::Cut cut;
    } cases[] = {
        {.name = "close_notify in the middle of the body", .cut = test::TlsRelay::Cut::close_notify},
        {.name = "connection dropped in the middle of the body", .cut = test::TlsRelay::Cut::drop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto relay = test::TlsRelay::start(service.port(), {.cut_after = 100000, .cut = c.cut});
        ASSERT_TRUE(relay) << relay.error();
        auto client = make_service_client(test::read_text(test::dev_keys_dir() / "ca.pem"));
        ASSERT_TRUE(client);
        const StallRule rule{.min_bytes = 1, .window = std::chrono::seconds(60)};
        auto cut = client->send(
            {.url = relay->base_url() + "/artifact", .headers = {}, .body = {}, .time_limit = std::nullopt, .stall = rule});
        ASSERT_TRUE(cut) << cut.error().detail;
        EXPECT_EQ(cut->status(), 200);
        std::string got;
        std::vector<std::byte> buffer(MAX_READ_SIZE);
        std::expected<std::size_t, ReadError> n;
        while ((n = cut->read(buffer)) && *n > 0) got.append(reinterpret_cast<const char*>(buffer.data()), *n);
        ASSERT_FALSE(n) << "the body ended after " << got.size() << " of " << body.size() << " bytes";
        EXPECT_EQ(n.error(), ReadError::Broken);
        EXPECT_LT(got.size(), body.size());
        EXPECT_EQ(got, body.substr(0, got.size()));

        // The relay cuts its first connection only: the next request gets the whole body.
        auto whole = client->get(relay->base_url() + "/artifact");
        ASSERT_TRUE(whole) << whole.error().detail;
        auto text = whole->read_up_to(body.size() + 1);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, body);
    }
}

// A stream that gives its bytes in the pieces listed and then ends cleanly.
class ScriptedStream final : public backend::ByteStream {
public:
    explicit ScriptedStream(std::deque<std::string> pieces) : pieces_(std::move(pieces)) {}
    std::expected<void, backend::StreamError> send(std::string_view, backend::Clock::time_point) override { return {}; }
    std::expected<std::size_t, backend::StreamError> receive(std::span<char> out, backend::Clock::time_point) override {
        if (pieces_.empty()) return 0;
        std::string& next = pieces_.front();
        std::size_t n = std::min(out.size(), next.size());
        std::copy_n(next.begin(), n, out.begin());
        next.erase(0, n);
        if (next.empty()) pieces_.pop_front();
        return n;
    }

private:
    std::deque<std::string> pieces_;
};

// The stream's clean end (a real Windows's SEC_I_CONTEXT_EXPIRED, OpenSSL's close_notify)
// ends a body only when the body's framing says it runs to the connection's end.
TEST(TruncatedBody, ACleanStreamEndInsideTheFramingIsACut) {
    const struct {
        const char* name;
        std::deque<std::string> pieces;
        std::optional<std::string> body;  // nothing: the read fails as broken
    } cases[] = {
        {.name = "length, cut", .pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "01234"}, .body = std::nullopt},
        {.name = "length, whole", .pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "0123456789"}, .body = "0123456789"},
        {.name = "chunked, cut in a chunk", .pieces = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "a\r\n01234"},
         .body = std::nullopt},
        {.name = "chunked, cut before the last chunk", .pieces = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n01234\r\n"},
         .body = std::nullopt},
        {.name = "until the end", .pieces = {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "01234"}, .body = "01234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto url = http1::parse_url("https://127.0.0.1/x");
        ASSERT_TRUE(url);
        Request request{.url = "https://127.0.0.1/x", .headers = {}, .body = {}, .time_limit = std::nullopt, .stall = std::nullopt};
        auto transfer = backend::exchange(std::make_unique<ScriptedStream>(c.pieces), request,
                                          http1::request_head(Method::Get, *url, {}, 0), backend::Clock::time_point::max());
        ASSERT_TRUE(transfer) << transfer.error().detail;
        std::string got;
        std::vector<std::byte> buffer(64);
        std::expected<std::size_t, ReadError> n;
        while ((n = (*transfer)->read(buffer)) && *n > 0) got.append(reinterpret_cast<const char*>(buffer.data()), *n);
        if (c.body) {
            ASSERT_TRUE(n);
            EXPECT_EQ(got, *c.body);
        } else {
            ASSERT_FALSE(n) << "ended after " << got;
            EXPECT_EQ(n.error(), ReadError::Broken);
        }
    }
}

}  // namespace
}  // namespace qlm::net
