// The launcher as a player or a build tool starts it: a child process in an Xvfb display
// of this test's own (so no other test can take the keyboard focus), in a temporary
// working folder, with the install and settings roots pointed at empty folders.
#include "support/child.h"
#include "platform/files.h"
#include "shell/image.h"
#include "support/devserver.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// In text mode: on Windows the launcher's messages end their lines with CR LF.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The display and its tools are Linux programs on either system (under Wine as well: its
// windows are this display's).
class LauncherProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tools_ = new qlm::test::TempDir;
        if (!qlm::test::child_windows_follow_display_variable()) {
            // The launcher's windows come to our own display, which is the test's alone
            // (tests/main/program/CMakeLists.txt).
            const char* ours = std::getenv("DISPLAY");
            if (ours) display_ = ours;
            return;
        }
        fs::path number_file = tools_->path() / "display", pid_file = tools_->path() / "xvfb.pid";
        // Xvfb names the display it picked once it accepts clients; it never resets, which an
        // X server does whenever its last client leaves (between two launchers, say), refusing
        // connections while it does.
        int started = qlm::test::run_and_wait(
            {"/bin/sh", "-c",
             "/usr/bin/Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>$0 >/dev/null 2>&1 & echo $! >$1",
             number_file.string(), pid_file.string()},
            tools_->path() / "xvfb.log");
        ASSERT_EQ(started, 0) << qlm::test::read_text(tools_->path() / "xvfb.log");
        xvfb_ = qlm::test::first_line_of(pid_file, 10s).value_or("");
        auto number = qlm::test::first_line_of(number_file, 20s);
        ASSERT_TRUE(number && !number->empty()) << "Xvfb did not start";
        display_ = ":" + *number;
    }
    static void TearDownTestSuite() {
        if (!xvfb_.empty()) qlm::test::run_and_wait({"/bin/kill", xvfb_}, tools_->path() / "kill.log");
        delete tools_;
        tools_ = nullptr;
    }

    void SetUp() override {
        if (display_.empty()) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        folder_ = fs::temp_directory_path() /
                  ("qlm-program-" + std::to_string(qlm::platform::process_id()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data");
        fs::create_directories(folder_ / "work");
    }
    void TearDown() override {
        launcher_.reset();  // killed when still running
        // Under Wine the desktop process that the first window starts inherits the
        // launcher's error file and keeps it open: what is left goes with the prefix.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void start(std::vector<std::string> arguments, std::vector<std::pair<std::string, std::string>> environment = {}) {
        arguments.insert(arguments.begin(), QLM_LAUNCHER_EXE);
        std::string data = (folder_ / "data").string();
        launcher_.reset();
        environment.insert(environment.end(), {{"DISPLAY", display_},
                                               {"LOCALAPPDATA", data},
                                               {"APPDATA", data},
                                               {"XDG_DATA_HOME", data},
                                               {"XDG_CONFIG_HOME", data}});
        auto child = qlm::test::Child::start(arguments, {.environment = environment,
                                                         .folder = work(),
                                                         .input = stdin_text_,
                                                         .output = {},
                                                         .error = folder_ / "stderr"});
        ASSERT_TRUE(child) << child.error();
        launcher_.emplace(std::move(*child));
    }
    std::optional<int> finish(std::chrono::milliseconds limit) { return launcher_->wait_for(limit); }
    // Runs a tool of the display (at most 10 s); its exit status.
    int in_display(const std::vector<std::string>& tool) {
        std::vector<std::string> argv{"/usr/bin/timeout", "10", "/usr/bin/env", "DISPLAY=" + display_};
        argv.insert(argv.end(), tool.begin(), tool.end());
        fs::remove(folder_ / "tool.log");
        return qlm::test::run_and_wait(argv, folder_ / "tool.log");
    }
    int xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"/usr/bin/xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return in_display(argv);
    }
    // Focuses the launcher's own window: on Linux the one its process carries, under Wine the
    // one of its title (its display is the test's alone there). xdotool ends with BadWindow
    // when any window it looks at vanishes under it (SDL makes and drops windows of its own on
    // the way to the first frame; other programs' windows come and go): such a search is
    // repeated, and a launcher that has gone is reported as gone.
    void focus_launcher() {
        std::vector<std::string> search{"search", "--sync", "--onlyvisible", "--all"};
        if (auto pid = launcher_->display_process_id()) search.insert(search.end(), {"--pid", std::to_string(*pid)});
        // Found only once mapped: Wine names its window before it shows it.
        search.insert(search.end(), {"--name", "^Quellmoor Launcher$", "windowfocus", "--sync"});
        for (auto deadline = Clock::now() + 30s;;) {
            if (xdotool(search) == 0) return;
            std::string log = read_file(folder_ / "tool.log");
            if (auto status = finish(0ms))
                FAIL() << "the launcher closed (status " << *status << ") before its window was focused: " << error_text();
            ASSERT_NE(log.find("BadWindow"), std::string::npos) << "xdotool: " << log;
            ASSERT_LT(Clock::now(), deadline) << "windows kept vanishing under the search: " << log;
        }
    }
    // The launcher's window as the display's tools name it: its id on Linux (found by its
    // process, the search repeated when another window vanished under it), its title under
    // Wine; empty when it has none.
    std::string launcher_window() {
        auto pid = launcher_->display_process_id();
        if (!pid) return "Quellmoor Launcher";
        for (int tries = 0; tries < 20; ++tries) {
            if (xdotool({"search", "--all", "--pid", std::to_string(*pid), "--name", "^Quellmoor Launcher$"}) == 0) {
                std::string id;
                std::istringstream(read_file(folder_ / "tool.log")) >> id;
                return id;
            }
            if (read_file(folder_ / "tool.log").find("BadWindow") == std::string::npos) break;
        }
        return "";
    }
    fs::path work() const { return folder_ / "work"; }
    std::string error_text() const { return read_file(folder_ / "stderr"); }

    static inline qlm::test::TempDir* tools_ = nullptr;
    static inline std::string xvfb_;  // its process id
    static inline std::string display_;
    fs::path folder_;
    std::string stdin_text_;
    std::optional<qlm::test::Child> launcher_;
};

