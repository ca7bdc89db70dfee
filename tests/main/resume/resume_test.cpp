// The resume mode in a real window: the line on standard input decides whether an update
// starts and with which session, and a ticket of the wrong form reaches the player as the
// update's own message on the sign-in screen.
#include "main/entry.h"
#include "main/launcher_routine.h"
#include "shell/window.h"
#include "support/environment.h"
#include "support/standard_input.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace qlm;
using namespace qlm::main;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Standard input replaced by a pipe holding `text`, as a hand-over gives it.
class Resume : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        folder_ = fs::temp_directory_path() / ("qlm-resume-" + std::to_string(platform::process_id()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            test::set_env(name, folder_.string());
        shell::WindowConfig config;
        config.title = "Quellmoor resume test " + std::to_string(platform::process_id());
        ASSERT_TRUE(shell::open_window(config).has_value());
    }
    void TearDown() override {
        shell::close_window();
        fs::remove_all(folder_);
    }

    // Runs launcher frames until `done` holds; false when the routine closed or 20 s passed.
    static bool frames_until(main::LauncherRoutine& routine, const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            shell::begin_frame();
            bool closed = routine.frame() == shell::FrameAction::Close;
            shell::end_frame();
            if (closed) return false;
            if (done()) return true;
        }
        return false;
    }

    fs::path folder_;
};

TEST_F(Resume, TicketOfTheWrongFormEndsTheUpdateWithItsMessage) {
    test::StandardInputText input("{\"username\":\"quindle\",\"ticket\":\"short\"}\n");
    ASSERT_TRUE(input.ok());
    main::LauncherRoutine routine("--resume", main::product_service_profile());  // the real job runner
    const main::LauncherState& state = routine.state();
    ASSERT_TRUE(frames_until(routine, [&] { return !state.message.empty(); })) << "no update ran";
    EXPECT_EQ(state.message, "Release verification failed.");
    EXPECT_EQ(main::screen_of(state), main::Screen::sign_in);
    EXPECT_TRUE(fs::is_directory(folder_ / "Quellmoor" / "installed")) << "the update did not start";
}

TEST_F(Resume, AnyTicketObjectOnTheLineStartsTheUpdateWithThatSession) {
    const std::string hex(64, 'a');
    struct Case {
        std::string line;
        std::optional<GameTicket> update;  // the job's session, or none started
    };
    const Case cases[] = {
        {R"({"username":"a_name_of_21_letters_","ticket":")" + hex + "\"}\n", GameTicket{"a_name_of_21_letters_", hex}},
        {R"( {"ticket":"x","username":"","more":[1]} )" "\n", GameTicket{"", "x"}},
        {R"({"username":"quindle","ticket":")" + hex + "\"}", std::nullopt},  // no line feed
        {"not json\n", std::nullopt},
    };
    for (const auto& c : cases) {
        test::StandardInputText input(c.line);
        ASSERT_TRUE(input.ok());
        // The job answers with the session it was given, so the message line shows it.
        auto echo = [](WorkerJob job, const EventSender&) -> JobOutcome {
            const auto& ticket = std::get<Update>(job).ticket;
            return Failed{Message("update " + ticket.username + "/" + ticket.ticket)};
        };
        main::LauncherRoutine routine("--resume", main::product_service_profile(), echo);
        const main::LauncherState& state = routine.state();
        // The first frame reads the line and starts the worker, if any.
        ASSERT_TRUE(frames_until(routine, [] { return true; })) << c.line;
        if (!c.update) {
            EXPECT_FALSE(state.worker.has_value()) << c.line;
            EXPECT_EQ(main::screen_of(state), main::Screen::sign_in) << c.line;
            EXPECT_EQ(state.message, "") << c.line;
            continue;
        }
        ASSERT_TRUE(frames_until(routine, [&] { return !state.message.empty(); })) << c.line;
        EXPECT_EQ(state.message, "update " + c.update->username + "/" + c.update->ticket) << c.line;
    }
}

}  // namespace
