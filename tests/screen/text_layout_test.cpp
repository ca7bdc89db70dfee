#include "screen/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace qlm::screen {
namespace {

// Every byte is `size * 0.5` units wide: easy to reason about, like a monospaced font.
float mono(std::string_view text, int size) { return static_cast<float>(text.size()) * size * 0.5f; }

TEST(WrapParagraph, LongestRunOfWholeWordsPerLine) {
    // At 15 one byte is 7.5 units; a limit of 75 holds 10 bytes.
    auto p = wrap_paragraph("  alpha beta gamma delta  ", 75, mono);
    EXPECT_EQ(p.size, 15);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"alpha beta", "gamma", "delta"}));
}

TEST(WrapParagraph, StepsDownToTheFirstSizeWithThreeLines) {
    // Four lines at 15 but three at 14: measured by a table keyed on size.
    MeasureWidth measure = [](std::string_view text, int size) {
        return static_cast<float>(text.size()) * (size == 15 ? 10.0f : 5.0f);
    };
    auto p = wrap_paragraph("aaaa bbbb cccc dddd eeee ffff", 45, measure);
    EXPECT_EQ(p.size, 14);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"aaaa bbbb", "cccc dddd", "eeee ffff"}));
}

TEST(WrapParagraph, StopsAtElevenEvenWhenStillTooLong) {
    std::map<int, int> calls;
    MeasureWidth measure = [&](std::string_view text, int size) {
        ++calls[size];
        return static_cast<float>(text.size()) * 10.0f;
    };
    auto p = wrap_paragraph("aa bb cc dd ee ff gg", 25, measure);
    EXPECT_EQ(p.size, 11);
    EXPECT_EQ(p.lines.size(), 4u);  // split stops taking lines at four
    EXPECT_EQ(calls.count(10), 0u);
    EXPECT_GT(calls[11], 0);
}

TEST(WrapParagraph, CutsAnOverlongWordIntoFittingPieces) {
    auto p = wrap_paragraph("abcdefghijklmnopqrstuvw", 75, mono);
    EXPECT_EQ(p.size, 15);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0], "abcdefghij");
    EXPECT_EQ(p.lines[1], "klmnopqrst");
    EXPECT_EQ(p.lines[2], "uvw");
    for (const auto& line : p.lines) EXPECT_LE(mono(line, p.size), 75);
}

TEST(WrapParagraph, KeepsAtLeastOneCharacterWhenNothingFits) {
    auto lines = split_lines("xyz", 1, 15, mono);
    EXPECT_EQ(lines, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(WrapParagraph, BlankTextHasNoLines) {
    EXPECT_TRUE(wrap_paragraph("   \t ", 100, mono).lines.empty());
    EXPECT_TRUE(wrap_paragraph("", 100, mono).lines.empty());
}

TEST(MessageLine, StepsThroughThirteenTwelveElevenThenTen) {
    struct Case { float at13, at12, at11; int size; };
    constexpr Case kCases[] = {
        {288, 280, 270, 13}, {289, 288, 270, 12}, {300, 289, 280, 11},
        {300, 295, 289, 10}, {1, 1, 1, 13},
    };
    for (const auto& c : kCases) {
        MeasureWidth measure = [&](std::string_view, int size) {
            return size == 13 ? c.at13 : size == 12 ? c.at12 : size == 11 ? c.at11 : 999.0f;
        };
        EXPECT_EQ(message_line_size("message", measure), c.size) << c.at13 << " " << c.at12 << " " << c.at11;
    }
}

TEST(FittedScale, FitsTheLimitAndNeverExceedsHalf) {
    EXPECT_FLOAT_EQ(fitted_scale(400, 178), 178.0f / 400.0f);
    EXPECT_FLOAT_EQ(fitted_scale(100, 178), 0.5f);
    EXPECT_FLOAT_EQ(fitted_scale(0, 178), 0.5f);
    EXPECT_FLOAT_EQ(fitted_scale(356, 178), 0.5f);
    EXPECT_FLOAT_EQ(fitted_scale(10000, 288), 0.0288f);
}

TEST(CrispPlacement, RasterSizeFollowsTheWindowScaleWithinItsClamp) {
    struct Case { float window_scale, display_scale; int font_size; float scale; };
    constexpr Case kCases[] = {
        {1, 1, 14, 1}, {3, 1, 28, 0.5f}, {0.5f, 1, 12, 14.0f / 12}, {1, 2, 14, 1}, {1.5f, 1, 21, 14.0f / 21},
    };
    for (const auto& c : kCases) {
        float pixel = 1.0f / (c.window_scale * c.display_scale);
        auto p = crisp_placement(10.3f, 20.6f, 14, pixel, c.display_scale);
        EXPECT_EQ(p.font_size, c.font_size) << c.window_scale;
        EXPECT_FLOAT_EQ(p.scale, c.scale) << c.window_scale;
    }
}

TEST(CrispPlacement, SnapsTheOriginToWholeDevicePixels) {
    auto p = crisp_placement(10.3f, 20.5f, 14, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 21);  // halves go away from zero
    auto retina = crisp_placement(10.3f, 20.2f, 14, 0.5f, 2);
    EXPECT_FLOAT_EQ(retina.x, 10.5f);
    EXPECT_FLOAT_EQ(retina.y, 20.0f);
    auto negative = crisp_placement(-3.5f, -0.4f, 14, 1, 1);
    EXPECT_FLOAT_EQ(negative.x, -4);
    EXPECT_FLOAT_EQ(negative.y, 0);
}

TEST(PercentText, RoundsHalvesToEven) {
    struct Case { float progress; const char* text; };
    constexpr Case kCases[] = {
        {0.64f, "64%"}, {1.0f, "100%"}, {1.5f, "150%"}, {0.125f, "12%"}, {0.375f, "38%"},
        {0.005f, "0%"}, {0.015625f, "2%"}, {0.0001f, "0%"},
    };
    for (const auto& c : kCases) EXPECT_EQ(percent_text(c.progress), c.text) << c.progress;
}

}  // namespace
}  // namespace qlm::screen