bool near(qlm::shell::Color a, qlm::shell::Color b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

TEST_F(LauncherProgram, StudioPreviewSavesItsPictureAtTheWindowSize) {
    start({"--preview-studio", "1280x720"});
    ASSERT_EQ(finish(30s), 0) << error_text();
    auto picture = qlm::shell::read_png_file(work() / "target" / "brindle.png");
    ASSERT_TRUE(picture) << picture.error();
    ASSERT_EQ(picture->width, 1280);
    ASSERT_EQ(picture->height, 720);
    // Scale 1.2, design space from (40, 0): the word-mark's first block and the corner.
    EXPECT_TRUE(near(picture->pixel(40 + 324, 264), {255, 243, 212, 255}));
    EXPECT_TRUE(near(picture->pixel(10, 10), {8, 27, 42, 255}));
    EXPECT_TRUE(near(picture->pixel(20, 360), {8, 27, 42, 255}));  // left of the design space
}

TEST_F(LauncherProgram, StudioPreviewThatCannotSaveSaysSoOnceAndFails) {
    std::ofstream(work() / "target") << "a file where the folder should be";
    start({"--preview-studio"});
    auto status = finish(30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    std::string text = error_text();
    EXPECT_NE(text.find("target/brindle.png"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(LauncherProgram, EveryScreenPreviewSavesItsPictureAndCloses) {
    const std::pair<const char*, const char*> previews[] = {
        {"--preview", "launcher.png"},         {"--preview-news", "news.png"},
        {"--preview-ready", "ready.png"},      {"--preview-error", "login-error.png"},
        {"--preview-update", "updating.png"},
    };
    for (auto [argument, file] : previews) {
        start({argument, "800x500"});
        ASSERT_EQ(finish(30s), 0) << argument << ": " << error_text();
        auto picture = qlm::shell::read_png_file(work() / "target" / file);
        ASSERT_TRUE(picture) << argument;
        EXPECT_EQ(picture->width, 800) << argument;
        EXPECT_EQ(picture->height, 500) << argument;
    }
}

TEST_F(LauncherProgram, OtherPreviewArgumentsRunTheLauncherWithoutSaving) {
    start({"--preview-nothing", "800x500"});
    EXPECT_FALSE(finish(6500ms)) << "a preview flag without a picture must not close: " << error_text();
    EXPECT_FALSE(fs::exists(work() / "target"));
    focus_launcher();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0);
}

TEST_F(LauncherProgram, EscapeThatSkipsTheIntroDoesNotCloseTheLauncher) {
    // A clock a ten-thousandth of a second a frame keeps the intro on the screen for 21,000
    // frames (minutes): the press lands in it however busy the machine is.
    start({}, {{"QLM_SHELL_CLOCK", "0+0.0001"}});
    focus_launcher();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_FALSE(finish(1500ms)) << "the skipping press reached the launcher screen: " << error_text();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0);
}

TEST_F(LauncherProgram, ClosingTheWindowClosesTheLauncher) {
    start({"--preview-nothing"});
    focus_launcher();
    EXPECT_FALSE(finish(300ms));
    // SDL turns a termination request into the same quit event as the window's close button;
    // on Windows the request is the close message itself.
    launcher_->request_close();
    EXPECT_EQ(finish(10s), 0) << error_text();
}

// Other programs' windows open and close in the same display the whole time (xmessage's, a
// few dozen a second, for ten seconds): every search for the launcher's window finds it.
TEST_F(LauncherProgram, ItsWindowIsFoundWhileOtherWindowsComeAndGo) {
    ASSERT_EQ(in_display({"/bin/sh", "-c",
                          "(end=$(($(date +%s) + 10)); while [ $(date +%s) -lt $end ]; do"
                          " xmessage -timeout 1 churn & sleep 0.02; done) >/dev/null 2>&1 &"}),
              0);
    start({"--preview-nothing"});
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) focus_launcher();
    if (HasFatalFailure()) return;
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0) << error_text();
}

// In a 1000 x 600 window: the red face of "Log in to Quellmoor", and salmon (#FFAD94) text
// on the message line under the buttons.
bool sign_in_screen_with_message(const qlm::shell::Image& picture) {
    if (picture.width != 1000 || picture.height != 600) return false;
    auto button = picture.pixel(200, 323);
    if (button.r < 150 || button.g > 90) return false;
    int text = 0;
    for (int y = 420; y < 450; ++y)
        for (int x = 50; x < 350; ++x) {
            auto p = picture.pixel(x, y);
            text += std::abs(p.r - 255) < 30 && std::abs(p.g - 0xAD) < 30 && std::abs(p.b - 0x94) < 30;
        }
    return text > 20;
}

class ResumeWithMalformedTicket : public LauncherProgram {
protected:
    ResumeWithMalformedTicket() { stdin_text_ = "{\"username\":\"quindle\",\"ticket\":\"short\"}\n"; }

    // The launcher's window as a picture, taken from outside by the display's own tools.
    std::optional<qlm::shell::Image> window_picture() {
        fs::path file = folder_ / "window.png";
        fs::remove(file);
        std::string window = launcher_window();
        if (window.empty() || in_display({"/usr/bin/import", "-window", window, file.string()}) != 0) return std::nullopt;
        auto picture = qlm::shell::read_png_file(file);
        if (!picture) return std::nullopt;
        return std::move(*picture);
    }
};

TEST_F(ResumeWithMalformedTicket, RunsTheUpdateThatShowsItsFailureThenClosesOnEscape) {
    start({"--resume"});
    focus_launcher();
    // A ticket line that was ignored would leave the sign-in screen without a message.
    bool shown = false;
    for (auto deadline = Clock::now() + 20s; !shown && Clock::now() < deadline;) {
        auto picture = window_picture();
        shown = picture && sign_in_screen_with_message(*picture);
    }
    EXPECT_TRUE(shown) << "no failure message on the sign-in screen: " << error_text();
    EXPECT_TRUE(fs::is_directory(folder_ / "data" / "Quellmoor" / "installed")) << "the update did not start";
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0) << error_text();
}

}  // namespace
