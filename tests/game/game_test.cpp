// The stand-in game run as the launcher runs it: its arguments, one line on standard input,
// and what it makes of them in its record, its output and its exit status.
#include "support/child.h"
#include "support/devserver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string TICKET = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string LINE = R"({"username":"quindle","ticket":")" + TICKET + "\"}\n";
// SHA-256 of TICKET and of LINE, as sha256sum gives them.
const std::string TICKET_SHA256 = "a8ae6e6ee929abea3afcfc5258c8ccd6f85273e0d4626d26c7279f3250f77c8e";
const std::string LINE_SHA256 = "f1353331cdd215282b38676510a4c2325e4853f48cf744a5aae7e51324f0a941";
const std::vector<std::string> HAND_OVER = {"--multiplayer", "--ticket-stdin"};

struct Outcome {
    std::optional<int> status;
    std::string output;
    std::string error;
    std::optional<nlohmann::json> record;  // none when it wrote none
};

class StandInGame : public ::testing::Test {
protected:

    Outcome run(const std::vector<std::string>& arguments, const std::string& input) {
        std::vector<std::string> argv{QLM_GAME_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        fs::path record = folder_.path() / "record.json";
        fs::remove(record);
        auto child = qlm::test::Child::start(argv, {.environment = {{"QLM_GAME_RECORD", record.string()}},
                                                    .folder = {},
                                                    .input = input,
                                                    .output = folder_.path() / "out",
                                                    .error = folder_.path() / "err"});
        if (!child) {
            ADD_FAILURE() << child.error();
            return {};
        }
        Outcome out;
        out.status = child->wait_for(30s);
        out.output = qlm::test::read_text(folder_.path() / "out");
        out.error = qlm::test::read_text(folder_.path() / "err");
        if (fs::exists(record)) out.record = nlohmann::json::parse(qlm::test::read_text(record), nullptr, false);
        return out;
    }

    qlm::test::TempDir folder_;
};

TEST_F(StandInGame, JudgesTheSessionLineItIsHandedAndRecordsOnlyDigests) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string verdict;
        std::string username = "";
        std::string line_sha256 = "";
        std::string ticket_sha256 = "";
        bool canonical = false;
    };
    const Case cases[] = {
        {.what = "the launcher's own line",
         .arguments = HAND_OVER, .input = LINE, .status = 0, .verdict = "accepted", .username = "quindle",
         .line_sha256 = LINE_SHA256, .ticket_sha256 = TICKET_SHA256, .canonical = true},
        {.what = "only the first line is read",
         .arguments = HAND_OVER, .input = LINE + "more\n", .status = 0, .verdict = "accepted",
         .username = "quindle", .line_sha256 = LINE_SHA256, .ticket_sha256 = TICKET_SHA256, .canonical = true},
        {.what = "another writer's spacing and order",
         .arguments = HAND_OVER, .input = R"( {"ticket":")" + TICKET + R"(","username":"quindle"})" "\n", .status = 0,
         .verdict = "accepted", .username = "quindle",
         .line_sha256 = "43165b2d0503fd04538a7395a7234d1e92164d9f8e680a31edb892393b750e7d",
         .ticket_sha256 = TICKET_SHA256, .canonical = false},
        {.what = "no line feed",
         .arguments = HAND_OVER, .input = LINE.substr(0, LINE.size() - 1), .status = 1,
         .verdict = "refused: not a ticket line",
         .line_sha256 = "a6b2f0b14de8fb430ae2a670da1747064b2160f78a54b4f86fe5cb9da73e3a10"},
        {.what = "nothing at all",
         .arguments = HAND_OVER, .input = "", .status = 1, .verdict = "refused: not a ticket line",
         .line_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {.what = "a line over the limit is cut at 1024 bytes",
         .arguments = HAND_OVER, .input = std::string(2000, 'x') + "\n", .status = 1,
         .verdict = "refused: not a ticket line",
         .line_sha256 = "49abd65bbf7f7e40c7055093ed2e3fd75f2f602f2c5fcf955c213e3135eb03f7"},
        {.what = "a ticket of the wrong form",
         .arguments = HAND_OVER, .input = "{\"username\":\"quindle\",\"ticket\":\"short\"}\n", .status = 1,
         .verdict = "refused: ticket rules",
         .line_sha256 = "f983ce1d6986f3afe5e67ea9d417c147befe74ea9a3d29ab359543aea27ab2e6"},
        {.what = "a user name of 21 letters",
         .arguments = HAND_OVER, .input = R"({"username":"a_name_of_21_letters_","ticket":")" + TICKET + "\"}\n",
         .status = 1, .verdict = "refused: ticket rules",
         .line_sha256 = "2fca78b3f63364612921ba2b9dea97d698b1235b6c21a2615f152d73400f4a25"},
        {.what = "the ticket flag missing",
         .arguments = {"--multiplayer"}, .input = LINE, .status = 2, .verdict = "refused: arguments"},
        {.what = "no arguments",
         .arguments = {}, .input = LINE, .status = 2, .verdict = "refused: arguments"},
        {.what = "the flags in the other order",
         .arguments = {"--ticket-stdin", "--multiplayer"}, .input = LINE, .status = 2, .verdict = "refused: arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = run(c.arguments, c.input);
        ASSERT_EQ(r.status, c.status) << r.error;
        ASSERT_TRUE(r.record && !r.record->is_discarded()) << "no record";
        const nlohmann::json& record = *r.record;
        EXPECT_EQ(record["arguments"], nlohmann::json(c.arguments));
        EXPECT_EQ(record["verdict"], c.verdict);
        EXPECT_EQ(record["username"], c.username);
        EXPECT_EQ(record["line_sha256"], c.line_sha256);
        EXPECT_EQ(record["ticket_sha256"], c.ticket_sha256);
        EXPECT_EQ(record["line_is_canonical"], c.canonical);
        // The ticket never leaves the game in the clear.
        EXPECT_EQ(record.dump().find(TICKET), std::string::npos);
        EXPECT_EQ(r.output.find(TICKET), std::string::npos);
        std::string said = "Quellmoor (stand-in): " + c.verdict + (c.username.empty() ? "" : " as " + c.username);
        EXPECT_EQ(r.output.substr(0, r.output.find_first_of("\r\n")), said);
        // Wrong arguments are a caller's mistake: the usage goes to standard error.
        EXPECT_EQ(r.error.starts_with("usage: qlm-game"), c.status == 2) << r.error;
    }
}

TEST_F(StandInGame, HelpPrintsTheUsageAndRecordsNothing) {
    Outcome r = run({"--help"}, LINE);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.output.starts_with("usage: qlm-game --multiplayer --ticket-stdin")) << r.output;
    EXPECT_FALSE(r.record) << "a help request is no hand-over";
}

}  // namespace
