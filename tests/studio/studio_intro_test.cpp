#include "shell/image.h"
#include "shell/window.h"
#include "studio/studio_intro.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qlm::studio {
namespace {

constexpr shell::Color kCream{255, 243, 212, 255};

TEST(StudioWordMark, FillsTheSpanOfFiveLettersOnceSettled) {
    auto blocks = word_mark_blocks(1.22f);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& b : blocks) {
        EXPECT_EQ(b.alpha, 1.0f);
        left = std::min(left, b.rect.x);
        right = std::max(right, b.rect.x + b.rect.width);
        top = std::min(top, b.rect.y);
        bottom = std::max(bottom, b.rect.y + b.rect.height);
    }
    EXPECT_FLOAT_EQ(left, 268);
    EXPECT_NEAR(right, 732.25f, 1e-3);
    EXPECT_NEAR(top, 218, 1e-3);
    EXPECT_NEAR(bottom, 354.25f, 1e-3);
    int bits = 0;
    for (const auto& letter : WORD_MARK)
        for (auto row : letter) {
            EXPECT_LT(row, 32) << "a letter row has more than five columns";
            bits += std::popcount(row);
        }
    EXPECT_EQ(blocks.size(), static_cast<std::size_t>(bits));
}

TEST(StudioWordMark, LettersRiseOneAfterAnother) {
    // At 0.2 s the first letter is well on its way, the last has not started.
    auto blocks = word_mark_blocks(0.2f);
    float first_alpha = blocks.front().alpha, last_alpha = blocks.back().alpha;
    EXPECT_NEAR(first_alpha, 0.56f, 1e-4);
    EXPECT_EQ(last_alpha, 0.0f);
    // Letter 0 starts 38 units below its place.
    EXPECT_NEAR(word_mark_blocks(0.0f).front().rect.y, 218 + 38, 1e-3);
}

TEST(StudioTimeline, ArcStarAndFadeFollowTheClock) {
    EXPECT_EQ(arc_progress(0.26f), 0);
    EXPECT_NEAR(arc_progress(0.61f), 0.49f, 1e-4);
    EXPECT_EQ(arc_progress(1.22f), 1);
    EXPECT_EQ(star_size(0), 0);
    EXPECT_NEAR(star_size(1.22f), 26 + 3 * std::sin(7 * 1.22f), 1e-4);
    EXPECT_EQ(fade_alpha(1.75f), 0);
    EXPECT_NEAR(fade_alpha(2.0f), 0.714f, 1e-3);
    EXPECT_NEAR(fade_alpha(2.1f), 1, 1e-5);
    EXPECT_EQ(fade_alpha(2.5f), 1);
    auto start = arc_point(0), end = arc_point(1);
    EXPECT_FLOAT_EQ(start.x, 226);
    EXPECT_FLOAT_EQ(start.y, 367);
    EXPECT_FLOAT_EQ(end.x, 751);
    EXPECT_NEAR(end.y, 196.04f, 0.01f);
}

TEST(StudioTimeline, EndsAtTheSinglePrecisionLimitOrOnAnyPress) {
    shell::FrameInput none;
    EXPECT_FALSE(intro_finished(2.0999, none));
    EXPECT_FALSE(intro_finished(2.0999999, none));  // below the float 2.1 widened
    EXPECT_TRUE(intro_finished(static_cast<double>(2.1f), none));
    EXPECT_TRUE(intro_finished(2.2, none));
    shell::FrameInput key;
    key.any_key = true;
    EXPECT_TRUE(intro_finished(0.1, key));
    shell::FrameInput click;
    click.primary_pressed = true;
    EXPECT_TRUE(intro_finished(0.1, click));
    shell::FrameInput held;
    held.primary_held = true;  // a button already down when the intro began does not skip it
    EXPECT_FALSE(intro_finished(0.1, held));
}

// Frames drawn in a real window under the test display, read back from a capture.
class StudioFrames : public ::testing::Test {
protected:
    void TearDown() override {
        if (shell::window_is_open()) shell::close_window();
        std::filesystem::remove_all(folder_);
    }

    shell::Image render(float t, int w, int h) {
        if (!shell::window_is_open() || shell::window_size().x != w || shell::window_size().y != h) {
            if (shell::window_is_open()) shell::close_window();
            shell::WindowConfig config;
            config.title = "studio test";
            config.width = w;
            config.height = h;
            auto opened = shell::open_window(config);
            EXPECT_TRUE(opened) << (opened ? "" : opened.error());
        }
        shell::begin_frame();
        draw_intro_frame(t);
        auto path = folder_ / ("frame" + std::to_string(counter_++) + ".png");
        auto saved = shell::capture_frame(path);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error());
        shell::end_frame();
        auto image = shell::read_png_file(path);
        EXPECT_TRUE(image);
        return image ? *image : shell::Image{};
    }

    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("qlm-studio-" + std::to_string(::getpid()));
    int counter_ = 0;
};

