// The launcher routine with its window taken off the screen: it draws nothing, yet worker
// events and the session's expiry still take effect, and drawing resumes once it is back.
#include "main/entry.h"
#include "main/launcher_routine.h"
#include "main/routine_test_support.h"
#include "support/environment.h"
#include "support/standard_input.h"
#include "support/waiting.h"
#include "platform/files.h"
#include "shell/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace qlm::test {
// How the cases are named.
void PrintTo(Hiding way, std::ostream* out) { *out << (way == Hiding::Unmap ? "unmap" : "minimise"); }
}  // namespace qlm::test

namespace {

using namespace qlm;
using namespace qlm::main;
using namespace std::chrono_literals;

const std::string TICKET_LINE =
    R"({"username":"quindle","ticket":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})" "\n";

class HiddenWindow : public ::testing::TestWithParam<test::Hiding> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_) << desktop_problem_;
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        title_ = "Quellmoor idle test " + std::to_string(platform::process_id());
        // The shell's clock moves a ten-thousandth of a second a frame, so that however long
        // the desktop takes to hide the window, the routine's first frame comes early in the
        // window's time (the preview's wait for the world's status counts from its opening).
        test::set_env("QLM_SHELL_CLOCK", "0+0.0001");
        shell::WindowConfig config;
        config.title = title_;
        auto opened = shell::open_window(config);
        test::unset_env("QLM_SHELL_CLOCK");
        ASSERT_TRUE(opened.has_value()) << opened.error();
        for (auto end = std::chrono::steady_clock::now() + 20s; !window_ && std::chrono::steady_clock::now() < end;) {
            frame_alone();
            window_ = test::DesktopWindow::find(title_);
        }
        ASSERT_TRUE(window_) << "the desktop has no window titled " << title_;
    }
    void TearDown() override { shell::close_window(); }

    // Minimising is the window manager's: the windows live on a managed desktop, one for all
    // the program's tests.
    static void SetUpTestSuite() {
        auto desktop = test::ManagedDesktop::start();
        if (desktop) desktop_ = std::move(*desktop);
        else desktop_problem_ = desktop.error();
    }
    static void TearDownTestSuite() { desktop_.reset(); }

    static void frame_alone() {
        shell::begin_frame();
        shell::end_frame();
    }

    // Takes the window off the screen; false when the desktop did not do it.
    bool hide() {
        EXPECT_TRUE(window_->hide(GetParam()));
        // The desktop takes its time on a busy machine: a deadline, not a count of frames.
        for (auto end = std::chrono::steady_clock::now() + 20s;
             shell::window_visible() && std::chrono::steady_clock::now() < end;)
            frame_alone();
        return !shell::window_visible();
    }

    // Runs launcher frames until `done` holds or `limit` passes; counts the frames' draw calls.
    bool frames_until(main::LauncherRoutine& routine, const std::function<bool()>& done,
                      std::chrono::seconds limit = 20s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            shell::begin_frame();
            bool closed = routine.frame() == shell::FrameAction::Close;
            shell::end_frame();
            draw_calls_ += shell::last_frame_stats().draw_calls;
            ++frames_;
            if (closed) return false;
            if (done()) return true;
        }
        return false;
    }

    static inline std::unique_ptr<test::ManagedDesktop> desktop_;
    static inline std::string desktop_problem_;
    std::string title_;
    std::optional<test::DesktopWindow> window_;
    int draw_calls_ = 0;
    int frames_ = 0;
};

TEST_P(HiddenWindow, DrawsNothingWhileHiddenYetAppliesEventsAndTimers) {
    ASSERT_TRUE(hide()) << "the desktop did not honour " << ::testing::PrintToString(GetParam());

    // The routine's clock is the test's: the update's session is checked at t0, and the
    // test moves the clock past its lifetime once the ready screen is up.
    const MonotonicClock::time_point t0 = MonotonicClock::time_point{} + 10'000s;
    MonotonicClock::time_point now = t0;
    // The update keeps working until the launcher has shown its progress.
    auto go = std::make_shared<std::promise<void>>();
    auto run_job = [t0, going = go->get_future().share()](WorkerJob job, const EventSender& events) -> JobOutcome {
        events.send(Progress{"Checking for updates", 0});
        going.wait();
        return ReadyGame{std::get<Update>(job).ticket, "0.1.19", "/nonexistent/game", {}, t0};
    };
    test::StandardInputText input(TICKET_LINE);
    ASSERT_TRUE(input.ok());
    main::LauncherRoutine routine("--resume", main::product_service_profile(), run_job, [&now] { return now; });

    const main::LauncherState& state = routine.state();
    ASSERT_TRUE(frames_until(routine, [&] { return state.status_text == "Checking for updates"; }))
        << "the Progress event was not applied";
    go->set_value();
    ASSERT_TRUE(frames_until(routine, [&] { return state.ready.has_value(); })) << "the Ready event was not applied";
    EXPECT_EQ(state.ready->version, "0.1.19");
    EXPECT_FALSE(state.worker.has_value());
    now = t0 + 829'999ms;
    ASSERT_TRUE(frames_until(routine, [] { return true; }));
    EXPECT_TRUE(state.ready.has_value()) << "expired before its time";
    now = t0 + 830s;
    ASSERT_TRUE(frames_until(routine, [&] { return !state.ready.has_value(); })) << "the session did not expire";
    EXPECT_EQ(state.message, main::SESSION_EXPIRED);
    EXPECT_EQ(draw_calls_, 0) << "drawn while hidden, over " << frames_ << " frames";
    EXPECT_GT(frames_, 2);

    ASSERT_TRUE(window_->show(GetParam()));
    ASSERT_TRUE(frames_until(routine, [] { return shell::window_visible(); }, 10s)) << "the window did not come back";
    ASSERT_TRUE(frames_until(routine, [&] { return draw_calls_ > 0; }, 5s)) << "nothing drawn once visible again";
}

TEST_P(HiddenWindow, AHiddenPreviewStillSavesItsPicture) {
    ASSERT_TRUE(hide()) << "the desktop did not honour " << ::testing::PrintToString(GetParam());
    const auto previous = std::filesystem::current_path();
    const auto folder = std::filesystem::temp_directory_path() / ("qlm-idle-" + std::to_string(platform::process_id()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    // The preview waits for the world's status: a server that never answers keeps the status
    // checking until the hub gives up on it, so hidden frames come before the saved one.
    test::IdleListener silent;
    auto profile = main::product_service_profile();
    profile.game_server_url = silent.url();
    main::LauncherRoutine routine("--preview-ready", profile);
    bool ran_on = frames_until(routine, [] { return false; }, 30s);
    std::filesystem::current_path(previous);

    EXPECT_FALSE(ran_on) << "the preview did not close";
    EXPECT_EQ(routine.exit_status(), 0);
    char signature[8] = {};
    std::ifstream(folder / "target" / "ready.png", std::ios::binary).read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
    // Only the saved frame was drawn: the ready screen with its character.
    EXPECT_GT(draw_calls_, 5);
    EXPECT_GT(frames_, 1);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Ways, HiddenWindow, ::testing::Values(test::Hiding::Unmap, test::Hiding::Minimise),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
