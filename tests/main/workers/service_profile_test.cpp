// The two profiles the entry can make, and where a sign-in on each opens its page.
#include "build_settings.h"
#include "main/entry.h"
#include "main/job_runner.h"
#include "signin/sign_in_fixture.h"

#include <gtest/gtest.h>

namespace qlm::main {
namespace {

using namespace std::chrono_literals;
namespace scripted = signin::testing;

TEST(ServiceProfile, ProductIsTheBuildsServicesAndTheLocalTestPlainLoopback) {
    auto product = product_service_profile();
    EXPECT_EQ(product.kind, ServiceKind::product);
    EXPECT_EQ(product.game_server_url, build::GAME_SERVER_URL);
    EXPECT_EQ(product.account_url, build::ACCOUNT_URL);
    EXPECT_EQ(product.ca_pem, build::service_ca_certificate());
    EXPECT_TRUE(product.ca_pem.starts_with("-----BEGIN CERTIFICATE-----"));

    // The local test signs in on loopback and keeps the product's game server and CA for
    // its updates.
    auto local = local_sign_in_test_profile();
    EXPECT_EQ(local.kind, ServiceKind::local_sign_in_test);
    EXPECT_EQ(local.local_sign_in_url, "http://127.0.0.1:8080");
    EXPECT_EQ(local.game_server_url, build::GAME_SERVER_URL);
    EXPECT_EQ(local.ca_pem, build::service_ca_certificate());
    auto signing_in = sign_in_services(local);
    EXPECT_EQ(signing_in.game_server_url, "http://127.0.0.1:8080");
    EXPECT_EQ(signing_in.account_url, "http://127.0.0.1:8080");
    EXPECT_EQ(sign_in_services(product).game_server_url, product.game_server_url);

    EXPECT_EQ(make_service_profile().kind,
              build::LOCAL_SIGN_IN_TEST ? ServiceKind::local_sign_in_test : ServiceKind::product);
}

TEST(ServiceProfile, SignInOpensTheProfilesAccountPage) {
    scripted::ScriptedBrowser browser;
    struct Case { ServiceProfile services; std::string prefix; };
    const Case cases[] = {
        {local_sign_in_test_profile(), "http://127.0.0.1:8080/login?port="},
        {product_service_profile(), std::string(build::ACCOUNT_URL) + "/login?port="},
    };
    for (const auto& c : cases) {
        scripted::SignInRun run(net::make_test_client(), {.services = sign_in_services(c.services), .time_limit = 300ms});
        auto url = browser.wait_for_url();
        EXPECT_TRUE(url.starts_with(c.prefix)) << url;
        ASSERT_TRUE(run.result());
        browser.forget_url();
    }
}

}  // namespace
}  // namespace qlm::main
