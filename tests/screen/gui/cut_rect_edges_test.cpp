// A window without multisampling still shows the widgets' rims blended: a cut-corner shape's
// edge pixels take the colour four samples would give them.
#include "screen/widgets.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qlm::screen {
namespace {

// The red channel along row `y` from x = 4 to 16 of a white cut rectangle whose left edge is
// at `left`, drawn on black in a window of `samples`.
std::vector<int> left_rim(int samples, float left, int y, int& window_samples) {
    shell::WindowConfig config;
    config.title = "cut rect edges";
    config.width = 64;
    config.height = 64;
    config.samples = samples;
    config.software_samples = samples;
    auto opened = shell::open_window(config);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    if (!opened) return {};
    window_samples = shell::framebuffer_samples();
    shell::begin_frame();
    shell::set_default_camera();
    shell::clear(shell::rgb(0x000000));
    draw_cut_rect({left, 8, 40, 40}, 6, shell::rgb(0xFFFFFF), shell::rgb(0xFFFFFF));
    auto frame = shell::read_frame();
    shell::end_frame();
    shell::close_window();
    EXPECT_TRUE(frame);
    std::vector<int> reds;
    if (frame)
        for (int x = 4; x <= 16; ++x) reds.push_back(frame->pixel(x, y).r);
    return reds;
}

TEST(CutRectEdges, ASingleSampleWindowBlendsTheRimAsFourSamplesDo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    struct Case {
        float left;
        int y;  // 28: the straight side; 10: across the cut corner
    };
    const Case cases[] = {{10.0f, 28}, {10.25f, 28}, {10.5f, 28}, {10.75f, 28}, {10.4f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "left " << c.left << ", row " << c.y);
        int four = 0, one = 0;
        const std::vector<int> multisampled = left_rim(4, c.left, c.y, four);
        const std::vector<int> single = left_rim(0, c.left, c.y, one);
        ASSERT_EQ(four, 4);
        ASSERT_EQ(one, 1);
        ASSERT_EQ(single.size(), multisampled.size());
        int blended = 0;
        for (std::size_t i = 0; i < single.size(); ++i) {
            EXPECT_NEAR(single[i], multisampled[i], c.y == 28 ? 12 : 40) << "x " << 4 + i;
            blended += single[i] > 20 && single[i] < 235;
        }
        // Off a pixel boundary the rim has a pixel between black and white, as four samples give.
        if (c.left != 10.0f) { EXPECT_GE(blended, 1); }
    }
}

}  // namespace
}  // namespace qlm::screen
