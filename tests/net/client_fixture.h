// A service client against the real stand-in server, with one artifact to fetch.
#pragma once

#include "net/http_client.h"
#include "support/devserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qlm::net {

inline std::vector<Header> bearer(std::string_view ticket = test::TEST_TICKET) {
    return {{"Authorization", "Bearer " + std::string(ticket)}};
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        server_->put_artifact(kDigest, body_);
    }

    std::string url() const { return server_->base_url() + "/releases/" + std::string(kDigest) + ".bin"; }

    Client client(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        auto made = make_service_client(server_->ca_pem(), limit);
        EXPECT_TRUE(made);
        return std::move(*made);
    }

    static constexpr std::string_view kDigest = "00000000000000000000000000000000000000000000000000000000000000aa";
    std::string body_ = [] {
        std::string s(200000, '\0');
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + i / 251);
        return s;
    }();
    std::optional<test::DevServer> server_;
};

}  // namespace qlm::net
