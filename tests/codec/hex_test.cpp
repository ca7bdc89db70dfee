// Hex text: lower-case out, either case in, and exact lengths only.
#include "codec/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qlm::codec {
namespace {

TEST(Hex, EncodesEveryByteAsTwoLowerCaseDigits) {
    std::array<std::byte, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::byte(i);
    auto text = hex_encode(all);
    ASSERT_EQ(text.size(), 512u);
    EXPECT_EQ(text.substr(0, 8), "00010203");
    EXPECT_EQ(text.substr(2 * 0x9f, 4), "9fa0");
    EXPECT_EQ(text.substr(508), "feff");
    EXPECT_EQ(hex_encode({}), "");

    std::array<std::byte, 256> back{};
    ASSERT_TRUE(hex_decode(text, back));
    EXPECT_EQ(back, all);
}

TEST(Hex, DecodesEitherCaseAndRefusesAnythingElse) {
    struct Case { std::string text; bool ok; };
    const Case cases[] = {
        {"a1B2", true}, {"A1b2", true}, {"a1b", false}, {"a1b2c3", false},
        {"g1b2", false}, {"a1 2", false}, {"0x12", false}, {"", false},
    };
    for (const auto& c : cases) {
        std::array<std::byte, 2> out{};
        EXPECT_EQ(hex_decode(c.text, out), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(out, (std::array<std::byte, 2>{std::byte(0xa1), std::byte(0xb2)})) << c.text;
    }
    static_assert(hex_value('F') == 15u && hex_value('0') == 0u && !hex_value('/') && !hex_value('G'));
}

}  // namespace
}  // namespace qlm::codec
