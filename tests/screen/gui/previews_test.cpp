// The five preview screens at the sizes players use: the colours the layout fixes must be
// where the layout puts them, in a normal, a wide and a tall window.
#include "stage.h"

#include "screen/palette.h"

#include <filesystem>

namespace qlm::screen::testing {
namespace {

using shell::rgb;

// Window pixel of design point (x, y) in `anchor`'s frame.
shell::Color at(const shell::Image& image, const Anchor& anchor, float x, float y) {
    return image.pixel(static_cast<int>(anchor.x + anchor.s * x), static_cast<int>(anchor.y + anchor.s * y));
}

class Previews : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        ASSERT_TRUE(window_.open(GetParam().first, GetParam().second)) << window_.error();
    }
    ScreenWindow window_;
};

TEST_P(Previews, ButtonsPanelAndStatusSitWhereTheLayoutSays) {
    const auto [w, h] = GetParam();
    const std::filesystem::path folder = std::filesystem::path(QLM_BINARY_DIR) / "screens";
    for (const PreviewCase& c : PREVIEWS) {
        SCOPED_TRACE(c.name);
        hub::HubState hub = staged_hub();
        StagedView view = staged_view(c.preview, hub, window_.resources());
        const shell::Image image = draw_frame(view);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        shell::write_png_file(folder / (std::string(c.name) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png"),
                              image);
        const ScreenLayout& l = view.layout;

        // The world status dot, 40 units from the left edge: online is mint.
        const float x0 = 40 - l.corner.x / l.corner.s;
        if (c.preview != Preview::News) { EXPECT_TRUE(near_colour(at(image, l.corner, x0, 564), MINT, 10)); }

        switch (c.preview) {
        case Preview::SignIn:
        case Preview::Error:
            // "Log in to Quellmoor" is lit (focus 0): hovered rim, hovered primary face.
            if (l.panel.s >= 1) {  // the rim is 2 units wide: too thin to probe below scale 1
                EXPECT_TRUE(near_colour(at(image, l.panel, 56.5f, 323), between(rgb(0xFFF0AD), rgb(0x9C6736), 0.51f), 12));
            }
            EXPECT_TRUE(near_colour(at(image, l.panel, 64, 330), between(rgb(0xE6503C), rgb(0x9D1025), 0.62f), 12));
            // "Create an account" is dark: secondary face, not hovered.
            EXPECT_TRUE(near_colour(at(image, l.panel, 64, 400), between(rgb(0x42304F), rgb(0x1C132D), 0.78f), 12));
            // The panel's field and its gold rim.
            EXPECT_TRUE(near_colour(at(image, l.panel, 40, 240), between(rgb(0x2B203A), rgb(0x130E23), 0.09f), 10));
            if (l.panel.s >= 1) {
                EXPECT_TRUE(near_colour(at(image, l.panel, 30.5f, 335), between(rgb(0xF7D690), rgb(0x9D6939), 0.5f), 14));
            }
            break;
        case Preview::Update: {
            // The fill ends at 58 + 0.64 * 284 = 239.8: fill before, dark track after.
            EXPECT_TRUE(near_colour(at(image, l.panel, 226, 349.5f), between(rgb(0xFFE89C), rgb(0xD88035), 0.28f), 14));
            const shell::Color track = at(image, l.panel, 252, 349);
            EXPECT_LT(track.r, 40);
            EXPECT_LT(track.g, 40);
            if (l.panel.s >= 1) { EXPECT_TRUE(near_colour(at(image, l.panel, 56.5f, 351), rgb(0xAF8152), 12)); }
            break;
        }
        case Preview::Ready:
            // "Play" is a primary button, not hovered, and the corner's "Log out" a secondary one.
            EXPECT_TRUE(near_colour(at(image, l.panel, 64, 450), between(rgb(0xC83737), rgb(0x790E27), 0.82f), 12));
            EXPECT_TRUE(near_colour(at(image, l.corner, 870, 570), between(rgb(0x42304F), rgb(0x1C132D), 0.77f), 12));
            {
                // The player's name in gold under the figure, centred on its foot point.
                int gold = 0;
                for (float y = 38; y <= 56; y += 0.5f)
                    for (float x = -60; x <= 60; x += 0.5f) gold += near_colour(at(image, l.figure, x, y), GOLD, 30);
                EXPECT_GT(gold, 40);
            }
            break;
        case Preview::News: {
            // The overlay's panel field over a dimmed window; the dialog's "Next" button.
            EXPECT_TRUE(near_colour(at(image, l.centre, 200, 300), between(rgb(0x2B203A), rgb(0x130E23), 0.52f), 10));
            EXPECT_TRUE(near_colour(at(image, l.centre, 665, 478), between(rgb(0x42304F), rgb(0x1C132D), 0.81f), 12));
            // The status dot lies under the dimming: 23 % of mint over the dark violet.
            const shell::Color dot = at(image, l.corner, x0, 564);
            EXPECT_TRUE(near_colour(dot, shell::color_from_floats(0.035f * 0.77f + 0.23f * 0x94 / 255.0f,
                                                                   0.016f * 0.77f + 0.23f * 0xEF / 255.0f,
                                                                   0.087f * 0.77f + 0.23f * 0xBC / 255.0f), 8));
            break;
        }
        }
        // The bottom fade: the last row is close to the deep violet whatever the picture.
        const shell::Color bottom = image.pixel(w / 2 + 7, h - 1);
        EXPECT_LT(bottom.r, 45);
        EXPECT_LT(bottom.g, 35);
        EXPECT_GT(bottom.b, bottom.g);
    }
}

// Pixels of two frames that differ by more than a level in some channel.
int differing_pixels(const shell::Image& a, const shell::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const shell::Color p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(p.r - q.r) > 1 || std::abs(p.g - q.g) > 1 || std::abs(p.b - q.b) > 1;
        }
    return n;
}

TEST(FrameTime, EveryAnimationOfAFrameRunsOnTheViewsSeconds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    ScreenWindow window;
    ASSERT_TRUE(window.open(1000, 600)) << window.error();
    hub::HubState hub = staged_hub();
    for (Preview preview : {Preview::Ready, Preview::SignIn}) {
        StagedView view = staged_view(preview, hub, window.resources());
        view.seconds = 3.0f;
        draw_frame(view);  // the figure's motion starts on the frame after the first
        const shell::Image first = draw_frame(view);
        // Real time goes on between the frames; only the view's reading may move anything.
        view.seconds = 3.4f;
        const shell::Image later = draw_frame(view);
        for (int i = 0; i < 4; ++i) draw_frame(view);
        view.seconds = 3.0f;
        const shell::Image again = draw_frame(view);
        EXPECT_EQ(differing_pixels(first, again), 0) << int(preview);
        EXPECT_GT(differing_pixels(first, later), 200) << int(preview);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Previews,
                         ::testing::Values(std::pair{1000, 600}, std::pair{2000, 600}, std::pair{600, 1000},
                                           std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace qlm::screen::testing
