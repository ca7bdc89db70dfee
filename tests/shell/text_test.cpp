// Text lands where measuring says it does, at the size it was asked for.
#include "shell_fixture.h"

#include <climits>

namespace qlm::shell::testing {
namespace {

constexpr Color INK = rgb(0xFFFFFF);

struct Ink {
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    bool any() const { return right >= left; }
};

Ink ink_box(const Image& image) {
    Ink box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (near_colour(image.pixel(x, y), BACKGROUND, 24)) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST_F(ShellTest, TextIsDrawnInsideItsMeasuredBox) {
    struct Case {
        const char* text;
        int size;
        float scale;
    };
    const Case cases[] = {{"Quellmoor", 24, 1.0f}, {"Log in", 40, 0.5f}, {"Hg|y", 17, 1.0f}, {"W", 60, 1.5f}};
    const Font& font = builtin_font();
    ASSERT_TRUE(font.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clear(BACKGROUND);
        const float x = 20, baseline = 150;
        TextMetrics m = measure_text(font, c.text, c.size, c.scale);
        EXPECT_GT(m.width, 0);
        EXPECT_GE(m.height, c.size * c.scale * 0.9f);  // the line box covers the em
        EXPECT_LE(m.height, c.size * c.scale * 1.5f);
        EXPECT_GT(m.baseline, 0);
        EXPECT_LT(m.baseline, m.height);
        draw_text(font, c.text, {x, baseline}, c.size, c.scale, INK);
        Ink ink = ink_box(frame());
        ASSERT_TRUE(ink.any());
        const float top = baseline - m.baseline, bottom = top + m.height;
        EXPECT_GE(ink.left, x - 2);
        EXPECT_LE(ink.right, x + m.width + 2);
        EXPECT_GE(ink.top, top - 1);
        EXPECT_LE(ink.bottom, bottom + 1);
        EXPECT_LT(ink.top, baseline - c.size * c.scale * 0.5f);  // capitals reach well above the baseline
    }
}

TEST_F(ShellTest, MeasuresScaleWithSizeAndScale) {
    const Font& font = builtin_font();
    TextMetrics base = measure_text(font, "Launcher v1.0.16", 20, 1);
    TextMetrics half = measure_text(font, "Launcher v1.0.16", 20, 0.5f);
    TextMetrics longer = measure_text(font, "Launcher v1.0.16 and more", 20, 1);
    EXPECT_FLOAT_EQ(half.width, base.width / 2);
    EXPECT_FLOAT_EQ(half.height, base.height / 2);
    EXPECT_GT(longer.width, base.width);
    EXPECT_FLOAT_EQ(measure_text(font, "", 20, 1).width, 0);
    EXPECT_FLOAT_EQ(measure_text(font, "abc", 0, 1).width, 0);
    EXPECT_FLOAT_EQ(measure_text(font, "abc", -3, 1).height, 0);
    EXPECT_EQ(raster_size(14), 14);  // display scale 1 here
    // Broken UTF-8 measures and draws like replacement characters instead of failing.
    EXPECT_GT(measure_text(font, "\xff\xc3", 20, 1).width, 0);
    draw_text(font, "\xff\xc3(", {10, 50}, 20, 1, INK);
}

TEST_F(ShellTest, LoadedFontDrawsAndGarbageDoesNot) {
    std::vector<unsigned char> garbage(1000, 7);
    auto bad = load_font(garbage);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "The font file is not a font this program can read.");
    EXPECT_FALSE(load_font({}));
    EXPECT_FLOAT_EQ(measure_text(Font{}, "abc", 20, 1).width, 0);
}

TEST_F(ShellTest, PrefilledGlyphsDrawTheSameAsOnDemand) {
    const Font& font = builtin_font();
    draw_text(font, "Ready", {10, 40}, 20, 1, INK);
    Image on_demand = frame();
    close_window();
    WindowConfig config;
    config.title = "Shell Test Window";
    config.width = WIDTH;
    config.height = HEIGHT;
    ASSERT_TRUE(open_window(config));
    prefill_glyphs(font, raster_size(20), PRINTABLE_ASCII);
    begin_frame();
    clear(BACKGROUND);
    int calls_before = frame_stats().draw_calls;
    draw_text(font, "Ready", {10, 40}, 20, 1, INK);
    Image prefilled = frame();
    EXPECT_EQ(frame_stats().draw_calls, calls_before + 1);
    ASSERT_EQ(prefilled.rgba.size(), on_demand.rgba.size());
    EXPECT_EQ(prefilled.rgba, on_demand.rgba);  // also: a reopened window re-rasterises its glyphs
}

}  // namespace
}  // namespace qlm::shell::testing
