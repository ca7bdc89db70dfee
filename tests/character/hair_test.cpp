// Hair and headwear: the flipped pointed-hat tip, no hair for style 5, no tuck without
// headwear, the tuck itself, the drape, and the highlight colour rule.
#include "accessories/hair.h"
#include "accessories/headwear.h"
#include "mesh/smooth/deform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace qlm::accessories {
namespace {

using mesh::MeshBuilder;
using mesh::Vec3;

std::size_t vertex_count(const MeshBuilder& builder) {
    std::size_t n = 0;
    for (const auto& chunk : builder.chunks) n += chunk.vertices.size();
    return n;
}

// Mean x of the vertices high above the head, where only the hat's tip reaches.
float tip_centre_x(const MeshBuilder& builder) {
    float sum = 0;
    int n = 0;
    for (const auto& chunk : builder.chunks)
        for (const auto& v : chunk.vertices)
            if (v.position.y > 0.62f) sum += v.position.x, ++n;
    return n ? sum / n : 0;
}

TEST(PointedHat, TipFlipsForExactlyOneAppearance) {
    EXPECT_EQ(pointed_tip_side(FLIPPED_TIP_APPEARANCE), 1.0f);
    EXPECT_EQ(pointed_tip_side(Appearance{}), -1.0f);
    // Each single-field change of the one look droops the tip to the right again.
    for (std::size_t field = 0; field < appearance::APPEARANCE_FIELD_COUNT; ++field) {
        Appearance a = FLIPPED_TIP_APPEARANCE;
        std::uint64_t* values = &a.skin;
        values[field] = (values[field] + 1) % appearance::APPEARANCE_OPTION_COUNTS[field];
        EXPECT_EQ(pointed_tip_side(a), -1.0f) << field;
    }
    MeshBuilder flipped, usual;
    build_headwear(flipped, FLIPPED_TIP_APPEARANCE);
    Appearance same_hat = FLIPPED_TIP_APPEARANCE;
    same_hat.skin = 3;
    build_headwear(usual, same_hat);
    // The drooping tip is all that rises above the crown's point: its middle shows the side.
    EXPECT_GT(tip_centre_x(flipped), 0.15f);
    EXPECT_LT(tip_centre_x(usual), -0.15f);
    EXPECT_NEAR(tip_centre_x(flipped), -tip_centre_x(usual), 1e-3f);
}

TEST(Hair, StyleFiveBuildsNoHair) {
    Appearance bald;
    bald.hair_style = BALD;
    for (std::uint64_t headwear = 0; headwear < 5; ++headwear) {
        bald.headwear = headwear;
        MeshBuilder builder;
        build_fitted_hair(builder, bald, {}, {});
        build_hair(builder, bald, {}, HairPass::Back);
        build_hair(builder, bald, {}, HairPass::Front);
        EXPECT_EQ(vertex_count(builder), 0u) << headwear;
    }
    for (std::uint64_t style = 0; style < BALD; ++style) {
        Appearance a;
        a.hair_style = style;
        MeshBuilder builder;
        build_fitted_hair(builder, a, {}, {{}, {0, 0.77f, 0.014f}});
        EXPECT_GT(vertex_count(builder), 1000u) << style;
    }
}

TEST(Hair, NoHeadwearNoTuck) {
    Appearance bare;
    bare.headwear = NO_HEADWEAR;
    Appearance hatted;
    const HeadPlacement head{{}, {0, 0.77f, 0.014f}};
    const Vec3 above_band[] = {{0.3f, 0.2f, 0}, {0, 0.25f, -0.29f}, {0.21f, 0.3f, 0.2f}};
    for (Vec3 p : above_band) {
        Vec3 kept = fit_hair(p, bare, head);
        EXPECT_EQ(std::memcmp(&kept, &p, sizeof p), 0);
        Vec3 tucked = fit_hair(p, hatted, head);
        EXPECT_LT(std::hypot(tucked.x, tucked.z), std::hypot(p.x, p.z) - 0.01f);
        EXPECT_LT(std::hypot(tucked.x, tucked.z), 0.273f + 0.0081f);
        EXPECT_EQ(tucked.y, p.y);
    }
    // Below the band a hat leaves the hair as it is.
    Vec3 low{0.3f, 0.0f, 0};
    Vec3 same = fit_hair(low, hatted, head);
    EXPECT_EQ(std::memcmp(&same, &low, sizeof low), 0);
    // The circlet holds the hair tighter, at 0.247.
    Appearance circlet;
    circlet.headwear = CIRCLET;
    Vec3 held = fit_hair({0.3f, 0.2f, 0}, circlet, head);
    EXPECT_LT(held.x, 0.247f + 0.0081f);
}

TEST(Hair, DrapeKeepsHairOutOfTheShouldersAndNeck) {
    Appearance long_hair;
    long_hair.hair_style = 1;
    long_hair.headwear = NO_HEADWEAR;
    const HeadPlacement head{{}, {0, 0.77f, 0.014f}};
    // In the head frame, y = -0.25 lies 0.52 above the pelvis: inside the mantle at the
    // shoulder, and inside the neck at the centre.
    Vec3 shoulder{0.25f, -0.25f, 0.02f};
    Vec3 draped = fit_hair(shoulder, long_hair, head);
    EXPECT_GT(draped.y - shoulder.y + std::abs(draped.x) - std::abs(shoulder.x), 0.05f);
    Vec3 neck{0.03f, -0.2f, 0.0f};
    Vec3 pushed = fit_hair(neck, long_hair, head);
    EXPECT_GE(std::hypot(pushed.x, pushed.z + head.position.z), 0.1f);
    // Above y = -0.06 the drape never acts.
    Vec3 ear{0.25f, -0.05f, 0.02f};
    Vec3 untouched = fit_hair(ear, long_hair, head);
    EXPECT_EQ(std::memcmp(&untouched, &ear, sizeof ear), 0);
}

TEST(Hair, HighlightLiftsEachChannel) {
    struct Case { std::uint32_t base, expected; };
    constexpr Case cases[] = {{0xFFFFFF, 0xFFFFFF}, {0x000000, 0x090909}, {0x211A2C, 0x2C2538}, {0xF6CA71, 0xFFE584}};
    for (auto c : cases) EXPECT_EQ(hair_highlight(c.base), c.expected) << std::hex << c.base;
}

TEST(Headwear, NoneBuildsNothingAndCircletGemsGlow) {
    Appearance none;
    none.headwear = NO_HEADWEAR;
    MeshBuilder empty;
    build_headwear(empty, none);
    EXPECT_EQ(vertex_count(empty), 0u);

    Appearance circlet;
    circlet.headwear = CIRCLET;
    circlet.glow_colour = 4;
    MeshBuilder builder;
    build_headwear(builder, circlet);
    // Three lathes of 32 segments, ten 4-sided cones and ten gems.
    EXPECT_EQ(vertex_count(builder), 32u * (2 + 2 + 3) + 10u * 4 * 2 * 4 + 10u * 80);
}

}  // namespace
}  // namespace qlm::accessories
