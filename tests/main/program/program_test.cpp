// The launcher as a player or a build tool starts it: a child process in an Xvfb display
// of this test's own (so no other test can take the keyboard focus), in a temporary
// working folder, with the install and settings roots pointed at empty folders.
#include "shell/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
            const fs::path& stdin_file, const fs::path& stderr_file, int extra_fd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    int in = open(stdin_file.c_str(), O_RDONLY);
    int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(err, 2);
    if (extra_fd >= 0) dup2(extra_fd, 3);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Exit status, or none when the child is still running at the deadline.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(10ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LauncherProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {}, {},
                      "/dev/null", "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }
    static void TearDownTestSuite() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            wait_for(xvfb_, 5s);
        }
    }

    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("qlm-program-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data");
        fs::create_directories(folder_ / "work");
        std::ofstream(folder_ / "stdin") << stdin_text_;
    }
    void TearDown() override {
        if (launcher_ > 0 && !exited_) {
            kill(launcher_, SIGKILL);
            wait_for(launcher_, 5s);
        }
        fs::remove_all(folder_);
    }

    void start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QLM_LAUNCHER_EXE);
        std::string data = (folder_ / "data").string();
        launcher_ = spawn(arguments,
                          {"DISPLAY=" + display_, "LOCALAPPDATA=" + data, "APPDATA=" + data, "XDG_DATA_HOME=" + data,
                           "XDG_CONFIG_HOME=" + data},
                          work(), folder_ / "stdin", folder_ / "stderr");
        ASSERT_GT(launcher_, 0);
    }
    std::optional<int> finish(std::chrono::milliseconds limit) {
        auto status = wait_for(launcher_, limit);
        exited_ = status.has_value();
        return status;
    }
    // Runs xdotool in our display; its exit status.
    int xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t pid = spawn(argv, {"DISPLAY=" + display_}, {}, "/dev/null", folder_ / "xdotool.err");
        return wait_for(pid, 10s).value_or(-1);
    }
    void focus_launcher() {
        ASSERT_EQ(xdotool({"search", "--sync", "--name", "^Quellmoor Launcher$", "windowfocus", "--sync"}), 0)
            << read_file(folder_ / "xdotool.err");
    }
    fs::path work() const { return folder_ / "work"; }
    std::string error_text() const { return read_file(folder_ / "stderr"); }

    static inline pid_t xvfb_ = -1;
    static inline std::string display_;
    fs::path folder_;
    std::string stdin_text_;
    pid_t launcher_ = -1;
    bool exited_ = false;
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
        exited_ = false;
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
    auto started = Clock::now();
    start({});
    focus_launcher();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    if (Clock::now() - started > 1800ms) GTEST_SKIP() << "the machine was too slow to reach the intro in time";
    EXPECT_FALSE(finish(1500ms)) << "the skipping press reached the launcher screen: " << error_text();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0);
}

TEST_F(LauncherProgram, ClosingTheWindowClosesTheLauncher) {
    start({"--preview-nothing"});
    focus_launcher();
    EXPECT_FALSE(finish(300ms));
    // SDL turns a termination request into the same quit event as the window's close button.
    kill(launcher_, SIGTERM);
    EXPECT_EQ(finish(10s), 0) << error_text();
}

// The launcher's window as a picture, taken from outside by the display's own tools.
std::optional<qlm::shell::Image> window_picture(const std::string& display, const fs::path& folder) {
    fs::path file = folder / "window.png";
    fs::remove(file);
    pid_t pid = spawn({"import", "-window", "Quellmoor Launcher", file.string()}, {"DISPLAY=" + display}, {},
                      "/dev/null", folder / "import.err");
    if (wait_for(pid, 10s) != 0) return std::nullopt;
    auto picture = qlm::shell::read_png_file(file);
    if (!picture) return std::nullopt;
    return std::move(*picture);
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
};

TEST_F(ResumeWithMalformedTicket, RunsTheUpdateThatShowsItsFailureThenClosesOnEscape) {
    start({"--resume"});
    focus_launcher();
    // A ticket line that was ignored would leave the sign-in screen without a message.
    bool shown = false;
    for (auto deadline = Clock::now() + 20s; !shown && Clock::now() < deadline;) {
        auto picture = window_picture(display_, folder_);
        shown = picture && sign_in_screen_with_message(*picture);
    }
    EXPECT_TRUE(shown) << "no failure message on the sign-in screen: " << error_text();
    EXPECT_TRUE(fs::is_directory(folder_ / "data" / "Quellmoor" / "installed")) << "the update did not start";
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(finish(10s), 0) << error_text();
}

}  // namespace
