// What depends on the running executable itself: the installed launcher copy updating the
// player's file, a launcher that must not hand over to itself, and the launcher-path hint
// a launcher file name gives its children. A small probe program plays the launcher from
// wherever the test copies it.
#include "updates/pipeline_fixture.h"
#include "platform/process.h"
#include "support/devserver.h"
#include "support/environment.h"
#include "support/system.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qlm::updates {
namespace {

using namespace pipeline_test;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();  // a Windows program's text line
        lines.push_back(line);
    }
    return lines;
}

// Runs the probe at `path`; what it and every child it started printed, once all have ended.
std::string run_probe(const fs::path& path, const std::vector<std::string>& arguments) {
    bool started = false;
    auto output = test::output_of_children([&] {
        started = platform::start_process(path, arguments, {}, platform::ChildInput::Inherit).has_value();
    });
    EXPECT_TRUE(started) << path;
    return output.value_or("<still running>");
}

class InstalledCopy : public IsolatedInstall {
protected:
    void SetUp() override {
        IsolatedInstall::SetUp();
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server.emplace(std::move(*started));
        write_file(ca_file(), server->ca_pem());
    }

    fs::path ca_file() const { return root.path() / "ca.pem"; }
    fs::path installed_probe() const { return install / (artifact_of(probe).sha256 + ".exe"); }
    void install_probe() const { write_file(installed_probe(), probe, FileMode::Executable); }
    std::vector<std::string> update_run() const {
        return lines_of(run_probe(installed_probe(), {"update", server->base_url(), ca_file().string(),
                                                      std::string(test::TEST_TICKET)}));
    }

    std::optional<test::DevServer> server;
    std::string probe = read_text(QLM_PIPELINE_PROBE);
    std::string game = std::string(200000, 'g');
};

TEST_F(InstalledCopy, UnrecognisedPlayerFileIsLeftAloneWithANoticeAndTheGameGetsReady) {
    fs::path player_file = root.path() / "player" / "Quellmoor Launcher.exe";
    write_file(player_file, "a launcher nobody signed", FileMode::Executable);
    test::set_env("QLM_LAUNCHER_PATH", player_file.string());
    ASSERT_TRUE(server->publish(game, probe, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM));
    install_probe();

    auto lines = update_run();
    ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "progress Checking for updates 0");
    EXPECT_EQ(lines[1], "progress Installing Quellmoor Launcher 0");
    EXPECT_EQ(lines[2], "notice Couldn't update the shortcut. Check folder permissions.");
    EXPECT_EQ(lines[3], "progress Verifying game files 0");
    EXPECT_EQ(lines.back(), "ready 0.1.19");
    EXPECT_EQ(read_text(player_file), "a launcher nobody signed");
    EXPECT_EQ(std::distance(fs::directory_iterator(player_file.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(read_text(install / (artifact_of(game).sha256 + ".exe")), game);
}

TEST_F(InstalledCopy, ANewerBuildThatIsThisVeryFileDoesNotHandOverToItself) {
    ASSERT_TRUE(server->publish(game, probe, "0.1.19", 8, LAUNCHER_BUILD + 1, RELEASE_PLATFORM));
    install_probe();

    // The update goes on with the game instead of restarting into itself.
    auto lines = update_run();
    ASSERT_FALSE(lines.empty());
    auto at = [&](std::string_view line) { return std::ranges::find(lines, line) - lines.begin(); };
    EXPECT_LT(at("progress Restarting launcher 0"), at("progress Verifying game files 0"))
        << ::testing::PrintToString(lines);
    EXPECT_LT(at("progress Verifying game files 0"), static_cast<long>(lines.size()));
    EXPECT_EQ(lines.back(), "ready 0.1.19");
    EXPECT_TRUE(fs::exists(install / "8.json"));

    // The start-up hand-off finds the same newer build installed, and it is this process.
    EXPECT_EQ(run_probe(installed_probe(), {"hand-off"}), "runs itself" + std::string(test::LINE_END));
}

TEST_F(InstalledCopy, OnlyALauncherFileNameStartingAResumedLauncherGivesTheHint) {
    // It takes the session line first, as a launcher does, so the write never meets a
    // child that has already gone: a script, or on Windows the probe under that name.
    fs::path recorder = root.path() / (test::ON_WINDOWS ? "record-hint.exe" : "record-hint");
    write_file(recorder,
               test::ON_WINDOWS ? probe : "#!/bin/sh\nread -r _\nprintf 'hint=%s\\n' \"${QLM_LAUNCHER_PATH-unset}\"\n",
               FileMode::Executable);
    struct Case {
        const char* running_as;
        std::vector<std::string> arguments;
        bool hint;
    };
    const Case cases[] = {
        {.running_as = "Quellmoor Launcher.exe", .arguments = {"--resume"}, .hint = true},
        {.running_as = "Brindle Launcher.exe", .arguments = {"--resume"}, .hint = true},
        {.running_as = "Quellmoor Launcher.exe", .arguments = {"--resume", "--preview"}, .hint = false},
        {.running_as = "Quellmoor Launcher.exe", .arguments = {"--multiplayer", "--ticket-stdin"}, .hint = false},
        {.running_as = "quellmoor launcher.exe", .arguments = {"--resume"}, .hint = false},
        {.running_as = "Quellmoor Launcher (2).exe", .arguments = {"--resume"}, .hint = false},
    };
    for (const auto& c : cases) {
        fs::path running = root.path() / "players" / c.running_as;
        write_file(running, probe, FileMode::Executable);
        std::vector<std::string> arguments = {"spawn", recorder.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto lines = lines_of(run_probe(running, arguments));
        std::ranges::sort(lines);
        const std::vector<std::string> expected = {"hint=" + (c.hint ? running.string() : std::string("unset")),
                                                   "started"};
        EXPECT_EQ(lines, expected) << c.running_as << " " << ::testing::PrintToString(c.arguments);
        fs::remove(running);
    }
}

}  // namespace
}  // namespace qlm::updates
