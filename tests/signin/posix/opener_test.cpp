// The opener as a child of this process: started through PATH, and reaped whether it ends
// during the attempt or after it.
#include "signin/browser_sign_in.h"

#include "signin/sign_in_fixture.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qlm::signin {
namespace {

using namespace testing;
using namespace std::chrono_literals;

TEST(BrowserSignInOpening, OpenerThatCannotStartEndsTheAttempt) {
    ScriptedBrowser browser;
    ScriptedService service(false);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    auto client = net::make_test_client();
    auto [sender, receiver] = make_channel<CancelRequest>();
    auto result = browser_sign_in(client, options_for(service, 5s).services, AccountPage::log_in, receiver, 5s);
    setenv("PATH", path.c_str(), 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), COULD_NOT_OPEN_BROWSER);
}

// The state letter ("R", "S", "Z", ...) of every child of this process, running or not.
std::vector<std::string> children() {
    std::vector<std::string> states;
    auto self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        auto stat = read_text(entry.path() / "stat");
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) states.push_back(state);
    }
    return states;
}

long zombie_count() { return std::ranges::count(children(), std::string("Z")); }

TEST(BrowserSignInOpening, OpenerIsReapedWhetherItEndsDuringTheAttemptOrAfterIt) {
    ScriptedService service(false);
    for (bool outlives : {false, true}) {
        SCOPED_TRACE(outlives ? "browser still open when the attempt ends" : "browser done during the attempt");
        ScriptedBrowser browser(0, outlives);
        for (int i = 0; i < 3; ++i) {
            SignInRun run(net::make_test_client(), options_for(service, 300ms));
            ASSERT_FALSE(browser.wait_for_url().empty());
            ASSERT_TRUE(run.result());
            browser.forget_url();
            if (outlives) browser.close();
        }
        // Every opener ends soon; one that nobody waits for stays behind as a zombie.
        EXPECT_TRUE(test::wait_until([] { return children().empty(); })) << zombie_count() << " zombies";
    }
}

}  // namespace
}  // namespace qlm::signin
