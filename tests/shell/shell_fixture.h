// A real window for each test, and helpers to look at what was drawn.
#pragma once

#include "shell/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qlm::shell::testing {

inline constexpr int WIDTH = 320;
inline constexpr int HEIGHT = 240;
inline constexpr Color BACKGROUND = rgb(0x102030);

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        WindowConfig config;
        config.title = window_title();
        config.width = WIDTH;
        config.height = HEIGHT;
        auto opened = open_window(config);
        ASSERT_TRUE(opened) << opened.error();
        begin_frame();
        clear(BACKGROUND);
    }
    void TearDown() override { close_window(); }

    virtual std::string window_title() const { return "Shell Test Window"; }

    // The frame drawn so far, flushed and resolved.
    Image frame() {
        auto image = read_frame();
        EXPECT_TRUE(image) << (image ? "" : image.error());
        return image ? *image : Image{};
    }
};

// Colours within `tolerance` per channel (alpha ignored: the window has none).
inline ::testing::AssertionResult near_colour(Color actual, Color expected, int tolerance = 2) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                             << ") wanted (" << int(expected.r) << ", " << int(expected.g) << ", "
                                             << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace qlm::shell::testing
