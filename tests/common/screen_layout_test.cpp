#include "common/screen_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace qlm {
namespace {

TEST(ScreenLayout, DesignSizeIsIdentity) {
    auto l = compute_screen_layout(1000, 600);
    EXPECT_FLOAT_EQ(l.panel.s, 1);
    EXPECT_FLOAT_EQ(l.centre.x, 0);
    EXPECT_FLOAT_EQ(l.centre.y, 0);
    EXPECT_FLOAT_EQ(l.panel.x, 0);
    EXPECT_FLOAT_EQ(l.panel.y, 0);
    EXPECT_FLOAT_EQ(l.figure.x, 613);
    EXPECT_FLOAT_EQ(l.figure.y, 474);
    EXPECT_FLOAT_EQ(l.corner.x, 0);
    EXPECT_NEAR(l.crop_width, 1, 1e-6);
    EXPECT_NEAR(l.crop_height, 1.5987903 / (1000.0 / 600), 1e-5);
}

TEST(ScreenLayout, WideWindowCropsTopAndBottomAroundTheFocus) {
    auto l = compute_screen_layout(2000, 600);
    EXPECT_FLOAT_EQ(l.panel.s, 1);
    EXPECT_FLOAT_EQ(l.panel.x, 200);
    EXPECT_FLOAT_EQ(l.corner.x, 1000);
    EXPECT_FLOAT_EQ(l.crop_width, 1);
    float height = 1.5987903f / (2000.0f / 600.0f);
    EXPECT_NEAR(l.crop_height, height, 1e-6);
    EXPECT_NEAR(l.crop_v, (1 - height) * 0.71f, 1e-6);
}

TEST(ScreenLayout, TallWindowCropsSidesAndRoundsHalvesAway) {
    auto l = compute_screen_layout(1001, 1200);
    EXPECT_FLOAT_EQ(l.panel.s, 1.001f);
    EXPECT_FLOAT_EQ(l.figure.x, 614);  // 613.613
    EXPECT_LT(l.crop_width, 1);
    EXPECT_FLOAT_EQ(l.crop_height, 1);
    EXPECT_NEAR(l.crop_u, (1 - l.crop_width) * 0.613f, 1e-6);
}

TEST(ScreenLayout, ScaleHasAFloorAndIgnoresOneNan) {
    EXPECT_FLOAT_EQ(compute_screen_layout(0, 0).panel.s, 0.01f);
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(compute_screen_layout(nan, 1200).panel.s, 2);
    EXPECT_FLOAT_EQ(compute_screen_layout(nan, nan).panel.s, 0.01f);
}

TEST(ScreenLayout, ContainsIncludesEdges) {
    constexpr Rect button{56, 298, 288, 50};
    EXPECT_TRUE(button.contains({56, 298}));
    EXPECT_TRUE(button.contains({344, 348}));
    EXPECT_FALSE(button.contains({55.99f, 300}));
    EXPECT_FALSE(button.contains({100, 348.01f}));
    auto p = to_design(Anchor{100, 50, 2}, 300, 150);
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 50);
}

}  // namespace
}  // namespace qlm
