// The exchange and revoke calls against a real TLS service on loopback.
#include "signin/service_calls.h"

#include "build_settings.h"
#include "codec/json.h"
#include "sign_in_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace qlm::signin {
namespace {

using testing::ScriptedService;

const std::string CODE = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
const std::string VERIFIER(64, '7');
const std::string TICKET(64, 'c');

net::Client service_client() {
    auto client = net::make_service_client(build::service_ca_certificate());
    EXPECT_TRUE(client) << client.error();
    return std::move(*client);
}

TEST(ExchangeCode, StatusTable) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<GameTicket> ticket;  // set: success with this ticket
        std::string_view message;
    };
    const std::string upper(64, 'E');
    const Case cases[] = {
        {"good", 200, R"({"username":"Wizard_1","ticket":")" + TICKET + R"("})", GameTicket{"Wizard_1", TICKET}, {}},
        {"upper-case ticket", 200, R"({"username":"a","ticket":")" + upper + R"("})", GameTicket{"a", upper}, {}},
        {"unknown key, trailing space", 200, R"({"x":1,"username":"a","ticket":")" + TICKET + "\"} \n",
         GameTicket{"a", TICKET}, {}},
        {"21-character name", 200, R"({"username":")" + std::string(21, 'n') + R"(","ticket":")" + TICKET + R"("})",
         std::nullopt, SIGN_IN_EXPIRED},
        {"hyphen in name", 200, R"({"username":"a-b","ticket":")" + TICKET + R"("})", std::nullopt, SIGN_IN_EXPIRED},
        {"empty name", 200, R"({"username":"","ticket":")" + TICKET + R"("})", std::nullopt, SIGN_IN_EXPIRED},
        {"63-digit ticket", 200, R"({"username":"a","ticket":")" + TICKET.substr(1) + R"("})", std::nullopt,
         SIGN_IN_EXPIRED},
        {"repeated key", 200, R"({"username":"a","username":"b","ticket":")" + TICKET + R"("})", std::nullopt,
         SIGN_IN_EXPIRED},
        {"text after the object", 200, R"({"username":"a","ticket":")" + TICKET + R"("}x)", std::nullopt,
         SIGN_IN_EXPIRED},
        {"empty body", 200, "", std::nullopt, SIGN_IN_EXPIRED},
        {"huge body", 200, R"({"username":"a","ticket":")" + TICKET + R"(","pad":")" + std::string(20000, 'p') + "\"}",
         std::nullopt, SIGN_IN_EXPIRED},
        {"400", 400, "", std::nullopt, SIGN_IN_EXPIRED},
        {"401", 401, "", std::nullopt, SIGN_IN_EXPIRED},
        {"429", 429, "", std::nullopt, TOO_MANY_ATTEMPTS},
        {"500", 500, "", std::nullopt, SIGN_IN_SERVICE_UNAVAILABLE},
        {"302 is not followed", 302, "", std::nullopt, SIGN_IN_SERVICE_UNAVAILABLE},
        {"204", 204, "", std::nullopt, SIGN_IN_SERVICE_UNAVAILABLE},
    };
    ScriptedService service(true);
    auto client = service_client();
    for (const auto& c : cases) {
        service.answer({c.status, c.body});
        auto result = exchange_code(client, service.base(true), CODE, VERIFIER, 54321);
        if (c.ticket) {
            ASSERT_TRUE(result) << c.name << ": " << result.error();
            EXPECT_EQ(*result, *c.ticket) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), c.message) << c.name;
        }
    }
}

TEST(ExchangeCode, SendsTheCompactBodyWithPortAsNumber) {
    ScriptedService service(true);
    service.answer({200, R"({"username":"a","ticket":")" + TICKET + R"("})"});
    auto client = service_client();
    ASSERT_TRUE(exchange_code(client, service.base(true), CODE, VERIFIER, 54321));
    auto seen = service.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/api/auth/exchange");
    EXPECT_EQ(seen[0].content_type, "application/json");
    EXPECT_EQ(seen[0].body, R"({"code":")" + CODE + R"(","port":54321,"verifier":")" + VERIFIER + R"("})");
    EXPECT_EQ(exchange_request_body("c", 1, "v"), R"({"code":"c","port":1,"verifier":"v"})");
}

