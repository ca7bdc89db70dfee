// The launcher routine with its window taken off the screen: it draws nothing, yet worker
// events and the session's expiry still take effect, and drawing resumes once it is back.
#include "main/entry.h"
#include "main/launcher_routine.h"
#include "shell/window.h"
#include "support/standard_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace qlm;
using namespace qlm::main;
using namespace std::chrono_literals;

const std::string TICKET_LINE =
    R"({"username":"quindle","ticket":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})" "\n";

// Standard input replaced by a pipe holding one ticket line, as a hand-over gives it.
std::string run_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

struct Hiding {
    const char* hide;  // xdotool command that takes the window off the screen
    const char* show;  // and the one that brings it back
    friend std::ostream& operator<<(std::ostream& out, const Hiding& h) { return out << h.hide; }
};

class HiddenWindow : public ::testing::TestWithParam<Hiding> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        title_ = "Quellmoor idle test " + std::to_string(getpid());
        shell::WindowConfig config;
        config.title = title_;
        ASSERT_TRUE(shell::open_window(config).has_value());
        for (int tries = 0; tries < 50 && window_id_.empty(); ++tries) {
            frame_alone();
            std::string found = run_output("xdotool search --name '^" + title_ + "$' 2>/dev/null");
            window_id_ = found.substr(0, found.find('\n'));
        }
        ASSERT_FALSE(window_id_.empty()) << "xdotool found no window titled " << title_;
    }
    void TearDown() override { shell::close_window(); }

    static void frame_alone() {
        shell::begin_frame();
        shell::end_frame();
    }

    // Takes the window off the screen; false when this display does not do it.
    bool hide() {
        xdotool(GetParam().hide);
        for (int tries = 0; tries < 30 && shell::window_visible(); ++tries) frame_alone();
        return !shell::window_visible();
    }

    void xdotool(const char* command) {
        std::string line = std::string("xdotool ") + command + " " + window_id_;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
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

    std::string title_;
    std::string window_id_;
    int draw_calls_ = 0;
    int frames_ = 0;
};

TEST_P(HiddenWindow, DrawsNothingWhileHiddenYetAppliesEventsAndTimers) {
    if (!hide()) GTEST_SKIP() << "this display does not honour \"" << GetParam().hide << "\" (no window manager)";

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

    xdotool(GetParam().show);
    ASSERT_TRUE(frames_until(routine, [] { return shell::window_visible(); }, 10s)) << "the window did not come back";
    ASSERT_TRUE(frames_until(routine, [&] { return draw_calls_ > 0; }, 5s)) << "nothing drawn once visible again";
}

TEST_P(HiddenWindow, AHiddenPreviewStillSavesItsPicture) {
    if (!hide()) GTEST_SKIP() << "this display does not honour \"" << GetParam().hide << "\" (no window manager)";
    const auto previous = std::filesystem::current_path();
    const auto folder = std::filesystem::temp_directory_path() / ("qlm-idle-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    main::LauncherRoutine routine("--preview-ready", main::product_service_profile());
    bool ran_on = frames_until(routine, [] { return false; }, 30s);
    std::filesystem::current_path(previous);

    EXPECT_FALSE(ran_on) << "the preview did not close";
    EXPECT_EQ(routine.exit_status(), 0);
    std::ifstream picture(folder / "target" / "ready.png", std::ios::binary);
    char signature[8] = {};
    picture.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
    // Only the saved frame was drawn: the ready screen with its character.
    EXPECT_GT(draw_calls_, 5);
    EXPECT_GT(frames_, 1);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Ways, HiddenWindow,
                         ::testing::Values(Hiding{"windowunmap", "windowmap"}, Hiding{"windowminimize", "windowactivate"}),
                         [](const auto& info) { return std::string(info.param.hide); });

}  // namespace