bool near(shell::Color a, shell::Color b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(shell::Color c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST_F(StudioFrames, PreviewMomentShowsWordMarkArcAndStar) {
    auto img = render(PREVIEW_SECONDS, 1000, 600);
    ASSERT_EQ(img.width, 1000);
    ASSERT_EQ(img.height, 600);
    EXPECT_TRUE(near(img.pixel(5, 5), BACKGROUND, 0)) << show(img.pixel(5, 5));
    EXPECT_TRUE(near(img.pixel(995, 595), BACKGROUND, 0));
    // E's top-left and R's bottom-right blocks, the corners of the word-mark.
    EXPECT_TRUE(near(img.pixel(270, 220), kCream)) << show(img.pixel(270, 220));
    EXPECT_TRUE(near(img.pixel(730, 352), kCream)) << show(img.pixel(730, 352));
    // Just outside the word-mark: left of E, above it, below R's leg.
    EXPECT_TRUE(near(img.pixel(265, 230), BACKGROUND, 0)) << show(img.pixel(265, 230));
    EXPECT_TRUE(near(img.pixel(300, 214), BACKGROUND, 0)) << show(img.pixel(300, 214));
    // An unset bit inside E (row 1, column 2) stays background.
    EXPECT_TRUE(near(img.pixel(268 + 40, 218 + 17 + 8), BACKGROUND, 0));
    // The arc crosses below the word-mark.
    auto mid = arc_point(0.5f);
    EXPECT_TRUE(near(img.pixel(int(mid.x), int(mid.y)), GOLD)) << show(img.pixel(int(mid.x), int(mid.y)));
    EXPECT_TRUE(near(img.pixel(int(mid.x), int(mid.y) + 8), BACKGROUND, 0));
    // The star's four points around the arc's head, and nothing between them.
    auto head = arc_point(1);
    float z = star_size(PREVIEW_SECONDS);
    for (auto [dx, dy] : {std::pair{0.6f, 0.0f}, {0.0f, 0.6f}, {-0.6f, 0.0f}, {0.0f, -0.6f}}) {
        auto p = img.pixel(int(std::lround(head.x + dx * z)), int(std::lround(head.y + dy * z)));
        EXPECT_TRUE(near(p, GOLD)) << dx << "," << dy << ": " << show(p);
    }
    auto between = img.pixel(int(head.x + 0.5f * z), int(head.y + 0.5f * z));
    EXPECT_TRUE(near(between, BACKGROUND, 0)) << show(between);
}

TEST_F(StudioFrames, StartsEmptyAndFadesOut) {
    auto first = render(0.0f, 1000, 600);
    int foreign = 0;
    for (int y = 0; y < first.height; y += 3)
        for (int x = 0; x < first.width; x += 3) foreign += !near(first.pixel(x, y), BACKGROUND, 0);
    EXPECT_EQ(foreign, 0);

    auto faded = render(2.0f, 1000, 600);
    // 71 % of the way from cream to the fade colour (8, 27, 42 after truncation 7, 27, 42).
    auto letter = faded.pixel(270, 220);
    float a = fade_alpha(2.0f);
    shell::Color expected{static_cast<std::uint8_t>(255 * (1 - a) + 7 * a), static_cast<std::uint8_t>(243 * (1 - a) + 27 * a),
                          static_cast<std::uint8_t>(212 * (1 - a) + 42 * a), 255};
    EXPECT_TRUE(near(letter, expected, 4)) << show(letter) << " vs " << show(expected);
}

TEST_F(StudioFrames, DesignSpaceIsCentredInWideAndTallWindows) {
    // 1600 x 600: scale 1, the design space starts 300 pixels in.
    auto wide = render(PREVIEW_SECONDS, 1600, 600);
    EXPECT_TRUE(near(wide.pixel(570, 220), kCream)) << show(wide.pixel(570, 220));
    EXPECT_TRUE(near(wide.pixel(270, 220), BACKGROUND, 0));
    // 1000 x 1000: scale 1, 200 pixels above and below.
    auto tall = render(PREVIEW_SECONDS, 1000, 1000);
    EXPECT_TRUE(near(tall.pixel(270, 420), kCream)) << show(tall.pixel(270, 420));
    EXPECT_TRUE(near(tall.pixel(270, 220), BACKGROUND, 0));
    // 2000 x 1200: everything twice as large.
    auto big = render(PREVIEW_SECONDS, 2000, 1200);
    EXPECT_TRUE(near(big.pixel(2 * 268 + 3, 2 * 218 + 3), kCream)) << show(big.pixel(539, 439));
    EXPECT_TRUE(near(big.pixel(2 * 268 - 3, 2 * 218 + 3), BACKGROUND, 0));
}

TEST_F(StudioFrames, PreviewSavesItsPictureAndMakesTheFolder) {
    render(0, 1280, 720);  // opens the window at the size of the picture
    shell::begin_frame();
    auto path = folder_ / "target" / "brindle.png";
    auto saved = save_studio_preview(path);
    shell::end_frame();
    ASSERT_TRUE(saved) << saved.error();
    auto img = shell::read_png_file(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1280);
    EXPECT_EQ(img->height, 720);
}

}  // namespace
}  // namespace qlm::studio
