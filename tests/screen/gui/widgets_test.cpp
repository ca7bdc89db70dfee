// The widget kit drawn alone at scale 1, so its geometry can be read off single pixels.
#include "stage.h"

#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace qlm::screen::testing {
namespace {

using shell::rgb;

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        ASSERT_TRUE(window_.open(500, 300)) << window_.error();
        shell::begin_frame();
        shell::set_default_camera();
        shell::clear(rgb(0x000000));
    }
    // Draws in design units of scale `s` from the window's top-left corner.
    void zoom(float s) {
        scale_ = s;
        ScreenLayout layout = compute_screen_layout(500, 300);
        set_frame_camera(layout, Anchor{0, 0, s});
    }
    // The pixel under design point (x, y).
    shell::Color at(const shell::Image& image, float x, float y) const {
        return image.pixel(static_cast<int>(x * scale_), static_cast<int>(y * scale_));
    }
    float scale_ = 1;
    shell::Image frame() {
        auto image = shell::read_frame();
        EXPECT_TRUE(image);
        shell::end_frame();
        return image ? *image : shell::Image{};
    }
    ScreenWindow window_;
};

TEST_F(Widgets, ButtonsWiderThan230GetStars) {
    const shell::Font& font = display_font(window_.resources());
    zoom(2);
    draw_button(font, {5, 10, 230, 44}, "", ButtonRole::Secondary, false);
    draw_button(font, {5, 80, 231, 44}, "", ButtonRole::Secondary, false);
    const shell::Image image = frame();
    // A star's arms meet at (x + 23, cy): gold only on the wide button.
    EXPECT_FALSE(near_colour(at(image, 28.3f, 32.3f), GOLD, 40));
    EXPECT_TRUE(near_colour(at(image, 28.3f, 102.3f), GOLD, 40));
    EXPECT_TRUE(near_colour(at(image, 5 + 231 - 23 + 0.3f, 102.3f), GOLD, 40));
}

TEST_F(Widgets, CutRectCutsItsCornersAndShadesTopToBottom) {
    draw_cut_rect({100, 100, 200, 100}, 20, rgb(0xFF0000), rgb(0x0000FF));
    const shell::Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(101, 101), rgb(0x000000), 4));  // cut away
    EXPECT_TRUE(near_colour(image.pixel(298, 198), rgb(0x000000), 4));
    EXPECT_TRUE(near_colour(image.pixel(200, 100), rgb(0xFE0000), 6));
    EXPECT_TRUE(near_colour(image.pixel(200, 150), between(rgb(0xFF0000), rgb(0x0000FF), 0.505f), 6));
    EXPECT_TRUE(near_colour(image.pixel(101, 150), between(rgb(0xFF0000), rgb(0x0000FF), 0.505f), 6));
    EXPECT_TRUE(near_colour(image.pixel(200, 199), rgb(0x0000FE), 6));
}

TEST_F(Widgets, PanelFrameHasItsRimFieldAndGems) {
    draw_panel_frame({50, 50, 300, 200});
    const shell::Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(50, 150), between(rgb(0xF7D690), rgb(0x9D6939), 0.5025f), 8));  // gold rim
    EXPECT_TRUE(near_colour(image.pixel(200, 150), between(rgb(0x2B203A), rgb(0x130E23), 0.5f), 6));   // field
    EXPECT_TRUE(near_colour(image.pixel(55, 150), rgb(0x826043), 8));                                  // inner line
    // The gem's stone below its light, on both edges.
    EXPECT_TRUE(near_colour(image.pixel(200, 55), rgb(0x8E1231), 10));
    EXPECT_TRUE(near_colour(image.pixel(200, 255), rgb(0x8E1231), 10));
    EXPECT_TRUE(near_colour(image.pixel(200, 49), rgb(0xEE3551), 14));
    // The beads 22 units to either side.
    EXPECT_TRUE(near_colour(image.pixel(178, 50), GOLD, 30));
    EXPECT_TRUE(near_colour(image.pixel(222, 250), GOLD, 30));
}

TEST_F(Widgets, ArrowButtonsChangeLookWhenHovered) {
    zoom(4);
    draw_arrow_button({5, 20, 30, 30}, -1, false);
    draw_arrow_button({70, 20, 30, 30}, +1, true);
    const shell::Image image = frame();
    // R = 12.9 around the centre: a ring 1.3 units wide, then the face.
    EXPECT_TRUE(near_colour(at(image, 20, 35 - 12.25f), rgb(0xB58A58), 12));
    EXPECT_TRUE(near_colour(at(image, 85, 35 - 12.25f), rgb(0xFFDC8A), 12));
    EXPECT_TRUE(near_colour(at(image, 20, 35 + 8), rgb(0x1D142D), 6));
    EXPECT_TRUE(near_colour(at(image, 85, 35 + 8), rgb(0x573455), 6));
    // The chevron's tip is on the middle line, 2 units left of centre or 2 right.
    EXPECT_TRUE(near_colour(at(image, 20 - 1.6f, 35), GOLD, 30));
    EXPECT_TRUE(near_colour(at(image, 20 + 2.6f, 35), rgb(0x1D142D), 10));
    EXPECT_TRUE(near_colour(at(image, 85 + 1.6f, 35), CREAM, 30));
    EXPECT_TRUE(near_colour(at(image, 85 - 2.6f, 35), rgb(0x573455), 10));
}

}  // namespace
}  // namespace qlm::screen::testing
