// The service client's trust anchors: the CA file read once into DER, pinned by both
// backends, and never a fall back to what the system trusts.
#include "net/http_client.h"
#include "net/system_trust.h"
#include "support/devserver.h"
#include "support/http_service.h"
#include "support/tls_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace qlm::net {
namespace {

std::string relabelled(std::string pem, std::string_view label) {
    for (std::string_view edge : {"-----BEGIN ", "-----END "}) {
        std::size_t at = pem.find(std::string(edge) + "CERTIFICATE-----");
        if (at != std::string::npos) pem.replace(at + edge.size(), std::string_view("CERTIFICATE").size(), label);
    }
    return pem;
}

const std::string_view kLabels[] = {"CERTIFICATE", "X509 CERTIFICATE"};

TEST(TrustAnchors, TheServiceCaUnderEitherLabelVerifiesTheStandIn) {
    auto server = test::DevServer::start();
    ASSERT_TRUE(server) << server.error();
    for (std::string_view label : kLabels) {
        SCOPED_TRACE(label);
        const std::string ca = relabelled(server->ca_pem(), label);
        ASSERT_NE(ca.find(std::string(label) + "-----"), std::string::npos);
        auto client = make_service_client(ca);
        ASSERT_TRUE(client);
        auto response = client->get(server->base_url() + "/releases/windows-x64.json",
                                    {{"Authorization", "Bearer " + std::string(test::TEST_TICKET)}});
        ASSERT_TRUE(response) << response.error().detail;
        EXPECT_NE(response->status(), 0);
    }
}

// Whatever the reason the list ends up empty, the client does not start; an empty list
// must never reach a backend, where it once meant the system's roots.
TEST(TrustAnchors, AnchorsThatComeOutEmptyOrInPartAreRefused) {
    const std::string ca = test::read_text(test::dev_keys_dir() / "ca.pem");
    const std::string key_block =
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n-----END PUBLIC KEY-----\n";
    const struct {
        const char* name;
        std::string pem;
    } files[] = {
        {.name = "empty file", .pem = ""},
        {.name = "no PEM", .pem = "not a certificate"},
        {.name = "another kind of block only", .pem = key_block},
        {.name = "a label no reader takes", .pem = relabelled(ca, "TRUSTED CERTIFICATE")},
        {.name = "a broken block after the CA", .pem = ca + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"},
        {.name = "the CA cut short", .pem = ca.substr(0, ca.size() / 2)},
    };
    for (const auto& f : files) {
        auto made = make_service_client(f.pem);
        ASSERT_FALSE(made) << f.name;
        EXPECT_EQ(made.error(), "Release verification failed.") << f.name;
    }
    for (const TrustAnchors& anchors : {TrustAnchors{}, TrustAnchors{{}}}) {
        auto made = make_service_client(anchors);
        ASSERT_FALSE(made) << anchors.size();
        EXPECT_EQ(made.error(), "Release verification failed.");
    }
}

// A server whose certificate the system itself accepts (its root added to the system's
// trust for the test) but that the service CA did not issue: the service client sends it
// nothing, under either label of the CA file. The relay in front of it records every byte
// that arrives after a handshake; the test client, which trusts the system, shows first that
// the root really is trusted there.
TEST(TrustAnchors, AServerThatOnlyTheSystemTrustsGetsNoByte) {
    test::TempDir keys;
    ASSERT_TRUE(test::make_key_set(keys.path() / "elsewhere"));
    std::atomic<int> answered = 0;
    test::HttpService service([&](const test::HttpRequest&) {
        ++answered;
        return test::HttpAnswer{.status = 200, .body = "{}"};
    });
    auto relay = test::TlsRelay::start(service.port(), {.keys = keys.path() / "elsewhere", .record = true});
    ASSERT_TRUE(relay) << relay.error();
    const std::string url = relay->base_url() + "/releases/windows-x64.json";
    const std::string service_ca = test::read_text(test::dev_keys_dir() / "ca.pem");
    SystemRoot system(test::read_text(keys.path() / "elsewhere" / "ca.pem"));
    ASSERT_EQ(system.problem(), "");

    auto trusting = system.fetch(ClientKind::test, service_ca, url);
    ASSERT_EQ(trusting.status, 200) << trusting.failure;
    const std::string control = relay->recorded();
    EXPECT_TRUE(control.starts_with("GET /releases/windows-x64.json HTTP/1.1\r\n")) << control;
    EXPECT_EQ(answered, 1);

    for (std::string_view label : kLabels) {
        SCOPED_TRACE(label);
        auto fetched = system.fetch(ClientKind::service, relabelled(service_ca, label), url);
        EXPECT_FALSE(fetched.status) << "answered " << *fetched.status;
        EXPECT_EQ(relay->recorded(), control) << "bytes arrived after the handshake";
        EXPECT_EQ(answered, 1);
    }
}

}  // namespace
}  // namespace qlm::net
