// Fonts: missing or broken files leave a font absent, and every text role still has one.
#include "stage.h"

#include "build_settings.h"
#include "screen/text.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace qlm::screen::testing {
namespace {

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        ASSERT_TRUE(window_.open(400, 240)) << window_.error();
    }
    ScreenWindow window_;
};

TEST_F(Fonts, MissingOrBrokenFilesAreAbsent) {
    constexpr std::array<int, 2> sizes = {12, 14};
    EXPECT_FALSE(load_windows_font("/nonexistent/arial.ttf", sizes));
    const auto junk = std::filesystem::temp_directory_path() / "qlm-screen-not-a-font.ttf";
    std::ofstream(junk) << "this is not a TrueType file";
    EXPECT_FALSE(load_windows_font(junk.string(), sizes));
    std::filesystem::remove(junk);
    EXPECT_FALSE(load_windows_font(std::filesystem::temp_directory_path().string(), sizes));  // a folder
    EXPECT_TRUE(load_windows_font(build::FONT_REGULAR, sizes));
}

TEST_F(Fonts, EachRoleFallsBackInItsOrder) {
    ScreenResources r;
    EXPECT_EQ(&regular_font(r), &shell::builtin_font());
    EXPECT_EQ(&bold_font(r), &shell::builtin_font());
    EXPECT_EQ(&display_font(r), &shell::builtin_font());
    r.bold = load_windows_font(build::FONT_BOLD, {});
    ASSERT_TRUE(r.bold);
    EXPECT_EQ(&display_font(r), &*r.bold);  // titles use the bold font when the serif is missing
    EXPECT_EQ(&regular_font(r), &shell::builtin_font());
    r.display = load_windows_font(build::FONT_DISPLAY, {});
    ASSERT_TRUE(r.display);
    EXPECT_EQ(&display_font(r), &*r.display);
}

TEST_F(Fonts, LoadedResourcesHaveTheBuildsFonts) {
    const ScreenResources& r = window_.resources();
    EXPECT_TRUE(r.regular);
    EXPECT_TRUE(r.bold);
    EXPECT_TRUE(r.display);
    EXPECT_EQ(r.background.width(), 1586);
    EXPECT_EQ(r.background.height(), 992);
    EXPECT_EQ(r.logo.width(), 1100);
    EXPECT_EQ(r.logo.height(), 440);
}

TEST_F(Fonts, CrispTextLandsOnItsBaselineAtItsSize) {
    const shell::Font& font = regular_font(window_.resources());
    shell::begin_frame();
    shell::set_default_camera();
    shell::clear(shell::rgb(0x000000));
    draw_crisp_text("HHHH", font, 20.4f, 100.4f, 14, shell::rgb(0xFFFFFF));
    shell::draw_text(font, "HHHH", {20.5f, 150}, 14, 1.0f, shell::rgb(0xFFFFFF));  // the same, unsnapped
    auto image = shell::read_frame();
    shell::end_frame();
    ASSERT_TRUE(image);
    // Capital H stands on the baseline (y 100) and is about 0.72 * 14 units tall.
    int top = 1000, bottom = -1, left = 1000;
    for (int y = 80; y < 110; ++y)
        for (int x = 10; x < 80; ++x)
            if (image->pixel(x, y).r > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    EXPECT_EQ(bottom, 99);
    EXPECT_NEAR(bottom - top + 1, 10, 1);
    EXPECT_NEAR(left, 21, 1);
    // Snapped: the stems are solid white, not smeared over two columns.
    int brightest = 0, smeared = 0;
    for (int x = 18; x < 30; ++x) {
        brightest = std::max<int>(brightest, image->pixel(x, 95).r);
        smeared = std::max<int>(smeared, image->pixel(x, 145).r);
    }
    EXPECT_GE(brightest, 235);
    EXPECT_LT(smeared, brightest - 30);
}

}  // namespace
}  // namespace qlm::screen::testing
