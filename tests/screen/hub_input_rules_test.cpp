#include "screen/hub_input.h"

#include <gtest/gtest.h>

namespace qlm::screen {
namespace {

constexpr DesignPoint kNowhere{-500, -500};
constexpr DesignPoint kLeftArrow{295, 216};
constexpr DesignPoint kRightArrow{314, 231};  // the arrow's corner: edges count
constexpr DesignPoint kCard{100, 300};
constexpr DesignPoint kReadNotes{60, 380};
constexpr DesignPoint kPlay{200, 430};
constexpr DesignPoint kClose{777, 125};
constexpr DesignPoint kInsideDialog{500, 300};
constexpr DesignPoint kOutsideDialog{150, 300};
constexpr DesignPoint kPrevious{213, 491};
constexpr DesignPoint kNext{700, 460};

HubKeys keys(bool left, bool right, bool escape, bool n) { return {left, right, escape, n}; }

TEST(HubInputClosed, ArrowsAndKeysTurnStoriesWithoutConsuming) {
    struct Case { const char* name; std::size_t index, count; DesignPoint pointer; bool clicked; HubKeys keys; std::size_t expected; };
    const Case kCases[] = {
        {"left arrow click", 1, 3, kLeftArrow, true, {}, 0},
        {"left wraps to the last", 0, 3, kLeftArrow, true, {}, 2},
        {"right arrow edge", 2, 3, kRightArrow, true, {}, 0},
        {"Left key", 0, 3, kNowhere, false, keys(true, false, false, false), 2},
        {"Right key", 0, 3, kNowhere, false, keys(false, true, false, false), 1},
        {"Left before Right", 1, 3, kNowhere, false, keys(true, true, false, false), 0},
        {"one story stays", 0, 1, kLeftArrow, true, {}, 0},
        {"one story, Right", 0, 1, kNowhere, false, keys(false, true, false, false), 0},
        {"hover alone does nothing", 1, 3, kLeftArrow, false, {}, 1},
    };
    for (const auto& c : kCases) {
        auto out = apply_hub_input({c.index, c.count, false}, c.pointer, kNowhere, c.clicked, c.keys);
        EXPECT_EQ(out.cursor.index, c.expected) << c.name;
        EXPECT_FALSE(out.cursor.notes_open) << c.name;
        EXPECT_FALSE(out.consumed) << c.name;
        EXPECT_TRUE(out.preview_drag) << c.name;
    }
}

TEST(HubInputClosed, CardClickOrNOpensTheOverlayAndConsumes) {
    for (auto [pointer, clicked, n] : {std::tuple{kCard, true, false}, std::tuple{kReadNotes, true, false},
                                       std::tuple{kNowhere, false, true}, std::tuple{DesignPoint{48, 393}, true, false}}) {
        auto out = apply_hub_input({1, 3, false}, pointer, kNowhere, clicked, keys(false, false, false, n));
        EXPECT_TRUE(out.cursor.notes_open);
        EXPECT_TRUE(out.consumed);
        EXPECT_TRUE(out.end_drag);
        EXPECT_FALSE(out.preview_drag);
        EXPECT_EQ(out.cursor.index, 1u);
    }
}

TEST(HubInputClosed, PlayAndEscapeAreLeftToTheFrameLoop) {
    auto play = apply_hub_input({0, 3, false}, kPlay, kNowhere, true, {});
    EXPECT_FALSE(play.cursor.notes_open);
    EXPECT_FALSE(play.consumed);
    auto escape = apply_hub_input({0, 3, false}, kNowhere, kNowhere, false, keys(false, false, true, false));
    EXPECT_FALSE(escape.consumed);
    EXPECT_TRUE(escape.preview_drag);
}

TEST(HubInputOpen, EveryInputIsConsumed) {
    struct Case { const char* name; DesignPoint centre; bool clicked; HubKeys keys; bool open; std::size_t index; };
    const Case kCases[] = {
        {"Escape closes", kInsideDialog, false, keys(false, false, true, false), false, 1},
        {"Escape wins over a click on Next", kNext, true, keys(false, false, true, false), false, 1},
        {"close box", kClose, true, {}, false, 1},
        {"outside the dialog", kOutsideDialog, true, {}, false, 1},
        {"inside, between buttons", kInsideDialog, true, {}, true, 1},
        {"Previous edge", kPrevious, true, {}, true, 0},
        {"Next", kNext, true, {}, true, 2},
        {"Left with a click on Next", kNext, true, keys(true, false, false, false), true, 0},
        {"Right key", kInsideDialog, false, keys(false, true, false, false), true, 2},
        {"Left key", kInsideDialog, false, keys(true, false, false, false), true, 0},
        {"N does nothing", kInsideDialog, false, keys(false, false, false, true), true, 1},
        {"nothing at all", kNowhere, false, {}, true, 1},
    };
    for (const auto& c : kCases) {
        auto out = apply_hub_input({1, 3, true}, kCard, c.centre, c.clicked, c.keys);
        EXPECT_TRUE(out.consumed) << c.name;
        EXPECT_FALSE(out.preview_drag) << c.name;
        EXPECT_EQ(out.cursor.notes_open, c.open) << c.name;
        EXPECT_EQ(out.cursor.index, c.index) << c.name;
    }
}

TEST(HubInputOpen, PagesWrapBothWays) {
    auto back = apply_hub_input({0, 3, true}, kNowhere, kPrevious, true, {});
    EXPECT_EQ(back.cursor.index, 2u);
    auto forth = apply_hub_input({2, 3, true}, kNowhere, kNext, true, {});
    EXPECT_EQ(forth.cursor.index, 0u);
}

}  // namespace
}  // namespace qlm::screen
