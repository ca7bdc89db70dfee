#include "crypto/sha256.h"
#include "pipeline_fixture.h"
#include "platform/process.h"
#include "updates/install.h"
#include "updates/launch.h"
#include "updates/ticket_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qlm::updates {
namespace {

using namespace pipeline_test;

const GameTicket TICKET{"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"};

// Waits for the stand-in game to write its record (it runs on its own).
std::string wait_for_record(const fs::path& path) {
    for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_text(path);
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("QLM_GAME_RECORD", (folder.path() / "record.json").c_str(), 1); }
    void TearDown() override { unsetenv("QLM_GAME_RECORD"); }

    // The stand-in game copied into the folder under its digest, as an update leaves it.
    ReadyGame installed_game() {
        std::string bytes = read_text(QLM_GAME_PROGRAM);
        Artifact artifact{sha256_hex(bytes), bytes.size()};
        fs::path path = folder.path() / (artifact.sha256 + ".exe");
        fs::copy_file(QLM_GAME_PROGRAM, path);
        fs::permissions(path, fs::perms::owner_all);
        return ReadyGame{TICKET, "0.1.19", path, artifact, MonotonicClock::now()};
    }

    test::TempDir folder;
};

TEST_F(LaunchTest, GameReceivesItsArgumentsAndExactlyTheTicketLine) {
    auto game = installed_game();
    ASSERT_TRUE(launch_game(game));
    std::string record = wait_for_record(folder.path() / "record.json");
    std::string digest = crypto::to_hex(crypto::sha256(ticket_line(TICKET)));
    EXPECT_NE(record.find(R"("arguments":["--multiplayer","--ticket-stdin"])"), std::string::npos) << record;
    EXPECT_NE(record.find(R"("verdict":"accepted")"), std::string::npos) << record;
    EXPECT_NE(record.find(digest), std::string::npos) << record;
    EXPECT_EQ(record.find(TICKET.ticket), std::string::npos) << "the game never records the ticket itself";
}

TEST_F(LaunchTest, ChangedGameFileIsNotStarted) {
    auto game = installed_game();
    {
        std::fstream f(game.executable, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x55');
    }
    auto result = launch_game(game);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Release verification failed.");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(folder.path() / "record.json"));
}

TEST_F(LaunchTest, MissingProgramCannotStart) {
    const std::string args[] = {"--resume"};
    auto result = spawn_with_ticket(folder.path() / "missing.exe", args, TICKET);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not start the update.");
}

TEST(StartedChild, WriteToAClosedInputFailsWithoutKillingUs) {
    auto child = platform::start_process("/bin/true", {}, {}, platform::ChildInput::Pipe);
    ASSERT_TRUE(child);
    int pid = child->pid();
    // The reaper thread collects /bin/true; once it is gone its end of the pipe is closed.
    for (int i = 0; i < 200 && fs::exists("/proc/" + std::to_string(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string line = ticket_line(TICKET);
    EXPECT_FALSE(child->write_input_once(line));
}

TEST(StartedChild, ChildEnvironmentGetsExtraEntries) {
    test::TempDir folder;
    fs::path out = folder.path() / "env.txt";
    const std::string args[] = {"-c", "printf %s \"$QLM_LAUNCHER_PATH\" > '" + out.string() + "'"};
    const platform::EnvironmentEntry extra[] = {{"QLM_LAUNCHER_PATH", "/players/Quellmoor Launcher.exe"}};
    setenv("QLM_LAUNCHER_PATH", "/old/value", 1);
    ASSERT_TRUE(platform::start_process("/bin/sh", args, extra, platform::ChildInput::Inherit));
    unsetenv("QLM_LAUNCHER_PATH");
    EXPECT_EQ(wait_for_record(out), "/players/Quellmoor Launcher.exe");
}

TEST(StartedChild, InheritsOnlyTheStandardStreams) {
    test::TempDir folder;
    fs::path out = folder.path() / "fds.txt";
    int leaked = ::dup(STDERR_FILENO);  // no close-on-exec, like a library's descriptor
    ASSERT_GE(leaked, 3);
    const std::string args[] = {"-c", "exec > '" + out.string() + "'; ls /proc/$$/fd"};
    auto child = platform::start_process("/bin/sh", args, {}, platform::ChildInput::Pipe);
    ::close(leaked);
    ASSERT_TRUE(child);
    child->close_input();
    EXPECT_EQ(wait_for_record(out), "0\n1\n2\n");
}

}  // namespace
}  // namespace qlm::updates
