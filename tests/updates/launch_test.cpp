#include "codec/hex.h"
#include "crypto/sha256.h"
#include "pipeline_fixture.h"
#include "platform/process.h"
#include "support/environment.h"
#include "support/system.h"
#include "support/waiting.h"
#include "updates/install.h"
#include "updates/launch.h"
#include "updates/ticket_line.h"

#include <gtest/gtest.h>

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
    void SetUp() override { test::set_env("QLM_GAME_RECORD", (folder.path() / "record.json").string()); }
    void TearDown() override { test::unset_env("QLM_GAME_RECORD"); }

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
    EXPECT_EQ(*output, "Quellmoor (stand-in): accepted as quindle" + std::string(test::LINE_END));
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

TEST_F(LaunchTest, GameOpenForWritingElsewhereIsNotStarted) {
    auto game = installed_game();
    std::expected<void, Message> result;
    std::string output;
    {
        // A writer that has not changed a byte yet: the check alone would pass.
        std::fstream writer(game.executable, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(writer);
        output = test::output_of_children([&] { result = launch_game(game); }).value_or("?");
    }
    ASSERT_FALSE(result);
    // Windows: the held open that the check reads through is refused while a writer has the
    // file. Linux has no such share mode; there the start itself refuses a file open for
    // writing (ETXTBSY).
    EXPECT_EQ(result.error(), test::ON_WINDOWS ? "Release verification failed." : "Could not start the update.");
    EXPECT_EQ(output, "") << "no child was started";
    EXPECT_FALSE(fs::exists(folder.path() / "record.json"));
    // The writer gone, the same file starts.
    auto started = test::output_of_children([&] { result = launch_game(game); });
    EXPECT_TRUE(result);
    EXPECT_EQ(started, "Quellmoor (stand-in): accepted as quindle" + std::string(test::LINE_END));
}

TEST_F(LaunchTest, MissingProgramCannotStart) {
    const std::string args[] = {"--resume"};
    auto result = spawn_with_ticket(folder.path() / "missing.exe", args, TICKET);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not start the update.");
}

}  // namespace
}  // namespace qlm::updates
