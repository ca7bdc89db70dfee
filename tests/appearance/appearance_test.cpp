#include "appearance/appearance.h"

#include <gtest/gtest.h>

namespace qlm::appearance {
namespace {

constexpr Appearance D = DEFAULT_APPEARANCE;

Appearance with_skin(std::uint64_t skin) {
    Appearance a = D;
    a.skin = skin;
    return a;
}

struct ParseCase { const char* name; std::string_view text; Appearance expected; };
const ParseCase kParse[] = {
    {"empty value", "", D},
    {"largest of every field", "7,5,7,3,7,4,7,4,7", {7, 5, 7, 3, 7, 4, 7, 4, 7}},
    {"one past every limit", "8,6,8,4,8,5,8,5,8", D},
    {"plus sign, word, empty, out of range", "+3,x,,4", {3, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"space before the first digit", " 3", D},
    {"trailing space", "3 ", D},
    {"space after a plus", "+ 3", D},
    {"carriage return left on the line", "3,4\r", {3, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"twenty digits overflow", "18446744073709551616,1", {2, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"largest u64 fits, then fails the limit", "18446744073709551615,1", {2, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"twenty digits wrapping to 3 are not 3", "18446744073709551619", D},
    {"leading zeros", "00000000000000000000000000003,+00", {3, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"minus sign", "-1,-0", D},
    {"plus alone", "+,+", D},
    {"two plus signs", "++3", D},
    {"hexadecimal", "0x3", D},
    {"decimal point", "3.0,1e0", D},
    {"non-ASCII digit", "\xd9\xa3", D},
    {"embedded NUL", std::string_view("3\0", 2), D},
    {"missing tokens keep defaults", "5,4", {5, 4, 1, 0, 0, 0, 0, 0, 0}},
    {"tokens after the ninth ignored", "1,1,1,1,1,1,1,1,1,9,x,0", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"ninth token then garbage", "0,0,0,0,0,0,0,0,3,", {0, 0, 0, 0, 0, 0, 0, 0, 3}},
    {"only commas", ",,,,,,,,,,,,", D},
    {"zeros everywhere", "0,0,0,0,0,0,0,0,0", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"a rejected token does not shift the rest", "x,2,3", {2, 2, 3, 0, 0, 0, 0, 0, 0}},
};

TEST(ParseAppearance, AcceptsOnlyPlainNumbersWithinEachField) {
    EXPECT_EQ(D, (Appearance{2, 0, 1, 0, 0, 0, 0, 0, 0}));
    for (const ParseCase& c : kParse) EXPECT_EQ(parse_appearance(c.text), c.expected) << c.name;
}

TEST(ParseAppearance, EveryFieldHasItsOwnLimit) {
    for (std::size_t field = 0; field < APPEARANCE_FIELD_COUNT; ++field) {
        const std::uint64_t count = APPEARANCE_OPTION_COUNTS[field];
        std::string below, at;
        for (std::size_t k = 0; k < APPEARANCE_FIELD_COUNT; ++k) {
            below += (k == field ? std::to_string(count - 1) : std::string("x")) + ",";
            at += (k == field ? std::to_string(count) : std::string("x")) + ",";
        }
        const auto f = static_cast<AppearanceField>(field);
        EXPECT_EQ(field_value(parse_appearance(below), f), count - 1) << field;
        EXPECT_EQ(field_value(parse_appearance(at), f), field_value(D, f)) << field;
    }
}

TEST(AppearanceColour, PalettesByField) {
    const Appearance a{5, 3, 6, 2, 4, 1, 7, 3, 1};
    EXPECT_EQ(appearance_colour(a, AppearanceField::skin), 0x834732u);
    EXPECT_EQ(appearance_colour(a, AppearanceField::hair_colour), 0xC384EAu);
    EXPECT_EQ(appearance_colour(a, AppearanceField::robe_colour), 0xDE7840u);
    EXPECT_EQ(appearance_colour(a, AppearanceField::headwear_colour), 0xEAE2C6u);
    EXPECT_EQ(appearance_colour(a, AppearanceField::glow_colour), 0x76FFBEu);
    for (auto f : {AppearanceField::hair_style, AppearanceField::outfit, AppearanceField::headwear, AppearanceField::wand})
        EXPECT_EQ(appearance_colour(a, f), std::nullopt) << static_cast<int>(f);
    EXPECT_EQ(trim_colour(a), 0xEDA560u);
    EXPECT_EQ(appearance_colour(D, AppearanceField::skin), 0xE4A272u);
    EXPECT_EQ(appearance_colour(D, AppearanceField::hair_colour), 0x49291Eu);
}

TEST(AppearanceColour, LiningFollowsTheRobe) {
    const std::uint32_t linings[8] = {0x34235F, 0x591C3B, 0x173F51, 0x1A315E, 0x692736, 0x1B192C, 0x884877, 0x63577D};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(robe_lining(CLOTH_COLOURS[i]), linings[i]) << i;
    EXPECT_EQ(robe_lining(0x123456), 0x63577Du);
}

TEST(AppearanceColourDeathTest, IndexPastThePaletteStops) {
    EXPECT_DEATH(appearance_colour(with_skin(8), AppearanceField::skin), "palette");
}

}  // namespace
}  // namespace qlm::appearance
