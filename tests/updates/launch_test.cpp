#include "codec/hex.h"
#include "crypto/sha256.h"
#include "pipeline_fixture.h"
#include "platform/process.h"
#include "support/waiting.h"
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

namespace qlm::updates {
namespace {

using namespace pipeline_test;

const GameTicket TICKET{"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"};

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
    std::expected<void, Message> launched;
    // The game has written its record once it has exited and let go of our output.
    auto output = test::output_of_children([&] { launched = launch_game(game); });
    ASSERT_TRUE(launched) << launched.error();
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, "Quellmoor (stand-in): accepted as quindle\n");
    std::string record = read_text(folder.path() / "record.json");
    std::string digest = codec::hex_encode(crypto::sha256(ticket_line(TICKET)));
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
    std::expected<void, Message> result;
    auto output = test::output_of_children([&] { result = launch_game(game); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Release verification failed.");
    EXPECT_EQ(output, "") << "no child was started";
    EXPECT_FALSE(fs::exists(folder.path() / "record.json"));
}

TEST_F(LaunchTest, MissingProgramCannotStart) {
    const std::string args[] = {"--resume"};
    auto result = spawn_with_ticket(folder.path() / "missing.exe", args, TICKET);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not start the update.");
}

TEST(StartedChild, WriteToAClosedInputFailsWithoutKillingUs) {
    std::optional<platform::StartedChild> child;
    // The child closes its input first and only then our output, so once it has let go of the
    // output its input is closed for certain (a program that closes its output at exit, as
    // /bin/true does, can still hold its input for a moment after that).
    const std::string args[] = {"-c", "exec 0<&- 1>&-"};
    auto output = test::output_of_children([&] {
        if (auto started = platform::start_process("/bin/sh", args, {}, platform::ChildInput::Pipe))
            child.emplace(std::move(*started));
    });
    ASSERT_TRUE(child);
    ASSERT_EQ(output, "");
    std::string line = ticket_line(TICKET);
    EXPECT_FALSE(child->write_input_once(line));
}

TEST(StartedChild, ChildEnvironmentGetsExtraEntries) {
    const std::string args[] = {"-c", "printf %s \"$QLM_LAUNCHER_PATH\""};
    const platform::EnvironmentEntry extra[] = {{"QLM_LAUNCHER_PATH", "/players/Quellmoor Launcher.exe"}};
    setenv("QLM_LAUNCHER_PATH", "/old/value", 1);
    bool started = false;
    auto output = test::output_of_children(
        [&] { started = platform::start_process("/bin/sh", args, extra, platform::ChildInput::Inherit).has_value(); });
    unsetenv("QLM_LAUNCHER_PATH");
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "/players/Quellmoor Launcher.exe");
}

TEST(StartedChild, InheritsOnlyTheStandardStreams) {
    const std::string args[] = {"-c", "ls /proc/$$/fd"};
    int leaked = -1;
    bool started = false;
    auto output = test::output_of_children([&] {
        leaked = ::dup(STDERR_FILENO);  // no close-on-exec, like a library's descriptor
        auto child = platform::start_process("/bin/sh", args, {}, platform::ChildInput::Pipe);
        ::close(leaked);
        started = child.has_value();
    });
    ASSERT_GE(leaked, 3);
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "0\n1\n2\n");
}

}  // namespace
}  // namespace qlm::updates
