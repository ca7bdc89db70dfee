#include "main/launch_mode.h"
#include "main/window_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlm::main {
namespace {

struct SizeCase {
    std::vector<std::string> arguments;
    int width, height;
};

const SizeCase kSizes[] = {
    {{}, 1000, 600},
    {{"--preview", "1280x720"}, 1280, 720},
    {{"--preview-studio", "1280x720"}, 1280, 720},
    {{"--preview-ready", "640x400"}, 640, 400},
    {{"--preview-news", "3840x2160"}, 3840, 2160},
    {{"--preview-whatever", "800x500"}, 800, 500},
    {{"--preview"}, 1000, 600},
    {{"--preview", "639x400"}, 1000, 600},
    {{"--preview", "640x399"}, 1000, 600},
    {{"--preview", "3841x2160"}, 1000, 600},
    {{"--preview", "1280x2161"}, 1000, 600},
    {{"--preview", "1280X720"}, 1000, 600},
    {{"--preview", "1280x"}, 1000, 600},
    {{"--preview", "x720"}, 1000, 600},
    {{"--preview", "+x720"}, 1000, 600},
    {{"--preview", "1280x-"}, 1000, 600},
    {{"--preview", "1280x720x"}, 1000, 600},
    {{"--preview", "+1280x+720"}, 1280, 720},
    {{"--preview", "-1280x720"}, 1000, 600},
    {{"--preview", "++1280x720"}, 1000, 600},
    {{"--preview", " 1280x720"}, 1000, 600},
    {{"--preview", "1280x720 "}, 1000, 600},
    {{"--preview", "1280.0x720"}, 1000, 600},
    {{"--preview", "0001280x0720"}, 1280, 720},
    {{"--preview", "4294968576x720"}, 1000, 600},  // 2^32 + 1280 must not wrap to 1280
    {{"--preview", "99999999999999999999x720"}, 1000, 600},
    {{"--preview", ""}, 1000, 600},
    {{"--preview", "1280x720", "1920x1080"}, 1280, 720},
    {{"--resume", "1280x720"}, 1000, 600},
    {{"--previe", "1280x720"}, 1000, 600},
    {{"--PREVIEW", "1280x720"}, 1000, 600},
    {{"", "1280x720"}, 1000, 600},
    {{"x--preview", "1280x720"}, 1000, 600},
};

TEST(WindowSize, FollowsTheSizeRuleForEveryCase) {
    for (const auto& c : kSizes) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(window_size_for(c.arguments), (WindowSize{c.width, c.height})) << shown;
    }
}

TEST(WindowSize, ParsesThe32BitRangeExactly) {
    EXPECT_EQ(parse_window_dimension("2147483647"), 2147483647);
    EXPECT_EQ(parse_window_dimension("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parse_window_dimension("+0"), 0);
    EXPECT_FALSE(parse_window_dimension("2147483648"));
    EXPECT_FALSE(parse_window_dimension("-2147483649"));
    EXPECT_FALSE(parse_window_dimension("+"));
    EXPECT_FALSE(parse_window_dimension("-"));
    EXPECT_FALSE(parse_window_dimension(""));
    EXPECT_FALSE(parse_window_dimension("+-1"));
    EXPECT_FALSE(parse_window_dimension("12a"));
    EXPECT_FALSE(parse_window_dimension("１２"));  // full-width digits are not digits
}

struct ModeCase {
    const char* argument;
    LaunchMode mode;
    bool preview;
};

constexpr ModeCase kModes[] = {
    {"", LaunchMode::normal, false},
    {"--resume", LaunchMode::resume, false},
    {"--Resume", LaunchMode::normal, false},
    {"--resume2", LaunchMode::normal, false},
    {"--resume ", LaunchMode::normal, false},
    {"--preview-studio", LaunchMode::studio_preview, true},
    {"--preview", LaunchMode::sign_in_preview, true},
    {"--preview-news", LaunchMode::news_preview, true},
    {"--preview-ready", LaunchMode::ready_preview, true},
    {"--preview-error", LaunchMode::error_preview, true},
    {"--preview-update", LaunchMode::update_preview, true},
    {"--preview-other", LaunchMode::other_preview, true},
    {"--previewx", LaunchMode::other_preview, true},
    {"--previe", LaunchMode::normal, false},
    {"--Preview", LaunchMode::normal, false},
    {"play", LaunchMode::normal, false},
};

TEST(LaunchMode, ComesFromTheFirstArgumentByteForByte) {
    for (const auto& c : kModes) {
        EXPECT_EQ(launch_mode(c.argument), c.mode) << c.argument;
        EXPECT_EQ(is_preview(launch_mode(c.argument)), c.preview) << c.argument;
    }
}

std::optional<std::string_view> capture_of(std::string_view argument) {
    return preview_capture_path(launch_mode(argument));
}

TEST(LaunchMode, EachScreenPreviewHasItsPicture) {
    EXPECT_EQ(capture_of("--preview"), "target/launcher.png");
    EXPECT_EQ(capture_of("--preview-news"), "target/news.png");
    EXPECT_EQ(capture_of("--preview-ready"), "target/ready.png");
    EXPECT_EQ(capture_of("--preview-error"), "target/login-error.png");
    EXPECT_EQ(capture_of("--preview-update"), "target/updating.png");
    EXPECT_FALSE(capture_of("--preview-studio"));
    EXPECT_FALSE(capture_of("--preview-other"));
    EXPECT_FALSE(capture_of(""));
}

}  // namespace
}  // namespace qlm::main