TEST(ExchangeCode, NoServerAndWrongTrust) {
    std::uint16_t closed_port;
    {
        ScriptedService gone(false);
        closed_port = gone.port();
    }
    auto client = service_client();
    auto result = exchange_code(client, "https://127.0.0.1:" + std::to_string(closed_port), CODE, VERIFIER, 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CANNOT_REACH_SIGN_IN_SERVICE);

    // A service client never speaks plain HTTP, even to loopback.
    ScriptedService plain(false);
    plain.answer({200, R"({"username":"a","ticket":")" + TICKET + R"("})"});
    result = exchange_code(client, plain.base(false), CODE, VERIFIER, 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CANNOT_REACH_SIGN_IN_SERVICE);
    EXPECT_TRUE(plain.seen().empty());
}

TEST(RevokeTicket, OnlyNoContentIsSuccess) {
    ScriptedService service(true);
    auto client = service_client();
    struct Case { int status; bool ok; };
    constexpr Case cases[] = {{204, true}, {200, false}, {401, false}, {500, false}, {302, false}};
    for (const auto& c : cases) {
        service.answer({c.status, {}});
        auto result = revoke_ticket(client, TICKET, service.base(true));
        EXPECT_EQ(result.has_value(), c.ok) << c.status;
        if (!result) {
            EXPECT_EQ(result.error(), LOG_OUT_IN_BROWSER_TOO) << c.status;
        }
    }
    auto seen = service.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].path, "/api/auth/revoke");
    EXPECT_EQ(seen[0].authorization, "Bearer " + TICKET);
    EXPECT_EQ(seen[0].body, "");
}

TEST(RevokeTicket, NoServerIsFailure) {
    std::uint16_t closed_port;
    {
        ScriptedService gone(true);
        closed_port = gone.port();
    }
    auto client = service_client();
    auto result = revoke_ticket(client, TICKET, "https://127.0.0.1:" + std::to_string(closed_port));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), LOG_OUT_IN_BROWSER_TOO);
}

TEST(ServiceCallLimits, ASilentServiceEndsEachCallAtItsOwnLimit) {
    // Both calls reach the service, which reads them and never answers; the two run side by
    // side so the test costs the longer limit only.
    struct Case {
        const char* name;
        std::function<std::optional<Message>(net::Client&, const std::string&)> call;
        std::string_view message;
        std::chrono::seconds limit;
    };
    const Case cases[] = {
        {"exchange",
         [](net::Client& client, const std::string& base) {
             auto result = exchange_code(client, base, CODE, VERIFIER, 1);
             return result ? std::nullopt : std::optional<Message>(result.error());
         },
         CANNOT_REACH_SIGN_IN_SERVICE, std::chrono::seconds(12)},
        {"revoke",
         [](net::Client& client, const std::string& base) {
             auto result = revoke_ticket(client, TICKET, base);
             return result ? std::nullopt : std::optional<Message>(result.error());
         },
         LOG_OUT_IN_BROWSER_TOO, std::chrono::seconds(8)},
    };
    ScriptedService service(true);
    service.answer({.status = 200, .body = R"({"username":"a","ticket":")" + TICKET + R"("})", .silent = true});
    struct Ended {
        std::optional<Message> message;
        std::chrono::steady_clock::duration waited;
    };
    std::vector<std::future<Ended>> runs;
    for (const auto& c : cases) {
        runs.push_back(std::async(std::launch::async, [&service, &c] {
            auto client = service_client();
            auto started = std::chrono::steady_clock::now();
            auto message = c.call(client, service.base(true));
            return Ended{message, std::chrono::steady_clock::now() - started};
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& c = cases[i];
        auto ended = runs[i].get();
        EXPECT_EQ(ended.message, Message(c.message)) << c.name;
        // Its own limit, not the client's two minutes nor the other call's.
        EXPECT_GE(ended.waited, c.limit - std::chrono::milliseconds(250)) << c.name;
        EXPECT_LT(ended.waited, c.limit + std::chrono::seconds(3)) << c.name;
    }
    EXPECT_EQ(service.seen().size(), 2u) << "both calls were sent";
}

}  // namespace
}  // namespace qlm::signin
