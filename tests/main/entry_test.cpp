#include "main/entry.h"
#include "main/launcher_routine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qlm::main {
namespace {

struct Calls {
    int hand_offs = 0;
    int runs = 0;
    std::string argument;
    shell::WindowConfig config;
};

EntryServices recording(Calls& calls, bool hand_off_result) {
    return {[&calls, hand_off_result] {
                ++calls.hand_offs;
                EXPECT_EQ(calls.runs, 0) << "the hand-off must come before any window";
                return hand_off_result;
            },
            [&calls](const shell::WindowConfig& config, std::string argument) {
                ++calls.runs;
                calls.config = config;
                calls.argument = std::move(argument);
                return 7;
            }};
}

TEST(Entry, OnlyALauncherStartedWithoutArgumentsHandsOver) {
    struct HandOffCase {
        std::vector<std::string> arguments;
        bool hand_off_result;
        int hand_offs, runs;
    };
    const HandOffCase cases[] = {
        {{}, false, 1, 1},
        {{}, true, 1, 0},            // another launcher took over: no window at all
        {{""}, true, 1, 0},          // an empty first argument counts as none
        {{"--resume"}, true, 0, 1},
        {{"--Resume"}, true, 0, 1},  // not the resume mode, but not empty either
        {{"--preview-studio"}, true, 0, 1},
        {{"--preview", "1280x720"}, true, 0, 1},
    };
    for (const auto& c : cases) {
        Calls calls;
        int status = run_entry(c.arguments, recording(calls, c.hand_off_result));
        std::string name = c.arguments.empty() ? "<none>" : c.arguments[0];
        EXPECT_EQ(calls.hand_offs, c.hand_offs) << name;
        EXPECT_EQ(calls.runs, c.runs) << name;
        EXPECT_EQ(status, c.runs ? 7 : 0) << name;
        if (c.runs) {
            EXPECT_EQ(calls.argument, c.arguments.empty() ? "" : c.arguments[0]);
        }
    }
}

TEST(Entry, OpensTheLauncherWindowAtTheChosenSize) {
    Calls calls;
    std::vector<std::string> arguments{"--preview-ready", "1280x720", "ignored"};
    run_entry(arguments, recording(calls, false));
    const auto& config = calls.config;
    EXPECT_EQ(config.title, "Quellmoor Launcher");
    EXPECT_EQ(config.width, 1280);
    EXPECT_EQ(config.height, 720);
    EXPECT_TRUE(config.resizable);
    EXPECT_TRUE(config.high_dpi);
    EXPECT_EQ(config.samples, 4);
    EXPECT_TRUE(config.vsync);
    ASSERT_EQ(config.icons.size(), 3u);
    const int sides[] = {16, 32, 64};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(config.icons[i].width, sides[i]);
        EXPECT_EQ(config.icons[i].height, sides[i]);
        EXPECT_EQ(config.icons[i].rgba.size(), static_cast<std::size_t>(sides[i] * sides[i] * 4));
    }

    Calls resume;
    std::vector<std::string> resume_arguments{"--resume", "1280x720"};
    run_entry(resume_arguments, recording(resume, false));
    EXPECT_EQ(resume.config.width, 1000);
    EXPECT_EQ(resume.config.height, 600);
}

TEST(Entry, GlyphPrefillSizesFollowTheDisplayScale) {
    EXPECT_EQ(prefill_sizes(1.0f), (std::vector<int>{16, 17, 18, 19, 21, 22, 26, 29, 32, 42}));
    EXPECT_EQ(prefill_sizes(1.5f), (std::vector<int>{24, 26, 27, 29, 32, 33, 39, 44, 48, 63}));
    EXPECT_EQ(prefill_sizes(1.25f)[0], 20);
    EXPECT_EQ(prefill_sizes(1.26f)[0], 21);  // ceil, not round
    EXPECT_EQ(prefill_sizes(0.0f), std::vector<int>(10, 0));
    EXPECT_EQ(prefill_sizes(1e9f), std::vector<int>(10, 65535));
    EXPECT_EQ(prefill_sizes(std::numeric_limits<float>::quiet_NaN()), std::vector<int>(10, 0));
    EXPECT_EQ(prefill_sizes(-2.0f), std::vector<int>(10, 0));
}

}  // namespace
}  // namespace qlm::main
